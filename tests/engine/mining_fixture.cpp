/*
 * Runs the miner on in-memory trains and, separately, computes the expected patterns by
 * enumerating subsets of the trains, so that tests can compare the two. A run goes through
 * construction, prepare(), mine() and found(), in that order: the reporter writes into a memory
 * stream, whose text mine() splits into lines for found() to parse. Both results are sorted within
 * and across patterns, so comparing them ignores the order of writing.
 */
#include "mining_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/support.h"
#include "pattern_lines.h"
#include "train_fixture.h"

// A failed step returns early; prepare() then refuses the run because miner or tns is null.
MiningRun::MiningRun(const TrainData& data, const MineParams& p) {
  base = ib_create(0, 0);
  if (!base) return;
  for (const auto& name : data.names) ib_add(base, name.c_str());
  tns = tns_create(base);
  if (!tns) return;
  for (size_t i = 0; i < data.events.size(); ++i) {
    const auto& ev = data.events[i];
    Train* t = trn_create(int(i), ev.data(), int(ev.size()));
    if (t && tns_add(tns, t) != 0) trn_delete(t);
  }
  miner = vsp_create(p.target, p.zmin, p.zmax, p.variant, p.mode, p.width, p.supp);
}

MiningRun::~MiningRun() {
  // Applies when the reporter did not take the stream over, as after a failed isr_open; after
  // mine(), out_ is null.
  if (out_ && reporter && reporter->file != out_) std::fclose(out_);
  if (miner) {
    // prepare() may have stopped before handing these over, and vsp_delete frees what the miner
    // points to.
    miner->tns = tns;
    miner->reporter = reporter;
    vsp_delete(miner, MinerDeleteData);  // the reporter and train set, and the item base with it
  } else {
    if (reporter) isr_delete(reporter, IsrKeepBase);
    if (tns)
      tns_delete(tns, TnsDeleteBase);
    else if (base)
      ib_delete(base);
  }
  // Closing the stream can still write to the buffer, so it is freed last.
  std::free(buf_);
}

bool MiningRun::prepare(int data_flags) {
  if (!miner || !tns) return false;
  if (vsp_data(miner, tns, data_flags) != 0) return false;
  reporter = isr_createx(base, tns->cnt);
  if (!reporter) return false;
  if (vsp_report(miner, reporter) != 0) return false;
  out_ = open_memstream(&buf_, &len_);
  if (!out_) return false;
  if (isr_open(reporter, out_, "<memory>") != 0) return false;
  return isr_setup(reporter) == 0;
}

int MiningRun::mine() {
  int r = vsp_mine(miner);
  isr_close(reporter);  // closes the memory stream, which fixes buf_
  out_ = nullptr;
  lines_ = split_lines(std::string(buf_ ? buf_ : "", len_));
  return r;
}

std::vector<Found> MiningRun::found() const { return parse_patterns(lines_); }

// Duplicates are kept, so a pattern written twice fails a comparison.
std::vector<Found> parse_patterns(const std::vector<std::string>& lines) {
  std::vector<Found> out;
  for (const auto& line : lines) {
    PatternLine parsed = parse_pattern_line(line);
    Found f{std::move(parsed.items), parsed.supp};
    std::sort(f.items.begin(), f.items.end());
    out.push_back(f);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Bit i of a mask stands for train i, so n must stay below the width of unsigned, and time grows
// steeply with n.
std::vector<Found> brute_force(const TrainData& data, const MineParams& p) {
  int n = int(data.events.size());
  std::vector<TrainPtr> trains;
  for (int i = 0; i < n; ++i) {
    auto ev = data.events[i];
    std::sort(ev.begin(), ev.end());
    trains.push_back(make_train(ev, i));
  }
  unsigned full = (1u << n) - 1;
  std::vector<int> supp(full + 1, 0);
  std::vector<Train*> set;
  std::vector<const double*> iters(n + 1);
  for (unsigned s = 1; s <= full; ++s) {
    set.clear();
    for (int i = 0; i < n; ++i)
      if (s & (1u << i)) set.push_back(trains[i].get());
    supp[s] = support(set.data(), int(set.size()), iters.data(), p.width);
  }
  int subtype = p.target & 0xff;
  std::vector<Found> out;
  for (unsigned s = 1; s <= full; ++s) {
    if (supp[s] < p.supp) continue;
    int size = __builtin_popcount(s);
    if (size < p.zmin || size > p.zmax) continue;
    bool keep = true;
    // A proper superset has a larger mask, so the scan starts at s + 1: for s = 5 (trains 0 and
    // 2), 6 is skipped since 6 & 5 = 4, while 7 is tested. Supersets beyond zmax count too; with
    // equal supports of 5, mask 7 rules out 5 as closed.
    for (unsigned t = s + 1; t <= full && keep; ++t) {
      if ((t & s) != s) continue;
      if (subtype == TargetClosed && supp[t] >= supp[s]) keep = false;
      if (subtype == TargetMaximal && supp[t] >= p.supp) keep = false;
    }
    if (!keep) continue;
    Found f;
    for (int i = 0; i < n; ++i)
      if (s & (1u << i)) f.items.push_back(data.names[i]);
    std::sort(f.items.begin(), f.items.end());
    f.supp = supp[s];
    out.push_back(f);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Failed mining is recorded as a test failure, yet the patterns written so far are still returned.
std::vector<Found> mine_patterns(const TrainData& data, const MineParams& p) {
  MiningRun run(data, p);
  if (!run.prepare()) {
    ADD_FAILURE() << "setting up the run failed";
    return {};
  }
  if (run.mine() != 0) ADD_FAILURE() << "vsp_mine failed";
  EXPECT_EQ(run.reporter->cnt, 0) << "the search left items on the reporter";
  return run.found();
}
