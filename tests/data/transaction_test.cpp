// Transactions: comparators, duplicate removal, packing and unpacking, bit
// marks, sorting of packed transactions, copies and the subset tests.
#include "data/transaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Marks the end of a transaction and also its free slots, which count towards size although they
// hold no item.
constexpr int E = TransactionEnd;

// A packed entry for the bit set.
constexpr int P(unsigned bits) { return static_cast<int>(0x80000000u | bits); }

// A transaction of the slots given (free slots written as E), weight wgt.
TransactionPtr make(std::vector<int> items, int wgt = 1) {
  // The vector is gone once make returns, so the tests rely on the transaction holding its own
  // copy. An E in the list takes a slot: {1, 1, 2, E} has size 4.
  return TransactionPtr(ta_create(items.data(), static_cast<int>(items.size()), wgt));
}

// The slots 0..size, end marker included.
std::vector<int> slots(const Transaction* t) { return {t->items, t->items + t->size + 1}; }

// Comparators are held to the sign of their result and not to its magnitude.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(Transaction, CreateCloneCopy) {
  const TransactionPtr t = make({4, 1, 3}, 5);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->wgt, 5);
  EXPECT_EQ(t->mark, 0);
  EXPECT_EQ(slots(t.get()), (std::vector<int>{4, 1, 3, E}));
  // The mark is a working value that a clone does not inherit; it starts again at 0 while the
  // weight is kept.
  t->mark = 9;
  const TransactionPtr c(ta_clone(t.get()));
  EXPECT_EQ(c->mark, 0);
  EXPECT_EQ(c->wgt, 5);
  EXPECT_EQ(slots(c.get()), slots(t.get()));

  // Made with three items so that it has room for those of t and the end marker, which is the
  // caller's duty when copying.
  const TransactionPtr d = make({7, 7, 7}, 2);
  d->mark = 6;
  d->size = 2;  // copying writes neither size nor mark
  EXPECT_EQ(ta_copy(d.get(), t.get()), d.get());
  EXPECT_EQ(d->wgt, 5);
  EXPECT_EQ(d->size, 2);
  EXPECT_EQ(d->mark, 6);
  // Reads the four slots directly, because slots() would go by the size of 2 and miss the end
  // marker.
  EXPECT_EQ((std::vector<int>{d->items, d->items + 4}), (std::vector<int>{4, 1, 3, E}));

  const TransactionPtr empty = make({});
  EXPECT_EQ(slots(empty.get()), std::vector<int>{E});
}

TEST(Transaction, Comparators) {
  int one = 1, two = 2, seven = 7;
  struct Case {
    ArrayCmpFunc cmp;
    std::vector<int> a, b;
    // An offset for ta_cmpoff, ta_cmpsfx and ta_cmpsep, and the limit item for ta_cmplim.
    int* data;
    int expected;  // sign
  } cases[] = {
      {ta_cmp, {1, 2}, {1, 2, 3}, nullptr, -1},
      {ta_cmp, {}, {}, nullptr, 0},
      {ta_cmp, {P(5)}, {0}, nullptr, -1},  // a packed entry is below every item
      {ta_cmp, {P(1)}, {P(2)}, nullptr, -1},
      {ta_cmp, {2}, {1, 9}, nullptr, 1},
      {ta_cmpsz, {5}, {1, 2}, nullptr, -1},  // the size decides first
      {ta_cmpsz, {1, 3}, {1, 2}, nullptr, 1},
      {ta_cmpsz, {1, 2}, {1, 2}, nullptr, 0},
      {ta_cmpep, {P(5)}, {}, nullptr, 1},
      {ta_cmpep, {P(5), 7}, {P(6), 7}, nullptr, 0},
      {ta_cmpep, {P(5)}, {0}, nullptr, 0},
      {ta_cmpep, {P(5)}, {1}, nullptr, -1},
      {ta_cmpep, {P(5), 7}, {P(6)}, nullptr, 1},
      {ta_cmpoff, {0, 3, 9}, {5, 3, 0}, &one, 0},
      {ta_cmpoff, {0, 2}, {0, 3}, &one, -1},
      {ta_cmpsfx, {9, 1, 2}, {0, 1, 2}, &one, 0},
      {ta_cmpsfx, {9, 1}, {0, 1, 2}, &one, -1},
      {ta_cmpsfx, {0, 4}, {9, 3}, &one, 1},
      {ta_cmpsep, {9, P(3), 4}, {0, 0, 4}, &one, 0},
      {ta_cmpsep, {9, P(3)}, {0, 1}, &one, -1},
      {ta_cmplim, {1, 2, 5}, {1, 2, 3}, &two, 0},  // equal at the limit item
      {ta_cmplim, {1, 2, 5}, {1, 2, 3}, &seven, 1},
      {ta_cmplim, {1, 3}, {1, 4}, &two, -1},
      {ta_cmplim, {1}, {1}, &seven, 0},
  };
  for (const Case& c : cases) {
    const TransactionPtr a = make(c.a), b = make(c.b);
    // ta_cmpoff looks at the one slot at the offset: {0, 3, 9} equals {5, 3, 0} at offset 1.
    // ta_cmpsfx goes on from there to the end. ta_cmpep and ta_cmpsep rank a packed entry like
    // item 0, so different bit sets compare equal.
    EXPECT_EQ(sign(c.cmp(a.get(), b.get(), c.data)), c.expected) << "case " << (&c - cases);
    // Swapping the arguments must reverse the sign, or sorting with the comparator would depend on
    // the argument order.
    EXPECT_EQ(sign(c.cmp(b.get(), a.get(), c.data)), -c.expected) << "case " << (&c - cases);
  }
}

TEST(Transaction, EqualAndArrayComparison) {
  EXPECT_EQ(ta_equal(make({1, 2}).get(), make({1, 2}).get()), 0);
  // The result says equal (0) or different (-1) and is not an order, so it cannot be used for
  // sorting.
  EXPECT_EQ(ta_equal(make({1, 2}).get(), make({1, 3}).get()), -1);
  EXPECT_EQ(ta_equal(make({P(3), 40, E}).get(), make({P(3), 40}).get()), -1);  // sizes differ
  EXPECT_EQ(ta_equal(make({}).get(), make({}).get()), 0);

  const int items[] = {1, 2, 3};
  struct Case {
    std::vector<int> t;
    int n;
    int expected;
  } cases[] = {
      {{1, 2}, 3, -1},    {{1, 2, 3}, 2, 1}, {{1, 2}, 2, 0}, {{1, 3}, 3, 1},
      {{0, 9, 9}, 3, -1}, {{}, 0, 0},        {{}, 1, -1},
  };
  // Items decide before lengths: {1, 3} ranks above {1, 2, 3} because 3 exceeds 2. The length
  // matters only once the shorter one is used up.
  for (const Case& c : cases)
    EXPECT_EQ(sign(ta_cmpx(make(c.t).get(), items, c.n)), c.expected) << "case " << (&c - cases);
}

TEST(Transaction, Unique) {
  struct Case {
    std::vector<int> in;
    int size;
    std::vector<int> out;  // slots 0..size
  } cases[] = {
      {{1, 1, 2, 3, 3}, 3, {1, 2, 3, E}},
      {{1, 1, 2, E}, 3, {1, 2, E, E}},  // the free slot stays behind the items
      {{P(5), 7, 7, 9, E, E}, 5, {P(5), 7, 9, E, E, E}},
      {{4}, 1, {4, E}},
      {{}, 0, {E}},
      {{2, 2}, 1, {2, E}},
  };
  for (const Case& c : cases) {
    const TransactionPtr t = make(c.in);
    // The returned size still includes free slots: {1, 1, 2, E} goes from 4 to 3, two items and
    // one free slot.
    EXPECT_EQ(ta_unique(t.get()), c.size) << "case " << (&c - cases);
    EXPECT_EQ(slots(t.get()), c.out) << "case " << (&c - cases);
  }
}

TEST(Transaction, PackAndUnpack) {
  struct Case {
    std::vector<int> in;
    int n;
    int bits;
    std::vector<int> packed;
    std::vector<int> up, down;  // unpacked with dir 0 and -1
  } cases[] = {
      {{0, 2, 5, 40}, 8, 0x25, {P(0x25), 40, E, E, E}, {0, 2, 5, 40, E}, {5, 2, 0, 40, E}},
      {{0, 2, 5, 40}, 0, 0, {0, 2, 5, 40, E}, {0, 2, 5, 40, E}, {0, 2, 5, 40, E}},
      {{10, 20}, 8, 0, {10, 20, E}, {10, 20, E}, {10, 20, E}},
      {{40, 3, 50, 1}, 8, 0xa, {40, P(0xa), 50, E, E}, {40, 1, 3, 50, E}, {40, 3, 1, 50, E}},
      {{P(1), 3, 40}, 8, 0x9, {P(0x9), 40, E, E}, {0, 3, 40, E}, {3, 0, 40, E}},
      {{7}, 8, 0x80, {P(0x80), E}, {7, E}, {7, E}},
  };
  for (const Case& c : cases) {
    for (int dir : {0, -1}) {
      // Packing and unpacking change the transaction in place, so both directions start from a
      // fresh one.
      const TransactionPtr t = make(c.in);
      EXPECT_EQ(ta_pack(t.get(), c.n), c.bits) << "case " << (&c - cases);
      // Items below n are gathered at the place of the first of them, and the slots they vacate
      // become free at the end. For {40, 3, 50, 1} the bits are 8 + 2 = 0xa, stored where 3 was.
      // An entry already packed is merged: 1 and item 3 give 0x9.
      EXPECT_EQ(slots(t.get()), c.packed) << "case " << (&c - cases);
      EXPECT_EQ(ta_unpack(t.get(), dir), c.bits) << "case " << (&c - cases);
      // Unpacking cannot restore the former order: {40, 3, 50, 1} comes back with 1 and 3 side by
      // side, ascending for 0 and descending for -1.
      EXPECT_EQ(slots(t.get()), dir == 0 ? c.up : c.down) << "case " << (&c - cases);
    }
  }
}

TEST(Transaction, PackCapsTheItemsAt31) {
  std::vector<int> items;
  for (int i = 0; i < 36; ++i) items.push_back(i);
  const TransactionPtr t = make(items);
  // The top bit flags a packed entry, leaving 31 for items. Items 0 to 30 fill them all, and 31 to
  // 35 stay unpacked even though they are below 40.
  EXPECT_EQ(ta_pack(t.get(), 40), 0x7fffffff);
  std::vector<int> expected = {P(0x7fffffff), 31, 32, 33, 34, 35};
  // 36 slots and the end marker; the size does not shrink when items are packed.
  expected.resize(37, E);
  EXPECT_EQ(slots(t.get()), expected);
  EXPECT_EQ(t->size, 36);
  EXPECT_EQ(ta_unpack(t.get(), 1), 0x7fffffff);
  items.push_back(E);
  EXPECT_EQ(slots(t.get()), items);
}

TEST(Transaction, UnpackNeedsTheFreeSlots) {
  // A packed entry that was not made here: without room it stays packed.
  const TransactionPtr t = make({P(0x7), 9});
  // Three items need three slots and the packed entry supplies one. The result 0 stands for a lack
  // of room as well as for nothing to unpack.
  EXPECT_EQ(ta_unpack(t.get(), 0), 0);
  EXPECT_EQ(slots(t.get()), (std::vector<int>{P(0x7), 9, E}));
  const TransactionPtr u = make({P(0x7), 9, E});  // one free slot of the two needed
  EXPECT_EQ(ta_unpack(u.get(), 0), 0);
  EXPECT_EQ(slots(u.get()), (std::vector<int>{P(0x7), 9, E, E}));
  const TransactionPtr v = make({3, 9});  // nothing packed
  EXPECT_EQ(ta_unpack(v.get(), 0), 0);
  EXPECT_EQ(slots(v.get()), (std::vector<int>{3, 9, E}));
}

TEST(Transaction, BitMark) {
  const TransactionPtr t = make({0, 5, 31, 40});
  // Items 0, 5 and 31 set bits 0x1, 0x20 and 0x80000000. Item 40 has no bit and leaves no trace in
  // the mark.
  EXPECT_EQ(ta_bitmark(t.get()), static_cast<int>(0x80000021u));
  EXPECT_EQ(t->mark, static_cast<int>(0x80000021u));
  const TransactionPtr u = make({P(0x6), 8, E, 3});  // the walk ends at the free slot
  // The packed bits 0x6 are taken over and item 8 adds 0x100.
  EXPECT_EQ(ta_bitmark(u.get()), 0x106);
}

TEST(Transaction, SortAndReverseKeepTheFreeSlots) {
  const TransactionPtr t = make({9, P(1), 4, E, E});
  // Ascending order puts the packed entry first, as its value is negative. The free slots stay out
  // of the sort and remain behind the items in both directions.
  ta_sort(t.get(), 1);
  EXPECT_EQ(slots(t.get()), (std::vector<int>{P(1), 4, 9, E, E, E}));
  ta_sort(t.get(), -1);
  EXPECT_EQ(slots(t.get()), (std::vector<int>{9, 4, P(1), E, E, E}));
  ta_reverse(t.get());
  EXPECT_EQ(slots(t.get()), (std::vector<int>{P(1), 4, 9, E, E, E}));
}

TEST(Transaction, SubsetTests) {
  struct Case {
    std::vector<int> a, b;
    int offset;
    int subset, subwog;
  } cases[] = {
      {{2, 5}, {1, 2, 3, 5}, 0, 1, -1},
      {{2, 5}, {1, 2, 3, 5}, 2, -1, -1},
      {{2, 3}, {1, 2, 3, 5}, 0, 1, 1},
      {{3, 5}, {3, 1, 3, 5}, 0, 0, 2},  // the consecutive test moves on
      {{5, 2}, {1, 2, 3, 5}, 0, -1, -1},
      {{}, {1, 2}, 2, 0, 0},
      {{}, {1, 2}, 3, -1, -1},  // offset beyond b
      {{1, 2, 3}, {1, 2}, 0, -1, -1},
      {{1, 2}, {1, 2}, 1, -1, -1},  // more of a than b has from the offset
      {{P(3), 4}, {1, P(3), 4}, 0, 1, 1},
  };
  for (const Case& c : cases) {
    const TransactionPtr a = make(c.a), b = make(c.b);
    // A match returns the index in b where it begins. {2, 5} is found at 1 with a gap between its
    // items, whereas from offset 2 the item 2 is already passed. An empty a gives 0 up to the
    // offset that equals the size of b.
    EXPECT_EQ(ta_subset(a.get(), b.get(), c.offset), c.subset) << "case " << (&c - cases);
    // Gaps are not allowed here: {3, 5} fails at index 0 of {3, 1, 3, 5}, where 1 follows, and
    // matches at 2.
    EXPECT_EQ(ta_subwog(a.get(), b.get(), c.offset), c.subwog) << "case " << (&c - cases);
  }
}

}  // namespace
