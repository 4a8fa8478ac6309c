// Transaction bags (see tabag.h for the invariants).
#include "data/tabag.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/arrays.h"

namespace {

// The smallest number of slots the array gains at a time. Up to this size the step is fixed, above
// it the array grows by half, so the sizes run 0, 1024, 2048, 3072, 4608.
constexpr int kGrowStep = 1024;

// This mode bit decides to which of the two transaction types the untyped pointers in tracts are
// cast, so a bag must hold one kind only and the bit must match it.
bool weighted(const TransactionBag* bag) { return bag->mode & IbWeights; }

Transaction* tract(const TransactionBag* bag, int i) {
  return static_cast<Transaction*>(bag->tracts[i]);
}

WeightedTransaction* wtract(const TransactionBag* bag, int i) {
  return static_cast<WeightedTransaction*>(bag->tracts[i]);
}

// The size field, which both kinds of transaction hold in the same place.
int size_of(const void* t) { return static_cast<const Transaction*>(t)->size; }
// Reads and writes the weight of either kind through the plain type, which requires wgt to lie at
// the same offset in both.
int& weight_of(void* t) { return static_cast<Transaction*>(t)->wgt; }

int num_items(const TransactionBag* bag) { return static_cast<int>(bag->base->idmap->cnt); }

// Weights and counts are ints; their sums stop at the int range instead of
// wrapping.
int sat_add(int a, int b) {
  // The sum is formed in long long, so it cannot overflow before the clamp: INT_MAX + 1 becomes
  // 2147483648 there and comes back as 2147483647.
  const long long s = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(s, INT_MIN, INT_MAX));
}

void free_tract(const TransactionBag* bag, void* t) {
  if (weighted(bag))
    wta_delete(static_cast<WeightedTransaction*>(t));
  else
    ta_delete(static_cast<Transaction*>(t));
}

// Both count arrays lie in one block that starts at icnts, so only icnts is freed. The null
// pointers make the next tbg_icnts or tbg_ifrqs count again, which is why functions that change
// items or transactions call this.
void drop_counts(TransactionBag* bag) {
  std::free(bag->icnts);
  bag->icnts = bag->ifrqs = nullptr;
}

// Items before the free slots that packing leaves at the end.
int effective_length(const Transaction* t) {
  int n = t->size;
  while (n > 0 && t->items[n - 1] == TransactionEnd) --n;
  return n;
}

// Makes room for one more transaction. False when memory is short.
bool reserve_one(TransactionBag* bag) {
  if (bag->cnt < bag->size) return true;
  const int grow = bag->size > kGrowStep ? bag->size / 2 : kGrowStep;
  // Tested before the addition, because a signed overflow in size + grow would be undefined.
  if (bag->size > INT_MAX - grow) return false;
  const int size = bag->size + grow;
  // The result goes into p first: if realloc fails, the old array is still valid and the bag stays
  // as it was.
  void* p = std::realloc(bag->tracts, static_cast<size_t>(size) * sizeof(void*));
  if (!p) return false;
  bag->tracts = static_cast<void**>(p);
  bag->size = size;
  return true;
}

// Stores a transaction that has room behind the last one.
void append(TransactionBag* bag, void* t) {
  // The bag owns t from here on and frees it in tbg_delete. A successful reserve_one must come
  // first, as nothing is checked here.
  bag->tracts[bag->cnt++] = t;
  drop_counts(bag);
  bag->wgt = sat_add(bag->wgt, weight_of(t));
  bag->max = std::max(bag->max, size_of(t));
  bag->extent += size_of(t);
}

// Rewrites the totals after items were removed in place.
void recount_sizes(TransactionBag* bag) {
  // Only max and extent depend on the sizes. The number of transactions and their weights do not
  // change when items go, so cnt and wgt are left alone.
  bag->max = 0;
  bag->extent = 0;
  for (int i = 0; i < bag->cnt; ++i) {
    const int s = size_of(bag->tracts[i]);
    bag->max = std::max(bag->max, s);
    bag->extent += s;
  }
}

// Overloads chosen by the pointer type alone; the pointer is not read. They let keep_items write
// the right end marker for either kind.
constexpr int end_of(const int*) { return TransactionEnd; }
constexpr WeightedItem end_of(const WeightedItem*) { return WTA_END; }

// Keeps in t the entries for which pass(entry) holds: all of them from the
// first to the last passing one when `ends_only`, else just the passing
// ones; then empties t if fewer than min remain. Returns the new size.
template <class T, class Pass>
int keep_items(T* t, int min, bool ends_only, Pass pass) {
  // With entries 4 1 7 2 9 of which only 1 and 2 pass, ends_only keeps 1 7 2 (the 7 lies between
  // passing entries), otherwise 1 2 is left.
  int k = 0;
  if (ends_only) {
    int hi = t->size;
    while (hi > 0 && !pass(t->items[hi - 1])) --hi;
    int lo = 0;
    while (lo < hi && !pass(t->items[lo])) ++lo;
    k = hi - lo;
    // Source and target overlap whenever lo is above 0 and smaller than k, hence memmove.
    std::memmove(t->items, t->items + lo, static_cast<size_t>(k) * sizeof t->items[0]);
  } else {
    // k never exceeds i, so the write cannot overwrite an entry that is still to be tested.
    for (int i = 0; i < t->size; ++i)
      if (pass(t->items[i])) t->items[k++] = t->items[i];
  }
  // A transaction that is too short is emptied, not removed: it still counts in cnt and in the
  // total weight.
  if (k < min) k = 0;
  t->size = k;
  t->items[k] = end_of(t->items);
  return k;
}

// The shared walk of tbg_filter and tbg_trim.
void filter_items(TransactionBag* bag, int min, const int* marks, double wmin, bool ends_only) {
  drop_counts(bag);
  bag->max = 0;
  bag->extent = 0;
  const bool w = weighted(bag);
  for (int i = 0; i < bag->cnt; ++i) {
    int s;
    if (w) {
      // Without marks every entry passes and wmin is ignored as well, so only the minimum size has
      // an effect.
      auto pass = [&](const WeightedItem& e) { return !marks || (marks[e.id] && e.wgt >= wmin); };
      s = keep_items(wtract(bag, i), min, ends_only, pass);
    } else {
      // Entries index marks directly, so with marks given a plain transaction must hold item
      // identifiers only, no packed entries.
      auto pass = [&](int e) { return !marks || marks[e]; };
      s = keep_items(tract(bag, i), min, ends_only, pass);
    }
    bag->max = std::max(bag->max, s);
    bag->extent += s;
  }
}

// Equal pair lists: the same identifiers, and the same weights pair by pair,
// the end marker's included, NaN counting as equal to NaN.
bool same_pairs(const WeightedTransaction* a, const WeightedTransaction* b) {
  if (a->size != b->size) return false;
  for (int i = 0; i <= a->size; ++i) {
    const WeightedItem& x = a->items[i];
    const WeightedItem& y = b->items[i];
    if (x.id != y.id) return false;
    // NaN compares unequal even to itself, so two NaN weights need the second test to count as
    // equal.
    if (!(x.wgt == y.wgt) && !(std::isnan(x.wgt) && std::isnan(y.wgt))) return false;
  }
  return true;
}

}  // namespace

TransactionBag* tbg_create(ItemBase* base) {
  // The zeroed record is already a valid empty bag: null arrays suit the later realloc and free
  // calls, and all totals start at 0.
  auto* bag = static_cast<TransactionBag*>(std::calloc(1, sizeof(TransactionBag)));
  if (!bag) return nullptr;
  if (!base) {
    base = ib_create(0, 0);
    if (!base) {
      std::free(bag);
      return nullptr;
    }
  }
  bag->base = base;
  // Only the weight bit is taken from the base; it fixes the kind of transaction for this bag.
  bag->mode = base->mode & IbWeights;
  return bag;
}

void tbg_delete(TransactionBag* bag, int delbase) {
  if (!bag) return;
  std::free(bag->buf);
  for (int i = bag->cnt; i-- > 0;) free_tract(bag, bag->tracts[i]);
  std::free(bag->tracts);
  drop_counts(bag);
  if (delbase) ib_delete(bag->base);
  std::free(bag);
}

// dst must already hold at least src->cnt transactions of the same kind, each with room for its
// counterpart. The totals of dst are not touched; tbg_clone sets them itself.
TransactionBag* tbg_copy(TransactionBag* dst, const TransactionBag* src) {
  dst->mode = src->mode;
  for (int i = 0; i < src->cnt; ++i) {
    if (weighted(src))
      wta_copy(wtract(dst, i), wtract(src, i));
    else
      ta_copy(tract(dst, i), tract(src, i));
  }
  return dst;
}

TransactionBag* tbg_clone(const TransactionBag* bag) {
  // The clone shares the item base with the source, so at most one of the two may be deleted
  // together with the base.
  TransactionBag* c = tbg_create(bag->base);
  if (!c) return nullptr;
  const size_t n = static_cast<size_t>(bag->cnt);
  // At least one slot is requested, since malloc(0) may return null and an empty bag would then
  // look like a failure.
  c->tracts = static_cast<void**>(std::malloc(std::max<size_t>(n, 1) * sizeof(void*)));
  if (!c->tracts) {
    tbg_delete(c, TbgKeepBase);
    return nullptr;
  }
  c->size = bag->cnt;
  c->max = bag->max;
  c->wgt = bag->wgt;
  c->extent = bag->extent;
  const bool w = weighted(bag);
  for (int i = 0; i < bag->cnt; ++i) {
    const int size = size_of(bag->tracts[i]);
    // One slot more than the size, for the end marker.
    const size_t slots = static_cast<size_t>(size) + 1;
    void* t = w ? std::malloc(sizeof(WeightedTransaction) + slots * sizeof(WeightedItem))
                : std::malloc(sizeof(Transaction) + slots * sizeof(int));
    if (!t) {
      tbg_delete(c, TbgKeepBase);
      return nullptr;
    }
    auto* h = static_cast<Transaction*>(t);
    h->wgt = 1;
    h->size = size;
    h->mark = 0;
    if (w)
      static_cast<WeightedTransaction*>(t)->items[size] = WTA_END;
    else
      h->items[size] = TransactionEnd;
    // cnt grows with each stored transaction, so on a later failure tbg_delete frees exactly those
    // built so far.
    c->tracts[c->cnt++] = t;
  }
  return tbg_copy(c, bag);
}

int tbg_count(TransactionBag* bag) {
  const size_t n = static_cast<size_t>(num_items(bag));
  // An item base without items still gets a block, so that the counts exist.
  void* p = std::realloc(bag->icnts, std::max<size_t>(2 * n, 1) * sizeof(int));
  if (!p) return -1;
  // One block of 2n ints: the first half counts occurrences, the second sums transaction weights.
  // With 3 items, ifrqs is icnts + 3.
  bag->icnts = static_cast<int*>(p);
  bag->ifrqs = bag->icnts + n;
  std::fill(bag->icnts, bag->icnts + 2 * n, 0);
  auto count = [&](int id, int w) {
    ++bag->icnts[id];
    bag->ifrqs[id] = sat_add(bag->ifrqs[id], w);
  };
  for (int i = 0; i < bag->cnt; ++i) {
    if (weighted(bag)) {
      const WeightedTransaction* t = wtract(bag, i);
      for (const WeightedItem* e = t->items; e->id >= 0; ++e) count(e->id, t->wgt);
    } else {
      const Transaction* t = tract(bag, i);
      // A packed entry is negative and is counted once under identifier 0, however many items it
      // stands for.
      for (const int* e = t->items; *e != TransactionEnd; ++e) count(*e < 0 ? 0 : *e, t->wgt);
    }
  }
  return 0;
}

int* tbg_icnts(TransactionBag* bag, int recount) {
  if ((!bag->icnts || recount) && tbg_count(bag) != 0) return nullptr;
  return bag->icnts;
}

int* tbg_ifrqs(TransactionBag* bag, int recount) {
  if ((!bag->icnts || recount) && tbg_count(bag) != 0) return nullptr;
  return bag->ifrqs;
}

int tbg_add(TransactionBag* bag, Transaction* t) {
  // Room is made before the buffer is cloned, so a failure leaves no clone to free. If the call
  // fails, a transaction passed in still belongs to the caller.
  if (!reserve_one(bag)) return -1;
  if (!t) {
    t = ta_clone(static_cast<const Transaction*>(bag->base->tbuf));
    if (!t) return -1;
  }
  append(bag, t);
  return 0;
}

int tbg_addw(TransactionBag* bag, WeightedTransaction* t) {
  if (!reserve_one(bag)) return -1;
  if (!t) {
    t = wta_clone(static_cast<const WeightedTransaction*>(bag->base->tbuf));
    if (!t) return -1;
  }
  append(bag, t);
  return 0;
}

int tbg_addib(TransactionBag* bag) {
  return weighted(bag) ? tbg_addw(bag, nullptr) : tbg_add(bag, nullptr);
}

int tbg_read(TransactionBag* bag, TabRead* reader, int mode) {
  drop_counts(bag);
  for (;;) {
    const int r = ib_read(bag->base, reader, mode);
    // A negative result is an error, a positive one the end of the input, and 0 means that a
    // transaction waits in the base's buffer. Transactions added before an error stay in the bag.
    if (r < 0) return r;
    if (r > 0) return 0;
    if (tbg_addib(bag) != 0) return bag->base->err = -1;
  }
}

int tbg_istab(TransactionBag* bag) {
  if (bag->cnt < 2) return 0;
  ItemBase* base = bag->base;
  const int k = num_items(bag);
  auto item = [base](int id) { return static_cast<Item*>(base->idmap->ids[id]); };
  // During the check idx holds the position at which an item was first met, -1 meaning not yet.
  // For {0,1} and {1,2}, item 1 is met at position 0 and then at 1, so the result is 0.
  for (int i = 0; i < k; ++i) item(i)->idx = -1;
  const int h = size_of(bag->tracts[0]);
  int result = -1;
  for (int i = bag->cnt; i-- > 0;) {
    const Transaction* t = tract(bag, i);
    if (t->size != h) {
      // Leaves the loop instead of returning, so that the numbering is still reset below.
      result = 0;
      break;
    }
    for (int j = h; j-- > 0;) {
      const int e = t->items[j];
      if (e < 0 || e >= k) continue;  // packed entries and free slots name no item
      Item* it = item(e);
      if (it->idx < 0)
        it->idx = j;
      else if (it->idx != j)
        result = 0;
    }
  }
  // The numbering is the reader's duplicate test: it must start afresh on
  // every way out, or ib_read would take items for duplicates.
  base->idx = 1;
  for (int i = 0; i < k; ++i) item(i)->idx = 0;
  return result;
}

int tbg_recode(TransactionBag* bag, int min, int max, int cnt, int dir) {
  // Taken before ib_recode, which may change the number of items: map is indexed by the old
  // identifiers.
  const int k0 = num_items(bag);
  int* map =
      static_cast<int*>(std::malloc(std::max<size_t>(static_cast<size_t>(k0), 1) * sizeof(int)));
  if (!map) return -1;
  const int k = ib_recode(bag->base, min, max, cnt, dir, map);
  drop_counts(bag);
  // Identifiers outside the old range, such as packed entries, yield -1 and are dropped like items
  // that map to a negative value. With the map -1 0 1, the items 0 1 2 become 0 1.
  auto to = [map, k0](int id) { return id >= 0 && id < k0 ? map[id] : -1; };
  for (int i = 0; i < bag->cnt; ++i) {
    if (weighted(bag)) {
      WeightedTransaction* t = wtract(bag, i);
      int n = 0;
      for (int j = 0; j < t->size; ++j) {
        const int id = to(t->items[j].id);
        if (id >= 0) t->items[n++] = WeightedItem{id, t->items[j].wgt};
      }
      t->size = n;
      t->items[n] = WTA_END;
    } else {
      Transaction* t = tract(bag, i);
      int n = 0;
      for (int j = 0; j < t->size; ++j) {
        const int id = to(t->items[j]);
        if (id >= 0) t->items[n++] = id;
      }
      t->size = n;
      t->items[n] = TransactionEnd;
    }
  }
  recount_sizes(bag);
  std::free(map);
  return k;
}

void tbg_filter(TransactionBag* bag, int min, const int* marks, double wmin) {
  // Without marks every entry passes, and a minimum of 1 or less can only empty what is already
  // empty, so the counts can be kept too.
  if (!marks && min <= 1) return;
  filter_items(bag, min, marks, wmin, false);
}

void tbg_trim(TransactionBag* bag, int min, const int* marks, double wmin) {
  filter_items(bag, min, marks, wmin, true);
}

void tbg_itsort(TransactionBag* bag, int dir, int heap) {
  for (int i = 0; i < bag->cnt; ++i) {
    if (weighted(bag)) {
      wta_sort(wtract(bag, i), dir);
      continue;
    }
    Transaction* t = tract(bag, i);
    // Only the items before the free slots are sorted; the end markers there are ints as well and
    // would otherwise be sorted in among the items.
    const size_t n = static_cast<size_t>(effective_length(t));
    if (heap)
      int_heapsort(t->items, n, dir);
    else
      int_qsort(t->items, n, dir);
  }
}

void tbg_mirror(TransactionBag* bag) {
  for (int i = 0; i < bag->cnt; ++i) {
    if (weighted(bag))
      wta_reverse(wtract(bag, i));
    else
      ta_reverse(tract(bag, i));
  }
}

// Only neighbours are compared, so the bag must be sorted for all equal transactions to be merged.
int tbg_reduce(TransactionBag* bag, int keep0) {
  if (bag->cnt < 2) return bag->cnt;
  drop_counts(bag);
  bag->extent = 0;
  const bool w = weighted(bag);
  auto equal = [w](const void* a, const void* b) {
    return w ? same_pairs(static_cast<const WeightedTransaction*>(a),
                          static_cast<const WeightedTransaction*>(b))
             : ta_equal(static_cast<const Transaction*>(a), static_cast<const Transaction*>(b)) ==
                   0;
  };
  int kept = 0;
  // Called once per run, after its weights are summed, because weights such as 1 and -1 may
  // cancel. kept stays below the index of the next unread transaction, so the array can be
  // rewritten in place.
  auto settle = [&](void* c) {
    if (keep0 || weight_of(c) != 0) {
      bag->tracts[kept++] = c;
      bag->extent += size_of(c);
    } else {
      free_tract(bag, c);
    }
  };
  void* c = bag->tracts[0];
  for (int i = 1; i < bag->cnt; ++i) {
    void* t = bag->tracts[i];
    if (equal(c, t)) {
      weight_of(c) = sat_add(weight_of(c), weight_of(t));
      free_tract(bag, t);
      continue;
    }
    settle(c);
    c = t;
  }
  // The last run has no differing successor to close it.
  settle(c);
  return bag->cnt = kept;
}

void tbg_setmark(TransactionBag* bag, int mark) {
  for (int i = 0; i < bag->cnt; ++i) static_cast<Transaction*>(bag->tracts[i])->mark = mark;
}

void tbg_bitmark(TransactionBag* bag) {
  for (int i = 0; i < bag->cnt; ++i) ta_bitmark(tract(bag, i));
}

void tbg_pack(TransactionBag* bag, int n) {
  if (n <= 0) return;
  for (int i = 0; i < bag->cnt; ++i) ta_pack(tract(bag, i), n);
  // The mode records the number of packed items, at most 31: a packed int has 31 bits for items
  // besides its sign bit. With n = 40 it records 31.
  bag->mode = (bag->mode & ~TbgPackedMask) | std::min(n, 31);
}

void tbg_unpack(TransactionBag* bag, int dir) {
  for (int i = 0; i < bag->cnt; ++i) ta_unpack(tract(bag, i), dir);
  bag->mode &= ~TbgPackedMask;
}

// Two binary searches, so the bag must be sorted in the order of ta_cmpx. If the comparisons give
// -1 0 0 1, the first search ends at 3 and the second at 1, and the weights at 1 and 2 are summed.
// Without a match both meet and the sum is 0.
int tbg_occur(TransactionBag* bag, const int* items, int n) {
  auto cmp = [&](int i) { return ta_cmpx(tract(bag, i), items, n); };
  // The end of the run: the first transaction above the items.
  int lo = 0, hi = bag->cnt;
  while (lo < hi) {
    const int m = lo + (hi - lo) / 2;
    if (cmp(m) > 0)
      hi = m;
    else
      lo = m + 1;
  }
  const int end = lo;
  // Its start: the first transaction not below the items.
  lo = 0;
  // All transactions from end on are above the items, so the start cannot lie behind it.
  hi = end;
  while (lo < hi) {
    const int m = lo + (hi - lo) / 2;
    if (cmp(m) < 0)
      lo = m + 1;
    else
      hi = m;
  }
  int sum = 0;
  for (int i = lo; i < end; ++i) sum = sat_add(sum, tract(bag, i)->wgt);
  return sum;
}
