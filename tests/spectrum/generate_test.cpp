// Surrogate generation: determinism by seed, worker count and number of
// data sets; the threaded result as the in-order sum of single-worker runs
// with the workers' seeds; the identity times the count; how the data sets
// are shared out; failures of a worker's start, its generator and its
// mining, each ending with no spectrum and nothing left behind.
#include "spectrum/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "data/tract.h"
#include "data/train.h"
#include "engine/patspec.h"
#include "engine/report.h"
#include "engine/velspar.h"
#include "foundation/sigint.h"
#include "spectrum/testing.h"
#include "spectrum_cells.h"

namespace {

constexpr double kInf = INFINITY;

// A small recording over [0, 10): eight trains of background events drawn
// from the module's own generator, with two assemblies fired together a
// few times (trains 0-2 six times, trains 3-6 four times) within 2 ms.
struct Recording {
  std::vector<std::vector<double>> events;
  Recording() {
    Rng* rng = rng_create(99);
    events.resize(8);
    for (auto& train : events)
      for (int k = 0; k < 30; ++k) train.push_back(10.0 * rng_dbl(rng));
    for (int k = 0; k < 6; ++k) {
      const double t = 0.5 + 1.5 * k;
      for (int i = 0; i <= 2; ++i) events[i].push_back(t + 0.001 * i);
    }
    for (int k = 0; k < 4; ++k) {
      const double t = 1.2 + 2.1 * k;
      for (int i = 3; i <= 6; ++i) events[i].push_back(t + 0.0005 * i);
    }
    rng_delete(rng);
  }
};

// A fresh item base and sorted train set of the recording (vsp_genpsp
// changes its source, so every run gets its own).
struct Source {
  TrainSet* set = nullptr;
  explicit Source(const std::vector<std::vector<double>>& events = Recording().events) {
    ItemBase* base = ib_create(0, 0);
    for (size_t i = 0; i < events.size(); ++i) {
      std::string name = "n";
      name += std::to_string(i);
      ib_add(base, name.c_str());
    }
    set = tns_create(base);
    for (size_t i = 0; i < events.size(); ++i)
      tns_add(set, trn_create(int(i), events[i].data(), int(events[i].size())));
    tns_sort(set, TnsAscending);
  }
  ~Source() { tns_delete(set, TnsDeleteBase); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
};

// The arguments of one generation.
struct Gen {
  int target = TargetFrequent;
  int zmin = 2, zmax = INT_MAX;
  int variant = VariantRepository;
  int mode = MinerPrunePex | MinerSortTrains;
  double width = 0.01, supp = 2;
  double tmin = -kInf, tmax = kInf;
  double dens = 0.02, blksz = 1.0;
  long cnt = 12;
  int method = SurDither;
  int randtype = DensityRect;
  long seed = 7;
  int cpus = 1;
};

PatSpecPtr generate(TrainSet* src, const Gen& g, RepFn fn = nullptr, void* data = nullptr) {
  return PatSpecPtr(vsp_genpsp(src, g.target, g.zmin, g.zmax, g.variant, g.mode, g.width, g.supp,
                               g.tmin, g.tmax, g.dens, g.blksz, g.cnt, g.method, g.randtype, g.seed,
                               g.cpus, fn, data));
}

PatSpecPtr generate(const Gen& g, RepFn fn = nullptr, void* data = nullptr) {
  Source src;
  return generate(src.set, g, fn, data);
}

// Everything of a spectrum that a reader can see, counter layout included
// (the decision border reads the lowest support with a counter); rows
// below the smallest size are never used.
struct Shape {
  Cells cells;
  size_t sigcnt, total;
  int cur, max;
  std::vector<std::vector<int>> rows;  // min, max, top per row
  bool operator==(const Shape&) const = default;
};

void PrintTo(const Shape& s, std::ostream* os) {
  *os << "sigcnt " << s.sigcnt << " total " << s.total << " cur " << s.cur << " max " << s.max
      << " cells";
  for (const auto& [cell, n] : s.cells) *os << " " << cell.first << "/" << cell.second << ":" << n;
  *os << " rows";
  for (const auto& r : s.rows) *os << " [" << r[0] << "," << r[1] << "," << r[2] << "]";
}

Shape shape_of(const PatSpec* p) {
  Shape s{cells_of(p), p->sigcnt, p->total, p->cur, p->max, {}};
  for (int k = std::max(p->minsize, 0); k <= p->cur; ++k)
    s.rows.push_back({p->rows[k].min, p->rows[k].max, p->rows[k].top});
  return s;
}

// The data's own spectrum: the source mined once, without surrogates, by a
// reporter with room for the longest sequence the events allow.
Cells mined_once(const Gen& g,
                 const std::vector<std::vector<double>>& events = Recording().events) {
  Source src(events);
  Miner* m = vsp_create(g.target, g.zmin, g.zmax, g.variant, g.mode, g.width, g.supp);
  vsp_data(m, src.set, MinerRecodeItems);
  ItemSetReporter* r = isr_createx(src.set->base, int(src.set->total) + 1);
  EXPECT_EQ(vsp_report(m, r), 0);
  EXPECT_EQ(isr_addpsp(r, nullptr), 0);
  EXPECT_EQ(isr_setup(r), 0);
  EXPECT_EQ(vsp_mine(m), 0);
  Cells c = cells_of(r->pspec);
  isr_delete(r, IsrKeepBase);
  vsp_delete(m, MinerKeepData);
  return c;
}

// Replaces the start function of the worker threads for one test.
struct StartHook {
  explicit StartHook(WorkerStartFunc fn) { vsp_workerstart = fn; }
  ~StartHook() { vsp_workerstart = vsp_startworker; }
};

// What the recording start function saw of each worker before its start.
struct Started {
  int id;
  long count;
  uint32_t state[5];
};
std::vector<Started> started;
int fail_at = -1;  // the worker whose start fails, -1: none
bool fail_by_throwing = false;

int recording_start(std::thread* handle, Worker* w) {
  started.push_back({w->id, w->count, {w->rng->x, w->rng->y, w->rng->z, w->rng->w, w->rng->v}});
  if (w->id == fail_at) {
    if (fail_by_throwing)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return -1;
  }
  return vsp_startworker(handle, w);
}

// Progress calls: every count received, in order.
void collect(long n, void* data) { static_cast<std::vector<long>*>(data)->push_back(n); }

TEST(Generate, RepeatedRunsGiveTheSameSpectrum) {
  for (int method = SurIdent; method <= SurPermblk; ++method)
    for (int cpus : {1, 3}) {
      Gen g;
      g.method = method;
      g.cpus = cpus;
      PatSpecPtr a = generate(g), b = generate(g);
      ASSERT_TRUE(a && b) << method;
      EXPECT_EQ(shape_of(a.get()), shape_of(b.get())) << "method " << method << " cpus " << cpus;
      EXPECT_GT(a->sigcnt, 0u) << method;
    }
}

TEST(Generate, WorkersAddUpToTheSingleRunsWithTheirSeeds) {
  struct Case {
    long cnt;
    int cpus;
    long seed;
    std::vector<long> shares;  // data sets of worker 0, 1, ...
  };
  // Seeds of worker j are seed + j in 32 bits: 0xffffffff is followed by 0
  // (given as 2^32, since a seed of 0 would mean the clock) and 1.
  const Case cases[] = {
      {5, 4, 7, {2, 2, 1}}, {12, 3, 1, {4, 4, 4}},          {3, 8, 11, {1, 1, 1}},
      {7, 2, 5, {4, 3}},    {6, 3, 0xffffffffL, {2, 2, 2}},
  };
  struct Kind {
    int method, target, variant;
  };
  for (const Kind& kind : {Kind{SurDither, TargetFrequent, VariantRepository},
                           Kind{SurPermblk, TargetClosed, VariantRepository},
                           Kind{SurKernest, TargetMaximal, VariantBasic},
                           Kind{SurShift, TargetPermutations | TargetClosed, VariantRepository},
                           Kind{SurDither, TargetSequences | TargetMaximal, VariantFilter}})
    for (const Case& c : cases) {
      Gen g;
      g.method = kind.method;
      g.target = kind.target;
      g.variant = kind.variant;
      g.cnt = c.cnt;
      g.cpus = c.cpus;
      g.seed = c.seed;
      PatSpecPtr all = generate(g);
      ASSERT_TRUE(all);
      PatSpecPtr sum;
      for (size_t j = 0; j < c.shares.size(); ++j) {
        Gen one = g;
        one.cpus = 1;
        one.cnt = c.shares[j];
        const uint32_t seed = static_cast<uint32_t>(c.seed) + static_cast<uint32_t>(j);
        one.seed = seed ? long(seed) : (1L << 32);
        PatSpecPtr part = generate(one);
        ASSERT_TRUE(part);
        if (!sum)
          sum = std::move(part);
        else
          ASSERT_EQ(psp_addpsp(sum.get(), part.get()), 0);
      }
      EXPECT_EQ(shape_of(all.get()), shape_of(sum.get()))
          << "method " << kind.method << " target " << kind.target << " cnt " << c.cnt << " cpus "
          << c.cpus;
    }
}

TEST(Generate, IdentityIsTheDataTimesTheCount) {
  for (int target : {TargetClosed, TargetPermutations | TargetClosed, TargetSequences}) {
    Gen g;
    g.method = SurIdent;
    g.target = target;
    g.variant = (target == TargetClosed) ? VariantRepository : VariantFilter;
    const Cells own = mined_once(g);
    ASSERT_FALSE(own.empty());
    for (long cnt : {1L, 2L, 7L})
      for (int cpus : {1, 2, 3, 8}) {
        g.cnt = cnt;
        g.cpus = cpus;
        PatSpecPtr p = generate(g);
        ASSERT_TRUE(p);
        Cells expected = own;
        for (auto& [cell, n] : expected) n *= cnt;
        EXPECT_EQ(cells_of(p.get()), expected)
            << "target " << target << " cnt " << cnt << " cpus " << cpus;
      }
  }
}

TEST(Generate, SequencesLongerThanTheItemsFitTheReporters) {
  // Two items whose events crowd into one window: general sequences of up
  // to all five events, in the data and in every dithered surrogate.
  const std::vector<std::vector<double>> crowd = {{0.5, 0.5002, 0.5004}, {0.5001, 0.5003}};
  Gen g;
  g.target = TargetSequences;
  g.variant = VariantFilter;
  g.zmin = 1;
  g.supp = 1;
  g.width = 0.01;
  g.dens = 0.0001;
  const Cells own = mined_once(g, crowd);
  ASSERT_EQ(own.rbegin()->first.first, 5);  // the longest: all five events
  for (int cpus : {1, 3}) {
    g.method = SurIdent;
    g.cnt = 6;
    g.cpus = cpus;
    Source ident(crowd);
    PatSpecPtr p = generate(ident.set, g);
    ASSERT_TRUE(p);
    Cells expected = own;
    for (auto& [cell, n] : expected) n *= 6;
    EXPECT_EQ(cells_of(p.get()), expected) << cpus;

    g.method = SurDither;
    Source dith(crowd);
    p = generate(dith.set, g);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->max, 5) << cpus;
    EXPECT_EQ(psp_getfrq(p.get(), 5, 1), 6u) << cpus;
  }
}

TEST(Generate, SharesSeedsAndWorkersStarted) {
  StartHook hook(recording_start);
  fail_at = -1;
  struct Case {
    long cnt;
    int cpus;
    std::vector<long> shares;
  };
  const Case cases[] = {
      {5, 4, {2, 2, 1}},  // rounded-up shares, the last one the rest
      {3, 8, {1, 1, 1}},  // no more workers than data sets
      {1, 8, {}},         // one data set: no thread
      {9, 1, {}},         // one worker: no thread
      {0, 4, {}},         // no data set: an empty spectrum, no thread
  };
  for (const Case& c : cases) {
    started.clear();
    Gen g;
    g.cnt = c.cnt;
    g.cpus = c.cpus;
    g.seed = -1;  // 0xffffffff, then 0, 1, ...
    std::vector<long> progress;
    PatSpecPtr p = generate(g, collect, &progress);
    ASSERT_TRUE(p) << c.cnt;
    ASSERT_EQ(started.size(), c.shares.size()) << c.cnt;
    for (size_t j = 0; j < started.size(); ++j) {
      EXPECT_EQ(started[j].id, int(j));
      EXPECT_EQ(started[j].count, c.shares[j]);
      Rng* expected = rng_create(0xffffffffu + uint32_t(j));
      EXPECT_EQ(started[j].state[0], expected->x);
      EXPECT_EQ(started[j].state[4], expected->v);
      rng_delete(expected);
    }
    // Every finished data set is counted once; one thread counts in order.
    std::vector<long> all(c.cnt > 0 ? c.cnt : 0);
    for (long k = 0; k < c.cnt; ++k) all[k] = k + 1;
    if (c.shares.empty()) {
      EXPECT_EQ(progress, all);
    } else {
      std::sort(progress.begin(), progress.end());
      EXPECT_EQ(progress, all);
    }
    if (c.cnt == 0) {
      EXPECT_EQ(p->sigcnt, 0u);
    }
  }
}

TEST(Generate, AFailedStartEndsWithoutSpectrumAfterTheOthersAreJoined) {
  StartHook hook(recording_start);
  struct Case {
    int fail;
    bool throws;
    long finished;  // data sets of the workers started before
  };
  // Five data sets on four processors: workers with 2, 2 and 1.
  for (const Case& c : {Case{2, false, 4}, Case{1, true, 2}, Case{0, false, 0}}) {
    started.clear();
    fail_at = c.fail;
    fail_by_throwing = c.throws;
    Gen g;
    g.cnt = 5;
    g.cpus = 4;
    std::vector<long> progress;
    EXPECT_FALSE(generate(g, collect, &progress)) << c.fail;
    // No worker after the failed one was set up; the earlier ones ran to
    // their end before the generation returned.
    EXPECT_EQ(started.size(), size_t(c.fail) + 1);
    EXPECT_EQ(long(progress.size()), c.finished) << c.fail;
  }

  // The share of the largest count, rounded up, does not overflow; the
  // first start fails, so nothing is generated.
  started.clear();
  fail_at = 0;
  fail_by_throwing = false;
  Gen g;
  g.cnt = LONG_MAX;
  g.cpus = 4;
  EXPECT_FALSE(generate(g));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].count, LONG_MAX / 4 + 1);
  fail_at = -1;
}

TEST(Generate, AnInterruptedSearchFailsTheGeneration) {
  for (int cpus : {1, 4}) {
    Gen g;
    g.cpus = cpus;
    sig_abort(-1);
    PatSpecPtr p = generate(g);
    sig_abort(0);
    EXPECT_FALSE(p) << cpus;
  }
}

// A generator that gives the buffer back twice and then fails as for want
// of memory.
int gen_calls = 0;
TrainSet* failing_gen(TrainSet*, Rng*, TrainSet* dst, double, double, double) {
  return ++gen_calls <= 2 ? dst : nullptr;
}

TEST(Generate, AWorkerKeepsItsBufferWhenTheGeneratorFails) {
  Source src;
  Miner* m = vsp_create(TargetFrequent, 2, INT_MAX, VariantFilter, 0, 0.01, 2);
  vsp_data(m, src.set, MinerRecodeItems);
  ItemSetReporter* r = isr_createx(src.set->base, 0);
  ASSERT_EQ(vsp_report(m, r), 0);
  ASSERT_EQ(isr_addpsp(r, nullptr), 0);
  ASSERT_EQ(isr_setup(r), 0);
  std::atomic<int64_t> counter{0};
  std::mutex lock;
  std::vector<long> progress;
  TrainSet* buffer = tns_clone(src.set);
  Worker w{};
  w.miner = m;
  w.source = src.set;
  w.buffer = buffer;
  w.gen = failing_gen;
  w.count = 5;
  w.rng = rng_create(1);
  w.reporter = r;
  w.counter = &counter;
  w.lock = &lock;
  w.progfn = collect;
  w.data = &progress;
  gen_calls = 0;
  worker(&w);
  EXPECT_EQ(w.status, -1);
  EXPECT_EQ(w.buffer, buffer);
  EXPECT_EQ(counter.load(), 2);
  EXPECT_EQ(progress, (std::vector<long>{1, 2}));
  tns_delete(w.buffer, TnsKeepBase);
  rng_delete(w.rng);
  isr_delete(r, IsrKeepBase);
  vsp_delete(m, MinerKeepData);
}

TEST(Generate, TheSourceIsRestrictedAndPrepared) {
  Source src;
  Gen g;
  g.tmin = 2.0;
  g.tmax = 5.0;
  g.method = SurKernest;
  ASSERT_TRUE(generate(src.set, g));
  for (int i = 0; i < src.set->cnt; ++i)
    for (int k = 0; k < src.set->trns[i]->cnt; ++k) {
      EXPECT_GE(src.set->trns[i]->evts[k], 2.0);
      EXPECT_LE(src.set->trns[i]->evts[k], 5.0);
    }
  EXPECT_NE(src.set->points, nullptr);  // pooled once, before the workers

  // The identity on a range is the restricted data's own spectrum.
  std::vector<std::vector<double>> cut = Recording().events;
  for (auto& train : cut) std::erase_if(train, [](double t) { return t < 2.0 || t > 5.0; });
  Source restricted(cut);
  Gen whole;
  whole.method = SurIdent;
  whole.cnt = 1;
  PatSpecPtr expected = generate(restricted.set, whole);
  whole.tmin = 2.0;
  whole.tmax = 5.0;
  PatSpecPtr got = generate(whole);
  ASSERT_TRUE(expected && got);
  EXPECT_EQ(cells_of(got.get()), cells_of(expected.get()));
}

TEST(Generate, SupportIsRoundedUpAndSeedZeroIsTheClock) {
  Gen g;
  g.supp = 2.5;
  PatSpecPtr frac = generate(g);
  g.supp = 3;
  PatSpecPtr whole = generate(g);
  ASSERT_TRUE(frac && whole);
  EXPECT_EQ(shape_of(frac.get()), shape_of(whole.get()));

  for (int attempt = 0; attempt < 3; ++attempt) {
    Gen clock;
    clock.seed = 0;
    const std::time_t before = std::time(nullptr);
    PatSpecPtr p = generate(clock);
    if (std::time(nullptr) != before) continue;  // the second turned: try again
    clock.seed = long(before);
    EXPECT_EQ(shape_of(p.get()), shape_of(generate(clock).get()));
    return;
  }
}

}  // namespace

namespace {

TEST(Generate, ARangeOfInfiniteLengthDrawsNothing) {
  // Events near the largest double: the range from the data is finite at
  // both ends, but its length is not, and every drawn time would be NaN.
  std::vector<std::vector<double>> events = Recording().events;
  events[0].push_back(1.7e308);
  events[1].insert(events[1].begin(), -1.7e308);
  double tmin = -kInf, tmax = kInf;
  {
    Source src(events);
    vsp_range(src.set, &tmin, &tmax);
  }
  EXPECT_EQ(tmin, -1.7e308);
  EXPECT_EQ(tmax, 1.7e308);
  EXPECT_FALSE(vsp_rangeok(tmin, tmax));
  EXPECT_TRUE(vsp_rangeok(-1e308, 7e307));
  for (int method : {SurRandom, SurDither, SurShift, SurKernest, SurPermute, SurPermblk}) {
    Source src(events);
    Gen g;
    g.method = method;
    EXPECT_EQ(generate(src.set, g), nullptr) << method;
  }
  Gen given;  // a range given by the caller is checked alike
  given.tmin = -1e308;
  given.tmax = 1e308;
  EXPECT_EQ(generate(given), nullptr);
  Source src(events);
  Gen ident;  // the identity draws nothing and works as before
  ident.method = SurIdent;
  EXPECT_NE(generate(src.set, ident), nullptr);
}

TEST(Generate, AReversedRangeDrawsNothing) {
  // A range that ends before it starts holds no event: a spectrum from it
  // would pass for data without patterns.
  EXPECT_FALSE(vsp_rangeok(2, 1));
  EXPECT_FALSE(vsp_rangeok(-1e-300, -2e-300));
  EXPECT_TRUE(vsp_rangeok(1, 1));  // one instant is a range
  // The identity too: it restricts the data to the range like the others.
  for (int method = SurIdent; method <= SurPermblk; ++method) {
    Gen given;
    given.method = method;
    given.tmin = 6;
    given.tmax = 4;
    EXPECT_EQ(generate(given), nullptr) << method;
    Gen from_data = given;  // the end taken from the data, which ends before 10
    from_data.tmin = 20;
    from_data.tmax = kInf;
    EXPECT_EQ(generate(from_data), nullptr) << method;
  }
}

TEST(Generate, ABlockSizeThatCannotBeSweptDrawsNothing) {
  // The recording lies in [0, 10]: a block of 1e-300 cannot move a block
  // end there, and no block size that is not positive can.
  for (double blksz : {0.0, -1.0, 1e-300, 1e-16}) {
    Source src;
    const size_t total = src.set->total;
    Gen g;
    g.method = SurPermblk;
    g.blksz = blksz;
    g.tmin = 2.0;  // a refused run does not restrict the source
    EXPECT_EQ(generate(src.set, g), nullptr) << blksz;
    EXPECT_EQ(src.set->total, total) << blksz;
  }
  Gen fine;  // a small block that still moves works
  fine.method = SurPermblk;
  fine.blksz = 1e-3;
  EXPECT_NE(generate(fine), nullptr);
  for (int method = SurIdent; method < SurPermblk; ++method) {
    Gen other;  // the other methods take no block size
    other.method = method;
    other.blksz = 0;
    EXPECT_NE(generate(other), nullptr) << method;
  }
}

}  // namespace
