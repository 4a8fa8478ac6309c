// Surrogate data generators over whole train sets and over single trains.
//
// Invariants kept by every generator (see the header): a result train has
// the item and event count of the source train in its slot and ends with the
// +inf sentinel at evts[cnt]; empty source slots are skipped and never
// dereferenced; a set that received new events has its cached values
// dropped. The per-train work is one kernel per method, shared by the
// whole-set and the single-train generators, so the two draw identically.
//
// The cursor cache of the blocked permutation lives in TrainSet::cursors as
// one std::malloc block (the set frees it with std::free): a slot count and
// one event pointer per slot, reset on every call.
#include "spectrum/surrogates.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "foundation/arrays.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The event range and its circular wrap.
struct Range {
  double beg, end, len;
  Range(double b, double e) : beg(b), end(e), len(e - b > 0 ? e - b : 1.0) {}
  // fmod keeps the sign of t - beg, so a time pushed below beg re-enters
  // from end downwards and one pushed to or past end re-enters at beg.
  double wrap(double t) const {
    double r = std::fmod(t - beg, len);
    return (r >= 0) ? r + beg : r + end;
  }
};

inline double displacement(Rng* rng) { return rng_tab[rng->type](rng); }

// Gives dst the item and count of src and puts the sentinel behind them.
inline void take_shape(Train* dst, const Train* src) {
  int n = src->cnt;
  dst->item = src->item;
  dst->cnt = n;
  dst->evts[n] = kInf;
}

// Forward Fisher-Yates pass: n - 1 uniforms, none for fewer than 2 values.
void shuffle(double* a, size_t n, Rng* rng) {
  for (size_t k = 0; n - k >= 2; ++k) {
    size_t m = n - k;
    size_t j = static_cast<size_t>(static_cast<double>(m) * rng_dbl(rng));
    if (j > m - 1) j = m - 1;
    std::swap(a[k], a[k + j]);
  }
}

// The per-train kernels: write a surrogate of src into dst (possibly src).

void copy_events(const Train* src, Train* dst) {
  if (dst != src) trn_copy(dst, src);
}

void random_events(const Train* src, Train* dst, Rng* rng, const Range& rg) {
  take_shape(dst, src);
  for (int k = 0; k < src->cnt; ++k) dst->evts[k] = rng_dbl(rng) * rg.len + rg.beg;
}

void dither_events(const Train* src, Train* dst, Rng* rng, const Range& rg) {
  take_shape(dst, src);
  for (int k = 0; k < src->cnt; ++k) dst->evts[k] = rg.wrap(src->evts[k] + displacement(rng));
}

void shift_events(const Train* src, Train* dst, Rng* rng, const Range& rg) {
  take_shape(dst, src);
  double d = displacement(rng);  // drawn even for a train without events
  for (int k = 0; k < src->cnt; ++k) dst->evts[k] = rg.wrap(src->evts[k] + d);
}

// Runs kernel(src train, result train) over every non-empty slot of src,
// into dst or a new structure copy, and drops the result's caches.
template <class Kernel>
TrainSet* each_train(TrainSet* src, TrainSet* dst, Kernel&& kernel) {
  TrainSet* out = dst ? dst : clone(src);
  if (!out) return nullptr;
  for (int i = 0; i < src->cnt; ++i) {
    const Train* s = src->trns[i];
    if (s) kernel(s, out->trns[i]);
  }
  tns_dropcache(out);
  return out;
}

template <class Kernel>
Train* one_train(const Train* src, Train* dst, Kernel&& kernel) {
  Train* out = dst ? dst : trn_create(src->item, nullptr, src->cnt);
  if (!out) return nullptr;
  kernel(src, out);
  return out;
}

// All events of the non-empty trains in slot order, then +inf. Sized from
// the trains themselves, so the pool always matches what is dealt out.
struct Pool {
  std::unique_ptr<double[]> vals;
  size_t n = 0;
};

bool make_pool(const TrainSet* src, Pool& pool) {
  size_t n = 0;
  for (int i = 0; i < src->cnt; ++i)
    if (const Train* t = src->trns[i]) n += static_cast<size_t>(t->cnt);
  pool.vals.reset(new (std::nothrow) double[n + 1]);
  if (!pool.vals) return false;
  double* p = pool.vals.get();
  for (int i = 0; i < src->cnt; ++i)
    if (const Train* t = src->trns[i]) p = std::copy_n(t->evts, t->cnt, p);
  *p = kInf;
  pool.n = n;
  return true;
}

struct CursorCache {
  size_t n;      // number of slots the array has room for
  double* at[];  // per slot: the next event of the train to overwrite
};

// The set's cursor array with room for n slots, kept for later calls;
// null when memory is short (the old array then stays).
CursorCache* cursors_of(TrainSet* set, size_t n) {
  auto* cc = static_cast<CursorCache*>(set->cursors);
  if (cc && cc->n >= n) return cc;
  auto* fresh = static_cast<CursorCache*>(std::malloc(sizeof(CursorCache) + n * sizeof(double*)));
  if (!fresh) return nullptr;
  fresh->n = n;
  std::free(set->cursors);
  set->cursors = fresh;
  return fresh;
}

}  // namespace

bool sur_blkok(double blk, double lo, double hi) {
  if (!(blk > 0)) return false;
  // The spacing of the doubles only grows with the magnitude, so the largest
  // magnitude decides. A step of exactly half its spacing rounds to even:
  // it moves one of two neighbours there and not the other, so both count.
  const double mag = std::max(std::fabs(lo), std::fabs(hi));
  const double below = std::nextafter(mag, 0.0);
  return mag + blk > mag && below + blk > below;
}

// Within one binade of the doubles (one sign, one exponent) the doubles are
// the multiples m u of one spacing u. From an end e = m u of the binade
// whose sum e + blk stays in it (up to the binade's end in the direction of
// the sweep, a power of two on the same grid), the next end is
// (m + round(blk / u)) u: the same step for every such e, unless blk / u lies
// halfway between two whole numbers. Then the tie goes to the even multiple
// and the step depends on the parity of m; but every end that such a tie
// made from an end of the binade is even, so from there on the step is fixed
// again. Hence, when f, g = f + blk and h = g + blk lie in one binade, the
// ends go on as h + k (h - g) as long as their sums stay in it, and the last
// of them at or below t is computed at once: k (h - g) and h + k (h - g) are
// multiples of u within the binade, so both are exact. The limit keeps 2 blk
// from the binade's end, so every sum before it stays in the binade. The
// end of a negative binade is the power of two towards zero, and an end
// there may have been rounded on the finer grid beyond it: the limit leaves
// it out as well.
double sur_blkend(double f, double blk, double t, size_t* steps) {
  size_t n = 0;
  double end;
  for (;;) {
    const double g = f + blk;
    ++n;
    if (g > t) {
      end = g;
      break;
    }
    const double h = g + blk;
    ++n;
    if (h > t) {
      end = h;
      break;
    }
    const int exp = std::ilogb(h);
    const bool one_binade =
        (f > 0) == (h > 0) && f != 0 && std::ilogb(f) == exp && std::ilogb(g) == exp;
    f = h;
    if (!one_binade) continue;
    const double low = std::ldexp(1.0, exp);  // the binade's smallest magnitude
    const double bound = h > 0 ? 2 * low : -low;
    const double lim = std::min(t, bound - 2 * blk);
    const double s = h - g;
    if (!(lim > h)) continue;
    // lim - h is a multiple of u below 2^52 u and s one of u, so the rounded
    // quotient stays below the next whole number: its floor is the count.
    f = h + std::floor((lim - h) / s) * s;
    ++n;
  }
  if (steps) *steps += n;
  return end;
}

SurrogateGenerator* const sur_tab[7] = {tns_ident,   tns_random,  tns_dither, tns_shift,
                                        tns_kernest, tns_permute, tns_permblk};

TrainSet* tns_ident(TrainSet* src, Rng*, TrainSet* dst, double, double, double) {
  return dst ? dst : tns_clone(src);
}

TrainSet* tns_random(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double) {
  const Range rg(beg, end);
  return each_train(src, dst, [&](const Train* s, Train* d) { random_events(s, d, rng, rg); });
}

TrainSet* tns_dither(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double) {
  const Range rg(beg, end);
  return each_train(src, dst, [&](const Train* s, Train* d) { dither_events(s, d, rng, rg); });
}

TrainSet* tns_shift(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double) {
  const Range rg(beg, end);
  return each_train(src, dst, [&](const Train* s, Train* d) { shift_events(s, d, rng, rg); });
}

TrainSet* tns_kernest(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double) {
  const double* pool = tns_points(src);
  if (!pool) return nullptr;
  const size_t total = src->total;
  const double scale = static_cast<double>(total);
  const Range rg(beg, end);
  // An in-place run still reads the pool it frees last: the pool is a
  // separate array, dropped only after every train is written.
  return each_train(src, dst, [&](const Train* s, Train* d) {
    take_shape(d, s);
    for (int k = 0; k < s->cnt; ++k) {
      double u = rng_dbl(rng);
      double disp = displacement(rng);
      size_t g = static_cast<size_t>(scale * u);
      if (g > total - 1) g = total - 1;
      d->evts[k] = rg.wrap(pool[g] + disp);
    }
  });
}

TrainSet* tns_permute(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double) {
  Pool pool;
  if (!make_pool(src, pool)) return nullptr;
  TrainSet* out = dst ? dst : clone(src);
  if (!out) return nullptr;
  double* vals = pool.vals.get();
  shuffle(vals, pool.n, rng);  // every uniform before the first displacement
  const Range rg(beg, end);
  size_t next = 0;
  for (int i = 0; i < src->cnt; ++i) {
    const Train* s = src->trns[i];
    if (!s) continue;
    Train* d = out->trns[i];
    take_shape(d, s);
    for (int k = 0; k < s->cnt; ++k) {
      double v = vals[next++];
      d->evts[k] = rg.wrap(v + displacement(rng));
    }
  }
  tns_dropcache(out);
  return out;
}

TrainSet* tns_permblk(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double blk) {
  Pool pool;
  if (!make_pool(src, pool)) return nullptr;
  double* vals = pool.vals.get();
  const size_t n = pool.n;
  dbl_qsort(vals, n, 0);
  // Every block end the sweep steps from is beg or lies below a time not
  // yet taken; a block size that cannot step from one of them is refused
  // before anything is drawn or written.
  if (!sur_blkok(blk, beg, n > 0 ? vals[n - 1] : beg)) return nullptr;
  TrainSet* out = dst ? dst : clone(src);
  if (!out) return nullptr;
  const size_t slots = static_cast<size_t>(std::max(src->cnt, 0));
  CursorCache* cur = cursors_of(out, slots);
  if (!cur) {
    if (!dst) tns_delete(out, TnsKeepBase);
    return nullptr;
  }
  // The cursors read each train's copied source time before overwriting it.
  for (size_t i = 0; i < slots; ++i) {
    const Train* s = src->trns[i];
    if (!s) {
      cur->at[i] = nullptr;
      continue;
    }
    copy_events(s, out->trns[i]);
    cur->at[i] = out->trns[i]->evts;
  }
  const Range rg(beg, end);
  double f = beg;                 // end of the current block
  size_t p = 0, q = 0, next = 0;  // block [p, q) of the pool; next value to deal
  while (vals[q] <= DBL_MAX) {
    // The blocks up to the one that holds vals[q] are empty: they draw
    // nothing, so only the end of the next non-empty block matters.
    f = sur_blkend(f, blk, vals[q], nullptr);
    while (vals[q] < f) ++q;
    shuffle(vals + p, q - p, rng);  // this block's uniforms before its displacements
    for (size_t i = 0; i < slots; ++i) {
      double*& at = cur->at[i];
      if (!at) continue;
      while (*at < f) {  // stops at the sentinel
        double v = vals[next++];
        *at++ = rg.wrap(v + displacement(rng));
      }
    }
    p = q;
  }
  tns_dropcache(out);
  return out;
}

Train* trn_ident(const Train* train, Rng*, Train* dst, double, double) {
  return one_train(train, dst, copy_events);
}

Train* trn_random(const Train* train, Rng* rng, Train* dst, double beg, double end) {
  const Range rg(beg, end);
  return one_train(train, dst, [&](const Train* s, Train* d) { random_events(s, d, rng, rg); });
}

Train* trn_dither(const Train* train, Rng* rng, Train* dst, double beg, double end) {
  const Range rg(beg, end);
  return one_train(train, dst, [&](const Train* s, Train* d) { dither_events(s, d, rng, rg); });
}

Train* trn_shift(const Train* train, Rng* rng, Train* dst, double beg, double end) {
  const Range rg(beg, end);
  return one_train(train, dst, [&](const Train* s, Train* d) { shift_events(s, d, rng, rg); });
}
