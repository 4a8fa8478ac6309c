// List/array pattern filter: a repository that stores every frequent
// candidate pattern of a search and, after the search, reports the closed or
// the maximal ones to an item set reporter.
//
// Invariants of a PatternFilter:
// - Records live in blocks; `head` is the current block, where records are
//   appended, and `hend` its end. Every block starts with a header of two
//   words (the next block, an older one or none for the first; the next
//   free byte of this block) followed by the records one after another.
// - A regular block has `blksize` bytes. A record of at least one eighth of
//   `blksize` gets a dedicated block of its own size, linked right after the
//   current block; the current block stays current.
// - A record is: int support, int size n, the n items in the order the
//   search added them, filled up to a multiple of 8 bytes, so every record
//   starts on an 8-byte boundary.
// - Visiting order: from `head` along the next links, each block's records
//   in the order written. `cnt` counts the records, `blkcnt` the blocks.
// - Records are never removed; the filters mark dropped records only in a
//   temporary pointer array.
#pragma once

#include <cstddef>
#include <memory>

struct ItemSetReporter;

struct PatternFilterBlock {
  PatternFilterBlock* next;  // older block, or none
  unsigned char* free;       // next free byte of this block
};

struct PatternFilter {
  size_t cnt;                // number of stored patterns
  size_t blkcnt;             // number of blocks
  size_t blksize;            // bytes of a regular block
  PatternFilterBlock* head;  // current block
  unsigned char* hend;       // end of the current block
};

// A new filter with regular blocks of `blksize` bytes (below 4096: 1 MiB)
// and one empty block; null when memory is short. Free it with cmf_delete.
PatternFilter* cmf_create(size_t blksize);

// Frees all blocks and the filter.
void cmf_delete(PatternFilter* f);

// Owns a PatternFilter through std::unique_ptr: deletes it.
struct PatternFilterDeleter {
  void operator()(PatternFilter* p) const { cmf_delete(p); }
};
using PatternFilterPtr = std::unique_ptr<PatternFilter, PatternFilterDeleter>;

// Stores the pattern items[0..n-1] with support supp. 0, or -1 when memory
// is short (nothing is then stored).
int cmf_add(PatternFilter* f, const int* items, int n, int supp);

// Reports every stored pattern in visiting order with isr_iset. 0, or the
// first negative result of isr_iset.
int cmf_report(PatternFilter* f, ItemSetReporter* r);

// Reports the closed stored patterns: those that no other stored pattern of
// the same support contains as an ordered subsequence. 0, -1 when memory is
// short, or the first negative result of isr_iset.
int cmf_closed(PatternFilter* f, ItemSetReporter* r);

// Reports the maximal stored patterns: those that no other stored pattern
// contains. 0, -1 when memory is short, or the first negative result of
// isr_iset.
int cmf_maximal(PatternFilter* f, ItemSetReporter* r);

// Comparators of two records (pointers to their first byte) for ptr_qsort:
// -1, 0 or 1 by size, and by support. The data argument is ignored.
int cmpsize(const void* a, const void* b, void* data);
int cmpsupp(const void* a, const void* b, void* data);
