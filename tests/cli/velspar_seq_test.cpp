// velspar mining partial permutations (-Tp) and general sequences (-Ts)
// end to end, with every variant and repository kind.
#include <gtest/gtest.h>

#include <algorithm>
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

// -tb judges closedness by appended items only in the basic and filtering
// variants; the repositories weigh every stored supersequence.
TEST(VelsparSeq, ClosedWithRespectToAppendingItems) {
  for (const auto& v : kVariants) {
    ProgramRun r = mine(v, {"-Ts", "-tb", "-w0.2", "seq_insert.txt", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    bool repo = !v.empty() && v[0] == "-Ar";  // -Af is the default for -Ts
    Lines want = repo ? Lines{"C A B (2)"} : Lines{"A B (2)", "C A B (2)", "C B (2)"};
    EXPECT_EQ(lines_of(r.out), want) << joined(v);
  }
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

TEST(VelsparSeq, StatisticsCountSequencesBySize) {
  ProgramRun r = run_program(kBin, {"-Ts", "-ts", "-s1", "-m1", "-w0.01", "-Z", "seq_long.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Sizes 1 to 7 of the one train: 1, then one sequence per length.
  EXPECT_EQ(r.out, "all: 7\n  0: 0\n  1: 1\n  2: 1\n  3: 1\n  4: 1\n  5: 1\n  6: 1\n  7: 1\n");
}

}  // namespace
