// Nothing lost, nothing reported as success that failed: every write to
// standard output is checked to its close, an output that is one of the
// run's inputs is refused before anything is written, and a failed run
// keeps the files it announced "done", with no temporary file behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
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

// Where standard output of a run goes: /dev/full, or a pipe nobody reads,
// with SIGPIPE ignored (a write error) or left to end the process.
enum class Sink { Full, ClosedPipe, ClosedPipeSignal };

// Runs `args` (program first) in `cwd` through the shell with standard
// output sent to `sink`.
ProgramRun run_into(Sink sink, const std::vector<std::string>& args, const std::string& cwd) {
  int fds[2] = {-1, -1};
  std::string target = "/dev/full";
  if (sink != Sink::Full) {
    if (pipe(fds) != 0) return {};
    close(fds[0]);  // nobody will ever read
    target = "&";
    target += std::to_string(fds[1]);
  }
  // A shell cannot restore a signal ignored on its entry, so the child
  // starts with the default action and the script ignores it where asked.
  signal(SIGPIPE, SIG_DFL);
  const std::string trap = (sink == Sink::ClosedPipeSignal) ? "" : "trap '' PIPE; ";
  std::vector<std::string> sh = {"-c", trap + "exec \"$@\" >" + target, "sh"};
  sh.insert(sh.end(), args.begin(), args.end());
  ProgramRun run = run_program("/bin/sh", sh, "", cwd);
  if (fds[1] >= 0) close(fds[1]);
  return run;
}

// Whether the progress line of writing to standard output ends in "done".
bool stdout_line_done(const std::string& err) {
  const size_t at = err.find("writing <stdout> ... ");
  if (at == std::string::npos) return false;
  return err.substr(at, err.find('\n', at) - at).find("done") != std::string::npos;
}

// The files whose progress line ends in "done" (standard output and no
// file aside).
std::set<std::string> announced(const std::string& err) {
  std::set<std::string> files;
  const std::string head = "writing ", dots = " ... ";
  for (size_t at = err.find(head); at != std::string::npos; at = err.find(head, at + 1)) {
    const std::string line = err.substr(at, err.find('\n', at) - at);
    const size_t end = line.find(dots);
    const std::string name = line.substr(head.size(), end - head.size());
    if (end != std::string::npos && line.find(" done") != std::string::npos && name != "<stdout>" &&
        name != "<null>")
      files.insert(name);
  }
  return files;
}

// A scratch folder with the trains as t.txt, a symbolic link l.txt and a
// hard link h.txt to it, and an earlier output old.txt.
std::string fixture_dir() {
  const std::string dir = scratch_dir();
  write_text(dir + "/t.txt", read_file(kTrains));
  write_text(dir + "/old.txt", "earlier\n");
  EXPECT_EQ(symlink("t.txt", (dir + "/l.txt").c_str()), 0);
  EXPECT_EQ(link((dir + "/t.txt").c_str(), (dir + "/h.txt").c_str()), 0);
  return dir;
}

const std::set<std::string> kFixtureFiles = {"t.txt", "l.txt", "h.txt", "old.txt"};

TEST(OutputIntegrity, FailedWritesToStandardOutputEndWithTheWriteError) {
  // Each run writes only to standard output, or fails there first; nothing
  // of it may end in status 0 or in a "done" for the failed output.
  const std::vector<std::vector<std::string>> cases = {
      {kVsppsp, "-e0", "-s1", "-D", "t.txt", "psp.txt"},         // the decision border
      {kVsppsp},                                                 // usage text
      {kVsppsp, "-!"},                                           // extra help
      {kVelspar, "-s1", "t.txt", "-"},                           // the patterns
      {kVelspar, "-s1", "-Z", "t.txt"},                          // statistics
      {kVelspar, "-s1", "-Ppsp.txt", "-Z", "t.txt", "pat.txt"},  // statistics after files
      {kVelspar},
      {kVelspar, "-!"},
  };
  for (Sink sink : {Sink::Full, Sink::ClosedPipe}) {
    for (const auto& args : cases) {
      const std::string dir = fixture_dir();
      const std::string what =
          joined(args) + (sink == Sink::Full ? "> /dev/full" : "> closed pipe");
      auto run = run_into(sink, args, dir);
      EXPECT_EQ(run.status, 4) << what << "\n" << run.err;
      EXPECT_TRUE(ends_with(run.err, ": write error on file <stdout>\n")) << what << "\n"
                                                                          << run.err;
      EXPECT_FALSE(stdout_line_done(run.err)) << what << "\n" << run.err;
      // The files announced "done" stay, and nothing else is left.
      std::set<std::string> files = kFixtureFiles;
      files.merge(announced(run.err));
      EXPECT_EQ(listing(dir), files) << what << "\n" << run.err;
    }
  }
}

TEST(OutputIntegrity, NoDoneForAPatternFileThatFailed) {
  auto run = run_program(kVelspar, {"-s1", "trains.txt", "/dev/full"});
  EXPECT_EQ(run.status, 4);
  EXPECT_TRUE(ends_with(untimed(run.err), "writing /dev/full ... [2 pattern(s)]\n" + kVelspar +
                                              ": write error on file /dev/full\n"))
      << run.err;
}

TEST(OutputIntegrity, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> args;  // run in the fixture folder
    int status;
    std::string message;
  };
  const std::string same = ": output file ";
  const std::vector<Case> cases = {
      {{kVelspar, "t.txt", "t.txt"}, 14, "t.txt would overwrite input file t.txt"},
      {{kVelspar, "t.txt", "./t.txt"}, 14, "./t.txt would overwrite input file t.txt"},
      {{kVelspar, "t.txt", "l.txt"}, 14, "l.txt would overwrite input file t.txt"},
      {{kVelspar, "l.txt", "h.txt"}, 14, "h.txt would overwrite input file l.txt"},
      {{kVelspar, "-Ph.txt", "t.txt"}, 14, "h.txt would overwrite input file t.txt"},
      {{kVelspar, "-Rh.txt", "-l", "old.txt", "t.txt"},
       14,
       "t.txt would overwrite input file h.txt"},
      {{kVelspar, "-Pl.txt", "t.txt", "pat.txt"}, 14, "l.txt would overwrite input file t.txt"},
      {{kVsppsp, "t.txt", "h.txt"}, 32, "h.txt would overwrite input file t.txt"},
      {{kVsppsp, "-R", "old.txt", "t.txt", "l.txt"}, 32, "l.txt would overwrite input file t.txt"},
      {{kVsppsp, "-Rt.txt", "old.txt", "h.txt"}, 32, "h.txt would overwrite input file t.txt"},
  };
  for (const Case& c : cases) {
    const std::string dir = fixture_dir();
    auto run = run_program(c.args[0], {c.args.begin() + 1, c.args.end()}, "", dir);
    const std::string what = joined(c.args);
    EXPECT_EQ(run.status, c.status) << what << "\n" << run.err;
    EXPECT_TRUE(ends_with(run.err, same + c.message + "\n")) << what << "\n" << run.err;
    EXPECT_EQ(run.err.find("reading"), std::string::npos) << what;  // refused before reading
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(read_file(dir + "/t.txt"), read_file(kTrains)) << what;
    EXPECT_EQ(read_file(dir + "/old.txt"), "earlier\n") << what;
    EXPECT_EQ(listing(dir), kFixtureFiles) << what;
  }
  // Standard input and output are the file as well: "- -" with both
  // redirected to it.
  const std::string dir = fixture_dir();
  auto run =
      run_program("/bin/sh", {"-c", "exec \"$@\" - - <t.txt >>t.txt", "sh", kVelspar}, "", dir);
  EXPECT_EQ(run.status, 14) << run.err;
  EXPECT_TRUE(ends_with(run.err, same + "<stdout> would overwrite input file <stdin>\n"))
      << run.err;
  EXPECT_EQ(read_file(dir + "/t.txt"), read_file(kTrains));
}

// A file is put in place as soon as it is written whole, before its
// "done": a later failure of the run leaves it there.
TEST(OutputIntegrity, AFailedRunKeepsTheFilesAnnouncedDoneAndNoTemporaryFile) {
  const std::string patterns = "c b a (2)\nb a (3)\n";
  const std::string spectrum = "2 3 1\n3 2 1\n";
  const std::string estimate = "2 1 1.104\n2 2 0.552\n2 3 0.184\n";
  struct Case {
    std::vector<std::string> args;  // run in the fixture folder
    bool to_file;                   // standard output stays the test's pipe
    Sink sink;                      // else where it goes
    int status;
    std::string kept;  // old.txt afterwards
  };
  const std::vector<Case> cases = {
      {{kVelspar, "-s1", "-P/dev/full", "t.txt", "old.txt"},
       true,
       Sink::Full,
       4,
       patterns},  // the spectrum fails
      {{kVelspar, "-s1", "-Z", "t.txt", "old.txt"}, false, Sink::Full, 4, patterns},
      {{kVelspar, "-s1", "-Pold.txt", "-Z", "t.txt"}, false, Sink::Full, 4, spectrum},
      {{kVelspar, "-s1", "-Z", "t.txt", "old.txt"},
       false,
       Sink::ClosedPipeSignal,
       128 + SIGPIPE,
       patterns},
      {{kVsppsp, "-e0", "-s1", "-D", "t.txt", "old.txt"},
       false,
       Sink::Full,
       4,
       estimate},  // the border fails
      {{kVsppsp, "-e0", "-s1", "-D", "t.txt", "old.txt"},
       false,
       Sink::ClosedPipeSignal,
       128 + SIGPIPE,
       estimate},
      {{kVelspar, "-s1", "-Pold.txt", "t.txt", "/dev/full"},
       true,
       Sink::Full,
       4,
       "earlier\n"},  // the patterns fail before the spectrum is begun
  };
  for (const Case& c : cases) {
    const std::string dir = fixture_dir();
    const std::string what = joined(c.args);
    ProgramRun run = c.to_file ? run_program(c.args[0], {c.args.begin() + 1, c.args.end()}, "", dir)
                               : run_into(c.sink, c.args, dir);
    EXPECT_EQ(run.status, c.status) << what << "\n" << run.err;
    EXPECT_EQ(read_file(dir + "/old.txt"), c.kept) << what << "\n" << run.err;
    EXPECT_EQ(listing(dir), kFixtureFiles) << what;
  }
}

// The replacement on success keeps what writing in place kept.
TEST(OutputIntegrity, ASuccessfulRunReplacesTheFileKeepingItsModeAndLinks) {
  const std::string dir = fixture_dir();
  write_text(dir + "/pat.txt", "earlier\n");
  chmod((dir + "/pat.txt").c_str(), 0640);
  ASSERT_EQ(symlink("pat.txt", (dir + "/pl.txt").c_str()), 0);
  auto run = run_program(kVelspar, {"-s1", "-Pnew.txt", "t.txt", "pl.txt"}, "", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir + "/pat.txt"), "c b a (2)\nb a (3)\n");
  struct stat st;
  ASSERT_EQ(lstat((dir + "/pl.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link stays a link
  ASSERT_EQ(stat((dir + "/pat.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(stat((dir + "/new.txt").c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);  // a new file as fopen makes it
  std::set<std::string> files = kFixtureFiles;
  files.insert({"pat.txt", "pl.txt", "new.txt"});
  EXPECT_EQ(listing(dir), files);
}

}  // namespace
