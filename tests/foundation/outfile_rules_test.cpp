// Output files: a replacement reaches the disk before it is renamed, the
// module's limit on pending replacements, and the link walks' limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_text.h"
#include "foundation/fdname.h"
#include "foundation/outfile.h"

namespace {

std::string scratch() {
  char tmpl[] = "/tmp/vsp-outrules-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  return dir ? dir : "/tmp";
}

void put(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

ino_t inode_of(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// Whether some data of the file still waits in memory for the disk to be
// chosen (an extent the file system reports as delayed allocation); -1
// where the file system reports no extents.
int waits_for_disk(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  std::vector<char> buf(sizeof(fiemap) + 64 * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(buf.data());
  map->fm_length = ~0ULL;
  map->fm_extent_count = 64;
  const int rc = ioctl(fd, FS_IOC_FIEMAP, map);
  close(fd);
  if (rc != 0) return -1;
  for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
    if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_DELALLOC) return 1;
  return 0;
}

// A chain of `links` symbolic links in `dir` ending at `end`: l<links> ->
// ... -> l1 -> `end`. Returns the first link's path.
std::string chain(const std::string& dir, int links, const std::string& end) {
  std::string next = end;
  for (int i = 1; i <= links; ++i) {
    std::string name = "l";
    name += std::to_string(i);
    EXPECT_EQ(symlinkat(next.c_str(), AT_FDCWD, (dir + "/" + name).c_str()), 0) << name;
    next = name;
  }
  return dir + "/" + next;
}

// The replacing file is written to the disk before it takes the target's
// name: a crash shortly after the run leaves the new contents, not an
// empty file. Unsynced, a file system with delayed allocation has chosen
// no place on the disk for them yet.
TEST(OutFileRules, AReplacementIsOnTheDiskWhenItIsInPlace) {
  const std::string probe = scratch() + "/probe";
  put(probe, std::string(40000, 'x'));
  if (waits_for_disk(probe) != 1)
    GTEST_SKIP() << "the file system shows no delayed allocation of a new file";
  const std::string text(40000, 'n');
  for (const bool existing : {false, true}) {
    const std::string dir = scratch(), target = dir + "/out.txt";
    if (existing) put(target, "earlier\n");
    FILE* f = ofl_open(target.c_str());
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    ASSERT_EQ(std::fclose(f), 0);
    ASSERT_EQ(ofl_keep(target.c_str()), 0);
    EXPECT_EQ(file_text(target), text) << existing;
    EXPECT_EQ(waits_for_disk(target), 0) << (existing ? "an existing target" : "a new target");
  }
}

// The module holds 16 replacements between two discards or commits; one
// more is a failure to open, not an output silently written in place.
TEST(OutFileRules, AnOutputPastThePendingLimitCannotBeOpened) {
  ofl_discard();
  const std::string dir = scratch();
  std::vector<std::string> names;
  for (int i = 0; i <= 16; ++i) names.push_back(dir + "/out" + std::to_string(i));
  put(names[16], "earlier\n");
  for (int i = 0; i < 16; ++i) {
    FILE* f = ofl_open(names[i].c_str());
    EXPECT_NE(f, nullptr) << i;
    if (f) std::fclose(f);
  }
  FILE* past = ofl_open(names[16].c_str());
  EXPECT_EQ(past, nullptr);
  if (past) std::fclose(past);
  EXPECT_EQ(file_text(names[16]), "earlier\n");
  ofl_discard();
  FILE* again = ofl_open(names[16].c_str());  // room again
  EXPECT_NE(again, nullptr);
  if (again) std::fclose(again);
  ofl_discard();
}

// The walks follow as many links as the kernel does, 40, and no more: the
// output's file at the end of 40 links is replaced, 41 links cannot be
// opened; a descriptor named through 40 links is that descriptor.
TEST(OutFileRules, LinkWalksFollowFortyLinks) {
  struct Case {
    int links;
    bool opened;
  };
  for (const Case c : {Case{39, true}, Case{40, true}, Case{41, false}}) {
    const std::string dir = scratch(), file = dir + "/file";
    put(file, "earlier\n");
    const ino_t before = inode_of(file);
    const std::string name = chain(dir, c.links, "file");
    FILE* f = ofl_open(name.c_str());
    EXPECT_EQ(f != nullptr, c.opened) << c.links;
    if (!f) continue;
    std::fputs("new\n", f);
    std::fclose(f);
    EXPECT_EQ(ofl_keep(name.c_str()), 0) << c.links;
    EXPECT_EQ(file_text(file), "new\n") << c.links;
    EXPECT_NE(inode_of(file), before) << c.links << " links: replaced";
  }
  // /dev/stdout is one link of the walk to /proc/self/fd/1.
  for (const Case c : {Case{39, true}, Case{40, false}}) {
    const std::string name = chain(scratch(), c.links, "/dev/stdout");
    EXPECT_EQ(fdn_number(name.c_str()), c.opened ? 1 : -1) << c.links + 1 << " links";
  }
}

// A link in a world-writable sticky folder owned by neither the process
// nor the folder's owner is not followed, by either walk; one of the
// process's own, or one in a folder that is only group-writable, is.
TEST(OutFileRules, LinksPlantedInASharedStickyFolderAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link another owner takes root";
  struct Case {
    mode_t folder_mode;
    uid_t link_owner;
    bool followed;
  };
  const Case cases[] = {
      {01777, 1234, false}, {01777, 0, true}, {01775, 1234, true}, {0777, 1234, true}};
  for (const Case& c : cases) {
    const std::string dir = scratch(), file = dir + "/file";
    const std::string what = std::to_string(c.folder_mode) + " " + std::to_string(c.link_owner);
    put(file, "earlier\n");
    ASSERT_EQ(chmod(dir.c_str(), c.folder_mode), 0);
    for (const std::string& end : {std::string("file"), std::string("/dev/stdout")}) {
      const std::string link = dir + (end == "file" ? "/out" : "/std");
      ASSERT_EQ(symlink(end.c_str(), link.c_str()), 0);
      ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    }
    // A link to a folder, on the way to the file.
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    put(dir + "/sub/file", "earlier\n");
    ASSERT_EQ(symlink("sub", (dir + "/way").c_str()), 0);
    ASSERT_EQ(lchown((dir + "/way").c_str(), c.link_owner, c.link_owner), 0);
    EXPECT_EQ(fdn_refused(dir + "/out"), !c.followed) << what;
    EXPECT_EQ(fdn_refused(dir + "/way/file"), !c.followed) << what;
    EXPECT_EQ(fdn_number((dir + "/std").c_str()), c.followed ? 1 : -1) << what;
    for (const std::string& name : {dir + "/out", dir + "/way/file"}) {
      FILE* f = ofl_open(name.c_str());
      EXPECT_EQ(f != nullptr, c.followed) << what << " " << name;
      if (f) std::fclose(f);
      ofl_discard();
    }
    EXPECT_EQ(file_text(file), "earlier\n") << what;
    EXPECT_EQ(file_text(dir + "/sub/file"), "earlier\n") << what;
  }
}

}  // namespace
