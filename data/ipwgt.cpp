// Superset weight inversion (see ipwgt.h).
//
// The transactions are visited from the last to the first, so every later
// transaction is final when an earlier one subtracts it. The occurrence
// lists restrict the candidates of a transaction to the later ones that
// share its first item: one block of pointers, the k list heads first, then
// per item i a list of icnts[i] + 1 slots ending in null, filled from the
// back so that a list read from its head runs in descending index order,
// each transaction once. The fallback tests every later transaction in the
// same order, so both give the same weights to the last bit. An empty
// transaction lies in every later non-empty one, so it loses their summed
// converted weights, which the visit keeps as it goes.
#include "data/ipwgt.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

int size_of(const void* t) { return static_cast<const Transaction*>(t)->size; }
int& weight_of(void* t) { return static_cast<Transaction*>(t)->wgt; }

int sat_sub(int a, int b) {
  const long long d = static_cast<long long>(a) - b;
  return static_cast<int>(std::clamp<long long>(d, INT_MIN, INT_MAX));
}

struct Inversion {
  bool weighted;
  bool consecutive;
  bool per_occurrence;
  double* sums;  // per position of the transaction converted, or null
  double s = 0;  // sum of the factors of the occurrences found

  int find(const void* t, const void* u, int off) const {
    if (weighted) {
      auto* a = static_cast<const WeightedTransaction*>(t);
      auto* b = static_cast<const WeightedTransaction*>(u);
      return consecutive ? wta_subwog(a, b, off) : wta_subset(a, b, off);
    }
    auto* a = static_cast<const Transaction*>(t);
    auto* b = static_cast<const Transaction*>(u);
    return consecutive ? ta_subwog(a, b, off) : ta_subset(a, b, off);
  }

  void found(void* t, void* u, int pos) {
    weight_of(t) = sat_sub(weight_of(t), weight_of(u));
    if (!sums) return;
    const int w = weight_of(u);
    const double f = w != 0 ? w : 1.0;
    s += f;
    const auto* b = static_cast<const WeightedTransaction*>(u);
    for (int j = 0; j < size_of(t); ++j) sums[j] += b->items[pos + j].wgt * f;
  }

  // Subtracts a candidate u from the non-empty t for each occurrence of t
  // in u (or the first); candidates that are not larger never count.
  void subtract(void* t, void* u) {
    if (size_of(u) <= size_of(t)) return;
    for (int off = 0;;) {
      const int pos = find(t, u, off);
      if (pos < 0) return;
      found(t, u, pos);
      if (!per_occurrence) return;
      off = pos + 1;
    }
  }

  // The item weights of t from the sums of its occurrences.
  void finish(void* t) {
    if (!sums) return;
    const int w = weight_of(t);
    const double g = w != 0 ? w : 1.0;
    const double S = s + g;
    auto* a = static_cast<WeightedTransaction*>(t);
    for (int j = 0; j < a->size; ++j) {
      a->items[j].wgt = static_cast<float>((a->items[j].wgt * S - sums[j]) / g);
      sums[j] = 0;
    }
    s = 0;
  }
};

int first_item(const void* t, bool weighted) {
  return weighted ? static_cast<const WeightedTransaction*>(t)->items[0].id
                  : static_cast<const Transaction*>(t)->items[0];
}

// Builds the occurrence lists; null when memory is short.
std::unique_ptr<void* []> occurrence_lists(TransactionBag* bag) {
  const int* icnts = tbg_icnts(bag, 0);
  if (!icnts) return nullptr;
  const size_t k = bag->base->idmap->cnt;
  size_t total = 2 * k;
  for (size_t i = 0; i < k; ++i) total += static_cast<size_t>(icnts[i]);
  std::unique_ptr<void*[]> block(new (std::nothrow) void*[std::max<size_t>(total, 1)]);
  if (!block) return nullptr;
  void** heads = block.get();
  size_t off = k;
  for (size_t i = 0; i < k; ++i) {
    off += static_cast<size_t>(icnts[i]);
    block[off] = nullptr;
    heads[i] = &block[off];
    ++off;
  }
  const bool weighted = bag->mode & IbWeights;
  auto list = [&](int id, void* t) {
    if (id < 0) id = 0;  // a packed entry is counted as item 0
    if (static_cast<size_t>(id) >= k) return;
    void** head = static_cast<void**>(heads[id]);
    if (*head == t) return;  // listed once per transaction
    *--head = t;
    heads[id] = head;
  };
  for (int i = 0; i < bag->cnt; ++i) {
    void* t = bag->tracts[i];
    if (weighted) {
      for (const WeightedItem* e = static_cast<WeightedTransaction*>(t)->items; e->id >= 0; ++e)
        list(e->id, t);
    } else {
      for (const int* e = static_cast<Transaction*>(t)->items; *e != TransactionEnd; ++e)
        list(*e, t);
    }
  }
  return block;
}

}  // namespace

int tbg_ipwgt(TransactionBag* bag, int mode) {
  const bool weighted = bag->mode & IbWeights;
  const bool item_weights = weighted && (mode & TbgWgtItems) && (mode & TbgWgtConsecutive) &&
                            (mode & TbgWgtPerOccurrence);
  std::unique_ptr<double, decltype(&std::free)> sums(nullptr, std::free);
  if (item_weights) {
    int longest = 1;  // at least one sum, also for a bag of empty transactions
    for (int i = 0; i < bag->cnt; ++i) longest = std::max(longest, size_of(bag->tracts[i]));
    sums.reset(static_cast<double*>(std::calloc(static_cast<size_t>(longest), sizeof(double))));
    if (!sums) return -1;
  }
  Inversion inv{weighted, (mode & TbgWgtConsecutive) != 0, (mode & TbgWgtPerOccurrence) != 0,
                sums.get()};
  const std::unique_ptr<void*[]> lists = occurrence_lists(bag);
  const size_t k = bag->base->idmap->cnt;
  long long later = 0;  // converted weights of the later non-empty transactions
  for (int i = bag->cnt; i-- > 0;) {
    void* t = bag->tracts[i];
    if (size_of(t) == 0) {
      // Every later non-empty transaction holds the empty one, once.
      weight_of(t) =
          static_cast<int>(std::clamp<long long>(weight_of(t) - later, INT_MIN, INT_MAX));
      continue;
    }
    const int first = first_item(t, weighted);
    if (lists && first >= 0 && static_cast<size_t>(first) < k) {
      for (void** u = static_cast<void**>(lists[static_cast<size_t>(first)]); *u && *u != t; ++u)
        inv.subtract(t, *u);
    } else {
      for (int j = bag->cnt; --j > i;) inv.subtract(t, bag->tracts[j]);
    }
    inv.finish(t);
    later += weight_of(t);
  }
  return 0;
}
