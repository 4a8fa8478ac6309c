// Sorting, reversal and duplicate removal of the element families.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "foundation/arrays.h"
#include "tests/foundation/arrays_elem_ops.h"

namespace {

// The fixture holds no state. Each Ops type brings its element type T and static qsort, heapsort,
// reverse and unique, so a TYPED_TEST body runs once per family against the same expectations.
template <class Ops>
class ArraysElemSort : public ::testing::Test {};

using AllFamilies = ::testing::Types<shtOps, intOps, lngOps, difOps, sizOps, fltOps, dblOps>;
TYPED_TEST_SUITE(ArraysElemSort, AllFamilies);

struct SortCase {
  std::vector<int> in, ascending;
};

// The values stay within 0 to 10, so as<T> can convert them to signed, unsigned and floating
// element types without changing their order. The lengths include empty, single, odd and even
// arrays, and two rows consist of equal elements.
const std::vector<SortCase> kSortCases = {
    {{}, {}},
    {{5}, {5}},
    {{2, 1}, {1, 2}},
    {{1, 2}, {1, 2}},
    {{7, 7, 7, 7, 7}, {7, 7, 7, 7, 7}},
    {{7, 7, 7, 7}, {7, 7, 7, 7}},
    {{3, 1, 2, 1}, {1, 1, 2, 3}},
    {{5, 1, 4, 2, 3}, {1, 2, 3, 4, 5}},
    {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {{1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 1, 1, 1, 1}},
    {{4, 4, 1, 4, 4, 9, 4, 4}, {1, 4, 4, 4, 4, 4, 4, 9}},
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
};

TYPED_TEST(ArraysElemSort, QsortAndHeapsortBothDirections) {
  using T = typename TypeParam::T;
  for (const auto& c : kSortCases) {
    // Zero and a positive dir both ask for ascending order; a negative one asks for descending
    // order.
    for (int dir : {0, 1, -1}) {
      auto want = as<T>(c.ascending);
      // Reversing the ascending list is enough here because equal numbers in these rows cannot be
      // told apart.
      if (dir < 0) std::reverse(want.begin(), want.end());
      auto q = as<T>(c.in);
      TypeParam::qsort(q.data(), q.size(), dir);
      EXPECT_EQ(q, want) << "qsort n=" << c.in.size() << " dir=" << dir;
      auto h = as<T>(c.in);
      TypeParam::heapsort(h.data(), h.size(), dir);
      EXPECT_EQ(h, want) << "heapsort n=" << c.in.size() << " dir=" << dir;
    }
  }
}

TYPED_TEST(ArraysElemSort, SortsTouchNothingBeyondN) {
  using T = typename TypeParam::T;
  // The two calls work on neighbouring halves. The first must leave 0, 9, 8 alone although 0
  // belongs before 1; the second starts at offset 3, turns 0, 9, 8 into 9, 8, 0 and must not reach
  // back into the sorted half.
  auto a = as<T>({3, 2, 1, 0, 9, 8});
  TypeParam::qsort(a.data(), 3, 0);
  EXPECT_EQ(a, as<T>({1, 2, 3, 0, 9, 8}));
  TypeParam::heapsort(a.data() + 3, 3, -1);
  EXPECT_EQ(a, as<T>({1, 2, 3, 9, 8, 0}));
}

TYPED_TEST(ArraysElemSort, Reverse) {
  using T = typename TypeParam::T;
  struct Case {
    std::vector<int> in, out;
  };
  for (const Case& c : std::vector<Case>{
           {{}, {}}, {{1}, {1}}, {{1, 2}, {2, 1}}, {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}}) {
    auto a = as<T>(c.in);
    TypeParam::reverse(a.data(), a.size());
    EXPECT_EQ(a, as<T>(c.out));
  }
}

// Kept elements move to the front and the tail keeps its old contents: 1 1 2 2 2 3 gets 1, 2, 3
// written to its first three places and becomes 1 2 3 2 2 3 with count 3. In 1 2 1 both ones stay,
// so full duplicate removal needs sorted input.
TYPED_TEST(ArraysElemSort, UniqueCollapsesAdjacentRunsOnly) {
  using T = typename TypeParam::T;
  struct Case {
    std::vector<int> in;
    size_t count;
    std::vector<int> out;  // the whole array afterwards
  };
  for (const Case& c : std::vector<Case>{{{}, 0, {}},
                                         {{4}, 1, {4}},
                                         {{5, 5, 5}, 1, {5, 5, 5}},
                                         {{1, 1, 2, 2, 2, 3}, 3, {1, 2, 3, 2, 2, 3}},
                                         {{1, 2, 1}, 3, {1, 2, 1}},
                                         {{1, 2, 2, 3, 3, 3, 4}, 4, {1, 2, 3, 4, 3, 3, 4}}}) {
    auto a = as<T>(c.in);
    EXPECT_EQ(TypeParam::unique(a.data(), a.size()), c.count);
    EXPECT_EQ(a, as<T>(c.out));
  }
}

TYPED_TEST(ArraysElemSort, MatchesSortedCopyOnRandomArrays) {
  using T = typename TypeParam::T;
  // The fixed seed gives the same arrays on each run, so a failure can be repeated.
  std::mt19937_64 gen(42);
  for (size_t n : {3u, 17u, 64u, 257u, 1000u, 20000u}) {
    // A range of 3 forces long runs of equal values. 30000 stays below 32767, so the values also
    // fit the 16-bit family.
    for (int range : {3, 100, 30000}) {
      std::vector<T> a(n);
      for (auto& v : a) v = static_cast<T>(gen() % range);
      auto want = a;
      std::sort(want.begin(), want.end());
      auto q = a, h = a;
      TypeParam::qsort(q.data(), n, 0);
      TypeParam::heapsort(h.data(), n, 0);
      ASSERT_EQ(q, want) << "qsort n=" << n << " range=" << range;
      ASSERT_EQ(h, want) << "heapsort n=" << n << " range=" << range;
      // The sorted copy is reused backwards as the descending expectation; this part covers qsort
      // alone.
      std::reverse(want.begin(), want.end());
      q = a;
      TypeParam::qsort(q.data(), n, -1);
      ASSERT_EQ(q, want) << "qsort desc n=" << n << " range=" << range;
    }
  }
}

TYPED_TEST(ArraysElemSort, PresortedAndOrganPipeInputs) {
  using T = typename TypeParam::T;
  const size_t n = 30000;
  // Input 0 ascends. Input 1 starts with 30000 % 30000 = 0 and then falls from 29999 to 1. Input 2
  // climbs to 15000 in the middle and falls back to 1. Such shapes can drive a poorly chosen pivot
  // to quadratic time.
  std::vector<std::vector<T>> inputs(3, std::vector<T>(n));
  for (size_t i = 0; i < n; ++i) {
    inputs[0][i] = static_cast<T>(i % 30000);
    inputs[1][i] = static_cast<T>((n - i) % 30000);
    inputs[2][i] = static_cast<T>(std::min(i, n - i) % 30000);
  }
  // The loop variable is a copy, so it can be sorted in place.
  for (auto a : inputs) {
    auto want = a;
    std::sort(want.begin(), want.end());
    TypeParam::qsort(a.data(), n, 0);
    EXPECT_EQ(a, want);
  }
}

// Extreme values expose a comparison of the wrong kind: the largest size_t read as signed would
// sort before 0, and comparing INT64_MAX with -1 by subtraction would overflow.
TEST(ArraysElemSort, SignedAndUnsignedOrders) {
  std::vector<size_t> z = {std::numeric_limits<size_t>::max(), 1, 0};
  siz_qsort(z.data(), z.size(), 0);
  EXPECT_EQ(z, (std::vector<size_t>{0, 1, std::numeric_limits<size_t>::max()}));
  std::vector<std::int16_t> s = {0, -1, 32767, -32768};
  sht_qsort(s.data(), s.size(), 0);
  EXPECT_EQ(s, (std::vector<std::int16_t>{-32768, -1, 0, 32767}));
  std::vector<std::int64_t> l = {INT64_MAX, INT64_MIN, -1, 0};
  lng_heapsort(l.data(), l.size(), -1);
  EXPECT_EQ(l, (std::vector<std::int64_t>{INT64_MAX, 0, -1, INT64_MIN}));
}

// The zeros form one run whose first element survives. Since == cannot tell them apart, the sign
// bit shows which one was kept.
TEST(ArraysElemSort, NegativeZeroEqualsZero) {
  std::vector<double> d = {-0.0, 0.0};
  EXPECT_EQ(dbl_unique(d.data(), 2), 1u);
  EXPECT_TRUE(std::signbit(d[0]));
  std::vector<float> f = {0.0f, -0.0f, 0.0f};
  EXPECT_EQ(flt_unique(f.data(), 3), 1u);
  EXPECT_FALSE(std::signbit(f[0]));
}

// -0.0 and 0.0 compare equal but can be told apart, which shows where a sort
// leaves equal elements. 1 marks the element that starts as -0.0.
std::vector<int> signs(const std::vector<double>& a) {
  std::vector<int> s;
  for (double v : a) s.push_back(std::signbit(v) ? 1 : 0);
  return s;
}

// Inverse of signs for lists of 0 and 1: a 1 becomes -0.0, any other zero flag 0.0.
std::vector<double> zeros(const std::vector<int>& neg) {
  std::vector<double> a;
  for (int s : neg) a.push_back(s ? -0.0 : 0.0);
  return a;
}

// All elements compare equal, so any arrangement would count as sorted. The test fixes the exact
// permutation, and a change of pivot choice, scan bounds or sift rule can fail here while the
// order tests still pass.
TEST(ArraysElemSort, PlacementOfEqualElements) {
  struct Case {
    const char* what;
    std::vector<int> in;
    int dir;
    bool heap;
    std::vector<int> out;
  };
  // For seven elements the swaps are 1 with 5 and 2 with 4, which moves the marks to 4 and 5. For
  // heapsort of five, the root is exchanged with positions 4, 3, 2 and 1 in turn, and the last
  // exchange brings the mark to 0. Each descending result is the ascending one reversed.
  const std::vector<Case> cases = {
      // Odd n: the scans swap positions 1 and 3, meet at the middle, and the
      // run skipping leaves parts of one element: nothing else moves.
      {"qsort odd", {0, 1, 0, 0, 0}, 0, false, {0, 0, 0, 1, 0}},
      {"qsort odd desc", {0, 1, 0, 0, 0}, -1, false, {0, 1, 0, 0, 0}},
      {"qsort odd, 7", {0, 1, 1, 0, 0, 0, 0}, 0, false, {0, 0, 0, 0, 1, 1, 0}},
      // Even n: the scans cross between the middle elements after one swap.
      {"qsort even", {0, 1, 0, 0}, 0, false, {0, 0, 1, 0}},
      {"qsort even desc", {0, 1, 0, 0}, -1, false, {0, 1, 0, 0}},
      // Heapsort over equal elements only exchanges the root with the end.
      {"heapsort", {1, 0, 0, 0}, 0, true, {0, 0, 0, 1}},
      {"heapsort desc", {1, 0, 0, 0}, -1, true, {1, 0, 0, 0}},
      {"heapsort 5", {0, 1, 0, 0, 0}, 0, true, {1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto a = zeros(c.in);
    if (c.heap)
      dbl_heapsort(a.data(), a.size(), c.dir);
    else
      dbl_qsort(a.data(), a.size(), c.dir);
    // The signs are compared, not the doubles, because == would accept any arrangement of zeros.
    EXPECT_EQ(signs(a), c.out) << c.what;
  }
}

}  // namespace
