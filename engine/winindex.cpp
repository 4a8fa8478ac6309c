// Window index of the item-set searches (see winindex.h for the layout of
// an indexed train and why the bound holds). Cutting a train visits only
// the windows it shares with the extension, finding its events there
// through its offsets, and stops as soon as the minimum is out of reach.
#include "engine/winindex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// The bound counts bits with std::popcount. A processor with a popcount
// instruction runs a build of the cut that uses it, chosen when the program
// loads; the default build runs on every x86-64 processor.
// ThreadSanitizer cannot run the loader's choice (an indirect function
// resolved before its runtime starts), so its builds take the default.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define VSP_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define VSP_POPCOUNT_CLONES
#endif

namespace {

constexpr double kInf = HUGE_VAL;

const uint64_t* mask_of(const Train* t) {
  return reinterpret_cast<const uint64_t*>(t->evts + t->cnt + 1);
}
uint64_t* mask_of(Train* t) { return reinterpret_cast<uint64_t*>(t->evts + t->cnt + 1); }

template <class Off>
const Off* occ_of(const Train* t, int nwords) {
  return reinterpret_cast<const Off*>(mask_of(t) + nwords);
}

// The first element at or after p, before end, for which pred fails, or
// end: a few steps one by one (runs are short as a rule), then by doubling
// steps and bisection. pred must hold on a prefix of [p, end).
template <class T, class P>
[[gnu::always_inline]] inline const T* skip_while(const T* p, const T* end, P pred) {
  for (int i = 0; i < 4; ++i, ++p)
    if (p == end || !pred(*p)) return p;
  size_t step = 1;
  const T* hold = p - 1;  // pred(*hold)
  while (hold + step < end && pred(hold[step])) {
    hold += step;
    step *= 2;
  }
  const T* lo = hold + 1;
  const T* hi = std::min(hold + step, end);  // pred fails at hi, or hi is end
  while (lo < hi) {
    const T* mid = lo + (hi - lo) / 2;
    if (pred(*mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Writes the mask and offsets of the train record d (cnt and size set) from
// the nocc occupied windows and their first positions; returns the end of
// the indexed train.
template <class Off>
char* write_index(Train* d, int nwords, const int* occwin, const int* first) {
  uint64_t* mask = mask_of(d);
  std::fill_n(mask, nwords, uint64_t{0});
  const int nocc = d->size;
  for (int r = 0; r < nocc; ++r) mask[occwin[r] >> 6] |= uint64_t{1} << (occwin[r] & 63);
  Off* occ = reinterpret_cast<Off*>(mask + nwords);
  for (int r = 0; r < nocc; ++r) occ[r] = Off(first[r]);
  occ[nocc] = Off(d->cnt);
  return reinterpret_cast<char*>(occ) + (size_t(nocc + 1) * sizeof(Off) + 7) / 8 * 8;
}

// Calls f(window, first event, end event, bound of what the later shared
// windows can add) for every window of the level in which both t and the
// extension have events, in ascending order, while f returns true; false
// when the bound shows that fewer than min events can stay, before or
// during the walk.
template <class Off, class F>
[[gnu::always_inline]] inline bool each_shared_window(const Train* t, const WinLevel& lv,
                                                      const uint64_t* emask, int min, F f) {
  if (lv.nwords == 0) return f(0, 0, t->cnt, 0);
  const uint64_t* mask = mask_of(t);
  int shared = 0;
  for (int wd = 0; wd < lv.nwords; ++wd) shared += std::popcount(mask[wd] & emask[wd]);
  const int extra = t->cnt - t->size;  // events beyond one per window
  if (shared + extra < min) return false;
  const Off* occ = occ_of<Off>(t, lv.nwords);
  int r0 = 0;  // occupied windows of t in the words before
  for (int wd = 0; wd < lv.nwords; ++wd) {
    const uint64_t own = mask[wd];
    for (uint64_t b = own & emask[wd]; b; b &= b - 1) {
      const int j = std::countr_zero(b);
      const int r = r0 + std::popcount(own & ((uint64_t{1} << j) - 1));
      if (!f(wd * 64 + j, int(occ[r]), int(occ[r + 1]), --shared + extra)) return false;
    }
    r0 += std::popcount(own);
  }
  return true;
}

// Closes the cut-down train d of src whose kept events end at out, with its
// nocc windows recorded in cut, and returns its count; a train below min is
// left unindexed and takes no room.
template <class Off>
[[gnu::always_inline]] inline int finish_cut(WinCut* cut, Train* d, const Train* src, double* out,
                                             int nocc, int min, char** cursor, size_t* bytes) {
  const int cnt = int(out - d->evts);
  *out = kInf;
  d->item = src->item;
  d->cnt = cnt;
  d->size = nocc;
  if (cnt < min) return cnt;
  *cursor = write_index<Off>(d, cut->nwords, cut->occwin, cut->occ);
  *bytes += trn_bytes(cnt);
  return cnt;
}

template <class Off>
[[gnu::always_inline]] inline int cut_train(WinCut* cut, const Train* src, int min, char** cursor,
                                            size_t* bytes) {
  Train* d = reinterpret_cast<Train*>(*cursor);
  double* out = d->evts;
  int nocc = 0, lastwin = -1;
  const Interval* const ivs = cut->ivs;
  bool possible = each_shared_window<Off>(
      src, cut->from, cut->emask,
      min, [&](int win, int b, int e, int later) __attribute__((always_inline)) {
        const Interval* iv = ivs + cut->range[2 * win];
        const Interval* stop = ivs + cut->range[2 * win + 1];
        for (int k = b; k < e; ++k) {
          const double t = src->evts[k];
          while (iv->hi < t)
            if (++iv == stop) goto done;  // the later events of this window lie beyond too
          if (t < iv->lo) continue;
          if (const int j = int(iv - ivs); j != lastwin) {
            cut->occwin[nocc] = lastwin = j;
            cut->occ[nocc++] = int(out - d->evts);
          }
          *out++ = t;
        }
      done:
        return out - d->evts + later >= min;
      });
  if (!possible) return -1;
  return finish_cut<Off>(cut, d, src, out, nocc, min, cursor, bytes);
}

template <bool Fail>
int cut_array(WinCut* cut, Train** out, Train* const* src, int n, int min, void** cursor,
              size_t* bytes) {
  char* p = static_cast<char*>(*cursor);
  size_t b = *bytes;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    if (!src[i]) continue;
    Train* d = reinterpret_cast<Train*>(p);
    if (wcut_train(cut, src[i], min, &p, &b) < min) {
      if constexpr (Fail) return -1;
      continue;
    }
    out[k++] = d;
  }
  *cursor = p;
  *bytes = b;
  return k;
}

// ---- sequence levels ----

// The sequence rule (with the before-start rule when `before`) on the
// events of src in each group shared with the extension, against the
// occurrences made there; kept events take the group of the occurrence
// they are kept for.
template <class Off>
[[gnu::always_inline]] inline int seq_train(WinCut* cut, const Train* src, int min, bool before,
                                            double w, char** cursor, size_t* bytes) {
  Train* d = reinterpret_cast<Train*>(*cursor);
  double* out = d->evts;
  int nocc = 0, lastgrp = -1;
  const Interval* const ivs = cut->ivs;
  bool possible = each_shared_window<Off>(
      src, cut->from, cut->gmask,
      min, [&](int g, int b, int e, int later) __attribute__((always_inline)) {
        const Interval* iv = ivs + cut->range[2 * g];
        const Interval* stop = ivs + cut->range[2 * g + 1];
        if (iv == stop) return out - d->evts + later >= min;
        const double* ev = src->evts + b;
        const double* const eend = src->evts + e;
        while (ev < eend) {
          const double t = *ev;
          // Occurrences that start more than w before t are passed (the starts
          // ascend): none of this group may start late enough.
          if (t - iv->lo > w) {
            iv = skip_while(iv, stop, [t, w](const Interval& o) { return t - o.lo > w; });
            if (iv == stop) break;
          }
          // Events that the current occurrence rejects are passed: the rule is
          // monotone in the event, and the occurrence stays current for them.
          const Interval o = *iv;
          auto rejected = [o, before, w](double u) {
            return !(u >= o.lo || (before && o.hi - u <= w));
          };
          if (rejected(t)) {
            ev = skip_while(ev, eend, rejected);
            continue;
          }
          if (const int j = cut->grp[iv - ivs]; j != lastgrp) {
            cut->occwin[nocc] = lastgrp = j;
            cut->occ[nocc++] = int(out - d->evts);
          }
          *out++ = t;
          ++ev;
        }
        return out - d->evts + later >= min;
      });
  if (!possible) return -1;
  return finish_cut<Off>(cut, d, src, out, nocc, min, cursor, bytes);
}

VSP_POPCOUNT_CLONES
int seq_train_any(WinCut* cut, const Train* src, int min, bool before, double w, char** cursor,
                  size_t* bytes) {
  return cut->wide ? seq_train<uint32_t>(cut, src, min, before, w, cursor, bytes)
                   : seq_train<uint16_t>(cut, src, min, before, w, cursor, bytes);
}

// The array loop of the sequence filters: Fail or drop below min; with a
// map, reuse of an earlier output entry or (Lookup) a table entry.
template <bool Fail, bool Lookup>
int seq_array(WinCut* cut, Train** out, Train* const* src, int n, int min, bool before,
              const int* map, Train* const* table, double w, void** cursor, size_t* bytes) {
  char* p = static_cast<char*>(*cursor);
  size_t b = *bytes;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    const Train* s = src[i];
    if (!s) continue;
    if (map) {
      const int j = map[s->item];
      if constexpr (Lookup) {
        if (j >= 0) {
          out[k++] = table[j];
          continue;
        }
      } else if (j >= 0 && j < i && j < k) {
        out[k++] = out[j];
        continue;
      }
    }
    Train* d = reinterpret_cast<Train*>(p);
    if (seq_train_any(cut, s, min, before, w, &p, &b) < min) {
      if constexpr (Fail) return -1;
      continue;
    }
    out[k++] = d;
  }
  *cursor = p;
  *bytes = b;
  return k;
}

// The occurrences made from e's events e[b..end) in group g of the level:
// those of the group's occurrences that the first later event of e extends
// within w (an event of e in a later group lies too late for any of them).
[[gnu::always_inline]] inline int seq_extend_group(const WinLevel& lv, const int* from_groups,
                                                   const Train* e, int g, int b, int end, double w,
                                                   Interval* dst) {
  int n = 0;
  int k = b;
  for (int p = from_groups[g]; p < from_groups[g + 1]; ++p) {
    const Interval iv = lv.ivs[p];
    while (k < end && e->evts[k] <= iv.hi) ++k;
    if (k == end) break;  // the ends ascend: no later occurrence of the group finds one either
    if (e->evts[k] - iv.lo <= w) dst[n++] = {iv.lo, e->evts[k]};
  }
  return n;
}

template <class Off>
[[gnu::always_inline]] inline int seq_windows(WinCut* cut, const Train* e, const int* from_groups,
                                              double w) {
  const WinLevel& lv = cut->from;
  Interval* const dst = cut->ivs;
  int n = 0;
  if (lv.nwords == 0) {
    // From the whole time line every event starts an occurrence of its own.
    for (int k = 0; k < e->cnt; ++k) dst[n++] = {e->evts[k], e->evts[k]};
    cut->range[0] = 0;
    cut->range[1] = n;
  } else {
    std::fill_n(cut->gmask, lv.nwords, uint64_t{0});
    each_shared_window<Off>(e, lv, mask_of(e), 0, [&](int g, int b, int end, int) {
      cut->range[2 * g] = n;
      n += seq_extend_group(lv, from_groups, e, g, b, end, w, dst + n);
      cut->range[2 * g + 1] = n;
      if (n > cut->range[2 * g]) cut->gmask[g >> 6] |= uint64_t{1} << (g & 63);
      return true;
    });
  }
  dst[n].lo = dst[n].hi = kInf;
  // The groups of the new occurrences: an event kept for [a, c] lies in
  // [c - w, a + w] up to rounding; K widens that by far more than the
  // rounding of the differences (|t| <= M + w for every such event), and
  // the bounds, rounded once and monotone in a and c, ascend.
  int ng = 0;
  if (n > 0) {
    const double m = std::max(std::fabs(dst[0].lo), std::fabs(dst[n - 1].hi));
    const double k = w + (m + w) * 0x1p-48 + 0x1p-1000;
    double reach = -kInf;  // the highest widened end so far
    for (int j = 0; j < n; ++j) {
      if (j == 0 || dst[j].hi - k > reach) cut->groups[ng++] = j;
      cut->grp[j] = ng - 1;
      reach = std::max(reach, dst[j].lo + k);
    }
  }
  cut->groups[ng] = n;
  cut->ngroups = ng;
  cut->nwin = n;
  cut->nwords = wix_words(ng);
  return n;
}

}  // namespace

void wcut_init(WinCut* cut, int* scratch, int maxcnt) {
  cut->wide = maxcnt >= 65536;
  cut->range = scratch;
  cut->occwin = scratch + 2 * (size_t(maxcnt) + 2);
  cut->occ = cut->occwin + size_t(maxcnt) + 2;
}

VSP_POPCOUNT_CLONES
int wcut_windows(WinCut* cut, const Train* e, double w) {
  const WinLevel& lv = cut->from;
  cut->emask = lv.nwords ? mask_of(e) : nullptr;
  Interval* const dst = cut->ivs;
  Interval* last = nullptr;  // interval written last
  // The events e[b..end) of e in its window `win` of the level: the level's
  // windows lie apart, so nothing merges across them and the windows made
  // inside this one are contiguous.
  auto window = [&](int win, int b, int end, int) {
    const Interval iv = lv.ivs[win];
    cut->range[2 * win] = last ? int(last - dst) + 1 : 0;
    for (int k = b; k < end; ++k) {
      const double t = e->evts[k];
      const double slack = trn_window_slack(t, w);
      const double lo = std::max(iv.lo, (t - w) - slack);
      const double hi = std::min(iv.hi, (t + w) + slack);
      if (last && lo <= last->hi) {
        last->hi = hi;
      } else {
        last = last ? last + 1 : dst;
        last->lo = lo;
        last->hi = hi;
      }
    }
    cut->range[2 * win + 1] = last ? int(last - dst) + 1 : 0;
    return true;
  };
  // e shares every one of its windows with itself.
  if (cut->wide)
    each_shared_window<uint32_t>(e, lv, cut->emask, 0, window);
  else
    each_shared_window<uint16_t>(e, lv, cut->emask, 0, window);
  Interval* end = last ? last + 1 : dst;
  end->lo = end->hi = kInf;
  cut->nwin = int(end - dst);
  cut->nwords = wix_words(cut->nwin);
  return cut->nwin;
}

void wcut_self(WinCut* cut, const Train* e, char** cursor, size_t* bytes) {
  Train* d = reinterpret_cast<Train*>(*cursor);
  d->item = e->item;
  d->cnt = e->cnt;
  std::memcpy(d->evts, e->evts, size_t(e->cnt + 1) * sizeof(double));
  // Each window of the level below is made from one or more events of e, in
  // order: an event starts a new window exactly where it does not reach the
  // previous one.
  int nocc = 0;
  const Interval* iv = cut->ivs;
  for (int k = 0; k < e->cnt; ++k) {
    if (k == 0 || e->evts[k] > iv->hi) {
      if (k > 0) ++iv;
      cut->occwin[nocc] = int(iv - cut->ivs);
      cut->occ[nocc++] = k;
    }
  }
  d->size = nocc;
  *cursor = cut->wide ? write_index<uint32_t>(d, cut->nwords, cut->occwin, cut->occ)
                      : write_index<uint16_t>(d, cut->nwords, cut->occwin, cut->occ);
  *bytes += trn_bytes(e->cnt);
}

VSP_POPCOUNT_CLONES
int wcut_train(WinCut* cut, const Train* src, int min, char** cursor, size_t* bytes) {
  return cut->wide ? cut_train<uint32_t>(cut, src, min, cursor, bytes)
                   : cut_train<uint16_t>(cut, src, min, cursor, bytes);
}

int wcut_filter(WinCut* cut, Train** out, Train* const* src, int n, int min, void** cursor,
                size_t* bytes) {
  return cut_array<true>(cut, out, src, n, min, cursor, bytes);
}

int wcut_reduce(WinCut* cut, Train** out, Train* const* src, int n, int min, void** cursor,
                size_t* bytes) {
  return cut_array<false>(cut, out, src, n, min, cursor, bytes);
}

void scut_init(WinCut* cut, int* scratch, uint64_t* words, int maxcnt) {
  const size_t m = size_t(maxcnt) + 2;
  cut->wide = maxcnt >= 65536;
  cut->range = scratch;
  cut->occwin = scratch + 2 * m;
  cut->occ = cut->occwin + m;
  cut->groups = cut->occ + m;
  cut->grp = cut->groups + m;
  cut->gmask = words;
}

const int* scut_groups(const WinCut* cut) { return cut->groups; }

VSP_POPCOUNT_CLONES
int scut_windows(WinCut* cut, const Train* e, const int* from_groups, double w) {
  return cut->wide ? seq_windows<uint32_t>(cut, e, from_groups, w)
                   : seq_windows<uint16_t>(cut, e, from_groups, w);
}

int scut_filter(WinCut* cut, Train** out, Train* const* src, int n, int min, const int* map,
                double w, void** cursor, size_t* bytes) {
  return seq_array<true, false>(cut, out, src, n, min, false, map, nullptr, w, cursor, bytes);
}

int scut_reduce(WinCut* cut, Train** out, Train* const* src, int n, int min, bool before,
                const int* map, Train* const* table, double w, void** cursor, size_t* bytes) {
  return map ? seq_array<false, true>(cut, out, src, n, min, false, map, table, w, cursor, bytes)
             : seq_array<false, false>(cut, out, src, n, min, before, nullptr, nullptr, w, cursor,
                                       bytes);
}
