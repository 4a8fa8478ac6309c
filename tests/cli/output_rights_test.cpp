// What a replaced output keeps of its target (ACL, extended attributes),
// what a new one gets, which targets a sticky folder has written in place,
// and that a temporary file that cannot be made leaves the target as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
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
const std::string kSetpriv = "/usr/bin/setpriv";

ino_t inode_of(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

mode_t mode_of(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// One entry of a POSIX ACL as the kernel stores it in the attribute
// system.posix_acl_access or system.posix_acl_default.
struct AclEntry {
  uint16_t tag;  // owner 0x01, user 0x02, owning group 0x04, group 0x08, mask 0x10, other 0x20
  uint16_t perm;
  uint32_t id = 0xffffffff;  // a user or group for the named entries
};

// The attribute value of an ACL: version 2, then the entries, little-endian.
std::string acl(std::initializer_list<AclEntry> entries) {
  std::string value;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) value += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const AclEntry& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return value;
}

bool set_attribute(const std::string& path, const std::string& name, const std::string& value) {
  return setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// Every extended attribute of a file, by name.
std::map<std::string, std::string> attributes(const std::string& path) {
  std::map<std::string, std::string> all;
  char names[4096], value[4096];
  const ssize_t n = listxattr(path.c_str(), names, sizeof names);
  for (ssize_t k = 0; k < n; k += ssize_t(std::strlen(names + k)) + 1) {
    const ssize_t len = getxattr(path.c_str(), names + k, value, sizeof value);
    all[names + k] = len < 0 ? "?" : std::string(value, size_t(len));
  }
  return all;
}

// Whether the file system of the scratch folders takes user attributes and
// ACLs; the reason to skip otherwise.
std::string no_acls() {
  const std::string dir = scratch_dir();
  write_text(dir + "/probe", "");
  if (!set_attribute(dir + "/probe", "user.probe", "1"))
    return "the file system refuses extended attributes";
  if (!set_attribute(dir + "/probe", "system.posix_acl_access",
                     acl({{0x01, 6}, {0x02, 6, 1234}, {0x04, 0}, {0x10, 6}, {0x20, 0}})))
    return "the file system refuses ACLs";
  return "";
}

// Runs a program (first of `args`) in `cwd` as the user nobody.
ProgramRun run_as_nobody(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups"};
  all.insert(all.end(), args.begin(), args.end());
  return run_program(kSetpriv, all, "", cwd);
}

// The shell command `script` run in `cwd`, "$@" being `args` (program first).
ProgramRun run_sh(const std::string& script, const std::vector<std::string>& args,
                  const std::string& cwd) {
  std::vector<std::string> sh = {"-c", script, "sh"};
  sh.insert(sh.end(), args.begin(), args.end());
  return run_program("/bin/sh", sh, "", cwd);
}

// A tmpfs of `inodes` inodes mounted on a scratch folder, unmounted at the
// end; `dir` is empty where it cannot be mounted (or for no inodes).
struct SmallTmpfs {
  std::string dir;
  explicit SmallTmpfs(int inodes) {
    if (inodes == 0) return;
    const std::string at = scratch_dir();
    const std::string options = "nr_inodes=" + std::to_string(inodes) + ",mode=0755";
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0) dir = at;
  }
  ~SmallTmpfs() {
    if (!dir.empty()) umount2(dir.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
};

// A temporary file that cannot be made for want of descriptors, inodes or
// room for the old file's attributes is a failure to open the output, and
// the target stays as it was: written in place, a run cut short by the file
// size limit would leave a part.
TEST(OutputRights, ATemporaryFileThatCannotBeMadeLeavesTheTarget) {
  // Writes fail at once; with four descriptors (a runner may leave the
  // fourth open) the folder of the output takes the last one.
  const std::string cut = "trap '' XFSZ; ulimit -f 0; ";
  const std::string few = cut + "exec 3>&-; ulimit -n 4; exec \"$@\"";
  enum Short { kDescriptors, kInodes, kAttributeRoom };
  struct Case {
    std::string what;
    std::vector<std::string> args;
    Short lacking;
  };
  const std::vector<Case> cases = {
      {"patterns, few descriptors",
       {kVelspar, "-tf", "-s1", "-m1", kAssembly, "out.txt"},
       kDescriptors},
      {"-P, few descriptors",
       {kVelspar, "-tf", "-s1", "-m1", "-Pout.txt", kAssembly},
       kDescriptors},
      {"vsppsp, few descriptors", {kVsppsp, "-gi", "-c3", kAssembly, "out.txt"}, kDescriptors},
      {"patterns, no inode", {kVelspar, "-tf", "-s1", "-m1", kAssembly, "out.txt"}, kInodes},
      {"vsppsp, no inode", {kVsppsp, "-gi", kAssembly, "out.txt"}, kInodes},
      {"patterns, no room for an attribute",
       {kVelspar, "-tf", "-s1", "-m1", kAssembly, "out.txt"},
       kAttributeRoom},
  };
  // A tmpfs charges an inode and a user attribute to one budget: with four
  // inodes, after the folder, the target and its attribute there is room
  // for the temporary file, not for its copy of the attribute.
  const std::string big(600, 'a');
  for (const Case& c : cases) {
    SmallTmpfs fs(c.lacking == kInodes ? 3 : c.lacking == kAttributeRoom ? 4 : 0);
    if (c.lacking != kDescriptors && fs.dir.empty()) {
      std::printf("skipped \"%s\": no tmpfs can be mounted here\n", c.what.c_str());
      continue;
    }
    const std::string dir = c.lacking == kDescriptors ? scratch_dir() : fs.dir;
    const std::string target = dir + "/out.txt";
    write_text(target, "earlier\n");
    std::set<std::string> names = {"out.txt"};
    if (c.lacking == kInodes) {
      write_text(dir + "/full", "");
      names.insert("full");
      ASSERT_LT(open((dir + "/probe").c_str(), O_WRONLY | O_CREAT, 0666), 0) << "inodes left";
    }
    if (c.lacking == kAttributeRoom && !set_attribute(target, "user.big", big)) {
      std::printf("skipped \"%s\": the tmpfs takes no user attribute\n", c.what.c_str());
      continue;
    }
    const ProgramRun run =
        run_sh(c.lacking == kDescriptors ? few : cut + "exec \"$@\"", c.args, dir);
    EXPECT_EQ(run.status, 2) << c.what << "\n" << run.err;
    EXPECT_TRUE(ends_with(run.err, ": cannot open file out.txt\n")) << c.what << "\n" << run.err;
    EXPECT_EQ(read_file(target), "earlier\n") << c.what;
    EXPECT_EQ(listing(dir), names) << c.what;
    if (c.lacking == kAttributeRoom) {
      EXPECT_EQ(attributes(target), (std::map<std::string, std::string>{{"user.big", big}}));
    }
  }
}

// A replaced file has the ACL and the extended attributes of the one it
// replaces, and no other: not a default ACL of its folder the old file did
// not have, never a file capability. The group stays shut out where the
// ACL shut it out, and a named user keeps the right to write.
TEST(OutputRights, AReplacedFileKeepsItsAclAndAttributes) {
  if (const std::string why = no_acls(); !why.empty()) GTEST_SKIP() << why;
  const std::string full = run_program(kVelspar, {kTrains, "-"}).out;
  const std::string kAccess = "system.posix_acl_access";
  const std::string shut = acl({{0x01, 6}, {0x02, 6, 1234}, {0x04, 0}, {0x10, 6}, {0x20, 0}});
  const std::string named = acl({{0x01, 6}, {0x02, 6, 1234}, {0x04, 4}, {0x10, 6}, {0x20, 4}});
  struct Case {
    std::string what;
    mode_t mode;
    std::map<std::string, std::string> set, expected;  // attributes of the old file, the new one
    std::string folder_default;                        // an ACL of the folder, when set
  };
  const std::vector<Case> cases = {
      {"group shut out by the ACL", 0660, {{kAccess, shut}}, {{kAccess, shut}}, ""},
      {"named user may write, others read", 0664, {{kAccess, named}}, {{kAccess, named}}, ""},
      {"user attributes",
       0640,
       {{"user.origin", "lab 3"}, {"user.empty", ""}},
       {{"user.origin", "lab 3"}, {"user.empty", ""}},
       ""},
      {"file capability dropped",
       0755,
       {{"security.capability",
         std::string("\x01\x00\x00\x02\x00\x10\x00\x00", 8) + std::string(12, '\0')},
        {"user.origin", "lab 3"}},
       {{"user.origin", "lab 3"}},
       ""},
      {"no ACL in a folder with a default ACL",
       0640,
       {},
       {},
       acl({{0x01, 6}, {0x02, 6, 1234}, {0x04, 6}, {0x10, 6}, {0x20, 6}})},
      {"an ACL in a folder with another default ACL",
       0660,
       {{kAccess, shut}},
       {{kAccess, shut}},
       acl({{0x01, 6}, {0x04, 6}, {0x20, 6}})},
  };
  for (const Case& c : cases) {
    const std::string dir = scratch_dir(), target = dir + "/h";
    write_text(target, "earlier\n");
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0) << c.what;
    bool refused = false;
    for (const auto& [name, value] : c.set) refused |= !set_attribute(target, name, value);
    if (refused) {
      std::printf("skipped \"%s\": an attribute cannot be set here\n", c.what.c_str());
      continue;
    }
    if (!c.folder_default.empty()) {
      ASSERT_TRUE(set_attribute(dir, "system.posix_acl_default", c.folder_default)) << c.what;
    }
    const ino_t before = inode_of(target);
    const ProgramRun run = run_program(kVelspar, {kTrains, "h"}, "", dir);
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
    EXPECT_EQ(read_file(target), full) << c.what;
    EXPECT_NE(inode_of(target), before) << c.what;  // replaced
    EXPECT_EQ(mode_of(target), c.mode) << c.what;
    EXPECT_EQ(attributes(target), c.expected) << c.what;
  }
}

// An attribute the process cannot copy (a user attribute of a file it may
// write but not read) makes the target written in place, with what it has.
TEST(OutputRights, AnAttributeThatCannotBeCopiedKeepsTheTargetInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "another user takes root";
  if (access(kSetpriv.c_str(), X_OK) != 0) GTEST_SKIP() << "no setpriv";
  if (const std::string why = no_acls(); !why.empty()) GTEST_SKIP() << why;
  const std::string full = run_program(kVelspar, {kTrains, "-"}).out;
  const std::string dir = scratch_dir(), target = dir + "/h";
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  write_text(target, "earlier\n");
  ASSERT_EQ(chmod(target.c_str(), 0662), 0);
  ASSERT_TRUE(set_attribute(target, "user.origin", "lab 3"));
  const ino_t before = inode_of(target);
  const ProgramRun run = run_as_nobody({kVelspar, kTrains, "h"}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(target), full);
  EXPECT_EQ(inode_of(target), before);  // written in place
  EXPECT_EQ(mode_of(target), 0662u);
  EXPECT_EQ(attributes(target), (std::map<std::string, std::string>{{"user.origin", "lab 3"}}));
  EXPECT_EQ(listing(dir), std::set<std::string>{"h"});
}

// A new output gets the permissions and ACL that a shell's redirection
// gives a new file in its folder: the folder's default ACL decides, not
// the program.
TEST(OutputRights, ANewFileGetsWhatARedirectionWouldGive) {
  if (const std::string why = no_acls(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    std::string what;
    std::string folder_default;
  };
  const std::vector<Case> cases = {
      {"others get nothing", acl({{0x01, 6}, {0x04, 6}, {0x20, 0}})},
      {"a named user may write",
       acl({{0x01, 6}, {0x02, 6, 1234}, {0x04, 4}, {0x10, 6}, {0x20, 0}})},
  };
  const mode_t mask = umask(022);
  for (const Case& c : cases) {
    const std::string dir = scratch_dir();
    ASSERT_TRUE(set_attribute(dir, "system.posix_acl_default", c.folder_default)) << c.what;
    const int fd = open((dir + "/shell").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0) << c.what;
    close(fd);
    const ProgramRun run = run_program(kVelspar, {kTrains, "new"}, "", dir);
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
    EXPECT_EQ(mode_of(dir + "/new"), mode_of(dir + "/shell")) << c.what;
    EXPECT_EQ(attributes(dir + "/new"), attributes(dir + "/shell")) << c.what;
  }
  umask(mask);
}

// In a sticky folder a file of another user, which the caller may write
// but not rename over, is written in place, so the run succeeds; a file
// of the caller's own is replaced. (A file of a third user there is
// refused: see the table of shared folders.)
TEST(OutputRights, AStickyFolderWritesOtherUsersFilesInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "another user takes root";
  if (access(kSetpriv.c_str(), X_OK) != 0) GTEST_SKIP() << "no setpriv";
  struct Case {
    std::vector<std::string> args;  // program first, writing "out.txt"
    uid_t owner;                    // of the target
    uid_t folder_owner;
    bool in_place;
  };
  const uid_t nobody = 65534;
  const std::vector<Case> cases = {
      {{kVelspar, kTrains, "out.txt"}, 0, 0, true},
      {{kVelspar, "-Pout.txt", kTrains}, 0, 0, true},
      {{kVsppsp, "-gi", kTrains, "out.txt"}, 0, 0, true},
      {{kVelspar, kTrains, "out.txt"}, nobody, 0, false},
      {{kVsppsp, "-gi", kTrains, "out.txt"}, nobody, nobody, false},
  };
  for (const Case& c : cases) {
    const std::string what = joined(c.args) + " owner " + std::to_string(c.owner) + " folder " +
                             std::to_string(c.folder_owner);
    const std::string fresh = scratch_dir();
    ASSERT_EQ(run_program(c.args[0], {c.args.begin() + 1, c.args.end()}, "", fresh).status, 0);
    const std::string dir = scratch_dir(), target = dir + "/out.txt";
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    ASSERT_EQ(chown(dir.c_str(), c.folder_owner, 0), 0);
    write_text(target, "earlier\n");
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chown(target.c_str(), c.owner, c.owner), 0);  // in its owner's group
    const ino_t before = inode_of(target);
    const ProgramRun run = run_as_nobody(c.args, dir);
    EXPECT_EQ(run.status, 0) << what << "\n" << run.err;
    EXPECT_EQ(read_file(target), read_file(fresh + "/out.txt")) << what;
    EXPECT_EQ(inode_of(target) == before, c.in_place) << what;
    EXPECT_EQ(listing(dir), std::set<std::string>{"out.txt"}) << what;
  }
}

}  // namespace
