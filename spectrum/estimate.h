// Pattern spectrum estimation from a probability model, without surrogates.
//
// The estimation counts, per pattern size, the pairs (window, pattern of
// that size inside the window) in the data, spreads them over all possible
// patterns of the size and turns the mean number of occurrences per pattern
// into a Poisson distribution of supports. Two models exist: all patterns of
// a size equally likely (dispersion <= 0), or patterns drawn with
// probabilities that follow the trains' event rates, evaluated by sampling.
//
// Invariants of what the estimation builds:
// - the occurrence counts are unsigned 64-bit, indexed by pattern size;
//   counts that do not fit stay at the largest value (they saturate, never
//   wrap);
// - the item probabilities (complex model) are one per train slot, an empty
//   slot counting as a train without events, and never negative: a
//   dispersion factor above 1 that pushes an item's probability below 0
//   holds it at 0, which leaves that item out of the model (the program
//   refuses a factor over the limit, psp_tnsdispover; a rounding residue
//   below 0 at the largest factor allowed is held at 0 like the rest);
// - the result holds, per (size, support), the expected number of patterns
//   over all nsur data sets, each rounded to the nearest whole count; a cell
//   whose count rounds to zero stays empty.
//
// The complex model draws from the module-wide random generator (rseed,
// drand), which is not synchronized: one thread only.
#pragma once

#include <cstdint>

struct TrainSet;
struct TransactionBag;
struct PatSpec;

// Pattern type of the estimation; permutations and sequences are ordered.
enum EstimateTarget : int {
  EstimateItemSets = 0,
  EstimatePermutations = 1,
  EstimateSequences = 2,
};

// Estimates the spectrum of the sorted trains for nsur data sets. `target`
// is the pattern target word (only its kind counts: the subtype plays no
// part); sizes zmin..zmax; nsmpl item set samples per size for the complex
// model; width the window width; supp the minimum support (rounded up);
// disp the probability dispersion factor (as in psp_tnsest); seed the seed
// of the module-wide generator (<= 0: the wall-clock time; taken modulo
// 2^32). Returns a new spectrum the caller owns (psp_delete), or null when
// memory is short.
PatSpec* vsp_estpsp(const TrainSet* trains, int target, int zmin, int zmax, uint64_t nsur,
                    uint64_t nsmpl, double width, double supp, double disp, long seed);

// Fills psp with the estimate of the sorted trains for the EstimateTarget
// `type`. disp <= 0 selects the simple model; otherwise the probability of
// a train with event share p among n trains is (p - 1/n) * disp + 1/n (disp
// 1: p itself), held at 0 where that is negative. 0, or -1 when memory is
// short (the cells added so far stay).
int psp_tnsest(const TrainSet* trains, PatSpec* psp, uint64_t nsur, uint64_t nsmpl, int type,
               double width, double disp);

// Fills psp with the estimate of item sets from the bag for nsur data sets:
// every transaction plays the part of a window, so the occurrences of a size
// are the item sets of that size inside the transactions. The probabilities
// of the complex model are the items' frequencies over the bag's extent,
// dispersed by disp as in psp_tnsest and likewise held at 0 where that
// makes them negative; the number of transactions is the largest support.
// A transaction with more items than the item base (duplicates kept) is
// left out. 0, or -1 when memory is short (the cells added so far stay).
int psp_tbgest(const TransactionBag* bag, PatSpec* psp, uint64_t nsur, uint64_t nsmpl, double disp);

// The lowest probability that psp_tnsest gives a train of the set for the
// dispersion factor disp, before holding it at 0, in *prob; returns the
// slot of that train, the first one when several share it. Returns -1 (and
// leaves *prob alone) when the estimate uses no probabilities: disp <= 0,
// fewer than two train slots, or no event. Computed with the estimate's
// own expression: it is negative exactly when the estimate would raise a
// probability to 0.
int psp_tnsminprob(const TrainSet* trains, double disp, double* prob);

// Whether the dispersion factor disp lies above the largest factor that
// keeps every probability of the trains at or above 0, decided exactly
// from the event counts: with the total T, the smallest count k_min and n
// train slots, the limit is T / (T - n * k_min), and a factor is over it
// when disp * (T - n * k_min) > T and disp lies above the limit rounded to
// the nearest double, so that the limit, written in decimals to any digits
// that read as it, is no refusal. No rounding turns a factor that gives
// the rarest train 0 into a refusal, while psp_tnsminprob may show a
// residue below 0 for it. Returns 1 when disp is over the limit, with that
// train's probability (T - disp * (T - n * k_min)) / (n * T) in *prob,
// negative and accurate to the last digits; 0 otherwise, and when the
// estimate uses no probabilities (disp <= 0, fewer than two train slots,
// no event), leaving *prob alone.
int psp_tnsdispover(const TrainSet* trains, double disp, double* prob);
