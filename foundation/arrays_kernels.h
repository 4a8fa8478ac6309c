// The algorithms behind every array family of arrays.h, each written once.
//
// A kernel works on positions 0.. of one sequence through an order policy, a
// small value type that knows how to compare, exchange and copy the entries
// at two positions. The policies (element values, pointers through a
// comparator, records of a run-time size, index entries over keys) live here
// too. A policy is passed by value into every kernel frame: the pivot it holds
// is then a local of that frame, which the compiler keeps in a register.
//
// Policy interface (i, j, l, r are positions; x is the pivot):
//   kGuarded              the order comes from a caller's comparator, which may
//                         be inconsistent: scans that rely on a sentinel test
//                         the bounds as well (a consistent order never needs it)
//   lt(i, j), gt(i, j)    entry i orders before / after entry j
//   ne(i, j)              entries i and j differ (i the candidate, j the kept one)
//   swap(i, j), copy(dst, src)
//   set_pivot(i)          x := the key of entry i; x keeps its value while
//                         entries move
//   pivot_lt(i)           x before entry i;   pivot_gt(i)  x after entry i
//   lt_pivot(i)           entry i before x;   gt_pivot(i)  entry i after x
//   off_pivot(i)          entry i differs from x (each family fixes the
//                         argument order of its comparator call)
//   order(key, i)         sign of key against entry i (positive: key after it)
//
// Equal keys end up in exactly the order these steps produce; the item
// numbering and the order of output lines of the whole system depend on it,
// so none of this may be replaced by a library sort.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "velspar/foundation/arrays.h"

namespace vsp_arrays {

using std::size_t;

// ---------------------------------------------------------------------------
// Order policies

// Plain elements in their natural order (floating-point equality makes
// -0.0 and 0.0 equal). The order is consistent, so scans rely on sentinels.
template <class T>
struct ElemOrder {
  T* a;
  T x{};
  static constexpr bool kGuarded = false;

  bool lt(size_t i, size_t j) const { return a[i] < a[j]; }
  bool gt(size_t i, size_t j) const { return a[i] > a[j]; }
  bool ne(size_t i, size_t j) const { return a[i] != a[j]; }
  void swap(size_t i, size_t j) { std::swap(a[i], a[j]); }
  void copy(size_t dst, size_t src) { a[dst] = a[src]; }
  void set_pivot(size_t i) { x = a[i]; }
  bool pivot_lt(size_t i) const { return x < a[i]; }
  bool pivot_gt(size_t i) const { return x > a[i]; }
  bool lt_pivot(size_t i) const { return a[i] < x; }
  bool gt_pivot(size_t i) const { return a[i] > x; }
  bool off_pivot(size_t i) const { return a[i] != x; }
  int order(T key, size_t i) const { return (a[i] < key) ? 1 : (a[i] > key) ? -1 : 0; }
};

// Untyped pointers ordered by a caller's comparator on the pointer values.
struct PtrOrder {
  void** a;
  ArrayCmpFunc cmp;
  void* data;
  void* x = nullptr;
  static constexpr bool kGuarded = true;

  int c(const void* u, const void* v) const { return cmp(u, v, data); }
  bool lt(size_t i, size_t j) const { return c(a[i], a[j]) < 0; }
  bool gt(size_t i, size_t j) const { return c(a[i], a[j]) > 0; }
  bool ne(size_t i, size_t j) const { return c(a[i], a[j]) != 0; }
  void swap(size_t i, size_t j) { std::swap(a[i], a[j]); }
  void copy(size_t dst, size_t src) { a[dst] = a[src]; }
  void set_pivot(size_t i) { x = a[i]; }
  bool pivot_lt(size_t i) const { return c(x, a[i]) < 0; }
  bool pivot_gt(size_t i) const { return c(x, a[i]) > 0; }
  bool lt_pivot(size_t i) const { return c(a[i], x) < 0; }
  bool gt_pivot(size_t i) const { return c(a[i], x) > 0; }
  bool off_pivot(size_t i) const { return c(a[i], x) != 0; }
  int order(const void* key, size_t i) const { return c(key, a[i]); }
};

// Exchanges two records of any size through a small stack buffer.
inline void swap_bytes(unsigned char* p, unsigned char* q, size_t size) {
  unsigned char buf[256];
  while (size > 0) {
    size_t c = std::min(size, sizeof buf);
    std::memcpy(buf, p, c);
    std::memcpy(p, q, c);
    std::memcpy(q, buf, c);
    p += c;
    q += c;
    size -= c;
  }
}

// Records of `size` bytes ordered by a comparator on their addresses. The
// pivot is not copied out: the policy follows the pivot record through every
// exchange, which keeps its value fixed just like a copy would and needs no
// buffer however large the records are.
struct ObjOrder {
  unsigned char* a;
  size_t size;
  ArrayCmpFunc cmp;
  void* data;
  size_t px = 0;  // current position of the pivot record
  static constexpr bool kGuarded = true;

  unsigned char* at(size_t i) const { return a + i * size; }
  const unsigned char* x() const { return at(px); }
  int c(const void* u, const void* v) const { return cmp(u, v, data); }
  bool lt(size_t i, size_t j) const { return c(at(i), at(j)) < 0; }
  bool gt(size_t i, size_t j) const { return c(at(i), at(j)) > 0; }
  bool ne(size_t i, size_t j) const { return c(at(i), at(j)) != 0; }
  void swap(size_t i, size_t j) {
    if (i == j) return;
    swap_bytes(at(i), at(j), size);
    if (px == i)
      px = j;
    else if (px == j)
      px = i;
  }
  void copy(size_t dst, size_t src) { std::memcpy(at(dst), at(src), size); }
  void set_pivot(size_t i) { px = i; }
  bool pivot_lt(size_t i) const { return c(x(), at(i)) < 0; }
  bool pivot_gt(size_t i) const { return c(x(), at(i)) > 0; }
  bool lt_pivot(size_t i) const { return c(at(i), x()) < 0; }
  bool gt_pivot(size_t i) const { return c(at(i), x()) > 0; }
  bool off_pivot(size_t i) const { return c(x(), at(i)) != 0; }
  int order(const void* key, size_t i) const { return c(key, at(i)); }
};

// Index entries ordered by the numeric keys they designate; only the
// entries move.
template <class I, class K>
struct IdxKeyOrder {
  I* idx;
  const K* keys;
  K x{};
  static constexpr bool kGuarded = false;

  K key(size_t i) const { return keys[idx[i]]; }
  bool lt(size_t i, size_t j) const { return key(i) < key(j); }
  bool gt(size_t i, size_t j) const { return key(i) > key(j); }
  bool ne(size_t i, size_t j) const { return key(i) != key(j); }
  void swap(size_t i, size_t j) { std::swap(idx[i], idx[j]); }
  void copy(size_t dst, size_t src) { idx[dst] = idx[src]; }
  void set_pivot(size_t i) { x = key(i); }
  bool pivot_lt(size_t i) const { return x < key(i); }
  bool pivot_gt(size_t i) const { return x > key(i); }
  bool lt_pivot(size_t i) const { return key(i) < x; }
  bool gt_pivot(size_t i) const { return key(i) > x; }
  bool off_pivot(size_t i) const { return key(i) != x; }
  int order(K v, size_t i) const { return (key(i) < v) ? 1 : (key(i) > v) ? -1 : 0; }
};

// Index entries ordered by a comparator on the objects of a pointer array.
template <class I>
struct IdxPtrOrder {
  I* idx;
  void* const* ptrs;
  ArrayCmpFunc cmp;
  void* data;
  const void* x = nullptr;
  static constexpr bool kGuarded = true;

  const void* obj(size_t i) const { return ptrs[idx[i]]; }
  int c(const void* u, const void* v) const { return cmp(u, v, data); }
  bool lt(size_t i, size_t j) const { return c(obj(i), obj(j)) < 0; }
  bool gt(size_t i, size_t j) const { return c(obj(i), obj(j)) > 0; }
  bool ne(size_t i, size_t j) const { return c(obj(i), obj(j)) != 0; }
  void swap(size_t i, size_t j) { std::swap(idx[i], idx[j]); }
  void copy(size_t dst, size_t src) { idx[dst] = idx[src]; }
  void set_pivot(size_t i) { x = obj(i); }
  bool pivot_lt(size_t i) const { return c(x, obj(i)) < 0; }
  bool pivot_gt(size_t i) const { return c(x, obj(i)) > 0; }
  bool lt_pivot(size_t i) const { return c(obj(i), x) < 0; }
  bool gt_pivot(size_t i) const { return c(obj(i), x) > 0; }
  bool off_pivot(size_t i) const { return c(x, obj(i)) != 0; }
  int order(const void* key, size_t i) const { return c(key, obj(i)); }
};

// Index entries ordered by a comparator that receives the entries themselves.
template <class I>
struct IdxCmpOrder {
  I* idx;
  IndexCmpFunc<I> cmp;
  void* data;
  I x{};
  static constexpr bool kGuarded = true;

  int c(I u, I v) const { return cmp(u, v, data); }
  bool lt(size_t i, size_t j) const { return c(idx[i], idx[j]) < 0; }
  bool gt(size_t i, size_t j) const { return c(idx[i], idx[j]) > 0; }
  bool ne(size_t i, size_t j) const { return c(idx[i], idx[j]) != 0; }
  void swap(size_t i, size_t j) { std::swap(idx[i], idx[j]); }
  void copy(size_t dst, size_t src) { idx[dst] = idx[src]; }
  void set_pivot(size_t i) { x = idx[i]; }
  bool pivot_lt(size_t i) const { return c(x, idx[i]) < 0; }
  bool pivot_gt(size_t i) const { return c(x, idx[i]) > 0; }
  bool lt_pivot(size_t i) const { return c(idx[i], x) < 0; }
  bool gt_pivot(size_t i) const { return c(idx[i], x) > 0; }
  bool off_pivot(size_t i) const { return c(x, idx[i]) != 0; }
};

// ---------------------------------------------------------------------------
// Sorting

struct Split {
  size_t l, r;  // where the left and the right scan stopped
};

// The partition shared by the quicksort kernel and the rank selection, on
// positions first..last (at least two): end swap, median-of-three pivot,
// then scans from both ends that exchange misplaced entries until they meet
// (l == r, an entry equal to x) or cross (l == r + 1). After the end swap and
// the clamp, entries first and last bound x and stop the scans.
template <class P>
inline Split partition(P& p, size_t first, size_t last) {
  if (p.gt(first, last)) p.swap(first, last);
  p.set_pivot(first + (last - first + 1) / 2);
  if (p.pivot_lt(first))
    p.set_pivot(first);
  else if (p.pivot_gt(last))
    p.set_pivot(last);
  size_t l = first, r = last;
  for (;;) {
    do ++l;
    while (p.lt_pivot(l) && (!P::kGuarded || l < last));
    do --r;
    while (p.gt_pivot(r) && (!P::kGuarded || r > first));
    if (l >= r) return {l, r};
    p.swap(l, r);
  }
}

// Quicksort kernel on the n >= 2 entries from position first. Recurses into
// the smaller part only and iterates on the larger, so the depth stays below
// log2(n) + 1. It leaves no part of two or more entries unsorted.
template <class P>
void qrec(P p, size_t first, size_t n) {
  do {
    size_t last = first + n - 1;
    Split s = partition(p, first, last);
    size_t l = s.l, r = s.r;
    if (l == r) {
      // The run of entries equal to x around the meeting point is in place
      // already and goes into neither part.
      while (l < last)
        if (p.off_pivot(++l)) break;
      while (r > first)
        if (p.off_pivot(--r)) break;
    }
    size_t nl = r - first + 1, nr = last - l + 1;
    if (nr < nl) {
      if (nr >= 2) qrec(p, l, nr);
      n = nl;
    } else {
      if (nl >= 2) qrec(p, first, nl);
      first = l;
      n = nr;
    }
  } while (n >= 2);
}

// Straight insertion over positions 0..n-1 after the kernel. For a
// consistent order entry 0 is a smallest one and bounds the scan; with a
// caller's comparator the scan also stops at position 0.
template <class P>
void insertion_pass(P& p, size_t n) {
  for (size_t i = 1; i < n; ++i)
    for (size_t j = i; (!P::kGuarded || j > 0) && p.gt(j - 1, j); --j) p.swap(j - 1, j);
}

// Sifts the entry at position i down the max-heap on positions 0..last; the
// right child is taken only when it orders strictly after the left one.
template <class P>
void sift(P& p, size_t i, size_t last) {
  for (;;) {
    size_t j = 2 * i + 1;
    if (j > last) return;
    if (j < last && p.lt(j, j + 1)) ++j;
    if (!p.lt(i, j)) return;
    p.swap(i, j);
    i = j;
  }
}

// Heapsort ascending on n >= 2 entries; `sift_down(i, last)` is the family's
// sift.
template <class P, class Sift>
void heapsort(P& p, size_t n, Sift&& sift_down) {
  for (size_t i = n / 2; i-- > 0;) sift_down(i, n - 1);
  p.swap(0, n - 1);
  for (size_t k = n - 2; k >= 1; --k) {
    sift_down(size_t{0}, k);
    p.swap(0, k);
  }
}

template <class P>
void heapsort(P& p, size_t n) {
  heapsort(p, n, [&p](size_t i, size_t last) { sift(p, i, last); });
}

template <class P>
void reverse(P& p, size_t n) {
  if (n < 2) return;
  for (size_t i = 0, j = n - 1; i < j; ++i, --j) p.swap(i, j);
}

// Collapses runs of adjacent equal entries to their first entry; `drop(i)`
// sees every dropped position in array order, before it may be overwritten.
template <class P, class Drop>
size_t unique(P& p, size_t n, Drop&& drop) {
  if (n < 2) return n;
  size_t kept = 0;
  for (size_t i = 1; i < n; ++i) {
    if (p.ne(i, kept)) {
      if (++kept != i) p.copy(kept, i);
    } else {
      drop(i);
    }
  }
  return kept + 1;
}

template <class P>
size_t unique(P& p, size_t n) {
  return unique(p, n, [](size_t) {});
}

// ---------------------------------------------------------------------------
// Selection, searching and rank selection

// Moves k randomly drawn entries to the front, in the order drawn: step i
// draws j in [0, n - i) from one call of the random function and exchanges
// entries i and i + j. k is cut to n - 1; with fewer than two entries the
// random function is not called.
template <class P>
void select(P& p, size_t n, size_t k, RandFunc rand) {
  if (n < 2) return;
  if (k > n - 1) k = n - 1;
  for (size_t i = 0; i < k; ++i) {
    size_t left = n - i;
    auto j = static_cast<size_t>(rand() * static_cast<double>(left));
    if (j > left - 1) j = left - 1;
    p.swap(i, i + j);
  }
}

// Position of an entry equal to key in ascending entries 0..n-1, or -1.
template <class P, class Key>
std::ptrdiff_t bsearch(const P& p, const Key& key, size_t n) {
  size_t l = 0, r = n;
  while (l < r) {
    size_t m = (l + r) / 2;
    int c = p.order(key, m);
    if (c > 0)
      l = m + 1;
    else if (c < 0)
      r = m;
    else
      return static_cast<std::ptrdiff_t>(m);
  }
  return -1;
}

// Bisection of ascending entries 0..n-1. When the halving hits an entry equal
// to key it walks right over the equal run; it returns the last equal
// position (kPastRun false: element and pointer families) or the position
// behind the run (kPastRun true: index families). An absent key gives the
// number of smaller entries.
template <bool kPastRun, class P, class Key>
size_t bisect(const P& p, const Key& key, size_t n) {
  size_t l = 0, r = n;
  while (l < r) {
    size_t m = (l + r) / 2;
    int c = p.order(key, m);
    if (c > 0) {
      l = m + 1;
    } else if (c < 0) {
      r = m;
    } else {
      if constexpr (kPastRun) {
        for (++m; m < r && p.order(key, m) >= 0; ++m) {
        }
      } else {
        while (m + 1 < r && p.order(key, m + 1) >= 0) ++m;
      }
      return m;
    }
  }
  return l;
}

// Reorders entries 0..n-1 (n >= 1) so that entry k has rank k, nothing
// before it orders after it and nothing behind it before it. Uses the
// quicksort partition on the part that holds k, and stops early when the
// scans meet on k.
template <class P>
void select_rank(P p, size_t n, size_t k) {
  size_t first = 0, last = n - 1;
  while (first < last) {
    Split s = partition(p, first, last);
    size_t l = s.l, r = s.r;
    if (l == r) {
      if (l == k) return;
      ++l;
      --r;
    }
    if (r < k)
      first = l;
    else
      last = r;
  }
}

// ---------------------------------------------------------------------------
// Block move

constexpr size_t kMoveBuffer = 1024;  // entries of the stack buffer

// Exchanges the adjacent parts base[0..len1) and base[len1..len1 + len2) so
// that the second comes first, copying the shorter part (the second on a
// tie) through buf and shifting the other with one overlapping move.
template <class T>
void exchange_through(T* base, size_t len1, size_t len2, T* buf) {
  if (len2 <= len1) {
    std::memcpy(buf, base + len1, len2 * sizeof(T));
    std::memmove(base + len2, base, len1 * sizeof(T));
    std::memcpy(base, buf, len2 * sizeof(T));
  } else {
    std::memcpy(buf, base, len1 * sizeof(T));
    std::memmove(base, base + len1, len2 * sizeof(T));
    std::memcpy(base + len2, buf, len1 * sizeof(T));
  }
}

// The same exchange with a buffer of only cap entries: the shorter part is
// carried across in chunks of at most cap entries.
template <class T>
void exchange_chunked(T* base, size_t len1, size_t len2, T* buf, size_t cap) {
  if (len2 <= len1) {
    while (len2 > 0) {
      size_t c = std::min(len2, cap);
      exchange_through(base, len1, c, buf);
      base += c;
      len2 -= c;
    }
  } else {
    while (len1 > 0) {
      size_t c = std::min(len1, cap);
      exchange_through(base + len1 - c, c, len2, buf);
      len1 -= c;
    }
  }
}

// The exchange with the stack buffer, or a heap buffer of the shorter part's
// length when that part does not fit; without heap memory it goes in chunks.
template <class T>
void exchange(T* base, size_t len1, size_t len2) {
  size_t copied = std::min(len1, len2);
  T stack[kMoveBuffer];
  if (copied <= kMoveBuffer) {
    exchange_through(base, len1, len2, stack);
    return;
  }
  std::unique_ptr<T[]> heap(new (std::nothrow) T[copied]);
  if (heap)
    exchange_through(base, len1, len2, heap.get());
  else
    exchange_chunked(base, len1, len2, stack, kMoveBuffer);
}

// The two parts that a block move of n entries from off to pos exchanges,
// in entries: the block lands starting at pos when pos < off, and ending at
// pos when pos >= off + n. Empty when nothing moves.
struct MoveParts {
  size_t base, len1, len2;
};

inline MoveParts move_parts(size_t off, size_t n, size_t pos) {
  if (n == 0 || (pos >= off && pos < off + n)) return {0, 0, 0};
  if (pos < off) return {pos, off - pos, n};
  return {off, n, pos - off - n + 1};
}

template <class T>
void move(T* a, size_t off, size_t n, size_t pos) {
  MoveParts m = move_parts(off, n, pos);
  if (m.len1 > 0 && m.len2 > 0) exchange(a + m.base, m.len1, m.len2);
}

}  // namespace vsp_arrays
