// Sorting the transactions of a bag: lexicographically by their entries
// (bucket sort position by position when the bag holds more transactions
// than there are items, else a stable merge sort), or by size first.
// Transactions that compare equal end up side by side, in an order that
// depends on the path taken.
#pragma once

#include "velspar/data/tabag.h"

// Modes of tbg_sort and tbg_sortsz.
enum TbgSortMode {
  TbgSortPackedEqual = 0x20,  // packed entries compare equal (plain bags only)
  TbgSortHeap = 0x40,         // heapsort where a comparison sort is used
};

// Sorts the transactions, ascending for dir >= 0, else descending: a
// weighted bag by wta_cmp, a plain one by ta_cmp (ta_cmpep with
// TbgSortPackedEqual). Without memory for the work block a comparison sort
// does the same. Nothing happens with fewer than two transactions.
void tbg_sort(TransactionBag* bag, int dir, int mode);
// Sorts the transactions by size first, then by entries (ta_cmpsz or
// wta_cmpsz), with heapsort under TbgSortHeap, else quicksort.
void tbg_sortsz(TransactionBag* bag, int dir, int mode);
