// Transaction bags: tbg_sort of 1M random transactions over 100 and over
// 10,000 items, on the bucket path (the item base as it is) and on the merge
// path (the item base padded to as many items as transactions), each against
// std::stable_sort with the same comparator on the same order in the same
// iteration; tbg_ipwgt of 100,000 transactions with occurrence lists; and
// the heap bytes per item slot of a bag of 10M transactions.
#include "data/tabag.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "data/ipwgt.h"
#include "data/tbgsort.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A bag of n random transactions of 0 to maxlen distinct items below k,
// sorted ascending, over an item base of max(k, pad) items.
TransactionBagPtr random_bag(int n, int k, int maxlen, int pad, uint32_t seed) {
  TransactionBagPtr owner(tbg_create(nullptr), TransactionBagDeleter{TbgDeleteBase});
  TransactionBag* bag = owner.get();
  char name[16];
  for (int i = 0; i < std::max(k, pad); ++i) {
    std::snprintf(name, sizeof name, "i%d", i);
    ib_add(bag->base, name);
  }
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> len(0, maxlen), item(0, k - 1), wgt(1, 5);
  std::vector<int> t;
  for (int i = 0; i < n; ++i) {
    t.clear();
    for (int j = len(gen); j > 0; --j) t.push_back(item(gen));
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
    tbg_add(bag, ta_create(t.data(), int(t.size()), wgt(gen)));
  }
  return owner;
}

constexpr int kSortCount = 1'000'000;

void BM_tbg_sort(benchmark::State& state) {
  const int items = int(state.range(0));
  const bool merge = state.range(1) != 0;
  const TransactionBagPtr owner = random_bag(kSortCount, items, 10, merge ? kSortCount : 0, 2024);
  TransactionBag* bag = owner.get();
  const std::vector<void*> input(bag->tracts, bag->tracts + bag->cnt);
  std::vector<void*> ref;
  double t_ours = 0, t_theirs = 0;
  bool ours_first = true;
  for (auto _ : state) {
    auto run_ours = [&] {
      std::copy(input.begin(), input.end(), bag->tracts);
      const auto t0 = Clock::now();
      tbg_sort(bag, 1, 0);
      const double t = seconds_since(t0);
      t_ours += t;
      state.SetIterationTime(t);
    };
    auto run_theirs = [&] {
      ref = input;
      const auto t0 = Clock::now();
      std::stable_sort(ref.begin(), ref.end(),
                       [](void* x, void* y) { return ta_cmp(x, y, nullptr) < 0; });
      t_theirs += seconds_since(t0);
    };
    if (ours_first) {
      run_ours();
      run_theirs();
    } else {
      run_theirs();
      run_ours();
    }
    ours_first = !ours_first;
    if (!std::equal(ref.begin(), ref.end(), bag->tracts)) state.SkipWithError("the sorts disagree");
  }
  const double iters = double(state.iterations());
  state.counters["stable_sort_ms"] = t_theirs / iters * 1e3;
  state.counters["ratio"] = t_ours / t_theirs;
}
// Arguments: number of items, merge path (0: bucket path).
BENCHMARK(BM_tbg_sort)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_tbg_ipwgt(benchmark::State& state) {
  const int mode = int(state.range(0));
  const TransactionBagPtr owner = random_bag(100'000, 1000, 10, 0, 7);
  TransactionBag* bag = owner.get();
  tbg_sortsz(bag, 1, 0);
  std::vector<int> wgts;
  for (int i = 0; i < bag->cnt; ++i) wgts.push_back(static_cast<Transaction*>(bag->tracts[i])->wgt);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < bag->cnt; ++i)
      static_cast<Transaction*>(bag->tracts[i])->wgt = wgts[size_t(i)];
    state.ResumeTiming();
    if (tbg_ipwgt(bag, mode) != 0) state.SkipWithError("tbg_ipwgt failed");
  }
  state.counters["time_per_transaction"] =
      benchmark::Counter(double(bag->cnt), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_tbg_ipwgt)
    ->Arg(0)
    ->Arg(TbgWgtConsecutive | TbgWgtPerOccurrence)
    ->Unit(benchmark::kMillisecond);

// Heap bytes of the transactions and the pointer array of a bag of 10M
// transactions of 1 to 9 items, per item slot.
void BM_bag_memory(benchmark::State& state) {
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    const TransactionBagPtr owner(tbg_create(nullptr), TransactionBagDeleter{TbgDeleteBase});
    TransactionBag* bag = owner.get();
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> len(1, 9);
    std::vector<int> t(9);
    for (int i = 0; i < 10'000'000; ++i) {
      const int l = len(gen);
      for (int j = 0; j < l; ++j) t[size_t(j)] = j;
      tbg_add(bag, ta_create(t.data(), l, 1));
    }
    const size_t bytes = mallinfo2().uordblks - before;
    state.counters["bytes_per_slot"] = double(bytes) / double(bag->extent);
    state.counters["bytes_per_transaction"] = double(bytes) / double(bag->cnt);
    state.counters["slots_per_transaction"] = double(bag->extent) / double(bag->cnt);
  }
}
BENCHMARK(BM_bag_memory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
