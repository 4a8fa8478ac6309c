// vsppsp: generates or estimates a pattern spectrum for parallel event trains.
//
// The run goes step by step: program and version lines, scanning and
// checking the command line, then reading the trains, producing the
// spectrum, writing it and printing the decision border. Every error ends
// the process at once through the program layer's error routine; nothing is
// torn down before the process exits.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "data/tract.h"
#include "data/train.h"
#include "engine/patspec.h"
#include "foundation/cputime.h"
#include "foundation/shortnum.h"
#include "program/program.h"
#include "program/runinput.h"
#include "spectrum/border.h"
#include "spectrum/cli.h"
#include "spectrum/estimate.h"
#include "spectrum/generate.h"

namespace {

// The program's objects live until the process ends; nothing is freed.
ItemBase* ibase = nullptr;   // the items of the run
TabRead* tread = nullptr;    // reader of the selection and the trains; null once read
TrainSet* trnset = nullptr;  // the trains
PatSpec* psp = nullptr;      // the spectrum, estimated or generated
std::vector<int> border;     // the decision border, indexed by size
long progress = 0;           // the last count the progress function printed

// The progress function: data points at the last count printed (a long, 0
// at first). Writes n to standard error in a field of ten, followed by ten
// backspaces so that the next count stands in its place, when n is a
// multiple of 20 above the last count printed; counts that arrive late from
// another worker are not printed.
void repfn(long n, void* data) {
  long& last = *static_cast<long*>(data);
  if (n <= last || n % 20 != 0) return;
  last = n;
  std::fprintf(stderr, "%10ld\b\b\b\b\b\b\b\b\b\b", n);
}

// Ends the process with what stopped scanning or checking: its message,
// and minus its code as the exit status.
[[noreturn]] void reject(const PspCliResult& r) {
  char message[256];
  prg_error(-r.code, psp_cli_message(r, message, sizeof message));
}

// Refuses a run whose output, standard output included when the border is
// printed, is one of its input files or its other output, before anything
// is read or written.
void refuse_same_files(const PspOptions& opts) {
  const char* border = opts.border ? "" : nullptr;
  prg_refuse_same_files({opts.fn_inp, opts.fn_sel}, {opts.fn_out, border}, pspcli::ErrSameFile);
  prg_refuse_same_outputs({opts.fn_out, border}, pspcli::ErrSameFile);
}

// Reads the item selection (with -R) and the train file, and sorts the
// trains.
void read_input(const PspOptions& opts) {
  const RunInput in{opts.recseps, opts.fldseps, opts.blanks, opts.comment,
                    opts.fn_sel,  opts.fn_inp,  opts.rdmode};
  const RunInputResult r = read_run_input(in, ibase, tread, trnset);
  if (r.code) prg_error(r.code, r.arg);

  const std::clock_t start = std::clock();
  std::fprintf(stderr, "sorting events in trains ... ");
  tns_sort(trnset, TnsAscending);
  std::fprintf(stderr, "[%d train(s), %zu event(s)]", trnset->cnt, trnset->total);
  std::fprintf(stderr, " done [%.2fs].\n", cpu_seconds_since(start));
}

// Refuses a dispersion factor that gives a train a negative probability:
// the estimate would hold it at 0, leaving the train out of the model
// without a word. Decided exactly from the event counts, so that the
// largest factor the data allow is accepted. Names the train with the
// lowest probability (the first in slot order among equals), the one that
// fixes that largest factor, with the probability the estimate computes,
// or the exact one where rounding leaves the estimate's at 0 or above.
void refuse_dispersion(const PspOptions& opts) {
  double exact = 0;
  if (!psp_tnsdispover(trnset, opts.factor, &exact)) return;
  double prob = exact;
  const int slot = psp_tnsminprob(trnset, opts.factor, &prob);
  if (!(prob < 0)) prob = exact;
  char factor[SnumSize];
  prg_error(pspcli::ErrDispersion, snum_format(factor, opts.factor), ib_xname(trnset->base, slot),
            prob);
}

// Refuses a run whose spectrum cannot be made: with the estimate, a
// dispersion factor too large for the data; with a generation, an event
// range that is empty or not finite, or a block size that does not fit it.
void refuse_spectrum(const PspOptions& opts) {
  if (opts.method == SurEstimate) {
    refuse_dispersion(opts);
    return;
  }
  double beg = opts.tmin, end = opts.tmax;
  vsp_range(trnset, &beg, &end);
  // The identity draws nothing, so a range of infinite length is one it
  // can restrict the data to.
  char first[SnumSize], last[SnumSize];
  if (end < beg || (opts.method != SurIdent && !vsp_rangeok(beg, end)))
    prg_error(pspcli::ErrRange, snum_format(first, beg), snum_format(last, end),
              end < beg ? "end before start" : "length not finite");
  if (opts.method == SurPermblk && !sur_blkok(opts.blksz, beg, end))
    prg_error(pspcli::ErrBlockSize, snum_format(first, opts.blksz),
              opts.blksz > 0 ? "too small for the event range" : "not positive");
}

// Estimates or generates the spectrum; the progress function shows the
// count of finished data sets while the generation runs.
void make_spectrum(const PspOptions& opts) {
  const std::clock_t start = std::clock();
  if (opts.method == SurEstimate) {
    std::fprintf(stderr, "estimating pattern spectrum ... ");
    psp = vsp_estpsp(trnset, opts.target, opts.zmin, opts.zmax, static_cast<uint64_t>(opts.cnt),
                     static_cast<uint64_t>(opts.samples), opts.width, opts.supp, opts.factor,
                     opts.seed);
  } else {
    std::fprintf(stderr, "generating pattern spectrum ... ");
    psp = vsp_genpsp(trnset, opts.target, opts.zmin, opts.zmax, opts.algo, opts.mode, opts.width,
                     opts.supp, opts.tmin, opts.tmax, opts.dens, opts.blksz, opts.cnt, opts.method,
                     opts.density, opts.seed, opts.cpus, repfn, &progress);
  }
  if (!psp) prg_error(pspcli::ErrNoMemory);
  std::fprintf(stderr, "[%zu signature(s)]", psp->sigcnt);
  std::fprintf(stderr, " done [%.2fs].\n", cpu_seconds_since(start));
}

// Prints the decision border on standard output (nothing when no size
// qualifies).
void print_border(const PspOptions& opts) {
  const int m = vsppsp_border(psp, opts.zmin, opts.supp, border);
  if (m < 0) prg_error(pspcli::ErrNoMemory);
  if (m > 0) vsppsp_prborder(stdout, border, opts.zmin, m);
}

// Reading the trains, producing and writing the spectrum, once the command
// line has been accepted.
[[noreturn]] void run(const PspOptions& opts) {
  refuse_same_files(opts);
  read_input(opts);
  refuse_spectrum(opts);
  // Opened before the long work, so that an output that cannot be written
  // ends the run before it.
  FILE* out = prg_open_output(opts.fn_out);
  make_spectrum(opts);
  // The mean counts per data set.
  prg_write_spectrum(psp, out, opts.fn_out, 1.0 / static_cast<double>(opts.cnt));
  if (opts.border) print_border(opts);
  prg_finish();
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* prgname = prg_init(argc, argv, "vsppsp", psp_cli_errmsg, 0);
  if (argc <= 1) {
    psp_cli_usage(stdout, prgname);
    prg_finish();
  }
  std::fprintf(stderr, "%s - %s\n", prgname, vsppsp_description);
  std::fputs(vsppsp_version, stderr);  // its line end follows the checks

  PspOptions opts;
  opts.seed = static_cast<long>(std::time(nullptr));
  PspCliResult r = psp_cli_scan(opts, argc, argv);
  if (r.help) {
    std::fputc('\n', stderr);
    psp_cli_extrahelp(stdout);
    prg_finish();
  }
  if (r.code == pspcli::ErrNone) r = psp_cli_check(opts);
  if (r.code != pspcli::ErrNone) reject(r);
  std::fputc('\n', stderr);
  run(opts);
}
