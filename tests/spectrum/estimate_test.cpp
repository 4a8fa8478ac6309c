// Spectrum estimation: the window counts behind the occurrences, the simple
// model against the Poisson formula, the complex model's consistency, and
// what must not change the estimate.
#include "spectrum/estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "data/train.h"
#include "engine/patspec.h"
#include "engine/velspar.h"
#include "spectrum_cells.h"

namespace {

// A train set built by hand: one train per entry (a null entry is an empty
// slot), `max` the largest event count unless given as an upper bound.
struct Trains {
  std::vector<std::unique_ptr<Train, decltype(&std::free)>> owned;
  std::vector<Train*> slots;
  TrainSet set{};

  Trains(const std::vector<const std::vector<double>*>& trains, int max = -1) {
    for (size_t k = 0; k < trains.size(); ++k) {
      if (!trains[k]) {
        slots.push_back(nullptr);
        continue;
      }
      const auto& e = *trains[k];
      auto* t = static_cast<Train*>(std::malloc(trn_bytes(int(e.size()))));
      t->item = int(k);
      t->size = t->cnt = int(e.size());
      for (size_t i = 0; i < e.size(); ++i) t->evts[i] = e[i];
      t->evts[e.size()] = INFINITY;
      owned.emplace_back(t, &std::free);
      slots.push_back(t);
      set.total += e.size();
      set.max = std::max(set.max, t->cnt);
    }
    if (max >= 0) set.max = max;
    set.cnt = int(slots.size());
    set.size = set.cnt;
    set.trns = slots.data();
  }
};

// The simple model's cells of one size by the Poisson formula: among N
// possible patterns, occ occurrences, nsur data sets.
Cells poisson_cells(int size, double occ, int n, bool ordered, double nsur, int smax, int smin) {
  double lnN = std::lgamma(n + 1.0) - std::lgamma(n + 1.0 - size);
  if (!ordered) lnN -= std::lgamma(size + 1.0);
  double lambda = occ / std::exp(lnN);
  Cells c;
  for (int s = 1; s <= smax; ++s) {
    double v = nsur * std::exp(lnN + s * std::log(lambda) - lambda - std::lgamma(s + 1.0));
    auto r = static_cast<size_t>(v + 0.5);
    if (r > 0 && s >= smin) c[{size, s}] = r;
    if (r == 0 && lambda <= s) break;
  }
  return c;
}

// Runs psp_tnsest into a spectrum of sizes 1..maxsize and supports 1..smax.
Cells estimate(const Trains& t, int type, double width, double disp, uint64_t nsur = 1000,
               uint64_t nsmpl = 1000, int maxsize = 100) {
  PatSpec* p = psp_create(1, maxsize, 1, t.set.max);
  EXPECT_EQ(psp_tnsest(&t.set, p, nsur, nsmpl, type, width, disp), 0);
  Cells c = cells_of(p);
  psp_delete(p);
  return c;
}

Cells merged(std::initializer_list<Cells> parts) {
  Cells all;
  for (const auto& p : parts) all.insert(p.begin(), p.end());
  return all;
}

const std::vector<double> kA = {0, 1}, kB = {0.001, 1.001}, kC = {5};

TEST(Estimate, SimpleModelFollowsThePoissonFormula) {
  // Windows (width 0.003) of A0 and A1 hold two trains, the other three one:
  // occ[1] = 5, occ[2] = 2 for every type.
  Trains t({&kA, &kB, &kC}, 10);
  EXPECT_EQ(estimate(t, EstimateItemSets, 0.003, 0),
            merged({poisson_cells(1, 5, 3, false, 1000, 10, 1),
                    poisson_cells(2, 2, 3, false, 1000, 10, 1)}));
  EXPECT_EQ(estimate(t, EstimatePermutations, 0.003, 0),
            merged({poisson_cells(1, 5, 3, true, 1000, 10, 1),
                    poisson_cells(2, 2, 3, true, 1000, 10, 1)}));
  EXPECT_EQ(estimate(t, EstimateSequences, 0.003, -1),
            merged({poisson_cells(1, 5, 3, true, 1000, 10, 1),
                    poisson_cells(2, 2, 3, true, 1000, 10, 1)}));
  // Spot check of one cell: 1000 * 3 * (2/3)^2 / 2 * e^(-2/3), rounded.
  EXPECT_EQ(estimate(t, EstimateItemSets, 0.003, 0).at({2, 2}), 342u);
}

TEST(Estimate, WindowsCountedPerType) {
  struct Case {
    std::vector<std::vector<double>> trains;
    double width;
    int type;
    double occ2;  // occurrences of size 2
  };
  const Case cases[] = {
      // An event at exactly anchor + width is in the window.
      {{{1.0}, {1.25}, {9}}, 0.25, EstimateItemSets, 1},
      {{{1.0}, {1.25}, {9}}, 0.2499, EstimateItemSets, 0},
      // Equal times: the item-set window holds only later events of the
      // merged list, the sequence window every event at the anchor's time.
      {{{0}, {0}, {9}}, 0.003, EstimateItemSets, 1},
      {{{0}, {0}, {9}}, 0.003, EstimateSequences, 2},
      // Two events of one train in a window count as one train for item
      // sets, as two events for sequences.
      {{{0, 0.001}, {5}, {9}}, 0.003, EstimateItemSets, 0},
      {{{0, 0.001}, {5}, {9}}, 0.003, EstimateSequences, 1},
      // Windows with events of all n trains are not counted: only {B, C}.
      {{{0}, {0.001}, {0.002}}, 0.003, EstimateItemSets, 1},
  };
  for (const auto& c : cases) {
    std::vector<const std::vector<double>*> ptrs;
    for (const auto& tr : c.trains) ptrs.push_back(&tr);
    Trains t(ptrs, 6);
    Cells all = estimate(t, c.type, c.width, 0);
    Cells two;
    for (const auto& [cell, v] : all)
      if (cell.first == 2) two[cell] = v;
    Cells want;
    if (c.occ2 > 0) want = poisson_cells(2, c.occ2, 3, c.type > 0, 1000, 6, 1);
    EXPECT_EQ(two, want) << c.trains[0].size() << " " << c.width << " " << c.type;
  }
}

TEST(Estimate, EmptySlotsCountAsTrainsWithoutEvents) {
  // n = 4 possible items although only three slots hold trains.
  Trains t({&kA, nullptr, &kB, &kC}, 10);
  EXPECT_EQ(estimate(t, EstimateItemSets, 0.003, 0),
            merged({poisson_cells(1, 5, 4, false, 1000, 10, 1),
                    poisson_cells(2, 2, 4, false, 1000, 10, 1)}));
  // The complex model gives the empty slot probability 0 (with disp 1) and
  // still runs through.
  EXPECT_FALSE(estimate(t, EstimateItemSets, 0.003, 1.0).empty());
}

TEST(Estimate, SingleTrainOrNoneGivesAnEmptySpectrum) {
  Trains one({&kA}), none({});
  for (const Trains* t : {&one, &none}) {
    PatSpec* p = vsp_estpsp(&t->set, TargetItemSets, 1, 10, 1000, 1000, 0.003, 1, 0.5, 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->sigcnt, 0u);
    EXPECT_EQ(p->total, 0u);
    psp_delete(p);
  }
}

// Six trains of equal event counts: every item probability is 1/6 whatever
// the dispersion, so the complex model must meet the simple one; sizes 5
// (the sixteen-order estimate) and 2 to 4 (exact sums) all occur.
std::vector<std::vector<double>> equal_rate_trains() {
  std::vector<std::vector<double>> trains(6);
  double t = 0;
  for (int w = 0; w < 40; ++w, t += 1.0) {
    int members = 1 + w % 5;  // windows of 1 to 5 trains
    for (int k = 0; k < 6; ++k) {
      int train = (w + k) % 6;
      if (k < members) trains[train].push_back(t + 0.0001 * k);
    }
  }
  // Equal counts: top up the trains that got fewer events, far apart.
  size_t most = 0;
  for (auto& tr : trains) most = std::max(most, tr.size());
  double far = 1000;
  for (auto& tr : trains)
    while (tr.size() < most) tr.push_back(far += 10);
  return trains;
}

TEST(Estimate, ComplexModelWithEqualRatesMeetsTheSimpleModel) {
  auto trains = equal_rate_trains();
  std::vector<const std::vector<double>*> ptrs;
  for (const auto& tr : trains) ptrs.push_back(&tr);
  Trains t(ptrs, 200);  // supports far beyond every mean: nothing is cut off
  for (int type : {EstimateItemSets, EstimatePermutations}) {
    Cells simple = estimate(t, type, 0.003, 0);
    Cells complex = estimate(t, type, 0.003, 0.5, 1000, 50);
    EXPECT_TRUE(simple.count({5, 1})) << type;
    EXPECT_TRUE(complex.count({5, 1})) << type;
    // Rounding may tip a cell between 0 and 1 on either side.
    Cells all = merged({simple, complex});
    for (const auto& [cell, v] : all) {
      EXPECT_NEAR(double(complex[cell]), double(simple[cell]), 1.0)
          << type << ": " << cell.first << " " << cell.second;
    }
  }
}

TEST(Estimate, ComplexModelDistributesTheOccurrences) {
  // Unequal rates: before rounding, sum over s of s * count is nsur * occ
  // for every size; occ[2] = 2 and occ[1] = 5 + 3 = 8 here.
  const std::vector<double> a = {0, 1, 2, 3}, b = {0.001, 1.001}, c = {7}, d = {8};
  Trains t({&a, &b, &c, &d});
  Cells cells = estimate(t, EstimateItemSets, 0.003, 0.7, 1000, 200);
  std::map<int, double> mass;
  std::map<int, int> count;
  for (const auto& [cell, v] : cells) {
    mass[cell.first] += double(cell.second) * double(v);
    count[cell.first]++;
  }
  EXPECT_NEAR(mass[1], 1000.0 * 8, 0.5 * count[1] * 4);
  EXPECT_NEAR(mass[2], 1000.0 * 2, 0.5 * count[2] * 4);
}

TEST(Estimate, SeedsSamplesAndWhatIsIgnored) {
  const std::vector<double> a = {0, 1, 2, 3, 4.0005}, b = {0.001, 1.001, 4}, c = {2.002, 4.001},
                            d = {8};
  Trains t({&a, &b, &c, &d});
  auto run = [&](int target, double supp, double disp, long seed, uint64_t nsmpl = 300) {
    PatSpec* p = vsp_estpsp(&t.set, target, 1, 10, 100, nsmpl, 0.003, supp, disp, seed);
    EXPECT_NE(p, nullptr);
    Cells c = cells_of(p);
    psp_delete(p);
    return c;
  };
  Cells base = run(TargetItemSets, 1, 0.5, 42);
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(run(TargetItemSets, 1, 0.5, 42), base);
  EXPECT_EQ(run(TargetItemSets | TargetClosed, 1, 0.5, 42), base);  // subtype ignored
  EXPECT_EQ(run(TargetItemSets | TargetMaximal, 1, 0.5, 42), base);
  EXPECT_NE(run(TargetItemSets, 1, 0.5, 43), base);
  EXPECT_TRUE(run(TargetItemSets, 1, 0.5, 42, 0).empty());  // no samples
  // A dispersion above 1 pushes the rare trains' probabilities below 0,
  // where they are held at 0; the estimate still comes out.
  EXPECT_FALSE(run(TargetItemSets, 1, 10, 42).empty());
  // The simple model draws nothing: every seed gives the same.
  EXPECT_EQ(run(TargetItemSets, 1, 0, 1), run(TargetItemSets, 1, 0, 2));
  EXPECT_EQ(run(TargetItemSets, 1, 0, 1), run(TargetItemSets, 1, -3, 1));
  // The minimum support is rounded up: 1.5 keeps supports 2 and up.
  Cells up = run(TargetItemSets, 1.5, 0.5, 42);
  Cells want;
  for (const auto& [cell, v] : base)
    if (cell.second >= 2) want[cell] = v;
  EXPECT_EQ(up, want);
}

TEST(Estimate, OccurrencesSaturateInsteadOfWrapping) {
  // 69 of 70 trains in one window: occ[35] = binom(69, 35) > 2^64, which
  // saturates; a wrapped count would give about 2e18 instead.
  std::vector<std::vector<double>> trains(70);
  for (int k = 0; k < 69; ++k) trains[k] = {k * 1e-6};
  trains[69] = {100};
  std::vector<const std::vector<double>*> ptrs;
  for (const auto& tr : trains) ptrs.push_back(&tr);
  Trains t(ptrs);
  Cells one = estimate(t, EstimateItemSets, 0.003, 0, 1);
  double lnN = std::lgamma(71.0) - std::lgamma(36.0) - std::lgamma(36.0);
  double occ = 0x1p64;
  double lambda = occ / std::exp(lnN);
  ASSERT_TRUE(one.count({35, 1}));
  EXPECT_NEAR(double(one[{35, 1}]), occ * std::exp(-lambda), occ * 1e-12);
  // Expected counts beyond the 64-bit range are clamped to the largest count.
  Cells many = estimate(t, EstimateItemSets, 0.003, 0, 1000);
  EXPECT_EQ(many.at({35, 1}), SIZE_MAX);
}

// The lowest probability of the complex model before it is held at 0, with
// the first train that gets it: shares 4/8, 2/8, 2/8 (and an empty slot),
// n = 3 (or 4), probability (p - 1/n) * disp + 1/n.
TEST(Estimate, LowestProbabilityOfADispersionFactor) {
  const std::vector<double> a = {0, 1, 2, 3}, b = {0.5, 1.5}, c = {2.5, 3.5};
  Trains t({&a, &b, &c}), silent({&a, &b, nullptr, &c});
  struct Case {
    const Trains* trains;
    double disp;
    int slot;  // -1: no probabilities
    double prob;
  } cases[] = {
      {&t, 1, 1, 0.25},  // the shares themselves; b before c
      {&t, 0.5, 1, (0.25 - 1.0 / 3) * 0.5 + 1.0 / 3},
      {&t, 5, 1, (0.25 - 1.0 / 3) * 5 + 1.0 / 3},  // negative: beyond 1 / (1 - 3/4) = 4
      {&silent, 1, 2, 0},
      {&silent, 1.01, 2, -0.0025},  // an empty slot is negative for every factor above 1
      {&t, 0, -1, 0},               // the simple model
      {&t, -2, -1, 0},
  };
  for (const Case& k : cases) {
    double prob = 99;
    EXPECT_EQ(psp_tnsminprob(&k.trains->set, k.disp, &prob), k.slot) << k.disp;
    if (k.slot >= 0) {
      EXPECT_NEAR(prob, k.prob, 1e-15) << k.disp;
    }
  }
  // No probabilities without two trains and an event.
  const std::vector<double> none;
  Trains one({&a}), empty({&none, &none});
  double prob = 99;
  EXPECT_EQ(psp_tnsminprob(&one.set, 20, &prob), -1);
  EXPECT_EQ(psp_tnsminprob(&empty.set, 20, &prob), -1);
  EXPECT_EQ(prob, 99);
}

// Whether a factor is over the limit, decided from the counts: the largest
// factor allowed, T / (T - n * k_min), or its nearest double where that lies
// above it, is accepted even where the estimate's expression leaves a
// residue below 0, and the next double above is refused with the exact
// (tiny) probability, also where that expression gives 0 or more.
TEST(Estimate, NegativeProbabilityDecidedExactly) {
  auto times = [](int count) {
    std::vector<double> t;
    for (int i = 0; i < count; ++i) t.push_back(i);
    return t;
  };
  const std::vector<double> c3 = times(3), c4 = times(4), c8 = times(8), c11 = times(11);
  const std::vector<double> c31 = times(31), c41 = times(41);
  Trains e7({&c3, &c4}), e19({&c8, &c11}), e72({&c31, &c41}), silent({&c3, nullptr, &c4});
  const double above7 = std::nextafter(7.0, 8.0);
  const double limit19 = 19.0 / 3, above19 = std::nextafter(limit19, 7.0);
  const double above72 = std::nextafter(7.2, 8.0);  // 7.2 itself lies above 36/5
  struct Case {
    const Trains* trains;
    double disp;
    int negative;
    double prob;  // (T - disp * (T - n * k_min)) / (n * T) where negative
  } cases[] = {
      {&e7, 7, 0, 0},
      {&e7, std::nextafter(7.0, 0.0), 0, 0},
      {&e7, above7, 1, (7 - above7) / 14},  // 7 - above7 is exact
      {&e7, 7.0000001, 1, (7 - 7.0000001) / 14},
      {&e7, 1e300, 1, (7 - 1e300) / 14},
      {&e19, limit19, 0, 0},  // below 19/3
      {&e19, above19, 1, (19 - 3 * static_cast<long double>(above19)) / 38},
      {&e72, 7.2, 0, 0},
      {&e72, above72, 1, (72 - 10 * static_cast<long double>(above72)) / 144},
      {&silent, 1, 0, 0},  // an empty slot keeps its share of 0
      {&silent, std::nextafter(1.0, 2.0), 1, -0x1p-52 / 3},
      {&e7, 0, 0, 0},  // the simple model
      {&e7, -5, 0, 0},
  };
  for (const Case& k : cases) {
    double prob = 99;
    EXPECT_EQ(psp_tnsdispover(&k.trains->set, k.disp, &prob), k.negative) << k.disp;
    if (k.negative)
      EXPECT_NEAR(prob, k.prob, std::fabs(k.prob) * 1e-15) << k.disp;
    else
      EXPECT_EQ(prob, 99) << k.disp;
  }
  // The estimate's expression at the limit: below 0 by a rounding residue,
  // which the estimate holds at 0 as it does for a probability of 0.
  double formula = 0;
  EXPECT_EQ(psp_tnsminprob(&e7.set, 7, &formula), 0);
  EXPECT_LT(formula, 0);
  EXPECT_GT(formula, -1e-15);
  EXPECT_EQ(psp_tnsminprob(&e72.set, above72, &formula), 0);
  EXPECT_GE(formula, 0);
  // No probabilities without two trains and an event.
  const std::vector<double> none;
  Trains one({&c3}), empty({&none, &none});
  double prob = 99;
  EXPECT_EQ(psp_tnsdispover(&one.set, 20, &prob), 0);
  EXPECT_EQ(psp_tnsdispover(&empty.set, 20, &prob), 0);
  EXPECT_EQ(prob, 99);
}

}  // namespace
