// Superset weight inversion: turns the inclusive weights of a bag into
// exclusive ones. Afterwards every transaction's weight no longer holds the
// (converted) weights of the later, larger transactions that contain it.
// The bag must stand in an order in which every transaction that contains
// another comes after it (tbg_sortsz ascending gives one), and must be
// unpacked.
#pragma once

#include "velspar/data/tabag.h"

// Modes of tbg_ipwgt.
enum TbgWeightMode {
  TbgWgtItems = 0x20,          // convert the item weights too (weighted bags,
                               // only together with both flags below)
  TbgWgtConsecutive = 0x40,    // containment in consecutive slots (ta_subwog)
                               // instead of as a subsequence (ta_subset)
  TbgWgtPerOccurrence = 0x80,  // subtract once per occurrence, not once
};

// Converts the weights in place: each transaction loses the weight of every
// later transaction with more items that contains it (once, or with
// TbgWgtPerOccurrence once per occurrence); an empty transaction is
// contained in every later non-empty one. With TbgWgtItems the item weights
// become the matching weighted differences. The bag's totals, order and
// items stay. 0, or -1 when the item weight sums cannot be allocated (then
// nothing has changed). Without memory for the occurrence lists every
// later transaction is tested instead, with the same result.
int tbg_ipwgt(TransactionBag* bag, int mode);
