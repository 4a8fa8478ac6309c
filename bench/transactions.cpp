// Transactions: ib_read over a 64 MB transaction file (bytes and
// transactions per second), beside the table reader alone on the same file,
// which bounds it; and taa_reduce of one million transactions (ns per
// transaction). The file is generated once per run into the temporary
// directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/taarray.h"
#include "data/tract.h"
#include "data/transaction.h"
#include "foundation/tabread.h"

namespace {

constexpr size_t TargetBytes = size_t{64} << 20;

// A deterministic generator, so that every run reads the same bytes.
struct Lcg {
  unsigned long long s = 12345;
  unsigned next() {
    return static_cast<unsigned>((s = s * 6364136223846793005ULL + 1442695040888963407ULL) >> 33);
  }
};

const char* tmpdir() {
  const char* d = std::getenv("TMPDIR");
  return (d && *d) ? d : "/tmp";
}

struct TaFile {
  std::string path;
  size_t bytes = 0;
  size_t records = 0;
  ~TaFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// Records of 1 to 20 distinct items of 2000 names, ended by a transaction
// weight; with item weights each item carries one (":" separated).
TaFile make_file(bool item_weights) {
  TaFile f;
  f.path = std::string(tmpdir()) + "/bench_transactions_" + (item_weights ? "w_" : "p_") +
           std::to_string(getpid()) + ".txt";
  FILE* out = std::fopen(f.path.c_str(), "wb");
  if (!out) return f;
  Lcg rng;
  char buf[64];
  while (f.bytes < TargetBytes) {
    const unsigned n = 1 + rng.next() % 20;
    const unsigned first = rng.next() % 2000;
    for (unsigned k = 0; k < n; ++k) {
      const unsigned item = (first + k * 97) % 2000;
      const int len = item_weights
                          ? std::snprintf(buf, sizeof buf, "item%u:0.%u ", item, rng.next() % 100)
                          : std::snprintf(buf, sizeof buf, "item%u ", item);
      std::fwrite(buf, 1, static_cast<size_t>(len), out);
      f.bytes += static_cast<size_t>(len);
    }
    const int len = std::snprintf(buf, sizeof buf, "%u\n", 1 + rng.next() % 9);
    std::fwrite(buf, 1, static_cast<size_t>(len), out);
    f.bytes += static_cast<size_t>(len);
    ++f.records;
  }
  std::fclose(out);
  return f;
}

const TaFile& plain_file() {
  static TaFile file = make_file(false);
  return file;
}

const TaFile& weighted_file() {
  static TaFile file = make_file(true);
  return file;
}

void set_classes(TabRead* trd) { trd_chars(trd, TrdFieldSep | TrdWeightSep | TrdAddChars, ":"); }

void read_transactions(benchmark::State& state, const TaFile& file, bool item_weights) {
  if (file.bytes == 0) {
    state.SkipWithError("cannot write the transaction file");
    return;
  }
  const TabReadPtr reader(trd_create());
  TabRead* trd = reader.get();
  set_classes(trd);
  ItemBasePtr owner;
  for (auto _ : state) {
    state.PauseTiming();
    owner.reset(ib_create(item_weights ? IbWeights : 0, 0));
    ItemBase* base = owner.get();
    state.ResumeTiming();
    if (trd_open(trd, nullptr, file.path.c_str()) != 0) {
      state.SkipWithError("cannot open the transaction file");
      break;
    }
    size_t records = 0;
    int r;
    while ((r = ib_read(base, trd, TrmWeight)) == 0) ++records;
    if (r < 0 || records != file.records) state.SkipWithError("the file did not read back");
    trd_close(trd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
  state.counters["transactions"] = benchmark::Counter(
      static_cast<double>(file.records), benchmark::Counter::kIsIterationInvariantRate);
}

// The table reader alone over the same fields: the bound of ib_read.
void read_fields(benchmark::State& state, const TaFile& file) {
  if (file.bytes == 0) {
    state.SkipWithError("cannot write the transaction file");
    return;
  }
  const TabReadPtr reader(trd_create());
  TabRead* trd = reader.get();
  set_classes(trd);
  for (auto _ : state) {
    if (trd_open(trd, nullptr, file.path.c_str()) != 0) {
      state.SkipWithError("cannot open the transaction file");
      break;
    }
    size_t chars = 0;
    while (trd_read(trd) >= 0) chars += trd->len;
    benchmark::DoNotOptimize(chars);
    trd_close(trd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
  state.counters["transactions"] = benchmark::Counter(
      static_cast<double>(file.records), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_IbReadPlain(benchmark::State& state) { read_transactions(state, plain_file(), false); }
void BM_TableReaderPlain(benchmark::State& state) { read_fields(state, plain_file()); }
void BM_IbReadItemWeights(benchmark::State& state) {
  read_transactions(state, weighted_file(), true);
}
void BM_TableReaderItemWeights(benchmark::State& state) { read_fields(state, weighted_file()); }

BENCHMARK(BM_IbReadPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableReaderPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IbReadItemWeights)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableReaderItemWeights)->Unit(benchmark::kMillisecond)->UseRealTime();

// One million transactions of 1 to 12 items below k = 1000, a fifth of the
// items dropped by the map, some with a leading packed entry. `pool` items
// per transaction position: a small pool makes many duplicates.
struct ReduceInput {
  std::vector<Transaction*> tas;
  std::vector<int> map;
  size_t block_ints = 0;
  int k = 1000;
  explicit ReduceInput(unsigned pool) {
    Lcg rng;
    map.resize(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) map[i] = (i % 5 == 4) ? -1 : i;
    map[0] = 0x7fff;  // the mask of the packed items
    std::vector<int> items;
    for (int t = 0; t < 1000000; ++t) {
      items.clear();
      if (rng.next() % 4 == 0)
        items.push_back(static_cast<int>(0x80000000u | (1 + rng.next() % 0xffff)));
      const unsigned n = 1 + rng.next() % 12;
      for (unsigned j = 0; j < n; ++j) items.push_back(static_cast<int>(rng.next() % pool));
      tas.push_back(ta_create(items.data(), static_cast<int>(items.size()), 1));
      block_ints += items.size() + 4;
    }
  }
  ~ReduceInput() {
    for (Transaction* t : tas) ta_delete(t);
  }
};

void reduce(benchmark::State& state, const ReduceInput& in) {
  const int n = static_cast<int>(in.tas.size());
  std::vector<Transaction*> table(taa_tabsize(n), nullptr);
  std::vector<int> block(in.block_ints);
  std::vector<Transaction*> a(in.tas.size());
  int results = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(a.data(), in.tas.data(), a.size() * sizeof(Transaction*));
    state.ResumeTiming();
    results = taa_reduce(a.data(), n, in.k, in.map.data(), table.data(), block.data());
    benchmark::DoNotOptimize(results);
  }
  state.counters["results"] = results;
  // Seconds per transaction, shown with its prefix (n for ns).
  state.counters["per_transaction"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReduceFewDuplicates(benchmark::State& state) {
  static const ReduceInput in(1000);
  reduce(state, in);
}

void BM_ReduceManyDuplicates(benchmark::State& state) {
  static const ReduceInput in(12);
  reduce(state, in);
}

BENCHMARK(BM_ReduceFewDuplicates)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReduceManyDuplicates)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
