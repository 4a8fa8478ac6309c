// Transaction bags built by hand for the bag tests: an item base with the
// items a, b, c, ... (identifiers 0, 1, 2, ...), and transactions given as
// identifier lists or as (identifier, weight) pairs.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "data/tabag.h"

using Ids = std::vector<int>;
using Pairs = std::vector<std::pair<int, float>>;

struct Bag {
  TransactionBag* bag;

  // nitems items named a, b, c, ...; weighted items with `weighted`.
  explicit Bag(int nitems, bool weighted = false)
      : bag(tbg_create(ib_create(weighted ? IbWeights : 0, 0))) {
    for (int i = 0; i < nitems; ++i) ib_add(bag->base, name(i).c_str());
  }
  ~Bag() { tbg_delete(bag, TbgDeleteBase); }
  Bag(const Bag&) = delete;
  Bag& operator=(const Bag&) = delete;

  static std::string name(int id) {
    char buf[16];
    if (id < 26)
      std::snprintf(buf, sizeof buf, "%c", 'a' + id);
    else
      std::snprintf(buf, sizeof buf, "i%d", id);
    return buf;
  }

  TransactionBag* operator->() const { return bag; }
  operator TransactionBag*() const { return bag; }

  Bag& add(const Ids& items, int wgt = 1) {
    tbg_add(bag, ta_create(items.data(), int(items.size()), wgt));
    return *this;
  }
  Bag& addw(const Pairs& pairs, int wgt = 1) {
    WeightedTransaction* t = wta_create(int(pairs.size()), wgt);
    for (auto [id, w] : pairs) wta_add(t, id, w);
    tbg_addw(bag, t);
    return *this;
  }

  Transaction* t(int i) const { return static_cast<Transaction*>(bag->tracts[i]); }
  WeightedTransaction* w(int i) const { return static_cast<WeightedTransaction*>(bag->tracts[i]); }
  Item* item(int id) const { return static_cast<Item*>(bag->base->idmap->ids[id]); }

  // The entries of transaction i up to its end marker.
  Ids ids(int i) const {
    Ids r;
    for (const int* e = t(i)->items; *e != TransactionEnd; ++e) r.push_back(*e);
    return r;
  }
  Pairs pairs(int i) const {
    Pairs r;
    for (const WeightedItem* e = w(i)->items; e->id >= 0; ++e) r.emplace_back(e->id, e->wgt);
    return r;
  }
  // Every transaction's entries, in bag order.
  std::vector<Ids> all() const {
    std::vector<Ids> r;
    for (int i = 0; i < bag->cnt; ++i) r.push_back(ids(i));
    return r;
  }
  std::vector<int> weights() const {
    std::vector<int> r;
    for (int i = 0; i < bag->cnt; ++i) r.push_back(t(i)->wgt);
    return r;
  }
};
