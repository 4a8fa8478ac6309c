// List/array pattern filter (see cmfilter.h for the record layout and the
// invariants of the blocks).
#include "engine/cmfilter.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "engine/report.h"
#include "foundation/arrays.h"

namespace {

constexpr size_t kDefaultBlock = 0x100000;  // 1 MiB
constexpr size_t kMinBlock = 4096;
constexpr size_t kHeader = sizeof(PatternFilterBlock);
static_assert(kHeader % 8 == 0, "records must start on an 8-byte boundary");

// Bytes of a record of n items: support, size and items, rounded up to 8.
constexpr size_t record_bytes(int n) { return (4 * static_cast<size_t>(n) + 15) & ~size_t{7}; }
static_assert(record_bytes(0) == 8 && record_bytes(1) == 16 && record_bytes(2) == 16 &&
              record_bytes(3) == 24);

// A record is read as ints: [0] support, [1] size, [2..] items.
int rec_supp(const void* rec) { return static_cast<const int*>(rec)[0]; }
int rec_size(const void* rec) { return static_cast<const int*>(rec)[1]; }
const int* rec_items(const void* rec) { return static_cast<const int*>(rec) + 2; }

PatternFilterBlock* new_block(size_t bytes, PatternFilterBlock* next) {
  auto* blk = static_cast<PatternFilterBlock*>(std::malloc(bytes));
  if (!blk) return nullptr;
  blk->next = next;
  blk->free = reinterpret_cast<unsigned char*>(blk) + kHeader;
  return blk;
}

unsigned char* block_end(PatternFilterBlock* blk, size_t bytes) {
  return reinterpret_cast<unsigned char*>(blk) + bytes;
}

// Whether q's items occur in r in the same order (not necessarily adjacent).
// Matching from the ends, each item of q takes the last possible position of
// r; the walk gives up once fewer items of r remain than of q.
bool contained(const void* q, const void* r) {
  int nq = rec_size(q), nr = rec_size(r);
  if (nq > nr) return false;
  const int* a = rec_items(q);
  const int* b = rec_items(r);
  int i = nq - 1, j = nr - 1;
  while (i >= 0) {
    if (j < i) return false;
    if (a[i] == b[j]) --i;
    --j;
  }
  return true;
}

// Pointers to all records in visiting order; null when memory is short.
std::unique_ptr<void* []> collect(const PatternFilter* f) {
  std::unique_ptr<void*[]> recs(new (std::nothrow) void*[f->cnt ? f->cnt : 1]);
  if (!recs) return recs;
  size_t k = 0;
  for (PatternFilterBlock* blk = f->head; blk; blk = blk->next) {
    unsigned char* p = reinterpret_cast<unsigned char*>(blk) + kHeader;
    while (p < blk->free) {
      recs[k++] = p;
      p += record_bytes(rec_size(p));
    }
  }
  return recs;
}

int report_record(ItemSetReporter* r, const void* rec) {
  return isr_iset(r, rec_items(rec), rec_size(rec), rec_supp(rec), 0, 0);
}

// Goes through recs[0..n) in order, dropping every record that an earlier
// kept one contains and reporting the others at once. Kept records are moved
// to the front of the range, so the containment tests only see them.
int report_uncontained(ItemSetReporter* r, void** recs, size_t n) {
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    void* rec = recs[i];
    bool dropped = false;
    for (size_t k = 0; k < kept && !dropped; ++k) dropped = contained(rec, recs[k]);
    if (dropped) continue;
    int res = report_record(r, rec);
    if (res < 0) return res;
    recs[kept++] = rec;
  }
  return 0;
}

}  // namespace

PatternFilter* cmf_create(size_t blksize) {
  if (blksize < kMinBlock) blksize = kDefaultBlock;
  auto* f = new (std::nothrow) PatternFilter{};
  if (!f) return nullptr;
  f->head = new_block(blksize, nullptr);
  if (!f->head) {
    delete f;
    return nullptr;
  }
  f->blksize = blksize;
  f->blkcnt = 1;
  f->hend = block_end(f->head, blksize);
  return f;
}

void cmf_delete(PatternFilter* f) {
  if (!f) return;
  for (PatternFilterBlock* blk = f->head; blk;) {
    PatternFilterBlock* next = blk->next;
    std::free(blk);
    blk = next;
  }
  delete f;
}

int cmf_add(PatternFilter* f, const int* items, int n, int supp) {
  size_t len = record_bytes(n);
  PatternFilterBlock* blk = f->head;
  if (static_cast<size_t>(f->hend - blk->free) < len) {
    // Compared as len < blksize / 8 without rounding the eighth down.
    if (8 * len < f->blksize) {
      PatternFilterBlock* fresh = new_block(f->blksize, f->head);
      if (!fresh) return -1;
      f->head = blk = fresh;
      f->hend = block_end(fresh, f->blksize);
    } else {
      // A large record gets a block of its own, so that regular blocks are
      // not left half empty; it is visited right after the current block.
      blk = new_block(kHeader + len, f->head->next);
      if (!blk) return -1;
      f->head->next = blk;
    }
    f->blkcnt += 1;
  }
  int* rec = reinterpret_cast<int*>(blk->free);
  rec[0] = supp;
  rec[1] = n;
  for (int i = 0; i < n; ++i) rec[2 + i] = items[i];
  blk->free += len;
  f->cnt += 1;
  return 0;
}

int cmf_report(PatternFilter* f, ItemSetReporter* r) {
  for (PatternFilterBlock* blk = f->head; blk; blk = blk->next) {
    unsigned char* p = reinterpret_cast<unsigned char*>(blk) + kHeader;
    while (p < blk->free) {
      int res = report_record(r, p);
      if (res < 0) return res;
      p += record_bytes(rec_size(p));
    }
  }
  return 0;
}

int cmf_closed(PatternFilter* f, ItemSetReporter* r) {
  auto recs = collect(f);
  if (!recs) return -1;
  size_t n = f->cnt;
  ptr_qsort(recs.get(), n, 1, cmpsupp, nullptr);
  // A superset never has a higher support, so a record can only be made
  // non-closed by records of its own support group.
  for (size_t lo = 0; lo < n;) {
    size_t hi = lo + 1;
    while (hi < n && rec_supp(recs[hi]) == rec_supp(recs[lo])) ++hi;
    ptr_qsort(recs.get() + lo, hi - lo, -1, cmpsize, nullptr);
    int res = report_uncontained(r, recs.get() + lo, hi - lo);
    if (res < 0) return res;
    lo = hi;
  }
  return 0;
}

int cmf_maximal(PatternFilter* f, ItemSetReporter* r) {
  auto recs = collect(f);
  if (!recs) return -1;
  // Every stored pattern is frequent, so any stored superset makes a
  // pattern non-maximal, whatever its support.
  ptr_qsort(recs.get(), f->cnt, -1, cmpsize, nullptr);
  return report_uncontained(r, recs.get(), f->cnt);
}

int cmpsize(const void* a, const void* b, void*) {
  int x = rec_size(a), y = rec_size(b);
  return (x > y) - (x < y);
}

int cmpsupp(const void* a, const void* b, void*) {
  int x = rec_supp(a), y = rec_supp(b);
  return (x > y) - (x < y);
}
