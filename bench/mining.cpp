// Mining closed item sets on a synthetic recording (recording.h): 100
// trains at 10 events/s over 10 s with three injected synchronous
// assemblies of five neurons, width 0.003, minimum support 3, every pattern
// only counted (no output file). One benchmark per variant and per scaling
// step (trains, rate or width doubled). Counters: patterns found, events of
// the recording, and peak_kB, the largest amount of heap memory that one run
// (miner, reporter and search) holds at once beyond what was allocated
// before it: this program counts every allocation of the process.
//
// The "index/" benchmarks compare the filtering and repository searches
// with their window index against the same searches with the reference cut
// (the merge walks of isect.h), side by side on the regimes of mine_run.h;
// the ratio of a pair's times is the speed-up.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "engine/search.h"
#include "mine_run.h"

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

constexpr int kDefaultMode = MinerPrunePex | MinerSortTrains;
const MineVariant kVariants[] = {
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

// Heap kilobytes that one run holds at most beyond what was in use before.
long run_peak_kb(Recording& rec, const MineTarget& k, const MineVariant& v) {
  long before = heap_live.load();
  heap_peak.store(before);
  mine_once(rec, k, v, nullptr);
  return (heap_peak.load() - before) / 1024;
}

void BM_MineClosed(benchmark::State& state, MineVariant v, Scale s) {
  RecordingParams p;
  p.trains *= s.trains_factor;
  p.rate *= s.rate_factor;
  const MineTarget k{TargetClosed, kWidth * s.width_factor};
  Recording rec = load_recording(p);
  time_mining(state, rec, k, v);
  state.counters["peak_kB"] = double(run_peak_kb(rec, k, v));
}

const MineVariant kIndexVariants[] = {
    {"filter", VariantFilter, kDefaultMode},
    {"repository", VariantRepository, kDefaultMode},
    {"repository-0", VariantRepository, kDefaultMode | RepoList},
};

void BM_IndexClosed(benchmark::State& state, MineVariant v, Regime g, bool reference) {
  const MineTarget k{TargetClosed, g.width, g.supp};
  Recording rec = load_recording(g.rec);
  search_set_reference(reference);
  time_mining(state, rec, k, v);
  state.counters["peak_kB"] = double(run_peak_kb(rec, k, v));
  search_set_reference(false);
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& s : kScales)
    for (const auto& v : kVariants)
      benchmark::RegisterBenchmark((std::string("closed/") + v.name + "/" + s.name).c_str(),
                                   BM_MineClosed, v, s)
          ->Unit(benchmark::kMillisecond);
  for (const auto& g : regimes())
    for (const auto& v : kIndexVariants) {
      // The list/array repository spends its time in the final filtering,
      // not in the search: one regime shows it.
      if ((v.mode & RepoList) && g.name != regimes()[0].name) continue;
      for (bool reference : {false, true})
        benchmark::RegisterBenchmark((std::string("index/closed/") + v.name + "/" + g.name +
                                      (reference ? "/reference" : "/indexed"))
                                         .c_str(),
                                     BM_IndexClosed, v, g, reference)
            ->Unit(benchmark::kMillisecond);
    }
  return run_benchmarks(argc, argv);
}
