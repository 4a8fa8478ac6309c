// velspar: mines patterns of coincident events in parallel event trains.
//
// The run goes step by step: program and version lines, scanning and
// checking the command line, then reading, mining and writing. Every error
// ends the process at once through error(); nothing is torn down before the
// process exits.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "data/runinput.h"
#include "data/train.h"
#include "data/tract.h"
#include "engine/patspec.h"
#include "engine/report.h"
#include "engine/velspar.h"
#include "foundation/outfile.h"
#include "foundation/tabread.h"
#include "foundation/tabwrite.h"
#include "miner/cli.h"

namespace {

// The program's objects live until the process ends; nothing is freed.
const char* prgname = "velspar";  // prefix of every error message
ItemBase* ibase = nullptr;        // the items of the run
TabRead* tread = nullptr;         // reader of the selection and the trains; null once read
TrainSet* trnset = nullptr;       // the trains
Miner* velspar = nullptr;         // the mining engine
ItemSetReporter* report = nullptr;  // receives, filters, counts and writes the patterns
TabWrite* twrite = nullptr;       // writer of the spectrum file; null once written

// Processor seconds since `start`.
double seconds_since(std::clock_t start) {
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// Ends the process. A positive code comes with one argument, a ready message
// text (or null for none), and is the exit status. Code 0 exits silently
// with status 0. A negative code selects its message from the table, which is
// formatted with the remaining arguments; the exit status is minus the code
// (codes below the table's end count as "unknown error").
[[noreturn]] void error(int code, ...) {
  va_list args;
  va_start(args, code);
  if (code > 0) {
    const char* text = va_arg(args, const char*);
    if (text) std::fprintf(stderr, "\n%s: %s\n", prgname, text);
  } else if (code < 0) {
    if (code < cli::ErrUnknown) code = cli::ErrUnknown;
    std::fprintf(stderr, "\n%s: ", prgname);
    std::vfprintf(stderr, cli_errmsg(code), args);
    std::fputc('\n', stderr);
    code = -code;
  }
  va_end(args);
  std::exit(code);
}

// Ends a successful run: standard output is flushed and closed, and only
// then are the output files put in place, so that a failure anywhere leaves
// every earlier file of those names as it was.
[[noreturn]] void finish() {
  if (ofl_closeout() != 0) error(cli::ErrFileWrite, "<stdout>");
  const char* failed = nullptr;
  if (ofl_commit(&failed) != 0) error(cli::ErrFileWrite, failed);
  error(cli::ErrNone);
}

// Opens a named output file (not standard output) for the writers.
FILE* open_output(const char* fname) {
  if (!fname || !*fname) return nullptr;
  FILE* file = ofl_open(fname);
  if (!file) error(cli::ErrFileOpen, fname);
  return file;
}

// Refuses a run whose output file is one of its input files, before
// anything is read or written.
void refuse_same_files(const VelsparOptions& opts) {
  const char* const inputs[] = {opts.fn_inp, opts.fn_sel};
  const char* const outputs[] = {opts.fn_out, opts.fn_psp};
  for (const char* out : outputs)
    for (const char* in : inputs)
      if (ofl_samefile(in, out))
        error(cli::ErrSameFile, *out ? out : "<stdout>", *in ? in : "<stdin>");
}

// Reads the item selection (with -R) and the train file.
void read_input(const VelsparOptions& opts) {
  const RunInput in{opts.recseps, opts.fldseps, opts.blanks, opts.comment,
                    opts.fn_sel,  opts.fn_inp,  opts.rdmode};
  const RunInputResult r = read_run_input(in, ibase, tread, trnset);
  if (r.code) error(r.code, r.arg);
}

// Creates the miner and prepares the trains, then the reporter with its
// border, spectrum, formats and output.
void set_up_mining(VelsparOptions& opts) {
  // The progress lines are written here, not by the engine, so that the
  // pattern file's line ends in "done" only once the file is complete.
  velspar = vsp_create(opts.target, opts.zmin, opts.zmax, opts.algo, opts.mode, opts.width, opts.supp);
  if (!velspar) error(cli::ErrNoMemory);
  const std::clock_t start = std::clock();
  std::fputs("sorting events in trains ... ", stderr);
  int r = vsp_data(velspar, trnset, 0);
  if (r) error(r);
  std::fprintf(stderr, "[%d train(s), %zu event(s)]", trnset->cnt, trnset->total);
  std::fprintf(stderr, " done [%.2fs].\n", seconds_since(start));

  // Room for the longest pattern: a general sequence may repeat items, as
  // many times as events of the trains fit into one window.
  int room = trnset->cnt;
  if (opts.target & TargetSequences) {
    int k = tns_maxseq(trnset, std::fabs(opts.width));
    if (k < 0) error(cli::ErrNoMemory);
    room = k + 1;
  }
  report = isr_createx(ibase, room);
  if (!report) error(cli::ErrNoMemory);
  r = vsp_report(velspar, report);
  if (r) error(r);

  // Entry k of the border holds for size zmin + k; sizes beyond an int
  // cannot occur and are not set.
  for (int k = opts.bdrcnt - 1; k >= 0; --k) {
    long long size = static_cast<long long>(opts.zmin) + k;
    if (size > 0x7fffffff) continue;
    if (isr_setbdr(report, static_cast<int>(size), abs_clamped(opts.border[k])) < 0) error(cli::ErrNoMemory);
  }
  std::vector<int>().swap(opts.border);

  if (opts.fn_psp && isr_addpsp(report, nullptr) < 0) error(cli::ErrNoMemory);
  if (isr_setfmtx(report, 0, opts.hdr, opts.sep, nullptr, opts.info, nullptr) != 0) error(cli::ErrNoMemory);
  r = isr_open(report, open_output(opts.fn_out), opts.fn_out);
  if (r) error(r, report->name);
  if (isr_setup(report) < 0) error(cli::ErrNoMemory);
}

// Writes the reporter's spectrum to the -P file.
void write_spectrum(const char* fname) {
  const std::clock_t start = std::clock();
  const PatSpec* psp = report->pspec;
  twrite = twr_create();
  if (!twrite) error(cli::ErrNoMemory);
  if (twr_open(twrite, open_output(fname), fname) != 0) error(cli::ErrFileOpen, twrite->name);
  std::fprintf(stderr, "writing %s ... ", twrite->name);
  if (psp_report(psp, twrite, 1.0) != 0) error(cli::ErrFileWrite, twrite->name);
  // Buffered records may fail only when the file is closed; that is a
  // write error too, not a success.
  const char* name = twrite->name;
  if (twr_delete(twrite, 1) != 0) error(cli::ErrFileWrite, name);
  twrite = nullptr;
  std::fprintf(stderr, "[%zu signature(s)]", psp->sigcnt);
  std::fprintf(stderr, " done [%.2fs].\n", seconds_since(start));
}

// Reading the trains, mining and writing the patterns, once the command line
// has been accepted.
[[noreturn]] void run(VelsparOptions& opts) {
  refuse_same_files(opts);
  read_input(opts);
  set_up_mining(opts);
  const std::clock_t start = std::clock();
  std::fprintf(stderr, "writing %s ... ", report->name);
  int r = vsp_mine(velspar);
  if (r) error(r);
  std::fprintf(stderr, "[%zu pattern(s)]", report->repcnt);
  // Closing writes the last buffered lines: with both on standard output
  // the statistics follow all of them.
  if (isr_close(report) != 0) error(cli::ErrFileWrite, report->name);
  std::fprintf(stderr, " done [%.2fs].\n", seconds_since(start));
  if (opts.stats) isr_prstats(report, stdout, 0);
  if (opts.fn_psp) write_spectrum(opts.fn_psp);
  finish();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 0 && argv[0]) prgname = argv[0];
  if (argc <= 1) {
    cli_usage(stdout, prgname);
    finish();
  }
  std::fprintf(stderr, "%s - %s\n", prgname, velspar_description);
  std::fputs(velspar_version, stderr);  // its line end follows the checks

  VelsparOptions opts;
  CliResult r = cli_scan(opts, argc, argv);
  if (r.help) {
    std::fputc('\n', stderr);
    cli_extrahelp(stdout);
    finish();
  }
  if (r.code == cli::ErrNone) r = cli_check(opts);
  if (r.code != cli::ErrNone) error(r.code, r.arg);
  std::fputc('\n', stderr);
  run(opts);
}
