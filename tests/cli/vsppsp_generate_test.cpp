// The pattern-spectrum program generating from surrogates: every method
// end to end, mean counts over the data sets, the progress display, the
// decision border, and runs fixed by seed and worker count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace {

const std::string kBin = VSPPSP_BIN;
const std::string kHead = kBin +
                          " - generate or estimate a pattern spectrum (Velspar)\n"
                          "version 1.8 (2016.11.21)\n";
const std::string kBack(10, '\b');

// The lines of a generation to standard output, with what the progress
// display wrote; `read` is the bracket of the reading and sorting lines.
std::string lines_of_run(const std::string& progress, size_t sigs,
                         const std::string& in = "trains.txt",
                         const std::string& read = "[3 train(s), 8 event(s)]") {
  std::string s = "[";
  s += std::to_string(sigs);
  s += " signature(s)] done [0.00s].\n";
  std::string all = kHead;
  all += "reading " + in + " ... " + read + " done [0.00s].\n";
  all += "sorting events in trains ... " + read + " done [0.00s].\n";
  all += "generating pattern spectrum ... " + progress + s;
  all += "writing <stdout> ... " + s;
  return all;
}

std::string progress_of(const std::vector<long>& counts) {
  std::string p;
  for (long n : counts) {
    char field[16];
    std::snprintf(field, sizeof field, "%10ld", n);
    p += field + kBack;
  }
  return p;
}

// trains.txt mined with support 1: a and b together three times, a and c,
// b and c and all three twice each.
const std::string kOwn = "2 2 2\n2 3 1\n3 2 1\n";

TEST(VsppspGenerate, IdentityAndUndisplacedSurrogatesGiveTheData) {
  struct Case {
    std::vector<std::string> opts;
    std::vector<long> progress;
  };
  // Without displacement, dithering and shifting copy the data; the counts
  // over all data sets, divided by their number, are the data's own.
  const Case cases[] = {
      {{"-gi"}, {}},
      {{"-gi", "-c500", "-Z4"}, {}},  // the identity is one data set
      {{"-gd", "-j0", "-c40", "-Z1"}, {20, 40}},
      {{"-gs", "-j0", "-c39", "-Z1"}, {20}},
      {{"-gd", "-j0", "-c19", "-Z1"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-s1"};
    args.insert(args.end(), c.opts.begin(), c.opts.end());
    args.insert(args.end(), {"trains.txt", "-"});
    auto run = run_program(kBin, args);
    EXPECT_EQ(run.status, 0) << c.opts[0];
    EXPECT_EQ(run.out, kOwn) << c.opts[0];
    EXPECT_EQ(untimed(run.err), lines_of_run(progress_of(c.progress), 3)) << c.opts.back();
  }
}

TEST(VsppspGenerate, ThreadedProgressEndsWithTheLastCount) {
  // Workers report in any order; a count below one already shown is left
  // out, but the last one always stands.
  auto run = run_program(kBin, {"-s1", "-gd", "-j0", "-c60", "-Z4", "trains.txt", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kOwn);
  const std::string err = untimed(run.err);
  const std::string tail = progress_of({60}) + "[3 signature(s)]";
  EXPECT_NE(err.find(tail), std::string::npos) << err;
  EXPECT_NE(err.find("generating pattern spectrum ... "), std::string::npos);
}

// Parses "size supp count" lines.
struct Cell {
  int size, supp;
  double mean;
};
std::vector<Cell> cells_of(const std::string& out) {
  std::vector<Cell> cells;
  std::istringstream in(out);
  for (Cell c; in >> c.size >> c.supp >> c.mean;) cells.push_back(c);
  return cells;
}

TEST(VsppspGenerate, EveryMethodWritesMeanCountsFixedBySeedAndWorkers) {
  const std::string in = "vsppsp_assembly.txt";
  const std::vector<std::vector<std::string>> runs = {
      {"-gr"},
      {"-gd"},
      {"-gs"},
      {"-gk"},
      {"-gp"},
      {"-gb"},
      {"-gd", "-Tp", "-tc"},
      {"-gb", "-Ts"},
      {"-gk", "-Ts", "-tm", "-Ab"},
  };
  for (const auto& opts : runs)
    for (const char* cpus : {"-Z1", "-Z3"}) {
      std::vector<std::string> args = opts;
      args.insert(args.end(), {cpus, "-c8", "-S5", in, "-"});
      const std::string what = args[0] + (opts.size() > 1 ? args[1] : "") + cpus;
      auto a = run_program(kBin, args);
      auto b = run_program(kBin, args);
      EXPECT_EQ(a.status, 0) << what << a.err;
      EXPECT_EQ(a.out, b.out) << what;
      const auto cells = cells_of(a.out);
      EXPECT_FALSE(cells.empty()) << what;
      for (const Cell& c : cells) {  // a whole number of patterns over 8 data sets
        EXPECT_DOUBLE_EQ(c.mean * 8, std::round(c.mean * 8)) << what << " " << c.size;
        EXPECT_GE(c.supp, 2);
        EXPECT_GE(c.size, 2);
      }
      EXPECT_EQ(untimed(a.err), lines_of_run("", cells.size(), in, "[12 train(s), 2160 event(s)]"))
          << what;
    }
}

TEST(VsppspGenerate, DecisionBorderOfTheGeneratedSpectrum) {
  // Highest supports 3 (size 2) and 2 (size 3), minimum support 1.
  auto run = run_program(kBin, {"-gi", "-s1", "-D", "trains.txt", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kOwn + "4:3\n");
  // Above every count nothing qualifies.
  run = run_program(kBin, {"-gi", "-m4", "-D", "trains.txt", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

TEST(VsppspGenerate, TheEventRangeBoundsTheData) {
  // Only the first two windows lie in [0, 0.3]: a and b twice, a and c
  // (and all three) once.
  auto run = run_program(kBin, {"-gi", "-s1", "-a0", "-z0.3", "trains.txt", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "2 1 2\n2 2 1\n3 1 1\n");
}

// The blocked permutation of the example trains (times from 0.375 to 9.8)
// over block sizes down to the spacing of those times, and from a range
// start far below them: from trillions of empty blocks between two events
// the run ends as quickly as from none, and every spectrum is the one the
// block ends of the plain walk give. The runs are bounded by `timeout`, so
// a sweep that does not end fails instead of hanging.
TEST(VsppspGenerate, BlockedPermutationEndsForEveryAcceptedBlockSize) {
  const std::string limit = "/usr/bin/timeout";
  if (access(limit.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << limit << " to bound the runs";
  struct Case {
    std::vector<std::string> opts;
    std::string out;
  } cases[] = {
      {{"-B0.03", "-c40"}, "2 2 1.1\n2 3 1\n2 4 0.425\n3 2 0.225\n3 3 0.025\n"},
      {{"-B0.5", "-c40"}, "2 2 1.15\n2 3 0.225\n2 4 0.025\n"},
      {{"-B0.001", "-c40"},
       "2 2 1.05\n2 3 0.775\n2 4 0.7\n2 5 0.175\n2 6 0.025\n3 2 0.3\n3 3 0.075\n"},
      {{"-B1e-6", "-c40"},
       "2 2 1.05\n2 3 0.825\n2 4 0.65\n2 5 0.1\n2 6 0.05\n3 2 0.075\n3 3 0.1\n3 4 0.025\n"},
      {{"-B1e-7", "-c4"}, "2 2 0.75\n2 3 1.5\n2 4 1\n3 2 0.25\n"},
      {{"-a-1e5", "-c4"}, "2 2 1\n2 3 0.25\n2 4 0.5\n"},
      // Past what the walk could do: 1e16 blocks, 3e10 of them before the
      // first event.
      {{"-B1e-15", "-c10"}, "2 2 0.9\n2 3 1.1\n2 4 0.8\n2 5 0.1\n3 2 0.2\n3 3 0.1\n"},
      {{"-a-1e9", "-c10"}, "2 2 1.4\n2 3 0.8\n2 4 0.3\n3 2 0.1\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"30", kBin, "-gb", "-S7", "-Z2"};
    args.insert(args.end(), c.opts.begin(), c.opts.end());
    args.insert(args.end(), {"../../../examples/trains.txt", "-"});
    auto run = run_program(limit, args);
    EXPECT_EQ(run.status, 0) << joined(c.opts) << (run.status == 124 ? ": did not end" : "");
    EXPECT_EQ(run.out, c.out) << joined(c.opts);
  }
}

}  // namespace
