// Throughput of the table reader on large train files, in bytes per second.
// The files are generated once per run into the temporary directory.
#include "foundation/tabread.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Size at which a generator stops starting new records. The record in progress is still finished,
// so a file ends slightly past 64 MiB.
constexpr size_t TargetBytes = size_t{64} << 20;

// A deterministic generator, so that every run reads the same bytes.
struct Lcg {
  unsigned long long s = 12345;
  unsigned next() {
    // The product wraps modulo 2^64, as unsigned arithmetic does. The shift keeps the top 31 bits,
    // because the low bits of such a generator repeat after short periods.
    return static_cast<unsigned>((s = s * 6364136223846793005ULL + 1442695040888963407ULL) >> 33);
  }
};

struct TrainFile {
  std::string path;
  // Counts what was written and stays 0 if the file could not be opened, which read_file takes as
  // the failure sign.
  size_t bytes = 0;
  ~TrainFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

const char* tmpdir() {
  const char* d = std::getenv("TMPDIR");
  return (d && *d) ? d : "/tmp";
}

// One event per record: item name, blank, time.
const TrainFile& item_time_file() {
  // Built on the first call and kept until the program ends, so repeated runs of the benchmark
  // share one file.
  static TrainFile file = [] {
    TrainFile f;
    f.path = std::string(tmpdir()) + "/bench_tabread_it_" + std::to_string(getpid()) + ".txt";
    FILE* out = std::fopen(f.path.c_str(), "wb");
    if (!out) return f;
    Lcg rng;
    double t = 0;
    char line[64];
    while (f.bytes < TargetBytes) {
      // Steps run from 0 to 0.0999, so times never fall but may repeat.
      t += (rng.next() % 1000) * 1e-4;
      int n = std::snprintf(line, sizeof line, "n%u %.4f\n", rng.next() % 300, t);
      std::fwrite(line, 1, static_cast<size_t>(n), out);
      f.bytes += static_cast<size_t>(n);
    }
    std::fclose(out);
    return f;
  }();
  return file;
}

// One train per record: item name, then its event times.
const TrainFile& train_file() {
  static TrainFile file = [] {
    TrainFile f;
    f.path = std::string(tmpdir()) + "/bench_tabread_tr_" + std::to_string(getpid()) + ".txt";
    FILE* out = std::fopen(f.path.c_str(), "wb");
    if (!out) return f;
    Lcg rng;
    char buf[64];
    // The size is tested only between trains, so the last one also gets its 20,000 times.
    for (unsigned item = 0; f.bytes < TargetBytes; ++item) {
      int n = std::snprintf(buf, sizeof buf, "n%u", item);
      std::fwrite(buf, 1, static_cast<size_t>(n), out);
      f.bytes += static_cast<size_t>(n);
      double t = 0;
      for (int k = 0; k < 20000; ++k) {
        t += (rng.next() % 1000) * 1e-4;
        n = std::snprintf(buf, sizeof buf, " %.4f", t);
        std::fwrite(buf, 1, static_cast<size_t>(n), out);
        f.bytes += static_cast<size_t>(n);
      }
      std::fputc('\n', out);
      ++f.bytes;
    }
    std::fclose(out);
    return f;
  }();
  return file;
}

// Generation happens before the loop and is not timed; opening and closing the file on each pass
// are.
void read_file(benchmark::State& state, const TrainFile& file) {
  if (file.bytes == 0) {
    state.SkipWithError("cannot write the train file");
    return;
  }
  const TabReadPtr reader(trd_create());
  TabRead* trd = reader.get();
  // Summed over all passes, since kIsRate divides it by the total elapsed time; chars restarts
  // with each pass.
  size_t fields = 0;
  for (auto _ : state) {
    if (trd_open(trd, nullptr, file.path.c_str()) != 0) {
      state.SkipWithError("cannot open the train file");
      break;
    }
    size_t chars = 0;
    int r;
    // Any negative code ends the pass, so an error has to be told from the normal end afterwards.
    while ((r = trd_read(trd)) >= 0) {
      chars += trd->len;
      ++fields;
    }
    benchmark::DoNotOptimize(chars);
    if (r == TrdError) state.SkipWithError("read error");
    trd_close(trd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
  state.counters["fields"] =
      benchmark::Counter(static_cast<double>(fields), benchmark::Counter::kIsRate);
}

void BM_ReadItemTimeFile(benchmark::State& state) { read_file(state, item_time_file()); }
void BM_ReadTrainFile(benchmark::State& state) { read_file(state, train_file()); }

// Wall-clock time is the base of the rates, so waiting for file input counts too.
BENCHMARK(BM_ReadItemTimeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadTrainFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
