// Weighted transactions: pair comparison, the pair sort against its own
// algorithm, merging of equal identifiers, filling, copies and the subset
// tests.
#include "data/wtransaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

bool operator==(const WeightedItem& a, const WeightedItem& b) {
  return a.id == b.id && a.wgt == b.wgt;
}

void PrintTo(const WeightedItem& p, std::ostream* os) { *os << p.id << ":" << p.wgt; }

namespace {

using Pairs = std::vector<WeightedItem>;

WeightedTransactionPtr make(const Pairs& pairs, int wgt = 1) {
  WeightedTransactionPtr t(wta_create(static_cast<int>(pairs.size()), wgt));
  for (const WeightedItem& p : pairs) wta_add(t.get(), p.id, p.wgt);
  return t;
}

// A list with its end marker, for wi_cmp.
Pairs ended(Pairs p) {
  p.push_back(WTA_END);
  return p;
}

// Pairs 0..size of a transaction, end marker included.
Pairs slots(const WeightedTransaction* t) { return {t->items, t->items + t->size + 1}; }

int sign(int v) { return (v > 0) - (v < 0); }

TEST(WeightedItems, Compare) {
  struct Case {
    Pairs a, b;
    int expected;
  } cases[] = {
      {{{1, 0.5f}}, {{1, 0.7f}}, -1},
      {{{1, 0.5f}}, {{1, 0.5f}, {2, 1.0f}}, -1},  // the identifiers decide first
      {{{1, 0.9f}}, {{1, 0.5f}, {2, 1.0f}}, -1},
      {{{2, 0.0f}}, {{1, 9.0f}}, 1},
      {{{1, 0.5f}, {3, 2.0f}}, {{1, 0.5f}, {3, 2.0f}}, 0},
      {{{1, 0.5f}, {3, 2.5f}}, {{1, 0.5f}, {3, 2.0f}}, 1},
      {{}, {}, 0},
  };
  for (const Case& c : cases) {
    const Pairs a = ended(c.a), b = ended(c.b);
    EXPECT_EQ(sign(wi_cmp(a.data(), b.data())), c.expected) << "case " << (&c - cases);
    EXPECT_EQ(sign(wi_cmp(b.data(), a.data())), -c.expected) << "case " << (&c - cases);
  }
  const WeightedTransactionPtr one = make({{9, 1.0f}}), two = make({{1, 1.0f}, {2, 1.0f}});
  EXPECT_LT(wta_cmpsz(one.get(), two.get(), nullptr), 0);  // by size first
  EXPECT_GT(wta_cmp(one.get(), two.get(), nullptr), 0);
}

TEST(WeightedItems, SortNineDescendingPairs) {
  Pairs a;
  for (int id = 9; id >= 1; --id) a.push_back({id, id * 0.125f});
  for (int dir : {1, -1}) {
    Pairs s = a;
    wi_sort(s.data(), 9, dir);
    for (int i = 0; i < 9; ++i) {
      const int id = dir > 0 ? i + 1 : 9 - i;
      EXPECT_EQ(s[i].id, id);
      EXPECT_EQ(s[i].wgt, id * 0.125f);  // each weight stays with its identifier
    }
  }
}

TEST(WeightedItems, SortOrdersEqualIdentifiersByItsAlgorithm) {
  // The smallest pair is swapped to the front before the insertion pass,
  // which puts the two 3s in the opposite order of a stable sort.
  Pairs a = {{3, 0.1f}, {3, 0.2f}, {1, 0.3f}};
  wi_sort(a.data(), 3, 0);
  EXPECT_EQ(a, (Pairs{{1, 0.3f}, {3, 0.2f}, {3, 0.1f}}));
  wi_sort(a.data(), 3, -1);
  EXPECT_EQ(a, (Pairs{{3, 0.1f}, {3, 0.2f}, {1, 0.3f}}));

  // Beyond seven pairs the quicksort runs first: every order of ids with
  // repeats comes out sorted, weights with their identifiers.
  Pairs b;
  for (int i = 0; i < 200; ++i) b.push_back({(i * 37) % 23, static_cast<float>((i * 37) % 23)});
  wi_sort(b.data(), 200, 1);
  for (int i = 0; i < 200; ++i) {
    if (i > 0) {
      EXPECT_LE(b[i - 1].id, b[i].id);
    }
    EXPECT_EQ(b[i].wgt, static_cast<float>(b[i].id));
  }
}

TEST(WeightedItems, Unique) {
  Pairs a = {{3, 0.2f}, {3, 0.9f}, {4, 1.0f}, {9, 9.0f}};
  EXPECT_EQ(wi_unique(a.data(), 3), 2);
  EXPECT_EQ(a, (Pairs{{3, 0.9f}, {4, 1.0f}, WTA_END, {9, 9.0f}}));
  Pairs b = {{5, 0.5f}, {5, 0.1f}};
  EXPECT_EQ(wi_unique(b.data(), 1), 1);  // fewer than two: nothing written
  EXPECT_EQ(b, (Pairs{{5, 0.5f}, {5, 0.1f}}));

  const WeightedTransactionPtr one = make({{5, 0.5f}});
  EXPECT_EQ(wta_unique(one.get()), 1);
  const WeightedTransactionPtr t = make({{1, 0.5f}, {1, 0.75f}, {2, 0.25f}, {2, 0.125f}}, 3);
  EXPECT_EQ(wta_unique(t.get()), 2);
  EXPECT_EQ(slots(t.get()), (Pairs{{1, 0.75f}, {2, 0.25f}, WTA_END}));
}

TEST(WeightedTransaction, CreateAndFill) {
  const WeightedTransactionPtr t(wta_create(3, 1));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->size, 0);
  EXPECT_EQ(t->mark, 0);
  EXPECT_EQ((Pairs{t->items, t->items + 4}), (Pairs{WTA_END, WTA_END, WTA_END, WTA_END}));
  wta_add(t.get(), 4, 0.5f);
  EXPECT_EQ(t->items[1], WTA_END);  // a walk while filling ends behind the pairs
  wta_add(t.get(), 2, 0.25f);
  wta_add(t.get(), 7, 1.0f);
  EXPECT_EQ(t->size, 3);
  EXPECT_EQ(slots(t.get()), (Pairs{{4, 0.5f}, {2, 0.25f}, {7, 1.0f}, WTA_END}));

  wta_sort(t.get(), 0);
  EXPECT_EQ(slots(t.get()), (Pairs{{2, 0.25f}, {4, 0.5f}, {7, 1.0f}, WTA_END}));
  wta_reverse(t.get());
  EXPECT_EQ(slots(t.get()), (Pairs{{7, 1.0f}, {4, 0.5f}, {2, 0.25f}, WTA_END}));
}

TEST(WeightedTransaction, CloneAndCopy) {
  const WeightedTransactionPtr t = make({{1, 0.5f}, {3, 0.25f}}, 4);
  t->mark = 6;
  const WeightedTransactionPtr c(wta_clone(t.get()));
  EXPECT_EQ(c->wgt, 4);
  EXPECT_EQ(c->mark, 6);
  EXPECT_EQ(slots(c.get()), slots(t.get()));

  const WeightedTransactionPtr d = make({{9, 9.0f}, {9, 9.0f}}, 1);
  d->mark = 2;
  d->size = 1;
  wta_copy(d.get(), t.get());
  EXPECT_EQ(d->wgt, 4);
  EXPECT_EQ(d->size, 1);
  EXPECT_EQ(d->mark, 2);
  EXPECT_EQ((Pairs{d->items, d->items + 3}), (Pairs{{1, 0.5f}, {3, 0.25f}, WTA_END}));
}

TEST(WeightedTransaction, SubsetTests) {
  struct Case {
    Pairs a, b;
    int offset;
    int subset, subwog;
  } cases[] = {
      {{{2, 0.1f}, {3, 0.2f}}, {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}}, 0, 1, 1},
      {{{2, 0.1f}, {3, 0.2f}}, {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}}, 2, -1, -1},
      {{{1, 0.1f}, {3, 0.2f}}, {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}}, 0, 0, -1},
      {{}, {{1, 1.0f}}, 1, 0, 0},
      {{{1, 0.1f}}, {}, 0, -1, -1},
  };
  for (const Case& c : cases) {
    const WeightedTransactionPtr a = make(c.a), b = make(c.b);
    EXPECT_EQ(wta_subset(a.get(), b.get(), c.offset), c.subset) << "case " << (&c - cases);
    EXPECT_EQ(wta_subwog(a.get(), b.get(), c.offset), c.subwog) << "case " << (&c - cases);
  }
}

}  // namespace
