// Pointer and object arrays: sorts (with the exact placement of equal keys),
// the stable merge sort, duplicate removal, searches, rank selection, block
// moves and random selection, and robustness against bad comparators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/arrays.h"
#include "foundation/arrays_kernels.h"
#include "tests/foundation/arrays_test_util.h"

namespace {

enum class Sort { Quick, Heap };

// Only the pointers are exchanged, so recs has to stay alive and in place until the tags have been
// read through them. The result lists input positions in sorted order: keys 2, 1 ascending give 1,
// 0.
std::vector<int> ptr_sorted_tags(const std::vector<int>& keys, Sort s, int dir) {
  auto recs = tagged(keys);
  auto ptrs = pointers_to(recs);
  if (s == Sort::Quick)
    ptr_qsort(ptrs.data(), ptrs.size(), dir, cmp_tagged, nullptr);
  else
    ptr_heapsort(ptrs.data(), ptrs.size(), dir, cmp_tagged, nullptr);
  return tags_of(ptrs);
}

// The records themselves change places here, so their tags are read from the array afterwards.
// cmp_tagged serves both families, as it is handed the stored pointers in one and record addresses
// in the other.
std::vector<int> obj_sorted_tags(const std::vector<int>& keys, Sort s, int dir) {
  auto recs = tagged(keys);
  if (s == Sort::Quick)
    obj_qsort(recs.data(), recs.size(), sizeof(Tagged), dir, cmp_tagged, nullptr);
  else
    obj_heapsort(recs.data(), recs.size(), sizeof(Tagged), dir, cmp_tagged, nullptr);
  return tags_of(recs);
}

// Where the sorts leave equal keys, as the tags of the input positions.
struct PlacementCase {
  std::vector<int> keys;
  Sort sort;
  // Negative sorts descending, 0 ascending.
  int dir;
  // tags[i] is the input position of the record that ends at i, so exchanging two equal keys
  // changes the list.
  std::vector<int> tags;
};

// Five equal keys under quicksort: both scans stop on keys equal to the pivot, so positions 1 and
// 3 are exchanged, then the scans meet at 2, and the rest of the run is skipped. That leaves 0, 3,
// 2, 1, 4. A descending sort is the ascending result reversed, hence 4, 1, 2, 3, 0 for dir -1.
// Heapsort exchanges the root with the end even among equal keys, which is why four of them come
// out as 1, 2, 3, 0.
const std::vector<PlacementCase> kPlacements = {
    {{}, Sort::Quick, 0, {}},
    {{4}, Sort::Quick, -1, {0}},
    {{2, 1}, Sort::Quick, 0, {1, 0}},
    {{2, 1}, Sort::Quick, -1, {0, 1}},
    {{1, 2}, Sort::Heap, 0, {0, 1}},
    {{7, 7, 7, 7, 7}, Sort::Quick, 0, {0, 3, 2, 1, 4}},
    {{7, 7, 7, 7, 7}, Sort::Quick, -1, {4, 1, 2, 3, 0}},
    {{7, 7, 7, 7}, Sort::Quick, 0, {0, 2, 1, 3}},
    {{7, 7, 7, 7}, Sort::Heap, 0, {1, 2, 3, 0}},
    {{7, 7, 7, 7, 7}, Sort::Heap, 0, {1, 2, 3, 4, 0}},
    {{2, 1, 2, 1, 2, 1}, Sort::Quick, 0, {5, 3, 1, 2, 4, 0}},
    {{2, 1, 2, 1, 2, 1}, Sort::Quick, -1, {0, 4, 2, 1, 3, 5}},
    {{2, 1, 2, 1, 2, 1}, Sort::Heap, 0, {5, 1, 3, 2, 4, 0}},
    {{2, 1, 2, 1, 2, 1}, Sort::Heap, -1, {0, 4, 2, 3, 1, 5}},
};

TEST(ArraysPtrSort, PlacementOfEqualKeys) {
  for (const auto& c : kPlacements) {
    // One expected list holds for both families, so a change that moves equal keys in just one of
    // them fails here.
    EXPECT_EQ(ptr_sorted_tags(c.keys, c.sort, c.dir), c.tags)
        << "ptr n=" << c.keys.size() << " heap=" << (c.sort == Sort::Heap) << " dir=" << c.dir;
    EXPECT_EQ(obj_sorted_tags(c.keys, c.sort, c.dir), c.tags)
        << "obj n=" << c.keys.size() << " heap=" << (c.sort == Sort::Heap) << " dir=" << c.dir;
  }
}

TEST(ArraysPtrSort, PointersToIntsBothDirections) {
  int v[3] = {3, 1, 2};
  std::vector<void*> p = {&v[0], &v[1], &v[2]};
  ptr_qsort(p.data(), 3, 0, cmp_int_ptr, nullptr);
  // The values behind the pointers are now 1, 2, 3, while v itself keeps its order 3, 1, 2.
  EXPECT_EQ(p, (std::vector<void*>{&v[1], &v[2], &v[0]}));
  ptr_qsort(p.data(), 3, -1, cmp_int_ptr, nullptr);
  EXPECT_EQ(p, (std::vector<void*>{&v[0], &v[2], &v[1]}));
}

TEST(ArraysPtrSort, ComparatorCallsAndDataPointer) {
  // All-equal n = 5: end swap 1, clamp 2, scans 4, run skipping 4, then the
  // insertion pass 4.
  auto recs = tagged({7, 7, 7, 7, 7});
  auto ptrs = pointers_to(recs);
  int calls = 0;
  ptr_qsort(ptrs.data(), 5, 0, cmp_tagged, &calls);
  // The four scan calls are one at each of positions 1 and 3 before the exchange and two at
  // position 2, where the scans meet.
  EXPECT_EQ(calls, 15);
  // With fewer than two elements there is nothing to compare, so the counter must stay at 0 across
  // all five sorts, and the merge sort still has to report success.
  for (size_t n : {0u, 1u}) {
    calls = 0;
    ptr_qsort(ptrs.data(), n, 0, cmp_tagged, &calls);
    ptr_heapsort(ptrs.data(), n, 0, cmp_tagged, &calls);
    ASSERT_EQ(ptr_mrgsort(ptrs.data(), n, 0, cmp_tagged, &calls, nullptr), 0);
    obj_qsort(recs.data(), n, sizeof(Tagged), 0, cmp_tagged, &calls);
    obj_heapsort(recs.data(), n, sizeof(Tagged), 0, cmp_tagged, &calls);
    EXPECT_EQ(calls, 0);
  }
}

// Sorted by key with the tags of equal keys ascending (or all descending).
bool stable_order(const std::vector<int>& tags, const std::vector<Tagged>& recs, int dir) {
  for (size_t i = 1; i < tags.size(); ++i) {
    // Tags serve as indexes into recs, which works because a pointer sort leaves the records where
    // they were created.
    const Tagged &a = recs[tags[i - 1]], &b = recs[tags[i]];
    // The tag comparison is strict, so a pointer that turned up twice would fail as well as a
    // swapped pair. For dir < 0 the tags of equal keys must descend, because the stable ascending
    // result is reversed as a whole.
    bool ok = dir >= 0 ? (a.key < b.key || (a.key == b.key && a.tag < b.tag))
                       : (a.key > b.key || (a.key == b.key && a.tag > b.tag));
    if (!ok) return false;
  }
  return true;
}

TEST(ArraysPtrMergeSort, StableInBothDirections) {
  std::mt19937 gen(7);
  // Sizes 8 and 9 lie on either side of the step from plain insertion to splitting and merging.
  for (size_t n : {2u, 5u, 8u, 9u, 10u, 16u, 20u, 33u, 100u, 1000u, 4097u}) {
    for (int range : {2, 5, 1000}) {
      std::vector<int> keys(n);
      for (auto& k : keys) k = static_cast<int>(gen() % range);
      for (int dir : {0, -1}) {
        auto recs = tagged(keys);
        auto ptrs = pointers_to(recs);
        std::vector<void*> buf(n);
        void** b = (n % 2) ? buf.data() : nullptr;  // own and given buffers
        ASSERT_EQ(ptr_mrgsort(ptrs.data(), n, dir, cmp_tagged, nullptr, b), 0);
        EXPECT_TRUE(stable_order(tags_of(ptrs), recs, dir)) << "n=" << n << " dir=" << dir;
      }
    }
  }
}

TEST(ArraysPtrMergeSort, SmallRunsAndMergesKeepInputOrder) {
  struct Case {
    std::vector<int> keys;
    int dir;
    std::vector<int> tags;
  };
  // The zeros sit at the odd positions, so a stable ascending sort lists 1, 3, 5, 7 before the
  // even tags. Nine keys are split into runs of 2, 2, 2 and 3 before the merges. Descending is
  // that result reversed, ties included: 8, 6, 4, 2, 0, then 7, 5, 3, 1.
  for (const Case& c : std::vector<Case>{
           {{1, 0, 1, 0, 1, 0, 1, 0}, 0, {1, 3, 5, 7, 0, 2, 4, 6}},
           {{1, 0, 1, 0, 1, 0, 1, 0, 1}, 0, {1, 3, 5, 7, 0, 2, 4, 6, 8}},
           {{1, 0, 1, 0, 1, 0, 1, 0, 1}, -1, {8, 6, 4, 2, 0, 7, 5, 3, 1}},
       }) {
    auto recs = tagged(c.keys);
    auto ptrs = pointers_to(recs);
    ASSERT_EQ(ptr_mrgsort(ptrs.data(), ptrs.size(), c.dir, cmp_tagged, nullptr, nullptr), 0);
    EXPECT_EQ(tags_of(ptrs), c.tags);
  }
}

TEST(ArraysPtrMergeSort, FailsUnchangedWithoutMemory) {
  int v[2] = {2, 1};
  // Just two slots exist although the counts below are huge, so the call has to fail before it
  // reads or moves an element.
  void* p[2] = {&v[0], &v[1]};
  // A count whose buffer size cannot even be represented.
  EXPECT_EQ(ptr_mrgsort(p, SIZE_MAX / 4, 0, cmp_int_ptr, nullptr, nullptr), -1);
  // A sort of the two real elements would have put &v[1] first, since 1 is below 2.
  EXPECT_EQ(p[0], &v[0]);
#if !defined(__SANITIZE_ADDRESS__)
  // A buffer of 2^61 bytes that no allocator can provide (the sanitizer
  // runtime aborts on such requests instead of failing them).
  EXPECT_EQ(ptr_mrgsort(p, size_t{1} << 58, 0, cmp_int_ptr, nullptr, nullptr), -1);
  EXPECT_EQ(p[0], &v[0]);
#endif
}

// The delete callback receives the element and no data pointer, so the record of its calls has to
// be global and must be cleared before a test relies on it.
std::vector<void*> g_deleted;
void record_delete(void* p) { g_deleted.push_back(p); }

TEST(ArraysPtrUnique, DeletesDroppedElementsInOrder) {
  int v[5] = {1, 1, 2, 2, 2};
  std::vector<void*> p = {&v[0], &v[1], &v[2], &v[3], &v[4]};
  g_deleted.clear();
  // The first pointer of each run stays: v[0] for the ones and v[2] for the twos. The other three
  // go to the callback in array order.
  EXPECT_EQ(ptr_unique(p.data(), 5, cmp_int_ptr, nullptr, record_delete), 2u);
  EXPECT_EQ(g_deleted, (std::vector<void*>{&v[1], &v[3], &v[4]}));
  EXPECT_EQ(p[0], &v[0]);
  EXPECT_EQ(p[1], &v[2]);

  std::vector<void*> q = {&v[0], &v[2], &v[1]};  // 1, 2, 1: nothing adjacent
  EXPECT_EQ(ptr_unique(q.data(), 3, cmp_int_ptr, nullptr, nullptr), 3u);
  EXPECT_EQ(ptr_unique(q.data(), 1, cmp_int_ptr, nullptr, record_delete), 1u);
}

TEST(ArraysObjUnique, KeepsFirstOfEachRun) {
  auto recs = tagged({1, 1, 2, 2, 2, 3});
  EXPECT_EQ(obj_unique(recs.data(), recs.size(), sizeof(Tagged), cmp_tagged, nullptr), 3u);
  // Three records are kept, those with tags 0, 2 and 5. The places behind them are not cleared and
  // still hold what was there, so tag 5 shows up twice.
  EXPECT_EQ(tags_of(recs), (std::vector<int>{0, 2, 5, 3, 4, 5}));
}

TEST(ArraysPtrSearch, BsearchAndBisect) {
  int v[5] = {1, 2, 2, 2, 3};
  void* p[5] = {&v[0], &v[1], &v[2], &v[3], &v[4]};
  struct Case {
    int key;
    std::ptrdiff_t found;
    size_t bisect;
  };
  // For key 2 the first midpoint, (0 + 5) / 2 = 2, already matches and is what bsearch returns,
  // while bisect goes on to the last equal element at 3. Absent keys give -1 from bsearch and the
  // insertion position from bisect: 0 in front, 5 behind the end.
  for (const Case& c : std::vector<Case>{{2, 2, 3}, {0, -1, 0}, {1, 0, 0}, {3, 4, 4}, {4, -1, 5}}) {
    EXPECT_EQ(ptr_bsearch(&c.key, p, 5, cmp_int_ptr, nullptr), c.found) << c.key;
    EXPECT_EQ(ptr_bisect(&c.key, p, 5, cmp_int_ptr, nullptr), c.bisect) << c.key;
    EXPECT_EQ(obj_bsearch(&c.key, v, 5, sizeof(int), cmp_int_ptr, nullptr), c.found) << c.key;
    EXPECT_EQ(obj_bisect(&c.key, v, 5, sizeof(int), cmp_int_ptr, nullptr), c.bisect) << c.key;
  }
  int w[4] = {1, 5, 7, 7};  // key equal to the last two: the last one
  void* q[4] = {&w[0], &w[1], &w[2], &w[3]};
  int seven = 7, eight = 8;
  EXPECT_EQ(ptr_bisect(&seven, q, 4, cmp_int_ptr, nullptr), 3u);
  EXPECT_EQ(ptr_bisect(&eight, q, 4, cmp_int_ptr, nullptr), 4u);
  // With a count of 0 nothing is found and the insertion position is 0.
  EXPECT_EQ(ptr_bsearch(&seven, q, 0, cmp_int_ptr, nullptr), -1);
  EXPECT_EQ(ptr_bisect(&seven, q, 0, cmp_int_ptr, nullptr), 0u);
}

TEST(ArraysPtrQuantile, RankSelection) {
  int v[5] = {5, 1, 4, 2, 3};
  std::vector<void*> p = {&v[0], &v[1], &v[2], &v[3], &v[4]};
  // The first partition leaves 3 1 2 4 5 and narrows the range to the first three places. The
  // second turns those into 2 1 3, which settles rank 2 without putting 2 and 1 in order.
  void* q = ptr_quantile(p.data(), 5, 2, cmp_int_ptr, nullptr);
  EXPECT_EQ(q, &v[4]);
  EXPECT_EQ(p, (std::vector<void*>{&v[3], &v[1], &v[4], &v[2], &v[0]}));  // 2 1 3 4 5
  EXPECT_EQ(ptr_quantile(p.data(), 1, 0, cmp_int_ptr, nullptr), &v[3]);
  // An empty array has no element of any rank, so the result is null, even when the array pointer
  // is null too.
  EXPECT_EQ(ptr_quantile(nullptr, 0, 0, cmp_int_ptr, nullptr), nullptr);
  EXPECT_EQ(obj_quantile(nullptr, 0, 0, sizeof(int), cmp_int_ptr, nullptr), nullptr);
}

// 16-byte records ordered by their first 8 bytes.
struct Rec16 {
  std::int64_t key;
  std::int64_t payload;
};

int cmp_rec16(const void* a, const void* b, void*) {
  auto x = static_cast<const Rec16*>(a)->key, y = static_cast<const Rec16*>(b)->key;
  // The difference of the two comparisons is -1, 0 or 1 and cannot overflow, as subtracting 64-bit
  // keys could.
  return (x > y) - (x < y);
}

TEST(ArraysObjSort, WholeRecordsMove) {
  std::vector<Rec16> r;
  // The payload follows from the key, 9 going with 901, so a record whose halves were moved apart
  // is noticed.
  for (std::int64_t k : {9, 3, 7, 1, 5, 3, 8}) r.push_back({k, k * 100 + 1});
  auto check = [&](const std::vector<Rec16>& s) {
    for (const auto& x : s) EXPECT_EQ(x.payload, x.key * 100 + 1);
  };
  auto a = r;
  obj_qsort(a.data(), a.size(), sizeof(Rec16), 0, cmp_rec16, nullptr);
  check(a);
  EXPECT_TRUE(std::is_sorted(a.begin(), a.end(), [](auto& x, auto& y) { return x.key < y.key; }));
  a = r;
  obj_heapsort(a.data(), a.size(), sizeof(Rec16), -1, cmp_rec16, nullptr);
  check(a);
  EXPECT_TRUE(std::is_sorted(a.begin(), a.end(), [](auto& x, auto& y) { return x.key > y.key; }));
  a = r;
  auto* q =
      static_cast<Rec16*>(obj_quantile(a.data(), a.size(), 4, sizeof(Rec16), cmp_rec16, nullptr));
  // The result points into the array at the requested rank. In order the keys are 1 3 3 5 7 8 9,
  // so rank 4 holds 7.
  EXPECT_EQ(q, &a[4]);
  EXPECT_EQ(q->key, 7);
  check(a);
  // Selection only divides the array around the rank: nothing before it is larger and nothing
  // behind it smaller, but neither side need be sorted.
  for (size_t i = 0; i < 4; ++i) EXPECT_LE(a[i].key, 7);
  for (size_t i = 5; i < a.size(); ++i) EXPECT_GE(a[i].key, 7);
}

// Records far above any fixed temporary buffer.
template <size_t N>
struct BigRec {
  // cmp_tagged is used on these records as well as on Tagged, so the leading members have to stay
  // laid out the way it reads them.
  int key;
  int tag;
  unsigned char pad[N];
};

template <size_t N>
std::vector<BigRec<N>> big_records(const std::vector<int>& keys) {
  std::vector<BigRec<N>> r(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    r[i].key = keys[i];
    r[i].tag = static_cast<int>(i);
    // The whole padding carries the low byte of the tag, so record 258 is filled with 2 and a
    // partly moved record no longer matches its own tag.
    std::memset(r[i].pad, static_cast<int>(i & 0xff), N);
  }
  return r;
}

template <size_t N>
void expect_intact(const std::vector<BigRec<N>>& r) {
  for (const auto& x : r)
    for (size_t j = 0; j < N; ++j) ASSERT_EQ(x.pad[j], static_cast<unsigned char>(x.tag & 0xff));
}

template <size_t N>
void exercise_big_records() {
  const size_t size = sizeof(BigRec<N>);
  std::mt19937 gen(N);
  std::vector<int> keys(300);
  // 300 keys out of 40 values guarantee many ties, which the comparison of tags below depends on.
  for (auto& k : keys) k = static_cast<int>(gen() % 40);
  auto sorted_keys = keys;
  std::sort(sorted_keys.begin(), sorted_keys.end());
  auto key_list = [](const std::vector<BigRec<N>>& r) {
    std::vector<int> k;
    for (auto& x : r) k.push_back(x.key);
    return k;
  };

  // The placement of equal keys does not depend on the record size.
  auto small = tagged(keys);
  obj_qsort(small.data(), small.size(), sizeof(Tagged), 0, cmp_tagged, nullptr);
  auto r = big_records<N>(keys);
  obj_qsort(r.data(), r.size(), size, 0, cmp_tagged, nullptr);
  expect_intact(r);
  EXPECT_EQ(key_list(r), sorted_keys);
  std::vector<int> tags;
  for (auto& x : r) tags.push_back(x.tag);
  EXPECT_EQ(tags, tags_of(small));

  r = big_records<N>(keys);
  obj_heapsort(r.data(), r.size(), size, 0, cmp_tagged, nullptr);
  expect_intact(r);
  EXPECT_EQ(key_list(r), sorted_keys);
  auto distinct = sorted_keys;
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // Duplicates are only dropped when adjacent, so this call needs the sorted order the heapsort
  // has just left.
  EXPECT_EQ(obj_unique(r.data(), r.size(), size, cmp_tagged, nullptr), distinct.size());
  expect_intact(r);

  r = big_records<N>(keys);
  auto* q =
      static_cast<BigRec<N>*>(obj_quantile(r.data(), r.size(), 150, size, cmp_tagged, nullptr));
  EXPECT_EQ(q->key, sorted_keys[150]);
  expect_intact(r);

  r = big_records<N>(keys);
  Draws::play({0.25, 0.5, 0.99});
  obj_shuffle(r.data(), r.size(), size, Draws::next);
  // Each place but the last takes one draw, 299 for 300 records, so the short script is used over
  // and over.
  EXPECT_EQ(Draws::calls, 299u);
  obj_reverse(r.data(), r.size(), size);
  expect_intact(r);

  r = big_records<N>(keys);
  // The last record of the block lands on 200, so the 20 records take places 181 to 200, and
  // records 30 to 200 close up to start at 10.
  obj_move(r.data(), 10, 20, 200, size);  // the block ends at record 200
  expect_intact(r);
  EXPECT_EQ(r[181].tag, 10);
  EXPECT_EQ(r[200].tag, 29);
  EXPECT_EQ(r[10].tag, 30);
}

TEST(ArraysObjSort, RecordsOfAnySize) {
  exercise_big_records<292>();   // above 256 bytes
  exercise_big_records<2040>();  // above the 1024-byte move buffer
}

TEST(ArraysPtrMove, BlockMoves) {
  struct Case {
    size_t off, n, pos;
    const char* out;
  };
  const char* in = "abcdef";
  // A target before the block becomes its new first place, and one behind it becomes its new last
  // place: moving bc to 4 gives adebcf with c at index 4. A target inside the block, or an empty
  // block, changes nothing.
  for (const Case& c : std::vector<Case>{{3, 2, 1, "adebcf"},
                                         {1, 2, 4, "adebcf"},
                                         {1, 2, 2, "abcdef"},
                                         {1, 0, 4, "abcdef"},
                                         {0, 1, 5, "bcdefa"},
                                         {5, 1, 0, "fabcde"},
                                         {0, 3, 5, "defabc"},
                                         {2, 4, 0, "cdefab"}}) {
    std::vector<char> chars(in, in + 6);
    std::vector<void*> p;
    for (auto& ch : chars) p.push_back(&ch);
    ptr_move(p.data(), c.off, c.n, c.pos);
    std::string got;
    for (void* x : p) got += *static_cast<char*>(x);
    EXPECT_EQ(got, c.out) << c.off << " " << c.n << " " << c.pos;
    std::string rec(in);
    obj_move(rec.data(), c.off, c.n, c.pos, 1);
    EXPECT_EQ(rec, c.out) << "obj " << c.off << " " << c.n << " " << c.pos;
  }
}

TEST(ArraysObjMove, LargePartsThroughHeapOrChunks) {
  // 256-byte records, a copied part of 10 records (2560 bytes): the heap
  // buffer path; and the same exchange carried in small chunks.
  const size_t size = 256, n = 40;
  std::vector<unsigned char> a(n * size), want;
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<unsigned char>(i / size);
  want = a;
  // The block of records 5 to 14 trades places with records 15 to 34, which puts its last record
  // at 34, the target given below.
  std::rotate(want.begin() + 5 * size, want.begin() + 15 * size, want.begin() + 35 * size);
  auto got = a;
  obj_move(got.data(), 5, 10, 34, size);
  EXPECT_EQ(got, want);

  // The capacity counts elements. It runs from a single one, the smallest possible chunk, to more
  // than the whole array holds.
  for (size_t cap : {1u, 3u, 4u, 1000u}) {
    for (auto [len1, len2] : {std::pair<size_t, size_t>{7, 3}, {3, 7}, {5, 5}, {1, 9}}) {
      std::vector<int> v(10), w;
      std::iota(v.begin(), v.end(), 0);
      w = v;
      std::rotate(w.begin(), w.begin() + len1, w.end());
      std::vector<int> buf(cap);
      vsp_arrays::exchange_chunked(v.data(), len1, len2, buf.data(), cap);
      EXPECT_EQ(v, w) << "cap=" << cap << " " << len1 << "+" << len2;
    }
  }
}

TEST(ArraysPtrSelect, DrawOrder) {
  int v[4] = {1, 2, 3, 4};
  auto run = [&](size_t n, size_t k, double draw, bool obj) {
    Draws::play({draw});
    std::vector<int> r;
    if (obj) {
      std::vector<int> a(v, v + n);
      obj_select(a.data(), n, sizeof(int), k, Draws::next);
      r = a;
    } else {
      std::vector<void*> p;
      for (size_t i = 0; i < n; ++i) p.push_back(&v[i]);
      ptr_select(p.data(), n, k, Draws::next);
      for (void* x : p) r.push_back(*static_cast<int*>(x));
    }
    return r;
  };
  for (bool obj : {false, true}) {
    // With four left, 0.999 * 4 truncates to 3 and gives 4 2 3 1. With three left, 0.999 * 3
    // truncates to 2 and exchanges places 1 and 3, giving 4 1 3 2.
    EXPECT_EQ(run(4, 2, 0.999, obj), (std::vector<int>{4, 1, 3, 2}));
    EXPECT_EQ(Draws::calls, 2u);
    EXPECT_EQ(run(4, 3, 0.0, obj), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Draws::calls, 3u);
    // A count beyond the array is cut to n - 1 = 3 draws, because the last element has no other
    // place to go.
    EXPECT_EQ(run(4, 10, 0.5, obj).size(), 4u);
    EXPECT_EQ(Draws::calls, 3u);
    run(1, 5, 0.5, obj);
    EXPECT_EQ(Draws::calls, 0u);
  }
}

// Comparators that break the rules: the sorts must still only permute the
// array and stay inside it.
std::uint32_t g_lcg = 1;
int cmp_random(const void*, const void*, void*) {
  g_lcg = g_lcg * 1103515245u + 12345u;
  // The arguments play no part. The first call turns the state 1 into 1103527590, whose upper 16
  // bits are 16838; modulo 3 that is 2, so the result is 1.
  return static_cast<int>((g_lcg >> 16) % 3) - 1;
}
// A scan that advances while the element is less than the pivot finds no end with this answer, so
// it has to be stopped by position.
int cmp_always_less(const void*, const void*, void*) { return -1; }
int cmp_always_greater(const void*, const void*, void*) { return 1; }
// Equal keys answer 1 in both orders, even an element against itself, so a downward scan that goes
// on while the element is greater does not stop at them.
int cmp_never_equal(const void* a, const void* b, void*) {
  return static_cast<const Tagged*>(a)->key < static_cast<const Tagged*>(b)->key ? -1 : 1;
}

TEST(ArraysPtrSort, InconsistentComparatorsStayInBounds) {
  std::mt19937 gen(3);
  for (ArrayCmpFunc cmp : {cmp_random, cmp_always_less, cmp_always_greater, cmp_never_equal}) {
    for (size_t n : {2u, 3u, 5u, 8u, 9u, 31u, 200u}) {
      std::vector<int> keys(n);
      for (auto& k : keys) k = static_cast<int>(gen() % 4);
      // Sorting the tags must give back 0 to n - 1, which shows that no element was lost or
      // duplicated, whatever order the comparator led to.
      auto same_tags = [&](std::vector<int> t) {
        std::sort(t.begin(), t.end());
        std::vector<int> all(n);
        std::iota(all.begin(), all.end(), 0);
        return t == all;
      };
      for (int which = 0; which < 3; ++which) {
        auto recs = tagged(keys);
        auto ptrs = pointers_to(recs);
        if (which == 0) ptr_qsort(ptrs.data(), n, 0, cmp, nullptr);
        if (which == 1) ptr_heapsort(ptrs.data(), n, 0, cmp, nullptr);
        if (which == 2) {
          ASSERT_EQ(ptr_mrgsort(ptrs.data(), n, 0, cmp, nullptr, nullptr), 0);
        }
        // The pointer result has to be checked before the object sort, which moves the records
        // that these pointers refer to.
        EXPECT_TRUE(same_tags(tags_of(ptrs)));
        obj_qsort(recs.data(), n, sizeof(Tagged), 0, cmp, nullptr);
        EXPECT_TRUE(same_tags(tags_of(recs)));
        for (size_t k : {size_t{0}, n / 2, n - 1}) {
          ptrs = pointers_to(recs);
          ptr_quantile(ptrs.data(), n, k, cmp, nullptr);
          EXPECT_TRUE(same_tags(tags_of(ptrs)));
          obj_quantile(recs.data(), n, k, sizeof(Tagged), cmp, nullptr);
          EXPECT_TRUE(same_tags(tags_of(recs)));
        }
        EXPECT_LE(ptr_bisect(&recs[0], ptrs.data(), n, cmp, nullptr), n);
      }
    }
  }
}

TEST(ArraysPtrSort, MatchesSortedCopyOnRandomArrays) {
  std::mt19937 gen(11);
  for (size_t n : {3u, 10u, 100u, 1000u, 10000u}) {
    for (int range : {2, 50, 100000}) {
      std::vector<int> keys(n);
      for (auto& k : keys) k = static_cast<int>(gen() % range);
      auto want = keys;
      std::sort(want.begin(), want.end());
      for (int which = 0; which < 4; ++which) {
        auto recs = tagged(keys);
        auto ptrs = pointers_to(recs);
        std::vector<int> got;
        if (which == 0) ptr_qsort(ptrs.data(), n, 0, cmp_tagged, nullptr);
        if (which == 1) ptr_heapsort(ptrs.data(), n, 0, cmp_tagged, nullptr);
        if (which < 2) {
          for (void* p : ptrs) got.push_back(static_cast<Tagged*>(p)->key);
        } else {
          if (which == 2)
            obj_qsort(recs.data(), n, sizeof(Tagged), 0, cmp_tagged, nullptr);
          else
            obj_heapsort(recs.data(), n, sizeof(Tagged), 0, cmp_tagged, nullptr);
          for (auto& r : recs) got.push_back(r.key);
        }
        ASSERT_EQ(got, want) << "which=" << which << " n=" << n << " range=" << range;
      }
      // Quicksort places equal keys the same way in both families.
      auto recs = tagged(keys);
      auto ptrs = pointers_to(recs);
      ptr_qsort(ptrs.data(), n, 0, cmp_tagged, nullptr);
      // The tags are copied out now because the next sort rearranges recs underneath ptrs.
      auto ptr_tags = tags_of(ptrs);
      obj_qsort(recs.data(), n, sizeof(Tagged), 0, cmp_tagged, nullptr);
      EXPECT_EQ(ptr_tags, tags_of(recs));
    }
  }
}

}  // namespace
