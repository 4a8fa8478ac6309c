// The pattern-spectrum program end to end: reading, estimating, writing the
// mean counts, the progress lines, the decision border, and the errors of
// the road with their statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/run_program.h"

namespace {

const std::string kBin = VSPPSP_BIN;
const std::string kHead = kBin +
                          " - generate or estimate a pattern spectrum (Velspar)\n"
                          "version 1.8 (2016.11.21)\n";

std::string lines_of_run(const std::string& in, const std::string& out, int sigs) {
  std::string s = "[";
  s += std::to_string(sigs);
  s += " signature(s)] done [0.00s].\n";
  std::string all = kHead;
  all += "reading ";
  all += in;
  all += " ... [3 train(s), 8 event(s)] done [0.00s].\n";
  all += "sorting events in trains ... [3 train(s), 8 event(s)] done [0.00s].\n";
  all += "estimating pattern spectrum ... ";
  all += s;
  all += "writing ";
  all += out;
  all += " ... ";
  all += s;
  return all;
}

// trains.txt has windows of two of the three trains anchored three times
// (the windows of all three trains do not count): occ[2] = 3 among the 3
// possible pairs, a Poisson mean of 1; the largest support is 3.
const std::string kSimple = "2 1 1.104\n2 2 0.552\n2 3 0.184\n";

TEST(VsppspRun, EstimatesMeanCountsIntoTheFile) {
  const std::string dir = scratch_dir();
  const std::string out = dir + "/psp.txt";
  auto run = run_program(kBin, {"-e0", "-s1", "trains.txt", out});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(untimed(run.err), lines_of_run("trains.txt", out, 3));
  EXPECT_EQ(read_file(out), kSimple);

  // Counts are for all data sets, written as means: 2207, 1104, 368 of 2000.
  run = run_program(kBin, {"-e0", "-s1", "-c2000", "trains.txt", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "2 1 1.1035\n2 2 0.552\n2 3 0.184\n");
  EXPECT_EQ(untimed(run.err), lines_of_run("trains.txt", "<stdout>", 3));
}

TEST(VsppspRun, WhatTheEstimateIgnores) {
  // The event range, the subtype and the miner's settings play no part; the
  // minimum support keeps the supports below it out.
  for (const std::vector<std::string>& opts :
       {std::vector<std::string>{"-a0.2", "-z0.3"}, {"-tc"}, {"-tm", "-Ab", "-0", "-x", "-Z4"}}) {
    std::vector<std::string> args = {"-e0", "-s1"};
    args.insert(args.end(), opts.begin(), opts.end());
    args.insert(args.end(), {"trains.txt", "-"});
    auto run = run_program(kBin, args);
    EXPECT_EQ(run.status, 0) << opts[0];
    EXPECT_EQ(run.out, kSimple) << opts[0];
  }
  auto run = run_program(kBin, {"-e0", "-s-2", "trains.txt", "-"});
  EXPECT_EQ(run.out, "2 2 0.552\n2 3 0.184\n");
}

TEST(VsppspRun, ComplexModelIsFixedByTheSeed) {
  auto a = run_program(kBin, {"-S5", "trains.txt", "-"});
  auto b = run_program(kBin, {"-S5", "trains.txt", "-"});
  EXPECT_EQ(a.status, 0);
  EXPECT_NE(a.out, "");
  EXPECT_EQ(a.out, b.out);
  auto none = run_program(kBin, {"-S5", "-i0", "trains.txt", "-"});
  EXPECT_EQ(none.out, "");  // no samples, no counts
}

TEST(VsppspRun, DecisionBorder) {
  // The highest support of size 2 is 3: the border is 4 (above the
  // minimum support 1), printed on standard output after the spectrum.
  auto run = run_program(kBin, {"-e0", "-s1", "-D", "trains.txt", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kSimple + "4\n");
  // Without a count of size zmin nothing is printed.
  run = run_program(kBin, {"-e0", "-m3", "-D", "trains.txt", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

TEST(VsppspRun, SingleTrainGivesAnEmptySpectrum) {
  const std::string out = scratch_dir() + "/psp.txt";
  auto run = run_program(kBin, {"vsppsp_single.txt", out});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(untimed(run.err).find("estimating pattern spectrum ... [0 signature(s)] done"),
            std::string::npos);
  EXPECT_EQ(read_file(out), "");
}

TEST(VsppspRun, ItemSelection) {
  // Only a and b count: two trains, and no pattern size below 2.
  auto run = run_program(kBin, {"-R", "vsppsp_sel.txt", "-e0", "-s1", "trains.txt", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(untimed(run.err).rfind(kHead + "reading vsppsp_sel.txt ... [2 item(s)] done [0.00s].\n"
                                           "reading trains.txt ... [2 train(s), 6 event(s)]",
                                   0),
            0u);
}

struct Failed {
  std::vector<std::string> args;
  std::string err_tail;  // what standard error ends with
  int status;
};

TEST(VsppspRun, FailuresOfTheRoad) {
  const std::string dir = scratch_dir();
  const Failed cases[] = {
      {{"nosuch.txt", dir + "/a"}, "\n" + kBin + ": cannot open file nosuch.txt\n", 2},
      {{"-Rnosuch.txt", "trains.txt", dir + "/a"},
       "\n" + kBin + ": cannot open file nosuch.txt\n",
       2},
      {{"vsppsp_empty.txt", dir + "/a"},
       "reading vsppsp_empty.txt ... [0 train(s), 0 event(s)] done [0.00s].\n" + kBin +
           ": no (frequent) items found\n",
       15},
      {{"vsppsp_bad.txt", dir + "/a"},
       "reading vsppsp_bad.txt ... \n" + kBin +
           ": vsppsp_bad.txt:2(2): (floating point) number expected\n",
       20},
      {{"trains.txt", dir + "/no/such/dir"},
       "\n" + kBin + ": cannot open file " + dir + "/no/such/dir\n",
       2},
      // A failure to flush the file at its end is a write error, not success.
      {{"trains.txt", "/dev/full"},
       "writing /dev/full ... \n" + kBin + ": write error on file /dev/full\n",
       4},
  };
  for (const auto& c : cases) {
    auto run = run_program(kBin, c.args);
    const std::string err = untimed(run.err);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    ASSERT_GE(err.size(), c.err_tail.size()) << err;
    EXPECT_EQ(err.substr(err.size() - c.err_tail.size()), c.err_tail) << err;
    EXPECT_EQ(run.out, "") << c.args[0];
  }
  // No output file is made when the road stops before the spectrum exists.
  EXPECT_EQ(read_file(dir + "/a"), "");
  EXPECT_NE(access((dir + "/a").c_str(), F_OK), 0);
}

}  // namespace
