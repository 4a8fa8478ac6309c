// Surrogate generation on worker threads: 1000 dithered surrogates of the
// synthetic recording of the mining benchmark (recording.h: 100 trains at
// 10 events/s over 10 s with three injected assemblies), each mined for
// closed item sets with width 0.003 and minimum support 3, with 1, 2, 4
// and 8 workers. Wall-clock time per generation; the runs with more than
// one worker report `speedup`, the time of the one-worker run of the same
// program run divided by theirs (so run all four together).
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "data/tract.h"
#include "data/train.h"
#include "engine/patspec.h"
#include "engine/velspar.h"
#include "recording.h"
#include "spectrum/generate.h"

namespace {

constexpr long kSurrogates = 1000;

// The recording as read and sorted by the program; vsp_genpsp changes its
// source, so each generation gets a copy.
struct Recording {
  ItemBase* base = nullptr;
  TrainSet* tns = nullptr;
  Recording() {
    const auto trains = make_recording(RecordingParams{});
    base = ib_create(0, 0);
    tns = tns_create(base);
    if (!base || !tns) std::abort();
    for (size_t i = 0; i < trains.size(); ++i) {
      if (ib_add(base, neuron_name(int(i)).c_str()) != int(i)) std::abort();
      Train* t = trn_create(int(i), trains[i].data(), int(trains[i].size()));
      if (!t || tns_add(tns, t) != 0) std::abort();
    }
    tns_sort(tns, TnsAscending);
  }
  ~Recording() { tns_delete(tns, TnsDeleteBase); }
};

const Recording& recording() {
  static const Recording rec;
  return rec;
}

double one_worker_seconds = 0;  // per generation, from the run with 1 worker

void Generate(benchmark::State& state) {
  const int workers = int(state.range(0));
  size_t sigs = 0;
  double seconds = 0;  // wall-clock time of the generations alone
  for (auto _ : state) {
    state.PauseTiming();
    TrainSetPtr src(tns_clone(recording().tns), TrainSetDeleter{TnsKeepBase});
    if (!src) std::abort();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    PatSpecPtr psp(vsp_genpsp(src.get(), TargetClosed, 2, INT_MAX, VariantRepository,
                              MinerPrunePex | MinerSortTrains, 0.003, 3, -INFINITY, INFINITY, 0.005,
                              0.03, kSurrogates, SurDither, DensityRect, 1, workers, nullptr,
                              nullptr));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!psp) std::abort();
    sigs = psp->sigcnt;
    state.PauseTiming();
    psp.reset();
    src.reset();
    state.ResumeTiming();
  }
  const double per_generation = seconds / double(state.iterations());
  if (workers == 1) one_worker_seconds = per_generation;
  if (workers > 1 && one_worker_seconds > 0)
    state.counters["speedup"] = one_worker_seconds / per_generation;
  state.counters["signatures"] = double(sigs);
  state.SetItemsProcessed(state.iterations() * kSurrogates);
}

}  // namespace

BENCHMARK(Generate)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
