// Transaction arrays: table sizes, collation and its undoing, and the
// reduction, also against a plain restatement of what it must give.
#include "data/taarray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "data/transaction.h"

namespace {

constexpr int E = TransactionEnd;
constexpr int P(unsigned bits) { return static_cast<int>(0x80000000u | bits); }

// Transactions owned by the fixture, and the pointer array over them.
struct Array {
  std::vector<Transaction*> tas;
  ~Array() {
    for (Transaction* t : owned) ta_delete(t);
  }
  void add(std::vector<int> items, int wgt = 1) {
    Transaction* t = ta_create(items.data(), static_cast<int>(items.size()), wgt);
    t->mark = 7;
    owned.push_back(t);
    tas.push_back(t);
  }
  std::vector<int> weights() const {
    std::vector<int> w;
    for (const Transaction* t : tas) w.push_back(t->wgt);
    return w;
  }
  int n() const { return static_cast<int>(tas.size()); }

 private:
  std::vector<Transaction*> owned;
};

std::vector<int> slots(const Transaction* t) { return {t->items, t->items + t->size + 1}; }

// Room for a reduction of the array: the kept entries (at most all) plus
// four ints per transaction; filled with a pattern the results must hide.
std::vector<int> block_for(const Array& a) {
  size_t ints = 0;
  for (const Transaction* t : a.tas) ints += static_cast<size_t>(t->size) + 4;
  return std::vector<int>(ints + 1, 0x5a5a5a5a);
}

TEST(TransactionArray, TableSizes) {
  struct Case {
    int n;
    size_t size;
  } cases[] = {
      {0, 19},
      {10, 19},
      {12, 19},
      {13, 19},
      {14, 31},
      {20, 31},
      {-5, 19},
      {1431655763, 2147482951},
      {0x55555554, 2147482951},
      {INT_MAX, 2147482951},
      {715827813, 1073741719},
      {715827814, 2147482951},
  };
  for (const Case& c : cases) EXPECT_EQ(taa_tabsize(c.n), c.size) << c.n;
}

TEST(TransactionArray, CollateAndUndo) {
  constexpr int k = 5;
  struct Case {
    std::vector<std::vector<int>> tas;
    std::vector<int> wgts, collated;
  } cases[] = {
      {{{1, 2, k}, {1, 2, k}, {1, 3, k}}, {1, 2, 4}, {3, -2, 4}},
      {{{1, 2}, {1, 2}}, {1, 1}, {1, 1}},           // the end marker comes first, not k
      {{{1, 2, k, 9}, {1, 2, 6}}, {1, 1}, {1, 1}},  // k in c alone is not enough
      {{{1, 2, k}, {1, 2, k, 9}, {1, 2, k, 3}}, {1, 1, 1}, {3, -1, -1}},
      {{{P(3), 1, k}, {P(3), 1, k}, {P(5), 1, k}, {1, 1, k}}, {1, 1, 1, 1}, {2, -1, 1, 1}},
      {{{k}, {k}, {k, 0}}, {2, 3, 4}, {9, -3, -4}},
      {{{1, k}}, {6}, {6}},
  };
  for (const Case& c : cases) {
    Array a;
    for (size_t i = 0; i < c.tas.size(); ++i) a.add(c.tas[i], c.wgts[i]);
    taa_collate(a.tas.data(), a.n(), k);
    EXPECT_EQ(a.weights(), c.collated) << "case " << (&c - cases);
    taa_uncoll(a.tas.data(), a.n());
    EXPECT_EQ(a.weights(), c.wgts) << "case " << (&c - cases);
  }
}

TEST(TransactionArray, Reduce) {
  struct Case {
    std::vector<std::vector<int>> tas;
    std::vector<int> wgts;
    int k;
    std::vector<int> map;
    std::vector<std::vector<int>> results;  // slots with end marker, in table order
    std::vector<int> weights;
  } cases[] = {
      // 2 hashes to slot 2, 1 3 to 16777622 mod 19 = 14.
      {{{3, 1}, {1, 3}, {2}}, {1, 1, 1}, 4, {0, 1, 2, 3}, {{2, E}, {1, 3, E}}, {1, 2}},
      {{{3}, {1, 3}}, {1, 1}, 4, {0, 1, 2, -1}, {{1, E}}, {1}},
      {{{7, 1}}, {1}, 4, {0, 1, 2, 3}, {}, {}},                    // cut off at its first entry
      {{{1, 7, 2}, {1}}, {2, 3}, 4, {0, 1, 2, 3}, {{1, E}}, {5}},  // reading stops at k
      {{{1}, {1}, {2}, {2}},                                       // merged weights saturate
       {INT_MAX, 1, INT_MIN, -1},
       4,
       {0, 1, 2, 3},
       {{1, E}, {2, E}},
       {INT_MAX, INT_MIN}},
      {{}, {}, 4, {0}, {}, {}},
      // map[0] masks the packed items; a mask that keeps none drops the entry.
      {{{P(0xb), 2}, {P(0x4), 2}, {P(0x7), 2}},
       {1, 2, 4},
       4,
       {0x3, 1, 2, 3},
       {{P(0x3), 2, E}, {2, E}},
       {5, 2}},
      // Items are renumbered and sorted again before they are compared.
      {{{0, 1}, {1, 2}}, {1, 1}, 3, {5, 2, 4}, {{2, 4, E}, {2, 5, E}}, {1, 1}},
  };
  for (const Case& c : cases) {
    Array a;
    for (size_t i = 0; i < c.tas.size(); ++i) a.add(c.tas[i], c.wgts[i]);
    std::vector<Transaction*> table(taa_tabsize(a.n()), nullptr);
    std::vector<int> block = block_for(a);
    const int n = taa_reduce(a.tas.data(), a.n(), c.k, c.map.data(), table.data(), block.data());
    ASSERT_EQ(n, static_cast<int>(c.results.size())) << "case " << (&c - cases);
    std::vector<std::vector<int>> got;
    for (int i = 0; i < n; ++i) {
      got.push_back(slots(a.tas[i]));
      EXPECT_EQ(a.tas[i]->mark, 0);
      EXPECT_GE(reinterpret_cast<int*>(a.tas[i]), block.data());  // in the caller's block
      EXPECT_LT(reinterpret_cast<int*>(a.tas[i]), block.data() + block.size());
    }
    EXPECT_EQ(got, c.results) << "case " << (&c - cases);
    a.tas.resize(static_cast<size_t>(n));
    EXPECT_EQ(a.weights(), c.weights) << "case " << (&c - cases);
    for (Transaction* t : table) EXPECT_EQ(t, nullptr);
  }
}

// Many transactions with repeats, against a map from sorted recoded items
// to summed weights.
TEST(TransactionArray, ReduceMergesEveryDuplicate) {
  std::mt19937 rng(7);
  constexpr int k = 12;
  std::vector<int> map(k);
  for (int i = 0; i < k; ++i) map[i] = (i % 4 == 3) ? -1 : (i * 5) % 11;
  map[0] = 0x5;  // item 0 becomes 5, and packed entries keep items 0 and 2
  Array a;
  std::map<std::vector<int>, int> expected;
  for (int i = 0; i < 3000; ++i) {
    std::vector<int> items;
    if (rng() % 3 == 0) items.push_back(P(1 + rng() % 7));
    const int n = static_cast<int>(rng() % 4);
    for (int j = 0; j < n; ++j) items.push_back(static_cast<int>(rng() % (k + 2)));
    const int w = static_cast<int>(rng() % 5) + 1;
    a.add(items, w);
    std::vector<int> kept;
    size_t j = 0;
    if (!items.empty() && items[0] < 0) {
      const unsigned bits = static_cast<unsigned>(items[0]) & 0x5u;
      if (bits) kept.push_back(P(bits));
      j = 1;
    }
    for (; j < items.size() && items[j] >= 0 && items[j] < k; ++j)
      if (map[items[j]] >= 0) kept.push_back(map[items[j]]);
    if (kept.empty()) continue;
    std::sort(kept.begin(), kept.end());
    expected[kept] += w;
  }
  std::vector<Transaction*> table(taa_tabsize(a.n()), nullptr);
  std::vector<int> block = block_for(a);
  const int n = taa_reduce(a.tas.data(), a.n(), k, map.data(), table.data(), block.data());
  std::map<std::vector<int>, int> got;
  for (int i = 0; i < n; ++i) {
    std::vector<int> s(a.tas[i]->items, a.tas[i]->items + a.tas[i]->size);
    EXPECT_EQ(a.tas[i]->items[a.tas[i]->size], E);
    EXPECT_EQ(got.count(s), 0u) << "merged twice";
    got[s] = a.tas[i]->wgt;
  }
  EXPECT_EQ(n, static_cast<int>(expected.size()));
  EXPECT_EQ(got, expected);
}

}  // namespace
