// The standard streams of a run: standard output that the run writes to is
// one of its outputs, checked against every input and every other output
// before anything is read or written, and a closed standard descriptor
// never lends its number to a data file.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace {

const std::string kVelspar = VELSPAR_BIN;
const std::string kVsppsp = VSPPSP_BIN;
const std::string kTrains = std::string(VSP_FIXTURES) + "/trains.txt";

// A scratch folder with the trains as t.txt, a symbolic link l.txt and a
// hard link h.txt to them, an earlier output old.txt with a symbolic link
// ol.txt and a hard link oh.txt, a link dl to new.txt that does not exist
// yet, and an empty folder sub.
std::string fixture_dir() {
  const std::string dir = scratch_dir();
  write_text(dir + "/t.txt", read_file(kTrains));
  write_text(dir + "/old.txt", "earlier\n");
  EXPECT_EQ(symlink("t.txt", (dir + "/l.txt").c_str()), 0);
  EXPECT_EQ(link((dir + "/t.txt").c_str(), (dir + "/h.txt").c_str()), 0);
  EXPECT_EQ(symlink("old.txt", (dir + "/ol.txt").c_str()), 0);
  EXPECT_EQ(link((dir + "/old.txt").c_str(), (dir + "/oh.txt").c_str()), 0);
  EXPECT_EQ(symlink("new.txt", (dir + "/dl").c_str()), 0);
  EXPECT_EQ(mkdir((dir + "/sub").c_str(), 0777), 0);
  return dir;
}

const std::set<std::string> kFixtureFiles = {"t.txt",  "l.txt",  "h.txt", "old.txt",
                                             "ol.txt", "oh.txt", "dl",    "sub"};

// Runs `args` (program first) in `dir` through the shell with the
// redirections `redirect` applied to the program alone.
ProgramRun run_redirected(const std::vector<std::string>& args, const std::string& redirect,
                          const std::string& dir) {
  std::vector<std::string> sh = {"-c", "exec \"$@\" " + redirect, "sh"};
  sh.insert(sh.end(), args.begin(), args.end());
  return run_program("/bin/sh", sh, "", dir);
}

// The files a run leaves in its folder beside the fixture's, by name.
std::vector<std::pair<std::string, std::string>> outputs(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : listing(dir))
    if (!kFixtureFiles.count(name)) files.emplace_back(name, read_file(dir + "/" + name));
  return files;
}

struct Refusal {
  std::vector<std::string> args;  // program first, run in the fixture folder
  std::string redirect;           // applied by the shell
  int status;
  std::string message;  // after ": output file "
};

// Every refusal ends before anything is read or written: the inputs and
// the earlier output keep their contents, and a file that is not one of
// the fixture's is one the shell made empty for the redirection.
void expect_refused(const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    const std::string dir = fixture_dir();
    const std::string what = joined(c.args) + c.redirect;
    auto run = run_redirected(c.args, c.redirect, dir);
    EXPECT_EQ(run.status, c.status) << what << "\n" << run.err;
    EXPECT_TRUE(ends_with(run.err, ": output file " + c.message + "\n")) << what << "\n" << run.err;
    EXPECT_EQ(run.err.find("reading"), std::string::npos) << what;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(read_file(dir + "/t.txt"), read_file(kTrains)) << what;
    EXPECT_EQ(read_file(dir + "/old.txt"), "earlier\n") << what;
    for (const auto& [name, text] : outputs(dir)) EXPECT_EQ(text, "") << what << " " << name;
  }
}

TEST(OutputStreams, StandardOutputThatIsAnInputIsRefused) {
  const std::string in = "<stdout> would overwrite input file ";
  expect_refused({
      {{kVelspar, "-Z", "t.txt"}, "1<>t.txt", 14, in + "t.txt"},
      {{kVelspar, "-Z", "t.txt"}, ">>t.txt", 14, in + "t.txt"},
      {{kVelspar, "-Z", "t.txt", "pat.txt"}, ">>l.txt", 14, in + "t.txt"},
      {{kVelspar, "-Z", "-Ppsp.txt", "t.txt", "pat.txt"}, "1<>h.txt", 14, in + "t.txt"},
      {{kVelspar, "-Z", "-Rold.txt", "t.txt"}, ">>oh.txt", 14, in + "old.txt"},
      {{kVelspar, "-Z", "-"}, "<t.txt >>h.txt", 14, in + "<stdin>"},
      {{kVsppsp, "-gi", "-D", "t.txt", "sp.txt"}, "1<>t.txt", 32, in + "t.txt"},
      {{kVsppsp, "-D", "-Rold.txt", "t.txt", "sp.txt"}, ">>old.txt", 32, in + "old.txt"},
      {{kVsppsp, "-gi", "-D", "-", "sp.txt"}, "<t.txt 1<>l.txt", 32, in + "<stdin>"},
  });
}

TEST(OutputStreams, TwoOutputsThatAreOneFileAreRefused) {
  const std::string out = " would overwrite output file ";
  expect_refused({
      // By name, path, link or a name no file has yet; the later output first.
      {{kVelspar, "-Po", "t.txt", "o"}, "", 14, "o" + out + "o"},
      {{kVelspar, "-P./o", "t.txt", "o"}, "", 14, "./o" + out + "o"},
      {{kVelspar, "-Psub/../o", "t.txt", "o"}, "", 14, "sub/../o" + out + "o"},
      {{kVelspar, "-Pdl", "t.txt", "new.txt"}, "", 14, "dl" + out + "new.txt"},
      {{kVelspar, "-Pold.txt", "t.txt", "ol.txt"}, "", 14, "old.txt" + out + "ol.txt"},
      {{kVelspar, "-Poh.txt", "t.txt", "old.txt"}, "", 14, "oh.txt" + out + "old.txt"},
      // Standard output is one of the named outputs.
      {{kVelspar, "-Z", "t.txt", "o"}, ">o", 14, "<stdout>" + out + "o"},
      {{kVelspar, "-Z", "t.txt", "old.txt"}, ">>ol.txt", 14, "<stdout>" + out + "old.txt"},
      {{kVelspar, "-Z", "-Po", "t.txt"}, ">o", 14, "o" + out + "<stdout>"},
      {{kVelspar, "-Po", "t.txt", "-"}, ">o", 14, "o" + out + "<stdout>"},
      {{kVsppsp, "-gi", "-D", "t.txt", "sp"}, ">sp", 32, "<stdout>" + out + "sp"},
      {{kVsppsp, "-gi", "-D", "t.txt", "old.txt"}, ">>oh.txt", 32, "<stdout>" + out + "old.txt"},
  });
}

TEST(OutputStreams, AClosedStandardDescriptorIsNoFileOfTheRun) {
  // A run that does not use the closed stream writes what it writes with
  // every stream open, to the open ones.
  struct Case {
    std::vector<std::string> args;
    std::string closed;
  };
  const std::vector<Case> cases = {
      {{kVelspar, "-s1", "t.txt", "out"}, "2>&-"},
      {{kVelspar, "-s1", "-Psp", "t.txt", "out"}, "2>&-"},
      {{kVelspar, "-s1", "-Z", "-Psp", "t.txt", "out"}, "2>&-"},
      {{kVsppsp, "-gi", "t.txt", "sp"}, "2>&-"},
      {{kVsppsp, "-gi", "-D", "t.txt", "sp"}, "2>&-"},
      {{kVelspar, "-s1", "-Psp", "t.txt", "out"}, ">&-"},
      {{kVsppsp, "-gi", "t.txt", "sp"}, ">&-"},
      {{kVelspar, "-s1", "-Z", "-Psp", "t.txt", "out"}, "<&-"},
      {{kVsppsp, "-gi", "-D", "t.txt", "sp"}, "<&-"},
      {{kVelspar, "-s1", "-Psp", "t.txt", "out"}, "<&- >&- 2>&-"},
      {{kVsppsp, "-gi", "t.txt", "sp"}, "<&- >&- 2>&-"},
  };
  for (const Case& c : cases) {
    const std::string what = joined(c.args) + c.closed;
    const std::string open_dir = fixture_dir();
    const auto open = run_program(c.args[0], {c.args.begin() + 1, c.args.end()}, "", open_dir);
    ASSERT_EQ(open.status, 0) << what << "\n" << open.err;
    const std::string dir = fixture_dir();
    const auto run = run_redirected(c.args, c.closed, dir);
    EXPECT_EQ(run.status, 0) << what << "\n" << run.err;
    EXPECT_EQ(outputs(dir), outputs(open_dir)) << what;
    const bool out_closed = c.closed.find(">&-") != std::string::npos;
    const bool err_closed = c.closed.find("2>&-") != std::string::npos;
    if (!out_closed) {
      EXPECT_EQ(run.out, open.out) << what;
    }
    if (!err_closed) {
      EXPECT_EQ(untimed(run.err), untimed(open.err)) << what;
    }
  }
}

TEST(OutputStreams, AClosedStandardStreamThatIsUsedStillFails) {
  struct Case {
    std::vector<std::string> args;
    std::string closed;
    int status;
    std::string tail;               // the end of standard error
    std::vector<std::string> kept;  // the files announced done before the failure
  };
  const std::string write_error = ": write error on file <stdout>\n";
  const std::string read_error = ": read error on file <stdin>\n";
  const std::vector<Case> cases = {
      {{kVelspar, "-s1", "-Z", "-Psp", "t.txt", "out"}, ">&-", 4, write_error, {"out", "sp"}},
      {{kVelspar, "-s1", "t.txt", "-"}, ">&-", 4, write_error, {}},
      {{kVsppsp, "-gi", "-D", "t.txt", "sp"}, ">&-", 4, write_error, {"sp"}},
      {{kVelspar, "-s1", "-"}, "<&-", 3, read_error, {}},
      {{kVelspar, "-s1", "-Rold.txt", "-", "out"}, "<&-", 3, read_error, {}},
      {{kVsppsp, "-gi", "-", "sp"}, "<&-", 3, read_error, {}},
  };
  for (const Case& c : cases) {
    const std::string what = joined(c.args) + c.closed;
    const std::string dir = fixture_dir();
    const auto run = run_redirected(c.args, c.closed, dir);
    EXPECT_EQ(run.status, c.status) << what << "\n" << run.err;
    EXPECT_TRUE(ends_with(run.err, c.tail)) << what << "\n" << run.err;
    // Only the files announced done are in place.
    std::set<std::string> expected = kFixtureFiles;
    expected.insert(c.kept.begin(), c.kept.end());
    EXPECT_EQ(listing(dir), expected) << what;
  }
}

// A name of one of the run's own descriptors is written through that
// descriptor, appending where the caller set it to append, in place.
TEST(OutputStreams, DescriptorNamesWriteWhereTheDescriptorPoints) {
  struct Case {
    std::vector<std::string> args;  // the descriptor name in place of "ref"
    std::string name, redirect;
  };
  const std::vector<Case> cases = {
      {{kVelspar, "t.txt", "ref"}, "/dev/stdout", ">>log"},
      {{kVelspar, "t.txt", "ref"}, "/dev/fd/3", "3>>log"},
      {{kVelspar, "t.txt", "ref"}, "/proc/self/fd/3", "3>>log"},
      {{kVelspar, "t.txt", "ref"}, "/proc/thread-self/fd/3", "3>>log"},
      {{kVelspar, "t.txt", "ref"}, "l.out", ">>log"},  // a link to /dev/stdout
      {{kVelspar, "-Pref", "t.txt"}, "/dev/stdout", ">>log"},
      {{kVelspar, "-Pref", "t.txt", "o"}, "/dev/stderr", "2>>log"},
      {{kVsppsp, "-gi", "t.txt", "ref"}, "/dev/stdout", ">>log"},
      {{kVsppsp, "-gi", "t.txt", "ref"}, "/dev/fd/3", "3>>log"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    const std::string ref_dir = fixture_dir();
    const auto ref = run_program(args[0], {args.begin() + 1, args.end()}, "", ref_dir);
    ASSERT_EQ(ref.status, 0) << joined(args) << "\n" << ref.err;
    const std::string expected = read_file(ref_dir + "/ref");
    ASSERT_NE(expected, "");
    for (std::string& a : args)
      if (a.ends_with("ref")) a.replace(a.size() - 3, 3, c.name);
    const std::string what = joined(args) + c.redirect;
    const std::string dir = fixture_dir();
    write_text(dir + "/log", "LOG\n");
    ASSERT_EQ(symlink("/dev/stdout", (dir + "/l.out").c_str()), 0);
    const auto run = run_redirected(args, c.redirect, dir);
    EXPECT_EQ(run.status, 0) << what << "\n" << run.err;
    const std::string log = read_file(dir + "/log");
    if (c.redirect == "2>>log") {  // the progress lines land there too
      EXPECT_TRUE(log.starts_with("LOG\n")) << what << "\n" << log;
      EXPECT_NE(log.find(expected), std::string::npos) << what << "\n" << log;
    } else {
      EXPECT_EQ(log, "LOG\n" + expected) << what;
    }
    std::set<std::string> names = kFixtureFiles;
    names.insert({"log", "l.out"});
    if (args.back() == "o") names.insert("o");
    EXPECT_EQ(listing(dir), names) << what;  // no temporary file left, none renamed
  }
}

// A descriptor name whose descriptor cannot be written, or an input name
// whose descriptor cannot be read, cannot be opened (a closed one neither
// way, whatever its stand-in), never a success; the file behind a
// read-only descriptor stays as it was.
TEST(OutputStreams, DescriptorsThatDoNotTakeTheDirectionFail) {
  struct Case {
    std::vector<std::string> args;
    std::string redirect;
    std::string name;  // the file that cannot be opened
  };
  const std::vector<Case> cases = {
      {{kVelspar, "t.txt", "/dev/stdout"}, ">&-", "/dev/stdout"},
      {{kVelspar, "-P/dev/stdout", "t.txt", "o"}, ">&-", "/dev/stdout"},
      {{kVelspar, "t.txt", "/proc/self/fd/1"}, ">&-", "/proc/self/fd/1"},
      {{kVsppsp, "-gi", "t.txt", "/dev/stdout"}, ">&-", "/dev/stdout"},
      {{kVelspar, "t.txt", "/dev/fd/3"}, "3<old.txt", "/dev/fd/3"},
      {{kVelspar, "t.txt", "/dev/stderr"}, "2>&-", ""},
      {{kVelspar, "/dev/stdin", "o"}, "<&-", "/dev/stdin"},
      {{kVelspar, "-R/dev/stdin", "t.txt", "o"}, "<&-", "/dev/stdin"},
      {{kVsppsp, "-gi", "/dev/stdin", "sp"}, "<&-", "/dev/stdin"},
      {{kVelspar, "/dev/fd/3", "o"}, "3>>old.txt", "/dev/fd/3"},
      {{kVelspar, "t.txt", "/dev/stdin"}, "<&-", "/dev/stdin"},
      {{kVsppsp, "-gi", "t.txt", "/dev/stdin"}, "<&-", "/dev/stdin"},
      {{kVelspar, "/dev/stdout", "o"}, ">&-", "/dev/stdout"},
  };
  for (const Case& c : cases) {
    const std::string what = joined(c.args) + c.redirect;
    const std::string dir = fixture_dir();
    const auto run = run_redirected(c.args, c.redirect, dir);
    EXPECT_EQ(run.status, 2) << what << "\n" << run.err;
    if (!c.name.empty()) {  // else standard error is the closed one
      EXPECT_TRUE(ends_with(run.err, ": cannot open file " + c.name + "\n")) << what << "\n"
                                                                             << run.err;
    }
    EXPECT_EQ(run.err.find("writing"), std::string::npos) << what;
    EXPECT_EQ(read_file(dir + "/old.txt"), "earlier\n") << what;
  }
}

}  // namespace
