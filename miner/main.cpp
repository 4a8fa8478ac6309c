// velspar: mines patterns of coincident events in parallel event trains.
//
// The run goes step by step: program and version lines, scanning and
// checking the command line, then reading, mining and writing. Every error
// ends the process at once through the program layer's error routine;
// nothing is torn down before the process exits.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "data/tract.h"
#include "data/train.h"
#include "engine/report.h"
#include "engine/velspar.h"
#include "foundation/cputime.h"
#include "miner/cli.h"
#include "program/program.h"
#include "program/runinput.h"

namespace {

// The program's objects live until the process ends; nothing is freed.
ItemBase* ibase = nullptr;          // the items of the run
TabRead* tread = nullptr;           // reader of the selection and the trains; null once read
TrainSet* trnset = nullptr;         // the trains
Miner* velspar = nullptr;           // the mining engine
ItemSetReporter* report = nullptr;  // receives, filters, counts and writes the patterns
FILE* spectrum_file = nullptr;      // the open spectrum file (-P), until it is written

// Refuses a run whose output, standard output included when the run writes
// to it, is one of its input files or another of its outputs, before
// anything is read or written.
void refuse_same_files(const VelsparOptions& opts) {
  const char* stats = opts.stats ? "" : nullptr;
  prg_refuse_same_files({opts.fn_inp, opts.fn_sel}, {opts.fn_out, opts.fn_psp, stats},
                        cli::ErrSameFile);
  // In the order of writing: the patterns, the statistics, the spectrum.
  prg_refuse_same_outputs({opts.fn_out, stats, opts.fn_psp}, cli::ErrSameFile);
}

// Reads the item selection (with -R) and the train file.
void read_input(const VelsparOptions& opts) {
  const RunInput in{opts.recseps, opts.fldseps, opts.blanks, opts.comment,
                    opts.fn_sel,  opts.fn_inp,  opts.rdmode};
  const RunInputResult r = read_run_input(in, ibase, tread, trnset);
  if (r.code) prg_error(r.code, r.arg);
}

// Creates the miner and prepares the trains, then the reporter with its
// border, spectrum, formats and output. Both output files are opened here,
// the patterns' first, so that a run that cannot write one of them ends
// before the mining.
void set_up_mining(VelsparOptions& opts) {
  // The progress lines are written here, not by the engine, so that the
  // pattern file's line ends in "done" only once the file is complete.
  velspar =
      vsp_create(opts.target, opts.zmin, opts.zmax, opts.algo, opts.mode, opts.width, opts.supp);
  if (!velspar) prg_error(cli::ErrNoMemory);
  const std::clock_t start = std::clock();
  std::fputs("sorting events in trains ... ", stderr);
  int r = vsp_data(velspar, trnset, MinerRecodeItems);
  if (r) prg_error(r);
  std::fprintf(stderr, "[%d train(s), %zu event(s)]", trnset->cnt, trnset->total);
  std::fprintf(stderr, " done [%.2fs].\n", cpu_seconds_since(start));

  // Room for the longest pattern: a general sequence may repeat items, as
  // many times as events of the trains fit into one window.
  int room = trnset->cnt;
  if (opts.target & TargetSequences) {
    int k = tns_maxseq(trnset, std::fabs(opts.width));
    if (k < 0) prg_error(cli::ErrNoMemory);
    room = k + 1;
  }
  report = isr_createx(ibase, room);
  if (!report) prg_error(cli::ErrNoMemory);
  r = vsp_report(velspar, report);
  if (r) prg_error(r);

  if (cli_setborder(report, opts) < 0) prg_error(cli::ErrNoMemory);
  std::vector<int>().swap(opts.border);

  if (opts.fn_psp && isr_addpsp(report, nullptr) < 0) prg_error(cli::ErrNoMemory);
  if (isr_setfmtx(report, 0, opts.hdr, opts.sep, nullptr, opts.info, nullptr) != 0)
    prg_error(cli::ErrNoMemory);
  r = isr_open(report, prg_open_output(opts.fn_out), opts.fn_out);
  if (r) prg_error(r, report->name);
  spectrum_file = prg_open_output(opts.fn_psp);
  if (isr_setup(report) < 0) prg_error(cli::ErrNoMemory);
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
  if (r) prg_error(r);
  std::fprintf(stderr, "[%zu pattern(s)]", report->repcnt);
  // Closing writes the last buffered lines: with both on standard output
  // the statistics follow all of them.
  if (isr_close(report) != 0) prg_error(cli::ErrFileWrite, report->name);
  prg_keep_output(opts.fn_out);
  std::fprintf(stderr, " done [%.2fs].\n", cpu_seconds_since(start));
  if (opts.stats) isr_prstats(report, stdout, 0);
  if (opts.fn_psp) prg_write_spectrum(report->pspec, spectrum_file, opts.fn_psp, 1.0);
  prg_finish();
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* prgname = prg_init(argc, argv, "velspar", cli_errmsg, cli::ErrUnknown);
  if (argc <= 1) {
    cli_usage(stdout, prgname);
    prg_finish();
  }
  std::fprintf(stderr, "%s - %s\n", prgname, velspar_description);
  std::fputs(velspar_version, stderr);  // its line end follows the checks

  VelsparOptions opts;
  CliResult r = cli_scan(opts, argc, argv);
  if (r.help) {
    std::fputc('\n', stderr);
    cli_extrahelp(stdout);
    prg_finish();
  }
  if (r.code == cli::ErrNone) r = cli_check(opts);
  if (r.code != cli::ErrNone) prg_error(r.code, r.arg);
  std::fputc('\n', stderr);
  run(opts);
}
