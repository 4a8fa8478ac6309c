// Pattern spectrum estimation from a probability model (see estimate.h for
// the invariants).
//
// Every conversion of an expected count to a 64-bit count is clamped: NaN
// and negative values give 0, values beyond the range the largest count.
#include "spectrum/estimate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <new>
#include <vector>

#include "data/tabag.h"
#include "data/train.h"
#include "engine/patspec.h"
#include "engine/velspar.h"
#include "foundation/arrays.h"
#include "spectrum/gamma.h"
#include "spectrum/random.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint64_t kCountMax = std::numeric_limits<uint64_t>::max();

// The cursor of an empty slot: a train without events, whose sentinel is
// all there is.
const double kNoEvents = kInf;

uint64_t sat_add(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? kCountMax : r;
}

uint64_t sat_mul(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? kCountMax : r;
}

// An expected count, rounded by the caller, as a count.
uint64_t to_count(double x) {
  if (!(x > 0)) return 0;  // NaN, zero and below
  if (x >= 0x1p64) return kCountMax;
  return static_cast<uint64_t>(x);
}

// binom(a, b) for b <= a, exactly, by the multiplicative formula over the
// smaller of b and a - b factors (each step's quotient is a binomial
// coefficient, so the division is exact); the largest count when a product
// does not fit.
uint64_t binom_count(uint64_t a, uint64_t b) {
  uint64_t k = std::min(b, a - b);
  uint64_t r = 1;
  for (uint64_t i = 1; i <= k; ++i) {
    uint64_t p;
    if (__builtin_mul_overflow(r, a - k + i, &p)) return kCountMax;
    r = p / i;
  }
  return r;
}

// binom(n, i) in doubles, by the multiplicative formula over min(i, n - i)
// factors.
double binom_real(int n, int i) {
  int k = std::min(i, n - i);
  double r = 1.0;
  for (int j = 1; j <= k; ++j) r = r * (n - k + j) / j;
  return r;
}

// A cursor of the event merge: the current event of one train.
struct Cursor {
  const double* evt;  // ends at the train's +infinity sentinel
  int train;
};

// Calls emit(time, train) for every event of every train in ascending time
// order, through a binary min-heap of per-train cursors. The heap is built
// bottom-up in slot order; a sift-down moves to the smaller child (the left
// one on a tie) and stops when the moving entry is not larger. This fixes
// the order of equal times, which decides the windows of a train with
// several events at one time.
template <class Emit>
void merge_events(const TrainSet* trains, std::vector<Cursor>& heap, Emit emit) {
  const size_t n = static_cast<size_t>(trains->cnt);
  for (size_t k = 0; k < n; ++k) {
    const Train* t = trains->trns[k];
    heap[k] = {t ? t->evts : &kNoEvents, static_cast<int>(k)};
  }
  auto sift = [&](size_t i) {
    const Cursor e = heap[i];
    for (;;) {
      size_t c = 2 * i + 1;
      if (c >= n) break;
      if (c + 1 < n && *heap[c + 1].evt < *heap[c].evt) ++c;
      if (!(*e.evt > *heap[c].evt)) break;
      heap[i] = heap[c];
      i = c;
    }
    heap[i] = e;
  };
  for (size_t i = n / 2; i-- > 0;) sift(i);
  while (*heap[0].evt != kInf) {
    emit(*heap[0].evt, heap[0].train);
    ++heap[0].evt;
    sift(0);
  }
}

struct Event {
  double time;
  int train;
};

// Windows of item sets and partial permutations: each event in time order
// is the anchor of a window that holds it and every later event of the list
// no later than anchor + width; hist[d] counts the windows with events of d
// trains. The anchor is always in its window, whatever the width.
void window_trains(const std::vector<Event>& list, size_t n, double width,
                   std::vector<uint64_t>& hist) {
  std::vector<int> inwin(n, 0);
  size_t d = 0, end = 0;
  const size_t total = list.size();
  for (size_t a = 0; a < total; ++a) {
    const double last = list[a].time + width;
    while (end < total && (end == a || list[end].time <= last)) {
      if (inwin[list[end].train]++ == 0) ++d;
      ++end;
    }
    ++hist[d];
    if (--inwin[list[a].train] == 0) --d;
  }
}

// Windows of general sequences: for each event as anchor at t, the number e
// of events with times in [t, t + width], the anchor and every earlier
// event at the same time included; hist[min(e, n)] counts the window.
void window_events(const std::vector<double>& times, size_t n, double width,
                   std::vector<uint64_t>& hist) {
  size_t first = 0, end = 0;
  const size_t total = times.size();
  for (size_t a = 0; a < total; ++a) {
    const double t = times[a];
    while (times[first] < t) ++first;
    const double last = t + width;
    while (end < total && (end <= a || times[end] <= last)) ++end;
    ++hist[std::min(end - first, n)];
  }
}

// Adds c to cell (size, supp) as the store's cell-add does; false when the
// store could not grow.
bool add_cell(PatSpec* psp, int size, int supp, uint64_t c) {
  return psp_incfrq(psp, size, supp, static_cast<size_t>(c)) == 0;
}

// The sizes a model visits: from the spectrum's minimum size (at least 1) up
// to n - 1, and no further than the spectrum's largest size, beyond which
// every cell would be ignored.
int first_size(const PatSpec* psp) { return std::max(psp->minsize, 1); }
int last_size(const PatSpec* psp, int n) { return std::min(n - 1, psp->maxsize); }

// All patterns of a size equally likely: the mean number of occurrences per
// pattern is the Poisson mean of every pattern's support.
int simpest(PatSpec* psp, const uint64_t* occ, int n, int smax, uint64_t nsur, bool ordered) {
  const double sets = static_cast<double>(nsur);
  for (int i = first_size(psp); i <= last_size(psp, n); ++i) {
    if (occ[i] == 0) continue;
    double lnN = logGamma(n + 1.0) - logGamma(n + 1.0 - i);
    if (!ordered) lnN -= logGamma(i + 1.0);
    const double lambda = std::exp(std::log(static_cast<double>(occ[i])) - lnN);
    if (smax <= 0) continue;
    const double lnlambda = std::log(lambda);
    double lnp = lnN - lambda;
    for (int s = 1; s <= smax; ++s) {
      lnp += lnlambda - std::log(static_cast<double>(s));
      const uint64_t c = to_count(sets * std::exp(lnp) + 0.5);
      if (c > 0) {
        if (!add_cell(psp, i, s, c)) return -1;
      } else if (lambda <= s) {
        break;  // past the mode nothing rounds up any more
      }
    }
  }
  return 0;
}

// Sum over all orders of the items q[0..i) of the probability of drawing
// them in that order without replacement (i at most 4).
double draw_prob_exact(const double* q, int i, unsigned used, double drawn, double prod) {
  double sum = 0.0;
  bool last = true;
  for (int k = 0; k < i; ++k) {
    if (used & (1u << k)) continue;
    last = false;
    sum += draw_prob_exact(q, i, used | (1u << k), drawn + q[k], prod * q[k] / (1.0 - drawn));
  }
  return last ? prod : sum;
}

// The probability of drawing the items q[0..i) in one order, every factor
// multiplied by n to keep the product in range.
double draw_prob_scaled(const double* q, int i, double dn) {
  double prod = 1.0, drawn = 0.0;
  for (int k = 0; k < i; ++k) {
    prod *= dn * q[k] / (1.0 - drawn);
    drawn += q[k];
  }
  return prod;
}

// ln of the probability of drawing exactly the set of items q[0..i) in i
// draws without replacement: exact up to four items, else estimated from
// sixteen orders (ascending, seven shuffles, each also reversed). The
// estimate reorders q[0..i).
double ln_draw_prob(double* q, int i, int n) {
  if (i <= 4) return std::log(draw_prob_exact(q, i, 0u, 0.0, 1.0));
  const double dn = n;
  dbl_qsort(q, static_cast<size_t>(i), 1);
  double sum = 0.0;
  for (int round = 0; round < 8; ++round) {
    if (round > 0) dbl_shuffle(q, static_cast<size_t>(i), drand);
    sum += draw_prob_scaled(q, i, dn);
    dbl_reverse(q, static_cast<size_t>(i));
    sum += draw_prob_scaled(q, i, dn);
  }
  return logGamma(i + 1.0) + std::log(sum / 16.0) - i * std::log(dn);
}

// Patterns drawn with the item probabilities: a Poisson mixture over
// sampled item sets, scaled so that the supports add up to the size's
// occurrences. `work` has room for the supports 0..smax.
int cplxest(PatSpec* psp, const uint64_t* occ, double* probs, double* work, int n, int smax,
            uint64_t nsur, uint64_t nsmpl, bool ordered) {
  if (nsmpl == 0) return 0;  // nothing is stored for any size
  const double sets = static_cast<double>(nsur);
  const double lnfactn = logGamma(n + 1.0);
  double* const S = work;
  int used = std::max(smax, 0) + 1;  // leading part of S that may be non-zero
  for (int i = first_size(psp); i <= last_size(psp, n); ++i) {
    if (occ[i] == 0) continue;
    const double m = ordered ? logGamma(i + 1.0) : 0.0;
    const double theta = -std::log(sets) - (lnfactn - m - logGamma(n + 1.0 - i)) - 9.0;
    const double lnocc = std::log(static_cast<double>(occ[i]));
    std::fill(S, S + used, 0.0);
    int top = 0;
    for (uint64_t k = 0; k < nsmpl; ++k) {
      dbl_select(probs, static_cast<size_t>(n), static_cast<size_t>(i), drand);
      const double lambda = std::exp(lnocc + ln_draw_prob(probs, i, n) - m);
      S[0] += std::exp(-lambda);
      int end = (smax <= 0) ? 1 : smax + 1;
      const double lnlambda = std::log(lambda);
      double lnp = -lambda;
      for (int s = 1; s <= smax; ++s) {
        lnp += lnlambda - std::log(static_cast<double>(s));
        if (lnp >= theta) {
          S[s] += std::exp(lnp);
        } else if (lambda <= s) {
          end = s;
          break;
        }
      }
      top = std::max(top, end);
    }
    used = top;
    // The scale f cancels against v whenever v > 0; beyond about a thousand
    // trains binom(n, i) exceeds the double range, and scaling by an
    // infinite f would turn every count into NaN, so it is then left out.
    double f = binom_real(n, i) / static_cast<double>(nsmpl);
    if (!std::isfinite(f)) f = 1.0;
    for (int s = 0; s < top; ++s) S[s] *= f;
    double v = 0.0;
    for (int s = 1; s < top; ++s) v += s * S[s];
    const double e = (v > 0) ? static_cast<double>(occ[i]) / v : 1.0;
    for (int s = std::max(psp->minsupp, 0); s < top; ++s) {
      const uint64_t c = to_count(S[s] * e * sets + 0.5);
      if (c > 0 && !add_cell(psp, i, s, c)) return -1;
    }
  }
  return 0;
}

// The complex model's probability of an item with event share p among n
// items (uniform = 1/n) for a dispersion factor other than 1, before it is
// held at 0: one expression for the estimate and for the check of a factor,
// so that a probability the estimate holds at 0 is exactly one the check
// finds negative.
double dispersed(double p, double uniform, double disp) { return (p - uniform) * disp + uniform; }

// The event share of train slot k (an empty slot has no events).
double event_share(const TrainSet* trains, int k, double total) {
  const Train* t = trains->trns[k];
  return (t ? t->cnt : 0) / total;
}

// The window histogram of the trains, then the occurrences per size:
// occ[l] = sum over j >= l of hist[j] * binom(j - 1, l - 1), the pairs of a
// window and a pattern of size l inside it that holds the anchor. Windows
// with events of all n trains (or, for sequences, n or more events) are not
// counted. occ has n entries.
void occurrences(const std::vector<uint64_t>& hist, int n, std::vector<uint64_t>& occ) {
  int h = n - 1;
  while (h > 0 && hist[h] == 0) --h;
  for (int l = 1; l <= h; ++l) {
    uint64_t sum = 0;
    for (int j = l; j <= h; ++j) sum = sat_add(sum, sat_mul(hist[j], binom_count(j - 1, l - 1)));
    occ[l] = sum;
  }
}

}  // namespace

int psp_tnsest(const TrainSet* trains, PatSpec* psp, uint64_t nsur, uint64_t nsmpl, int type,
               double width, double disp) {
  const int n = trains->cnt;
  if (n < 2 || trains->total == 0) return 0;  // no size below n has a window
  try {
    std::vector<uint64_t> hist(static_cast<size_t>(n) + 1, 0);
    {
      std::vector<Cursor> heap(static_cast<size_t>(n));
      if (type == EstimateSequences) {
        std::vector<double> times;
        times.reserve(trains->total);
        merge_events(trains, heap, [&](double t, int) { times.push_back(t); });
        window_events(times, static_cast<size_t>(n), width, hist);
      } else {
        std::vector<Event> list;
        list.reserve(trains->total);
        merge_events(trains, heap, [&](double t, int k) { list.push_back({t, k}); });
        window_trains(list, static_cast<size_t>(n), width, hist);
      }
    }
    std::vector<uint64_t> occ(static_cast<size_t>(n), 0);
    occurrences(hist, n, occ);
    const bool ordered = type > 0;
    const int smax = trains->max;
    if (!(disp > 0)) return simpest(psp, occ.data(), n, smax, nsur, ordered);
    // One block: the probabilities, then the work array of the supports.
    std::vector<double> block(static_cast<size_t>(n) + static_cast<size_t>(std::max(smax, 0)) + 1);
    double* probs = block.data();
    const double total = static_cast<double>(trains->total);
    const double uniform = 1.0 / n;
    for (int k = 0; k < n; ++k) {
      double p = event_share(trains, k, total);
      if (disp != 1) p = std::max(dispersed(p, uniform, disp), 0.0);
      probs[k] = p;
    }
    return cplxest(psp, occ.data(), probs, probs + n, n, smax, nsur, nsmpl, ordered);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int psp_tbgest(const TransactionBag* bag, PatSpec* psp, uint64_t nsur, uint64_t nsmpl,
               double disp) {
  const ItemBase* base = bag->base;
  const int n = static_cast<int>(base->idmap->cnt);
  if (n < 2) return 0;  // no size below n
  try {
    // The histogram of the transaction sizes, turned into the occurrences
    // in place: ascending i reads hist[i] before any larger size adds to it.
    std::vector<uint64_t> occ(static_cast<size_t>(n) + 1, 0);
    for (int i = 0; i < bag->cnt; ++i) {
      const int k = static_cast<const Transaction*>(bag->tracts[i])->size;
      if (k >= 0 && k <= n) ++occ[static_cast<size_t>(k)];
    }
    int h = n - 1;
    while (h > 0 && occ[static_cast<size_t>(h)] == 0) --h;
    for (int i = 2; i <= h; ++i) {
      const uint64_t c = occ[static_cast<size_t>(i)];
      if (c == 0) continue;
      for (int j = 1; j < i; ++j)
        occ[static_cast<size_t>(j)] =
            sat_add(occ[static_cast<size_t>(j)], sat_mul(c, binom_count(i, j)));
    }
    const int smax = bag->cnt;
    if (!(disp > 0)) return simpest(psp, occ.data(), n, smax, nsur, false);
    std::vector<double> block(static_cast<size_t>(n) + static_cast<size_t>(std::max(smax, 0)) + 1);
    double* probs = block.data();
    const double extent = static_cast<double>(bag->extent);
    const double uniform = 1.0 / n;
    for (int k = 0; k < n; ++k) {
      const Item* item = static_cast<const Item*>(base->idmap->ids[k]);
      double p = extent > 0 ? item->frq / extent : 0.0;
      if (disp != 1) p = std::max(dispersed(p, uniform, disp), 0.0);
      probs[k] = p;
    }
    return cplxest(psp, occ.data(), probs, probs + n, n, smax, nsur, nsmpl, false);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int psp_tnsminprob(const TrainSet* trains, double disp, double* prob) {
  const int n = trains->cnt;
  // The cases in which psp_tnsest uses no probabilities.
  if (n < 2 || trains->total == 0 || !(disp > 0)) return -1;
  const double total = static_cast<double>(trains->total);
  const double uniform = 1.0 / n;
  int low = -1;
  double lowest = 0;
  for (int k = 0; k < n; ++k) {
    double p = event_share(trains, k, total);
    if (disp != 1) p = dispersed(p, uniform, disp);
    if (low < 0 || p < lowest) {  // strictly lower: the first slot of a tie stays
      lowest = p;
      low = k;
    }
  }
  *prob = lowest;
  return low;
}

int psp_tnsdispover(const TrainSet* trains, double disp, double* prob) {
  const int n = trains->cnt;
  if (n < 2 || trains->total == 0 || !(disp > 0)) return 0;
  // The lowest probability is that of the fewest events.
  uint64_t kmin = trains->total;
  for (int k = 0; k < n; ++k) {
    const Train* t = trains->trns[k];
    kmin = std::min(kmin, static_cast<uint64_t>(t ? t->cnt : 0));
  }
  // Times n * total, (k/total - 1/n) * disp + 1/n < 0 reads
  // disp * (total - n * k) > total: only a train with n * k < total, a share
  // below 1/n, can fall below 0, and only for a factor above
  // total / (total - n * k).
  const uint64_t total = trains->total;
  if (kmin > 0 && static_cast<uint64_t>(n) > total / kmin) return 0;  // n * kmin > total
  const uint64_t below = total - static_cast<uint64_t>(n) * kmin;
  if (below == 0) return 0;
  // Both counts are exact as long doubles, and fma rounds the exact
  // disp * below - total once: a rounding to nearest keeps its sign, and no
  // nonzero value of it is small enough to underflow to 0.
  static_assert(std::numeric_limits<long double>::digits >= 64, "every 64-bit count is exact");
  const long double excess =
      std::fma(static_cast<long double>(disp), static_cast<long double>(below),
               -static_cast<long double>(total));
  if (!(excess > 0)) return 0;
  // The limit's nearest double stays allowed: one division of two counts
  // exact as doubles rounds it once. Beyond 2^53 events, more than memory
  // holds, the limit itself decides.
  constexpr uint64_t kExact = uint64_t{1} << 53;
  if (total <= kExact && !(disp > static_cast<double>(total) / static_cast<double>(below)))
    return 0;
  *prob = static_cast<double>(-excess / (static_cast<long double>(n) * total));
  return 1;
}

PatSpec* vsp_estpsp(const TrainSet* trains, int target, int zmin, int zmax, uint64_t nsur,
                    uint64_t nsmpl, double width, double supp, double disp, long seed) {
  const uint64_t s =
      (seed <= 0) ? static_cast<uint64_t>(std::time(nullptr)) : static_cast<uint64_t>(seed);
  rseed(static_cast<uint32_t>(s));
  if (std::fabs(supp) < 0x1p52) supp = std::ceil(supp);
  int minsupp;
  if (supp >= static_cast<double>(INT_MAX))
    minsupp = INT_MAX;
  else if (supp >= static_cast<double>(INT_MIN))
    minsupp = static_cast<int>(supp);
  else
    minsupp = INT_MIN;  // below the range, or NaN
  PatSpec* psp = psp_create(zmin, zmax, minsupp, trains->max);
  if (!psp) return nullptr;
  int type = EstimateItemSets;
  switch (target & (TargetPermutations | TargetSequences)) {
    case TargetSequences:
      type = EstimateSequences;
      break;
    case TargetPermutations:
      type = EstimatePermutations;
      break;
    default:
      break;
  }
  if (psp_tnsest(trains, psp, nsur, nsmpl, type, width, disp) != 0) {
    psp_delete(psp);
    return nullptr;
  }
  return psp;
}
