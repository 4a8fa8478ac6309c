// Block move, random selection and shuffle, search, bisection and rank
// selection of the element families.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "foundation/arrays.h"
#include "tests/foundation/arrays_elem_ops.h"
#include "tests/foundation/arrays_test_util.h"

namespace {

// Checks that the element families give the same results for block move, select, shuffle, search,
// bisection and rank selection. The typed tests run one body for each Ops type, against
// hand-worked tables, standard algorithms or a linear scan. Small int values are converted to T,
// so one table serves every family. Random input comes from fixed seeds or scripted draws, so a
// failure can be repeated; a script or seed must be set again before each run that is compared.
template <class Ops>
class ArraysElemOps : public ::testing::Test {};

using AllFamilies = ::testing::Types<shtOps, intOps, lngOps, difOps, sizOps, fltOps, dblOps>;
// The object and pointer families are not in this list; of the tests here, only the draw order
// comparison at the end covers them.
TYPED_TEST_SUITE(ArraysElemOps, AllFamilies);

TYPED_TEST(ArraysElemOps, BlockMove) {
  using T = typename TypeParam::T;
  struct Case {
    // When pos lies before off, it is the index where the block starts afterwards; when it lies
    // behind the block, it is the index where the block ends. So {3, 2, 1} and {1, 2, 4} give the
    // same result: the first puts 4, 5 at index 1, the second moves 2, 3 until the 3 sits at index
    // 4. A pos inside the block, or n = 0, changes nothing.
    size_t off, n, pos;
    std::vector<int> out;
  };
  for (const Case& c : std::vector<Case>{{3, 2, 1, {1, 4, 5, 2, 3, 6}},
                                         {1, 2, 4, {1, 4, 5, 2, 3, 6}},
                                         {1, 2, 2, {1, 2, 3, 4, 5, 6}},
                                         {1, 2, 1, {1, 2, 3, 4, 5, 6}},
                                         {1, 0, 4, {1, 2, 3, 4, 5, 6}},
                                         {0, 1, 5, {2, 3, 4, 5, 6, 1}},
                                         {5, 1, 0, {6, 1, 2, 3, 4, 5}},
                                         {0, 3, 5, {4, 5, 6, 1, 2, 3}},
                                         {0, 2, 3, {3, 4, 1, 2, 5, 6}}}) {
    auto a = as<T>({1, 2, 3, 4, 5, 6});
    TypeParam::move(a.data(), c.off, c.n, c.pos);
    EXPECT_EQ(a, as<T>(c.out)) << c.off << " " << c.n << " " << c.pos;
  }
}

TYPED_TEST(ArraysElemOps, BlockMoveOfLongParts) {
  // Parts beyond the 1024-element stack buffer go through a heap buffer.
  using T = typename TypeParam::T;
  const size_t n = 5000;
  std::vector<T> base(n);
  // The values stay below 1000, so they fit 16 bits and are exact in a float.
  for (size_t i = 0; i < n; ++i) base[i] = static_cast<T>(i % 1000);
  struct Case {
    size_t off, n, pos;
  };
  for (const Case& c : std::vector<Case>{{3000, 1500, 100},
                                         {100, 1500, 4000},
                                         {2000, 2000, 0},
                                         {0, 2500, 4999},
                                         {4000, 1000, 1000}}) {
    auto a = base, want = base;
    // A block move is a rotation of the range that spans the block and the elements it passes. The
    // backward range ends at off + n, the forward one at pos + 1, because pos is then the block's
    // last index.
    if (c.pos < c.off)
      std::rotate(want.begin() + c.pos, want.begin() + c.off, want.begin() + c.off + c.n);
    else
      std::rotate(want.begin() + c.off, want.begin() + c.off + c.n, want.begin() + c.pos + 1);
    TypeParam::move(a.data(), c.off, c.n, c.pos);
    EXPECT_EQ(a, want) << c.off << " " << c.n << " " << c.pos;
  }
}

TYPED_TEST(ArraysElemOps, SelectDrawOrder) {
  using T = typename TypeParam::T;
  struct Case {
    std::vector<int> in;
    size_t k;
    std::vector<double> draws;
    std::vector<int> out;
    size_t calls;
  };
  // Step i swaps element i with element i + floor(draw * (n - i)). With draws 0.5, 0.1, 0.9, 0.3
  // on five elements the partners are 2, 1, 4 and 3, which gives 3, 2, 5, 4, 1. The last element
  // has no choice left, so k = 9 costs only 4 draws.
  for (const Case& c : std::vector<Case>{
           {{1, 2, 3, 4}, 2, {0.999}, {4, 1, 3, 2}, 2},  // j = 3, then 2
           {{1, 2, 3, 4}, 2, {0.0}, {1, 2, 3, 4}, 2},
           {{1, 2, 3, 4}, 2, {1.0}, {4, 1, 3, 2}, 2},  // a draw of 1 is cut to the last
           {{1, 2, 3, 4, 5}, 9, {0.5, 0.1, 0.9, 0.3}, {3, 2, 5, 4, 1}, 4},
           {{1, 2, 3, 4}, 0, {0.5}, {1, 2, 3, 4}, 0},
           {{7}, 3, {0.5}, {7}, 0},
           {{}, 3, {0.5}, {}, 0},
       }) {
    auto a = as<T>(c.in);
    Draws::play(c.draws);
    TypeParam::select(a.data(), a.size(), c.k, Draws::next);
    EXPECT_EQ(a, as<T>(c.out)) << "k=" << c.k;
    EXPECT_EQ(Draws::calls, c.calls) << "k=" << c.k;
  }
}

TYPED_TEST(ArraysElemOps, ShuffleIsSelectOfAllButOne) {
  using T = typename TypeParam::T;
  auto a = as<T>({1, 2, 3, 4, 5});
  Draws::play({0.5, 0.1, 0.9, 0.3});
  TypeParam::shuffle(a.data(), a.size(), Draws::next);
  EXPECT_EQ(a, as<T>({3, 2, 5, 4, 1}));
  EXPECT_EQ(Draws::calls, 4u);
  for (size_t n : {0u, 1u}) {
    Draws::play({0.5});
    TypeParam::shuffle(a.data(), n, Draws::next);
    // A count of 0 after the 4 draws above also relies on play resetting the counter.
    EXPECT_EQ(Draws::calls, 0u);
  }
}

TYPED_TEST(ArraysElemOps, SearchAndBisect) {
  using T = typename TypeParam::T;
  const auto a = as<T>({1, 2, 2, 2, 3});
  struct Case {
    int key;
    std::ptrdiff_t found;
    size_t bisect;
  };
  // For a key that is present, bisect gives the index of its last copy, otherwise the number of
  // smaller elements: 3 for key 2, 5 for key 4. For key 2, bsearch is pinned to index 2, though 1
  // and 3 hold the same value.
  for (const Case& c : std::vector<Case>{{2, 2, 3}, {0, -1, 0}, {1, 0, 0}, {3, 4, 4}, {4, -1, 5}}) {
    EXPECT_EQ(TypeParam::bsearch(static_cast<T>(c.key), a.data(), a.size()), c.found) << c.key;
    EXPECT_EQ(TypeParam::bisect(static_cast<T>(c.key), a.data(), a.size()), c.bisect) << c.key;
  }
  EXPECT_EQ(TypeParam::bsearch(T{1}, nullptr, 0), -1);
  EXPECT_EQ(TypeParam::bisect(T{1}, nullptr, 0), 0u);
}

TYPED_TEST(ArraysElemOps, Quantile) {
  using T = typename TypeParam::T;
  auto a = as<T>({5, 1, 4, 2, 3});
  EXPECT_EQ(TypeParam::quantile(a.data(), a.size(), 2), T{3});
  // This pins the exact order left behind, so another partition scheme fails here even if its
  // result is a valid one.
  EXPECT_EQ(a, as<T>({2, 1, 3, 4, 5}));
  auto b = as<T>({5, 1, 4, 2, 3});
  EXPECT_EQ(TypeParam::quantile(b.data(), b.size(), 0), T{1});
  auto one = as<T>({9});
  EXPECT_EQ(TypeParam::quantile(one.data(), 1, 0), T{9});
  EXPECT_EQ(TypeParam::quantile(nullptr, 0, 0), T{});
}

TYPED_TEST(ArraysElemOps, SearchesMatchLinearScan) {
  using T = typename TypeParam::T;
  std::mt19937 gen(5);
  for (size_t n : {1u, 2u, 7u, 64u, 500u}) {
    for (int range : {2, 10, 1000}) {
      std::vector<T> a(n);
      for (auto& v : a) v = static_cast<T>(gen() % range);
      std::sort(a.begin(), a.end());
      // The key equal to range is never in the array and lies above all its elements, so bisect
      // must return n for it.
      for (int key = 0; key <= range; ++key) {
        T k = static_cast<T>(key);
        // last = n marks a key that is absent.
        size_t smaller = 0, last = n;
        for (size_t i = 0; i < n; ++i) {
          if (a[i] < k) ++smaller;
          if (a[i] == k) last = i;
        }
        std::ptrdiff_t found = TypeParam::bsearch(k, a.data(), n);
        if (last == n) {
          EXPECT_EQ(found, -1);
          EXPECT_EQ(TypeParam::bisect(k, a.data(), n), smaller);
        } else {
          // This must stop the test on -1, since found is used as an index next.
          ASSERT_GE(found, 0);
          EXPECT_EQ(a[found], k);
          EXPECT_EQ(TypeParam::bisect(k, a.data(), n), last);
        }
      }
    }
  }
}

TYPED_TEST(ArraysElemOps, QuantileMatchesSortedCopy) {
  using T = typename TypeParam::T;
  std::mt19937 gen(9);
  for (size_t n : {1u, 2u, 3u, 10u, 101u, 2000u}) {
    for (int range : {2, 30, 100000}) {
      std::vector<T> a(n);
      // Values up to 99999 do not fit the 16-bit family and come out changed, but the expected
      // order is sorted from the same converted values.
      for (auto& v : a) v = static_cast<T>(gen() % range);
      auto sorted = a;
      std::sort(sorted.begin(), sorted.end());
      for (size_t k : {size_t{0}, n / 3, n / 2, n - 1}) {
        auto b = a;
        T q = TypeParam::quantile(b.data(), n, k);
        ASSERT_EQ(q, sorted[k]);
        EXPECT_EQ(b[k], q);
        for (size_t i = 0; i < k; ++i) ASSERT_LE(b[i], q);
        for (size_t i = k + 1; i < n; ++i) ASSERT_GE(b[i], q);
        // Sorting afterwards shows that quantile only reordered the elements and lost or doubled
        // none.
        std::sort(b.begin(), b.end());
        EXPECT_EQ(b, sorted);
      }
    }
  }
}

// A deterministic RandFunc for comparing draw orders between families.
std::uint64_t g_state;
// The state wraps modulo 2^64. Its top 53 bits are divided by 2^53, which a double holds exactly,
// so the result lies in [0, 1) and never reaches 1.
double lcg_draw() {
  g_state = g_state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<double>(g_state >> 11) * (1.0 / 9007199254740992.0);
}

TEST(ArraysSelect, EveryFamilyDrawsTheSameWay) {
  // The lambdas below use n without capturing it, which works only while it is a constant known at
  // compile time; k varies and is passed in.
  const size_t n = 300;
  std::vector<int> base(n);
  std::iota(base.begin(), base.end(), 0);
  // n + 5 asks for more than there is and must act like n - 1.
  for (size_t k : {size_t{1}, size_t{17}, n - 1, n + 5}) {
    g_state = 1;
    auto want = base;
    // The int family is the reference here; its own order is checked by the select table above.
    int_select(want.data(), n, k, lcg_draw);
    auto check = [&](auto a, auto select) {
      // Each family must start from the same state, or its draws would differ from those behind
      // want.
      g_state = 1;
      select(a.data(), k);
      EXPECT_EQ(std::vector<int>(a.begin(), a.end()), want) << "k=" << k;
    };
    using std::int16_t;
    check(std::vector<int16_t>(base.begin(), base.end()),
          [](int16_t* a, size_t k) { sht_select(a, n, k, lcg_draw); });
    check(std::vector<std::int64_t>(base.begin(), base.end()),
          [](std::int64_t* a, size_t k) { lng_select(a, n, k, lcg_draw); });
    check(std::vector<std::ptrdiff_t>(base.begin(), base.end()),
          [](std::ptrdiff_t* a, size_t k) { dif_select(a, n, k, lcg_draw); });
    check(std::vector<size_t>(base.begin(), base.end()),
          [](size_t* a, size_t k) { siz_select(a, n, k, lcg_draw); });
    check(std::vector<float>(base.begin(), base.end()),
          [](float* a, size_t k) { flt_select(a, n, k, lcg_draw); });
    check(std::vector<double>(base.begin(), base.end()),
          [](double* a, size_t k) { dbl_select(a, n, k, lcg_draw); });
    check(base, [](int* a, size_t k) { obj_select(a, n, sizeof(int), k, lcg_draw); });

    std::vector<int> vals = base;
    std::vector<void*> ptrs;
    // Only the pointers are shuffled, vals keeps its order. It must not grow from here on, as that
    // could leave the pointers dangling.
    for (auto& v : vals) ptrs.push_back(&v);
    g_state = 1;
    ptr_select(ptrs.data(), n, k, lcg_draw);
    std::vector<int> got;
    for (void* p : ptrs) got.push_back(*static_cast<int*>(p));
    EXPECT_EQ(got, want) << "ptr k=" << k;
  }
}

}  // namespace
