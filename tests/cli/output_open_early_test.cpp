// When the outputs are opened: every named output before the long work, so
// that one that cannot be opened ends the run before mining or generating,
// with the earlier outputs' targets untouched; and a name of standard
// output is standard output itself, written in turn with it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace {

const std::string kVelspar = VELSPAR_BIN;
const std::string kVsppsp = VSPPSP_BIN;
const std::string kTrains = std::string(VSP_FIXTURES) + "/trains.txt";

// A scratch folder with the trains as t.txt, an earlier output pat, a file
// ro to open read-only and a link l.out to /dev/stdout.
std::string fixture_dir() {
  const std::string dir = scratch_dir();
  write_text(dir + "/t.txt", read_file(kTrains));
  write_text(dir + "/pat", "OLD\n");
  write_text(dir + "/ro", "ro\n");
  EXPECT_EQ(symlink("/dev/stdout", (dir + "/l.out").c_str()), 0);
  return dir;
}

const std::set<std::string> kFixtureFiles = {"t.txt", "pat", "ro", "l.out"};

// Runs `args` (program first) in `dir` through the shell with the
// redirections `redirect` applied to the program alone.
ProgramRun run_redirected(const std::vector<std::string>& args, const std::string& redirect,
                          const std::string& dir) {
  std::vector<std::string> sh = {"-c", "exec \"$@\" " + redirect, "sh"};
  sh.insert(sh.end(), args.begin(), args.end());
  return run_program("/bin/sh", sh, "", dir);
}

// An output that cannot be opened ends the run before the progress line of
// its long work: nothing is written, no output is left, and the earlier
// pattern file keeps its contents. Of two, the one written first is named.
TEST(OutputOpenEarly, AnOutputThatCannotBeOpenedEndsTheRunBeforeTheLongWork) {
  struct Case {
    std::vector<std::string> args;  // program first, run in the fixture folder
    std::string redirect;
    int status;
    std::string tail;  // the end of standard error
  };
  const std::string no_open = ": cannot open file ";
  const std::vector<Case> cases = {
      {{kVelspar, "-Pmissing/psp", "t.txt", "pat"}, "", 2, no_open + "missing/psp\n"},
      {{kVelspar, "-Z", "-Pmissing/psp", "t.txt", "pat"}, "", 2, no_open + "missing/psp\n"},
      {{kVelspar, "-P/dev/fd/3", "t.txt", "pat"}, "3<ro", 2, no_open + "/dev/fd/3\n"},
      {{kVelspar, "-Pmissing/psp", "t.txt", "missing/pat"}, "", 2, no_open + "missing/pat\n"},
      {{kVsppsp, "-gd", "-c100", "t.txt", "missing/out"}, "", 2, no_open + "missing/out\n"},
      {{kVsppsp, "-gb", "-c100", "t.txt", "missing/out"}, "", 2, no_open + "missing/out\n"},
      {{kVsppsp, "-ge", "t.txt", "missing/out"}, "", 2, no_open + "missing/out\n"},
      {{kVsppsp, "-gi", "-D", "t.txt", "/dev/fd/3"}, "3<ro", 2, no_open + "/dev/fd/3\n"},
      // Pinned: the refusals of the spectrum's parameters still come first.
      {{kVsppsp, "-gb", "-B0", "t.txt", "missing/out"}, "", 34, "(not positive)\n"},
      {{kVsppsp, "-gd", "-a2", "-z1", "t.txt", "missing/out"}, "", 26, "(end before start)\n"},
      {{kVsppsp, "-ge", "-e1000", "t.txt", "missing/out"}, "", 35, ""},
  };
  for (const Case& c : cases) {
    const std::string what = joined(c.args) + " " + c.redirect;
    const std::string dir = fixture_dir();
    const auto run = run_redirected(c.args, c.redirect, dir);
    EXPECT_EQ(run.status, c.status) << what << "\n" << run.err;
    EXPECT_TRUE(ends_with(run.err, c.tail)) << what << "\n" << run.err;
    for (const char* work : {"writing", "generating", "estimating"})
      EXPECT_EQ(run.err.find(work), std::string::npos) << what << "\n" << run.err;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(read_file(dir + "/pat"), "OLD\n") << what;
    EXPECT_EQ(read_file(dir + "/ro"), "ro\n") << what;
    EXPECT_EQ(listing(dir), kFixtureFiles) << what;
  }
}

// A descriptor name that cannot be written fails when it is opened, even
// when the run would write nothing to it.
TEST(OutputOpenEarly, ADescriptorNotOpenForWritingFailsAtOnce) {
  struct Case {
    std::vector<std::string> args;
    std::string redirect, name;
  };
  const std::vector<Case> cases = {
      {{kVelspar, "-s1000", "t.txt", "/dev/fd/3"}, "3<ro", "/dev/fd/3"},
      {{kVelspar, "-s1000", "t.txt", "/dev/stdout"}, ">&-", "/dev/stdout"},
      {{kVelspar, "-s1000", "t.txt", "l.out"}, "1<ro", "l.out"},
      {{kVelspar, "-s1000", "-P/dev/fd/3", "t.txt", "pat"}, "3<ro", "/dev/fd/3"},
  };
  for (const Case& c : cases) {
    const std::string what = joined(c.args) + " " + c.redirect;
    const std::string dir = fixture_dir();
    const auto run = run_redirected(c.args, c.redirect, dir);
    EXPECT_EQ(run.status, 2) << what << "\n" << run.err;
    EXPECT_TRUE(ends_with(run.err, ": cannot open file " + c.name + "\n")) << what << "\n"
                                                                           << run.err;
    EXPECT_EQ(run.err.find("writing"), std::string::npos) << what;
    EXPECT_EQ(read_file(dir + "/pat"), "OLD\n") << what;
  }
}

// The progress lines with the name the user gave in place of "<stdout>".
std::string as_named(std::string err, const std::string& name) {
  const std::string from = "writing <stdout> ... ";
  for (size_t k = err.find(from); k != std::string::npos; k = err.find(from, k + 1))
    err.replace(k, from.size(), "writing " + name + " ... ");
  return untimed(err);
}

// A name of standard output gives what "-" gives: one stream, written in
// the order of writing (patterns, statistics, spectrum), into a pipe and
// into a file alike; a second name of it is no clash.
TEST(OutputOpenEarly, ANameOfStandardOutputIsStandardOutput) {
  const std::string ref_dir = fixture_dir();
  const auto pats = run_program(kVelspar, {"-Z", "t.txt", "-"}, "", ref_dir);
  ASSERT_EQ(pats.status, 0) << pats.err;
  const auto with_spectrum = run_program(kVelspar, {"-Z", "-Psp", "t.txt", "o"}, "", ref_dir);
  ASSERT_EQ(with_spectrum.status, 0) << with_spectrum.err;
  const std::string stats = with_spectrum.out, spectrum = read_file(ref_dir + "/sp");
  const std::string patterns = read_file(ref_dir + "/o");
  ASSERT_EQ(pats.out, patterns + stats);
  const auto border = run_program(kVsppsp, {"-gi", "-D", "t.txt", "-"}, "", ref_dir);
  ASSERT_EQ(border.status, 0) << border.err;

  struct Case {
    std::vector<std::string> args;
    std::string expected;        // standard output
    const ProgramRun* same_err;  // the run whose standard error it gives, or none
  };
  const std::vector<Case> cases = {
      {{kVelspar, "-Z", "t.txt", "/dev/stdout"}, pats.out, &pats},
      {{kVelspar, "-Z", "t.txt", "/dev/fd/1"}, pats.out, &pats},
      {{kVelspar, "-Z", "t.txt", "/proc/self/fd/1"}, pats.out, &pats},
      {{kVelspar, "-Z", "t.txt", "l.out"}, pats.out, &pats},
      {{kVelspar, "-Z", "-P/dev/stdout", "t.txt", "o"}, stats + spectrum, nullptr},
      {{kVelspar, "-Z", "-P/dev/stdout", "t.txt", "/dev/stdout"}, pats.out + spectrum, nullptr},
      {{kVelspar, "-P/dev/fd/1", "t.txt", "-"}, patterns + spectrum, nullptr},
      {{kVsppsp, "-gi", "-D", "t.txt", "/dev/stdout"}, border.out, &border},
  };
  for (const Case& c : cases) {
    for (const std::string redirect : {"", ">out"}) {
      const std::string what = joined(c.args) + " " + redirect;
      const std::string dir = fixture_dir();
      const auto run = run_redirected(c.args, redirect, dir);
      EXPECT_EQ(run.status, 0) << what << "\n" << run.err;
      EXPECT_EQ(redirect.empty() ? run.out : read_file(dir + "/out"), c.expected) << what;
      if (c.same_err) {
        EXPECT_EQ(untimed(run.err), as_named(c.same_err->err, c.args.back())) << what;
      }
      EXPECT_EQ(read_file(dir + "/pat"), "OLD\n") << what;
    }
  }
}

}  // namespace
