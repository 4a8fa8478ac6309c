// The library quicksorts against std::sort on the same data in the same
// run. Each iteration sorts fresh copies of one set of 1M random values with
// both, alternating which goes first; the reported time is the library
// sort's, the counters give std::sort's time and the ratio of the two.
#include "foundation/arrays.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr size_t kCount = 1'000'000;

using Clock = std::chrono::steady_clock;

std::vector<double> random_values() {
  std::mt19937_64 gen(2024);
  std::uniform_real_distribution<double> u(0.0, 1000.0);
  std::vector<double> v(kCount);
  for (auto& x : v) x = u(gen);
  return v;
}

int cmp_dbl(const void* a, const void* b, void*) {
  double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
  return (x > y) - (x < y);
}

// Runs `ours` and `theirs` on fresh copies of `data` once per iteration and
// reports the ratio of their summed times; `same` checks the two results.
template <class T, class Ours, class Theirs, class Same>
void compare(benchmark::State& state, const std::vector<T>& data, Ours ours, Theirs theirs,
             Same same) {
  std::vector<T> a, b;
  double t_ours = 0, t_theirs = 0;
  bool ours_first = true;
  for (auto _ : state) {
    a = data;
    b = data;
    auto run_ours = [&] {
      auto t0 = Clock::now();
      ours(a);
      double t = std::chrono::duration<double>(Clock::now() - t0).count();
      t_ours += t;
      state.SetIterationTime(t);
    };
    auto run_theirs = [&] {
      auto t0 = Clock::now();
      theirs(b);
      t_theirs += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    if (ours_first) {
      run_ours();
      run_theirs();
    } else {
      run_theirs();
      run_ours();
    }
    ours_first = !ours_first;
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    if (!same(a, b)) state.SkipWithError("the sorts disagree");
  }
  double iters = static_cast<double>(state.iterations());
  state.counters["std_sort_ms"] = t_theirs / iters * 1e3;
  state.counters["ratio"] = t_ours / t_theirs;
}

void BM_dbl_qsort(benchmark::State& state) {
  const auto data = random_values();
  compare(
      state, data, [](std::vector<double>& v) { dbl_qsort(v.data(), v.size(), 0); },
      [](std::vector<double>& v) { std::sort(v.begin(), v.end()); },
      [](const std::vector<double>& a, const std::vector<double>& b) { return a == b; });
}
BENCHMARK(BM_dbl_qsort)->UseManualTime()->Unit(benchmark::kMillisecond);

// Pointers to the values, in random memory order. std::sort calls the same
// comparator through the same kind of function pointer, so the ratio
// compares the sorting, not the inlining of the comparison.
void BM_ptr_qsort(benchmark::State& state) {
  static std::vector<double> values = random_values();
  std::vector<void*> data;
  data.reserve(kCount);
  for (auto& x : values) data.push_back(&x);
  ArrayCmpFunc cmp = cmp_dbl;
  benchmark::DoNotOptimize(cmp);
  compare(
      state, data, [cmp](std::vector<void*>& v) { ptr_qsort(v.data(), v.size(), 0, cmp, nullptr); },
      [cmp](std::vector<void*>& v) {
        std::sort(v.begin(), v.end(), [cmp](void* x, void* y) { return cmp(x, y, nullptr) < 0; });
      },
      [](const std::vector<void*>& a, const std::vector<void*>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), [](void* x, void* y) {
          return *static_cast<double*>(x) == *static_cast<double*>(y);
        });
      });
}
BENCHMARK(BM_ptr_qsort)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
