// The miner: one instance of the mining engine.
//
// A Miner holds the parameters of one kind of search and the train set and
// reporter it works with. It has no state outside itself, so miners of
// different threads never interfere.
//
// Invariants of the record:
// - target: the pattern kind bits (TargetPermutations, TargetSequences; none
//   of them means item sets) ORed with exactly one subtype in the low byte:
//   TargetFrequent, TargetClosed or TargetMaximal; a closed or maximal
//   partial permutation or general sequence may also carry TargetAppendOnly.
// - width: the window width as given; zero or positive (-0.0 included)
//   selects maximum independent set support, negative the non-overlapping
//   minimal windows support; its absolute value is the width.
// - supp: the minimum support, in [1, INT_MAX].
// - zmin, zmax, algo, mode: as given; they are handed on to the reporter and
//   select the search.
// - tns, reporter: borrowed; the miner owns them only when it is deleted with
//   its flag set.
// - pexsupp, maxcnt, the work arrays (iters, pex, xstack, first), callback,
//   cmf and cmx belong to one call of vsp_mine: the search sets them up and
//   frees them before it returns, so between calls they are not read.
#pragma once

#include <climits>
#include <memory>

struct Train;
struct TrainSet;
struct ItemSetReporter;
struct PatternFilter;
struct SeqTreeChain;

// Pattern target word: kind bits above the low byte, subtype in it.
inline constexpr int TargetItemSets = 0x000;
inline constexpr int TargetPermutations = 0x100;  // items at most once, ordered
inline constexpr int TargetSequences = 0x200;     // items may repeat, ordered
inline constexpr int TargetFrequent = 0;
inline constexpr int TargetClosed = 1;
inline constexpr int TargetMaximal = 2;
inline constexpr int TargetAppendOnly = 4;  // closed/maximal w.r.t. appending items

// Search variants.
inline constexpr int VariantBasic = 0;
inline constexpr int VariantFilter = 1;
inline constexpr int VariantRepository = 2;

// The letters of the programs' command lines: pattern kind (-T), subtype
// (-t) and search variant (-A). Each returns -1 for a letter that names
// none. Subtypes 'b' and 'l' are the append-only closed and maximal ones;
// variant 0 (no letter given) is the repository search for item sets and
// the filtering search for ordered patterns.
constexpr int vsp_kind_letter(char c) {
  switch (c) {
    case 'i':
      return TargetItemSets;
    case 'p':
      return TargetPermutations;
    case 's':
      return TargetSequences;
    default:
      return -1;
  }
}

constexpr int vsp_subtype_letter(char c) {
  switch (c) {
    case 's':
    case 'f':
      return TargetFrequent;
    case 'c':
      return TargetClosed;
    case 'm':
      return TargetMaximal;
    case 'b':
      return TargetClosed | TargetAppendOnly;
    case 'l':
      return TargetMaximal | TargetAppendOnly;
    default:
      return -1;
  }
}

constexpr int vsp_variant_letter(char c, int kind) {
  switch (c) {
    case 0:
      return (kind == TargetItemSets) ? VariantRepository : VariantFilter;
    case 'b':
      return VariantBasic;
    case 'f':
      return VariantFilter;
    case 'r':
      return VariantRepository;
    default:
      return -1;
  }
}

// Mode flags (bits not listed here are ignored).
inline constexpr int MinerPrunePex = 0x20;    // support equal to the set's: perfect extension
inline constexpr int MinerSortTrains = 0x40;  // filtering item-set search re-sorts candidates
inline constexpr int RepoTreeChain = 0x100;   // sequence repository: prefix tree chain
inline constexpr int RepoSingleTree = 0x200;  // sequence repository: one prefix tree
inline constexpr int RepoList = 0x400;        // list/array repository; wins over the others
inline constexpr int MinerVerbose = INT_MIN;  // progress messages on standard error (top bit)

struct Miner;

// How a search hands a closed or maximal candidate to a repository of the
// engine: the miner and the largest support of a frequent extension (or -1);
// negative on failure.
using MinerRepoFunc = int (*)(Miner* m, int maxext);

struct Miner {
  int target;                 // kind bits | subtype
  double width;               // signed window width
  int supp;                   // minimum support, at least 1
  int zmin;                   // minimum pattern size
  int zmax;                   // maximum pattern size
  int algo;                   // search variant
  int mode;                   // mode flags
  TrainSet* tns;              // trains being mined
  ItemSetReporter* reporter;  // receiver of found patterns
  int pexsupp;                // support of the current set with all its perfect extensions
  int maxcnt;                 // largest event count of a train in the search
  const double** iters;       // one read position per pattern element
  Train** pex;                // perfect extensions of the current level
  Train** xstack;             // excluded trains / sequence copy for closedness tests
  int* first;                 // per item: first position in the current sequence, or -1
  MinerRepoFunc callback;     // hands candidates to cmf or cmx; null: straight to the reporter
  PatternFilter* cmf;         // list/array repository of the running search
  SeqTreeChain* cmx;          // prefix-tree repository of the running sequence search
};

// Creates a miner for the given target, size range, variant, mode flags,
// signed window width and minimum support. The subtype is reduced to the
// strongest of maximal, closed, frequent (keeping the append-only bit for
// closed and maximal ordered patterns only); the support is clamped to
// [1, INT_MAX] and truncated. Returns null when memory is short; the caller
// owns the miner and frees it with vsp_delete.
Miner* vsp_create(int target, int zmin, int zmax, int variant, int mode, double width, double supp);

// The flag of vsp_delete.
inline constexpr int MinerKeepData = 0;    // reporter and trains stay with their owner
inline constexpr int MinerDeleteData = 1;  // reporter, trains and item base go with the miner

// Frees the miner. A nonzero flag is for a miner that owns its reporter and
// train set (and through it the item base), which are then deleted first.
void vsp_delete(Miner* m, int flag);

// Owns a Miner through std::unique_ptr: deletes it alone, unless the deleter is
// made with MinerDeleteData.
struct MinerDeleter {
  int flag = MinerKeepData;
  void operator()(Miner* p) const { vsp_delete(p, flag); }
};
using MinerPtr = std::unique_ptr<Miner, MinerDeleter>;

// The flags of vsp_data.
inline constexpr int MinerRecodeItems = 0;    // the repository variant renumbers the items
inline constexpr int MinerKeepItemCodes = 1;  // the items keep their numbers

// Attaches the trains and prepares them for mining: sorts every train's
// events and, for the repository variant unless MinerKeepItemCodes is set,
// renumbers the items by descending event count. Returns 0.
int vsp_data(Miner* m, TrainSet* tns, int flags);

// Attaches the reporter and hands it the support and size limits and the
// target. Returns 0, or -1 when the reporter cannot set up its target.
int vsp_report(Miner* m, ItemSetReporter* reporter);

// Runs the search chosen by variant and pattern kind. Returns 0, or -1 when
// it failed (memory, reporter or repository); the miner stays usable.
int vsp_mine(Miner* m);
