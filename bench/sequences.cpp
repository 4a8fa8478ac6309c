// Mining closed partial permutations and closed general sequences on the
// synthetic recording of the item-set benchmark (recording.h: 100 trains at
// 10 events/s over 10 s with three injected synchronous assemblies of five
// neurons), minimum support 3, every pattern only counted (no output file).
// The width is chosen per kind so that one run takes about a second. One
// benchmark per kind and per variant and repository kind. Counters: patterns
// found and events of the recording.
#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "data/tract.h"
#include "data/train.h"
#include "engine/report.h"
#include "engine/velspar.h"
#include "recording.h"

namespace {

struct Variant {
  const char* name;
  int variant;
  int mode;
};

const Variant kVariants[] = {
    {"basic", VariantBasic, 0},
    {"filter", VariantFilter, 0},
    {"repository-chain", VariantRepository, RepoTreeChain},
    {"repository-tree", VariantRepository, RepoSingleTree},
    {"repository-list", VariantRepository, RepoList},
};

struct Kind {
  const char* name;
  int target;
  double width;
};

const Kind kKinds[] = {
    {"permutations", TargetPermutations | TargetClosed, 0.012},
    {"sequences", TargetSequences | TargetClosed, 0.012},
};

constexpr int kSupport = 3;

struct Recording {
  ItemBase* base = nullptr;
  TrainSet* tns = nullptr;
  size_t events = 0;
};

Recording load() {
  Recording rec;
  rec.base = ib_create(0, 0);
  rec.tns = tns_create(rec.base);
  if (!rec.base || !rec.tns) std::abort();
  auto trains = make_recording(RecordingParams{});
  for (size_t i = 0; i < trains.size(); ++i) {
    if (ib_add(rec.base, neuron_name(int(i)).c_str()) != int(i)) std::abort();
    Train* t = trn_create(int(i), trains[i].data(), int(trains[i].size()));
    if (!t || tns_add(rec.tns, t) != 0) std::abort();
    rec.events += trains[i].size();
  }
  return rec;
}

// One run as the miner program does it, without an output file; only the
// search is timed. Returns the number of patterns, or -1 when mining failed.
long mine_once(Recording& rec, const Kind& k, const Variant& v, benchmark::State& state) {
  Miner* m = vsp_create(k.target, 2, INT_MAX, v.variant, v.mode, k.width, kSupport);
  if (!m || vsp_data(m, rec.tns, 0) != 0) std::abort();
  int room = rec.tns->cnt;
  if (k.target & TargetSequences) room = tns_maxseq(rec.tns, std::fabs(k.width)) + 1;
  ItemSetReporter* r = isr_createx(rec.base, room);
  if (!r || vsp_report(m, r) != 0 || isr_open(r, nullptr, nullptr) != 0 || isr_setup(r) != 0) std::abort();
  state.ResumeTiming();
  int res = vsp_mine(m);
  state.PauseTiming();
  long found = res < 0 ? -1 : long(r->repcnt);
  isr_delete(r, 0);
  vsp_delete(m, 0);
  return found;
}

void BM_MineClosed(benchmark::State& state, Kind k, Variant v) {
  Recording rec = load();
  long found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    found = mine_once(rec, k, v, state);
    state.ResumeTiming();
  }
  state.counters["patterns"] = double(found);
  state.counters["events"] = double(rec.events);
  tns_delete(rec.tns, 1);
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& k : kKinds)
    for (const auto& v : kVariants)
      benchmark::RegisterBenchmark((std::string("closed/") + k.name + "/" + v.name).c_str(), BM_MineClosed, k, v)
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
