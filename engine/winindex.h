// Window index of the projecting searches (filtering and repository
// variants): which windows of a level each cut-down train has events in, so
// that cutting a train down to the windows of an extension visits only the
// windows both share, and a train that cannot keep enough events is dropped
// without being cut. The cuts give exactly the trains of the array filters
// of isect.h, which stay the reference. Internal to the engine.
//
// A level's windows are its item-set list ivs[0..nwin) (disjoint, each
// starting after the previous one ends). An indexed train of a level is a
// packed Train record directly followed by its index:
// - mask: nwords 64-bit words, bit j set when the train has an event in
//   window j; the record's `size` holds popcount(mask);
// - occ: popcount(mask) + 1 offsets, padded to 8 bytes: occ[r] is the
//   position of the train's first event in its r-th occupied window (in
//   ascending window order), occ[popcount] = cnt. Offsets are 16-bit when
//   no train of the search has 65536 events or more, else 32-bit.
// Every event of an indexed train lies in a window of its level. At the
// root level (nwords 0) the one window is the whole time line and the
// trains are the train set's own, without index.
//
// The windows of an extension lie inside the windows of its level and never
// join two of them (the level's windows are apart), so an event of a train
// can only be kept in a window the extension has events in: the popcount of
// the two masks ANDed plus the train's events beyond one per window bounds
// the events it keeps. The cut itself is the item-set rule of tna_filter and
// gives the same events.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/isect.h"
#include "data/train.h"

// One level's windows.
struct WinLevel {
  const Interval* ivs;  // the level's windows, ended by [+inf, +inf]
  int nwords;           // mask words of its trains; 0 at the root
};

// The cut of one level's trains down to the windows of one extension.
// Scratch arrays belong to the level below and are reused for every
// extension; their room is given by wcut_scratch_ints.
struct WinCut {
  WinLevel from;          // the level being extended
  Interval* ivs;          // windows of the extension (the level below)
  int nwin;               // their number, the end not counted
  int nwords;             // mask words of the level below
  const uint64_t* emask;  // item sets: mask of the extension within `from` (none at the root)
  int* range;             // per window (group) W of `from` that the extension makes
                          // windows in: they are ivs[range[2W] .. range[2W+1])
  bool wide;              // 32-bit offsets in occ
  int* occwin;            // scratch: windows occupied by the train being cut
  int* occ;               // scratch: their first event positions
  // Sequence levels only:
  int* groups;  // groups of ivs: groups[0..ngroups]
  int* grp;     // group of each occurrence in ivs
  int ngroups;
  uint64_t* gmask;  // groups of `from` in which the extension made occurrences
};

// The ints of scratch a WinCut needs for levels whose trains hold at most
// maxcnt events (range, occwin and occ).
constexpr size_t wcut_scratch_ints(int maxcnt) { return 4 * (size_t(maxcnt) + 2); }

// Points the scratch arrays of cut into the given ints and chooses the
// offset width for trains of at most maxcnt events.
void wcut_init(WinCut* cut, int* scratch, int maxcnt);

// Mask words for levels of nwin windows.
constexpr int wix_words(int nwin) { return (nwin + 63) / 64; }

// Room for packing, in a level of at most nwords words, indexed trains cut
// from ntrains trains of at most maxcnt events whose records take `records`
// bytes (an offset takes at most a quarter or a half of an event's 8 bytes).
constexpr size_t wix_room(size_t records, size_t ntrains, int nwords, int maxcnt) {
  return records + (maxcnt < 65536 ? records / 4 : records / 2) +
         ntrains * (size_t(nwords) * 8 + 8);
}

// Makes the windows of the extension e (a train of cut->from) in cut->ivs,
// as trn_isect of the level's windows and e with width w does, and the
// range of each window. Returns the number of windows.
int wcut_windows(WinCut* cut, const Train* e, double w);

// Packs the extension e itself, indexed for the level below, at *cursor:
// all its events stay, one or more in every window made from it. Call after
// wcut_windows with the same train; *bytes grows by its trn_bytes.
void wcut_self(WinCut* cut, const Train* e, char** cursor, size_t* bytes);

// Cuts src (a train of cut->from) down to the extension's windows and packs
// it, indexed, at *cursor. Returns the number of kept events, or -1 when the
// bound already shows that fewer than min events stay; the cursor moves past
// the record only when at least min events are kept, and *bytes grows by
// its trn_bytes.
int wcut_train(WinCut* cut, const Train* src, int min, char** cursor, size_t* bytes);

// The array filters on indexed trains: as tna_filter (fail: -1 at the first
// train below min, *cursor unchanged) and tna_reduce (drop); empty source
// entries are skipped.
int wcut_filter(WinCut* cut, Train** out, Train* const* src, int n, int min, void** cursor,
                size_t* bytes);
int wcut_reduce(WinCut* cut, Train** out, Train* const* src, int n, int min, void** cursor,
                size_t* bytes);

// ---- sequence levels ----
//
// A sequence level's windows are its occurrence list ivs[0..nwin) (starts
// and ends non-decreasing). An event t can only be kept for occurrence
// [a, c] when c - t <= w and t - a <= w (the sequence rule and the
// before-start rule both imply it), an interval R of the time line. The
// occurrences are split into groups, runs of consecutive occurrences whose
// intervals R, widened by a few units of rounding, overlap one after the
// other; groups[g] is the first occurrence of group g, groups[ngroups] =
// nwin. Events of different groups can never be kept for one occurrence.
// An indexed train of a sequence level is laid out as above, with groups
// in place of windows: every event lies in the widened R of an occurrence
// of its group (the one it was kept for). An extension only makes
// occurrences from occurrences of the groups it has events in, and a train
// keeps events only in the groups of those; both walks visit only them.

// The ints of scratch a sequence cut needs for levels whose trains hold at
// most maxcnt events, and the 64-bit words.
constexpr size_t scut_scratch_ints(int maxcnt) { return 7 * (size_t(maxcnt) + 2); }
constexpr size_t scut_scratch_words(int maxcnt) { return size_t(wix_words(maxcnt + 1)); }

// Points the scratch arrays of a sequence cut into the given memory.
void scut_init(WinCut* cut, int* scratch, uint64_t* words, int maxcnt);

// The groups of the level below, made by scut_windows (its frame keeps
// them): groups[0..ngroups].
const int* scut_groups(const WinCut* cut);

// Makes the occurrences of the level's pattern extended by e in cut->ivs,
// as trn_seqisect of the level's occurrences (from_groups: their groups)
// and e with width w does, and their groups. Returns the number of
// occurrences.
int scut_windows(WinCut* cut, const Train* e, const int* from_groups, double w);

// The array filters of the sequence rule on indexed trains, as tna_seqfilt
// and tna_seqfiltx (map: null, or reuse as there) and as tna_seqred
// (before: the before-start rule) and tna_seqredx (map not null: lookup in
// table as there); *bytes grows by the trn_bytes of the records packed.
int scut_filter(WinCut* cut, Train** out, Train* const* src, int n, int min, const int* map,
                double w, void** cursor, size_t* bytes);
int scut_reduce(WinCut* cut, Train** out, Train* const* src, int n, int min, bool before,
                const int* map, Train* const* table, double w, void** cursor, size_t* bytes);
