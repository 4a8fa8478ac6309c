// Transactions: one malloc block each, the items inline and ended by the
// in-band marker, so walks need no length and packing and unpacking need no
// memory of their own.
#include "data/transaction.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "data/subseq.h"
#include "foundation/arrays.h"

namespace {

constexpr int End = TransactionEnd;
// Bit 31 makes an entry negative and so marks it as packed, which leaves the low 31 bits for items
// 0 to 30.
constexpr unsigned kPackBit = 0x80000000u;
constexpr unsigned kPackBits = 0x7fffffffu;

bool is_packed(int e) { return e < 0 && e != End; }

// The item with every packed entry taken as item 0.
int plain(int e) { return is_packed(e) ? 0 : e; }

// The extra slot is for the end marker, so even an empty transaction has one to stop at.
Transaction* alloc(int n) {
  const size_t slots = static_cast<size_t>(n < 0 ? 0 : n) + 1;
  return static_cast<Transaction*>(std::malloc(sizeof(Transaction) + slots * sizeof(int)));
}

// The slots before the free slots: size minus the end markers directly
// before slot size.
int effective(const Transaction* t) {
  int n = t->size;
  while (n > 0 && t->items[n - 1] == End) --n;
  return n;
}

const int* items_of(const void* t) { return static_cast<const Transaction*>(t)->items; }

int slot(const void* data) { return *static_cast<const int*>(data); }

// Lexicographic comparison from slot `from`, each entry seen through `key`.
template <class Key>
int compare(const int* a, const int* b, int from, Key key) {
  // Only a pair of equal end markers gives 0. When one list ends first, its marker differs from
  // the other's entry and decides. Slot `from` must not exceed either size, or the walk starts
  // behind the last marker.
  for (int i = from;; ++i) {
    const int x = key(a[i]), y = key(b[i]);
    if (x < y) return -1;
    if (x > y) return 1;
    if (x == End) return 0;
  }
}

int same(int e) { return e; }

int subset_id(const Transaction* t, int i) { return t->items[i]; }
// Tests for the marker itself, not for a negative value, so a packed entry does not end a list in
// the subset search.
bool subset_end(int e) { return e == End; }

}  // namespace

Transaction* ta_create(const int* items, int n, int wgt) {
  Transaction* t = alloc(n);
  if (!t) return nullptr;
  t->wgt = wgt;
  t->size = n;
  t->mark = 0;
  if (n > 0) std::memcpy(t->items, items, static_cast<size_t>(n) * sizeof(int));
  t->items[n] = End;
  return t;
}

void ta_delete(Transaction* t) { std::free(t); }

// The size counts the free slots, so they are copied too and a packed transaction can still be
// unpacked in its clone.
Transaction* ta_clone(const Transaction* t) { return ta_create(t->items, t->size, t->wgt); }

Transaction* ta_copy(Transaction* dst, const Transaction* src) {
  dst->wgt = src->wgt;
  std::memcpy(dst->items, src->items, (static_cast<size_t>(src->size) + 1) * sizeof(int));
  return dst;
}

// Items from 32 up leave no trace: items 0, 3 and 40 give 1 + 8 = 9. Item 31 sets the sign bit, so
// the mark can be negative.
int ta_bitmark(Transaction* t) {
  unsigned m = 0;
  for (const int* p = t->items; *p != End; ++p) {
    if (*p < 0)
      m |= static_cast<unsigned>(*p) & kPackBits;
    else if (*p < 32)
      m |= 1u << *p;
  }
  return t->mark = static_cast<int>(m);
}

void ta_sort(Transaction* t, int dir) {
  // Free slots stay out of the sort because their markers are the smallest values and would move
  // to the front, ending every walk at once.
  int_qsort(t->items, static_cast<size_t>(effective(t)), dir);
}

void ta_reverse(Transaction* t) { int_reverse(t->items, static_cast<size_t>(effective(t))); }

int ta_unique(Transaction* t) {
  if (t->size < 2) return t->size;
  const int n = effective(t);
  const int free_slots = t->size - n;
  const int k = static_cast<int>(int_unique(t->items, static_cast<size_t>(n)));
  t->size = k + free_slots;
  // Runs through slot size to renew the final marker as well: 2 2 5 5 with two free slots (size 6)
  // becomes 2 5 with size 4, and slots 2 to 4 are set to the marker.
  for (int i = k; i <= t->size; ++i) t->items[i] = End;
  return t->size;
}

// With n = 4, the entries 5 1 3 7 become 5, a packed entry of bits 1 and 3, 7 and one free slot;
// the result is 10. Size stays 4. Duplicates of a packed item merge into one bit, so unpacking
// yields it once.
int ta_pack(Transaction* t, int n) {
  if (n <= 0) return 0;
  if (n > 31) n = 31;
  int* items = t->items;
  int pos = 0;
  while (items[pos] != End && items[pos] >= n) ++pos;
  if (items[pos] == End) return 0;
  unsigned bits = 0;
  // The entry at pos is always absorbed into the bits, so dst never passes i and no unread entry
  // is overwritten.
  int dst = pos + 1, i = pos;
  for (; items[i] != End; ++i) {
    const int e = items[i];
    if (e >= n)
      items[dst++] = e;
    else if (e >= 0)
      bits |= 1u << e;
    else
      bits |= static_cast<unsigned>(e) & kPackBits;
  }
  items[pos] = static_cast<int>(bits | kPackBit);
  for (; dst < i; ++dst) items[dst] = End;
  return static_cast<int>(bits);
}

int ta_unpack(Transaction* t, int dir) {
  int* items = t->items;
  int pos = 0;
  while (items[pos] >= 0) ++pos;
  if (items[pos] == End) return 0;
  const unsigned bits = static_cast<unsigned>(items[pos]) & kPackBits;
  // One item reuses the packed entry's own slot; only the others need free slots.
  const int extra = std::popcount(bits) - 1;
  int end = pos + 1;
  while (items[end] != End) ++end;
  // The expansion must fit before slot size; packing left exactly that
  // much room, but a packed entry may come from elsewhere.
  if (end + extra > t->size) return 0;
  // The count of end - pos takes the end marker along with the entries behind the packed one.
  std::memmove(items + pos + 1 + extra, items + pos + 1,
               static_cast<size_t>(end - pos) * sizeof(int));
  // Bits are always read upward, so descending order fills the gap from its last slot back to pos.
  int k = dir >= 0 ? pos : pos + extra;
  const int step = dir >= 0 ? 1 : -1;
  for (int b = 0; b < 31; ++b)
    if (bits & (1u << b)) {
      items[k] = b;
      k += step;
    }
  return static_cast<int>(bits);
}

int ta_cmp(const void* a, const void* b, void*) {
  return compare(items_of(a), items_of(b), 0, same);
}

int ta_cmpsz(const void* a, const void* b, void*) {
  const int x = static_cast<const Transaction*>(a)->size;
  const int y = static_cast<const Transaction*>(b)->size;
  if (x != y) return x < y ? -1 : 1;
  return compare(items_of(a), items_of(b), 0, same);
}

int ta_cmpep(const void* a, const void* b, void*) {
  // Two packed entries with different bits tie here, and both tie with a plain item 0, so later
  // entries decide.
  return compare(items_of(a), items_of(b), 0, plain);
}

int ta_cmpoff(const void* a, const void* b, void* data) {
  const int p = slot(data);
  const int x = items_of(a)[p], y = items_of(b)[p];
  // Subtracting the two comparison results avoids the overflow that x - y could give with the very
  // low end marker.
  return (x > y) - (x < y);
}

int ta_cmpsfx(const void* a, const void* b, void* data) {
  return compare(items_of(a), items_of(b), slot(data), same);
}

int ta_cmpsep(const void* a, const void* b, void* data) {
  return compare(items_of(a), items_of(b), slot(data), plain);
}

int ta_cmplim(const void* a, const void* b, void* data) {
  const int lim = slot(data);
  const int* x = items_of(a);
  const int* y = items_of(b);
  for (int i = 0;; ++i) {
    if (x[i] < y[i]) return -1;
    if (x[i] > y[i]) return 1;
    // Tested after both inequalities, so the limit must stand in the same slot of both: with limit
    // 5, 2 5 7 and 2 5 9 are equal.
    if (x[i] == lim || x[i] == End) return 0;
  }
}

int ta_equal(const Transaction* a, const Transaction* b) {
  // Size includes free slots, so equal entries with different numbers of free slots count as
  // unequal.
  if (a->size != b->size) return -1;
  return compare(a->items, b->items, 0, same) == 0 ? 0 : -1;
}

int ta_cmpx(const Transaction* t, const int* items, int n) {
  // The bound is counted because items needs no end marker.
  const int m = t->size < n ? t->size : n;
  for (int i = 0; i < m; ++i)
    if (t->items[i] != items[i]) return t->items[i] < items[i] ? -1 : 1;
  return (t->size > n) - (t->size < n);
}

int ta_subset(const Transaction* a, const Transaction* b, int offset) {
  return subseq::find<false>(a, b, offset, subset_id, subset_end);
}

int ta_subwog(const Transaction* a, const Transaction* b, int offset) {
  return subseq::find<true>(a, b, offset, subset_id, subset_end);
}
