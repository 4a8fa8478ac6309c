// Transaction bags: counts and their dropping, recoding, filtering and
// trimming, item sorts, reducing, marks and packing, the occurrence count,
// the table test and cloning.
#include "data/tabag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bag_fixture.h"
#include "data/tbgsort.h"

namespace {

// The values 0 to 4 serve both as item ids and as indices into the mark arrays below, so their
// order is fixed.
enum { a, b, c, d, e };

TEST(BagCounts, PerItemAndDroppedByAdding) {
  Bag bag(3);
  bag.add({a, b}).add({b, c}, 3);
  EXPECT_EQ(bag->extent, 4);
  EXPECT_EQ(bag->max, 2);
  EXPECT_EQ(bag->wgt, 4);
  const int* n = tbg_icnts(bag, 0);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(Ids(n, n + 3), (Ids{1, 2, 1}));
  // Frequencies add the transaction weights where the counts add one: b lies in both transactions,
  // giving 1 + 3 = 4 against a count of 2.
  const int* f = tbg_ifrqs(bag, 0);
  EXPECT_EQ(Ids(f, f + 3), (Ids{1, 4, 3}));
  bag.add({c});
  EXPECT_EQ(bag->icnts, nullptr);  // adding drops them
  n = tbg_icnts(bag, 0);
  EXPECT_EQ(Ids(n, n + 3), (Ids{1, 2, 2}));
}

TEST(BagCounts, DuplicatesPerOccurrencePackedAsItemZero) {
  Bag bag(3);
  bag.add({a, c, c}, 2).add({a, b, c});
  tbg_pack(bag, 2);  // a and a b become one packed entry each
  ASSERT_EQ(tbg_count(bag), 0);
  // Each packed entry counts once for item 0, however many items it holds, so b is left with 0. c
  // has two entries in the first transaction and one in the second: 3 entries, and by weight 2 * 2
  // + 1 = 5.
  EXPECT_EQ(Ids(bag->icnts, bag->icnts + 3), (Ids{2, 0, 3}));
  EXPECT_EQ(Ids(bag->ifrqs, bag->ifrqs + 3), (Ids{3, 0, 5}));
}

TEST(BagCounts, NoItemsIsNoShortage) {
  Bag bag(0);
  bag.add({}).add({});
  // With no items the counting must still report success, and the count array must not be null, or
  // callers would take an empty bag for a failed allocation.
  EXPECT_EQ(tbg_count(bag), 0);
  EXPECT_NE(tbg_icnts(bag, 1), nullptr);
}

TEST(BagRecode, DropsAndRenumbersKeepingOrderAndWeights) {
  Bag bag(3);
  bag.add({a, b, c}).add({c, a});
  // Recoding goes by the frequencies stored with the items, set by hand here, and not by how often
  // the bag holds them.
  bag.item(a)->frq = 5;
  bag.item(b)->frq = 1;
  bag.item(c)->frq = 9;
  // Builds the counts so that their dropping can be seen; they are indexed by the old ids and
  // would be wrong after the renumbering.
  tbg_icnts(bag, 0);
  // Minimum frequency 2 drops b; descending frequency makes c 0 and a 1.
  EXPECT_EQ(tbg_recode(bag, 2, -1, -1, -1), 2);
  EXPECT_EQ(bag->icnts, nullptr);
  EXPECT_EQ(bag.all(), (std::vector<Ids>{{1, 0}, {0, 1}}));  // not re-sorted
  EXPECT_EQ(bag->extent, 4);
  EXPECT_EQ(bag->max, 2);

  Bag w(2, true);
  w.addw({{a, 0.5f}, {b, 0.7f}});
  w.item(b)->frq = 1;  // a stays at 0 and goes
  EXPECT_EQ(tbg_recode(w, 1, -1, -1, 0), 1);
  // The item weight has to move with its item: b becomes item 0 and takes the first place, still
  // with 0.7.
  EXPECT_EQ(w.pairs(0), (Pairs{{0, 0.7f}}));
  EXPECT_EQ(w->extent, 1);

  Bag none(0);  // no items: an empty map, which is no shortage
  none.add({});
  EXPECT_EQ(tbg_recode(none, 0, -1, -1, 0), 0);
}

TEST(BagFilter, MarksMinimumAndWeights) {
  struct Case {
    Ids items;
    Ids marks;  // for a b c d e
    // A transaction left with fewer items than this is emptied but stays in the bag.
    int min;
    Ids filtered, trimmed;
  };
  const Case cases[] = {
      {{a, b}, {1, 0, 1, 1, 1}, 2, {}, {}},  // b goes, a alone is too short
      {{a, b}, {1, 0, 1, 1, 1}, 1, {a}, {a}},
      {{a, b, c, d, e}, {0, 1, 0, 1, 0}, 0, {b, d}, {b, c, d}},  // trim keeps the inner c
      {{a, b, c, d, e}, {0, 0, 0, 0, 0}, 0, {}, {}},
      {{c, d}, {1, 1, 1, 1, 1}, 3, {}, {}},
  };
  for (const Case& k : cases) {
    // Both functions change the bag in place, so each gets its own copy of the case.
    Bag f(5), t(5);
    f.add(k.items);
    t.add(k.items);
    tbg_filter(f, k.min, k.marks.data(), 0.0);
    tbg_trim(t, k.min, k.marks.data(), 0.0);
    EXPECT_EQ(f.ids(0), k.filtered);
    EXPECT_EQ(t.ids(0), k.trimmed);
    EXPECT_EQ(f->extent, int64_t(k.filtered.size()));
    EXPECT_EQ(t->max, int(k.trimmed.size()));
  }
}

TEST(BagFilter, WithoutMarksOnlyMinimum) {
  Bag bag(3);
  bag.add({a, b}).add({c});
  bag->extent = 99;  // without marks and min 1 not even the totals change
  tbg_filter(bag, 1, nullptr, 0.0);
  EXPECT_EQ(bag->extent, 99);
  tbg_filter(bag, 2, nullptr, 0.0);
  EXPECT_EQ(bag.all(), (std::vector<Ids>{{a, b}, {}}));
  EXPECT_EQ(bag->extent, 2);
  tbg_trim(bag, 3, nullptr, 0.0);
  EXPECT_EQ(bag.all(), (std::vector<Ids>{{}, {}}));
  EXPECT_EQ(bag->max, 0);
}

TEST(BagFilter, WeightedPairsBelowWminGo) {
  const int marks[] = {1, 1, 1};
  Bag f(3, true), t(3, true);
  f.addw({{a, 0.2f}, {b, 0.8f}});
  t.addw({{a, 0.2f}, {b, 0.8f}, {c, 0.1f}, {a, 0.6f}});
  tbg_filter(f, 0, marks, 0.5);
  tbg_trim(t, 0, marks, 0.5);
  EXPECT_EQ(f.pairs(0), (Pairs{{b, 0.8f}}));
  // Trimming stops at the first pair from either end that reaches 0.5. The front a (0.2) goes, the
  // last a (0.6) ends the search at the back, and c (0.1) stays because it lies between kept
  // pairs.
  EXPECT_EQ(t.pairs(0), (Pairs{{b, 0.8f}, {c, 0.1f}, {a, 0.6f}}));
}

TEST(BagItems, SortAndMirror) {
  for (int heap : {0, 1}) {
    Bag bag(6);
    bag.add({3, 1, 5, 0}).add({});
    tbg_itsort(bag, 1, heap);
    EXPECT_EQ(bag.ids(0), (Ids{0, 1, 3, 5}));
    tbg_itsort(bag, -1, heap);
    EXPECT_EQ(bag.ids(0), (Ids{5, 3, 1, 0}));
    tbg_mirror(bag);
    EXPECT_EQ(bag.ids(0), (Ids{0, 1, 3, 5}));
  }
  // Packed: only the entries before the free slots move.
  Bag p(6);
  p.add({0, 1, 5, 3});
  tbg_pack(p, 2);  // packed entry, 5, 3, one free slot
  tbg_itsort(p, 1, 1);
  const int packed = int(0x80000003u);
  EXPECT_EQ(p.ids(0), (Ids{packed, 3, 5}));
  // The end marker has to stay behind the entries; sorted in among them it would cut the
  // transaction short.
  EXPECT_EQ(p.t(0)->items[3], TransactionEnd);
  tbg_mirror(p);
  EXPECT_EQ(p.ids(0), (Ids{5, 3, packed}));

  Bag w(3, true);
  w.addw({{c, 0.3f}, {a, 0.1f}});
  tbg_itsort(w, 1, 0);
  EXPECT_EQ(w.pairs(0), (Pairs{{a, 0.1f}, {c, 0.3f}}));
  tbg_mirror(w);
  EXPECT_EQ(w.pairs(0), (Pairs{{c, 0.3f}, {a, 0.1f}}));
}

TEST(BagReduce, MergesNeighbours) {
  struct Case {
    std::vector<Ids> items;
    std::vector<int> wgts;
    // Nonzero keeps a merged transaction whose weights cancel to 0; otherwise it is dropped, as b
    // is with 4 - 4.
    int keep0;
    std::vector<Ids> kept;
    std::vector<int> kept_wgts;
  };
  const Case cases[] = {
      {{{a}, {a}, {b}}, {1, 1, 1}, 0, {{a}, {b}}, {2, 1}},
      {{{a}, {a}, {b}}, {1, -1, 1}, 0, {{b}}, {1}},
      {{{a}, {a}, {b}}, {1, -1, 1}, 1, {{a}, {b}}, {0, 1}},
      {{{a}, {a, b}, {a, b}, {b}, {b}}, {1, 2, 3, 4, -4}, 0, {{a}, {a, b}}, {1, 5}},
      {{}, {}, 0, {}, {}},
      {{{a}}, {0}, 0, {{a}}, {0}},  // a single transaction stays, whatever its weight
  };
  for (const Case& k : cases) {
    Bag bag(2);
    for (size_t i = 0; i < k.items.size(); ++i) bag.add(k.items[i], k.wgts[i]);
    // Merging sums weights and drops only sums of 0, so the total weight stays right by itself.
    // The maximum is merely carried over and can be too large once a longest transaction is
    // dropped.
    const int wgt = bag->wgt, max = bag->max;
    EXPECT_EQ(tbg_reduce(bag, k.keep0), int(k.kept.size()));
    EXPECT_EQ(bag.all(), k.kept);
    EXPECT_EQ(bag.weights(), k.kept_wgts);
    int64_t extent = 0;
    for (const Ids& t : k.kept) extent += int64_t(t.size());
    EXPECT_EQ(bag->extent, extent);
    EXPECT_EQ(bag->wgt, wgt);  // not recomputed
    EXPECT_EQ(bag->max, max);
  }
}

TEST(BagReduce, WeightedPairsMustMatchWeightsToo) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Bag bag(2, true);
  // The weights are powers of two, so a sum shows what was merged: 3 can only be the two NaN
  // transactions. The third is a prefix of the fourth and must stay separate.
  bag.addw({{a, nan}}, 1).addw({{a, nan}}, 2).addw({{a, 0.5f}}, 4).addw({{a, 0.5f}, {b, 1}}, 8);
  EXPECT_EQ(tbg_reduce(bag, 0), 3);
  EXPECT_EQ(bag.w(0)->wgt, 3);  // NaN counts as equal to NaN
  EXPECT_EQ(bag.w(1)->wgt, 4);
  EXPECT_EQ(bag.w(2)->wgt, 8);
}

TEST(BagMarks, SetBitmarkPackUnpack) {
  Bag bag(41);
  bag.add({0, 2, 5, 40}).add({33});
  tbg_setmark(bag, 7);
  EXPECT_EQ(bag.t(1)->mark, 7);
  tbg_bitmark(bag);
  // Bits 0, 2 and 5 give 1 + 4 + 32 = 0x25. Items 40 and 33 have no bit in the mark and must not
  // wrap around to a lower one.
  EXPECT_EQ(bag.t(0)->mark, 0x25);
  EXPECT_EQ(bag.t(1)->mark, 0);

  tbg_pack(bag, 0);
  EXPECT_EQ(bag->mode, 0);
  tbg_pack(bag, 40);
  // The number of packed items is capped at 31, since the top bit of an entry tells it from a
  // plain item. Item 40 therefore keeps its own entry.
  EXPECT_EQ(bag->mode & TbgPackedMask, 31);
  EXPECT_EQ(bag.ids(0), (Ids{int(0x80000025u), 40}));
  tbg_unpack(bag, 0);
  EXPECT_EQ(bag->mode & TbgPackedMask, 0);
  EXPECT_EQ(bag.ids(0), (Ids{0, 2, 5, 40}));
  // The count is set, not added: packing twice leaves the last count.
  tbg_pack(bag, 3);
  // The first call packs 0 and 2 and leaves 5 alone; this one must add 5 to the existing packed
  // entry, 0x05 + 0x20 = 0x25.
  tbg_pack(bag, 6);
  EXPECT_EQ(bag->mode & TbgPackedMask, 6);
  EXPECT_EQ(bag.ids(0), (Ids{int(0x80000025u), 40}));

  Bag w(2, true);
  tbg_pack(w, 40);
  EXPECT_EQ(w->mode, IbWeights | 31);  // the weighted flag stays
}

TEST(BagOccur, SumsTheRunOfEqualTransactions) {
  Bag bag(3);
  // Equal transactions lie side by side in sorted order, and the weights are powers of two, so
  // each sum names its transactions. Only exact matches count: a alone gives 1, although a b
  // contains it.
  bag.add({a}, 1).add({a, b}, 2).add({a, b}, 4).add({b}, 8);
  struct Case {
    Ids items;
    int sum;
  };
  const Case cases[] = {
      {{a, b}, 6}, {{a}, 1}, {{b}, 8}, {{c}, 0}, {{}, 0}, {{a, b, c}, 0}, {{a, c}, 0},
  };
  for (const Case& k : cases)
    EXPECT_EQ(tbg_occur(bag, k.items.data(), int(k.items.size())), k.sum) << k.items.size();
  Bag empty(1);
  EXPECT_EQ(tbg_occur(empty, nullptr, 0), 0);
}

TEST(BagTable, SameSlotsAndResetNumbering) {
  struct Case {
    std::vector<Ids> items;
    // The result is -1 if all transactions have the same size and no item appears in two different
    // slots. Different items may share a slot: in the last case a and c use slot 0, b and d slot
    // 1.
    int result;
  };
  const Case cases[] = {
      {{{a, b}, {a, c}}, -1},  {{{a, b}, {b, a}}, 0},
      {{{a, b}, {a}}, 0},                      // stops at the size
      {{{a}, {a, b}, {a}}, 0}, {{{a, b}}, 0},  // a single transaction
      {{{}, {}}, -1},          {{{a, b}, {c, d}, {a, d}}, -1},
  };
  for (const Case& k : cases) {
    Bag bag(4);
    for (const Ids& t : k.items) bag.add(t);
    // An arbitrary stale number, so that the reset to 1 is visible.
    bag->base->idx = 17;
    EXPECT_EQ(tbg_istab(bag), k.result);
    if (k.items.size() < 2) continue;
    // However it ended, the duplicate test of the reader starts afresh.
    EXPECT_EQ(bag->base->idx, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bag.item(i)->idx, 0);
  }
}

TEST(BagClone, WeightedCopiesEverything) {
  Bag bag(3, true);
  bag.addw({{a, 0.25f}, {c, 2.0f}}, 3).addw({}, 5).addw({{b, -1.5f}}, -2);
  tbg_setmark(bag, 9);
  // From here on c names the clone and hides the item c.
  TransactionBag* c = tbg_clone(bag);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->base, bag->base);
  EXPECT_EQ(c->mode, bag->mode);
  EXPECT_EQ(c->cnt, 3);
  EXPECT_EQ(c->wgt, 6);
  EXPECT_EQ(c->max, 2);
  EXPECT_EQ(c->extent, 3);
  for (int i = 0; i < 3; ++i) {
    auto* t = static_cast<WeightedTransaction*>(c->tracts[i]);
    EXPECT_NE(t, bag.w(i));
    EXPECT_EQ(t->wgt, bag.w(i)->wgt);
    EXPECT_EQ(t->size, bag.w(i)->size);
    // Marks are not copied: the originals carry 9, the clones start at 0.
    EXPECT_EQ(t->mark, 0);
    EXPECT_EQ(wi_cmp(t->items, bag.w(i)->items), 0);
    EXPECT_EQ(t->items[t->size].id, WTA_END.id);
  }
  // The clone shares the item base with the bag, so the base must outlive this call; deleting it
  // here would leave the bag with a dangling pointer.
  tbg_delete(c, TbgKeepBase);

  Bag plain(2);  // an empty bag clones to an empty bag
  TransactionBag* e = tbg_clone(plain);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->cnt, 0);
  tbg_delete(e, TbgKeepBase);
}

TEST(BagAdd, GrowsAndCopiesTheBuffer) {
  Bag bag(2);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(tbg_add(bag, ta_create(nullptr, 0, 1)), 0);
  EXPECT_EQ(bag->cnt, 3000);
  EXPECT_EQ(bag->size, 3072);  // 1024, 2048, then half of it more
  EXPECT_EQ(bag->wgt, 3000);

  auto* buf = static_cast<Transaction*>(bag->base->tbuf);
  buf->size = 2;
  buf->items[0] = a;
  buf->items[1] = b;
  // Filling the buffer by hand includes writing the end marker after the last item.
  buf->items[2] = TransactionEnd;
  buf->wgt = 4;
  buf->mark = 3;
  // The buffer belongs to the item base, so the bag has to add a copy of it, and the copy's mark
  // is cleared instead of taking over the 3.
  ASSERT_EQ(tbg_addib(bag), 0);
  EXPECT_EQ(bag.ids(3000), (Ids{a, b}));
  EXPECT_EQ(bag.t(3000)->wgt, 4);
  EXPECT_EQ(bag.t(3000)->mark, 0);
  EXPECT_NE(bag.t(3000), buf);
}

}  // namespace
