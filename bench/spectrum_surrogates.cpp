// Cost of one surrogate of a recording-sized train set per generator, into
// a reused buffer as the workers use it: 100 trains of 2000 sorted events
// each over 100 s. The blocked permutation also against its block size,
// beside the sweep that walked every block end, empty blocks included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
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

// The blocked permutation with the sweep that adds the block size once per
// block, empty or not: the same surrogate (checked below) at a cost that
// grows with range / block size.
TrainSet* walked_permblk(TrainSet* src, Rng* rng, TrainSet* dst, double beg, double end,
                         double blk) {
  std::vector<double> vals;
  for (int i = 0; i < src->cnt; ++i)
    if (const Train* t = src->trns[i]) vals.insert(vals.end(), t->evts, t->evts + t->cnt);
  dbl_qsort(vals.data(), vals.size(), 0);
  vals.push_back(INFINITY);
  std::vector<double*> at(static_cast<size_t>(src->cnt), nullptr);
  for (int i = 0; i < src->cnt; ++i)
    if (const Train* s = src->trns[i]) {
      trn_copy(dst->trns[i], s);
      at[i] = dst->trns[i]->evts;
    }
  const double len = end - beg > 0 ? end - beg : 1.0;
  auto wrap = [&](double t) {
    double r = std::fmod(t - beg, len);
    return r >= 0 ? r + beg : r + end;
  };
  double f = beg;
  size_t p = 0, q = 0, next = 0;
  while (vals[q] <= DBL_MAX) {
    f += blk;
    while (vals[q] < f) ++q;
    if (q == p) continue;
    for (size_t k = p; q - k >= 2; ++k) {
      size_t m = q - k;
      size_t j = static_cast<size_t>(static_cast<double>(m) * rng_dbl(rng));
      std::swap(vals[k], vals[k + std::min(j, m - 1)]);
    }
    for (double*& a : at) {
      if (!a) continue;
      while (*a < f) *a++ = wrap(vals[next++] + rng_tab[rng->type](rng));
    }
    p = q;
  }
  tns_dropcache(dst);
  return dst;
}

bool same_events(const TrainSet* a, const TrainSet* b) {
  for (int i = 0; i < a->cnt; ++i)
    if (!std::equal(a->trns[i]->evts, a->trns[i]->evts + a->trns[i]->cnt, b->trns[i]->evts))
      return false;
  return true;
}

// One blocked permutation with block size 10^-exponent over the 100 s, by
// the sweep of the library (walk 0) or by the walk (walk 1, only up to 1e9
// blocks).
void BM_BlockSize(benchmark::State& state) {
  const double blk = std::pow(10.0, -static_cast<double>(state.range(0)));
  const bool walk = state.range(1) != 0;
  const TrainSetPtr src = recording();
  const TrainSetPtr buf(tns_clone(src.get()), TrainSetDeleter{TnsKeepBase});
  const RngPtr rng(rng_createx(7, DensityRect, 0.005));
  if (walk) {  // the walk runs only where it ends in time: compare there
    const TrainSetPtr twin(tns_clone(src.get()), TrainSetDeleter{TnsKeepBase});
    const RngPtr twin_rng(rng_createx(7, DensityRect, 0.005));
    tns_permblk(src.get(), rng.get(), buf.get(), 0.0, kRange, blk);
    walked_permblk(src.get(), twin_rng.get(), twin.get(), 0.0, kRange, blk);
    if (!same_events(buf.get(), twin.get()))
      state.SkipWithError("the walk gives another surrogate");
  }
  for (auto _ : state) {
    TrainSet* out = walk ? walked_permblk(src.get(), rng.get(), buf.get(), 0.0, kRange, blk)
                         : tns_permblk(src.get(), rng.get(), buf.get(), 0.0, kRange, blk);
    benchmark::DoNotOptimize(out);
  }
  state.counters["blocks"] = kRange / blk;
}

BENCHMARK(BM_BlockSize)
    ->ArgNames({"exponent", "walk"})
    ->ArgsProduct({{2, 3, 4, 5, 6, 7}, {0, 1}})
    ->Args({9, 0})
    ->Args({12, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
