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
#include <memory>

struct TabRead;
struct ItemBase;

struct Train {
  int item;       // item identifier; equals the train's slot in its set
  int size;       // capacity in events (not set in packed trains)
  int cnt;        // number of events
  double evts[];  // cnt events, then the sentinel
};

// The events start right behind the header and stay 8-byte aligned, so
// packed records can follow each other without padding.
static_assert(offsetof(Train, evts) == sizeof(Train));
static_assert(sizeof(Train) % alignof(double) == 0);

struct TrainSet {
  ItemBase* base;   // the item base whose identifiers index the slots
  int max;          // largest event count of one train (an upper bound after filtering)
  size_t total;     // total number of events of all trains
  double tmin;      // cached earliest event; +inf = not computed
  double tmax;      // cached latest event; -inf = not computed
  double seqwidth;  // width for which seqmax holds; 0 = nothing cached
  int seqmax;       // cached largest number of events in one window
  int cnt;          // slots in use: one more than the largest item with a train;
                    // after tns_read at least the number of items of the base
  int size;         // capacity of the slot array
  Train** trns;     // slot i holds the train of item i, or is empty (null)
  double* points;   // pooled events ended by +inf, or null = not built
  void* cursors;    // cursor cache of the blocked item permutation generator
                    // (allocated with std::malloc, freed with the set)
  int err;          // error code of the last read (0 after create)
  TabRead* trd;     // reader of the last read, borrowed; null after create
};

// Record layouts of a train file.
enum TrainReadMode {
  TrainReadNamed = 0,     // one train per record: item name, then its times
  TrainReadUnnamed = 1,   // one train per record: times only, named by number
  TrainReadItemTime = 2,  // one event per record: item name, then time
  TrainReadTimeItem = 3,  // one event per record: time, then item name
};

// Error codes of the train set's reader (the messages of tns_errmsg).
enum TrainError {
  TrnErrNone = 0,
  TrnErrNoMemory = -1,
  TrnErrFileRead = -3,
  TrnErrNameTooLong = -31,
  TrnErrNulByte = -33,  // a NUL byte in a name or a time
  TrnErrItemExpected = -16,
  TrnErrDuplicateItem = -18,
  TrnErrNumberExpected = -20,
  TrnErrFieldCount = -22,
};

// Bytes of a train record with n events and the sentinel.
constexpr size_t trn_bytes(int n) {
  return sizeof(Train) + (static_cast<size_t>(n) + 1) * sizeof(double);
}

// ---- trains ----

// A new train of item with capacity n; with evts, its n events are copied
// (cnt = n), without, cnt = 0. Null when memory is short. The caller owns it
// until it hands it to tns_add.
Train* trn_create(int item, const double* evts, int n);
// Frees a train made by trn_create, trn_resize or trn_clone.
void trn_delete(Train* train);

// Owns a Train through std::unique_ptr: deletes it.
struct TrainDeleter {
  void operator()(Train* p) const { trn_delete(p); }
};
using TrainPtr = std::unique_ptr<Train, TrainDeleter>;
// The train with capacity n: the same train if unchanged, else reallocated
// (null on failure, the old train then still valid). A capacity below cnt
// cuts the events to it.
Train* trn_resize(Train* train, int n);
// A new train of capacity cnt with the item and events of train; null when
// memory is short.
Train* trn_clone(const Train* train);
// Copies item, count, events and sentinel of src into dst, which must have
// room for them; dst keeps its capacity.
void trn_copy(Train* dst, const Train* src);
// Appends an event; 0, or -1 when the train is full.
int trn_add(Train* train, double t);
// Array comparators over train pointers: by item ascending (null sorts
// last), by event count ascending (null sorts first). Ties give 0.
int trn_cmp(const void* a, const void* b, void* data);
int trn_cmpsz(const void* a, const void* b, void* data);

// ---- train sets ----

// An empty set over base; without a base one is made with ib_create(0, 0).
// Null when memory is short (a base made here is then freed).
TrainSet* tns_create(ItemBase* base);
// The base flag of tns_delete.
inline constexpr int TnsKeepBase = 0;    // the item base stays with its owner
inline constexpr int TnsDeleteBase = 1;  // the item base goes with the set

// Frees the caches, every train, the slot array and the record; with a
// nonzero flag also the item base.
void tns_delete(TrainSet* set, int flag);

// Owns a TrainSet through std::unique_ptr: deletes it with its item base,
// unless the deleter is made with TnsKeepBase.
struct TrainSetDeleter {
  int flag = TnsDeleteBase;
  void operator()(TrainSet* p) const { tns_delete(p, flag); }
};
using TrainSetPtr = std::unique_ptr<TrainSet, TrainSetDeleter>;
// An empty structure copy: same base, max, total and slots; every train of
// the source has a counterpart with room for its events and no event.
// Null when memory is short.
TrainSet* clone(const TrainSet* set);
// A full copy sharing the item base; null when memory is short.
TrainSet* tns_clone(const TrainSet* set);
// Copies the events of every train of src into the same slot of dst, a
// structure copy of src; drops dst's pooled events and window maximum and
// takes src's tmin and tmax. Returns dst.
TrainSet* tns_copy(TrainSet* dst, const TrainSet* src);
// The earliest / latest event (+inf / -inf without events), recomputed
// when not cached or when force is nonzero.
double tns_min(TrainSet* set, int force);
double tns_max(TrainSet* set, int force);
// The largest number of events of all trains that lie in one window
// [t, t + |w|] starting at an event t; the trains must be sorted. Cached for
// the width; a width of 0 gives cnt and leaves the cache alone. -1 when
// memory is short.
int tns_maxseq(TrainSet* set, double w);
// Puts train into the slot of its item; 0, -1 when memory is short, -2 when
// the slot holds a train (the train then stays with the caller). On success
// the set owns the train.
int tns_add(TrainSet* set, Train* train);
// Directions of tns_sort and tns_recode.
inline constexpr int TnsAscending = 1;
inline constexpr int TnsDescending = -1;
inline constexpr int TnsRecodeAscending = 1;    // by ascending event count
inline constexpr int TnsRecodeKeepOrder = 0;    // the items keep their order
inline constexpr int TnsRecodeDescending = -1;  // by descending event count

// Sorts the events of every train, ascending for dir >= 0, else descending.
void tns_sort(TrainSet* set, int dir);
// Keeps in every train only the events t with begin <= t <= end.
void tns_filter(TrainSet* set, double begin, double end);
// Drops every value cached for the set's events (earliest and latest event,
// window maximum, pooled events). Every change of the events calls it; so
// must a caller that writes events into the trains itself.
void tns_dropcache(TrainSet* set);
// Renumbers the items by the event counts of their trains (dir -1:
// descending, 1: ascending, 0: unchanged order; with dir <= 0 items without
// a train are removed) and moves every train to its new slot. 0, or -1 when
// memory is short.
int tns_recode(TrainSet* set, int dir);
// The pooled events of all trains in slot order, ended by +inf; built once
// and owned by the set. Null when memory is short.
double* tns_points(TrainSet* set);
// Reads a train file in layout mode from an opened reader, skipping a
// byte-order mark at the start of the input; an item name longer than the
// reader keeps and a NUL byte in any field are errors. Afterwards every
// item of the base has a slot (an empty one where it has no events, as for
// an item of a selection that the file does not name), also after an
// error. 1 after a train layout, 0 after a pair layout, a negative
// TrainError otherwise (also in err). The reader must outlive any
// tns_errmsg about this read.
int tns_read(TrainSet* set, TabRead* reader, int mode);
// The message of err, positioned for input errors, written into buf of size
// bytes (without buf into a module buffer overwritten by the next call).
// Returns the buffer.
const char* tns_errmsg(TrainSet* set, char* buf, size_t size);

// An event time from the len bytes at text (text[len] must be a NUL): true
// when strtod converts all of them (at least one) to a finite value, which
// is then stored in *t. tns_time is the reader's fast path; tns_time_ref
// is strtod alone, the reference that it must equal bit for bit.
bool tns_time(const char* text, size_t len, double* t);
bool tns_time_ref(const char* text, size_t len, double* t);
