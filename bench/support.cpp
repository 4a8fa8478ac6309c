// Support counting speed: item sets and sequences of k trains, both support
// measures, on spike-train-like data (Poisson trains with a share of
// injected coincidences). Throughput is events scanned per second.
#include "engine/support.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "data/train.h"

namespace {

constexpr double kDuration = 100.0;  // seconds of recording
constexpr double kRate = 20.0;       // events per second and train
constexpr double kWidth = 0.003;

struct Trains {
  std::vector<Train*> trains;
  std::vector<const double*> iters;
  long events = 0;

  Trains(int k, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::exponential_distribution<double> gap(kRate);
    // A pattern that fires 2 times a second in every train, with jitter.
    std::vector<double> pattern;
    for (double t = gap(rng) * 10; t < kDuration;
         t += std::exponential_distribution<double>(2.0)(rng))
      pattern.push_back(t);
    // Train i fires its pattern event in the i-th slot of half a window, so
    // the pattern occurs as an item set and, in train order, as a sequence.
    double slot = kWidth / 2 / k;
    std::uniform_real_distribution<double> jitter(0, slot / 2);
    for (int i = 0; i < k; ++i) {
      std::vector<double> ev;
      size_t p = 0;
      for (double t = gap(rng); t < kDuration; t += gap(rng)) {
        while (p < pattern.size() && pattern[p] < t)
          ev.push_back(pattern[p++] + i * slot + jitter(rng));
        ev.push_back(t);
      }
      // Merging by hand keeps the events ascending except for jittered
      // pattern events; one insertion pass restores the order.
      for (size_t a = 1; a < ev.size(); ++a)
        for (size_t b = a; b > 0 && ev[b - 1] > ev[b]; --b) std::swap(ev[b - 1], ev[b]);
      auto* t = static_cast<Train*>(std::malloc(sizeof(Train) + (ev.size() + 1) * sizeof(double)));
      t->item = i;
      t->size = t->cnt = int(ev.size());
      for (size_t j = 0; j < ev.size(); ++j) t->evts[j] = ev[j];
      t->evts[ev.size()] = HUGE_VAL;
      trains.push_back(t);
      events += t->cnt;
    }
    iters.resize(k);
  }
  ~Trains() {
    for (Train* t : trains) std::free(t);
  }
};

template <int (*Count)(Train* const*, int, const double**, double)>
void run(benchmark::State& state) {
  int k = int(state.range(0));
  double w = state.range(1) ? -kWidth : kWidth;
  Trains data(k, 12345 + k);
  int supp = 0;
  for (auto _ : state) {
    supp = Count(data.trains.data(), k, data.iters.data(), w);
    benchmark::DoNotOptimize(supp);
  }
  state.counters["support"] = supp;
  state.SetItemsProcessed(state.iterations() * data.events);
}

void ItemSet(benchmark::State& state) { run<support>(state); }
void Sequence(benchmark::State& state) { run<seqsupp>(state); }

// k: 2 (own path), 3 and 8 and 14 (linear scan), 15 and 32 (heap); then the
// measure: 0 maximum independent set, 1 non-overlapping minimal windows.
// Sequences are counted in train order.
BENCHMARK(ItemSet)->ArgsProduct({{2, 3, 8, 14, 15, 32}, {0, 1}})->ArgNames({"k", "nmw"});
BENCHMARK(Sequence)->ArgsProduct({{2, 3, 8, 14, 15, 32}, {0, 1}})->ArgNames({"k", "nmw"});

}  // namespace

BENCHMARK_MAIN();
