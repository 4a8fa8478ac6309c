// Weighted transactions and pair lists. The pair sort has an algorithm of
// its own (not the array library's) because equal identifiers carry
// different weights and their order after sorting is part of the result.
#include "data/wtransaction.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "data/subseq.h"

namespace {

constexpr int kInsertionBound = 7;  // sections this small are left to insertion

WeightedTransaction* alloc(int room) {
  const size_t slots = static_cast<size_t>(room < 0 ? 0 : room) + 1;
  return static_cast<WeightedTransaction*>(
      std::malloc(sizeof(WeightedTransaction) + slots * sizeof(WeightedItem)));
}

// Quicksort by identifier down to sections of kInsertionBound pairs or
// fewer, which stay unsorted: end swap, median-of-three pivot, Hoare
// partition; recursion into the smaller section, a loop over the larger.
void wi_rec(WeightedItem* a, int n) {
  do {
    WeightedItem* l = a;
    WeightedItem* r = a + n - 1;
    if (l->id > r->id) std::swap(*l, *r);
    int x = a[n / 2].id;
    if (x < l->id)
      x = l->id;
    else if (x > r->id)
      x = r->id;
    for (;;) {
      while ((++l)->id < x) {
      }
      while ((--r)->id > x) {
      }
      if (l >= r) break;
      std::swap(*l, *r);
    }
    if (l == r) {  // a pair equal to the pivot, in place between the sections
      ++l;
      --r;
    }
    const int right = static_cast<int>(a + n - l);
    const int left = static_cast<int>(r - a) + 1;
    if (left > right) {
      if (right > kInsertionBound) wi_rec(l, right);
      n = left;
    } else {
      if (left > kInsertionBound) wi_rec(a, left);
      a = l;
      n = right;
    }
  } while (n > kInsertionBound);
}

int pair_id(const WeightedTransaction* t, int i) { return t->items[i].id; }
bool pair_end(int id) { return id < 0; }

}  // namespace

int wi_cmp(const WeightedItem* a, const WeightedItem* b) {
  for (int i = 0;; ++i) {
    if (a[i].id < b[i].id) return -1;
    if (a[i].id > b[i].id) return 1;
    if (a[i].id < 0) break;
  }
  for (int i = 0;; ++i) {
    if (a[i].wgt > b[i].wgt) return 1;
    if (a[i].wgt < b[i].wgt) return -1;
    if (a[i].id < 0) return 0;
  }
}

void wi_sort(WeightedItem* a, int n, int dir) {
  if (n < 2) return;
  if (n > kInsertionBound) wi_rec(a, n);
  // The smallest of the first sections is the smallest of all: it bounds
  // the insertion scans.
  const int k = n < kInsertionBound ? n : kInsertionBound;
  int m = 0;
  for (int i = 1; i < k; ++i)
    if (a[i].id < a[m].id) m = i;
  std::swap(a[0], a[m]);
  for (int i = 1; i < n; ++i) {
    const WeightedItem t = a[i];
    int j = i;
    for (; a[j - 1].id > t.id; --j) a[j] = a[j - 1];
    a[j] = t;
  }
  if (dir < 0) wi_reverse(a, n);
}

void wi_reverse(WeightedItem* a, int n) {
  for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(a[i], a[j]);
}

int wi_unique(WeightedItem* a, int n) {
  if (n < 2) return n;
  int k = 0;
  for (int i = 1; i < n; ++i) {
    if (a[i].id != a[k].id)
      a[++k] = a[i];
    else if (a[i].wgt > a[k].wgt)
      a[k].wgt = a[i].wgt;
  }
  a[++k] = WTA_END;
  return k;
}

WeightedTransaction* wta_create(int n, int wgt) {
  WeightedTransaction* t = alloc(n);
  if (!t) return nullptr;
  t->wgt = wgt;
  t->size = t->mark = 0;
  // Every slot ends the list, so a walk during filling stops at once.
  for (int i = 0; i <= n; ++i) t->items[i] = WTA_END;
  return t;
}

void wta_delete(WeightedTransaction* t) { std::free(t); }

void wta_add(WeightedTransaction* t, int id, float wgt) { t->items[t->size++] = {id, wgt}; }

WeightedTransaction* wta_clone(const WeightedTransaction* t) {
  WeightedTransaction* c = alloc(t->size);
  if (!c) return nullptr;
  c->wgt = t->wgt;
  c->size = t->size;
  c->mark = t->mark;
  std::memcpy(c->items, t->items, static_cast<size_t>(t->size) * sizeof(WeightedItem));
  c->items[t->size] = WTA_END;
  return c;
}

WeightedTransaction* wta_copy(WeightedTransaction* dst, const WeightedTransaction* src) {
  dst->wgt = src->wgt;
  std::memcpy(dst->items, src->items, (static_cast<size_t>(src->size) + 1) * sizeof(WeightedItem));
  return dst;
}

void wta_sort(WeightedTransaction* t, int dir) { wi_sort(t->items, t->size, dir); }

void wta_reverse(WeightedTransaction* t) { wi_reverse(t->items, t->size); }

int wta_unique(WeightedTransaction* t) {
  if (t->size < 2) return t->size;
  return t->size = wi_unique(t->items, t->size);
}

int wta_cmp(const void* a, const void* b, void*) {
  return wi_cmp(static_cast<const WeightedTransaction*>(a)->items,
                static_cast<const WeightedTransaction*>(b)->items);
}

int wta_cmpsz(const void* a, const void* b, void* data) {
  const int x = static_cast<const WeightedTransaction*>(a)->size;
  const int y = static_cast<const WeightedTransaction*>(b)->size;
  if (x != y) return x < y ? -1 : 1;
  return wta_cmp(a, b, data);
}

int wta_subset(const WeightedTransaction* a, const WeightedTransaction* b, int offset) {
  return subseq::find<false>(a, b, offset, pair_id, pair_end);
}

int wta_subwog(const WeightedTransaction* a, const WeightedTransaction* b, int offset) {
  return subseq::find<true>(a, b, offset, pair_id, pair_end);
}
