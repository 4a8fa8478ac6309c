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

TrainSet* recording() {
  TrainSet* set = tns_create(nullptr);
  Rng* rng = rng_create(1);
  std::vector<double> evts(kEvents);
  for (int i = 0; i < kTrains; ++i) {
    for (double& t : evts) t = rng_dbl(rng) * kRange;
    dbl_qsort(evts.data(), evts.size(), 0);
    tns_add(set, trn_create(i, evts.data(), kEvents));
  }
  rng_delete(rng);
  return set;
}

void BM_Generator(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const double blk = 0.005;  // a few events per block
  TrainSet* src = recording();
  if (method == SurKernest) tns_points(src);
  Rng* rng = rng_createx(7, DensityRect, 0.005);
  TrainSet* buf = tns_clone(src);
  for (auto _ : state) {
    TrainSet* out = sur_tab[method](src, rng, buf, 0.0, kRange, blk);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(src->total));
  tns_delete(buf, TnsKeepBase);
  rng_delete(rng);
  tns_delete(src, TnsDeleteBase);
}

BENCHMARK(BM_Generator)
    ->ArgName("method")
    ->DenseRange(SurRandom, SurPermblk)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
