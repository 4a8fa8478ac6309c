// Pattern spectrum: how many patterns were found per (size, support) cell.
//
// A PatSpec counts only sizes in [minsize, maxsize] and supports in
// [minsupp, maxsupp]; counts outside are dropped without error. It keeps one
// row per size, indexed directly by the size from 0 to `cur`; rows below
// `minsize` exist but never receive counts. A row holds one contiguous range
// of 64-bit counters for the supports min..max (frqs[0] is support `min`),
// allocated only around the supports that occur. A row without counters has
// min = INT_MAX and max = top = INT_MIN, so every support lies outside it.
// The lowest allocated support of a row is `minsupp` or more than 31 above it.
//
// `sigcnt` is the number of non-zero cells and `total` the sum of all counts;
// `max` is the highest size that received a count and a row's `top` the
// highest support that did (both may exceed the last non-zero cell after a
// count of 0). Counts add with saturation at the largest size_t value, so a
// spectrum never wraps around. `err` is sticky: -1 after a failed growth,
// until psp_clear.
#pragma once

#include <cstddef>
#include <memory>

struct TabWrite;

struct TabWrite;

struct PatSpecRow {
  int min;       // lowest support with a counter
  int max;       // highest support with a counter
  int top;       // highest support that received a count
  size_t sum;    // sum of the row's counts
  size_t* frqs;  // counters for supports min..max, or none
};

struct PatSpec {
  int minsize;       // smallest size counted
  int maxsize;       // largest size counted (at most 2147483646)
  int minsupp;       // smallest support counted
  int maxsupp;       // largest support counted (at most 2147483646)
  size_t sigcnt;     // number of non-zero cells
  size_t total;      // sum of all counts
  int cur;           // highest size with a row (minsize - 1 when none)
  int max;           // highest size that received a count (minsize - 1 when none)
  int err;           // -1 after an allocation failure, else 0
  PatSpecRow* rows;  // rows 0..cur, or none
};

// A new empty spectrum over the given bounds; a largest size or support
// that is negative or INT_MAX is stored as 2147483646. Null when memory is
// short. The caller owns the result (psp_delete).
PatSpec* psp_create(int minsize, int maxsize, int minsupp, int maxsupp);

// Frees the spectrum with all its rows and counters.
void psp_delete(PatSpec* p);

// Owns a PatSpec through std::unique_ptr: deletes it.
struct PatSpecDeleter {
  void operator()(PatSpec* p) const { psp_delete(p); }
};
using PatSpecPtr = std::unique_ptr<PatSpec, PatSpecDeleter>;

// Removes all counts and the error flag; the bounds and the row array stay.
void psp_clear(PatSpec* p);

// The count of cell (size, supp); 0 for a cell that holds none.
size_t psp_getfrq(const PatSpec* p, int size, int supp);

// Sets cell (size, supp) to cnt. 0, or -1 (and `err` set) when memory is short.
int psp_setfrq(PatSpec* p, int size, int supp, size_t cnt);

// Adds cnt to cell (size, supp), also raising `max` and the row's `top`
// when cnt is 0. 0, or -1 (and `err` set) when memory is short.
int psp_incfrq(PatSpec* p, int size, int supp, size_t cnt);

// Adds every non-zero cell of src that lies within dst's bounds to dst; a
// cell that cannot be grown is skipped. The result is dst's `err`.
int psp_addpsp(PatSpec* dst, const PatSpec* src);

// Writes one record "size sep supp sep count*factor" (the count as "%g")
// per non-zero cell, sizes ascending, then supports ascending, with the
// writer's field and record separators. Nothing is written when the writer
// has no stream. The stream's error indicator, 0 without a stream.
int psp_report(const PatSpec* p, TabWrite* w, double factor);
