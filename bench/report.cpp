// Pattern output throughput: 10 million pattern lines written to a file
// through the reporter's fast path and through its general path (the same
// lines, with the information format expanded per line), and the same
// patterns only counted; and the general path with a transaction-id line
// of eight ids after every pattern line.
#include "engine/report.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/tract.h"

namespace {

constexpr int kItems = 64;
constexpr long kLines = 10'000'000;

enum class Road { Fast, General, CountOnly, Tids };

// Transaction ids of every pattern in the Tids road: some within the
// preformatted table, some beyond it.
constexpr int kTids[] = {3, 17, 99, 512, 998, 1500, 40000, 123456};

// Reports item sets of up to three items depth first (post-order, as the
// searches do), every third one with a perfect extension, until `lines`
// patterns are reported with `report`. The number of patterns reported.
template <class Report>
long drive(ItemSetReporter* r, long lines, Report report) {
  long done = 0;
  for (;;) {
    for (int a = kItems - 1; a >= 2; a--) {
      isr_addnc(r, a, 1000 + a);
      for (int b = a - 1; b >= 1; b--) {
        isr_addnc(r, b, 100 + b);
        for (int c = b - 1; c >= 0; c--) {
          isr_addnc(r, c, 10 + c);
          if (c % 3 == 0 && c > 0) isr_addpex(r, 0);
          const size_t before = r->repcnt;
          report(r);
          isr_remove(r, 1);
          done += static_cast<long>(r->repcnt - before);
          if (done >= lines) {
            isr_remove(r, 2);
            return done;
          }
        }
        report(r);
        isr_remove(r, 1);
        done++;
      }
      report(r);
      isr_remove(r, 1);
      done++;
    }
  }
}

void run(benchmark::State& state, Road road) {
  const ItemBasePtr owner(ib_create(0, 0));
  ItemBase* base = owner.get();
  char name[16];
  for (int i = 0; i < kItems; i++) {
    std::snprintf(name, sizeof name, "neuron%d", i);
    ib_add(base, name);
  }
  // Files of this process only: other runs may write theirs at the same time.
  const std::string path = "/tmp/vsp-bench-report-" + std::to_string(getpid()) + ".txt";
  const std::string tidpath = path + ".tids";
  long bytes = 0, lines = 0;
  for (auto _ : state) {
    const ItemSetReporterPtr reporter(isr_createx(base, 0));
    ItemSetReporter* r = reporter.get();
    r->supps[0] = 1;
    r->wgts[0] = 1.0;
    if (road == Road::General) {
      // Identical lines; a maximum size turns the fast path off.
      isr_setfmtx(r, 0, "", " ", nullptr, " (%d)", nullptr);
      isr_setsize(r, 1, INT_MAX - 1);
    }
    isr_open(r, nullptr, road == Road::CountOnly ? nullptr : path.c_str());
    if (road == Road::Tids) {
      isr_prefmt(r, 0, 999);
      isr_tidopen(r, nullptr, tidpath.c_str());
    }
    isr_setup(r);
    if (road == Road::Tids)
      lines += drive(r, kLines, [](ItemSetReporter* rep) { return isr_reportx(rep, kTids, 8); });
    else
      lines += drive(r, kLines, [](ItemSetReporter* rep) { return isr_report(rep); });
    isr_close(r);
    isr_tidclose(r);
    for (const std::string* p : {&path, &tidpath}) {
      FILE* f = std::fopen(p->c_str(), "rb");
      if (!f) continue;
      std::fseek(f, 0, SEEK_END);
      bytes += std::ftell(f);
      std::fclose(f);
    }
  }
  std::remove(path.c_str());
  std::remove(tidpath.c_str());
  if (bytes > 0) state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(lines);
}

void BM_ReportFast(benchmark::State& state) { run(state, Road::Fast); }
void BM_ReportGeneral(benchmark::State& state) { run(state, Road::General); }
void BM_ReportCountOnly(benchmark::State& state) { run(state, Road::CountOnly); }
void BM_ReportTids(benchmark::State& state) { run(state, Road::Tids); }

BENCHMARK(BM_ReportFast)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportGeneral)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportCountOnly)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportTids)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
