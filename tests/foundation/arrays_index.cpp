// Index arrays over numeric keys, over pointer keys and with index
// comparators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "foundation/arrays.h"
#include "tests/foundation/arrays_test_util.h"

namespace {

// The pasted 2 joins both codes, so i and d give i2dOps and i2d_qsort. Sorting and selection take
// a writable index array but const keys. Quantile returns a key value, whereas bsearch returns a
// position in the index array, not an entry.
#define INDEX_TEST_OPS(ic, Ity, kc, Kty)                                                          \
  struct ic##2##kc##Ops {                                                                         \
    using I = Ity;                                                                                \
    using K = Kty;                                                                                \
    static void qsort(I* x, size_t n, int d, const K* k) { ic##2##kc##_qsort(x, n, d, k); }       \
    static void heapsort(I* x, size_t n, int d, const K* k) { ic##2##kc##_heapsort(x, n, d, k); } \
    static K quantile(I* x, size_t n, size_t r, const K* k) {                                     \
      return ic##2##kc##_quantile(x, n, r, k);                                                    \
    }                                                                                             \
    static std::ptrdiff_t bsearch(K v, const I* x, size_t n, const K* k) {                        \
      return ic##2##kc##_bsearch(v, x, n, k);                                                     \
    }                                                                                             \
    static size_t bisect(K v, const I* x, size_t n, const K* k) {                                 \
      return ic##2##kc##_bisect(v, x, n, k);                                                      \
    }                                                                                             \
  };
VSP_ARRAY_INDEX_KEY_PAIRS(INDEX_TEST_OPS)
#undef INDEX_TEST_OPS

template <class Ops>
class ArraysIndexKeys : public ::testing::Test {};

using AllPairs =
    ::testing::Types<i2iOps, i2lOps, i2xOps, i2zOps, i2fOps, i2dOps, l2iOps, l2lOps, l2xOps, l2zOps,
                     l2fOps, l2dOps, x2iOps, x2lOps, x2xOps, x2zOps, x2fOps, x2dOps>;
// The structs come from the pair macro, but AllPairs is written out by hand: a new pair is tested
// only once it is added to that list.
TYPED_TEST_SUITE(ArraysIndexKeys, AllPairs);

// Lets one table of small ints serve each index and key type. Values should be nonnegative, as a
// negative one would wrap in an unsigned key type.
template <class T>
std::vector<T> as(const std::vector<int>& v) {
  return std::vector<T>(v.begin(), v.end());
}

TYPED_TEST(ArraysIndexKeys, SortsMoveEntriesOnly) {
  using I = typename TypeParam::I;
  using K = typename TypeParam::K;
  const auto keys = as<K>({30, 10, 20, 10});
  struct Case {
    bool heap;
    int dir;
    std::vector<int> out;
  };
  // Entries 1 and 3 share key 10, so the tables also pin where ties land: quicksort gives 3, 1 and
  // heapsort 1, 3. A negative dir gives the exact reverse of the ascending result, ties included.
  for (const Case& c : std::vector<Case>{{false, 0, {3, 1, 2, 0}},
                                         {false, -1, {0, 2, 1, 3}},
                                         {true, 0, {1, 3, 2, 0}},
                                         {true, -1, {0, 2, 3, 1}}}) {
    auto idx = as<I>({0, 1, 2, 3});
    if (c.heap)
      TypeParam::heapsort(idx.data(), 4, c.dir, keys.data());
    else
      TypeParam::qsort(idx.data(), 4, c.dir, keys.data());
    EXPECT_EQ(idx, as<I>(c.out)) << "heap=" << c.heap << " dir=" << c.dir;
    EXPECT_EQ(keys, as<K>({30, 10, 20, 10}));
  }
  // An index array may repeat an entry and leave others out. Entries 2, 2, 0 have keys 1, 1, 5,
  // which are already in order, so nothing may change.
  auto rep = as<I>({2, 2, 0});
  const auto k3 = as<K>({5, 9, 1});
  TypeParam::qsort(rep.data(), 3, 0, k3.data());
  EXPECT_EQ(rep, as<I>({2, 2, 0}));
  auto one = as<I>({1});
  TypeParam::qsort(one.data(), 1, -1, keys.data());
  TypeParam::heapsort(one.data(), 1, -1, keys.data());
  // With a length of zero the index pointer must not be read, so null is accepted.
  TypeParam::qsort(nullptr, 0, 0, keys.data());
  EXPECT_EQ(one, as<I>({1}));
}

TYPED_TEST(ArraysIndexKeys, Quantile) {
  using I = typename TypeParam::I;
  using K = typename TypeParam::K;
  const auto keys = as<K>({30, 10, 20, 10});
  auto idx = as<I>({0, 1, 2, 3});
  EXPECT_EQ(TypeParam::quantile(idx.data(), 4, 2, keys.data()), K{20});
  // Selection reorders the index array in place, which is why idx is refilled before the next rank
  // is asked for.
  EXPECT_EQ(idx, as<I>({3, 1, 2, 0}));
  idx = as<I>({0, 1, 2, 3});
  EXPECT_EQ(TypeParam::quantile(idx.data(), 4, 0, keys.data()), K{10});
  // The scans meet on position 3 in the first partition: the selection stops.
  const auto k7 = as<K>({0, 3, 0, 1, 1, 2, 3});
  // The sorted keys are 0, 0, 1, 1, 2, 3, 3, so rank 3 is 1. Only entries 1 and 4 trade places,
  // leaving keys 0, 1, 0, 1, 3, 2, 3: position 3 is right while both sides stay unsorted.
  auto i7 = as<I>({0, 1, 2, 3, 4, 5, 6});
  EXPECT_EQ(TypeParam::quantile(i7.data(), 7, 3, k7.data()), K{1});
  EXPECT_EQ(i7, as<I>({0, 4, 2, 3, 1, 5, 6}));
  auto one = as<I>({2});
  EXPECT_EQ(TypeParam::quantile(one.data(), 1, 0, keys.data()), K{20});
  // An empty selection yields a value-initialized key and must touch neither null pointer.
  EXPECT_EQ(TypeParam::quantile(nullptr, 0, 0, nullptr), K{});
}

TYPED_TEST(ArraysIndexKeys, SearchAndBisect) {
  using I = typename TypeParam::I;
  using K = typename TypeParam::K;
  const auto keys = as<K>({30, 10, 20, 10});
  // Both searches need the index array already sorted by key; here the keys read 10, 10, 20, 30.
  const auto idx = as<I>({1, 3, 2, 0});
  struct Case {
    int key;
    std::ptrdiff_t found;
    size_t count;  // entries whose key is not greater
  };
  // Key 10 sits at positions 0 and 1. The expected hit is 1, so bsearch does not promise the first
  // match, while bisect counts both and gives 2. For the absent 15, bsearch gives -1 and bisect
  // still gives 2.
  for (const Case& c : std::vector<Case>{
           {5, -1, 0}, {10, 1, 2}, {15, -1, 2}, {20, 2, 3}, {30, 3, 4}, {40, -1, 4}}) {
    K v = static_cast<K>(c.key);
    EXPECT_EQ(TypeParam::bsearch(v, idx.data(), 4, keys.data()), c.found) << c.key;
    EXPECT_EQ(TypeParam::bisect(v, idx.data(), 4, keys.data()), c.count) << c.key;
  }
  EXPECT_EQ(TypeParam::bsearch(K{10}, idx.data(), 0, keys.data()), -1);
  EXPECT_EQ(TypeParam::bisect(K{10}, idx.data(), 0, keys.data()), 0u);
}

TYPED_TEST(ArraysIndexKeys, MatchesSortedCopyAndLinearScan) {
  using I = typename TypeParam::I;
  using K = typename TypeParam::K;
  // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
  std::mt19937 gen(13);
  for (size_t nkeys : {1u, 5u, 100u, 3000u}) {
    // A range of 2 floods the array with ties, while 100000 makes them rare. All these values are
    // exact even in a float key.
    for (int range : {2, 40, 100000}) {
      std::vector<K> keys(nkeys);
      for (auto& k : keys) k = static_cast<K>(gen() % range);
      const size_t n = nkeys + nkeys / 2;  // longer than the key array: repeats
      std::vector<I> base(n);
      for (auto& e : base) e = static_cast<I>(gen() % nkeys);
      // Maps entries to their keys, because the order of entries with equal keys is not fixed by
      // std::sort on the keys and cannot be compared directly.
      auto key_list = [&](const std::vector<I>& x) {
        std::vector<K> r;
        for (I e : x) r.push_back(keys[e]);
        return r;
      };
      auto want = key_list(base);
      std::sort(want.begin(), want.end());
      for (bool heap : {false, true}) {
        auto x = base;
        if (heap)
          TypeParam::heapsort(x.data(), n, 0, keys.data());
        else
          TypeParam::qsort(x.data(), n, 0, keys.data());
        ASSERT_EQ(key_list(x), want) << "heap=" << heap << " n=" << n;
        // Equal key lists alone would miss an entry overwritten by another with the same key.
        // Sorting both index arrays by entry compares them as multisets and catches that.
        auto s = x, t = base;
        std::sort(s.begin(), s.end());
        std::sort(t.begin(), t.end());
        ASSERT_EQ(s, t);  // the same entries
      }
      auto x = base;
      TypeParam::qsort(x.data(), n, 0, keys.data());
      // The upper bound includes range itself when it is at most 60, a value above every key. The
      // start of -1 is mapped to 0, since it would wrap in an unsigned key type.
      for (int v = -1; v <= std::min(range, 60); ++v) {
        K key = static_cast<K>(v < 0 ? 0 : v);
        size_t count = 0;
        bool present = false;
        // A linear scan supplies the reference: the number of keys not greater than the probe, and
        // whether it occurs at all.
        for (I e : x) {
          if (!(keys[e] > key)) ++count;
          if (keys[e] == key) present = true;
        }
        std::ptrdiff_t f = TypeParam::bsearch(key, x.data(), n, keys.data());
        // With ties, any matching position is accepted, so the key found there is checked rather
        // than the position.
        if (present) {
          ASSERT_GE(f, 0);
          EXPECT_EQ(keys[x[f]], key);
        } else {
          EXPECT_EQ(f, -1);
        }
        EXPECT_EQ(TypeParam::bisect(key, x.data(), n, keys.data()), count);
      }
      // Each rank starts from a fresh copy because quantile reorders it. Afterwards no key before
      // position k may exceed the result and none after it may be smaller; order within either
      // side is not required.
      for (size_t k : {size_t{0}, n / 2, n - 1}) {
        auto y = base;
        EXPECT_EQ(TypeParam::quantile(y.data(), n, k, keys.data()), want[k]);
        for (size_t i = 0; i < k; ++i) ASSERT_LE(keys[y[i]], want[k]);
        for (size_t i = k + 1; i < n; ++i) ASSERT_GE(keys[y[i]], want[k]);
      }
    }
  }
}

TEST(ArraysIndexKeys, KeyOrders) {
  // The largest size_t has the bit pattern of -1, so a signed comparison would wrongly put it
  // first. The int keys below check the opposite case, where -1 must precede 0.
  std::vector<size_t> z = {std::numeric_limits<size_t>::max(), 1};
  std::vector<int> idx = {0, 1};
  i2z_qsort(idx.data(), 2, 0, z.data());
  EXPECT_EQ(idx, (std::vector<int>{1, 0}));
  std::vector<int> s = {0, -1};
  idx = {0, 1};
  i2i_qsort(idx.data(), 2, 0, s.data());
  EXPECT_EQ(idx, (std::vector<int>{1, 0}));
  std::vector<double> d = {-0.0, 0.0};
  std::vector<std::int64_t> li = {0, 1};
  // Negative and positive zero compare equal, so both entries count as not greater.
  EXPECT_EQ(l2d_bisect(0.0, li.data(), 2, d.data()), 2u);
  EXPECT_EQ(l2d_bsearch(-0.0, li.data(), 2, d.data()), 1);  // the first probe hits
}

// --- pointer keys -----------------------------------------------------------

struct IFamily {
  using I = int;
  // The members are function pointers, which lets a typed test pick a whole family through its
  // type parameter.
  static constexpr auto qsort = i2p_qsort;
  static constexpr auto heapsort = i2p_heapsort;
  static constexpr auto bsearch = i2p_bsearch;
  static constexpr auto bisect = i2p_bisect;
  // The c variants take no key array: their comparator receives the entries themselves and finds
  // any keys through its data pointer.
  static constexpr auto cqsort = i2c_qsort;
  static constexpr auto cheapsort = i2c_heapsort;
};
struct LFamily {
  using I = std::int64_t;
  static constexpr auto qsort = l2p_qsort;
  static constexpr auto heapsort = l2p_heapsort;
  static constexpr auto bsearch = l2p_bsearch;
  static constexpr auto bisect = l2p_bisect;
  static constexpr auto cqsort = l2c_qsort;
  static constexpr auto cheapsort = l2c_heapsort;
};
struct XFamily {
  using I = std::ptrdiff_t;
  static constexpr auto qsort = x2p_qsort;
  static constexpr auto heapsort = x2p_heapsort;
  static constexpr auto bsearch = x2p_bsearch;
  static constexpr auto bisect = x2p_bisect;
  static constexpr auto cqsort = x2c_qsort;
  static constexpr auto cheapsort = x2c_heapsort;
};

template <class F>
class ArraysIndexCmp : public ::testing::Test {};
using CmpFamilies = ::testing::Types<IFamily, LFamily, XFamily>;
TYPED_TEST_SUITE(ArraysIndexCmp, CmpFamilies);

// Members are initialized in declaration order, so recs has to stand before ptrs, which is built
// from it.
struct Objects {
  std::vector<Tagged> recs;
  std::vector<void*> ptrs;
  explicit Objects(const std::vector<int>& keys) : recs(tagged(keys)), ptrs(pointers_to(recs)) {}
};

// Index comparator over an int key array passed as data.
template <class I>
int cmp_keys_at(I a, I b, void* data) {
  // The data pointer must refer to a std::vector<int> that has an element for each entry. The
  // result is the difference of two comparisons, since subtracting the keys could overflow.
  const auto* keys = static_cast<const std::vector<int>*>(data);
  int x = (*keys)[a], y = (*keys)[b];
  return (x > y) - (x < y);
}

TYPED_TEST(ArraysIndexCmp, PointerKeySorts) {
  using I = typename TypeParam::I;
  Objects o({30, 10, 20, 10});
  struct Case {
    std::vector<int> keys, in;
    bool heap;
    int dir;
    std::vector<int> out;
  };
  // The last case starts from a permuted index array: entries 0, 1, 3, 2 have keys 3, 7, 5, 0, and
  // the sorted result 2, 0, 3, 1 has keys 0, 3, 5, 7.
  for (const Case& c : std::vector<Case>{{{30, 10, 20, 10}, {0, 1, 2, 3}, false, 0, {3, 1, 2, 0}},
                                         {{30, 10, 20, 10}, {0, 1, 2, 3}, false, -1, {0, 2, 1, 3}},
                                         {{30, 10, 20, 10}, {0, 1, 2, 3}, true, 0, {1, 3, 2, 0}},
                                         {{3, 7, 0, 5}, {0, 1, 3, 2}, true, 0, {2, 0, 3, 1}}}) {
    Objects obj(c.keys);
    // This copy proves that the sort moves index entries and leaves the pointer array as it was.
    auto before = obj.ptrs;
    auto idx = as<I>(c.in);
    if (c.heap)
      TypeParam::heapsort(idx.data(), idx.size(), c.dir, obj.ptrs.data(), cmp_tagged, nullptr);
    else
      TypeParam::qsort(idx.data(), idx.size(), c.dir, obj.ptrs.data(), cmp_tagged, nullptr);
    EXPECT_EQ(idx, as<I>(c.out));
    EXPECT_EQ(obj.ptrs, before);
  }
}

TYPED_TEST(ArraysIndexCmp, PointerKeySearches) {
  using I = typename TypeParam::I;
  Objects o({30, 10, 20, 10});
  const auto idx = as<I>({1, 3, 2, 0});
  struct Case {
    int key;
    std::ptrdiff_t found;
    size_t count;
  };
  for (const Case& c :
       std::vector<Case>{{10, 1, 2}, {20, 2, 3}, {15, -1, 2}, {5, -1, 0}, {40, -1, 4}}) {
    // The tag -1 matches no stored record, so a hit has to come from the key alone.
    Tagged key{c.key, -1};
    EXPECT_EQ(TypeParam::bsearch(&key, idx.data(), 4, o.ptrs.data(), cmp_tagged, nullptr), c.found);
    EXPECT_EQ(TypeParam::bisect(&key, idx.data(), 4, o.ptrs.data(), cmp_tagged, nullptr), c.count);
  }
  EXPECT_EQ(o.recs[0].key, 30);  // the objects stay unsorted
  Tagged ten{10, -1};
  EXPECT_EQ(TypeParam::bsearch(&ten, idx.data(), 0, o.ptrs.data(), cmp_tagged, nullptr), -1);
  EXPECT_EQ(TypeParam::bisect(&ten, idx.data(), 0, o.ptrs.data(), cmp_tagged, nullptr), 0u);
}

TYPED_TEST(ArraysIndexCmp, IndexComparatorSorts) {
  using I = typename TypeParam::I;
  std::vector<int> keys = {3, 4, 4, 0, 1};
  auto idx = as<I>({0, 1, 2, 3, 4});
  TypeParam::cqsort(idx.data(), 5, 0, cmp_keys_at<I>, &keys);
  // The keys in this order are 0, 1, 3, 4, 4.
  EXPECT_EQ(idx, as<I>({3, 4, 0, 1, 2}));
  keys = {30, 10, 20, 10};
  idx = as<I>({0, 1, 2, 3});
  TypeParam::cheapsort(idx.data(), 4, 0, cmp_keys_at<I>, &keys);
  EXPECT_EQ(idx, as<I>({1, 3, 2, 0}));

  // Larger entries first; the comparator sees the entries and the data.
  static void* seen_data;
  // The flags are static so that the lambda can use them without a capture; only a captureless
  // lambda converts to a function pointer. They are reset explicitly because statics outlive the
  // test body.
  static bool entries_only;
  seen_data = nullptr;
  entries_only = true;
  auto larger_first = [](I a, I b, void* data) {
    seen_data = data;
    if (a < 0 || a > 3 || b < 0 || b > 3) entries_only = false;
    // For a = 3 and b = 1 this gives -1, so the larger entry goes first although dir is 0.
    return (a < b) - (a > b);
  };
  idx = as<I>({0, 1, 2, 3});
  // Only the address of token is used, to recognize the data pointer; its value is not read.
  int token;
  TypeParam::cqsort(idx.data(), 4, 0, larger_first, &token);
  EXPECT_EQ(idx, as<I>({3, 2, 1, 0}));
  EXPECT_EQ(seen_data, &token);
  EXPECT_TRUE(entries_only);
}

TYPED_TEST(ArraysIndexCmp, NoComparatorCallsBelowTwoEntries) {
  using I = typename TypeParam::I;
  static int calls;
  calls = 0;
  // The comma expression counts the call and then returns 0. The counter is static to keep the
  // lambda captureless.
  auto counting = [](I, I, void*) { return ++calls, 0; };
  Objects o({1});
  auto idx = as<I>({0});
  for (size_t n : {0u, 1u}) {
    TypeParam::cqsort(idx.data(), n, 0, counting, nullptr);
    TypeParam::cheapsort(idx.data(), n, -1, counting, nullptr);
    int c = 0;
    TypeParam::qsort(idx.data(), n, 0, o.ptrs.data(), cmp_tagged, &c);
    TypeParam::heapsort(idx.data(), n, -1, o.ptrs.data(), cmp_tagged, &c);
    EXPECT_EQ(c, 0);
  }
  EXPECT_EQ(calls, 0);
}

// Every family runs the same steps, so equal keys end up in the same places
// whether the keys are reached directly, through an index array, through a
// pointer array or through an index comparator.
TEST(ArraysIndexCmp, AllFamiliesPlaceEqualKeysAlike) {
  std::mt19937 gen(17);
  for (size_t n : {2u, 5u, 9u, 33u, 200u, 5000u}) {
    // A range of 1 makes all keys zero, so the outcome depends entirely on how ties are moved.
    for (int range : {1, 3, 20, 1000}) {
      std::vector<int> keys(n);
      for (auto& k : keys) k = static_cast<int>(gen() % range);
      for (bool heap : {false, true}) {
        for (int dir : {0, -1}) {
          Objects o(keys);
          auto ptrs = o.ptrs;
          if (heap)
            ptr_heapsort(ptrs.data(), n, dir, cmp_tagged, nullptr);
          else
            ptr_qsort(ptrs.data(), n, dir, cmp_tagged, nullptr);
          // The tags name the original positions, so this list can be compared directly with index
          // arrays that started as 0, 1, 2 and so on.
          const auto want = tags_of(ptrs);

          std::vector<int> ii(n), ip(n), ic(n);
          std::vector<std::int64_t> ll(n), lp(n), lc(n);
          std::iota(ii.begin(), ii.end(), 0);
          ip = ic = ii;
          std::iota(ll.begin(), ll.end(), 0);
          lp = lc = ll;
          std::vector<std::int64_t> lkeys(keys.begin(), keys.end());
          std::vector<double> dkeys(keys.begin(), keys.end());
          // obj sorts move the records themselves, so they get their own copy; the records behind
          // o.ptrs must stay put for the index sorts.
          std::vector<Tagged> recs = tagged(keys);
          // The two branches use different index and key type pairs, spreading the type
          // combinations over both algorithms.
          if (heap) {
            i2i_heapsort(ii.data(), n, dir, keys.data());
            i2p_heapsort(ip.data(), n, dir, o.ptrs.data(), cmp_tagged, nullptr);
            i2c_heapsort(ic.data(), n, dir, cmp_keys_at<int>, &keys);
            l2l_heapsort(ll.data(), n, dir, lkeys.data());
            l2p_heapsort(lp.data(), n, dir, o.ptrs.data(), cmp_tagged, nullptr);
            x2c_heapsort(lc.data(), n, dir, cmp_keys_at<std::int64_t>, &keys);
            obj_heapsort(recs.data(), n, sizeof(Tagged), dir, cmp_tagged, nullptr);
          } else {
            i2i_qsort(ii.data(), n, dir, keys.data());
            i2p_qsort(ip.data(), n, dir, o.ptrs.data(), cmp_tagged, nullptr);
            i2c_qsort(ic.data(), n, dir, cmp_keys_at<int>, &keys);
            x2d_qsort(ll.data(), n, dir, dkeys.data());
            l2p_qsort(lp.data(), n, dir, o.ptrs.data(), cmp_tagged, nullptr);
            l2c_qsort(lc.data(), n, dir, cmp_keys_at<std::int64_t>, &keys);
            obj_qsort(recs.data(), n, sizeof(Tagged), dir, cmp_tagged, nullptr);
          }
          // Narrowing to int loses nothing, as entries stay below n, at most 5000.
          auto wide = [](const std::vector<std::int64_t>& v) {
            return std::vector<int>(v.begin(), v.end());
          };
          const char* what = heap ? "heapsort" : "qsort";
          ASSERT_EQ(ii, want) << what << " i2i n=" << n << " range=" << range << " dir=" << dir;
          ASSERT_EQ(ip, want) << what << " i2p n=" << n;
          ASSERT_EQ(ic, want) << what << " i2c n=" << n;
          ASSERT_EQ(wide(ll), want) << what << " l2 n=" << n;
          ASSERT_EQ(wide(lp), want) << what << " l2p n=" << n;
          ASSERT_EQ(wide(lc), want) << what << " l2c n=" << n;
          ASSERT_EQ(tags_of(recs), want) << what << " obj n=" << n;
        }
      }
      // Rank selection reorders alike too.
      for (size_t k : {size_t{0}, n / 2, n - 1}) {
        Objects o(keys);
        auto ptrs = o.ptrs;
        ptr_quantile(ptrs.data(), n, k, cmp_tagged, nullptr);
        std::vector<int> ii(n);
        std::iota(ii.begin(), ii.end(), 0);
        i2i_quantile(ii.data(), n, k, keys.data());
        ASSERT_EQ(ii, tags_of(ptrs)) << "quantile n=" << n << " k=" << k;
        std::vector<int> plain = keys;
        // After selection, position k of the index array refers to the key of rank k. The direct
        // version works on a copy because it reorders its input and keys is still needed.
        EXPECT_EQ(int_quantile(plain.data(), n, k), keys[ii[k]]);
      }
    }
  }
}

int g_calls_left;
int cmp_erratic(const void* a, const void* b, void*) {
  // Consistent for a while, then answers at random.
  if (--g_calls_left > 0) return cmp_tagged(a, b, nullptr);
  // Mixes the two addresses and maps the remainder 0, 1 or 2 to -1, 0 or 1. Swapping the arguments
  // need not flip the sign, so no valid ordering is implied.
  return static_cast<int>(
             (reinterpret_cast<std::uintptr_t>(a) ^ (reinterpret_cast<std::uintptr_t>(b) >> 4)) %
             3) -
         1;
}
// Returns -1 even for an entry compared with itself, so a scan cannot count on an equal entry to
// stop it.
int cmp_index_never_equal(int a, int b, void*) { return a < b ? 1 : -1; }

TEST(ArraysIndexCmp, InconsistentComparatorsStayInBounds) {
  std::mt19937 gen(23);
  for (size_t n : {2u, 3u, 7u, 50u, 300u}) {
    std::vector<int> keys(n);
    for (auto& k : keys) k = static_cast<int>(gen() % 5);
    for (int budget : {0, 5, 40}) {
      Objects o(keys);
      std::vector<int> idx(n);
      std::iota(idx.begin(), idx.end(), 0);
      g_calls_left = budget;
      i2p_qsort(idx.data(), n, 0, o.ptrs.data(), cmp_erratic, nullptr);
      // The first sort has used up the budget, so it is renewed for the heapsort, which continues
      // on the already rearranged array.
      g_calls_left = budget;
      i2p_heapsort(idx.data(), n, -1, o.ptrs.data(), cmp_erratic, nullptr);
      i2c_qsort(idx.data(), n, 0, cmp_index_never_equal, nullptr);
      auto s = idx;
      std::sort(s.begin(), s.end());
      std::vector<int> all(n);
      std::iota(all.begin(), all.end(), 0);
      // No particular order can be expected from such comparators. What must hold is that each
      // entry from 0 to n - 1 is still there exactly once.
      EXPECT_EQ(s, all);
    }
  }
}

}  // namespace
