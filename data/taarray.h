// Transaction arrays: caller-owned arrays of plain Transaction pointers,
// collated (equal neighbours of a sorted array merged into the first of
// their run) and reduced (items recoded, equal transactions merged through
// a hash table, the results written into a block of the caller).
//
// Collation marks: after taa_collate a transaction with a negative weight
// was collated into the nearest transaction before it with a non-negative
// weight (its collector); it holds minus its own weight, the collector the
// sum. Item bounds k are compared unsigned, so the end marker and packed
// entries are never below k.
#pragma once

#include <cstddef>

#include "velspar/data/tract.h"

// Hash table sizes, ascending primes.
inline constexpr size_t primes[28] = {
    19,       31,       61,        109,       241,       463,        1021,
    2029,     4093,     8089,      16363,     32719,     65521,      131011,
    262111,   524221,   1048573,   2097133,   4193803,   8388451,    16777141,
    33554011, 67108669, 134217439, 268435009, 536870839, 1073741719, 2147482951};

// Collates equal neighbours of a[0..n) (k >= 0): t equals its collector c when their
// leading packed entries agree and t matches c's entries slot by slot up to
// c's first entry not below k, which must be k in both.
void taa_collate(Transaction** a, int n, int k);
// Undoes taa_collate.
void taa_uncoll(Transaction** a, int n);
// The hash table size for n transactions: the smallest prime of the table
// not below n + n/2 (n from 0x55555554 on: not below n), else the largest.
size_t taa_tabsize(int n);
// Reduces a[0..n) (k >= 0): each transaction's leading packed entry is
// masked with map[0], its items below k become map[item] (dropped when
// negative), the rest is cut off; empty results are discarded, the others
// sorted ascending and equal ones merged (weights summed). The results are
// written into block (int-aligned, room for the kept entries of every
// input plus 4 ints each) with mark 0, and a[0..result) refers to them in
// table order (should the table ever be full, the candidates that found no
// slot follow in block order). table has taa_tabsize(n) null slots and is
// left so. Returns the number of results.
int taa_reduce(Transaction** a, int n, int k, const int* map, Transaction** table, void* block);
