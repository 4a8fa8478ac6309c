// Reading transaction files into bags: totals, weights, read errors, and
// the table test leaving the reader's duplicate test intact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bag_fixture.h"
#include "data/tabag.h"
#include "input.h"

namespace {

TEST(BagRead, RecordsAndTotals) {
  struct Case {
    const char* text;
    int mode;
    int result;
    std::vector<Ids> items;
    std::vector<int> wgts;
    int64_t extent;
    int max, wgt;
  };
  const Case cases[] = {
      {"", 0, 0, {}, {}, 0, 0, 0},
      {"a b\nb c\n\n", 0, 0, {{0, 1}, {1, 2}, {}}, {1, 1, 1}, 4, 2, 3},
      {"a b 3\nc [2]\n4\n", TrmWeight, 0, {{0, 1}, {2}, {}}, {3, 2, 4}, 3, 2, 9},
      {"a b a\n", TrmKeepDups, 0, {{0, 1, 0}}, {1}, 3, 3, 1},
      // A bad record keeps the ones before it.
      {"a 1\nb x\nc 3\n", TrmWeight, IbErrTransWeight, {{0}}, {1}, 1, 1, 1},
      {"a b\nc c\n", TrmDupError, IbErrDuplicateItem, {{0, 1}}, {1}, 2, 2, 1},
  };
  for (const Case& k : cases) {
    Bag bag(0);
    Input in(k.text);
    EXPECT_EQ(tbg_read(bag, in.trd, k.mode), k.result) << k.text;
    EXPECT_EQ(bag.all(), k.items) << k.text;
    EXPECT_EQ(bag.weights(), k.wgts) << k.text;
    EXPECT_EQ(bag->extent, k.extent) << k.text;
    EXPECT_EQ(bag->max, k.max) << k.text;
    EXPECT_EQ(bag->wgt, k.wgt) << k.text;
  }
}

TEST(BagRead, ErrorIsPositioned) {
  Bag bag(0);
  Input in("a 1\nb x\n");
  EXPECT_EQ(tbg_read(bag, in.trd, TrmWeight), IbErrTransWeight);
  EXPECT_STREQ(ib_errmsg(bag->base, nullptr, 0), "t.txt:2(2): invalid transaction weight x");
}

TEST(BagRead, CountsFollowTheRecords) {
  Bag bag(0);
  Input in("a b\nb c\n");
  ASSERT_EQ(tbg_read(bag, in.trd, 0), 0);
  const int* n = tbg_icnts(bag, 0);
  EXPECT_EQ(Ids(n, n + 3), (Ids{1, 2, 1}));
  Input more("c\n");
  ASSERT_EQ(tbg_read(bag, more.trd, 0), 0);
  EXPECT_EQ(bag->icnts, nullptr);
  n = tbg_icnts(bag, 0);
  EXPECT_EQ(Ids(n, n + 3), (Ids{1, 2, 2}));
}

TEST(BagRead, WeightedItems) {
  Bag bag(0, true);
  Input in("a:0.5 b\nb:2\n");
  trd_chars(in.trd, TrdFieldSep, " :");
  trd_chars(in.trd, TrdWeightSep, ":");
  ASSERT_EQ(tbg_read(bag, in.trd, 0), 0);
  ASSERT_EQ(bag->cnt, 2);
  EXPECT_EQ(bag.pairs(0), (Pairs{{0, 0.5f}, {1, 1.0f}}));
  EXPECT_EQ(bag.pairs(1), (Pairs{{1, 2.0f}}));
}

// The table test numbers the items by slot in their idx fields, which the
// reader uses to find duplicates. Stopping at the short second record after
// slots were given to the last one must still leave the reader a clean
// numbering, or h and i would read as duplicates of themselves.
TEST(BagRead, TableTestLeavesTheDuplicateTestIntact) {
  Bag bag(0);
  Input in("p q r s t u v w\na\nb c d e f g h i\n");
  ASSERT_EQ(tbg_read(bag, in.trd, 0), 0);
  EXPECT_EQ(tbg_istab(bag), 0);
  Input more("h i\n");
  ASSERT_EQ(tbg_read(bag, more.trd, 0), 0);
  ASSERT_EQ(bag->cnt, 4);
  EXPECT_EQ(bag.t(3)->size, 2);
}

}  // namespace
