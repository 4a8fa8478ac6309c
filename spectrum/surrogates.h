// Surrogate data: randomized copies of a set of event trains that keep some
// of their structure and destroy the fine coordination between trains.
//
// Every generator over whole sets has the signature SurrogateGenerator:
// (source, rng, result or null, range start beg, range end end, parameter).
// Given no result set, a generator makes one as an empty structure copy of
// the source (the identity makes a full copy); given one, it overwrites that
// set's trains; given the source itself, it works in place. A result set
// must be a structure copy of the source: the same slots, each train with
// room for the source train's events. Invariants of every result:
//   - each train has exactly the event count (and item) of the source train
//     in the same slot, so the total number of events is the source's;
//   - a slot that is empty in the source stays empty and is never touched;
//   - the events are not sorted (the miner's preparation sorts them);
//   - its cached values (earliest and latest event, window maximum, pooled
//     events) are dropped, since they no longer hold for the new events.
// Displaced times are wrapped circularly into the range [beg, end): with
// len = end - beg (or 1 when that is not positive), wrap(t) is
// r + beg for r >= 0 and r + end for r < 0, where r = fmod(t - beg, len).
//
// Random numbers are drawn from the caller's Rng in a fixed order (trains in
// slot order, events in their stored order), so a seed determines the
// surrogate. A displacement comes from the Rng's density and draws nothing
// when the density's width is 0.
#pragma once

#include <cstddef>

#include "velspar/data/train.h"
#include "velspar/spectrum/random.h"

// Surrogate method codes; 0 to 6 index sur_tab.
enum SurMethod : int {
  SurEstimate = -1,  // no surrogates: estimation from a probability model
  SurIdent = 0,      // the data itself
  SurRandom = 1,     // event time randomization
  SurDither = 2,     // event dithering
  SurShift = 3,      // train shifting
  SurKernest = 4,    // sampling from a kernel estimate
  SurPermute = 5,    // dithered item permutation
  SurPermblk = 6,    // dithered blocked item permutations
};

// A generator over whole sets. Returns the result set (dst when given,
// otherwise a new set the caller owns and frees with tns_delete(set, TnsKeepBase)),
// or null when memory is short (tns_permblk also for a block size that
// sur_blkok refuses); a new set is then freed again, a given one is left
// unchanged.
using SurrogateGenerator = TrainSet*(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end,
                                     double blk);

// The seven generators, indexed by SurMethod.
extern SurrogateGenerator* const sur_tab[7];

// Whether blocks of size blk can be swept over times in [lo, hi]: blk is
// positive and t + blk > t for every double t of magnitude up to the larger
// of |lo| and |hi|. Otherwise the block end would stop before the last
// event (0, negative, NaN, or below the spacing of the times there).
bool sur_blkok(double blk, double lo, double hi);

// The first block end above t of the sweep of tns_permblk from the block
// end f: the first of f + blk, (f + blk) + blk, ... (each a rounded
// addition) that exceeds t. The ends at or below t close blocks without
// events, and within one binade of the doubles they advance by one fixed
// step, so they are counted ahead there instead of added one by one: the
// cost grows with the number of binades between f and t, not with
// (t - f) / blk. Needs t below infinity and sur_blkok(blk, f, t)
// (otherwise it may not end).
// When steps is not null, *steps grows by the number of ends computed (one
// per addition, one per jump over a binade's ends).
double sur_blkend(double f, double blk, double t, size_t* steps);

// ---- whole sets ----

// dst when given, unchanged; otherwise a new full copy of src. Draws
// nothing.
TrainSet* tns_ident(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double blk);
// Every event := beg + u * len, one uniform per event.
TrainSet* tns_random(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double blk);
// Every event := wrap(event + d), one displacement per event.
TrainSet* tns_dither(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double blk);
// Every event of a train := wrap(event + d), one displacement per train
// (also per train without events).
TrainSet* tns_shift(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double blk);
// Every event := wrap(pool[g] + d) with g = floor(total * u) over the
// source's pooled events (tns_points, built on the source when missing):
// per event a uniform, then a displacement.
TrainSet* tns_kernest(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double blk);
// All events of all trains are shuffled over the trains (total - 1
// uniforms), then dealt out in slot order, each dithered (one displacement
// per event).
TrainSet* tns_permute(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double blk);
// As tns_permute, but events change trains only within blocks
// [beg + k blk, beg + (k+1) blk) of the sorted events: per block its
// shuffle's uniforms, then its displacements. The source's trains must be
// sorted ascending. A block size that does not move the block end forward
// over beg and the times (sur_blkok(blk, beg, latest event) false) gives
// null before anything is drawn, a given dst left unchanged. Keeps a
// cursor array with dst (freed with it).
TrainSet* tns_permblk(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end, double blk);

// ---- single trains ----
// Each returns dst, or, when dst is null, a new train with room for exactly
// the source's events that the caller frees with trn_delete; null when
// memory is short. dst receives the item, count and events of train (it
// must have room for them); dst == train works in place.

// A copy; draws nothing.
Train* trn_ident(const Train* train, Rng* rng, Train* dst, double beg, double end);
// Every event := beg + u * len, one uniform per event.
Train* trn_random(const Train* train, Rng* rng, Train* dst, double beg, double end);
// Every event := wrap(event + d), one displacement per event.
Train* trn_dither(const Train* train, Rng* rng, Train* dst, double beg, double end);
// Every event := wrap(event + d) with one displacement for the train.
Train* trn_shift(const Train* train, Rng* rng, Train* dst, double beg, double end);
