// Reading a train file of 10 million events: the default layout (one item
// and time per record) and one train per record, each with the reader's
// time conversion and with the strtod reference it replaces, side by side.
// The files are generated into /tmp on first use and removed when the
// program ends.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/testing.h"
#include "data/tract.h"
#include "data/train.h"
#include "foundation/tabread.h"

namespace {

constexpr long kEvents = 10'000'000;
constexpr int kItems = 200;

// A file removed when the program ends.
struct TempFile {
  std::string path;
  long bytes = 0;
  ~TempFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// Spike times of kItems neurons in time order, about 50 per second each,
// with a fixed seed so that every run reads the same file.
struct Spike {
  int item;
  double t;
};

std::vector<Spike> spikes() {
  std::vector<Spike> v;
  v.reserve(kEvents);
  std::uint64_t x = 88172645463325252ull;
  double t = 0;
  for (long i = 0; i < kEvents; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    t += static_cast<double>(x >> 40) / static_cast<double>(1ull << 24) * 1e-4;
    v.push_back({static_cast<int>((x >> 8) % kItems), t});
  }
  return v;
}

const TempFile& file(int mode) {
  static TempFile files[2];
  TempFile& f = files[mode == TrainReadNamed ? 1 : 0];
  if (!f.path.empty()) return f;
  f.path = "/tmp/bench_trainread_" + std::to_string(mode) + "_" + std::to_string(getpid()) + ".txt";
  FILE* out = std::fopen(f.path.c_str(), "w");
  const auto all = spikes();
  if (mode == TrainReadNamed) {
    std::vector<std::vector<double>> trains(kItems);
    for (const Spike& s : all) trains[s.item].push_back(s.t);
    for (int i = 0; i < kItems; ++i) {
      std::fprintf(out, "n%d", i);
      for (double e : trains[i]) std::fprintf(out, " %.6f", e);
      std::fputc('\n', out);
    }
  } else {
    for (const Spike& s : all) std::fprintf(out, "n%d %.6f\n", s.item, s.t);
  }
  f.bytes = std::ftell(out);
  std::fclose(out);
  return f;
}

void read_trains(benchmark::State& state, int mode, bool reference) {
  const TempFile& f = file(mode);
  tns_reftimes = reference;
  size_t events = 0;
  for (auto _ : state) {
    const TabReadPtr trd(trd_create());
    const TrainSetPtr set(tns_create(nullptr));
    if (trd_open(trd.get(), nullptr, f.path.c_str()) != 0 ||
        tns_read(set.get(), trd.get(), mode) < 0) {
      state.SkipWithError("reading failed");
      break;
    }
    events = set->total;
    benchmark::DoNotOptimize(set->trns);
  }
  tns_reftimes = false;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.bytes);
  state.counters["events/s"] =
      benchmark::Counter(static_cast<double>(events) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_ReadItemTimePairs(benchmark::State& state) { read_trains(state, TrainReadItemTime, false); }
void BM_ReadItemTimePairsStrtod(benchmark::State& state) {
  read_trains(state, TrainReadItemTime, true);
}
void BM_ReadTrainPerRecord(benchmark::State& state) { read_trains(state, TrainReadNamed, false); }
void BM_ReadTrainPerRecordStrtod(benchmark::State& state) {
  read_trains(state, TrainReadNamed, true);
}

BENCHMARK(BM_ReadItemTimePairs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadItemTimePairsStrtod)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadTrainPerRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadTrainPerRecordStrtod)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
