// Weighted transactions: lists of WeightedItem pairs (identifier and weight)
// and the WeightedTransaction that holds one, with their comparisons and
// subset tests.
//
// Invariants (the records are in data/tract.h): a weighted transaction is
// one malloc block of the header and room + 1 pairs; slot size holds
// WTA_END, except while one made by wta_create is being filled with
// wta_add, whose unused slots hold WTA_END as well, so every walk (which
// stops at the first negative identifier) ends inside the block. Weighted
// transactions are never packed.
#pragma once

#include <memory>

#include "velspar/data/tract.h"

// ---- pair lists ----

// Compares two lists ended by a negative identifier: by identifiers first
// (smaller first, a proper prefix smaller), then by weights pair by pair up
// to the end marker (greater weight in a: positive). NaN weights count as
// equal.
int wi_cmp(const WeightedItem* a, const WeightedItem* b);
// Sorts the n pairs by identifier (each weight stays with its identifier),
// ascending for dir >= 0, else descending; equal identifiers keep no
// defined order.
void wi_sort(WeightedItem* a, int n, int dir);
// Reverses the order of the n pairs.
void wi_reverse(WeightedItem* a, int n);
// Merges runs of equal adjacent identifiers into their first pair with the
// greatest weight of the run and writes WTA_END behind the kept pairs
// (there must be room). Returns the number kept; with n < 2 returns n and
// writes nothing.
int wi_unique(WeightedItem* a, int n);

// ---- weighted transactions ----

// A new weighted transaction with room for n pairs, weight wgt, size 0,
// mark 0 and every slot WTA_END; null when memory is short. Freed with
// wta_delete.
WeightedTransaction* wta_create(int n, int wgt);
// Frees a weighted transaction made here.
void wta_delete(WeightedTransaction* t);

// Owns a WeightedTransaction through std::unique_ptr: deletes it.
struct WeightedTransactionDeleter {
  void operator()(WeightedTransaction* p) const { wta_delete(p); }
};
using WeightedTransactionPtr = std::unique_ptr<WeightedTransaction, WeightedTransactionDeleter>;
// Writes the pair into slot size and counts it; the caller adds no more
// pairs than the room.
void wta_add(WeightedTransaction* t, int id, float wgt);
// A new copy with the same weight, size, mark and pairs; null when memory
// is short.
WeightedTransaction* wta_clone(const WeightedTransaction* t);
// Copies src's weight and its size + 1 pairs into dst, which has room for
// them; dst's size and mark are not written. Returns dst.
WeightedTransaction* wta_copy(WeightedTransaction* dst, const WeightedTransaction* src);
// wi_sort of the pairs.
void wta_sort(WeightedTransaction* t, int dir);
// Reverses the pairs.
void wta_reverse(WeightedTransaction* t);
// wi_unique of the pairs (nothing with fewer than two); returns the new
// size.
int wta_unique(WeightedTransaction* t);
// wi_cmp of the pair lists (ArrayCmpFunc; data ignored).
int wta_cmp(const void* a, const void* b, void* data);
// By size first (smaller first), then as wta_cmp (ArrayCmpFunc).
int wta_cmpsz(const void* a, const void* b, void* data);
// ta_subset on the identifiers (weights ignored): a slot of b or -1.
int wta_subset(const WeightedTransaction* a, const WeightedTransaction* b, int offset);
// ta_subwog on the identifiers.
int wta_subwog(const WeightedTransaction* a, const WeightedTransaction* b, int offset);
