// Window intersection and train filters: the merge walks on which the
// filtering and repository searches rest.
//
// An interval list is an array of Intervals in ascending order ended by an
// interval whose lo is +inf; every function here writes the end as
// [+inf, +inf], and the filters rely on the end's hi being +inf as well. The
// whole time line is [-inf, +inf] followed by the end.
//
// Two kinds of lists:
//  - item-set lists (trn_isect): disjoint intervals, each starting after
//    the previous one ends;
//  - sequence lists (trn_seqisect): one interval per occurrence, lo the time
//    of its first event and hi of its last, with starts and ends both
//    non-decreasing.
//
// Packed trains: the filters write each output train straight into caller
// memory as a Train record (item, cnt, the kept events, the sentinel; size is
// not set) taking trn_bytes(cnt) bytes, the next record right behind it. The
// memory cursor points at the next free byte and is advanced past every record
// that stays in the output. The caller provides trn_bytes(src->cnt) bytes for
// every non-empty source train src. Nothing here allocates.
#pragma once

#include <cmath>

#include "velspar/data/train.h"

struct Interval {
  double lo;  // start of the interval (time of the first event of an occurrence)
  double hi;  // end of the interval (time of the last event of an occurrence)
};

// How far the window around an event t reaches beyond t - w and t + w on
// each side, so that it holds every u that the support counting takes as
// within the width, |t - u| <= w in double precision. The rounded t - w and
// t + w can miss such an u (1.01 - 1 lies above 0.01), and so can any bound
// closer than the rounding error of that difference: an u below
// t - w - 2 ulp(|t| + w) already fails the test. 4 (|t| + w) 2^-52 also
// covers the rounding of the bound itself; an event the window keeps in
// excess is not within the width of any other and cannot change a support
// counted afterwards.
inline double trn_window_slack(double t, double w) { return (std::fabs(t) + w) * 0x1p-50; }

// Writes into dst the windows [t-w, t+w] around every event t of the train
// that lies in the item-set list src, clipped to the interval holding t and
// merged where they meet. dst must not overlap src. Returns the number of
// events of the train that lie in src.
int trn_isect(Interval* dst, const Interval* src, const Train* train, double w);

// Extends every occurrence [a, c] of the sequence list src by the first event
// b of the train after c, writing [a, b] when b - a <= w; over the whole time
// line every event t gives [t, t]. Returns the number of intervals written.
int trn_seqisect(Interval* dst, const Interval* src, const Train* train, double w);

// Keeps in place the events t with begin <= t <= end; returns the new count.
int trn_filter(Train* train, double begin, double end);

// Writes item and the events of src that lie in the item-set list into dst
// (which needs room for them); returns their number.
int trn_filterx(Train* dst, const Train* src, const Interval* list);

// Writes item and the events of src kept by the sequence rule (some interval
// starts at or before the event, at most w before it; with a nonzero flag
// also an event before the start when the whole occurrence still fits into
// w) into dst; returns their number.
int trn_seqfiltx(Train* dst, const Train* src, const Interval* list, int flag, double w);

// The array filters read the n entries of src (empty entries are skipped and
// leave no gap), write the filtered trains packed at *mem and their
// addresses to out in source order, and return the number of entries
// written. Those that fail (-1) leave *mem unchanged.

// Item-set rule; a train with fewer than min events fails the call.
int tna_filter(Train** out, Train* const* src, int n, const Interval* list, int min, void** mem);
// Item-set rule; a train with fewer than min events is dropped.
int tna_reduce(Train** out, Train* const* src, int n, const Interval* list, int min, void** mem);
// As tna_filter, but an entry i whose item maps to a position j < i reuses
// the output entry j (no filtering, no minimum). map may be null.
int tna_filterx(Train** out, Train* const* src, int n, const Interval* list, int min,
                const int* map, void** mem);
// Sequence rule; a train with fewer than min events fails the call.
int tna_seqfilt(Train** out, Train* const* src, int n, const Interval* list, int min, void** mem,
                double w);
// As tna_seqfilt, with reuse through the item map as in tna_filterx.
int tna_seqfiltx(Train** out, Train* const* src, int n, const Interval* list, int min,
                 const int* map, double w, void** mem);
// Sequence rule (before-start rule with a nonzero flag); a train with fewer
// than min events is dropped.
int tna_seqred(Train** out, Train* const* src, int n, const Interval* list, int min, int flag,
               double w, void** mem);
// As tna_seqred, but an entry whose item maps to j >= 0 takes table[j]
// unfiltered and regardless of the minimum. map may be null.
int tna_seqredx(Train** out, Train* const* src, int n, const Interval* list, int min,
                const int* map, double w, Train* const* table, void** mem);
