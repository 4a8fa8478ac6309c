// The item-set searches: every variant, repository kind and mode against a
// brute-force enumeration, the worked examples, and the failure paths.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "engine/patspec.h"
#include "mining_fixture.h"
#include "pattern_lines.h"

namespace {

struct Variant {
  const char* name;
  int variant;
  int mode;  // added to the default flags
};

// -Ab, -Af, -Ar, and -Ar with each repository bit.
const Variant kVariants[] = {
    {"basic", VariantBasic, 0},
    {"filter", VariantFilter, 0},
    {"repository", VariantRepository, 0},
    {"repository -0", VariantRepository, RepoList},
    {"repository -1", VariantRepository, RepoSingleTree},
    {"repository -2", VariantRepository, RepoTreeChain},
};

// The variants that differ for item sets (-1 and -2 choose the repository
// of the sequence searches, so for item sets they are -Ar again).
const Variant kSearchVariants[] = {kVariants[0], kVariants[1], kVariants[2], kVariants[3]};

const int kTargets[] = {TargetFrequent, TargetClosed, TargetMaximal};

const char* target_name(int t) {
  return t == TargetFrequent ? "frequent" : t == TargetClosed ? "closed" : "maximal";
}

std::string describe(const Variant& v, const MineParams& p) {
  return std::string(v.name) + " " + target_name(p.target) + " mode 0x" +
         [&] {
           char b[16];
           std::snprintf(b, sizeof b, "%x", p.mode);
           return std::string(b);
         }() +
         " w " + std::to_string(p.width) + " s " + std::to_string(p.supp) + " z " +
         std::to_string(p.zmin) + ".." + std::to_string(p.zmax);
}

// The default parameters for target, with the variant's flags added, on a
// window of width 0.
MineParams params_for(const Variant& v, int target) {
  MineParams p;
  p.target = target;
  p.variant = v.variant;
  p.mode |= v.mode;
  p.width = 0;
  return p;
}

TrainData identical_trains() {
  std::vector<double> ev = {1, 2, 3, 4, 5};
  return {{"a", "b", "c"}, {ev, ev, ev}};
}

TEST(ItemSetSearch, ThreeIdenticalTrainsGiveOneClosedSetAndSevenFrequentOnes) {
  for (const auto& v : kVariants) {
    MineParams p = params_for(v, TargetClosed);
    p.supp = 2;
    p.zmin = 1;
    EXPECT_EQ(mine_patterns(identical_trains(), p), (std::vector<Found>{{{"a", "b", "c"}, 5}}))
        << v.name;
    p.target = TargetMaximal;
    EXPECT_EQ(mine_patterns(identical_trains(), p), (std::vector<Found>{{{"a", "b", "c"}, 5}}))
        << v.name;
    p.target = TargetFrequent;
    std::vector<Found> all = {{{"a"}, 5},      {{"a", "b"}, 5}, {{"a", "b", "c"}, 5},
                              {{"a", "c"}, 5}, {{"b"}, 5},      {{"b", "c"}, 5},
                              {{"c"}, 5}};
    EXPECT_EQ(mine_patterns(identical_trains(), p), all) << v.name;
  }
}

// With perfect-extension pruning the closed set is reported once, with its
// perfect extensions behind the item that was searched.
TEST(ItemSetSearch, ClosedSetWithPerfectExtensionsIsOneLine) {
  MineParams p;
  p.variant = VariantBasic;
  p.width = 0;
  p.zmin = 1;
  MiningRun run(identical_trains(), p);
  ASSERT_TRUE(run.prepare());
  ASSERT_EQ(run.mine(), 0);
  ASSERT_EQ(run.lines().size(), 1u);
  EXPECT_EQ(run.lines()[0].substr(run.lines()[0].size() - 4), " (5)");
}

// The perfect extensions p1 and p2 of {a} lower its support together; the
// maximal sets among their combinations must be tested against every
// excluded train, also the sibling x searched at the same level, or {a, p1}
// and {a, p2} would be reported although {a, p1, p2, x} is frequent.
TEST(ItemSetSearch, MaximalSetsWithPerfectExtensionsSeeSearchedSiblings) {
  TrainData d{{"a", "p1", "p2", "x"},
              {{0, 10, 20, 30},
               {0.9, 10.1, 20.1, 30.1, 100},
               {-0.9, 10.1, 20.1, 30.1, 200},
               {10.1, 20.1, 50, 60, 300}}};
  for (const auto& v : kVariants) {
    for (int prune : {MinerPrunePex, 0}) {
      MineParams p;
      p.target = TargetMaximal;
      p.variant = v.variant;
      p.mode = MinerSortTrains | prune | v.mode;
      p.width = 1;
      p.supp = 2;
      EXPECT_EQ(mine_patterns(d, p), brute_force(d, p)) << describe(v, p);
      EXPECT_EQ(mine_patterns(d, p), (std::vector<Found>{{{"a", "p1", "p2", "x"}, 2}}))
          << describe(v, p);
    }
  }
}

// Small random train sets on a grid of 1/1024, so that every window bound
// is exact, with synchronous events injected into random groups of trains.
TrainData random_trains(std::mt19937& rng) {
  std::uniform_int_distribution<int> ntrains(3, 8), nbg(0, 6), nsync(2, 12), tick(0, 4 * 1024);
  std::uniform_int_distribution<int> jitter(0, 6);
  TrainData d;
  int n = ntrains(rng);
  d.events.resize(n);
  for (int i = 0; i < n; ++i) {
    d.names.push_back(std::string(1, char('a' + i)));
    for (int k = nbg(rng); k > 0; --k) d.events[i].push_back(tick(rng) / 1024.0);
  }
  for (int s = nsync(rng); s > 0; --s) {
    int at = tick(rng);
    unsigned members = std::uniform_int_distribution<unsigned>(1, (1u << n) - 1)(rng);
    for (int i = 0; i < n; ++i)
      if (members & (1u << i)) d.events[i].push_back((at + jitter(rng)) / 1024.0);
  }
  // Near copies of another train make perfect extensions common, and
  // shifted copies make perfect extensions that lower the support together
  // (each within the width of the original, but not of each other). A copy
  // may also lose an event, gain one, or have one moved.
  for (int i = 1; i < n; ++i) {
    if (rng() % 2 != 0) continue;
    auto ev = d.events[rng() % i];
    int shift = int(rng() % 11) - 5;
    for (double& t : ev) t += shift / 1024.0;
    if (!ev.empty() && rng() % 3 == 0) ev.erase(ev.begin() + rng() % ev.size());
    if (rng() % 3 == 0) ev.push_back(tick(rng) / 1024.0);
    if (!ev.empty() && rng() % 3 == 0) ev[rng() % ev.size()] += (1 + rng() % 8) / 1024.0;
    d.events[i] = ev;
  }
  return d;
}

// Every variant, repository kind, target, support measure and mode finds
// exactly the patterns of the enumeration.
TEST(ItemSetSearch, AllVariantsAgreeWithTheEnumerationOnRandomData) {
  std::mt19937 rng(20161121);
  const int modes[] = {MinerPrunePex | MinerSortTrains, MinerSortTrains,
                       MinerPrunePex};  // default, -x, -p
  const double widths[] = {5 / 1024.0, -5 / 1024.0};
  int checked = 0;
  for (int round = 0; round < 400; ++round) {
    TrainData d = random_trains(rng);
    int supp = rng() % 3 ? 2 : 3;
    for (int target : kTargets) {
      for (double w : widths) {
        for (int sizes = 0; sizes < 2; ++sizes) {
          MineParams p;
          p.target = target;
          p.width = w;
          p.supp = supp;
          p.zmin = sizes ? 2 : 1;
          p.zmax = sizes ? 3 : INT_MAX;
          auto expected = brute_force(d, p);
          for (const auto& v : kSearchVariants) {
            for (int mode : modes) {
              p.variant = v.variant;
              p.mode = mode | v.mode;
              ASSERT_EQ(mine_patterns(d, p), expected) << describe(v, p) << " round " << round;
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// A node below the root whose parent found perfect extensions before it and
// which finds more of its own: the filtering variant's frames must hold the
// set, all those extensions and one tested train.
TEST(ItemSetSearch, NestedPerfectExtensionsInTheFilteringVariant) {
  std::vector<double> core = {1, 2, 3, 4, 5, 6};
  std::vector<double> most = {1, 2, 3, 4, 5};
  TrainData d{{"a", "b", "c", "d", "e", "f"}, {core, core, most, most, most, {1, 2, 3, 9, 10}}};
  for (int target : kTargets) {
    for (int sort : {MinerSortTrains, 0}) {
      MineParams p;
      p.target = target;
      p.variant = VariantFilter;
      p.mode = MinerPrunePex | sort;
      p.width = 0;
      p.supp = 2;
      EXPECT_EQ(mine_patterns(d, p), brute_force(d, p)) << target_name(target) << " sort " << sort;
    }
  }
}

// With the list/array repository nothing is written during the search:
// the closed sets come from the filter afterwards, support groups ascending.
// Without it, the reporter writes each set as the search reports it: the
// branch of z (fewest events, tried first) before that of y.
TEST(ItemSetSearch, ListRepositoryWritesAfterTheSearch) {
  TrainData d{{"x", "y", "z"}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {5, 6, 20, 21, 22}, {1, 2, 3, 4}}};
  MineParams p;
  p.variant = VariantRepository;
  p.width = 0;
  const std::vector<Found> closed = {{{"x"}, 10}, {{"x", "y"}, 2}, {{"x", "z"}, 4}, {{"y"}, 5}};
  for (int list : {RepoList, 0}) {
    p.mode = MinerPrunePex | MinerSortTrains | list;
    MiningRun run(d, p);
    ASSERT_TRUE(run.prepare());
    ASSERT_EQ(run.mine(), 0);
    EXPECT_EQ(run.found(), closed);
    std::vector<int> written;
    for (const auto& l : run.lines()) written.push_back(parse_pattern_line(l).supp);
    const std::vector<int> order =
        list ? std::vector<int>{2, 4, 5, 10} : std::vector<int>{4, 2, 5, 10};
    EXPECT_EQ(written, order) << (list ? "-0" : "tree");
  }
}

TEST(ItemSetSearch, CandidatesNeedTheMinimumSupportOfEvents) {
  TrainData d{{"a", "b", "c"}, {{1, 2, 3}, {1, 2, 3}, {1, 2}}};
  for (const auto& v : kVariants) {
    MineParams p = params_for(v, TargetFrequent);
    p.supp = 3;  // a and b have exactly 3 events and are kept, c is never a candidate
    EXPECT_EQ(mine_patterns(d, p), (std::vector<Found>{{{"a"}, 3}, {{"a", "b"}, 3}, {{"b"}, 3}}))
        << v.name;
  }
}

TEST(ItemSetSearch, NoTrainWithEnoughEventsMinesNothing) {
  TrainData d{{"a", "b"}, {{1, 2}, {1}}};
  for (const auto& v : kVariants) {
    MineParams p;
    p.variant = v.variant;
    p.mode |= v.mode;
    p.supp = 3;
    MiningRun run(d, p);
    ASSERT_TRUE(run.prepare());
    EXPECT_EQ(run.mine(), 0) << v.name;
    EXPECT_TRUE(run.lines().empty()) << v.name;
  }
}

// A size limit stops the extension, but closedness and maximality are still
// judged one item beyond it.
TEST(ItemSetSearch, SizeLimitsKeepTheClosureTests) {
  std::vector<double> ev = {1, 2, 3, 4};
  TrainData d{{"a", "b", "c", "d"}, {ev, ev, ev, {1, 2}}};
  for (const auto& v : kVariants) {
    for (int target : kTargets) {
      MineParams p = params_for(v, target);
      p.zmin = 1;
      p.zmax = 2;
      EXPECT_EQ(mine_patterns(d, p), brute_force(d, p)) << describe(v, p);
    }
  }
}

// A failing report ends the search with -1 in every variant; everything the
// search pushed onto the reporter is popped again and its memory freed.
TEST(ItemSetSearch, AFailingReportEndsTheSearchAndUnwinds) {
  std::mt19937 rng(7);
  TrainData d = random_trains(rng);
  d.events[0] = d.events[1] = d.events[2] = {1, 2, 3};
  for (const auto& v : kVariants) {
    const MineParams p = params_for(v, TargetFrequent);
    MiningRun run(d, p);
    ASSERT_TRUE(run.prepare());
    ASSERT_EQ(isr_addpsp(run.reporter, nullptr), 0);
    run.reporter->pspec->err = -1;  // as after a failed spectrum allocation
    EXPECT_EQ(run.mine(), -1) << v.name;
    EXPECT_EQ(run.reporter->cnt, 0) << v.name;
  }
}

// An item the reporter cannot take fails the push. In the basic variant
// the train with the most events is the last candidate of every subtree, so
// the failure comes at the third level and the levels above unwind as well.
TEST(ItemSetSearch, AFailingPushUnwindsEveryLevel) {
  TrainData d{{"a", "b"}, {{1, 2, 3, 4}, {1, 2, 3, 4}}};
  for (const auto& v : kVariants) {
    for (int target : kTargets) {
      MineParams p = params_for(v, target);
      p.mode = MinerSortTrains | v.mode;  // no pruning: every train is pushed
      MiningRun run(d, p);
      const double ev[] = {1, 2, 3, 4, 5};
      Train* t = trn_create(5, ev, 5);  // a slot beyond the item base's items
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(tns_add(run.tns, t), 0);
      ASSERT_TRUE(run.prepare(1));  // keep the numbering: item 5 has no name
      EXPECT_EQ(run.mine(), -1) << describe(v, p);
      EXPECT_EQ(run.reporter->cnt, 0) << describe(v, p);
    }
  }
}

}  // namespace
