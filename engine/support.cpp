// Support counting (see support.h for the conventions of trains and read
// positions). The two-train and two-element cases have paths of their own;
// item sets find the earliest current event by a linear scan up to fourteen
// trains and through a heap formed by `iters` from fifteen on.
#include "engine/support.h"

#include <cfloat>
#include <cmath>

#include "data/train.h"

namespace {

constexpr int kHeapFrom = 15;  // fewest trains for which the heap pays off

bool sentinel(double e) { return e > DBL_MAX; }

// Moves a read position on past time x: at least one event, then on while the
// event is at most x. The sentinel stops it.
const double* past(const double* p, double x) {
  do ++p;
  while (*p <= x);
  return p;
}

// Moves a train whose current event lies more than `width` before the latest
// current event `latest` on, one event at a time, raising `latest` as it
// goes, until the event is in the window (or the sentinel is reached, which
// makes `latest` the sentinel). The scan would move this train again and
// again anyway: a train out of the window stays out of it while others move,
// since `latest` only grows, so the order of these moves and thus the count
// do not depend on moving it now.
const double* catch_up(const double* p, double& latest, double width) {
  do {
    ++p;
    if (*p > latest) latest = *p;
  } while (!sentinel(latest) && latest - *p > width);
  return p;
}

// After an occurrence whose latest event is `latest`, every read position
// moves on; returns the latest of the old and the new current events.
double advance_all(const double** it, int k, bool disjoint, double latest) {
  double x = latest;
  for (int i = 0; i < k; ++i) {
    it[i] = disjoint ? past(it[i], x) : it[i] + 1;
    if (*it[i] > latest) latest = *it[i];
  }
  return latest;
}

// Starts every read position at its train's first event; returns the latest
// first event (the sentinel if some train has no events).
double start_all(Train* const* trains, int k, const double** it) {
  double latest = -HUGE_VAL;
  for (int i = 0; i < k; ++i) {
    it[i] = trains[i]->evts;
    if (*it[i] > latest) latest = *it[i];
  }
  return latest;
}

int support2(Train* const* trains, double w, bool disjoint) {
  const double* p = trains[0]->evts;
  const double* q = trains[1]->evts;
  double width = std::fabs(w);
  if (sentinel(*p)) return 0;
  int n = 0;
  while (!sentinel(*q)) {
    double d = *p - *q;
    if (std::fabs(d) > width) {
      if (d > 0)
        ++q;
      else
        ++p;
    } else {
      ++n;
      if (!disjoint) {
        ++p;
        ++q;
      } else if (d <= 0) {  // the later train moves by one event only
        p = past(p, *q);
        ++q;
      } else {
        q = past(q, *p);
        ++p;
      }
    }
    if (sentinel(*p)) return n;
  }
  return n;
}

int support_linear(Train* const* trains, int k, const double** it, double w, bool disjoint) {
  double width = std::fabs(w);
  double latest = start_all(trains, k, it);
  if (sentinel(latest)) return 0;
  int n = 0;
  for (;;) {
    int imin = 0;  // among equal events the lowest index wins
    for (int i = 1; i < k; ++i)
      if (*it[i] < *it[imin]) imin = i;
    if (latest - *it[imin] > width) {
      it[imin] = catch_up(it[imin], latest, width);
    } else {
      ++n;
      latest = advance_all(it, k, disjoint, latest);
    }
    if (sentinel(latest)) return n;
  }
}

void build_heap(const double** heap, int k) {
  for (int i = k / 2 - 1; i >= 0; --i) sift(heap, i, k - 1);
}

int support_heap(Train* const* trains, int k, const double** heap, double w, bool disjoint) {
  double width = std::fabs(w);
  double latest = start_all(trains, k, heap);
  if (sentinel(latest)) return 0;
  build_heap(heap, k);
  int n = 0;
  for (;;) {
    if (latest - *heap[0] > width) {
      heap[0] = catch_up(heap[0], latest, width);
      if (sentinel(latest)) return n;
      sift(heap, 0, k - 1);
    } else {
      ++n;
      latest = advance_all(heap, k, disjoint, latest);
      if (sentinel(latest)) return n;
      build_heap(heap, k);
    }
  }
}

int seqsupp2(Train* const* trains, double w, bool disjoint) {
  const double* p = trains[0]->evts;
  const double* q = trains[1]->evts;
  double width = std::fabs(w);
  if (sentinel(*p)) return 0;
  int n = 0;
  while (!sentinel(*q)) {
    double d = *q - *p;
    if (d > 0) {
      if (d <= width) {
        ++n;
        p = disjoint ? past(p, *q) : p + 1;
        ++q;
      } else {
        ++p;
      }
    } else {
      ++q;
    }
    if (sentinel(*p)) return n;
  }
  return n;
}

int seqsupp_general(Train* const* trains, int k, const double** it, double w, bool disjoint) {
  double width = std::fabs(w);
  for (int i = 0; i < k; ++i) it[i] = trains[i]->evts;
  if (sentinel(*it[0])) return 0;
  int n = 0;
  for (;;) {
    // Each element's read position moves to its first event strictly after
    // the previous element's current event.
    double prev = *it[0];
    for (int i = 1; i < k; ++i) {
      while (*it[i] <= prev) ++it[i];
      prev = *it[i];
      if (sentinel(prev)) return n;
    }
    if (*it[k - 1] - *it[0] <= width) {
      ++n;
      double x = *it[k - 1];  // the occurrence's latest event
      for (int i = 0; i < k; ++i) it[i] = disjoint ? past(it[i], x) : it[i] + 1;
    } else {
      ++it[0];
    }
    if (sentinel(*it[0])) return n;
  }
}

}  // namespace

void sift(const double** heap, int i, int last) {
  int c = 2 * i + 1;
  if (c > last) return;
  const double* elem = heap[i];
  double v = *elem;
  for (;;) {
    if (c < last && *heap[c + 1] < *heap[c]) ++c;  // equal children: the left one
    if (v <= *heap[c]) break;                      // an equal child does not rise
    heap[i] = heap[c];
    i = c;
    c = 2 * i + 1;
    if (c > last) break;
  }
  heap[i] = elem;
}

int support(Train* const* trains, int k, const double** iters, double w) {
  if (k < 2) return trains[0]->cnt;
  bool disjoint = w < 0;  // -0.0 is not below zero: independent set support
  if (k == 2) return support2(trains, w, disjoint);
  if (k < kHeapFrom) return support_linear(trains, k, iters, w, disjoint);
  return support_heap(trains, k, iters, w, disjoint);
}

int seqsupp(Train* const* trains, int k, const double** iters, double w) {
  if (k < 2) return trains[0]->cnt;
  bool disjoint = w < 0;
  if (k == 2) return seqsupp2(trains, w, disjoint);
  return seqsupp_general(trains, k, iters, w, disjoint);
}
