// Surrogate generation with worker threads (see generate.h for the
// invariants of a Worker record).
#include "spectrum/generate.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <ctime>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "data/train.h"
#include "engine/patspec.h"
#include "engine/report.h"
#include "engine/velspar.h"
#include "spectrum/random.h"
#include "spectrum/testing.h"

WorkerStartFunc vsp_workerstart = vsp_startworker;

namespace {

// From 2^52 on every double is a whole number, and rounding is not needed.
constexpr double kWhole = 4503599627370496.0;

double round_down(double t) { return std::fabs(t) < kWhole ? std::floor(t) : t; }
double round_up(double t) { return std::fabs(t) < kWhole ? std::ceil(t) : t; }

// What every miner, reporter and generator of one generation shares.
struct Job {
  TrainSet* source;
  int target, zmin, zmax, variant, mode;
  double width, supp;
  double tmin, tmax, dens, blksz;
  long cnt;
  int randtype;
  uint32_t seed;
  int room;  // size argument of every reporter
  SurrogateGenerator* gen;
  RepFn progfn;
  void* data;
};

Miner* make_miner(const Job& job) {
  return vsp_create(job.target, job.zmin, job.zmax, job.variant, job.mode, job.width, job.supp);
}

// Room for the longest pattern of any data set: general sequences can
// repeat items, but never hold more items than the events of one window,
// and no surrogate has more events than the source; other patterns hold
// each item at most once, which the reporter's minimum room covers.
int reporter_room(const TrainSet* source, int target) {
  if (!(target & TargetSequences)) return 0;
  return source->total < static_cast<size_t>(INT_MAX) ? static_cast<int>(source->total) + 1
                                                      : INT_MAX;
}

// Hands the reporter to the miner, attaches a spectrum and builds the
// reporter's buffers: 0, or -1 when any step fails.
int attach_reporter(Miner* m, ItemSetReporter* r) {
  if (vsp_report(m, r) != 0) return -1;
  if (isr_addpsp(r, nullptr) < 0) return -1;
  return isr_setup(r) == 0 ? 0 : -1;
}

// The number of workers: cpus, or the online processors when cpus is not
// positive, never more than there are data sets to share out.
long worker_count(int cpus, long cnt) {
  long n = cpus;
  if (n <= 0) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    n = (online > 0) ? online : 1;
  }
  if (cnt >= 1 && n > cnt) n = cnt;
  return n;
}

// All data sets on the calling thread, with one miner (m0), reporter,
// generator and surrogate set.
PatSpec* generate_serial(const Job& job, MinerPtr m0) {
  ItemSetReporterPtr r(isr_createx(job.source->base, job.room));
  if (!r || attach_reporter(m0.get(), r.get()) != 0) return nullptr;
  RngPtr rng(rng_createx(job.seed, job.randtype, job.dens));
  if (!rng) return nullptr;
  // Made by the first generation, then reused; the trains share the
  // source's item base.
  TrainSetPtr set(nullptr, TrainSetDeleter{TnsKeepBase});
  for (long k = 1; k <= job.cnt; ++k) {
    // A failed generation leaves the old set valid.
    TrainSet* next = job.gen(job.source, rng.get(), set.get(), job.tmin, job.tmax, job.blksz);
    if (!next) return nullptr;
    if (next != set.get()) set.reset(next);
    if (vsp_data(m0.get(), set.get(), MinerKeepItemCodes) < 0) return nullptr;
    if (vsp_mine(m0.get()) < 0) return nullptr;
    if (job.progfn) job.progfn(k, job.data);
  }
  return isr_rempsp(r.get(), IsrGiveSpectrum);
}

// Starts a worker; an exception of the start function is a failed start.
int start_worker(std::thread* handle, Worker* w) {
  try {
    return vsp_workerstart(handle, w);
  } catch (...) {
    return -1;
  }
}

void free_worker(Worker& w) {
  if (w.miner) vsp_delete(w.miner, MinerKeepData);
  if (w.buffer) tns_delete(w.buffer, TnsKeepBase);
  rng_delete(w.rng);
  if (w.reporter) isr_delete(w.reporter, IsrKeepBase);  // with a spectrum still attached
}

// The data sets shared out over n workers (2 <= n <= cnt); worker 0 takes
// m0.
PatSpec* generate_threaded(const Job& job, MinerPtr m0, long n) {
  std::vector<Worker> workers;
  std::vector<std::thread> threads;
  try {
    workers.resize(static_cast<size_t>(n));  // value-initialized: all fields zero
    threads.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  std::atomic<int64_t> counter{0};
  std::mutex lock;

  // n <= cnt, so the rounded-up share cannot overflow.
  const long per = job.cnt / n + (job.cnt % n != 0);
  long left = job.cnt;
  long filled = 0;  // records that hold objects to free
  for (long j = 0; j < n && left > 0; ++j) {
    Worker& w = workers[j];
    w.id = static_cast<int>(j);
    w.miner = (j == 0) ? m0.release() : make_miner(job);
    w.source = job.source;
    w.buffer = tns_clone(job.source);
    w.gen = job.gen;
    w.count = (per < left) ? per : left;
    w.tmin = job.tmin;
    w.tmax = job.tmax;
    w.param = job.blksz;
    w.rng = rng_createx(job.seed + static_cast<uint32_t>(j), job.randtype, job.dens);
    w.reporter = isr_createx(job.source->base, job.room);
    w.status = 0;
    w.counter = &counter;
    w.lock = &lock;
    w.progfn = job.progfn;
    w.data = job.data;
    filled = j + 1;
    if (!w.miner || !w.buffer || !w.rng || !w.reporter ||
        attach_reporter(w.miner, w.reporter) != 0 || start_worker(&threads[j], &w) != 0) {
      w.status = -1;  // no further worker is set up
      break;
    }
    left -= per;
  }

  for (std::thread& t : threads)
    if (t.joinable()) t.join();

  int status = 0;
  for (long j = 0; j < filled; ++j) status |= workers[j].status;
  // Every filled record was started when none failed; adding in worker
  // order makes the result independent of the threads' timing.
  PatSpecPtr psp;
  if (status >= 0) {
    psp.reset(isr_rempsp(workers[0].reporter, IsrGiveSpectrum));
    for (long j = 1; j < filled; ++j) {
      const int rc = psp_addpsp(psp.get(), workers[j].reporter->pspec);
      if (rc < 0) {
        status = rc;
        break;
      }
    }
  }
  for (long j = 0; j < filled; ++j) free_worker(workers[j]);
  return status < 0 ? nullptr : psp.release();
}

}  // namespace

int vsp_startworker(std::thread* handle, Worker* w) {
  try {
    *handle = std::thread(worker, w);
  } catch (...) {  // std::system_error when the platform refuses, or memory
    return -1;
  }
  return 0;
}

void worker(Worker* w) {
  for (long k = 0; k < w->count; ++k) {
    TrainSet* next = w->gen(w->source, w->rng, w->buffer, w->tmin, w->tmax, w->param);
    if (!next) {  // the buffer is left as it was and still ours to free
      w->status = -1;
      return;
    }
    w->buffer = next;
    w->status |= vsp_data(w->miner, w->buffer, MinerKeepItemCodes);
    if (w->status < 0) return;
    w->status |= vsp_mine(w->miner);
    if (w->status < 0) return;
    // The value this increment produced: a fresh read could see later ones.
    const int64_t done = w->counter->fetch_add(1) + 1;
    if (w->progfn) {
      std::lock_guard<std::mutex> guard(*w->lock);
      w->progfn(static_cast<long>(done), w->data);
    }
  }
}

void vsp_range(TrainSet* source, double* tmin, double* tmax) {
  if (std::isinf(*tmin)) *tmin = round_down(tns_min(source, 0));
  if (std::isinf(*tmax)) *tmax = round_up(tns_max(source, 0));
}

bool vsp_rangeok(double tmin, double tmax) { return tmin <= tmax && std::isfinite(tmax - tmin); }

PatSpec* vsp_genpsp(TrainSet* source, int target, int zmin, int zmax, int variant, int mode,
                    double width, double supp, double tmin, double tmax, double dens, double blksz,
                    long cnt, int method, int randtype, long seed, int cpus, RepFn progfn,
                    void* data) {
  if (!source || method < SurIdent || method > SurPermblk) return nullptr;
  vsp_range(source, &tmin, &tmax);
  // The identity draws nothing, so only its range's order matters.
  if (method == SurIdent ? !(tmin <= tmax) : !vsp_rangeok(tmin, tmax)) return nullptr;
  if (method == SurPermblk && !sur_blkok(blksz, tmin, tmax)) return nullptr;
  if (seed == 0) seed = static_cast<long>(std::time(nullptr));
  Job job{};
  job.source = source;
  job.target = target;
  job.zmin = zmin;
  job.zmax = zmax;
  job.variant = variant;
  job.mode = mode;
  job.width = width;
  // The miner clamps the support to [1, INT_MAX]; rounding up first makes
  // a fractional support the next whole one.
  job.supp = std::fabs(supp) < kWhole ? std::ceil(supp) : supp;
  job.dens = dens;
  job.blksz = blksz;
  job.cnt = cnt;
  job.randtype = randtype;
  job.seed = static_cast<uint32_t>(seed);
  job.gen = sur_tab[method];
  job.progfn = progfn;
  job.data = data;

  MinerPtr m0(make_miner(job));
  if (!m0) return nullptr;
  // Everything the workers read of the source is settled here, before any
  // of them starts: the range, the restriction to it, the preparation and,
  // for the kernel estimate, the pooled events.
  job.tmin = tmin;
  job.tmax = tmax;
  tns_filter(source, tmin, tmax);
  if (vsp_data(m0.get(), source, MinerRecodeItems) != 0 ||
      (method == SurKernest && !tns_points(source)))
    return nullptr;
  job.room = reporter_room(source, target);

  const long n = worker_count(cpus, cnt);
  if (n > 1 && cnt > 1) return generate_threaded(job, std::move(m0), n);
  return generate_serial(job, std::move(m0));
}
