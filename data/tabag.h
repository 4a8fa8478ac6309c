// Transaction bags: a growable array of transactions over one item base,
// with the preprocessing steps of a transaction database (counts, recoding,
// filtering, trimming, item sorting, packing, merging, occurrence counts).
//
// TransactionBag invariants:
//  - tracts[0..cnt) are owned by the bag: Transactions, or
//    WeightedTransactions when mode has IbWeights; both start with the
//    ints wgt, size, mark, so the header fields read alike;
//  - wgt is the sum of the weights of every transaction added (tbg_reduce
//    does not recompute it), max the largest size added (likewise), and
//    extent the sum of the current sizes;
//  - bits 0 to 4 of mode hold the number of packed items after tbg_pack,
//    0 otherwise;
//  - icnts and ifrqs are either both null or both hold, per item, the
//    occurrences of the item in the current transactions and the summed
//    weights of those transactions (one block, ifrqs its second half);
//    every operation that adds transactions or changes items or sizes drops
//    them;
//  - buf is a work block that the bag owns (null unless set), freed with it.
// Bit marks, packing, the table test and the occurrence count read entries
// as plain ints and are for bags without weighted items; recoding,
// filtering and trimming expect unpacked transactions.
#pragma once

#include <cstdint>
#include <memory>

#include "velspar/data/tract.h"
#include "velspar/data/transaction.h"
#include "velspar/data/wtransaction.h"

struct TabRead;

struct TransactionBag {
  ItemBase* base;  // the item base, borrowed unless tbg_delete frees it
  int mode;        // IbWeights of the base at create; packed item count in bits 0..4
  int max;         // largest transaction size
  int wgt;         // total weight of the transactions added
  int64_t extent;  // total number of item slots (sum of the sizes)
  int size;        // capacity of tracts
  int cnt;         // number of transactions
  void** tracts;   // the transactions (Transaction* or WeightedTransaction*)
  int* icnts;      // per item: its occurrences, or null
  int* ifrqs;      // per item: summed transaction weights per occurrence, or null
  void* buf;       // work block owned by the bag, or null
};

// Mask of the packed item count in TransactionBag::mode.
constexpr int TbgPackedMask = 0x1f;

// An empty bag over base; with a null base over a new ib_create(0, 0),
// which the bag then owns only if tbg_delete is told to free it. Null when
// memory is short.
TransactionBag* tbg_create(ItemBase* base);
// The base flag of tbg_delete.
inline constexpr int TbgKeepBase = 0;    // the item base stays with its owner
inline constexpr int TbgDeleteBase = 1;  // the item base goes with the bag

// Frees the work block, every transaction, the arrays and, with delbase != 0,
// the item base; then the bag. A null bag is ignored.
void tbg_delete(TransactionBag* bag, int delbase);

// Owns a TransactionBag through std::unique_ptr: deletes it keeping its item
// base, unless the deleter is made with TbgDeleteBase.
struct TransactionBagDeleter {
  int flag = TbgKeepBase;
  void operator()(TransactionBag* p) const { tbg_delete(p, flag); }
};
using TransactionBagPtr = std::unique_ptr<TransactionBag, TransactionBagDeleter>;
// Copies weight and entries of every source transaction into the
// destination's transaction at the same index (which must be as large);
// dst takes the source's mode. Returns dst.
TransactionBag* tbg_copy(TransactionBag* dst, const TransactionBag* src);
// A new bag over the same item base with a copy of every transaction (marks
// 0); the caller owns it. Null when memory is short.
TransactionBag* tbg_clone(const TransactionBag* bag);

// The per-item occurrence counts, computed when absent or when recount != 0;
// owned by the bag. Null when memory is short.
int* tbg_icnts(TransactionBag* bag, int recount);
// The per-item frequencies, as tbg_icnts.
int* tbg_ifrqs(TransactionBag* bag, int recount);
// Computes icnts and ifrqs: a packed entry counts as item 0, duplicates once
// per occurrence. 0, or -1 when memory is short.
int tbg_count(TransactionBag* bag);

// Appends t (the bag takes it) or, with null, a copy of the item base's
// buffer. 0, or -1 when memory is short (t then stays the caller's).
int tbg_add(TransactionBag* bag, Transaction* t);
// As tbg_add for weighted transactions.
int tbg_addw(TransactionBag* bag, WeightedTransaction* t);
// Appends a copy of the item base's buffer, weighted or not by the bag's
// mode. 0, or -1 when memory is short.
int tbg_addib(TransactionBag* bag);
// Reads every record of the reader with ib_read and appends it. 0 at the end
// of the input, the negative ItemBaseError of a bad record (the records
// before it stay in the bag), or -1 when memory is short (also in the item
// base's err).
int tbg_read(TransactionBag* bag, TabRead* reader, int mode);

// -1 if the bag is a table (at least two transactions, all of one size,
// every item always in the same slot), else 0. Resets the item base's
// transaction numbering (its items' idx) whenever it has used it.
int tbg_istab(TransactionBag* bag);

// Recodes the items with ib_recode(base, min, max, cnt, dir, map): items
// mapped to -1 leave every transaction, the others keep their order (and
// their weights). The new number of items, or -1 when memory is short.
int tbg_recode(TransactionBag* bag, int min, int max, int cnt, int dir);
// Keeps in every transaction only the items whose marks entry is not 0 (in a
// weighted bag also of weight at least wmin) and empties transactions of
// fewer than min items. Without marks and with min <= 1 nothing happens.
void tbg_filter(TransactionBag* bag, int min, const int* marks, double wmin);
// As tbg_filter, but removes failing items only from both ends of each
// transaction; items between the first and last passing one stay.
void tbg_trim(TransactionBag* bag, int min, const int* marks, double wmin);
// Sorts the items of every transaction (before any free slots), ascending
// for dir >= 0; heapsort when heap != 0, else quicksort.
void tbg_itsort(TransactionBag* bag, int dir, int heap);
// Reverses the item order of every transaction (before any free slots).
void tbg_mirror(TransactionBag* bag);
// Merges equal neighbours of the sorted bag (weights added; weighted: equal
// identifiers and weights, NaN equal to NaN) and drops merged transactions
// of weight 0 unless keep0 != 0. wgt and max are kept. Returns the new cnt.
int tbg_reduce(TransactionBag* bag, int keep0);

// Sets every transaction's mark.
void tbg_setmark(TransactionBag* bag, int mark);
// ta_bitmark of every transaction.
void tbg_bitmark(TransactionBag* bag);
// Packs the items below n of every transaction into one entry (ta_pack) and
// records min(n, 31) in bits 0 to 4 of mode; n <= 0 does nothing.
void tbg_pack(TransactionBag* bag, int n);
// Expands every packed entry (ta_unpack) and clears bits 0 to 4 of mode.
void tbg_unpack(TransactionBag* bag, int dir);

// Total weight of the transactions equal to items[0..n) in a bag sorted
// ascending by ta_cmp; 0 if there is none.
int tbg_occur(TransactionBag* bag, const int* items, int n);
