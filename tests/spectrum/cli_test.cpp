// Scanning and checking the pattern-spectrum program's command line in
// process: what each option sets, and the values the checks derive.
#include "spectrum/cli.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The scanned options hold pointers into the strings of args, so both travel together in one
// value. Moving a Scanned hands over the vector's buffer and the pointers stay good, but a copy's
// options would still point into the strings of the source.
struct Scanned {
  std::vector<std::string> args;  // keeps the texts the options point into
  PspOptions opts;
  PspCliResult scan, check;
};

// Scans and, if the scan went through, checks a command line.
Scanned parse(std::vector<std::string> args) {
  Scanned s;
  s.args = std::move(args);
  // The program name has to go in before any c_str() is taken, because the insertion moves the
  // strings and can reallocate them.
  s.args.insert(s.args.begin(), "vsppsp");
  std::vector<const char*> argv;
  for (const auto& a : s.args) argv.push_back(a.c_str());
  s.scan = psp_cli_scan(s.opts, int(argv.size()), argv.data());
  // The check runs only on a completed scan, so after a scan error or a help request check keeps
  // its initial value and a test has to look at scan instead.
  if (s.scan.code == pspcli::ErrNone && !s.scan.help) s.check = psp_cli_check(s.opts);
  return s;
}

TEST(VsppspCliScan, Defaults) {
  auto s = parse({"in.txt", "out.txt"});
  ASSERT_EQ(s.check.code, pspcli::ErrNone);
  EXPECT_EQ(s.opts.target, TargetItemSets | TargetFrequent);
  EXPECT_EQ(s.opts.algo, VariantRepository);
  EXPECT_EQ(s.opts.method, SurEstimate);
  EXPECT_EQ(s.opts.density, 0);
  EXPECT_EQ(s.opts.zmin, 2);
  EXPECT_EQ(s.opts.zmax, INT_MAX);
  EXPECT_EQ(s.opts.supp, 2);
  EXPECT_EQ(s.opts.width, 0.003);
  EXPECT_EQ(s.opts.mode, MinerSortTrains | MinerPrunePex);
  // The unset event range is truly infinite, while a limit given on the command line is clamped to
  // a finite value, so -a-1e999 ends at -DBL_MAX and not here.
  EXPECT_EQ(s.opts.tmin, -INFINITY);
  EXPECT_EQ(s.opts.tmax, INFINITY);
  EXPECT_EQ(s.opts.cnt, 1000);
  EXPECT_EQ(s.opts.dens, 0.005);
  EXPECT_EQ(s.opts.blksz, 0.03);
  EXPECT_EQ(s.opts.factor, 0.5);
  EXPECT_EQ(s.opts.samples, 1000);
  EXPECT_EQ(s.opts.cpus, 0);
  EXPECT_EQ(s.opts.border, 0);
  EXPECT_EQ(s.opts.rdmode, 2);
  // Null marks a text option that was not given; an option given with an empty argument yields ""
  // instead.
  EXPECT_EQ(s.opts.fn_sel, nullptr);
  EXPECT_EQ(s.opts.recseps, nullptr);
  EXPECT_STREQ(s.opts.fn_inp, "in.txt");
  EXPECT_STREQ(s.opts.fn_out, "out.txt");
}

// Each number ends where its form no longer fits and the next letter opens a new option:
// -s-5m3n0x10w1e-2 reads as s -5, m 3, n 0x10 = 16 and w 1e-2 = 0.01.
TEST(VsppspCliScan, NumbersFlagsAndClusters) {
  auto s = parse({"-s-5m3n0x10w1e-2", "-c0x20i-4S-9Z3", "-a-1.5z2e1", "-j.25B7e2e1", "-p0",
                  "-1xDly", "-", "-"});
  ASSERT_EQ(s.check.code, pspcli::ErrNone);
  EXPECT_EQ(s.opts.supp, 5);  // the sign is dropped
  EXPECT_EQ(s.opts.zmin, 3);
  EXPECT_EQ(s.opts.zmax, 16);
  EXPECT_EQ(s.opts.width, 0.01);
  EXPECT_EQ(s.opts.cnt, 32);
  EXPECT_EQ(s.opts.samples, 0);  // a negative sample count counts as none
  EXPECT_EQ(s.opts.seed, -9);
  EXPECT_EQ(s.opts.cpus, 3);
  EXPECT_EQ(s.opts.tmin, -1.5);
  EXPECT_EQ(s.opts.tmax, 20);  // the exponent belongs to the number
  // In B7e2e1 the first e is the exponent, giving 7e2 = 700 for the block size; a number has only
  // one, so the second e is an option of its own with the value 1.
  EXPECT_EQ(s.opts.factor, 1);
  EXPECT_EQ(s.opts.dens, 0.25);
  EXPECT_EQ(s.opts.blksz, 700);
  EXPECT_EQ(s.opts.mode, RepoList | RepoSingleTree);
  EXPECT_EQ(s.opts.border, -1);
  EXPECT_EQ(s.opts.rdmode, 1);
  EXPECT_STREQ(s.opts.fn_inp, "");
  EXPECT_STREQ(s.opts.fn_out, "");

  // The sign drop clamps; reals beyond the range stay finite.
  s = parse({"-s-2147483648", "-w1e999", "-a-1e999", "-z1e999", "in", "out"});
  ASSERT_EQ(s.check.code, pspcli::ErrNone);
  // The positive counterpart of -2147483648 does not fit an int, hence the largest int.
  EXPECT_EQ(s.opts.supp, INT_MAX);
  EXPECT_EQ(s.opts.width, DBL_MAX);
  EXPECT_EQ(s.opts.tmin, -DBL_MAX);
  EXPECT_EQ(s.opts.tmax, DBL_MAX);
}

TEST(VsppspCliCheck, LettersAndCodes) {
  struct Case {
    std::vector<std::string> args;
    // Unless a row sets them, target is 0, the value of item sets combined with frequent, and
    // method is -1, the value of SurEstimate.
    int target, algo, method, density;
    long cnt;
  };
  // Without a variant letter the algorithm follows the target: sequences and permutations get the
  // filter variant, item sets the repository. An explicit letter wins, as -Ts with -Ar shows.
  // Several density letters share a code: u and r give 0, g and n give 2.
  const Case cases[] = {
      {{"-T", "-t"}, TargetSequences | TargetFrequent, VariantFilter, -1, 0, 1000},
      {{"-Tp", "-tc", "-A"}, TargetPermutations | TargetClosed, VariantFilter, -1, 0, 1000},
      {{"-Ti", "-tm", "-Ab"}, TargetItemSets | TargetMaximal, VariantBasic, -1, 0, 1000},
      {{"-Ts", "-tf", "-Ar"}, TargetSequences, VariantRepository, -1, 0, 1000},
      {{"-Af", "-gi", "-c5"}, 0, VariantFilter, 0, 0, 1},  // identity: one data set
      {{"-gr", "-du"}, 0, VariantRepository, 1, 0, 1000},
      {{"-gd", "-dt"}, 0, VariantRepository, 2, 1, 1000},
      {{"-gs", "-dg"}, 0, VariantRepository, 3, 2, 1000},
      {{"-gk", "-dn"}, 0, VariantRepository, 4, 2, 1000},
      {{"-gp"}, 0, VariantRepository, 5, 0, 1000},
      {{"-gb", "-dr"}, 0, VariantRepository, 6, 0, 1000},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    // The check wants both file names, so they are appended to a copy of the row's options.
    args.push_back("in");
    args.push_back("out");
    auto s = parse(args);
    ASSERT_EQ(s.check.code, pspcli::ErrNone) << c.args[0];
    EXPECT_EQ(s.opts.target, c.target) << c.args[0];
    EXPECT_EQ(s.opts.algo, c.algo) << c.args[0];
    EXPECT_EQ(s.opts.method, c.method) << c.args[0];
    EXPECT_EQ(s.opts.density, c.density) << c.args[0];
    EXPECT_EQ(s.opts.cnt, c.cnt) << c.args[0];
  }
}

TEST(VsppspCliScan, TextOptions) {
  // The rest of the cluster, or the whole next argument even when it begins
  // with a hyphen.
  auto s = parse({"-Rsel.txt", "-r", "-x", "-Df;", "-b", "", "-C%", "in", "out"});
  ASSERT_EQ(s.check.code, pspcli::ErrNone);
  EXPECT_STREQ(s.opts.fn_sel, "sel.txt");
  EXPECT_STREQ(s.opts.recseps, "-x");
  EXPECT_STREQ(s.opts.fldseps, ";");
  EXPECT_STREQ(s.opts.blanks, "");
  EXPECT_STREQ(s.opts.comment, "%");
  // D is a flag without a value, so it still takes effect in -Df; before f claims the rest of the
  // cluster.
  EXPECT_EQ(s.opts.border, -1);
  EXPECT_EQ(s.opts.mode, MinerSortTrains | MinerPrunePex);  // -x was a value
  // Comparing with a std::string compares characters, not addresses, and happens while the
  // temporary that owns the text is still alive.
  EXPECT_EQ(parse({"-R", "-Rx", "in", "out"}).opts.fn_sel, std::string("-Rx"));
}

TEST(VsppspCliCheck, ResultArguments) {
  // Each message gets the argument of its format's type.
  auto s = parse({"-w-2.5", "in", "out"});
  EXPECT_EQ(s.check.code, pspcli::ErrWindowWidth);
  EXPECT_EQ(s.check.darg, -2.5);
  s = parse({"-c-3000000000", "in", "out"});
  EXPECT_EQ(s.check.code, pspcli::ErrSurrogateCount);
  // The value lies outside the 32-bit range, so it arrives whole only if the count stays a long
  // from the scan to the result.
  EXPECT_EQ(s.check.larg, -3000000000L);
  // The scan stops at the first unknown letter, so q is reported and the byte after it is never
  // reached.
  s = parse({"-q\xe9"});
  EXPECT_EQ(s.scan.code, pspcli::ErrUnknownOption);
  EXPECT_EQ(s.scan.arg, 'q');
  s = parse({"-\xe9"});
  // Where char is signed this byte is -23; it has to be converted through unsigned char to come
  // out as 233.
  EXPECT_EQ(s.scan.arg, 0xe9);  // a byte value, never negative
}

// NaN fails every comparison, so a test for width <= 0 would let it through; the condition has to
// be that width > 0 does not hold. Negative zero compares equal to zero and is refused with it.
TEST(VsppspCliCheck, WidthMustBeGreaterThanZero) {
  // The reader never yields NaN, but the check itself must not let one pass.
  for (double w : {0.0, -0.0, -1.0, double(NAN)}) {
    PspOptions opts;
    // The options are filled in directly, bypassing the scan, with both names set so that the
    // width is the only value to object to.
    opts.fn_inp = "in";
    opts.fn_out = "out";
    opts.width = w;
    EXPECT_EQ(psp_cli_check(opts).code, pspcli::ErrWindowWidth) << w;
  }
}

TEST(VsppspCliErrmsg, Table) {
  EXPECT_STREQ(psp_cli_errmsg(0), "no error");
  // The table returns the raw format; psp_cli_message is what puts the argument in.
  EXPECT_STREQ(psp_cli_errmsg(-14), "invalid number of surrogates %ld");
  EXPECT_STREQ(psp_cli_errmsg(15), "no (frequent) items found");
  EXPECT_STREQ(psp_cli_errmsg(pspcli::ErrSameFile), "output file %s would overwrite input file %s");
  EXPECT_STREQ(psp_cli_errmsg(-16), "unknown error");  // a reader's slot
  EXPECT_STREQ(psp_cli_errmsg(-31), "unknown error");
  EXPECT_STREQ(psp_cli_errmsg(-25), "unknown error");
  EXPECT_STREQ(psp_cli_errmsg(-26), "invalid event range [%s, %s] (%s)");
  EXPECT_STREQ(psp_cli_errmsg(-27), "invalid surrogate data generation method '%c'");
  EXPECT_STREQ(psp_cli_errmsg(-28), "invalid random function type '%c'");
  EXPECT_STREQ(psp_cli_errmsg(-29), "processing aborted by user");
  EXPECT_STREQ(psp_cli_errmsg(-30), "unknown error");
  EXPECT_STREQ(psp_cli_errmsg(-31), "unknown error");  // beyond the table
  // INT_MIN cannot be negated within an int, so a lookup that turns codes into indices has to
  // catch it beforehand.
  EXPECT_STREQ(psp_cli_errmsg(INT_MIN), "unknown error");
}

// A letter option without its letter carries the character 0. Printed through %c it would end the
// string right after the opening quote, so the expected text with both quotes shows that nothing
// is written for it.
TEST(VsppspCliMessage, FormatsTheArgumentOfItsType) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-gx", "in", "out"}, "invalid surrogate data generation method 'x'"},
      {{"-g", "in", "out"}, "invalid surrogate data generation method ''"},  // no NUL byte
      {{"-d", "in", "out"}, "invalid random function type ''"},
      {{"-q"}, "unknown option -q"},
      {{"-m-4", "in", "out"}, "invalid item set size -4"},
      {{"-c-7", "in", "out"}, "invalid number of surrogates -7"},
      {{"-w-1e-3", "in", "out"}, "invalid window width/maximum distance -0.001"},
      {{"in"}, "wrong number of arguments"},
  };
  for (const Case& c : cases) {
    const Scanned s = parse(c.args);
    // A scan error takes precedence: -q comes without file names, yet the unknown option is
    // reported and not the argument count, since the check never ran.
    const PspCliResult& r = s.scan.code != pspcli::ErrNone ? s.scan : s.check;
    char buf[128];
    EXPECT_STREQ(psp_cli_message(r, buf, sizeof buf), c.message) << c.message;
  }
  // Eight bytes hold the seven characters of "invalid" and the terminator, so a message that is
  // too long is cut and still terminated.
  char small[8];
  EXPECT_STREQ(psp_cli_message(parse({"-g", "in", "out"}).check, small, sizeof small), "invalid");
}

}  // namespace
