// Mining closed item sets on a synthetic recording (recording.h): 100
// trains at 10 events/s over 10 s with three injected synchronous
// assemblies of five neurons, width 0.003, minimum support 3, every pattern
// only counted (no output file). One benchmark per variant and per scaling
// step (trains, rate or width doubled). Counters: patterns found, events of
// the recording, and peak_kB, the largest amount of heap memory that one run
// (miner, reporter and search) holds at once beyond what was allocated
// before it: this program counts every allocation of the process.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/tract.h"
#include "data/train.h"
#include "engine/report.h"
#include "engine/velspar.h"
#include "recording.h"

// Heap accounting: the C library's allocation functions replaced by ones
// that track the bytes in use and their high-water mark.
namespace {
std::atomic<long> heap_live{0};
std::atomic<long> heap_peak{0};

void heap_add(void* p) {
  if (!p) return;
  long now = heap_live.fetch_add(long(malloc_usable_size(p))) + long(malloc_usable_size(p));
  for (long peak = heap_peak.load(); now > peak && !heap_peak.compare_exchange_weak(peak, now);) {
  }
}
void heap_sub(void* p) {
  if (p) heap_live.fetch_sub(long(malloc_usable_size(p)));
}
}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) noexcept {
  void* p = __libc_malloc(n);
  heap_add(p);
  return p;
}
void* calloc(size_t n, size_t size) noexcept {
  void* p = __libc_calloc(n, size);
  heap_add(p);
  return p;
}
void* realloc(void* old, size_t n) noexcept {
  heap_sub(old);
  void* p = __libc_realloc(old, n);
  heap_add(p ? p : (n ? old : nullptr));
  return p;
}
void free(void* p) noexcept {
  heap_sub(p);
  __libc_free(p);
}
void* aligned_alloc(size_t align, size_t n) noexcept {
  void* p = __libc_memalign(align, n);
  heap_add(p);
  return p;
}
void* memalign(size_t align, size_t n) noexcept {
  void* p = __libc_memalign(align, n);
  heap_add(p);
  return p;
}
int posix_memalign(void** out, size_t align, size_t n) noexcept {
  void* p = __libc_memalign(align, n);
  if (!p) return ENOMEM;
  heap_add(p);
  *out = p;
  return 0;
}
}

namespace {

struct Variant {
  const char* name;
  int variant;
  int mode;
};

constexpr int kDefaultMode = MinerPrunePex | MinerSortTrains;
const Variant kVariants[] = {
    {"basic", VariantBasic, kDefaultMode},
    {"basic-x", VariantBasic, MinerSortTrains},
    {"filter", VariantFilter, kDefaultMode},
    {"filter-x", VariantFilter, MinerSortTrains},
    {"repository", VariantRepository, kDefaultMode},
    {"repository-0", VariantRepository, kDefaultMode | RepoList},
};

struct Scale {
  const char* name;
  int trains_factor;
  double rate_factor;
  double width_factor;
};

const Scale kScales[] = {
    {"base", 1, 1, 1},
    {"trains*2", 2, 1, 1},
    {"rate*2", 1, 2, 1},
    {"width*2", 1, 1, 2},
};

constexpr double kWidth = 0.003;
constexpr int kSupport = 3;

struct Recording {
  ItemBase* base = nullptr;
  TrainSet* tns = nullptr;
  size_t events = 0;
};

Recording load(const RecordingParams& p) {
  Recording rec;
  rec.base = ib_create(0, 0);
  rec.tns = tns_create(rec.base);
  if (!rec.base || !rec.tns) std::abort();
  auto trains = make_recording(p);
  for (size_t i = 0; i < trains.size(); ++i) {
    if (ib_add(rec.base, neuron_name(int(i)).c_str()) != int(i)) std::abort();
    Train* t = trn_create(int(i), trains[i].data(), int(trains[i].size()));
    if (!t || tns_add(rec.tns, t) != 0) std::abort();
    rec.events += trains[i].size();
  }
  return rec;
}

// One run as the miner program does it, without an output file. Returns
// the number of patterns, or -1 when mining failed.
long mine_once(Recording& rec, const Variant& v, double width, benchmark::State* state) {
  Miner* m = vsp_create(TargetClosed, 2, INT_MAX, v.variant, v.mode, width, kSupport);
  if (!m || vsp_data(m, rec.tns, 0) != 0) std::abort();
  ItemSetReporter* r = isr_createx(rec.base, rec.tns->cnt);
  if (!r || vsp_report(m, r) != 0 || isr_open(r, nullptr, nullptr) != 0 || isr_setup(r) != 0) std::abort();
  if (state) state->ResumeTiming();
  int res = vsp_mine(m);
  if (state) state->PauseTiming();
  long found = res < 0 ? -1 : long(r->repcnt);
  isr_delete(r, 0);
  vsp_delete(m, 0);
  return found;
}

// Heap kilobytes that one run holds at most beyond what was in use before.
long run_peak_kb(Recording& rec, const Variant& v, double width) {
  long before = heap_live.load();
  heap_peak.store(before);
  mine_once(rec, v, width, nullptr);
  return (heap_peak.load() - before) / 1024;
}

void BM_MineClosed(benchmark::State& state, Variant v, Scale s) {
  RecordingParams p;
  p.trains *= s.trains_factor;
  p.rate *= s.rate_factor;
  double width = kWidth * s.width_factor;
  Recording rec = load(p);
  long found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    found = mine_once(rec, v, width, &state);
    state.ResumeTiming();
  }
  state.counters["patterns"] = double(found);
  state.counters["events"] = double(rec.events);
  state.counters["peak_kB"] = double(run_peak_kb(rec, v, width));
  tns_delete(rec.tns, 1);
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& s : kScales)
    for (const auto& v : kVariants)
      benchmark::RegisterBenchmark((std::string("closed/") + v.name + "/" + s.name).c_str(), BM_MineClosed, v, s)
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
