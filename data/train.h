// Trains and train sets: the event times of every item of a run.
//
// A Train is one allocation: this header followed by `size` event times and
// one positive-infinity sentinel after the last event (at evts[cnt]). Every
// scan over a train runs while the value is at most DBL_MAX, so it stops at
// the sentinel without a bound test. Event times are finite; once sorted
// they ascend, ties allowed.
//
// A TrainSet holds the trains of a run indexed by item identifier. A slot
// without a train is empty, and every operation over the trains skips empty
// slots. The cached values (tmin, tmax, seqwidth/seqmax, points) hold only
// for the events they were computed from; any operation that changes the
// events drops them all.
#pragma once

#include <cstddef>

struct TabRead;
struct ItemBase;

struct Train {
  int item;       // item identifier; equals the train's slot in its set
  int size;       // capacity in events (not set in packed trains)
  int cnt;        // number of events
  double evts[];  // cnt events, then the sentinel
};

struct TrainSet {
  ItemBase* base;   // the item base whose identifiers index the slots
  int max;          // largest event count of one train (an upper bound after filtering)
  size_t total;     // total number of events of all trains
  double tmin;      // cached earliest event; +inf = not computed
  double tmax;      // cached latest event; -inf = not computed
  double seqwidth;  // width for which seqmax holds; 0 = nothing cached
  int seqmax;       // cached largest number of events in one window
  int cnt;          // slots in use: one more than the largest item with a train
  int size;         // capacity of the slot array
  Train** trns;     // slot i holds the train of item i, or is empty (null)
  double* points;   // pooled events ended by +inf, or null = not built
  void* cursors;    // cursor cache of the blocked item permutation generator
  int err;          // error code of the last read (0 after create)
  TabRead* trd;     // reader of the last read, borrowed; null after create
};
