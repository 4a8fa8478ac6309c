// Transaction arrays: collation of sorted neighbours and the reduction
// through an open-addressing hash table with double hashing. The reduction
// allocates nothing: the candidates are built where they will stay, in the
// caller's block, and a duplicate is simply not kept there.
#include "data/taarray.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "foundation/arrays.h"

namespace {

constexpr int End = TransactionEnd;
constexpr unsigned kPackBit = 0x80000000u;
constexpr unsigned kPackBits = 0x7fffffffu;
constexpr uint64_t kHashFactor = 16777619;

bool is_packed(int e) { return e < 0 && e != End; }

bool below(int e, int k) { return static_cast<unsigned>(e) < static_cast<unsigned>(k); }

// Whether t equals its collector c: the same leading packed entry (or none
// in both), the same entries while c's are below k, and then k in both.
bool collates(const Transaction* c, const Transaction* t, int k) {
  const int* x = c->items;
  const int* y = t->items;
  int j = 0;
  if (is_packed(x[0]) || is_packed(y[0])) {
    if (x[0] != y[0]) return false;
    j = 1;
  }
  for (; below(x[j], k); ++j)
    if (x[j] != y[j]) return false;
  return x[j] == k && y[j] == k;
}

// The hash slot of a candidate lies behind its entries while the reduction
// runs, and takes the end marker when it is done.
int& hash_slot(Transaction* t) { return t->items[t->size]; }

bool same_candidate(const Transaction* a, const Transaction* b) {
  if (a->size != b->size || a->items[a->size] != b->items[b->size]) return false;
  for (int i = a->size; --i >= 0;)
    if (a->items[i] != b->items[i]) return false;
  return true;
}

// The ints a candidate takes in the block: header, entries, hash slot.
size_t footprint(const Transaction* t) {
  return sizeof(Transaction) / sizeof(int) + static_cast<size_t>(t->size) + 1;
}

// Marks of candidates while the reduction runs; every result ends with 0.
constexpr int kInTable = 0;
constexpr int kApart = 1;

}  // namespace

void taa_collate(Transaction** a, int n, int k) {
  if (n < 2) return;
  Transaction* c = a[0];
  for (int i = 1; i < n; ++i) {
    Transaction* t = a[i];
    if (collates(c, t, k)) {
      c->wgt += t->wgt;
      t->wgt = -t->wgt;
    } else {
      c = t;
    }
  }
}

void taa_uncoll(Transaction** a, int n) {
  if (n < 2) return;
  Transaction* c = a[0];
  for (int i = 1; i < n; ++i) {
    Transaction* t = a[i];
    if (t->wgt < 0) {
      t->wgt = -t->wgt;
      c->wgt -= t->wgt;
    } else {
      c = t;
    }
  }
}

size_t taa_tabsize(int n) {
  if (n < 0) n = 0;
  // From 0x55555554 on, n + n/2 would pass the int range.
  const size_t m = n >= 0x55555554 ? static_cast<size_t>(n) : static_cast<size_t>(n + n / 2);
  const size_t count = sizeof primes / sizeof primes[0];
  const size_t i = siz_bisect(m, primes, count);
  return primes[i < count ? i : count - 1];
}

int taa_reduce(Transaction** a, int n, int k, const int* map, Transaction** table, void* block) {
  const size_t p = taa_tabsize(n);
  int* out = static_cast<int*>(block);
  bool apart = false;
  for (int s = 0; s < n; ++s) {
    const Transaction* src = a[s];
    auto* c = reinterpret_cast<Transaction*>(out);
    int* e = c->items;
    int m = 0;
    const int* x = src->items;
    if (is_packed(*x)) {  // map[0] doubles as the mask of the packed items to keep
      const unsigned bits = static_cast<unsigned>(*x++) & static_cast<unsigned>(map[0]) & kPackBits;
      if (bits) e[m++] = static_cast<int>(bits | kPackBit);
    }
    for (; below(*x, k); ++x)
      if (map[*x] >= 0) e[m++] = map[*x];
    if (m == 0) continue;
    int_qsort(e, static_cast<size_t>(m), 1);
    uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(e[0]));
    for (int i = 1; i < m; ++i)
      h = h * kHashFactor + static_cast<uint64_t>(static_cast<int64_t>(e[i]));
    c->size = m;
    hash_slot(c) = static_cast<int>(static_cast<uint32_t>(h));

    size_t i = h % p;
    const size_t step = h % (p - 2) + 1;  // below p, which is prime: every slot is reached
    Transaction* dup = nullptr;
    for (size_t probes = 0; table[i]; i = (i + step) % p) {
      if (same_candidate(table[i], c)) {
        dup = table[i];
        break;
      }
      if (++probes >= p) break;  // a full table: no slot is left for this one
    }
    if (dup) {
      // Merged weights saturate at the int range instead of wrapping.
      const long long sum = static_cast<long long>(dup->wgt) + src->wgt;
      dup->wgt = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
      continue;
    }
    c->wgt = src->wgt;
    if (table[i]) {
      c->mark = kApart;
      apart = true;
    } else {
      c->mark = kInTable;
      table[i] = c;
    }
    out = e + m + 1;
  }

  int cnt = 0;
  for (size_t i = 0; i < p; ++i) {
    Transaction* t = table[i];
    if (!t) continue;
    table[i] = nullptr;
    hash_slot(t) = End;
    a[cnt++] = t;
  }
  // Candidates that found the table full follow, in the order of the block.
  for (int* q = static_cast<int*>(block); apart && q < out;) {
    auto* t = reinterpret_cast<Transaction*>(q);
    q += footprint(t);
    if (t->mark != kApart) continue;
    t->mark = kInTable;
    hash_slot(t) = End;
    a[cnt++] = t;
  }
  return cnt;
}
