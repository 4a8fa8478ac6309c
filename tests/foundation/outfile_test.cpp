// Output files replaced once written whole: what keep, commit and discard
// leave behind, the temporary names, which names are opened directly, and
// when two names are one file.
#include "foundation/outfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "file_text.h"

namespace {

// mkdtemp writes the chosen name into its argument, which therefore has to be a writable array. A
// fresh folder per test lets the listings be compared exactly.
std::string scratch() {
  char tmpl[] = "/tmp/vsp-outfile-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  return dir ? dir : "/tmp";
}

// Names with a leading dot are skipped, which drops the folder's own entries. Temporary output
// files do show up, since the tests count them. A folder that cannot be opened gives an empty set.
std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// ASSERT_NE needs a function that returns void, and on failure it leaves this helper but not the
// test that called it.
void put(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  std::fclose(f);
}

// One target exists beforehand and one does not, so the commit has to replace the first and create
// the second. Both streams are closed first, so that their buffered text is in the temporary files
// when these are renamed.
TEST(OutFile, TargetsChangeOnlyOnCommit) {
  const std::string dir = scratch();
  const std::string a = dir + "/a.txt", b = dir + "/b.txt";
  put(a, "old a\n");
  FILE* fa = ofl_open(a.c_str());
  FILE* fb = ofl_open(b.c_str());
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  std::fputs("new a\n", fa);
  std::fputs("new b\n", fb);
  EXPECT_EQ(std::fclose(fa), 0);
  EXPECT_EQ(std::fclose(fb), 0);
  EXPECT_EQ(file_text(a), "old a\n");  // closing is not committing
  EXPECT_EQ(listing(dir).size(), 3u);  // a.txt and two temporary files
  const char* failed = nullptr;
  EXPECT_EQ(ofl_commit(&failed), 0);
  // The failure pointer keeps its null if each rename succeeds.
  EXPECT_EQ(failed, nullptr);
  EXPECT_EQ(file_text(a), "new a\n");
  EXPECT_EQ(file_text(b), "new b\n");
  EXPECT_EQ(listing(dir), (std::set<std::string>{"a.txt", "b.txt"}));
}

TEST(OutFile, DiscardLeavesTheTargetsAndAFailedRenameItsFile) {
  const std::string dir = scratch();
  const std::string a = dir + "/a.txt", b = dir + "/b.txt", c = dir + "/c.txt";
  put(a, "old a\n");
  FILE* fa = ofl_open(a.c_str());
  ASSERT_NE(fa, nullptr);
  std::fclose(fa);
  ofl_discard();
  EXPECT_EQ(file_text(a), "old a\n");
  EXPECT_EQ(listing(dir), (std::set<std::string>{"a.txt"}));

  // b becomes a folder before the commit: its rename fails, its finished
  // file stays beside it, and c, opened after it, is not put in place.
  FILE* fb = ofl_open(b.c_str());
  FILE* fc = ofl_open(c.c_str());
  ASSERT_NE(fb, nullptr);
  ASSERT_NE(fc, nullptr);
  std::fclose(fb);
  std::fclose(fc);
  ASSERT_EQ(mkdir(b.c_str(), 0700), 0);
  const char* failed = nullptr;
  EXPECT_NE(ofl_commit(&failed), 0);
  EXPECT_STREQ(failed, b.c_str());
  std::set<std::string> names = listing(dir);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names.erase("a.txt") + names.erase("b.txt"), 2u);
  EXPECT_EQ(names.begin()->substr(0, 9), "b.txt.tmp");
  EXPECT_EQ(ofl_commit(&failed), 0);  // nothing pending any more
}

TEST(OutFile, KeepPutsOneOutputInPlaceAndAFailedRenameKeepsItsFile) {
  const std::string dir = scratch();
  const std::string a = dir + "/a.txt", b = dir + "/b.txt";
  put(a, "old a\n");
  FILE* fa = ofl_open(a.c_str());
  FILE* fb = ofl_open(b.c_str());
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  std::fputs("new a\n", fa);
  std::fclose(fa);
  EXPECT_EQ(ofl_keep(a.c_str()), 0);
  EXPECT_EQ(file_text(a), "new a\n");
  EXPECT_EQ(listing(dir).size(), 2u);  // a.txt and the temporary file of b.txt
  EXPECT_EQ(ofl_keep(a.c_str()), 0);   // in place already
  std::fclose(fb);
  ASSERT_EQ(mkdir(b.c_str(), 0700), 0);
  EXPECT_NE(ofl_keep(b.c_str()), 0);
  EXPECT_EQ(listing(dir).size(), 3u);  // the finished file of b.txt stays
  const char* failed = nullptr;
  EXPECT_EQ(ofl_commit(&failed), 0);  // nothing pending any more
  EXPECT_EQ(file_text(a), "new a\n");
}

// Whatever the target's name, the temporary name fits beside it: the
// target's name cut short where needed, never inside a character.
TEST(OutFile, TemporaryNamesFitTheFolder) {
  std::string umlauts;
  for (int i = 0; i < 125; ++i) umlauts += "\xc3\xa4";
  struct Case {
    std::string name;
    std::string prefix;  // of the temporary name, before ".tmp"
  };
  const Case cases[] = {
      {"a.txt", "a.txt"},
      {std::string(245, 'p'), std::string(245, 'p')},
      {std::string(246, 'p'), std::string(245, 'p')},
      {std::string(255, 'p'), std::string(245, 'p')},
      {umlauts, umlauts.substr(0, 244)},
  };
  for (const Case& c : cases) {
    const std::string dir = scratch();
    FILE* f = ofl_open((dir + "/" + c.name).c_str());
    ASSERT_NE(f, nullptr) << c.name.size();
    std::fclose(f);
    const std::set<std::string> names = listing(dir);
    ASSERT_EQ(names.size(), 1u) << c.name.size();
    const std::string tmp = *names.begin();
    EXPECT_EQ(tmp.size(), c.prefix.size() + 10) << c.name.size();
    EXPECT_EQ(tmp.substr(0, c.prefix.size() + 4), c.prefix + ".tmp") << c.name.size();
    ofl_discard();
    EXPECT_TRUE(listing(dir).empty());
  }
}

// A replaced file drops the set-ID bits; a file with a second link and
// the names of the process's descriptors are opened directly.
TEST(OutFile, SetIdBitsAreDroppedAndLinkedFilesOpenedDirectly) {
  const std::string dir = scratch();
  const std::string a = dir + "/a.txt", h = dir + "/h.txt";
  put(a, "old\n");
  ASSERT_EQ(chmod(a.c_str(), 06750), 0);
  FILE* f = ofl_open(a.c_str());
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(ofl_keep(a.c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  ASSERT_EQ(::link(a.c_str(), h.c_str()), 0);
  f = ofl_open(h.c_str());
  ASSERT_NE(f, nullptr);
  std::fputs("new\n", f);
  std::fclose(f);
  EXPECT_EQ(listing(dir), (std::set<std::string>{"a.txt", "h.txt"}));  // no temporary file
  EXPECT_EQ(file_text(a), "new\n");
}

// Replacing by rename would put a regular file where the device or the link stood, so such names
// are written through directly and leave nothing to commit.
TEST(OutFile, DevicesAndStreamNamesAreOpenedDirectly) {
  const std::string dir = scratch();
  const std::string link = dir + "/null";
  ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
  for (const std::string& name : {std::string("/dev/null"), link}) {
    FILE* f = ofl_open(name.c_str());
    ASSERT_NE(f, nullptr) << name;
    std::fclose(f);
  }
  EXPECT_EQ(listing(dir), (std::set<std::string>{"null"}));  // no temporary file
  const char* failed = nullptr;
  EXPECT_EQ(ofl_commit(&failed), 0);
  struct stat st;
  // lstat examines the link itself; stat would follow it to the device and could not show that the
  // link survived.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ofl_open((dir + "/missing/x.txt").c_str()), nullptr);
}

// A name of one of the process's descriptors writes through it, appending
// where it appends; no temporary file stands in for it.
TEST(OutFile, DescriptorNamesWriteThroughTheDescriptor) {
  const std::string dir = scratch();
  const std::string log = dir + "/log";
  put(log, "LOG\n");
  const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  for (const std::string& name :
       {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd)}) {
    FILE* f = ofl_open(name.c_str());
    ASSERT_NE(f, nullptr) << name;
    std::fputs("line\n", f);
    EXPECT_EQ(std::fclose(f), 0) << name;
    EXPECT_EQ(ofl_keep(name.c_str()), 0) << name;
  }
  EXPECT_EQ(file_text(log), "LOG\nline\nline\n");
  EXPECT_EQ(listing(dir), (std::set<std::string>{"log"}));
  close(fd);
  EXPECT_EQ(ofl_open(("/dev/fd/" + std::to_string(fd)).c_str()), nullptr);
}

// Comparing names is not enough: a symbolic link, a hard link and a path with "/./" all lead to
// the same file here. A device does not count as the same file even under an identical name, and
// neither does a target that does not exist yet.
TEST(OutFile, SameFileThroughLinksOnlyForRegularFiles) {
  const std::string dir = scratch();
  const std::string a = dir + "/a.txt", b = dir + "/b.txt";
  put(a, "a\n");
  put(b, "b\n");
  // The relative link target is resolved from the folder that holds the link.
  ASSERT_EQ(symlink("a.txt", (dir + "/s.txt").c_str()), 0);
  ASSERT_EQ(::link(a.c_str(), (dir + "/h.txt").c_str()), 0);
  struct Case {
    std::string in, out;
    int same;
  };
  const Case cases[] = {
      {a, a, 1},
      {a, dir + "/s.txt", 1},
      {dir + "/h.txt", dir + "/s.txt", 1},
      {dir + "/./a.txt", a, 1},
      {a, b, 0},
      {a, dir + "/new.txt", 0},  // does not exist
      {"/dev/null", "/dev/null", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ofl_samefile(c.in.c_str(), c.out.c_str()), c.same) << c.in << " " << c.out;
  // A null name on either side counts as different.
  EXPECT_EQ(ofl_samefile(nullptr, a.c_str()), 0);
  EXPECT_EQ(ofl_samefile(a.c_str(), nullptr), 0);
}

}  // namespace
