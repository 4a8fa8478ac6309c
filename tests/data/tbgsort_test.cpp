// Bag sorting: the bucket and the merge path on the fixtures, packed
// entries and the radix sort, the sort by size, and every path against a
// stable comparison sort with the same comparator on random bags.
#include "data/tbgsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bag_fixture.h"

namespace {

enum { a, b, c };

int packed(unsigned bits) { return int(0x80000000u | bits); }

TEST(BagSort, BucketAndMergePathsGiveTheSameOrder) {
  const std::vector<Ids> expected{{}, {a}, {a, b}, {b}};
  for (int items : {2, 10}) {  // 2 < 4 transactions: buckets; 10: merge sort
    Bag bag(items);
    bag.add({b}).add({a, b}).add({a}).add({});
    tbg_sort(bag, 1, 0);
    EXPECT_EQ(bag.all(), expected) << items;
    tbg_sort(bag, -1, 0);
    EXPECT_EQ(bag.all(), std::vector<Ids>(expected.rbegin(), expected.rend())) << items;
  }
}

TEST(BagSort, PackedEntriesWithAndWithoutEquality) {
  for (int items : {2, 40}) {
    Bag bag(items);
    bag.add({packed(5), 1}).add({1}).add({packed(3), 1}).add({packed(5), 0});
    tbg_sort(bag, 1, 0);  // bit sets are keys, below every item
    EXPECT_EQ(bag.all(), (std::vector<Ids>{{packed(3), 1}, {packed(5), 0}, {packed(5), 1}, {1}}))
        << items;
    tbg_sort(bag, 1, TbgSortPackedEqual);  // packed entries are item 0
    const std::vector<Ids> all = bag.all();
    EXPECT_EQ(all[0], (Ids{packed(5), 0}));
    EXPECT_EQ(all[1][1], 1);  // 3 and 5 followed by 1 are equal and stand together
    EXPECT_EQ(all[2][1], 1);
    EXPECT_EQ(all[3], (Ids{1}));
  }
}

// Bags of 40 transactions over 2 items put everything into bucket 0 at slot
// 0, where the radix sort orders the bit sets: with no pass to make, with
// one pass (the result lands in the buffer and must come back) and with two.
TEST(BagSort, RadixSortOfBitSets) {
  struct Case {
    unsigned spread;  // the bit sets are base | (i * spread) masked to 31 bits
    unsigned base;
  };
  const Case cases[] = {{0, 0x15}, {1, 0}, {0x41, 0x100}, {0x4000041, 0}};
  for (const Case& k : cases) {
    Bag bag(2);
    std::vector<unsigned> bits;
    for (unsigned i = 0; i < 40; ++i) {
      const unsigned key = (k.base | ((i * 7919u % 40u) * k.spread)) & 0x7fffffffu;
      bag.add({packed(key), int(i % 2)}, int(i));
      bits.push_back(key);
    }
    std::vector<Transaction*> before;
    for (int i = 0; i < 40; ++i) before.push_back(bag.t(i));
    tbg_sort(bag, 1, TbgSortPackedEqual);
    std::vector<Transaction*> expected = before;
    // Suffix first, then bit set, then input order.
    std::stable_sort(expected.begin(), expected.end(), [](Transaction* x, Transaction* y) {
      if (x->items[1] != y->items[1]) return x->items[1] < y->items[1];
      return (x->items[0] & 0x7fffffff) < (y->items[0] & 0x7fffffff);
    });
    for (int i = 0; i < 40; ++i) EXPECT_EQ(bag.t(i), expected[size_t(i)]) << k.spread << " " << i;
  }
}

// 17 transactions over 2 items that agree in their first 300,000 entries
// stay in one bucket slot after slot; the sort must walk that prefix
// without a stack frame per slot.
TEST(BagSort, LongSharedPrefix) {
  constexpr int kPrefix = 300'000;
  Bag bag(2);
  Ids t(kPrefix);
  for (int i = 0; i < kPrefix; ++i) t[size_t(i)] = i % 2;
  for (int i = 0; i < 17; ++i) {
    Ids u = t;
    u.resize(kPrefix + size_t(i % 3), 1 - i % 2);
    bag.add(u, i);
  }
  tbg_sort(bag, 1, 0);
  for (int i = 1; i < 17; ++i) ASSERT_LE(ta_cmp(bag.t(i - 1), bag.t(i), nullptr), 0);
  EXPECT_EQ(bag.t(0)->size, kPrefix);
  EXPECT_EQ(bag.t(16)->size, kPrefix + 2);
}

TEST(BagSort, BySize) {
  for (int mode : {0, int(TbgSortHeap)}) {
    Bag bag(3);
    bag.add({a}).add({a, b, c}).add({b, c});
    tbg_sortsz(bag, 1, mode);
    EXPECT_EQ(bag.all(), (std::vector<Ids>{{a}, {b, c}, {a, b, c}}));
    tbg_sortsz(bag, -1, mode);
    EXPECT_EQ(bag.all(), (std::vector<Ids>{{a, b, c}, {b, c}, {a}}));
  }
  Bag w(3, true);
  w.addw({{c, 1}, {a, 1}}).addw({{b, 2}}).addw({{a, 1}});
  tbg_sortsz(w, 1, 0);
  EXPECT_EQ(w.pairs(0), (Pairs{{a, 1}}));
  EXPECT_EQ(w.pairs(1), (Pairs{{b, 2}}));
}

TEST(BagSort, SingleTransactionUnchanged) {
  Bag bag(1);
  bag.add({a});
  Transaction* t = bag.t(0);
  tbg_sort(bag, -1, 0);
  EXPECT_EQ(bag.t(0), t);
}

// A random bag with many ties and empty transactions: items sorted
// ascending and distinct (so that packing puts the packed entry in front),
// or with `raw` as drawn, which makes long shared prefixes over few items.
void fill_random(Bag& bag, std::mt19937& gen, int n, int items, int maxlen, int pack, bool raw) {
  std::uniform_int_distribution<int> len(0, maxlen), item(0, items - 1), wgt(1, 3);
  for (int i = 0; i < n; ++i) {
    Ids t;
    const int l = len(gen);
    for (int j = 0; j < l; ++j) t.push_back(raw && j % 4 ? 0 : item(gen));
    if (!raw) {
      std::sort(t.begin(), t.end());
      t.erase(std::unique(t.begin(), t.end()), t.end());
    }
    bag.add(t, wgt(gen));
  }
  if (pack) tbg_pack(bag, pack);
}

TEST(BagSort, EveryPathAgainstAStableComparisonSort) {
  struct Case {
    int n, items, maxlen, pack, mode;
    bool raw;
  };
  const Case cases[] = {
      {500, 4, 5, 0, 0, false},  // buckets, short runs
      {500, 4, 5, 0, TbgSortPackedEqual, false},
      {3000, 30, 12, 0, 0, false},  // buckets, packed entries
      {3000, 30, 12, 6, 0, false},
      {3000, 30, 12, 6, TbgSortPackedEqual, false},
      {200, 400, 8, 0, 0, false},  // merge sort
      {200, 400, 8, 10, 0, false},
      {200, 400, 8, 10, TbgSortPackedEqual, false},
      {60, 3, 3, 2, 0, false},
      {2000, 2, 2, 0, 0, false},
      {3000, 3, 40, 0, 0, true},  // long shared prefixes, uneven splits
      {3000, 2, 60, 0, TbgSortPackedEqual, true},
      {100, 400, 60, 0, 0, true},
  };
  std::mt19937 gen(7);
  for (const Case& k : cases) {
    Bag bag(k.items);
    fill_random(bag, gen, k.n, k.items, k.maxlen, k.pack, k.raw);
    const ArrayCmpFunc cmp = (k.mode & TbgSortPackedEqual) ? ta_cmpep : ta_cmp;
    std::vector<void*> ref(bag->tracts, bag->tracts + bag->cnt);
    std::stable_sort(ref.begin(), ref.end(),
                     [cmp](void* x, void* y) { return cmp(x, y, nullptr) < 0; });
    for (int dir : {1, -1}) {
      std::shuffle(bag->tracts, bag->tracts + bag->cnt, gen);
      std::vector<void*> in(bag->tracts, bag->tracts + bag->cnt);
      tbg_sort(bag, dir, k.mode);
      std::vector<void*> out(bag->tracts, bag->tracts + bag->cnt);
      if (dir < 0) std::reverse(out.begin(), out.end());
      // Same transactions, in the comparator's order.
      std::vector<void*> x = out, y = in;
      std::sort(x.begin(), x.end());
      std::sort(y.begin(), y.end());
      ASSERT_EQ(x, y);
      for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(cmp(out[i], ref[i], nullptr), 0) << i;
      if (k.mode & TbgSortPackedEqual) continue;
      // Equal transactions are identical; both paths keep their input order
      // (reversed for a descending sort).
      std::vector<void*> stable = in;
      std::stable_sort(stable.begin(), stable.end(),
                       [cmp](void* p, void* q) { return cmp(p, q, nullptr) < 0; });
      EXPECT_EQ(out, stable);
    }
  }
}

TEST(BagSort, WeightedBagsByPairs) {
  std::mt19937 gen(11);
  for (int mode : {0, int(TbgSortHeap)}) {
    Bag bag(5, true);
    std::uniform_int_distribution<int> len(0, 3), item(0, 4), w(0, 2);
    for (int i = 0; i < 300; ++i) {
      Pairs p;
      for (int j = len(gen); j > 0; --j) p.emplace_back(item(gen), 0.5f * float(w(gen)));
      bag.addw(p);
    }
    for (int dir : {1, -1}) {
      tbg_sort(bag, dir, mode);
      for (int i = 1; i < bag->cnt; ++i)
        ASSERT_LE(dir * wta_cmp(bag.w(i - 1), bag.w(i), nullptr), 0) << i;
    }
  }
}

}  // namespace
