// The miner run end to end: patterns, statistics, spectrum file, support
// border, messages on standard error and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/run_program.h"
#include "pattern_lines.h"

namespace {

const std::string kBin = VELSPAR_BIN;
const std::string kRoot = std::string(VSP_FIXTURES) + "/../../..";

// Pattern lines with the items of each line sorted, then the lines sorted:
// the set of patterns, whatever the order of lines and items.
std::vector<std::string> pattern_set(const std::string& out) {
  std::vector<std::string> set;
  for (const auto& line : split_lines(out)) {
    PatternLine p = parse_pattern_line(line);
    std::sort(p.items.begin(), p.items.end());
    std::string norm;
    for (const auto& t : p.items) norm += t + " ";
    set.push_back(norm + "(" + std::to_string(p.supp) + ")");
  }
  std::sort(set.begin(), set.end());
  return set;
}

const char* const kVariants[][2] = {{"-Ab", ""}, {"-Af", ""}, {"-Ar", ""}, {"-Ar", "-0"}};

std::vector<std::string> with(std::vector<std::string> args, const char* a, const char* b) {
  std::vector<std::string> out;
  if (*a) out.push_back(a);
  if (*b) out.push_back(b);
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// Mines mine_steps.txt with `front`, then `opts`, in each variant, and
// expects the pattern set `lines` every time.
template <size_t N>
void expect_steps(const char* const (&variants)[N][2], const std::vector<std::string>& front,
                  const std::vector<std::string>& opts, const std::vector<std::string>& lines) {
  for (const auto& v : variants) {
    auto args = with(front, v[0], v[1]);
    args.insert(args.end(), opts.begin(), opts.end());
    args.push_back("mine_steps.txt");
    args.push_back("-");
    ProgramRun r = run_program(kBin, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pattern_set(r.out), lines) << joined(args);
  }
}

TEST(VelsparMine, ThreeIdenticalTrains) {
  struct Case {
    const char* target;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"-tc", {"a b c (5)"}},
      {"-tm", {"a b c (5)"}},
      {"-ts", {"a (5)", "a b (5)", "a b c (5)", "a c (5)", "b (5)", "b c (5)", "c (5)"}},
  };
  for (const auto& v : kVariants) {
    for (const auto& c : cases) {
      for (const char* prune : {"", "-x"}) {
        auto args = with({c.target, "-m1", "-w0", "mine_identical.txt", "-"}, v[0], v[1]);
        if (*prune) args.insert(args.begin(), prune);
        ProgramRun r = run_program(kBin, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(pattern_set(r.out), c.lines)
            << v[0] << " " << v[1] << " " << c.target << " " << prune;
      }
    }
  }
}

// Standard error holds, line by line: program, version, reading, sorting,
// writing the patterns, writing the spectrum.
TEST(VelsparMine, StandardErrorLinesInOrder) {
  std::string dir = scratch_dir();
  ProgramRun r = run_program(
      kBin, {"-m1", "-w0", "-P" + dir + "/psp.txt", "mine_identical.txt", dir + "/out.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(untimed(r.err),
            kBin +
                " - find patterns of coincident events in parallel trains\n"
                "version 2.33 (2016.11.21)\n"
                "reading mine_identical.txt ... [3 train(s), 15 event(s)] done [0.00s].\n"
                "sorting events in trains ... [3 train(s), 15 event(s)] done [0.00s].\n"
                "writing " +
                dir +
                "/out.txt ... [1 pattern(s)] done [0.00s].\n"
                "writing " +
                dir + "/psp.txt ... [1 signature(s)] done [0.00s].\n");
  EXPECT_EQ(pattern_set(read_file(dir + "/out.txt")), (std::vector<std::string>{"a b c (5)"}));
  EXPECT_EQ(read_file(dir + "/psp.txt"), "3 5 1\n");
  EXPECT_EQ(r.out, "");
}

// With an item selection its reading line comes first; items outside it
// are not mined.
TEST(VelsparMine, SelectionLineAndSelectedItems) {
  ProgramRun r = run_program(kBin, {"-R", "mine_sel.txt", "-w0", "mine_identical.txt", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(untimed(r.err),
            kBin +
                " - find patterns of coincident events in parallel trains\n"
                "version 2.33 (2016.11.21)\n"
                "reading mine_sel.txt ... [2 item(s)] done [0.00s].\n"
                "reading mine_identical.txt ... [2 train(s), 10 event(s)] done [0.00s].\n"
                "sorting events in trains ... [2 train(s), 10 event(s)] done [0.00s].\n"
                "writing <stdout> ... [1 pattern(s)] done [0.00s].\n");
  EXPECT_EQ(pattern_set(r.out), (std::vector<std::string>{"a b (5)"}));
}

TEST(VelsparMine, WithoutOutputFilePatternsAreOnlyCounted) {
  ProgramRun r = run_program(kBin, {"-ts", "-m1", "-w0", "mine_identical.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("writing <null> ... [7 pattern(s)] done"), std::string::npos) << r.err;
}

// Statistics and spectrum of mine_steps.txt: supports a 5, b 4, c 3, d 2;
// ab 4, ac 3, bc 3, ad bd cd 2; abc 3, the other triples 2; abcd 2.
TEST(VelsparMine, StatisticsAndSpectrumOfASmallFile) {
  std::string dir = scratch_dir();
  ProgramRun r = run_program(
      kBin, {"-ts", "-m1", "-w0", "-Z", "-P" + dir + "/psp.txt", "mine_steps.txt", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto l = split_lines(r.out);
  ASSERT_EQ(l.size(), 15u + 6u) << r.out;
  // The pattern lines come first, the statistics after all of them.
  std::vector<std::string> stats(l.end() - 6, l.end());
  EXPECT_EQ(stats, (std::vector<std::string>{"all: 15", "  0: 0", "  1: 4", "  2: 6", "  3: 4",
                                             "  4: 1"}));
  for (size_t i = 0; i < 15; ++i) EXPECT_NE(l[i].find(" ("), std::string::npos) << l[i];
  EXPECT_EQ(read_file(dir + "/psp.txt"),
            "1 2 1\n1 3 1\n1 4 1\n1 5 1\n2 2 3\n2 3 2\n2 4 1\n3 2 3\n3 3 1\n4 2 1\n");
  EXPECT_NE(r.err.find("[10 signature(s)]"), std::string::npos) << r.err;
}

// A negative support counts with its absolute value.
TEST(VelsparMine, NegativeSupport) {
  ProgramRun r = run_program(kBin, {"-s-3", "-ts", "-w0", "mine_steps.txt", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pattern_set(r.out),
            (std::vector<std::string>{"a b (4)", "a b c (3)", "a c (3)", "b c (3)"}));
}

TEST(VelsparMine, StatisticsWithoutPatterns) {
  ProgramRun r = run_program(kBin, {"-Z", "-s9", "mine_steps.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "all: 0\n");
}

// Entry k of the border is the minimum support of size zmin + k; sizes
// beyond the border pass.
TEST(VelsparMine, SupportBorder) {
  struct Case {
    std::vector<std::string> opts;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"-m2", "-F2:3"},
       {"a b (4)", "a b c (3)", "a b c d (2)", "a c (3)", "a d (2)", "b c (3)", "b d (2)",
        "c d (2)"}},
      {{"-m3", "-F2:3"}, {"a b c (3)", "a b d (2)", "a c d (2)", "b c d (2)"}},
      {{"-m2", "-F-4"},
       {"a b (4)", "a b c (3)", "a b c d (2)", "a b d (2)", "a c d (2)", "b c d (2)"}},
      {{"-m2", "-F2:9:2"},
       {"a b (4)", "a b c d (2)", "a c (3)", "a d (2)", "b c (3)", "b d (2)", "c d (2)"}},
  };
  for (const auto& c : cases) {
    expect_steps(kVariants, {"-ts", "-w0"}, c.opts, c.lines);
  }
}

// Every variant and repository kind; for item sets -1 and -2 name the
// reporter's own repository, like the default.
const char* const kAllVariants[][2] = {{"-Ab", ""},   {"-Af", ""},   {"-Ar", ""}, {"-Ar", "-0"},
                                       {"-Ar", "-1"}, {"-Ar", "-2"}, {"", ""}};

// Closed and maximal sets under a border shorter than, as long as and longer
// than the largest pattern (a b c d): the sizes above the border keep the
// plain minimum support in every variant, the list/array repository too.
TEST(VelsparMine, SupportBorderOfClosedAndMaximalSets) {
  struct Case {
    std::vector<std::string> opts;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"-tc", "-F3"}, {"a b (4)", "a b c (3)", "a b c d (2)"}},
      {{"-tc", "-F5:3"}, {"a b c (3)", "a b c d (2)"}},
      {{"-tc", "-F2:3:3"}, {"a b (4)", "a b c (3)"}},
      {{"-tc", "-F2:9:2:9:9"}, {"a b (4)", "a b c d (2)"}},
      {{"-tc", "-m3", "-F4"}, {"a b c d (2)"}},  // the border starts at -m
      {{"-tc", "-n3", "-F5"}, {"a b c (3)"}},
      {{"-tm", "-F3"}, {"a b c d (2)"}},
      {{"-tm", "-F4:3"}, {"a b c d (2)"}},
      {{"-tm", "-F2:3:3"}, {}},
      {{"-tm", "-F5:3:2:9"}, {"a b c d (2)"}},
      {{"-tb", "-F3"}, {"a b (4)", "a b c (3)", "a b c d (2)"}},
      {{"-tl", "-F4:3"}, {"a b c d (2)"}},
  };
  for (const auto& c : cases) {
    expect_steps(kAllVariants, {"-w0"}, c.opts, c.lines);
  }
}

// The shipped example with a border for size 2 alone: the larger patterns
// keep the plain minimum support in every variant and repository kind.
TEST(VelsparMine, ShortBorderOnTheExampleInEveryVariant) {
  struct Case {
    std::vector<std::string> opts;
    std::vector<std::string> lines;  // sorted; item sets with sorted items
  };
  const Case cases[] = {
      {{"-F6"}, {"a c e (5)", "c e (6)"}},
      {{"-Ts", "-F4"}, {"a c e (5)", "c e (6)"}},
      {{"-Tp", "-F4"}, {"a c e (5)", "c e (6)"}},
  };
  const std::string example = kRoot + "/examples/trains.txt";
  for (const auto& c : cases) {
    const bool sets = c.opts[0] != "-Ts" && c.opts[0] != "-Tp";
    for (const auto& v : kAllVariants) {
      auto args = with(c.opts, v[0], v[1]);
      args.push_back(example);
      args.push_back("-");
      ProgramRun r = run_program(kBin, args);
      EXPECT_EQ(r.status, 0) << r.err;
      std::vector<std::string> lines = split_lines(r.out);
      std::sort(lines.begin(), lines.end());
      EXPECT_EQ(sets ? pattern_set(r.out) : lines, c.lines) << joined(args);
    }
  }
}

TEST(VelsparMine, ClosedAndMaximalWithSizeLimits) {
  struct Case {
    std::vector<std::string> opts;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"-tc", "-m1"}, {"a (5)", "a b (4)", "a b c (3)", "a b c d (2)"}},
      {{"-tc", "-m1", "-n3"}, {"a (5)", "a b (4)", "a b c (3)"}},
      {{"-tm", "-m1", "-n3"}, {}},  // maximality is judged one item beyond the limit
      {{"-tm", "-m1"}, {"a b c d (2)"}},
      {{"-tc", "-m5", "-n3"}, {}},
  };
  for (const auto& c : cases) {
    expect_steps(kVariants, {"-w0"}, c.opts, c.lines);
  }
}

// The shipped example, every variant, both support measures, with and
// without pruning and sorting: the same patterns.
TEST(VelsparMine, AllVariantsAgreeOnTheExample) {
  const std::string example = kRoot + "/examples/trains.txt";
  for (const char* target : {"-ts", "-tc", "-tm"}) {
    for (const char* width : {"-w0.003", "-w-0.003", "-w0.05"}) {
      std::vector<std::string> first;
      for (const auto& v : kVariants) {
        for (const char* flags : {"", "-x", "-p", "-xp"}) {
          auto args = with({target, width, "-m1", example, "-"}, v[0], v[1]);
          if (*flags) args.insert(args.begin(), flags);
          ProgramRun r = run_program(kBin, args);
          ASSERT_EQ(r.status, 0) << r.err;
          auto set = pattern_set(r.out);
          if (first.empty()) first = set;
          EXPECT_EQ(set, first) << target << " " << width << " " << v[0] << v[1] << " " << flags;
        }
      }
      EXPECT_FALSE(first.empty()) << target << " " << width;
    }
  }
}

// Events exactly one width apart in decimal form one occurrence (1.01 - 0.01
// is 1.0) in every variant, although 1.01 - 1 rounds above 0.01: the
// windows of the filtering and repository searches must not cut 0.01 away.
TEST(VelsparMine, EventsOneWidthApartCountInEveryVariant) {
  for (const auto& v : kVariants) {
    for (const char* target : {"-ts", "-tc", "-tm"}) {
      ProgramRun r =
          run_program(kBin, with({target, "-s1", "-w1", "mine_window_edge.txt", "-"}, v[0], v[1]));
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(pattern_set(r.out), (std::vector<std::string>{"a b (1)"}))
          << v[0] << v[1] << " " << target;
    }
  }
}

// The run command of the README mines the shipped example and prints its
// patterns.
TEST(VelsparMine, ReadmeCommandPrintsPatterns) {
  ProgramRun r = run_program(kBin, {"examples/trains.txt", "-"}, "", kRoot);
  ASSERT_EQ(r.status, 0) << r.err;
  auto l = split_lines(r.out);
  ASSERT_FALSE(l.empty());
  for (const auto& line : l) {
    // Two or more names of the example, then the support.
    size_t paren = line.rfind(" (");
    ASSERT_NE(paren, std::string::npos) << line;
    EXPECT_EQ(line.back(), ')') << line;
    EXPECT_GT(std::atoi(line.c_str() + paren + 2), 0) << line;
    const PatternLine p = parse_pattern_line(line);
    for (const auto& t : p.items) EXPECT_TRUE(t.size() == 1 && t[0] >= 'a' && t[0] <= 'f') << line;
    EXPECT_GE(p.items.size(), 2u) << line;
  }
}

TEST(VelsparMine, FilesThatCannotBeWritten) {
  ProgramRun out = run_program(kBin, {"mine_identical.txt", "/nonexistent/dir/out.txt"});
  EXPECT_EQ(out.status, 2);
  EXPECT_NE(out.err.find("\n" + kBin + ": cannot open file /nonexistent/dir/out.txt\n"),
            std::string::npos)
      << out.err;
  ProgramRun psp = run_program(kBin, {"-P/nonexistent/dir/psp.txt", "mine_identical.txt"});
  EXPECT_EQ(psp.status, 2);
  EXPECT_NE(psp.err.find("\n" + kBin + ": cannot open file /nonexistent/dir/psp.txt\n"),
            std::string::npos)
      << psp.err;
}

TEST(VelsparMine, WriteErrorsAreReported) {
  ProgramRun out = run_program(kBin, {"-ts", "-m1", "-w0", "mine_identical.txt", "/dev/full"});
  EXPECT_EQ(out.status, 4);
  EXPECT_NE(out.err.find("write error on file /dev/full"), std::string::npos) << out.err;
  ProgramRun psp = run_program(kBin, {"-P/dev/full", "-w0", "mine_identical.txt"});
  EXPECT_EQ(psp.status, 4);
  EXPECT_NE(psp.err.find("write error on file /dev/full"), std::string::npos) << psp.err;
}

TEST(VelsparMine, HeaderSeparatorAndInformationFormat) {
  ProgramRun r =
      run_program(kBin, {"-tc", "-w0", "-h>", "-k,", "-v [%i:%a]", "mine_identical.txt", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Header, the three names in the order of the search, the information.
  auto l = split_lines(r.out);
  ASSERT_EQ(l.size(), 1u) << r.out;
  ASSERT_EQ(l[0].size(), 12u) << l[0];
  std::string names = {l[0][1], l[0][3], l[0][5]};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, "abc") << l[0];
  EXPECT_EQ(l[0][0], '>');
  EXPECT_EQ(l[0].substr(1).replace(0, 1, "x").replace(2, 1, "x").replace(4, 1, "x"), "x,x,x [3:5]");
}

}  // namespace
