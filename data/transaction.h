// Transactions: creating, copying, sorting and packing one Transaction, the
// comparators that order transactions, and the two subset tests.
//
// Invariants (the record is in data/tract.h): a transaction is one malloc
// block of the header and size + 1 item slots, never grown in place;
// items[size] is TransactionEnd; free slots (TransactionEnd before slot
// size, left by packing) are the last slots before size; a packed entry
// (negative, not TransactionEnd) holds the items 0..30 as bits 0..30 and
// stands where the first packed item stood. Every walk stops at the first
// TransactionEnd.
#pragma once

#include <memory>

#include "velspar/data/tract.h"

// A new transaction of the n items with weight wgt, mark 0 and the end
// marker; null when memory is short. Freed with ta_delete.
Transaction* ta_create(const int* items, int n, int wgt);
// Frees a transaction made here (or any transaction malloc'd as one block).
void ta_delete(Transaction* t);

// Owns a Transaction through std::unique_ptr: deletes it.
struct TransactionDeleter {
  void operator()(Transaction* p) const { ta_delete(p); }
};
using TransactionPtr = std::unique_ptr<Transaction, TransactionDeleter>;
// A new transaction with t's weight, size and items, mark 0; null when
// memory is short.
Transaction* ta_clone(const Transaction* t);
// Copies src's weight and its size + 1 item slots into dst, which has src's
// size; dst's size and mark are not written. Returns dst.
Transaction* ta_copy(Transaction* dst, const Transaction* src);

// Sets mark to the bit set of the items 0..31 (a packed entry adds its
// bits) and returns it.
int ta_bitmark(Transaction* t);
// Sorts the items before the free slots, ascending for dir >= 0, else
// descending.
void ta_sort(Transaction* t, int dir);
// Reverses the items before the free slots.
void ta_reverse(Transaction* t);
// Removes adjacent duplicates among the (sorted) items before the free
// slots; the free slots stay behind them. Returns the new size.
int ta_unique(Transaction* t);
// Packs the items below n (at most 31) from the first entry below n on into
// one packed entry; the larger items behind it move down and free slots
// take their place. Returns the bit set packed, 0 if none (nothing changes).
int ta_pack(Transaction* t, int n);
// Expands the first packed entry into its items (ascending for dir >= 0,
// else descending), using the free slots behind the transaction's entries.
// Returns its bit set; 0 if there is none, or if the free slots are too few
// (nothing changes then).
int ta_unpack(Transaction* t, int dir);

// Comparators of two transactions (ArrayCmpFunc): negative, zero or
// positive. Entries compare as signed ints, so the end marker is below
// everything and a proper prefix compares smaller.
// Lexicographic by entries from slot 0; data ignored.
int ta_cmp(const void* a, const void* b, void* data);
// By size first (smaller first), then as ta_cmp; data ignored.
int ta_cmpsz(const void* a, const void* b, void* data);
// As ta_cmp with every packed entry taken as item 0; data ignored.
int ta_cmpep(const void* a, const void* b, void* data);
// By the entry in slot *(int*)data alone.
int ta_cmpoff(const void* a, const void* b, void* data);
// As ta_cmp from slot *(int*)data on.
int ta_cmpsfx(const void* a, const void* b, void* data);
// As ta_cmpep from slot *(int*)data on.
int ta_cmpsep(const void* a, const void* b, void* data);
// As ta_cmp, but equal as soon as an equal pair of entries is the limit
// item *(int*)data.
int ta_cmplim(const void* a, const void* b, void* data);
// 0 if a and b have the same size and entries up to the end marker, else -1.
int ta_equal(const Transaction* a, const Transaction* b);
// Compares t's first size entries with items[0..n) lexicographically, the
// shorter of a prefix pair smaller; negative when t is smaller.
int ta_cmpx(const Transaction* t, const int* items, int n);

// The slot of b, from slot offset on, at which a's entries begin as an
// ordered subsequence of b's entries; 0 if a is empty; -1 if there is none
// (or b's size is below offset, or a has more entries than b from offset).
int ta_subset(const Transaction* a, const Transaction* b, int offset);
// As ta_subset, but a's entries must fill consecutive slots of b.
int ta_subwog(const Transaction* a, const Transaction* b, int offset);
