// Cost of one surrogate of a recording-sized train set per generator, into
// a reused buffer as the workers use it: 100 trains of 2000 sorted events
// each over 100 s.
#include <benchmark/benchmark.h>

#include <vector>

#include "data/train.h"
#include "foundation/arrays.h"
#include "spectrum/random.h"
#include "spectrum/surrogates.h"

namespace {

constexpr int kTrains = 100, kEvents = 2000;
constexpr double kRange = 100.0;

TrainSetPtr recording() {
  TrainSetPtr set(tns_create(nullptr));
  RngPtr rng(rng_create(1));
  std::vector<double> evts(kEvents);
  for (int i = 0; i < kTrains; ++i) {
    for (double& t : evts) t = rng_dbl(rng.get()) * kRange;
    dbl_qsort(evts.data(), evts.size(), 0);
    tns_add(set.get(), trn_create(i, evts.data(), kEvents));
  }
  return set;
}

void BM_Generator(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const double blk = 0.005;  // a few events per block
  const TrainSetPtr src = recording();
  if (method == SurKernest) tns_points(src.get());
  const RngPtr rng(rng_createx(7, DensityRect, 0.005));
  const TrainSetPtr buf(tns_clone(src.get()), TrainSetDeleter{TnsKeepBase});
  for (auto _ : state) {
    TrainSet* out = sur_tab[method](src.get(), rng.get(), buf.get(), 0.0, kRange, blk);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(src->total));
}

BENCHMARK(BM_Generator)
    ->ArgName("method")
    ->DenseRange(SurRandom, SurPermblk)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
