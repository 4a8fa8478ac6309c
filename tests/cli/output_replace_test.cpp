// Which output files are replaced and which are written in place, what a
// replaced file keeps of the one it replaces, and that neither a failed run
// nor a fatal signal leaves a temporary file behind or takes away a file
// announced "done".
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace {

const std::string kVelspar = VELSPAR_BIN;
const std::string kVsppsp = VSPPSP_BIN;
const std::string kTrains = std::string(VSP_FIXTURES) + "/trains.txt";
// 148 frequent patterns with -tf -s1 -m1: 1852 bytes, more than one block.
const std::string kAssembly = std::string(VSP_FIXTURES) + "/vsppsp_assembly.txt";
const std::vector<std::string> kMine = {kVelspar, "-tf", "-s1", "-m1", kAssembly};

struct stat stat_of(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

std::vector<std::string> with(std::vector<std::string> args, const std::string& last) {
  args.push_back(last);
  return args;
}

// Runs `args` (program first) in `cwd` under the shell command `script`, in
// which "$@" is the program with its arguments.
ProgramRun run_sh(const std::string& script, const std::vector<std::string>& args,
                  const std::string& cwd) {
  std::vector<std::string> sh = {"-c", script, "sh"};
  sh.insert(sh.end(), args.begin(), args.end());
  return run_program("/bin/sh", sh, "", cwd);
}

// The patterns of kMine, written whole.
std::string mined() { return run_program(kVelspar, {"-tf", "-s1", "-m1", kAssembly, "-"}).out; }

// Signals the test process may ignore are given back their default action
// in a child, as a user's shell would start the program.
constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM,
                            SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// Starts `args` (program first) in `cwd` with standard input and output on
// /dev/null and standard error on `err`; as the user nobody when `nobody`
// and the test runs as root. Returns the process id.
pid_t spawn(const std::vector<std::string>& args, const std::string& cwd, int err, bool nobody) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(err, 2);
  struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
  for (int sig : kSignals) signal(sig, SIG_DFL);
  sigset_t empty;
  sigemptyset(&empty);
  sigprocmask(SIG_SETMASK, &empty, nullptr);
  if (chdir(cwd.c_str()) != 0) _exit(126);
  if (nobody && geteuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
    _exit(126);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

int wait_status(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A run held at a known point: its standard error is a pipe of one page
// with exactly the room that the progress text before "writing <target>
// ... " takes, so the run waits on that line with the target's temporary
// file made and not yet written, until the test reads the pipe.
class HeldRun {
 public:
  // `args` (program first) holds `target` as one of its arguments.
  HeldRun(const std::vector<std::string>& args, const std::string& cwd, const std::string& target) {
    // The same run into /dev/null (opened directly) shows how much comes
    // first.
    std::vector<std::string> dry(args.begin() + 1, args.end());
    for (auto& a : dry)
      if (a == target) a = "/dev/null";
    const size_t room = run_program(args[0], dry, "", cwd).err.find("writing /dev/null ... ");
    int fds[2];
    if (room == std::string::npos || pipe2(fds, O_CLOEXEC) != 0) return;
    const int size = fcntl(fds[1], F_SETPIPE_SZ, 4096);
    if (size <= static_cast<int>(room)) return;
    pad_ = std::string(size_t(size) - room, '#');
    if (write(fds[1], pad_.data(), pad_.size()) != static_cast<ssize_t>(pad_.size())) return;
    err_ = fds[0];
    pid_ = spawn(args, cwd, fds[1], false);
    close(fds[1]);
  }
  ~HeldRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      finish();
    }
  }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  // Waits until `folder` holds a name besides `known`: the temporary file
  // is made, and the run cannot get past its progress line. False when the
  // run ended first (or after some ten seconds, so a fault cannot hang the
  // test).
  bool made_temp(const std::string& folder, const std::set<std::string>& known) {
    for (int i = 0; pid_ > 0 && i < 10000; ++i) {
      for (const std::string& name : listing(folder))
        if (!known.count(name)) return true;
      siginfo_t info = {};
      if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
        return false;
      usleep(1000);
    }
    return false;
  }

  void send(int sig) { kill(pid_, sig); }

  // Sends `sig` again and again until the run has ended, as a shell and
  // `timeout` may send it to the program and its process group at once.
  void send_until_ended(int sig) {
    for (int i = 0; i < 100000 && kill(pid_, sig) == 0; ++i) {
      siginfo_t info = {};
      if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
        return;
    }
  }

  // Lets the run go on: reads its standard error to the end and waits.
  ProgramRun finish() {
    ProgramRun run;
    char buf[4096];
    for (ssize_t k; (k = read(err_, buf, sizeof buf)) > 0;) run.err.append(buf, size_t(k));
    close(err_);
    run.err.erase(0, pad_.size());
    run.status = wait_status(pid_);
    pid_ = -1;
    return run;
  }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  std::string pad_;
};

// The name of a run's progress line for `name`, up to its line end.
std::string progress_line(const std::string& err, const std::string& name) {
  const size_t at = err.find("writing " + name + " ... ");
  return at == std::string::npos ? "" : err.substr(at, err.find('\n', at) - at);
}

// A failed run (the file size limit cuts the output short) replaces the
// target only when it succeeds, whatever the target's name; written in
// place, the target is left with the part written before the failure.
TEST(OutputReplace, AFailedRunLeavesAReplacedTargetAndCutsOneWrittenInPlace) {
  const std::string full = mined();
  ASSERT_GT(full.size(), 1024u);
  const std::string root = scratch_dir();
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  struct Case {
    std::string what;
    std::string folder;  // made (when new) with the target "earlier" in it
    std::string name;
    bool replaced;
  };
  char shm[] = "/dev/shm/vsp-replace-XXXXXX";
  ASSERT_NE(mkdtemp(shm), nullptr);
  const std::vector<Case> cases = {
      {"a name of 250 characters", root + "/long250", std::string(250, 'p'), true},
      {"a name of 255 characters", root + "/long255", std::string(255, 'q'), true},
      {"a name of 250 bytes in two-byte characters", root + "/utf8",
       [] {
         std::string s;
         for (int i = 0; i < 125; ++i) s += "\xc3\xa4";
         return s;
       }(),
       true},
      {"a regular file under /dev", shm, "out.txt", true},
      {"a file with two links", root + "/linked", "out.txt", false},
      {"a writable file in a folder that takes no new file", root + "/readonly", "out.txt", false},
  };
  for (const Case& c : cases) {
    mkdir(c.folder.c_str(), 0755);
    const std::string target = c.folder + "/" + c.name;
    write_text(target, "earlier\n");
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    std::set<std::string> names = {c.name};
    if (c.what == "a file with two links") {
      ASSERT_EQ(link(target.c_str(), (c.folder + "/other.txt").c_str()), 0);
      names.insert("other.txt");
    }
    // Read-only for an ordinary user: the test may run as root, so the run
    // becomes the user nobody there.
    const bool readonly = c.what.find("no new file") != std::string::npos;
    if (readonly) {
      ASSERT_EQ(chmod(c.folder.c_str(), 0555), 0);
    }
    ProgramRun run;
    if (readonly && geteuid() == 0) {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      const pid_t pid = spawn({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$@\"", "sh",
                               kVelspar, "-tf", "-s1", "-m1", kAssembly, c.name},
                              c.folder, fds[1], true);
      close(fds[1]);
      char buf[4096];
      for (ssize_t k; (k = read(fds[0], buf, sizeof buf)) > 0;) run.err.append(buf, size_t(k));
      close(fds[0]);
      run.status = wait_status(pid);
    } else {
      run = run_sh("trap '' XFSZ; ulimit -f 1; exec \"$@\"", with(kMine, c.name), c.folder);
    }
    EXPECT_EQ(run.status, 4) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(": write error on file " + c.name + "\n"), std::string::npos)
        << c.what << "\n"
        << run.err;
    const std::string now = read_file(target);
    if (c.replaced) {
      EXPECT_EQ(now, "earlier\n") << c.what;
    } else {
      EXPECT_EQ(now.size(), 512u) << c.what;  // one block of the limit
      EXPECT_EQ(now, full.substr(0, now.size())) << c.what;
    }
    EXPECT_EQ(listing(c.folder), names) << c.what;  // no temporary file
    chmod(c.folder.c_str(), 0755);
  }
  for (const std::string& name : listing(shm)) unlink((std::string(shm) + "/" + name).c_str());
  rmdir(shm);
}

// Names of the process's own descriptors are written directly: a new file
// renamed over what they lead to would not be the stream the caller gave.
TEST(OutputReplace, NamesOfTheProcesssDescriptorsAreWrittenDirectly) {
  const std::string full = mined();
  for (const std::string name :
       {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/proc/thread-self/fd/1"}) {
    const std::string dir = scratch_dir();
    write_text(dir + "/out.txt", "earlier\n");
    const ino_t before = stat_of(dir + "/out.txt").st_ino;
    auto run = run_sh("exec \"$@\" >out.txt", with(kMine, name), dir);
    EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
    EXPECT_EQ(read_file(dir + "/out.txt"), full) << name;
    EXPECT_EQ(stat_of(dir + "/out.txt").st_ino, before) << name;
    EXPECT_EQ(listing(dir), std::set<std::string>{"out.txt"}) << name;
  }
}

// A replaced file keeps its owner and group (set by root here), never a
// set-ID bit; a file with more than one link is written in place, so that
// every name of it shows the new contents.
TEST(OutputReplace, AReplacedFileKeepsOwnerAndGroupAndDropsSetIdBits) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file away takes root";
  const std::string full = mined();
  struct Case {
    uid_t uid;
    gid_t gid;
    mode_t mode, expected;
    bool linked;
  };
  const Case cases[] = {
      {1234, 5678, 0640, 0640, false},  {0, 0, 04755, 0755, false},     {0, 0, 02755, 0755, false},
      {1234, 5678, 06755, 0755, false}, {1234, 5678, 0640, 0640, true},
  };
  for (const Case& c : cases) {
    const std::string dir = scratch_dir();
    const std::string target = dir + "/out.txt", other = dir + "/other.txt";
    const std::string what = std::to_string(c.uid) + ":" + std::to_string(c.gid) + " mode " +
                             std::to_string(c.mode) + (c.linked ? " linked" : "");
    write_text(target, "earlier\n");
    ASSERT_EQ(chown(target.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    if (c.linked) {
      ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
    }
    const ino_t before = stat_of(target).st_ino;
    auto run = run_program(kVelspar, {"-tf", "-s1", "-m1", kAssembly, "out.txt"}, "", dir);
    EXPECT_EQ(run.status, 0) << what << "\n" << run.err;
    EXPECT_EQ(read_file(target), full) << what;
    const struct stat st = stat_of(target);
    EXPECT_EQ(st.st_uid, c.uid) << what;
    EXPECT_EQ(st.st_gid, c.gid) << what;
    EXPECT_EQ(st.st_mode & 07777, c.expected) << what;
    if (c.linked) {
      EXPECT_EQ(st.st_ino, before) << what;
      EXPECT_EQ(st.st_nlink, 2u) << what;
      EXPECT_EQ(read_file(other), full) << what;
    } else {
      EXPECT_NE(st.st_ino, before) << what;  // replaced
    }
  }
}

// A file announced "done" is in place when the program ends, whatever
// fails after it.
TEST(OutputReplace, FilesAnnouncedDoneStayWhenStandardOutputFails) {
  struct Case {
    std::vector<std::string> args;  // run in a folder with the trains as trains.txt
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {{kVsppsp, "-gi", "-D", "trains.txt", "sp"}, {"sp"}},
      {{kVelspar, "-Z", "-P", "x", "trains.txt", "y"}, {"y", "x"}},
  };
  for (const Case& c : cases) {
    const std::string good = scratch_dir(), dir = scratch_dir();
    write_text(good + "/trains.txt", read_file(kTrains));
    write_text(dir + "/trains.txt", read_file(kTrains));
    const std::string what = joined(c.args);
    ASSERT_EQ(run_program(c.args[0], {c.args.begin() + 1, c.args.end()}, "", good).status, 0);
    auto run = run_sh("exec \"$@\" >/dev/full", c.args, dir);
    EXPECT_EQ(run.status, 4) << what << "\n" << run.err;
    EXPECT_NE(run.err.find(": write error on file <stdout>\n"), std::string::npos) << what;
    std::set<std::string> names = {"trains.txt"};
    for (const std::string& f : c.files) {
      EXPECT_NE(progress_line(run.err, f).find(" done"), std::string::npos) << what << "\n"
                                                                            << run.err;
      EXPECT_EQ(read_file(dir + "/" + f), read_file(good + "/" + f)) << what << " " << f;
      names.insert(f);
    }
    EXPECT_EQ(listing(dir), names) << what;
  }
}

// Every signal whose default action ends the process removes the temporary
// file, even two in a row, and the signal stays the run's status.
TEST(OutputReplace, AFatalSignalLeavesNoTemporaryFile) {
  struct Case {
    int sig;
    bool repeated;  // sent again until the run has ended
    std::string program;
  };
  const std::vector<Case> cases = {
      {SIGTERM, true, kVelspar},    {SIGTERM, true, kVsppsp},   {SIGQUIT, false, kVelspar},
      {SIGALRM, false, kVelspar},   {SIGUSR1, false, kVelspar}, {SIGUSR2, false, kVsppsp},
      {SIGVTALRM, false, kVelspar}, {SIGPROF, false, kVelspar}, {SIGXCPU, false, kVelspar},
  };
  for (const Case& c : cases) {
    const std::string dir = scratch_dir();
    write_text(dir + "/out.txt", "earlier\n");
    const std::vector<std::string> args =
        c.program == kVelspar ? with(kMine, "out.txt")
                              : std::vector<std::string>{kVsppsp, "-gi", kAssembly, "out.txt"};
    const std::string what = joined(args) + " killed by " + std::to_string(c.sig);
    HeldRun held(args, dir, "out.txt");
    ASSERT_TRUE(held.made_temp(dir, {"out.txt"})) << what;
    if (c.repeated)
      held.send_until_ended(c.sig);
    else
      held.send(c.sig);
    auto run = held.finish();
    EXPECT_EQ(run.status, 128 + c.sig) << what << "\n" << run.err;
    EXPECT_EQ(read_file(dir + "/out.txt"), "earlier\n") << what;
    EXPECT_EQ(listing(dir), std::set<std::string>{"out.txt"}) << what;
  }
}

// The temporary file lives in the folder it was made in, whatever that
// folder is called meanwhile: it is removed there, or renamed over the
// target there.
TEST(OutputReplace, AFolderRenamedDuringTheRunKeepsItsFiles) {
  const std::string full = mined();
  for (bool killed : {true, false}) {
    const std::string dir = scratch_dir();
    mkdir((dir + "/sub").c_str(), 0755);
    write_text(dir + "/sub/out.txt", "earlier\n");
    HeldRun held(with(kMine, "sub/out.txt"), dir, "sub/out.txt");
    ASSERT_TRUE(held.made_temp(dir + "/sub", {"out.txt"}));
    ASSERT_EQ(rename((dir + "/sub").c_str(), (dir + "/moved").c_str()), 0);
    if (killed) held.send(SIGTERM);
    auto run = held.finish();
    EXPECT_EQ(run.status, killed ? 128 + SIGTERM : 0) << run.err;
    EXPECT_EQ(read_file(dir + "/moved/out.txt"), killed ? "earlier\n" : full);
    EXPECT_EQ(listing(dir + "/moved"), std::set<std::string>{"out.txt"});
  }
}

// A rename that fails at the end is a write error on that file, and its
// progress line never says "done"; the finished file is not thrown away
// but kept, and named after the message.
TEST(OutputReplace, AFailedRenameIsAWriteErrorWithoutDone) {
  const std::string dir = scratch_dir();
  write_text(dir + "/out.txt", "earlier\n");
  HeldRun held(with(kMine, "out.txt"), dir, "out.txt");
  ASSERT_TRUE(held.made_temp(dir, {"out.txt"}));
  // The target becomes a folder: no file can be renamed over it.
  ASSERT_EQ(unlink((dir + "/out.txt").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/out.txt").c_str(), 0755), 0);
  auto run = held.finish();
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(progress_line(run.err, "out.txt"), "writing out.txt ... [148 pattern(s)]") << run.err;
  std::set<std::string> names = listing(dir);
  ASSERT_EQ(names.size(), 2u);
  names.erase("out.txt");
  const std::string tmp = *names.begin();
  EXPECT_EQ(tmp.substr(0, 11), "out.txt.tmp");
  EXPECT_TRUE(ends_with(
      run.err,
      "\n" + kVelspar + ": write error on file out.txt\nthe result is kept in " + tmp + "\n"))
      << run.err;
  EXPECT_EQ(read_file(dir + "/" + tmp), mined());
}

}  // namespace
