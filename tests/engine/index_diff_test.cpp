// The window index of the filtering and repository searches against the
// plain merge walks it replaces: on random train sets, every variant,
// repository kind, target, measure and size limit writes the same lines in
// the same order with the index as without it.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/search.h"
#include "seq_fixture.h"

namespace {

struct Data {
  std::vector<std::string> names;
  std::vector<std::vector<double>> events;
};

// Random trains with a few injected coincidences. Binary: distinct multiples
// of 1/1024 within each train; decimal: multiples of 1/1000, which ties
// between trains often and lie off the binary grid. `dense` trains hold
// enough events for more than 64 windows. `sparse` keeps ordered patterns
// from growing beyond what the test can enumerate.
Data random_data(std::mt19937& rng, bool decimal, bool dense, bool sparse = false) {
  const int n = 2 + int(rng() % (dense ? 4 : 7));
  const double unit = decimal ? 1.0 / 1000 : 1.0 / 1024;
  const int span =
      dense ? 4000 * (sparse ? 2 : 1) : (sparse ? 200 : 1) + int(rng() % 1200);  // in units
  std::vector<std::set<int>> ticks(static_cast<size_t>(n));
  for (auto& t : ticks) {
    const int k = dense ? 150 + int(rng() % 150) : 1 + int(rng() % (sparse ? 16 : 30));
    for (int e = 0; e < k; ++e) t.insert(int(rng() % unsigned(span)));
  }
  const int groups = int(rng() % 4);
  for (int g = 0; g < groups; ++g) {
    const int at = int(rng() % unsigned(span));
    for (int i = 0; i < n; ++i)
      if (rng() % 3) ticks[size_t(i)].insert(std::max(0, at + int(rng() % 5) - 2));
  }
  Data d;
  for (int i = 0; i < n; ++i) {
    d.names.push_back(std::string("i").append(std::to_string(i)));
    std::vector<double> ev;
    for (int t : ticks[size_t(i)]) ev.push_back(decimal ? t / 1000.0 : t * unit);
    d.events.push_back(ev);
  }
  return d;
}

size_t lines_compared = 0;

// Mines once with the reference cut and once with the index; both must
// write the same lines in the same order and succeed.
void expect_same(const Data& d, const SeqRun& run, const std::string& what) {
  search_set_reference(true);
  SeqResult ref = SeqData(d.names, d.events).mine(run);
  search_set_reference(false);
  SeqResult got = SeqData(d.names, d.events).mine(run);
  ASSERT_EQ(ref.status, 0) << what;
  ASSERT_EQ(got.status, ref.status) << what;
  ASSERT_EQ(got.repcnt, ref.repcnt) << what;
  ASSERT_EQ(got.lines, ref.lines) << what;
  lines_compared += size_t(std::count(ref.lines.begin(), ref.lines.end(), '\n'));
}

std::string describe(int round, const SeqRun& r, const char* variant) {
  char b[160];
  std::snprintf(b, sizeof b, "round %d %s target 0x%x mode 0x%x width %.17g supp %d z %d..%d",
                round, variant, r.target, r.mode, r.width, r.supp, r.zmin, r.zmax);
  return b;
}

struct Variant {
  const char* name;
  int variant;
  int mode;
};

// The filtering variant with and without perfect-extension pruning and
// re-sorting, the repository variant with the reporter's repository and
// with the list/array repository.
const Variant kItemSetVariants[] = {
    {"filter", VariantFilter, MinerPrunePex | MinerSortTrains},
    {"filter-nopex", VariantFilter, MinerSortTrains},
    {"filter-nosort", VariantFilter, MinerPrunePex},
    {"repository", VariantRepository, MinerPrunePex | MinerSortTrains},
    {"repository-list", VariantRepository, MinerPrunePex | RepoList},
};

const Variant kSequenceVariants[] = {
    {"filter", VariantFilter, 0},
    {"repository-chain", VariantRepository, RepoTreeChain},
    {"repository-tree", VariantRepository, RepoSingleTree},
    {"repository-list", VariantRepository, RepoList},
};

const int kSubtypes[] = {TargetFrequent, TargetClosed, TargetMaximal,
                         TargetClosed | TargetAppendOnly};

// Width in units of the data, the support and the size limits of a round.
SeqRun random_run(std::mt19937& rng, bool decimal, bool dense) {
  const double unit = decimal ? 1.0 / 1000 : 1.0 / 1024;
  SeqRun r{};
  r.width = unit * double(1 + rng() % (dense ? 12 : 40));
  r.supp = dense ? 3 + int(rng() % 6) : 1 + int(rng() % 4);
  r.zmin = 1 + int(rng() % 2);
  r.zmax = rng() % 4 == 0 ? 2 + int(rng() % 2) : INT_MAX;
  return r;
}

TEST(IndexDiff, ItemSetsMatchTheReference) {
  std::mt19937 rng(1717);
  lines_compared = 0;
  for (int round = 0; round < 240; ++round) {
    const bool decimal = round % 2, dense = round % 8 >= 6;
    Data d = random_data(rng, decimal, dense);
    SeqRun base = random_run(rng, decimal, dense);
    for (double sign : {1.0, -1.0})
      for (int sub : {TargetFrequent, TargetClosed, TargetMaximal})
        for (const Variant& v : kItemSetVariants) {
          SeqRun run = base;
          run.width *= sign;
          run.target = sub;
          run.variant = v.variant;
          run.mode = v.mode;
          expect_same(d, run, describe(round, run, v.name));
          if (HasFatalFailure()) return;
        }
  }
  EXPECT_GT(lines_compared, 50000u);  // the data is not trivially sparse
}

TEST(IndexDiff, OrderedPatternsMatchTheReference) {
  std::mt19937 rng(1705);
  lines_compared = 0;
  for (int round = 0; round < 160; ++round) {
    const bool decimal = round % 2, dense = round % 8 >= 6;
    Data d = random_data(rng, decimal, dense, true);
    SeqRun base = random_run(rng, decimal, dense);
    for (double sign : {1.0, -1.0})
      for (int kind : {TargetPermutations, TargetSequences})
        for (int sub : kSubtypes)
          for (const Variant& v : kSequenceVariants) {
            SeqRun run = base;
            run.width *= sign;
            run.target = kind | sub;
            run.variant = v.variant;
            run.mode = v.mode;
            expect_same(d, run, describe(round, run, v.name));
            if (HasFatalFailure()) return;
          }
  }
  EXPECT_GT(lines_compared, 200000u);
}

}  // namespace
