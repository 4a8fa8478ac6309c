// velspar mining partial permutations (-Tp) and general sequences (-Ts)
// end to end, with every variant and repository kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cli/run_program.h"
#include "pattern_lines.h"

namespace {

const std::string kBin = VELSPAR_BIN;

// The pattern lines sorted (the items of a line keep their order: it is the
// pattern's own).
std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines = split_lines(out);
  std::sort(lines.begin(), lines.end());
  return lines;
}

using Lines = std::vector<std::string>;

// Every variant and repository kind: basic, filtering, and the repository
// variant with the default, list/array, single tree and tree chain.
const std::vector<std::vector<std::string>> kVariants = {
    {"-Ab"}, {"-Af"}, {"-Ar"}, {"-Ar", "-0"}, {"-Ar", "-1"}, {"-Ar", "-2"}, {},
};

ProgramRun mine(const std::vector<std::string>& variant, std::vector<std::string> args) {
  args.insert(args.begin(), variant.begin(), variant.end());
  return run_program(kBin, args);
}

struct Case {
  std::vector<std::string> opts;
  Lines lines;
};

void check_all_variants(const std::vector<Case>& cases, const std::string& file) {
  for (const auto& c : cases)
    for (const auto& v : kVariants) {
      auto args = c.opts;
      args.push_back(file);
      args.push_back("-");
      ProgramRun r = mine(v, args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(lines_of(r.out), c.lines) << joined(v) << joined(c.opts);
    }
}

TEST(VelsparSeq, TrainRepeatedInASequence) {
  check_all_variants(
      {
          {{"-Ts", "-ts", "-s1", "-w0.003"}, {"A A (2)", "A A A (1)"}},
          {{"-Ts", "-ts", "-s1", "-w-0.003"}, {"A A (1)", "A A A (1)"}},
          {{"-Ts", "-tc", "-s1", "-w0.003"}, {"A A (2)", "A A A (1)"}},
          {{"-Ts", "-tm", "-s1", "-w0.003"}, {"A A A (1)"}},
          {{"-Tp", "-ts", "-s1", "-w0.003"}, {}},
      },
      "seq_repeat.txt");
}

TEST(VelsparSeq, ClosedAndMaximalByInsertionInFront) {
  std::vector<Case> cases;
  for (const char* kind : {"-Tp", "-Ts"})
    for (const char* sub : {"-tc", "-tm"}) cases.push_back({{kind, sub, "-w0.2"}, {"C A B (2)"}});
  cases.push_back({{"-Tp", "-ts", "-w0.2"}, {"A B (2)", "C A (2)", "C A B (2)", "C B (2)"}});
  check_all_variants(cases, "seq_insert.txt");
}

// -tb and -tl judge a pattern by the items appended at its end alone, in
// every variant: C before every A B leaves A B and C B closed and maximal
// with respect to appending.
TEST(VelsparSeq, ClosedAndMaximalWithRespectToAppendingItems) {
  std::vector<Case> cases;
  for (const char* kind : {"-Tp", "-Ts"})
    for (const char* sub : {"-tb", "-tl"})
      cases.push_back({{kind, sub, "-w0.2"}, {"A B (2)", "C A B (2)", "C B (2)"}});
  check_all_variants(cases, "seq_insert.txt");
}

// A train file of a dozen trains, each with 2 to 15 events at distinct
// multiples of 1/1024 in [0, 2).
std::string random_trains(std::mt19937& rng) {
  std::string text;
  for (int i = 0; i < 12; ++i) {
    std::vector<bool> taken(2048);
    for (int k = 2 + int(rng() % 14); k > 0;) {
      const size_t tick = rng() % 2048;
      if (taken[tick]) continue;
      taken[tick] = true;
      char line[32];  // exact: a multiple of 1/1024 below 2 has at most 10 decimals
      std::snprintf(line, sizeof line, "t%d %.10f\n", i, double(tick) / 1024);
      text += line;
      --k;
    }
  }
  return text;
}

// On random trains -tb and -tl give the filtering search's patterns (the
// default for these kinds) in every variant and repository kind.
TEST(VelsparSeq, AppendOnlyAgreesAcrossVariantsOnRandomTrains) {
  std::mt19937 rng(24);
  size_t patterns = 0;
  for (int round = 0; round < 6; ++round) {
    const std::string text = random_trains(rng);
    for (const char* kind : {"-Tp", "-Ts"})
      for (const char* sub : {"-tb", "-tl"})
        for (const char* width : {"-w0.03", "-w-0.05"}) {
          const std::vector<std::string> opts = {kind, sub, "-s2", "-m1", width, "-", "-"};
          const ProgramRun want = run_program(kBin, opts, text);
          ASSERT_EQ(want.status, 0) << want.err;
          patterns += lines_of(want.out).size();
          for (const auto& v : kVariants) {
            std::vector<std::string> args = v;
            args.insert(args.end(), opts.begin(), opts.end());
            const ProgramRun r = run_program(kBin, args, text);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(lines_of(r.out), lines_of(want.out))
                << "round " << round << " " << joined(args);
          }
        }
  }
  EXPECT_GT(patterns, 1500u);  // the trains are not trivially sparse
}

// Closed and maximal permutations that use every item fill every level of
// the repository.
TEST(VelsparSeq, PermutationUsingEveryItem) {
  check_all_variants({{{"-Tp", "-tc", "-w0.1"}, {"a b c d e f (2)"}},
                      {{"-Tp", "-tm", "-w0.1"}, {"a b c d e f (2)"}}},
                     "seq_allitems.txt");
}

// A sequence longer than the number of items: the reporter has room for one
// more than the largest number of events in one window.
TEST(VelsparSeq, SequenceLongerThanTheItemCount) {
  check_all_variants({{{"-Ts", "-tm", "-s1", "-m1", "-w0.01"}, {"A A A A A A A (1)"}},
                      {{"-Ts", "-tc", "-s3", "-m1", "-w0.01"},
                       {"A (7)", "A A (6)", "A A A (5)", "A A A A (4)", "A A A A A (3)"}}},
                     "seq_long.txt");
}

// A support border shorter than, as long as and longer than the largest
// pattern (C A B, support 2): the sizes above the border keep the plain
// minimum support in every variant and repository kind.
TEST(VelsparSeq, SupportBorderInEveryVariant) {
  std::vector<Case> cases;
  for (const char* kind : {"-Tp", "-Ts"}) {
    for (const char* sub : {"-tc", "-tm"}) {
      cases.push_back({{kind, sub, "-w0.2", "-F3"}, {"C A B (2)"}});
      cases.push_back({{kind, sub, "-w0.2", "-F3:2"}, {"C A B (2)"}});
      cases.push_back({{kind, sub, "-w0.2", "-F2:3"}, {}});
      cases.push_back({{kind, sub, "-w0.2", "-F2:2:9:9"}, {"C A B (2)"}});
      cases.push_back({{kind, sub, "-w0.2", "-m3", "-F3"}, {}});  // the border starts at -m
    }
    for (const char* sub : {"-ts", "-tb", "-tl"})
      cases.push_back({{kind, sub, "-w0.2", "-F3"}, {"C A B (2)"}});
  }
  check_all_variants(cases, "seq_insert.txt");
  // Sequences longer than the item count: the border covers them as well.
  check_all_variants({{{"-Ts", "-tc", "-s3", "-m1", "-w0.01", "-F7:9"},
                       {"A (7)", "A A A (5)", "A A A A (4)", "A A A A A (3)"}},
                      {{"-Ts", "-tm", "-s1", "-m1", "-w0.01", "-F2"}, {"A A A A A A A (1)"}}},
                     "seq_long.txt");
}

TEST(VelsparSeq, StatisticsCountSequencesBySize) {
  ProgramRun r = run_program(kBin, {"-Ts", "-ts", "-s1", "-m1", "-w0.01", "-Z", "seq_long.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Sizes 1 to 7 of the one train: 1, then one sequence per length.
  EXPECT_EQ(r.out, "all: 7\n  0: 0\n  1: 1\n  2: 1\n  3: 1\n  4: 1\n  5: 1\n  6: 1\n  7: 1\n");
}

}  // namespace
