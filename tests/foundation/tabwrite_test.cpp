// Table writer: outputs by name, standard streams, close status, characters.
#include "foundation/tabwrite.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "file_text.h"

namespace {

// Giving neither a stream nor a name is a valid choice of no output, not a failure: the open
// returns 0 while the stream stays null, so padding and closing have to cope with a null stream.
TEST(TabWrite, MissingNameMeansNoOutput) {
  TabWrite* twr = twr_create();
  ASSERT_NE(twr, nullptr);
  EXPECT_EQ(twr_open(twr, nullptr, nullptr), 0);
  EXPECT_EQ(twr->stream, nullptr);
  EXPECT_STREQ(twr->name, "<null>");
  twr_pad(twr, 5);  // dropped
  EXPECT_EQ(twr_close(twr), 0);
  EXPECT_EQ(twr_delete(twr, TwrCloseStream), 0);
}

TEST(TabWrite, FileOutputAndPad) {
  std::string path = testing::TempDir() + "tabwrite_file.txt";
  TabWrite* twr = twr_create();
  ASSERT_EQ(twr_open(twr, nullptr, path.c_str()), 0);
  EXPECT_STREQ(twr->name, path.c_str());
  std::fputc('a', twr->stream);
  twr_pad(twr, 3);
  twr_pad(twr, 0);
  // Padding repeats the field separator, a space by default, so changing only that character turns
  // the next two pads into ";;". The zeros leave the other characters as they are.
  twr_chars(twr, 0, ';', 0, 0);
  twr_pad(twr, 2);
  std::fputc('b', twr->stream);
  EXPECT_EQ(twr_delete(twr, TwrCloseStream), 0);
  EXPECT_EQ(file_text(path), "a   ;;b");
  std::remove(path.c_str());
}

TEST(TabWrite, FailedOpenNamesTheFile) {
  TabWrite* twr = twr_create();
  EXPECT_EQ(twr_open(twr, nullptr, "/nonexistent/dir/out.txt"), -2);
  EXPECT_STREQ(twr->name, "/nonexistent/dir/out.txt");
  EXPECT_EQ(twr->stream, nullptr);
  EXPECT_EQ(twr_delete(twr, TwrCloseStream), 0);
}

TEST(TabWrite, WriteErrorIsReportedOnClose) {
  TabWrite* twr = twr_create();
  // This device opens normally but refuses every write for lack of space, so the error surfaces
  // only once the buffer is flushed.
  ASSERT_EQ(twr_open(twr, nullptr, "/dev/full"), 0);
  std::fputs("spectrum", twr->stream);  // buffered; fails when flushed
  EXPECT_NE(twr_close(twr), 0);
  EXPECT_EQ(twr->stream, nullptr);
  // The failed close has still detached the stream, which lets the same writer open again; this
  // time the delete has to pass the error on.
  ASSERT_EQ(twr_open(twr, nullptr, "/dev/full"), 0);
  std::fputs("spectrum", twr->stream);
  EXPECT_NE(twr_delete(twr, TwrCloseStream), 0);
}

TEST(TabWrite, StandardStreamsAreFlushedNeverClosed) {
  // In a child whose standard output is a pipe: write through a writer on
  // standard output, delete it with closing, then write to stdout again.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The child inherits unflushed stdio buffers; text left in them would be written to the pipe as
  // well and spoil the expected "xy".
  std::fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    close(fds[1]);
    TabWrite* twr = twr_create();
    int ok = twr_open(twr, nullptr, "") == 0 && twr->stream == stdout &&
             std::string(twr->name) == "<stdout>";
    std::fputs("x", twr->stream);
    ok = ok && twr_delete(twr, TwrCloseStream) == 0;
    TabWrite* err = twr_create();
    ok = ok && twr_open(err, stderr, nullptr) == 0 && std::string(err->name) == "<stderr>";
    ok = ok && twr_delete(err, TwrCloseStream) == 0;
    ok = ok && std::fputs("y", stdout) >= 0 && std::fflush(stdout) == 0;
    // Leaves at once, so the child neither runs the remaining tests nor flushes inherited buffers.
    _exit(ok ? 0 : 1);
  }
  // While the parent holds a write end, the read loop below would never see the end of the pipe.
  close(fds[1]);
  std::string out;
  char buf[64];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(out, "xy");  // "x" was flushed by the delete, and stdout still works
}

TEST(TabWrite, StreamNames) {
  TabWrite* twr = twr_create();
  FILE* f = std::tmpfile();
  EXPECT_EQ(twr_open(twr, f, nullptr), 0);
  EXPECT_STREQ(twr->name, "<unknown>");
  EXPECT_EQ(twr_close(twr), 0);
  EXPECT_EQ(twr_open(twr, stdout, "out"), 0);
  EXPECT_STREQ(twr->name, "out");
  EXPECT_EQ(twr_close(twr), 0);
  twr_delete(twr, TwrKeepStream);
}

TEST(TabWrite, Characters) {
  TabWrite* twr = twr_create();
  EXPECT_EQ(twr->recsep, '\n');
  EXPECT_EQ(twr->fldsep, ' ');
  EXPECT_EQ(twr->blank, ' ');
  EXPECT_EQ(twr->null, '?');
  EXPECT_STREQ(twr->nullstr, "?");
  for (int c : twr->ochr) EXPECT_EQ(c, 0);

  // Both 0 and -1 keep the current character; 59 is ';'.
  twr_chars(twr, 0, 59, -1, 0);
  EXPECT_EQ(twr->recsep, '\n');
  EXPECT_EQ(twr->fldsep, ';');
  EXPECT_EQ(twr->blank, ' ');

  twr_xchars(twr, "\\r", "\\x2c!", nullptr, "");
  EXPECT_EQ(twr->recsep, '\r');
  EXPECT_EQ(twr->fldsep, ',');  // only the first character counts
  EXPECT_EQ(twr->blank, ' ');
  EXPECT_EQ(twr->null, '?');  // an empty string keeps the character
  // The byte has to arrive as 255; as a signed char it would be -1, the value that means no
  // character.
  twr_xchars(twr, nullptr, nullptr, "\\t", "\\xff");
  EXPECT_EQ(twr->blank, '\t');
  EXPECT_EQ(twr->null, 255);

  // The slot is the index's low five bits: 33 gives 1 and -33 gives 31, whereas a plain remainder
  // would be negative.
  struct Case {
    int index;
    int slot;
  } cases[] = {{0, 0}, {33, 1}, {31, 31}, {-1, 31}, {-32, 0}, {-33, 31}, {1 << 30, 0}};
  for (const Case& c : cases) {
    twr_ochr(twr, c.index, 100 + c.slot);
    EXPECT_EQ(twr->ochr[c.slot], 100 + c.slot) << c.index;
  }
  EXPECT_EQ(twr_xochr(twr, 34, "\\n"), '\n');
  EXPECT_EQ(twr->ochr[2], '\n');
  EXPECT_EQ(twr_xochr(twr, 34, ""), -1);
  EXPECT_EQ(twr->ochr[2], '\n');
  twr_delete(twr, TwrCloseStream);
}

}  // namespace
