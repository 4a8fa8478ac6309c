// Spectrum estimation speed on spike-train-like data: Poisson trains of
// unequal rates. The window pass is measured by the simple model (which
// adds almost nothing to it), the sampling by the complex model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "data/train.h"
#include "engine/patspec.h"
#include "engine/velspar.h"
#include "spectrum/estimate.h"

namespace {

constexpr double kDuration = 100.0;  // seconds of recording

// Owns the malloc'd trains through slots; set only borrows that pointer array, so the destructor
// frees each train itself.
struct Trains {
  std::vector<Train*> slots;
  TrainSet set{};

  explicit Trains(int n) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < n; ++i) {
      // With n = 100, train 0 fires at 5 Hz and train 99 at 5 + 30 * 99 / 100 = 34.7 Hz.
      std::exponential_distribution<double> gap(5.0 + 30.0 * i / n);  // 5 to 35 Hz
      std::vector<double> ev;
      for (double t = gap(rng); t < kDuration; t += gap(rng)) ev.push_back(t);
      auto* tr = static_cast<Train*>(std::malloc(trn_bytes(int(ev.size()))));
      tr->item = i;
      tr->size = tr->cnt = int(ev.size());
      for (size_t k = 0; k < ev.size(); ++k) tr->evts[k] = ev[k];
      // Infinity closes the ascending times as a sentinel and is not counted in cnt.
      tr->evts[ev.size()] = INFINITY;
      slots.push_back(tr);
      set.total += ev.size();
      set.max = std::max(set.max, tr->cnt);
    }
    set.cnt = set.size = n;
    // Taken after the last push_back, since growing slots may move its array.
    set.trns = slots.data();
  }
  ~Trains() {
    for (Train* t : slots) std::free(t);
  }
};

// The trains are built once, outside the timed loop; freeing each estimated spectrum falls inside
// it.
void run(benchmark::State& state, int target, double disp) {
  Trains t(int(state.range(0)));
  for (auto _ : state) {
    const PatSpecPtr p(vsp_estpsp(&t.set, target, 2, 100000, 1000, 1000, 0.003, 2, disp, 1));
    benchmark::DoNotOptimize(p.get());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(t.set.total));
}

void BM_SimpleItemSets(benchmark::State& s) { run(s, TargetItemSets, 0); }
void BM_SimpleSequences(benchmark::State& s) { run(s, TargetSequences, 0); }
// Differs from BM_SimpleItemSets only in the nonzero dispersion argument.
void BM_ComplexItemSets(benchmark::State& s) { run(s, TargetItemSets, 0.5); }

// The argument is the train count: 100 trains give about 198,500 events, 500 about 998,500.
BENCHMARK(BM_SimpleItemSets)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleSequences)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComplexItemSets)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
