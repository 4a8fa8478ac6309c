// Window intersection and train filters. Every walk here runs over events
// and intervals that both ascend; an event loop stops at the train's +inf
// sentinel, an interval loop at the end interval (lo = +inf), so neither
// needs a bound test.
#include "data/isect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double kInf = HUGE_VAL;

inline bool is_end(const Interval* iv) { return !(iv->lo <= DBL_MAX); }

inline Interval* write_end(Interval* dst) {
  dst->lo = dst->hi = kInf;
  return dst;
}

// Item-set rule: t passes when it lies in an interval of the list.
struct ItemSetRule {
  double* operator()(double* out, const double* e, const Interval* iv) const {
    for (double t; (t = *e) <= DBL_MAX; ++e) {
      while (iv->hi < t) ++iv;  // the end's hi is +inf: the skip stops there
      if (is_end(iv)) break;
      if (t >= iv->lo) *out++ = t;
    }
    return out;
  }
};

// Sequence rule: t passes when an occurrence starts at or before it, at most
// w earlier; with the before-start rule also when the occurrence with t
// prepended still fits into w. Ends ascend with the starts, so the current
// interval has the smallest end left and no later one can admit t instead.
struct SequenceRule {
  double w;
  bool before;
  double* operator()(double* out, const double* e, const Interval* iv) const {
    for (double t; (t = *e) <= DBL_MAX; ++e) {
      while (t - iv->lo > w) ++iv;  // t - (+inf) is -inf: stops at the end
      if (is_end(iv)) break;
      if (t >= iv->lo || (before && iv->hi - t <= w)) *out++ = t;
    }
    return out;
  }
};

// Filters src into the train record at dst; returns the kept event count.
template <class Rule>
int filter_into(Train* dst, const Train* src, const Interval* list, const Rule& rule) {
  double* end = rule(dst->evts, src->evts, list);
  *end = kInf;
  dst->item = src->item;
  dst->cnt = static_cast<int>(end - dst->evts);
  return dst->cnt;
}

enum class Short { Fail, Drop };  // what a train below the minimum does

// What an entry of the item map stands for.
enum class MapUse {
  Reuse,   // j < i: the output entry j (an item repeated in a sequence)
  Lookup,  // j >= 0: table[j], an already filtered train of the pattern
};

template <Short S, MapUse U, class Rule>
int filter_array(Train** out, Train* const* src, int n, const Interval* list, int min,
                 const int* map, Train* const* table, void** mem, const Rule& rule) {
  char* p = static_cast<char*>(*mem);
  int k = 0;
  for (int i = 0; i < n; ++i) {
    const Train* s = src[i];
    if (!s) continue;
    if (map) {
      const int j = map[s->item];
      if constexpr (U == MapUse::Reuse) {
        if (j >= 0 && j < i && j < k) {
          out[k++] = out[j];
          continue;
        }
      } else {
        if (j >= 0) {
          out[k++] = table[j];
          continue;
        }
      }
    }
    auto* d = reinterpret_cast<Train*>(p);
    if (filter_into(d, s, list, rule) < min) {
      if constexpr (S == Short::Fail) return -1;
      continue;  // dropped: the next train overwrites its space
    }
    out[k++] = d;
    p += trn_bytes(d->cnt);
  }
  *mem = p;
  return k;
}

}  // namespace

int trn_isect(Interval* dst, const Interval* src, const Train* train, double w) {
  int n = 0;
  if (is_end(src) || train->cnt <= 0) {
    write_end(dst);
    return 0;
  }
  Interval* last = nullptr;  // interval written last
  const Interval* iv = src;
  for (const double* e = train->evts; *e <= DBL_MAX; ++e) {
    const double t = *e;
    while (iv->hi < t) ++iv;
    if (is_end(iv)) break;
    if (t < iv->lo) continue;
    ++n;
    const double slack = trn_window_slack(t, w);
    const double lo = std::max(iv->lo, (t - w) - slack);
    const double hi = std::min(iv->hi, (t + w) + slack);
    if (last && lo <= last->hi) {
      last->hi = hi;
    } else {
      last = last ? last + 1 : dst;
      last->lo = lo;
      last->hi = hi;
    }
  }
  write_end(last ? last + 1 : dst);
  return n;
}

int trn_seqisect(Interval* dst, const Interval* src, const Train* train, double w) {
  if (is_end(src) || train->cnt <= 0) {
    write_end(dst);
    return 0;
  }
  Interval* d = dst;
  if (src->lo == -kInf && src->hi == kInf) {
    for (const double* e = train->evts; *e <= DBL_MAX; ++e) {
      d->lo = d->hi = *e;
      ++d;
    }
  } else {
    // The ends ascend, so the search for the next event never moves back.
    const double* e = train->evts;
    for (const Interval* iv = src; !is_end(iv); ++iv) {
      while (*e <= iv->hi) ++e;  // the sentinel is above every end
      if (*e - iv->lo <= w) {
        d->lo = iv->lo;
        d->hi = *e;
        ++d;
      }
    }
  }
  write_end(d);
  return static_cast<int>(d - dst);
}

int trn_filter(Train* train, double begin, double end) {
  double* out = train->evts;
  for (const double* e = train->evts; *e <= DBL_MAX; ++e)
    if (*e >= begin && *e <= end) *out++ = *e;
  *out = kInf;
  train->cnt = static_cast<int>(out - train->evts);
  return train->cnt;
}

int trn_filterx(Train* dst, const Train* src, const Interval* list) {
  return filter_into(dst, src, list, ItemSetRule{});
}

int trn_seqfiltx(Train* dst, const Train* src, const Interval* list, int flag, double w) {
  return filter_into(dst, src, list, SequenceRule{w, flag != 0});
}

int tna_filter(Train** out, Train* const* src, int n, const Interval* list, int min, void** mem) {
  return filter_array<Short::Fail, MapUse::Reuse>(out, src, n, list, min, nullptr, nullptr, mem,
                                                  ItemSetRule{});
}

int tna_reduce(Train** out, Train* const* src, int n, const Interval* list, int min, void** mem) {
  return filter_array<Short::Drop, MapUse::Reuse>(out, src, n, list, min, nullptr, nullptr, mem,
                                                  ItemSetRule{});
}

int tna_filterx(Train** out, Train* const* src, int n, const Interval* list, int min,
                const int* map, void** mem) {
  return filter_array<Short::Fail, MapUse::Reuse>(out, src, n, list, min, map, nullptr, mem,
                                                  ItemSetRule{});
}

int tna_seqfilt(Train** out, Train* const* src, int n, const Interval* list, int min, void** mem,
                double w) {
  return filter_array<Short::Fail, MapUse::Reuse>(out, src, n, list, min, nullptr, nullptr, mem,
                                                  SequenceRule{w, false});
}

int tna_seqfiltx(Train** out, Train* const* src, int n, const Interval* list, int min,
                 const int* map, double w, void** mem) {
  return filter_array<Short::Fail, MapUse::Reuse>(out, src, n, list, min, map, nullptr, mem,
                                                  SequenceRule{w, false});
}

int tna_seqred(Train** out, Train* const* src, int n, const Interval* list, int min, int flag,
               double w, void** mem) {
  return filter_array<Short::Drop, MapUse::Reuse>(out, src, n, list, min, nullptr, nullptr, mem,
                                                  SequenceRule{w, flag != 0});
}

int tna_seqredx(Train** out, Train* const* src, int n, const Interval* list, int min,
                const int* map, double w, Train* const* table, void** mem) {
  return filter_array<Short::Drop, MapUse::Lookup>(out, src, n, list, min, map, table, mem,
                                                   SequenceRule{w, false});
}
