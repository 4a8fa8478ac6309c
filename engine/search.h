// Engine-internal parts shared by the depth-first searches: the projection
// frame of one recursion level, its allocation, the candidate collection of
// the drivers and the interrupt poll. Not for use outside the engine.
//
// Invariants of a ProjFrame (one recursion level of a projecting search):
// - ivs: the windows in which the current pattern occurs, an interval list
//   ended by an interval starting at +inf; room for `nivs` intervals. At the
//   root it is the whole time line (-inf, +inf).
// - trains: the current pattern's trains cut down to ivs, with room for the
//   pattern, its perfect extensions and one tested train.
// - cands: the candidates of this level cut down to ivs.
// - excl: item sets only: the excluded trains cut down to ivs; sequence
//   searches may leave it empty.
// - mem: the block into which this level's cut-down trains are packed (none
//   at the root, whose arrays point at the train set's own trains); memsize
//   is the number of bytes packed there (at the root an upper bound for
//   packing every train), so a child frame needs no more than that.
// - nwords: the mask words of the window index of this level's trains
//   (winindex.h); 0 at the root and wherever the reference cut is used.
//   groups: for an indexed sequence level, where each group of its windows
//   starts in ivs (winindex.h), else none.
// - The header, the interval list, the three pointer arrays and mem are one
//   allocation; a frame is allocated once per level and reused for every
//   candidate of that level.
#pragma once

#include <cstddef>
#include <memory>

#include "data/isect.h"
#include "data/train.h"
#include "foundation/sigint.h"

struct Miner;

struct ProjFrame {
  Train** trains;     // current pattern, then perfect extensions, then one tested train
  Train** cands;      // candidates of this level
  Train** excl;       // excluded trains (item sets)
  void* mem;          // packed cut-down trains of this level, or none at the root
  size_t memsize;     // bytes packed in mem (root: bound for packing all trains)
  Interval* ivs;      // windows of the current pattern
  int nwords;         // mask words of the window index (0: not indexed)
  const int* groups;  // indexed sequence levels: first window of each group
};

// Room of the parts of one frame, in entries (nmem in bytes).
struct FrameRoom {
  size_t nivs;     // intervals, the end interval included
  size_t ntrains;  // entries of trains
  size_t ncands;   // entries of cands
  size_t nexcl;    // entries of excl
  size_t nextra;   // pointer entries behind excl for the driver's own arrays (frame_extra)
  size_t nmem;     // bytes of mem (0: none)
};

// A new frame with the given room in one block; null when memory is short.
// mem is none when nmem is 0; memsize is 0 and ivs uninitialized. Free it
// with frame_delete.
ProjFrame* frame_create(const FrameRoom& room);

// Frees a frame made by frame_create (null is ignored).
void frame_delete(ProjFrame* frame);

// Owns a frame through std::unique_ptr: frees it with frame_delete.
struct ProjFrameDeleter {
  void operator()(ProjFrame* frame) const { frame_delete(frame); }
};
using ProjFramePtr = std::unique_ptr<ProjFrame, ProjFrameDeleter>;

// The scope of one search driver's call: the miner's per-call fields (work
// arrays, first, callback, cmf, cmx) start empty, and whatever the driver
// put there is freed (first, the repositories) and emptied again when the
// driver returns, by whichever path.
class SearchScope {
 public:
  explicit SearchScope(Miner* m);
  ~SearchScope();
  SearchScope(const SearchScope&) = delete;
  SearchScope& operator=(const SearchScope&) = delete;

 private:
  Miner* m_;
};

// The nextra pointer entries that frame_create placed right behind excl
// (a root frame holds the driver's work arrays there).
inline void** frame_extra(ProjFrame* frame, const FrameRoom& room) {
  return reinterpret_cast<void**>(frame->excl + room.nexcl);
}

// Sets ivs to the whole time line: (-inf, +inf) followed by the end.
void frame_timeline(ProjFrame* frame);

// The bytes that bound packing every train of the set: (4n + total) * 8,
// with n the number of slots.
size_t frame_rootmem(const TrainSet* tns);

// Writes every non-empty train with at least supp events into cands, in
// slot order; returns their number and sets *maxcnt to the largest event
// count among them (0 without candidates).
int collect_cands(const TrainSet* tns, int supp, Train** cands, int* maxcnt);

// True when no search is possible: no slot, or no train with supp events.
bool nothing_to_mine(const Miner* m);

// Test-only switch of the calling thread: the projecting searches cut their
// trains with the plain merge walks of isect.h instead of the window index,
// the reference that the indexed searches must match line for line.
void search_set_reference(bool on);
bool search_reference();

// Interrupt poll of a recursive search step: nonzero when the search must
// end with -1. Only the pattern-spectrum program's build of the engine
// (VSP_POLL_INTERRUPT) polls; the miner's build never stops. Internal linkage,
// because the two builds of the engine differ here.
static inline int search_aborted() {
#if VSP_POLL_INTERRUPT
  return sig_aborted();
#else
  return 0;
#endif
}
