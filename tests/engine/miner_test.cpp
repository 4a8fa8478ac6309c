// The miner's interface around the searches: preparing the trains,
// configuring the reporter, and the progress messages of mining.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "foundation/sigint.h"
#include "mining_fixture.h"

namespace {

TrainData three_trains() { return {{"a", "b", "c"}, {{3, 1}, {5, 4, 3, 2, 1}, {2, 3, 1}}}; }

std::string name_of(ItemBase* base, int id) { return ib_xname(base, id); }

// The text with every timing " done [d.dds]" written as " done [#s]", when
// it has that form.
std::string mask_times(const std::string& s) {
  const std::string mark = " done [";
  std::string out;
  size_t at = 0;
  for (size_t p; (p = s.find(mark, at)) != std::string::npos;) {
    size_t from = p + mark.size(), end = s.find("s]", from);
    out.append(s, at, from - at);
    at = from;
    bool timing = end != std::string::npos && end >= from + 4 && s[end - 3] == '.' &&
                  s.find_first_not_of("0123456789", from) == end - 3 &&
                  s.find_first_not_of("0123456789", end - 2) == end;
    if (timing) {
      out += '#';
      at = end;
    }
  }
  return out.append(s, at);
}

TEST(VspData, SortsEventsAndPrintsTheTrainSet) {
  MineParams p;
  p.variant = VariantFilter;
  p.mode |= MinerVerbose;
  MiningRun run(three_trains(), p);
  testing::internal::CaptureStderr();
  EXPECT_EQ(vsp_data(run.miner, run.tns, MinerRecodeItems), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(mask_times(err), "sorting events in trains ... [3 train(s), 10 event(s)] done [#s].\n");
  EXPECT_EQ(run.miner->tns, run.tns);
  for (int i = 0; i < 3; ++i) {
    const Train* t = run.tns->trns[i];
    for (int k = 1; k < t->cnt; ++k) EXPECT_LE(t->evts[k - 1], t->evts[k]);
    EXPECT_EQ(t->item, i);  // the filtering variant keeps the numbering
  }
  EXPECT_EQ(name_of(run.base, 0), "a");
}

TEST(VspData, RepositoryVariantRenumbersByDescendingEventCount) {
  MineParams p;
  p.variant = VariantRepository;
  {
    MiningRun run(three_trains(), p);
    EXPECT_EQ(vsp_data(run.miner, run.tns, MinerRecodeItems), 0);
    EXPECT_EQ(name_of(run.base, 0), "b");
    EXPECT_EQ(name_of(run.base, 1), "c");
    EXPECT_EQ(name_of(run.base, 2), "a");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run.tns->trns[i]->item, i);
    EXPECT_EQ(run.tns->trns[0]->cnt, 5);
    EXPECT_EQ(run.tns->trns[2]->cnt, 2);
  }
  {
    MiningRun run(three_trains(), p);
    EXPECT_EQ(vsp_data(run.miner, run.tns, MinerKeepItemCodes), 0);  // numbering fixed already
    EXPECT_EQ(name_of(run.base, 0), "a");
    EXPECT_EQ(run.tns->trns[0]->cnt, 2);
  }
}

// A closed or maximal target without ReportModeNoFilter has the reporter
// filter the sets itself (which sets it then writes: the reporter's tests).
struct ReportCase {
  int target, variant;
  int mode;  // expected ReportMode bits (NoExpand added by the reporter)
};

TEST(VspReport, HandsLimitsAndTargetToTheReporter) {
  const ReportCase cases[] = {
      {TargetFrequent, VariantBasic, ReportModeNoFilter},
      {TargetClosed, VariantBasic, ReportModeNoFilter | ReportModeNoExpand},
      {TargetMaximal, VariantFilter, ReportModeNoFilter | ReportModeNoExpand},
      {TargetFrequent, VariantRepository, 0},
      {TargetClosed, VariantRepository, ReportModeNoExpand},
      {TargetMaximal, VariantRepository, ReportModeNoExpand},
      {TargetPermutations | TargetClosed, VariantRepository,
       ReportModeNoFilter | ReportModeNoExpand},
      {TargetSequences | TargetMaximal, VariantFilter,
       ReportModeNoFilter | ReportModeSequences | ReportModeNoExpand},
  };
  for (const auto& c : cases) {
    MineParams p;
    p.target = c.target;
    p.variant = c.variant;
    p.supp = 3;
    p.zmin = 2;
    p.zmax = 4;
    MiningRun run(three_trains(), p);
    ASSERT_TRUE(run.prepare());
    ItemSetReporter* r = run.reporter;
    EXPECT_EQ(run.miner->reporter, r);
    EXPECT_EQ(r->smin, 3);
    EXPECT_EQ(r->smax, INT_MAX);
    EXPECT_EQ(r->zmin, 2);
    EXPECT_EQ(r->zmax, 4);
    EXPECT_EQ(r->supps[0], 1);
    EXPECT_EQ(r->wgts[0], 1.0);
    EXPECT_EQ(r->target, c.target & 0xff);
    EXPECT_EQ(r->mode, c.mode) << c.target << " " << c.variant;
  }
}

// Prepares the run with its verbose lines dropped, then mines it; `err` gets
// what the mining wrote on standard error. False if a step failed.
bool verbose_mine(MiningRun& run, std::string& err) {
  testing::internal::CaptureStderr();
  const bool prepared = run.prepare();
  testing::internal::GetCapturedStderr();
  if (!prepared) return false;
  testing::internal::CaptureStderr();
  const int mined = run.mine();
  err = testing::internal::GetCapturedStderr();
  return mined == 0;
}

TEST(VspMine, PrintsTheOutputNameAndThePatternCount) {
  MineParams p;
  p.mode |= MinerVerbose;
  p.width = 0;
  MiningRun run(three_trains(), p);
  std::string err;
  ASSERT_TRUE(verbose_mine(run, err));
  // Closed sets: {b} (5), {b, c} (3), {a, b, c} (2).
  EXPECT_EQ(mask_times(err), "writing <memory> ... [3 pattern(s)] done [#s].\n");
  EXPECT_EQ(run.lines().size(), 3u);
}

TEST(VspMine, NothingFrequentStillPrintsTheCount) {
  MineParams p;
  p.mode |= MinerVerbose;
  p.supp = 6;
  MiningRun run(three_trains(), p);
  std::string err;
  ASSERT_TRUE(verbose_mine(run, err));
  EXPECT_NE(err.find("[0 pattern(s)] done"), std::string::npos) << err;
}

TEST(VspMine, MiningAgainGivesTheSamePatterns) {
  MineParams p;
  p.width = 0;
  p.variant = VariantRepository;
  p.mode |= RepoList;
  MiningRun run(three_trains(), p);
  ASSERT_TRUE(run.prepare());
  ASSERT_EQ(vsp_mine(run.miner), 0);
  EXPECT_EQ(run.miner->cmf, nullptr);  // the repository of a call is gone after it
  EXPECT_EQ(run.miner->iters, nullptr);
  EXPECT_EQ(run.mine(), 0);
  auto once = run.found();
  ASSERT_EQ(once.size(), 6u);  // both calls wrote the three closed sets
  EXPECT_EQ(once[0], once[1]);
}

TEST(VspMine, TheMinersEngineIgnoresAnInterrupt) {
  // Only the pattern-spectrum program's build of the engine polls the flag;
  // this one is the miner program's, whose every search runs to its end.
  sig_abort(-1);
  for (int kind : {TargetItemSets, TargetPermutations, TargetSequences}) {
    for (int variant : {VariantBasic, VariantFilter, VariantRepository}) {
      MineParams p;
      p.target = kind | TargetClosed;
      p.variant = variant;
      MiningRun run(three_trains(), p);
      ASSERT_TRUE(run.prepare());
      EXPECT_EQ(run.mine(), 0) << kind << " " << variant;
      EXPECT_FALSE(run.found().empty()) << kind << " " << variant;
    }
  }
  sig_abort(0);
}

}  // namespace
