// Which outputs are replaced, which are written in place and which are
// refused before anything is written: files whose owner or group a new file
// could not have, targets the rename would refuse (a mount point, inode
// flags), and files and links planted in a world-writable sticky folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/run_program.h"

namespace {

const std::string kVelspar = VELSPAR_BIN;
const std::string kVsppsp = VSPPSP_BIN;
const std::string kTrains = std::string(VSP_FIXTURES) + "/trains.txt";
const std::string kSetpriv = "/usr/bin/setpriv";
constexpr uid_t kNobody = 65534;

struct stat stat_of(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

// Adds the inode flags `flags` (chattr) to a file or folder; false where
// the file system or the process cannot.
bool add_flags(const std::string& path, unsigned flags) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  unsigned now = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
  now |= flags;
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
  close(fd);
  return ok;
}

void clear_flags(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return;
  unsigned now = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &now) == 0) {
    now &= ~static_cast<unsigned>(FS_APPEND_FL | FS_IMMUTABLE_FL);
    ioctl(fd, FS_IOC_SETFLAGS, &now);
  }
  close(fd);
}

bool owned(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  return lchown(path.c_str(), uid, gid) == 0 && (mode == 0 || chmod(path.c_str(), mode) == 0);
}

enum Outcome { kReplaced, kInPlace, kRefused };

struct Case {
  std::string what;
  // Prepares the case folder `dir` (mode 0777, "out" holding "earlier");
  // returns why the case cannot run here, or "".
  std::function<std::string(const std::string& dir)> setup;
  bool nobody;                    // run as the user nobody
  std::vector<std::string> args;  // program first, writing `file`
  std::string file;               // the file the output lands in
  Outcome outcome;
  std::string owner;  // of `file` afterwards, "uid:gid", when it matters
};

// The name a case's output is given: its last name, or the one of -P.
std::string output_name(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a.rfind("-P", 0) == 0) return a.substr(2);
  return args.back();
}

// Runs every case: its status, what its file holds afterwards, whether it
// is the same file, who owns it, and that no temporary file is left.
void run_cases(const std::vector<Case>& cases) {
  const bool root = geteuid() == 0;
  for (const Case& c : cases) {
    if (c.nobody && (!root || access(kSetpriv.c_str(), X_OK) != 0)) {
      ADD_FAILURE() << c.what << ": needs root and setpriv";
      continue;
    }
    // The same run into a new file of a fresh folder shows the output.
    const std::string fresh = scratch_dir();
    const std::string name = output_name(c.args);
    std::vector<std::string> plain(c.args.begin() + 1, c.args.end());
    for (std::string& a : plain)
      if (a == name || a == "-P" + name) a = a == name ? "out" : "-Pout";
    ASSERT_EQ(run_program(c.args[0], plain, "", fresh).status, 0) << c.what;
    const std::string full = read_file(fresh + "/out");
    ASSERT_FALSE(full.empty()) << c.what;
    const std::string dir = scratch_dir();
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    write_text(dir + "/out", "earlier\n");
    if (const std::string why = c.setup(dir); !why.empty()) {
      clear_flags(dir);
      ADD_FAILURE() << c.what << ": " << why;
      continue;
    }
    const std::string path = dir + "/" + c.file;
    const ino_t before = stat_of(path).st_ino;
    std::vector<std::string> args = c.args;
    if (c.nobody)
      args.insert(args.begin(), {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    const ProgramRun run = run_program(args[0], {args.begin() + 1, args.end()}, "", dir);
    if (c.outcome == kRefused) {
      EXPECT_EQ(run.status, 2) << c.what << "\n" << run.err;
      EXPECT_TRUE(ends_with(run.err, ": cannot open file " + name + "\n")) << c.what << "\n"
                                                                           << run.err;
      EXPECT_EQ(read_file(path), "earlier\n") << c.what;
      EXPECT_EQ(run.out, "") << c.what;
    } else {
      EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
      EXPECT_EQ(read_file(path), full) << c.what;
    }
    const struct stat st = stat_of(path);
    EXPECT_EQ(st.st_ino == before, c.outcome != kReplaced) << c.what;
    if (!c.owner.empty()) {
      EXPECT_EQ(std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid), c.owner) << c.what;
    }
    for (const std::string& name : listing(dir))
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << c.what << ": " << name << " left";
    umount2((dir + "/out").c_str(), MNT_DETACH);
    clear_flags(path);
    clear_flags(dir);
  }
}

// A caller who may write another user's file, or a file of a group the
// caller is not in, cannot give a new file that owner or group: the file is
// written in place, so that neither the owner's rights nor the group's
// change hands. The caller's own file in its own group is replaced.
TEST(OutputDecision, AnOwnerOrGroupThatCannotBeKeptIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "another user takes root";
  if (access(kSetpriv.c_str(), X_OK) != 0) GTEST_SKIP() << "no setpriv";
  const std::vector<Case> cases = {
      {"another user's file, writable by all",
       [](const std::string& d) { return owned(d + "/out", 1, 1, 0666) ? "" : "chown"; },
       true,
       {kVelspar, kTrains, "out"},
       "out",
       kInPlace,
       "1:1"},
      {"another user's file, written by -P",
       [](const std::string& d) { return owned(d + "/out", 1, 1, 0602) ? "" : "chown"; },
       true,
       {kVelspar, "-Pout", kTrains},
       "out",
       kInPlace,
       "1:1"},
      {"the caller's file in a group it is not in",
       [](const std::string& d) { return owned(d + "/out", kNobody, 0, 0640) ? "" : "chown"; },
       true,
       {kVsppsp, "-gi", "-c3", "-S1", kTrains, "out"},
       "out",
       kInPlace,
       "65534:0"},
      // Stays: the caller's own file in its own group.
      {"the caller's own file",
       [](const std::string& d) {
         return owned(d + "/out", kNobody, kNobody, 0640) ? "" : "chown";
       },
       true,
       {kVelspar, kTrains, "out"},
       "out",
       kReplaced,
       "65534:65534"},
  };
  run_cases(cases);
}

// What the rename at the end would refuse is decided at open: a file
// mounted over its name and a file in an append-only folder are written in
// place, with no temporary file; an append-only or immutable file is
// refused before anything is written, as a redirection's truncation is.
TEST(OutputDecision, WhatTheRenameWouldRefuseIsDecidedAtOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "mounts and inode flags take root";
  const std::string probe = scratch_dir();
  const bool flags = add_flags(probe, FS_APPEND_FL);
  clear_flags(probe);
  if (!flags) GTEST_SKIP() << "no inode flags here";
  auto append_folder = [](const std::string& d) {
    return add_flags(d, FS_APPEND_FL) ? "" : "chattr +a";
  };
  auto append_file = [](const std::string& d) {
    return add_flags(d + "/out", FS_APPEND_FL) ? "" : "chattr +a";
  };
  const std::vector<Case> cases = {
      {"a mount point",
       [](const std::string& d) {
         write_text(d + "/src", "earlier\n");
         return mount((d + "/src").c_str(), (d + "/out").c_str(), nullptr, MS_BIND, nullptr) == 0
                    ? ""
                    : "mount --bind";
       },
       false,
       {kVelspar, kTrains, "out"},
       "src",
       kInPlace,
       ""},
      {"a file in an append-only folder",
       append_folder,
       false,
       {kVelspar, kTrains, "out"},
       "out",
       kInPlace,
       ""},
      {"the spectrum in an append-only folder",
       append_folder,
       false,
       {kVsppsp, "-gi", "-c3", "-S1", kTrains, "out"},
       "out",
       kInPlace,
       ""},
      {"a new file in an append-only folder",
       append_folder,
       false,
       {kVelspar, kTrains, "new"},
       "new",
       kInPlace,
       ""},
      {"an append-only file", append_file, false, {kVelspar, kTrains, "out"}, "out", kRefused, ""},
      {"an append-only spectrum file of -P",
       append_file,
       false,
       {kVelspar, "-Pout", kTrains},
       "out",
       kRefused,
       ""},
      // Stays: refused at open before as well.
      {"an immutable file",
       [](const std::string& d) {
         return add_flags(d + "/out", FS_IMMUTABLE_FL) ? "" : "chattr +i";
       },
       false,
       {kVelspar, kTrains, "out"},
       "out",
       kRefused,
       ""},
  };
  for (Case c : cases) {
    // The new file's case has no file before the run: its check is on the
    // folder's listing and contents alone.
    if (c.file == "new") {
      const std::string dir = scratch_dir();
      ASSERT_EQ(c.setup(dir), "");
      const ProgramRun run = run_program(kVelspar, {kTrains, "new"}, "", dir);
      EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
      EXPECT_EQ(read_file(dir + "/new"), run_program(kVelspar, {kTrains, "-"}).out) << c.what;
      EXPECT_EQ(listing(dir), std::set<std::string>{"new"}) << c.what;
      clear_flags(dir);
      continue;
    }
    run_cases({c});
  }
}

// A world-writable sticky folder (/tmp) protects its users as the kernel
// does where fs.protected_regular and fs.protected_symlinks are set, whatever
// the setting: a file or a link there owned by neither the caller nor the
// folder's owner is refused, for root too, so that no planted file reads
// the output and no planted link sends it elsewhere. A file of the folder's
// owner is written in place, and a folder only its group may write keeps
// its rules.
TEST(OutputDecision, FilesAndLinksPlantedInASharedStickyFolderAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "other users take root";
  if (access(kSetpriv.c_str(), X_OK) != 0) GTEST_SKIP() << "no setpriv";
  auto shared = [](mode_t mode, uid_t owner) {
    return [=](const std::string& d) {
      return chmod(d.c_str(), mode) == 0 && owned(d + "/out", owner, owner, 0666) ? "" : "chown";
    };
  };
  auto planted_link = [](const std::string& to) {
    return [=](const std::string& d) {
      return chmod(d.c_str(), 01777) == 0 && symlink(to.c_str(), (d + "/link").c_str()) == 0 &&
                     owned(d + "/link", 1234, 1234, 0)
                 ? ""
                 : "symlink";
    };
  };
  const std::vector<Case> cases = {
      {"a planted file, root",
       shared(01777, 1234),
       false,
       {kVelspar, kTrains, "out"},
       "out",
       kRefused,
       "1234:1234"},
      {"a planted file, another user",
       shared(01777, 1234),
       true,
       {kVelspar, kTrains, "out"},
       "out",
       kRefused,
       "1234:1234"},
      {"a planted file, -P",
       shared(01777, 1234),
       false,
       {kVelspar, "-Pout", kTrains},
       "out",
       kRefused,
       "1234:1234"},
      {"a planted file, vsppsp",
       shared(01777, 1234),
       false,
       {kVsppsp, "-gi", "-c3", "-S1", kTrains, "out"},
       "out",
       kRefused,
       "1234:1234"},
      {"a planted link to root's file",
       planted_link("out"),
       false,
       {kVelspar, kTrains, "link"},
       "out",
       kRefused,
       "0:0"},
      {"a planted link on the way to root's file",
       [](const std::string& d) {
         return chmod(d.c_str(), 01777) == 0 && symlink(".", (d + "/way").c_str()) == 0 &&
                        owned(d + "/way", 1234, 1234, 0)
                    ? ""
                    : "symlink";
       },
       false,
       {kVelspar, kTrains, "way/out"},
       "out",
       kRefused,
       "0:0"},
      {"a planted link to standard output",
       planted_link("/dev/stdout"),
       false,
       {kVelspar, kTrains, "link"},
       "out",
       kRefused,
       ""},
      // Stay: the folder's owner's file, a link of the caller's own, a
      // folder only its group may write.
      {"a file of the folder's owner, another user",
       shared(01777, 0),
       true,
       {kVelspar, kTrains, "out"},
       "out",
       kInPlace,
       "0:0"},
      {"the caller's own link",
       [](const std::string& d) {
         return chmod(d.c_str(), 01777) == 0 && symlink("out", (d + "/link").c_str()) == 0 ? ""
                                                                                           : "link";
       },
       false,
       {kVelspar, kTrains, "link"},
       "out",
       kReplaced,
       "0:0"},
      {"a group-writable sticky folder",
       shared(01775, 1234),
       false,
       {kVelspar, kTrains, "out"},
       "out",
       kReplaced,
       "1234:1234"},
  };
  run_cases(cases);
}

}  // namespace
