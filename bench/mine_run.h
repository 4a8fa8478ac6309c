// One mining run on the synthetic recording (recording.h), timed as the
// miner program would do it without an output file, for the mining
// benchmarks. A Recording owns its trains and their item base; every run
// creates and frees its own miner and reporter.
#pragma once

#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "data/tract.h"
#include "data/train.h"
#include "engine/report.h"
#include "engine/velspar.h"
#include "recording.h"

// A search variant with its mode flags, as given on the command line.
struct MineVariant {
  const char* name;
  int variant;
  int mode;
};

constexpr int kMineSupport = 3;

// What one run mines: the pattern target, the window width and the minimum
// support.
struct MineTarget {
  int target;
  double width;
  int supp = kMineSupport;
};

struct Recording {
  TrainSetPtr owner;  // the trains and, with them, the item base
  ItemBase* base = nullptr;
  TrainSet* tns = nullptr;
  size_t events = 0;
};

// The recording of p as one train per neuron, item i named neuron_name(i).
inline Recording load_recording(const RecordingParams& p) {
  Recording rec;
  rec.base = ib_create(0, 0);
  rec.owner.reset(tns_create(rec.base));
  rec.tns = rec.owner.get();
  if (!rec.base || !rec.tns) std::abort();
  auto trains = make_recording(p);
  for (size_t i = 0; i < trains.size(); ++i) {
    if (ib_add(rec.base, neuron_name(int(i)).c_str()) != int(i)) std::abort();
    Train* t = trn_create(int(i), trains[i].data(), int(trains[i].size()));
    if (!t || tns_add(rec.tns, t) != 0) std::abort();
    rec.events += trains[i].size();
  }
  return rec;
}

// The recording on which the projecting searches are compared with their
// reference cut (recording.h): 100 trains at 20 events/s over 60 s with five
// injected assemblies, mined at width 0.003 and support 5, and the regimes
// around it: supports 3 and 10, and twice the span, rate, items or width.
struct Regime {
  const char* name;
  RecordingParams rec;
  double width;
  int supp;
};

inline std::vector<Regime> regimes() {
  RecordingParams base;
  base.rate = 20;
  base.duration = 60;
  base.assemblies = 5;
  std::vector<Regime> all = {
      {"s5", base, 0.003, 5}, {"s3", base, 0.003, 3}, {"s10", base, 0.003, 10}};
  RecordingParams longer = base, faster = base, wider = base;
  longer.duration *= 2;
  faster.rate *= 2;
  wider.trains *= 2;
  all.push_back({"span*2", longer, 0.003, 5});
  all.push_back({"rate*2", faster, 0.003, 5});
  all.push_back({"items*2", wider, 0.003, 5});
  all.push_back({"width*2", base, 0.006, 5});
  return all;
}

// One run, patterns of at least two items at the target's minimum support;
// with a state only the search is timed. Returns the number of patterns, or
// -1 when mining failed.
inline long mine_once(Recording& rec, const MineTarget& k, const MineVariant& v,
                      benchmark::State* state) {
  const MinerPtr miner(vsp_create(k.target, 2, INT_MAX, v.variant, v.mode, k.width, k.supp));
  Miner* m = miner.get();
  if (!m || vsp_data(m, rec.tns, MinerRecodeItems) != 0) std::abort();
  // A general sequence can be longer than the number of trains.
  int room = rec.tns->cnt;
  if (k.target & TargetSequences) room = tns_maxseq(rec.tns, std::fabs(k.width)) + 1;
  const ItemSetReporterPtr reporter(isr_createx(rec.base, room));
  ItemSetReporter* r = reporter.get();
  if (!r || vsp_report(m, r) != 0 || isr_open(r, nullptr, nullptr) != 0 || isr_setup(r) != 0)
    std::abort();
  if (state) state->ResumeTiming();
  int res = vsp_mine(m);
  if (state) state->PauseTiming();
  return res < 0 ? -1 : long(r->repcnt);
}

// The benchmark loop: one timed run per iteration. Sets the counters
// "patterns" (found by the last run) and "events" (of the recording).
inline void time_mining(benchmark::State& state, Recording& rec, const MineTarget& k,
                        const MineVariant& v) {
  long found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    found = mine_once(rec, k, v, &state);
    state.ResumeTiming();
  }
  state.counters["patterns"] = double(found);
  state.counters["events"] = double(rec.events);
}

// Runs the registered benchmarks with the command line's options; 1 when an
// option is not known.
inline int run_benchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
