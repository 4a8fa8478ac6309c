// Sorting the transactions of a bag (see tbgsort.h).
//
// The bucket sort orders a range of transactions that agree in the slots
// before p by the entry at slot p, then each bucket from p + 1 on. Its
// buckets: the end bucket (TransactionEnd, before every item), then one per
// item; a packed entry goes to bucket 0, where a radix sort on its bit set
// orders it. Every level shares one work block of tbg_sort: a pointer buffer
// as long as the bag and the bucket counters, which a level reads only
// before it descends. A range that stays in one bucket, and the largest
// bucket of a range, move on to the next slot in a loop, so neither a long
// shared prefix nor a chain of uneven splits costs stack.
#include "data/tbgsort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/arrays.h"

namespace {

constexpr size_t kMergeMax = 16;   // ranges this small go to the merge sort
constexpr size_t kPackedMax = 32;  // likewise for the radix sort of bit sets

int entry(const void* t, int p) { return static_cast<const Transaction*>(t)->items[p]; }

bool is_packed(int e) { return e < 0 && e != TransactionEnd; }

// The bucket of an entry as a counter index: 0 the end bucket, 1 + item.
size_t bucket(int e) {
  if (e == TransactionEnd) return 0;
  return e < 0 ? 1 : static_cast<size_t>(e) + 1;
}

struct Work {
  void** buf;      // room for every transaction of the bag
  size_t* counts;  // the end bucket, then one counter per item
  size_t buckets;  // number of counters
  bool packed_eq;  // packed entries compare equal
};

// Stable least significant digit first radix sort by bits 0 to 30 of the
// entry at slot p: one digit of 6 bits, then five of 5. A pass is left out
// when it cannot move anything: no key has a bit in the digit, or every key
// falls into the same bucket.
void pksort(void** a, void** buf, size_t n, int p) {
  if (n <= 1) return;
  if (n <= kPackedMax) {
    ptr_mrgsort(a, n, 1, ta_cmpoff, &p, buf);
    return;
  }
  static constexpr int kShift[] = {0, 6, 11, 16, 21, 26};
  size_t counts[64];
  void** src = a;
  void** dst = buf;
  unsigned all = 0;  // OR of every key
  for (int d = 0; d < 6; ++d) {
    const int shift = kShift[d];
    const unsigned mask = d == 0 ? 0x3fu : 0x1fu;
    auto digit = [&](const void* t) {
      return (static_cast<unsigned>(entry(t, p)) & 0x7fffffffu) >> shift & mask;
    };
    if (d > 0 && ((all >> shift) & mask) == 0) continue;
    std::fill(counts, counts + mask + 1, 0);
    for (size_t i = 0; i < n; ++i) {
      if (d == 0) all |= static_cast<unsigned>(entry(src[i], p)) & 0x7fffffffu;
      ++counts[digit(src[i])];
    }
    if (((all >> shift) & mask) == 0 || counts[(all >> shift) & mask] == n) continue;
    for (unsigned b = 1; b <= mask; ++b) counts[b] += counts[b - 1];
    for (size_t i = n; i-- > 0;) dst[--counts[digit(src[i])]] = src[i];
    std::swap(src, dst);
  }
  if (src != a) std::memcpy(a, src, n * sizeof(void*));
}

// The key of an entry in a run of the walk over the buckets.
int run_key(int e, bool packed_eq) { return packed_eq && is_packed(e) ? 0 : e; }

// Sorts a[0..n) ascending by the entries from slot p on.
void sort(void** a, size_t n, int p, Work& w) {
  for (;;) {
    if (n <= kMergeMax) {
      ptr_mrgsort(a, n, 1, w.packed_eq ? ta_cmpsep : ta_cmpsfx, &p, w.buf);
      return;
    }
    size_t* const c = w.counts;
    std::fill(c, c + w.buckets, 0);
    for (size_t i = 0; i < n; ++i) ++c[bucket(entry(a[i], p))];
    const int first = entry(a[0], p);
    if (c[bucket(first)] == n) {  // all in one bucket
      if (first == TransactionEnd) return;
      if (is_packed(first)) {
        if (!w.packed_eq) {
          // The rest first, then the stable radix sort: the bit set leads.
          sort(a, n, p + 1, w);
          pksort(a, w.buf, n, p);
          return;
        }
        pksort(a, w.buf, n, p);
      }
      ++p;
      continue;
    }
    std::memcpy(w.buf, a, n * sizeof(void*));
    for (size_t b = 1; b < w.buckets; ++b) c[b] += c[b - 1];
    for (size_t i = n; i-- > 0;) a[--c[bucket(entry(w.buf[i], p))]] = w.buf[i];
    // c[b] is now the start of bucket b; the end bucket needs nothing more.
    // Every run of equal keys but the largest is sorted from p + 1 by a
    // call; the largest is taken on by this loop, so each call has at most
    // half the range and the depth stays logarithmic.
    size_t i = c[1];
    const size_t end0 = c[2];
    size_t big = 0, big_n = 0;
    auto run = [&](size_t from, size_t len) {
      if (len <= 1) return;
      if (len <= big_n) {
        sort(a + from, len, p + 1, w);
        return;
      }
      if (big_n > 1) sort(a + big, big_n, p + 1, w);
      big = from;
      big_n = len;
    };
    if (i < end0 && is_packed(entry(a[i], p))) {
      pksort(a + i, w.buf, end0 - i, p);
      if (w.packed_eq) {
        run(i, end0 - i);
        i = end0;
      }
    }
    while (i < n) {
      const int key = run_key(entry(a[i], p), w.packed_eq);
      size_t j = i + 1;
      while (j < n && run_key(entry(a[j], p), w.packed_eq) == key) ++j;
      run(i, j - i);
      i = j;
    }
    if (big_n <= 1) return;
    a += big;
    n = big_n;
    ++p;
  }
}

void compare_sort(void** a, size_t n, int dir, int mode, ArrayCmpFunc cmp) {
  if (mode & TbgSortHeap)
    ptr_heapsort(a, n, dir, cmp, nullptr);
  else
    ptr_qsort(a, n, dir, cmp, nullptr);
}

}  // namespace

void tbg_sort(TransactionBag* bag, int dir, int mode) {
  if (bag->cnt < 2) return;
  const size_t n = static_cast<size_t>(bag->cnt);
  if (bag->mode & IbWeights) {
    compare_sort(bag->tracts, n, dir, mode, wta_cmp);
    return;
  }
  const bool packed_eq = mode & TbgSortPackedEqual;
  const ArrayCmpFunc cmp = packed_eq ? ta_cmpep : ta_cmp;
  const size_t m = std::max<size_t>(bag->base->idmap->cnt, 2);
  // The pointer buffer, then the end counter and m item counters.
  void* block = std::malloc(n * sizeof(void*) + (m + 1) * sizeof(size_t));
  if (!block) {
    compare_sort(bag->tracts, n, dir, mode, cmp);
    return;
  }
  void** buf = static_cast<void**>(block);
  if (m < n) {
    Work w{buf, reinterpret_cast<size_t*>(buf + n), m + 1, packed_eq};
    sort(bag->tracts, n, 0, w);
    if (dir < 0) ptr_reverse(bag->tracts, n);
  } else {
    ptr_mrgsort(bag->tracts, n, dir, cmp, nullptr, buf);
  }
  std::free(block);
}

void tbg_sortsz(TransactionBag* bag, int dir, int mode) {
  compare_sort(bag->tracts, static_cast<size_t>(bag->cnt), dir, mode,
               (bag->mode & IbWeights) ? wta_cmpsz : ta_cmpsz);
}
