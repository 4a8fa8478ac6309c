// Superset weight inversion: the fixtures in both containment modes, once
// and per occurrence, empty transactions, item weights, and every case once
// more without the occurrence lists.
#include "data/ipwgt.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <vector>

#include "bag_fixture.h"
#include "data/tbgsort.h"

namespace {
bool fail_nothrow_arrays = false;
}

// The occurrence lists are the only nothrow array allocation of the
// inversion; failing it forces the fallback that tests every later
// transaction.
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  if (fail_nothrow_arrays) return nullptr;
  try {
    return ::operator new[](n);
  } catch (...) {
    return nullptr;
  }
}

namespace {

enum { a, b, c, d };

// While one lives, the occurrence lists can (true) or cannot be allocated.
struct Lists {
  explicit Lists(bool available) { fail_nothrow_arrays = !available; }
  ~Lists() { fail_nothrow_arrays = false; }
};

struct Case {
  const char* what;
  std::vector<Ids> items;
  std::vector<int> wgts;
  int mode;
  std::vector<int> expected;
};

const Case kCases[] = {
    {"chain", {{a}, {a, b}, {a, b, c}}, {5, 2, 1}, 0, {3, 1, 1}},
    {"unrelated", {{a}, {b}, {a, c}}, {5, 4, 2}, 0, {3, 4, 2}},
    {"subsequence", {{b, c}, {a, b, c}}, {3, 1}, 0, {2, 1}},
    {"consecutive", {{b, c}, {a, b, c}}, {3, 1}, TbgWgtConsecutive, {2, 1}},
    {"gap", {{a, c}, {a, b, c}}, {3, 1}, TbgWgtConsecutive, {3, 1}},
    {"gap allowed", {{a, c}, {a, b, c}}, {3, 1}, 0, {2, 1}},
    {"once", {{a}, {a, b, a, b}}, {10, 1}, 0, {9, 1}},
    {"per occurrence", {{a}, {a, b, a, b}}, {10, 1}, TbgWgtPerOccurrence, {8, 1}},
    {"per occurrence consecutive",
     {{a, b}, {a, b, a, b}, {b, a, b, c}},
     {10, 1, 2},
     TbgWgtPerOccurrence | TbgWgtConsecutive,
     {6, 1, 2}},
    {"not larger", {{a, b}, {a, b}, {a}}, {3, 2, 1}, 0, {3, 2, 1}},
    {"empty, nothing nests", {{}, {a}, {b}}, {4, 3, 3}, 0, {-2, 3, 3}},  // 2 * 4 - 10
    {"empty, nested", {{}, {a}, {a, b}}, {4, 5, 2}, 0, {-1, 3, 2}},
    {"empty per occurrence", {{}, {a, a}}, {4, 1}, TbgWgtPerOccurrence, {3, 1}},
    {"two empty", {{}, {}, {c}}, {1, 1, 1}, 0, {0, 0, 1}},
    {"later first item", {{b}, {a, b}, {b, d}}, {9, 1, 2}, 0, {6, 1, 2}},
};

TEST(WeightInversion, TransactionWeights) {
  for (bool lists : {true, false}) {
    for (const Case& k : kCases) {
      Bag bag(4);
      for (size_t i = 0; i < k.items.size(); ++i) bag.add(k.items[i], k.wgts[i]);
      const int wgt = bag->wgt;
      {
        Lists on(lists);
        EXPECT_EQ(tbg_ipwgt(bag, k.mode), 0);
      }
      EXPECT_EQ(bag.weights(), k.expected) << k.what << (lists ? "" : " without lists");
      EXPECT_EQ(bag->wgt, wgt);
    }
  }
}

TEST(WeightInversion, WeightedBagsMatchPlainOnes) {
  for (bool lists : {true, false}) {
    for (const Case& k : kCases) {
      Bag bag(4, true);
      for (size_t i = 0; i < k.items.size(); ++i) {
        Pairs p;
        for (int id : k.items[i]) p.emplace_back(id, 1.0f);
        bag.addw(p, k.wgts[i]);
      }
      Lists on(lists);
      EXPECT_EQ(tbg_ipwgt(bag, k.mode), 0);
      std::vector<int> w;
      for (int i = 0; i < bag->cnt; ++i) w.push_back(bag.w(i)->wgt);
      EXPECT_EQ(w, k.expected) << k.what;
    }
  }
}

TEST(WeightInversion, ItemWeights) {
  const int all = TbgWgtItems | TbgWgtConsecutive | TbgWgtPerOccurrence;
  struct ItemCase {
    const char* what;
    int mode;
    int weight;  // of the first transaction afterwards
    float item;  // its item weight afterwards
  };
  // a (weight 4, item weight 1.0) lies twice in a b a (weight 1, item
  // weights 0.2 and 0.6): weight 4 - 2 = 2, sums 0.2 + 0.6, S = 2 + 2,
  // item weight (1.0 * 4 - 0.8) / 2 = 1.6. Without all three flags the item
  // weights stay.
  const ItemCase cases[] = {
      {"all", all, 2, 1.6f},
      {"without items", TbgWgtConsecutive | TbgWgtPerOccurrence, 2, 1.0f},
      {"without per occurrence", TbgWgtItems | TbgWgtConsecutive, 3, 1.0f},
      {"without consecutive", TbgWgtItems | TbgWgtPerOccurrence, 2, 1.0f},
  };
  for (bool lists : {true, false}) {
    for (const ItemCase& k : cases) {
      Bag bag(2, true);
      bag.addw({{a, 1.0f}}, 4).addw({{a, 0.2f}, {b, 0.5f}, {a, 0.6f}}, 1);
      Lists on(lists);
      ASSERT_EQ(tbg_ipwgt(bag, k.mode), 0);
      EXPECT_EQ(bag.w(0)->wgt, k.weight) << k.what;
      EXPECT_FLOAT_EQ(bag.w(0)->items[0].wgt, k.item) << k.what;
      EXPECT_EQ(bag.pairs(1), (Pairs{{a, 0.2f}, {b, 0.5f}, {a, 0.6f}})) << k.what;
    }
  }
  // A converted weight of 0 counts as 1: a b (weight 0) inside a b c
  // (weight 0): f = 1, s = 1, g = 1, S = 2: (0.5 * 2 - 0.25) / 1 = 0.75.
  Bag zero(3, true);
  zero.addw({{a, 0.5f}, {b, 1.0f}}, 0).addw({{a, 0.25f}, {b, 0.5f}, {c, 1.0f}}, 0);
  ASSERT_EQ(tbg_ipwgt(zero, all), 0);
  EXPECT_EQ(zero.pairs(0), (Pairs{{a, 0.75f}, {b, 1.5f}}));
  // A bag of empty transactions needs one weight sum and no more.
  Bag empty(0, true);
  empty.addw({}, 3).addw({}, 2);
  EXPECT_EQ(tbg_ipwgt(empty, all), 0);
  EXPECT_EQ(empty.w(0)->wgt, 3);
}

// Random bags sorted by size: the lists and the fallback agree, and each
// weight is its own minus the converted weights of its later supersets.
TEST(WeightInversion, ListsAndFallbackAgreeOnRandomBags) {
  std::mt19937 gen(5);
  for (int mode : {0, int(TbgWgtConsecutive), int(TbgWgtPerOccurrence),
                   TbgWgtConsecutive | TbgWgtPerOccurrence}) {
    Bag x(6), y(6), ref(6);
    std::uniform_int_distribution<int> len(0, 5), item(0, 5), wgt(1, 9);
    for (int i = 0; i < 300; ++i) {
      Ids t;
      for (int j = len(gen); j > 0; --j) t.push_back(item(gen));
      const int w = wgt(gen);
      x.add(t, w);
      y.add(t, w);
      ref.add(t, w);
    }
    tbg_sortsz(x, 1, TbgSortHeap);
    tbg_sortsz(y, 1, TbgSortHeap);
    tbg_sortsz(ref, 1, TbgSortHeap);
    ASSERT_EQ(x.all(), y.all());
    ASSERT_EQ(tbg_ipwgt(x, mode), 0);
    {
      Lists off(false);
      ASSERT_EQ(tbg_ipwgt(y, mode), 0);
    }
    EXPECT_EQ(x.weights(), y.weights()) << mode;
    for (int i = ref->cnt; i-- > 0;) {
      Transaction* t = ref.t(i);
      for (int j = i + 1; j < ref->cnt; ++j) {
        Transaction* u = ref.t(j);
        if (u->size <= t->size) continue;
        if (t->size == 0) {
          t->wgt -= u->wgt;
          continue;
        }
        auto find = (mode & TbgWgtConsecutive) ? ta_subwog : ta_subset;
        for (int p = find(t, u, 0); p >= 0; p = find(t, u, p + 1)) {
          t->wgt -= u->wgt;
          if (!(mode & TbgWgtPerOccurrence)) break;
        }
      }
    }
    EXPECT_EQ(x.weights(), ref.weights()) << mode;
  }
}

}  // namespace
