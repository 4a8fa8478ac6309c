// Names of the process's own descriptors: which names stand for one, and
// the streams through a duplicate of it.
#include "foundation/fdname.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "file_text.h"

namespace {

std::string scratch() {
  char tmpl[] = "/tmp/vsp-fdname-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  return dir ? dir : "/tmp";
}

// An open descriptor on a file whose path is itself reached through a link,
// so that following the descriptor's entry would lead away from it.
struct OpenFile {
  std::string dir = scratch();
  int fd = -1;
  OpenFile() {
    const std::string path = dir + "/f.txt";
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(symlink("/dev/stdout", (dir + "/out").c_str()), 0);
    EXPECT_EQ(symlink("out", (dir + "/rel").c_str()), 0);
    EXPECT_EQ(symlink("/proc/self/fd", (dir + "/fds").c_str()), 0);
    EXPECT_EQ(symlink("f.txt", (dir + "/plain").c_str()), 0);
  }
  ~OpenFile() { close(fd); }
};

TEST(FdName, NamesThatStandForADescriptor) {
  OpenFile f;
  ASSERT_GE(f.fd, 0);
  const std::string n = std::to_string(f.fd);
  const std::string pid = std::to_string(getpid());
  const struct {
    std::string name;
    int fd;
  } cases[] = {
      {"/dev/stdin", 0},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/" + n, f.fd},
      {"/proc/self/fd/" + n, f.fd},
      {"/proc/thread-self/fd/" + n, f.fd},
      {"/proc/" + pid + "/fd/" + n, f.fd},
      {"/proc/" + pid + "/task/" + pid + "/fd/" + n, f.fd},
      {"/dev/fd/../fd/" + n, f.fd},
      {"/dev/fd/987", 987},  // not open: still its name
      {f.dir + "/out", 1},   // links that lead there
      {f.dir + "/rel", 1},
      {f.dir + "/fds/" + n, f.fd},
      // Not a descriptor of this process, or not a descriptor at all.
      {"/dev/fd/01", -1},
      {"/dev/fd/x", -1},
      {"/dev/fd/99999999999", -1},
      {"/dev/fd/", -1},
      {"/proc/self/fd", -1},
      {"/proc/self/fdinfo/" + n, -1},
      {"/proc/1/fd/1", getpid() == 1 ? 1 : -1},
      {"/dev/null", -1},
      {f.dir + "/f.txt", -1},
      {f.dir + "/plain", -1},
      {f.dir + "/missing", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(fdn_number(c.name.c_str()), c.fd) << c.name;
}

TEST(FdName, RelativeNamesResolveFromTheWorkingFolder) {
  char* cwd = getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  ASSERT_EQ(chdir("/dev"), 0);
  EXPECT_EQ(fdn_number("fd/2"), 2);
  EXPECT_EQ(fdn_number("stdout"), 1);
  ASSERT_EQ(chdir("/proc/self/fd"), 0);
  EXPECT_EQ(fdn_number("2"), 2);
  EXPECT_EQ(chdir(cwd), 0);
  std::free(cwd);
}

TEST(FdName, AStreamWritesWithTheDescriptorsModeAndPosition) {
  const std::string path = scratch() + "/log";
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("LOG\n", f);
    std::fclose(f);
  }
  const int appending = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appending, 0);
  lseek(appending, 0, SEEK_SET);
  FILE* out = fdn_stream(appending, FdnWrite);
  ASSERT_NE(out, nullptr);
  std::fputs("more\n", out);
  EXPECT_EQ(std::fclose(out), 0);
  EXPECT_EQ(file_text(path), "LOG\nmore\n");  // appended, nothing truncated
  EXPECT_NE(fcntl(appending, F_GETFD), -1);   // the descriptor stays open
  close(appending);

  const int positioned = open(path.c_str(), O_RDWR);
  ASSERT_GE(positioned, 0);
  lseek(positioned, 4, SEEK_SET);
  out = fdn_stream(positioned, FdnWrite);
  ASSERT_NE(out, nullptr);
  std::fputs("MORE\n", out);
  EXPECT_EQ(std::fclose(out), 0);
  EXPECT_EQ(file_text(path), "LOG\nMORE\n");
  EXPECT_EQ(lseek(positioned, 0, SEEK_CUR), 9);  // the position is shared

  lseek(positioned, 4, SEEK_SET);
  FILE* in = fdn_stream(positioned, FdnRead);
  ASSERT_NE(in, nullptr);
  char line[16] = {};
  ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
  EXPECT_STREQ(line, "MORE\n");  // read from the descriptor's position on
  EXPECT_EQ(std::fclose(in), 0);
  close(positioned);
}

// A descriptor that cannot move data the way asked opens nothing, so that
// its failure comes at the opening rather than at the first read or write;
// one open both ways opens either way. The descriptor itself stays open.
TEST(FdName, OnlyADescriptorOpenInTheDirectionGivesAStream) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const int both = open("/dev/null", O_RDWR);
  const int path_only = open("/dev/null", O_PATH);
  const int closed = open("/dev/null", O_RDONLY);
  ASSERT_GE(both, 0);
  ASSERT_GE(path_only, 0);
  ASSERT_GE(closed, 0);
  close(closed);
  struct Case {
    const char* what;
    int fd, direction;
    bool opens;
  };
  const Case cases[] = {
      {"read end, writing", p[0], FdnWrite, false},
      {"write end, reading", p[1], FdnRead, false},
      {"read end, reading", p[0], FdnRead, true},
      {"write end, writing", p[1], FdnWrite, true},
      {"both ways, reading", both, FdnRead, true},
      {"both ways, writing", both, FdnWrite, true},
      {"path only, reading", path_only, FdnRead, false},
      {"path only, writing", path_only, FdnWrite, false},
      {"closed, reading", closed, FdnRead, false},
      {"closed, writing", closed, FdnWrite, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fdn_opento(c.fd, c.direction), c.opens) << c.what;
    FILE* f = fdn_stream(c.fd, c.direction);
    EXPECT_EQ(f != nullptr, c.opens) << c.what;
    if (f) std::fclose(f);
  }
  for (int fd : {p[0], p[1], both, path_only}) {
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << fd;
    close(fd);
  }
}

}  // namespace
