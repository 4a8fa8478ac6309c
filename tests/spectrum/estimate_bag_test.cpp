// Spectrum estimation from a transaction bag: the simple model's counts
// derived by hand, what leaves the spectrum empty, the random numbers each
// model draws, and transactions longer than the item base.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "data/tabag.h"
#include "engine/patspec.h"
#include "spectrum/estimate.h"
#include "spectrum/random.h"
#include "spectrum_cells.h"

namespace {

// A bag over the items 0..nitems-1; every item's frq is its number of
// occurrences, as reading the transactions would make it.
struct Bag {
  TransactionBag* bag;
  Bag(int nitems, const std::vector<std::vector<int>>& tracts) : bag(tbg_create(ib_create(0, 0))) {
    for (int i = 0; i < nitems; ++i) {
      const char name[2] = {char('a' + i), 0};
      ib_add(bag->base, name);
    }
    for (const auto& t : tracts) {
      tbg_add(bag, ta_create(t.data(), int(t.size()), 1));
      for (int id : t) static_cast<Item*>(bag->base->idmap->ids[id])->frq += 1;
    }
  }
  ~Bag() { tbg_delete(bag, TbgDeleteBase); }
};

struct Spectrum {
  std::unique_ptr<PatSpec, decltype(&psp_delete)> p;
  explicit Spectrum(int maxsupp) : p(psp_create(1, 10, 1, maxsupp), &psp_delete) {}
  PatSpec* get() const { return p.get(); }
};

Cells estimate(const Bag& bag, uint64_t nsur, uint64_t nsmpl, double disp, uint32_t seed = 1) {
  Spectrum psp(bag.bag->cnt);
  rseed(seed);
  EXPECT_EQ(psp_tbgest(bag.bag, psp.get(), nsur, nsmpl, disp), 0);
  return cells_of(psp.get());
}

// Items a b c, transactions a b / a c / b c / a: sizes 2, 2, 2, 1, so
// occ[2] = 3 and occ[1] = 1 + 3 * binom(2, 1) = 7. Both sizes have
// N = binom(3, i) = 3 possible sets, so lambda is 7/3 for size 1 and 1 for
// size 2; with 10 data sets the count of support s is the rounded
// 30 * e^-lambda * lambda^s / s!, supports up to 4 (the transactions):
//   size 1: 6.79 7.92 6.16 3.59 -> 7 8 6 4
//   size 2: 11.04 5.52 1.84 0.46 -> 11 6 2 (then falling below 0.5)
TEST(BagEstimate, SimpleModelCountsByHand) {
  Bag bag(3, {{0, 1}, {0, 2}, {1, 2}, {0}});
  const Cells expected{{{1, 1}, 7},  {{1, 2}, 8}, {{1, 3}, 6}, {{1, 4}, 4},
                       {{2, 1}, 11}, {{2, 2}, 6}, {{2, 3}, 2}};
  EXPECT_EQ(estimate(bag, 10, 100, 0.0), expected);
  EXPECT_EQ(estimate(bag, 10, 100, -1.0), expected);
}

TEST(BagEstimate, TransactionsWithEveryItemLeaveItEmpty) {
  Bag bag(3, {{0, 1, 2}, {2, 1, 0}, {0, 1, 2}});
  EXPECT_TRUE(estimate(bag, 10, 100, 0.0).empty());
  EXPECT_TRUE(estimate(bag, 10, 100, 0.5).empty());
  Bag one(1, {{0}, {0}});  // a single item has no size below it
  EXPECT_TRUE(estimate(one, 10, 100, 1.0).empty());
}

TEST(BagEstimate, SimpleModelDrawsNoRandomNumber) {
  Bag bag(4, {{0, 1}, {2, 3}, {0, 2, 3}, {1}});
  rseed(3);
  const double first = drand();
  Spectrum psp(4);
  rseed(3);
  ASSERT_EQ(psp_tbgest(bag.bag, psp.get(), 5, 100, 0.0), 0);
  EXPECT_GT(psp.get()->sigcnt, 0u);
  EXPECT_EQ(drand(), first);
}

TEST(BagEstimate, ComplexModelRepeatsForOneSeed) {
  std::vector<std::vector<int>> tracts;
  for (int i = 0; i < 60; ++i) {
    std::vector<int> t;
    for (int k = 0; k < 8; ++k)
      if ((i * 7 + k * 3) % (k + 2) == 0) t.push_back(k);
    tracts.push_back(t);
  }
  Bag bag(8, tracts);
  const Cells first = estimate(bag, 20, 200, 0.5, 42);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(estimate(bag, 20, 200, 0.5, 42), first);
  EXPECT_NE(estimate(bag, 20, 200, 0.5, 43), first);
  EXPECT_TRUE(estimate(bag, 20, 0, 0.5, 42).empty());  // no samples
}

// With duplicates kept a transaction can hold more items than the base; it
// has no size of the histogram and counts nothing, like an empty one (both
// still count among the transactions, the largest support).
TEST(BagEstimate, LongerThanTheItemBaseIsLeftOut) {
  Bag longer(3, {{0, 1}, {0}, {0, 0, 1, 2}});
  Bag empty(3, {{0, 1}, {0}, {}});
  EXPECT_EQ(estimate(longer, 10, 100, 0.0), estimate(empty, 10, 100, 0.0));
  EXPECT_FALSE(estimate(longer, 10, 100, 0.0).empty());
}

// A dispersion factor above 1 that makes an item's probability negative
// holds it at 0: every item set with that item gets the mean 0 and no
// support. Items a b c with frequencies 8, 1, 1 of 10 and factor 2 give
// 19/15, -2/15, -2/15, so b and c are held at 0: every pair holds one of
// them and size 2 stays empty, while size 1 is a's Poisson distribution
// alone (mean occ[1] * 19/15), scaled so that its supports (up to the 8
// transactions) add up to the 10 occurrences per data set. Kept negative,
// the pair b c would get a probability above 0 and counts of size 2.
TEST(BagEstimate, NegativeProbabilityIsHeldAtZero) {
  Bag bag(3, {{0, 1}, {0, 2}, {0}, {0}, {0}, {0}, {0}, {0}});
  EXPECT_TRUE(estimate(bag, 1000, 100, 1.0).count({2, 1}));  // shares as they are: pairs count
  const double lambda = 10 * ((0.8 - 1.0 / 3) * 2 + 1.0 / 3);
  std::vector<double> poisson(9);
  double mass = 0;
  for (int s = 1; s <= 8; ++s) {
    poisson[s] = std::exp(s * std::log(lambda) - lambda - std::lgamma(s + 1.0));
    mass += s * poisson[s];
  }
  Cells expected;
  for (int s = 1; s <= 8; ++s)
    if (auto c = static_cast<size_t>(1000 * 10 * poisson[s] / mass + 0.5)) expected[{1, s}] = c;
  EXPECT_EQ(estimate(bag, 1000, 100, 2.0), expected);
}

}  // namespace
