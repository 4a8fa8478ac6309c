// Pattern spectrum store. Invariants of the records: see patspec.h.
//
// Rows and counter ranges grow in blocks (32 rows or supports, or half the
// current extent for rows beyond 32), so most counts need no reallocation.
// All growth arithmetic is done in 64 bits: sizes and supports reach
// 2147483646, where adding a block to an int would overflow.
#include "engine/patspec.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/tabwrite.h"

namespace {

constexpr int kBoundMax = 2147483646;  // largest storable size or support
constexpr int kBlock = 32;             // growth step of rows and counters

constexpr PatSpecRow kEmptyRow = {INT_MAX, INT_MIN, INT_MIN, 0, nullptr};

size_t sat_add(size_t a, size_t b) {
  size_t r;
  return __builtin_add_overflow(a, b, &r) ? SIZE_MAX : r;
}

bool in_bounds(const PatSpec* p, int size, int supp) {
  // Negative sizes have no row, whatever the lower size bound says.
  return size >= 0 && size >= p->minsize && size <= p->maxsize && supp >= p->minsupp &&
         supp <= p->maxsupp;
}

// The first row that can hold counts: rows below the lower size bound (and
// below 0) are never used.
int first_row(const PatSpec* p) { return std::max(p->minsize, 0); }

// Makes room for cell (size, supp), which lies within the bounds.
// 0, or -1 when memory is short (the spectrum then stays as it was).
int resize(PatSpec* p, int size, int supp) {
  if (size > p->cur) {
    int64_t c0 = std::max(p->cur, 0);
    int64_t top = (p->cur <= kBlock) ? c0 + kBlock : c0 + c0 / 2;
    top = std::min<int64_t>(std::max<int64_t>(top, size), p->maxsize);
    auto* rows = static_cast<PatSpecRow*>(
        std::realloc(p->rows, static_cast<size_t>(top + 1) * sizeof(PatSpecRow)));
    if (!rows) return -1;
    // A first row array is empty throughout, the rows below the smallest
    // size too; later only the rows above `cur` are new (clearing resets
    // the rows up to the old `cur` itself).
    const int64_t first = p->rows ? std::max<int64_t>(int64_t{p->cur} + 1, 0) : 0;
    for (int64_t k = first; k <= top; k++) rows[k] = kEmptyRow;
    p->rows = rows;
    p->cur = static_cast<int>(top);
  }
  PatSpecRow* row = p->rows + size;
  if (supp >= row->min && supp <= row->max) return 0;
  const int64_t m = p->minsupp, M = p->maxsupp, s = supp;
  int64_t lo, hi;
  if (!row->frqs) {
    lo = (s - kBlock <= m + kBlock - 1) ? m : s - kBlock;
    hi = std::min(s + kBlock, M);
  } else if (s < row->min) {
    lo = (s < int64_t{row->min} - (kBlock - 1)) ? s : int64_t{row->min} - kBlock;
    if (lo <= m + kBlock - 1) lo = m;
    hi = row->max;
  } else {
    hi = (s > int64_t{row->max} + (kBlock - 1)) ? s : int64_t{row->max} + kBlock;
    hi = std::min(hi, M);
    lo = row->min;
  }
  const size_t n = static_cast<size_t>(hi - lo + 1);
  auto* frqs = static_cast<size_t*>(std::realloc(row->frqs, n * sizeof(size_t)));
  if (!frqs) return -1;
  if (!row->frqs) {
    std::memset(frqs, 0, n * sizeof(size_t));
  } else {
    // Existing counts keep their supports: they move up when the low end fell.
    const size_t old = static_cast<size_t>(int64_t{row->max} - row->min + 1);
    const size_t shift = static_cast<size_t>(row->min - lo);
    if (shift > 0) std::memmove(frqs + shift, frqs, old * sizeof(size_t));
    std::memset(frqs, 0, shift * sizeof(size_t));
    std::memset(frqs + shift + old, 0, (n - shift - old) * sizeof(size_t));
  }
  row->frqs = frqs;
  row->min = static_cast<int>(lo);
  row->max = static_cast<int>(hi);
  return 0;
}

// Steps shared by the cell-add and the cell-set: make room and raise the
// highest size and support. The cell, or null when memory is short.
size_t* touch(PatSpec* p, int size, int supp) {
  if (resize(p, size, supp) != 0) {
    p->err = -1;
    return nullptr;
  }
  PatSpecRow* row = p->rows + size;
  p->max = std::max(p->max, size);
  row->top = std::max(row->top, supp);
  return row->frqs + (supp - row->min);
}

// Frees the counters of every usable row and leaves them empty.
void free_rows(PatSpec* p) {
  for (int k = first_row(p); k <= p->cur; k++) {
    std::free(p->rows[k].frqs);
    p->rows[k] = kEmptyRow;
  }
}

int below_bound(int size) {
  return static_cast<int>(std::max<int64_t>(int64_t{size} - 1, INT_MIN));
}

}  // namespace

PatSpec* psp_create(int minsize, int maxsize, int minsupp, int maxsupp) {
  auto* p = static_cast<PatSpec*>(std::malloc(sizeof(PatSpec)));
  if (!p) return nullptr;
  // Compared as unsigned, so that negative bounds become the largest too.
  auto clamp = [](int v) {
    return static_cast<unsigned>(v) > static_cast<unsigned>(kBoundMax) ? kBoundMax : v;
  };
  *p = PatSpec{minsize,
               clamp(maxsize),
               minsupp,
               clamp(maxsupp),
               0,
               0,
               below_bound(minsize),
               below_bound(minsize),
               0,
               nullptr};
  return p;
}

void psp_delete(PatSpec* p) {
  if (!p) return;
  free_rows(p);
  std::free(p->rows);
  std::free(p);
}

void psp_clear(PatSpec* p) {
  free_rows(p);
  p->err = 0;
  p->sigcnt = p->total = 0;
  p->cur = p->max = below_bound(p->minsize);
}

size_t psp_getfrq(const PatSpec* p, int size, int supp) {
  if (size < 0 || size < p->minsize || size > p->max) return 0;
  const PatSpecRow& row = p->rows[size];
  if (supp < row.min || supp > row.top) return 0;
  return row.frqs[supp - row.min];
}

int psp_incfrq(PatSpec* p, int size, int supp, size_t cnt) {
  if (!in_bounds(p, size, supp)) return 0;
  size_t* cell = touch(p, size, supp);
  if (!cell) return -1;
  if (cnt != 0 && *cell == 0) p->sigcnt++;
  *cell = sat_add(*cell, cnt);
  PatSpecRow& row = p->rows[size];
  row.sum = sat_add(row.sum, cnt);
  p->total = sat_add(p->total, cnt);
  return 0;
}

int psp_setfrq(PatSpec* p, int size, int supp, size_t cnt) {
  if (!in_bounds(p, size, supp)) return 0;
  size_t* cell = touch(p, size, supp);
  if (!cell) return -1;
  const size_t old = *cell;
  if (cnt != 0 && old == 0) p->sigcnt++;
  if (cnt == 0 && old != 0) p->sigcnt--;
  *cell = cnt;
  PatSpecRow& row = p->rows[size];
  row.sum = sat_add(row.sum - old, cnt);
  p->total = sat_add(p->total - old, cnt);
  return 0;
}

int psp_addpsp(PatSpec* dst, const PatSpec* src) {
  for (int k = first_row(src); k <= src->cur; k++) {
    const PatSpecRow& row = src->rows[k];
    if (!row.frqs) continue;
    for (int64_t s = row.min; s <= row.max; s++) {
      const size_t c = row.frqs[s - row.min];
      if (c != 0) psp_incfrq(dst, k, static_cast<int>(s), c);
    }
  }
  return dst->err;
}

int psp_report(const PatSpec* p, TabWrite* w, double factor) {
  FILE* f = w->stream;
  if (!f) return 0;
  for (int k = first_row(p); k <= p->cur; k++) {
    const PatSpecRow& row = p->rows[k];
    if (!row.frqs) continue;
    for (int64_t s = row.min; s <= row.max; s++) {
      const size_t c = row.frqs[s - row.min];
      if (c == 0) continue;
      std::fprintf(f, "%d%c%d%c%g%c", k, w->fldsep, static_cast<int>(s), w->fldsep,
                   static_cast<double>(c) * factor, w->recsep);
    }
  }
  return std::ferror(f);
}
