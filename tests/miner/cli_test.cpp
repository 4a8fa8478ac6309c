// Scanning and checking the miner program's command line in process: what
// each option sets, the values the checks derive, and the border -F sets on
// a reporter.
#include "miner/cli.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "data/tract.h"

namespace {

struct Scanned {
  std::vector<std::string> args;  // keeps the texts the options point into
  VelsparOptions opts;
  CliResult scan, check;
};

// Scans and, if the scan went through, checks a command line.
Scanned parse(std::vector<std::string> args) {
  Scanned s;
  s.args = std::move(args);
  s.args.insert(s.args.begin(), "velspar");
  std::vector<const char*> argv;
  for (const auto& a : s.args) argv.push_back(a.c_str());
  s.scan = cli_scan(s.opts, int(argv.size()), argv.data());
  if (s.scan.code == cli::ErrNone && !s.scan.help) s.check = cli_check(s.opts);
  return s;
}

TEST(VelsparCliScan, Defaults) {
  auto s = parse({"in.txt"});
  ASSERT_EQ(s.check.code, cli::ErrNone);
  EXPECT_EQ(s.opts.target, TargetItemSets | TargetClosed);
  EXPECT_EQ(s.opts.algo, VariantRepository);
  EXPECT_EQ(s.opts.zmin, 2);
  EXPECT_EQ(s.opts.zmax, INT_MAX);
  EXPECT_EQ(s.opts.supp, 2);
  EXPECT_EQ(s.opts.width, 0.003);
  EXPECT_EQ(s.opts.mode, MinerSortTrains | MinerPrunePex);
  EXPECT_EQ(s.opts.rdmode, 2);
  EXPECT_EQ(s.opts.bdrcnt, 0);
  EXPECT_STREQ(s.opts.hdr, "");
  EXPECT_STREQ(s.opts.sep, " ");
  EXPECT_STREQ(s.opts.info, " (%a)");
  EXPECT_EQ(s.opts.fn_sel, nullptr);
  EXPECT_EQ(s.opts.recseps, nullptr);
  EXPECT_STREQ(s.opts.fn_inp, "in.txt");
  EXPECT_EQ(s.opts.fn_out, nullptr);
}

// Numbers follow their letters directly and scanning goes on after them.
struct NumberCase {
  std::vector<std::string> args;
  int zmin, zmax, supp;
  double width;
};

TEST(VelsparCliScan, NumbersAndClusters) {
  const NumberCase cases[] = {
      {{"-s3m2", "f"}, 2, INT_MAX, 3, 0.003},
      {{"-m3n5w-0.5", "f"}, 3, 5, 2, -0.5},
      {{"-m0x10", "f"}, 16, INT_MAX, 2, 0.003},
      {{"-m010", "f"}, 8, INT_MAX, 2, 0.003},
      {{"-s-3", "f"}, 2, INT_MAX, 3, 0.003},                          // sign dropped
      {{"-s-2147483648", "f"}, 2, INT_MAX, INT_MAX, 0.003},           // clamped, no overflow
      {{"-m4294967299", "f"}, INT_MAX, INT_MAX, 2, 0.003},            // clamped to int
      {{"-s99999999999999999999", "f"}, 2, INT_MAX, INT_MAX, 0.003},  // not the low bits
      {{"-w1e999", "f"}, 2, INT_MAX, 2, DBL_MAX},                     // clamped to finite
      {{"-w-1e999", "f"}, 2, INT_MAX, 2, -DBL_MAX},
      {{"-w2.5e-1s4", "f"}, 2, INT_MAX, 4, 0.25},
      {{"-w", "f"}, 2, INT_MAX, 2, 0.0},            // no digits: 0
      {{"-m3", "-m4", "f"}, 4, INT_MAX, 2, 0.003},  // last one counts
  };
  for (const auto& c : cases) {
    auto s = parse(c.args);
    ASSERT_EQ(s.check.code, cli::ErrNone) << c.args[0];
    EXPECT_EQ(s.opts.zmin, c.zmin) << c.args[0];
    EXPECT_EQ(s.opts.zmax, c.zmax) << c.args[0];
    EXPECT_EQ(s.opts.supp, c.supp) << c.args[0];
    EXPECT_EQ(s.opts.width, c.width) << c.args[0];
  }
}

// Non-decimal real forms are no numbers: their letters are options.
TEST(VelsparCliScan, RealsAreDecimalOnly) {
  auto hex = parse({"-w0x1", "f"});  // -w0, -x, -1
  ASSERT_EQ(hex.check.code, cli::ErrNone);
  EXPECT_EQ(hex.opts.width, 0.0);
  EXPECT_EQ(hex.opts.mode, MinerSortTrains | RepoSingleTree);

  auto nan = parse({"-wnan", "f"});  // -w0, -n with no digits, then -a
  EXPECT_EQ(nan.scan.code, cli::ErrUnknownOption);
  EXPECT_EQ(nan.scan.arg, 'a');
  EXPECT_EQ(nan.opts.width, 0.0);
  EXPECT_EQ(nan.opts.zmax, 0);

  auto inf = parse({"-w-inf", "f"});  // no number at all: the scan goes on at "-"
  EXPECT_EQ(inf.scan.code, cli::ErrUnknownOption);
  EXPECT_EQ(inf.scan.arg, '-');
}

TEST(VelsparCliScan, FlagsAndReadModes) {
  EXPECT_EQ(parse({"-l", "f"}).opts.rdmode, 0);
  EXPECT_EQ(parse({"-ly", "f"}).opts.rdmode, 1);
  EXPECT_EQ(parse({"-y", "f"}).opts.rdmode, 3);
  auto s = parse({"-lyx", "-p012Z", "f"});
  EXPECT_EQ(s.opts.rdmode, 1);
  EXPECT_EQ(s.opts.mode, RepoList | RepoSingleTree | RepoTreeChain);
  EXPECT_EQ(s.opts.stats, 1);
}

struct TargetCase {
  std::vector<std::string> args;
  int target, algo;
};

TEST(VelsparCliCheck, TargetsAndVariants) {
  const TargetCase cases[] = {
      {{"-Tp", "f"}, TargetPermutations | TargetClosed, VariantFilter},
      {{"-Ts", "f"}, TargetSequences | TargetClosed, VariantFilter},
      {{"-T", "f"}, TargetSequences | TargetClosed, VariantFilter},  // -T alone: sequences
      {{"-Tptm", "f"}, TargetPermutations | TargetMaximal, VariantFilter},
      {{"-t", "f"}, TargetFrequent, VariantRepository},  // -t alone: frequent
      {{"-tf", "f"}, TargetFrequent, VariantRepository},
      {{"-tm", "f"}, TargetMaximal, VariantRepository},
      {{"-tb", "f"}, TargetClosed | TargetAppendOnly, VariantRepository},
      {{"-tl", "f"}, TargetMaximal | TargetAppendOnly, VariantRepository},
      {{"-Ab", "f"}, TargetClosed, VariantBasic},
      {{"-Tp", "-Ar", "f"}, TargetPermutations | TargetClosed, VariantRepository},
      {{"-Ab", "-A", "f"}, TargetClosed, VariantRepository},  // -A alone: the default
      {{"-Ts", "-Abtm", "f"}, TargetSequences | TargetMaximal, VariantBasic},
  };
  for (const auto& c : cases) {
    auto s = parse(c.args);
    ASSERT_EQ(s.check.code, cli::ErrNone) << c.args[0];
    EXPECT_EQ(s.opts.target, c.target) << c.args[0];
    EXPECT_EQ(s.opts.algo, c.algo) << c.args[0];
  }
}

// Text options take the rest of their cluster, else the whole next
// argument, verbatim.
TEST(VelsparCliScan, TextOptions) {
  auto s = parse({"-h", "-q", "-k,", "-v%a", "-Rsel.txt", "-P", "-", "-r\\n", "-f", "", "-bx",
                  "-C%", "-", "-"});
  ASSERT_EQ(s.check.code, cli::ErrNone);
  EXPECT_STREQ(s.opts.hdr, "-q");
  EXPECT_STREQ(s.opts.sep, ",");
  EXPECT_STREQ(s.opts.info, "%a");
  EXPECT_STREQ(s.opts.fn_sel, "sel.txt");
  EXPECT_STREQ(s.opts.fn_psp, "-");
  EXPECT_STREQ(s.opts.recseps, "\\n");  // escapes are left to the reader
  EXPECT_STREQ(s.opts.fldseps, "");
  EXPECT_STREQ(s.opts.blanks, "x");
  EXPECT_STREQ(s.opts.comment, "%");
  EXPECT_STREQ(s.opts.fn_inp, "");                      // "-": standard input
  EXPECT_STREQ(s.opts.fn_out, "");                      // "-": standard output
  EXPECT_STREQ(parse({"-hZm3", "f"}).opts.hdr, "Zm3");  // the cluster ends there
  EXPECT_EQ(parse({"-hZm3", "f"}).opts.zmin, 2);
}

struct BorderCase {
  std::string arg;
  std::vector<int> border;
  int zmin;  // shows where scanning resumed
};

TEST(VelsparCliScan, SupportBorder) {
  const BorderCase cases[] = {
      {"-F2:3", {2, 3}, 2},
      {"-F3:2m3", {3, 2}, 3},  // scanning resumes after the last number
      {"-F3:x", {3, 0}, 2},    // an entry without digits counts, -x follows
      {"-F", {0}, 2},
      {"-F-4:0x10:010", {-4, 16, 8}, 2},
      {"-F5hx:y", {5}, 2},  // colons after the list only make room
      {"-F1:2:", {1, 2, 0}, 2},
      {"-F99999999999999999999:-4294967297", {INT_MAX, INT_MIN}, 2},  // clamped to int
  };
  for (const auto& c : cases) {
    auto s = parse({c.arg, "f"});
    ASSERT_EQ(s.check.code, cli::ErrNone) << c.arg;
    EXPECT_EQ(s.opts.border, c.border) << c.arg;
    EXPECT_EQ(s.opts.bdrcnt, int(c.border.size())) << c.arg;
    EXPECT_EQ(s.opts.zmin, c.zmin) << c.arg;
  }
  EXPECT_EQ(parse({"-F1:2", "-F7", "f"}).opts.border, std::vector<int>{7});
}

TEST(VelsparCliScan, HelpStopsTheScan) {
  auto s = parse({"-s0", "-m3!q", "a", "b", "c"});
  EXPECT_TRUE(s.scan.help);
  EXPECT_EQ(s.scan.code, cli::ErrNone);
  EXPECT_EQ(s.opts.zmin, 3);
  auto file = parse({"-R", "-!", "f"});  // a waiting text option takes "-!"
  EXPECT_FALSE(file.scan.help);
  EXPECT_STREQ(file.opts.fn_sel, "-!");
}

TEST(VelsparCliErrmsg, TableAndFallbacks) {
  EXPECT_STREQ(cli_errmsg(0), "no error");
  EXPECT_STREQ(cli_errmsg(cli::ErrArgCount), "wrong number of arguments");
  EXPECT_STREQ(cli_errmsg(cli::ErrSameFile), "output file %s would overwrite input file %s");
  EXPECT_STREQ(cli_errmsg(cli::ErrUnknown), "unknown error");
  EXPECT_STREQ(cli_errmsg(-17), "unknown error");
  EXPECT_STREQ(cli_errmsg(INT_MIN), "unknown error");
  EXPECT_STREQ(cli_errmsg(15), "no (frequent) items found");
}

TEST(AbsClamped, DropsTheSignWithoutOverflow) {
  EXPECT_EQ(abs_clamped(5), 5);
  EXPECT_EQ(abs_clamped(-5), 5);
  EXPECT_EQ(abs_clamped(0), 0);
  EXPECT_EQ(abs_clamped(INT_MIN), INT_MAX);
  EXPECT_EQ(abs_clamped(INT_MAX), INT_MAX);
}

// The border of -F on a reporter with room for 6 items: the listed sizes,
// then the plain minimum support for every larger size the run can report.
// The entries of sizes 0 .. bdrcnt - 1.
std::vector<int> border_on_reporter(std::vector<std::string> args) {
  args.push_back("f");
  Scanned s = parse(args);
  EXPECT_EQ(s.check.code, cli::ErrNone);
  ItemSetReporterPtr r(isr_createx(ib_create(0, 0), 6), {IsrDeleteBase});
  EXPECT_TRUE(r);
  EXPECT_EQ(cli_setborder(r.get(), s.opts), 0);
  if (!r->bdr) return {};
  return std::vector<int>(r->bdr, r->bdr + r->bdrcnt);
}

TEST(VelsparCliBorder, ListedSizesThenThePlainMinimumSupport) {
  struct Case {
    std::vector<std::string> args;
    std::vector<int> border;
  };
  const Case cases[] = {
      {{}, {}},
      {{"-F5:4"}, {0, 0, 5, 4, 2, 2, 2}},
      {{"-F5:4", "-s3"}, {0, 0, 5, 4, 3, 3, 3}},
      {{"-m3", "-F-4"}, {0, 0, 0, 4, 2, 2, 2}},
      {{"-n4", "-F5"}, {0, 0, 5, 2, 2}},
      {{"-n3", "-F5:4:3"}, {0, 0, 5, 4, 3}},           // beyond -n: as listed
      {{"-F5:4:3:3:3:3:3:3"}, {0, 0, 5, 4, 3, 3, 3}},  // beyond the room: not set
      {{"-m6", "-F5:4"}, {0, 0, 0, 0, 0, 0, 5}},
      {{"-m7", "-F5"}, {}},  // no size can be reported
      {{"-m2147483647", "-F1:2"}, {}},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(border_on_reporter(c.args), c.border) << line;
  }
}

}  // namespace
