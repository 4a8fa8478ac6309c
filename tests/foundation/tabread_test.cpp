// Table reader: fields, results and positions for inputs and class settings.
#include "foundation/tabread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// One field as the reader delivers it, with the position a message would
// name: the record of the field (rec - 1 after a record end) and its number.
struct Field {
  std::string text;
  int result;
  size_t rec;
  size_t fld;
  bool operator==(const Field&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Field& f) {
  return os << "{\"" << f.text << "\", " << f.result << ", " << f.rec << ", " << f.fld << "}";
}

// The five class strings given to trd_allchs; none keeps the default.
struct Classes {
  const char* rec = nullptr;
  const char* fld = nullptr;
  const char* blank = nullptr;
  const char* null = nullptr;
  const char* comment = nullptr;
};

// A reader over the given bytes, from a temporary file.
TabReadPtr open_bytes(const std::string& bytes, const Classes& cls = {}) {
  TabReadPtr trd(trd_create());
  trd_allchs(trd.get(), cls.rec, cls.fld, cls.blank, cls.null, cls.comment);
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  EXPECT_EQ(trd_open(trd.get(), f, "mem"), 0);
  return trd;
}

// Reads fields up to and including the first TrdEnd or TrdError.
std::vector<Field> read_all(TabRead* trd) {
  std::vector<Field> out;
  for (int guard = 0; guard < 10000; ++guard) {
    int r = trd_read(trd);
    EXPECT_EQ(r, trd->delim);
    EXPECT_EQ(std::string(trd->field).size() <= trd->len, true);
    size_t rec = (r == TrdRecord) ? trd->rec - 1 : trd->rec;
    out.push_back({std::string(trd->field, trd->len), r, rec, trd->fld});
    if (r < 0) break;
  }
  return out;
}

constexpr int F = TrdField, R = TrdRecord, E = TrdEnd;

TEST(TabRead, FieldsAsTable) {
  using namespace std::string_literals;
  struct Case {
    std::string input;
    Classes classes;
    std::vector<Field> fields;
  } cases[] = {
      {"", {}, {{"", E, 1, 1}}},
      {"a b\n", {}, {{"a", F, 1, 1}, {"b", R, 1, 2}, {"", E, 2, 1}}},
      // blanks around separators merge with them
      {"a , b\n", {}, {{"a", F, 1, 1}, {"b", R, 1, 2}, {"", E, 2, 1}}},
      {"a,b\n", {}, {{"a", F, 1, 1}, {"b", R, 1, 2}, {"", E, 2, 1}}},
      {"a,,b\n", {}, {{"a", F, 1, 1}, {"", F, 1, 2}, {"b", R, 1, 3}, {"", E, 2, 1}}},
      {"a, ,b\n", {}, {{"a", F, 1, 1}, {"", F, 1, 2}, {"b", R, 1, 3}, {"", E, 2, 1}}},
      {"  a\t\tb \t\n", {}, {{"a", F, 1, 1}, {"b", R, 1, 2}, {"", E, 2, 1}}},
      {"a ,\n", {}, {{"a", F, 1, 1}, {"", R, 1, 2}, {"", E, 2, 1}}},
      // empty lines and lines of blanks are one empty field
      {"\n   \nx\n", {}, {{"", R, 1, 1}, {"", R, 2, 1}, {"x", R, 3, 1}, {"", E, 4, 1}}},
      // end of input: after the text, after blanks, after a separator
      {"a b", {}, {{"a", F, 1, 1}, {"b", R, 1, 2}, {"", E, 2, 1}}},
      {"a b  ", {}, {{"a", F, 1, 1}, {"b", R, 1, 2}, {"", E, 2, 1}}},
      {"a\n  ", {}, {{"a", R, 1, 1}, {"", R, 2, 1}, {"", E, 3, 1}}},
      {"a,  ", {}, {{"a", F, 1, 1}, {"", R, 1, 2}, {"", E, 2, 1}}},
      {"a,", {}, {{"a", F, 1, 1}, {"", E, 1, 2}}},
      // comment records only where a record starts
      {"#c1\n#c2\nq\n", {}, {{"q", R, 3, 1}, {"", E, 4, 1}}},
      {" #x\n", {}, {{"#x", R, 1, 1}, {"", E, 2, 1}}},
      {"a #b\n", {}, {{"a", F, 1, 1}, {"#b", R, 1, 2}, {"", E, 2, 1}}},
      {"a\n#b\n", {}, {{"a", R, 1, 1}, {"", E, 3, 1}}},
      {"#only", {}, {{"", E, 1, 1}}},
      {"%x\nq\n", {.comment = "\\x25"}, {{"q", R, 2, 1}, {"", E, 3, 1}}},
      {"#x\nq\n", {.comment = ""}, {{"#x", R, 1, 1}, {"q", R, 2, 1}, {"", E, 3, 1}}},
      // CR LF line ends
      {"a b\r\nc\r\n", {}, {{"a", F, 1, 1}, {"b", R, 1, 2}, {"c", R, 2, 1}, {"", E, 3, 1}}},
      {"#x\r\na\r\n", {}, {{"a", R, 2, 1}, {"", E, 3, 1}}},
      // null-value characters
      {"?\n", {}, {{"", R, 1, 1}, {"", E, 2, 1}}},
      {" ** \n", {}, {{"", R, 1, 1}, {"", E, 2, 1}}},
      {"a? *?a\n", {}, {{"a?", F, 1, 1}, {"*?a", R, 1, 2}, {"", E, 2, 1}}},
      {"?\n", {.null = ""}, {{"?", R, 1, 1}, {"", E, 2, 1}}},
      // NUL bytes are ordinary characters unless a class string names them
      {"a\0b c\n"s, {}, {{"a\0b"s, F, 1, 1}, {"c", R, 1, 2}, {"", E, 2, 1}}},
      {"a\0b\n"s, {.fld = "\\0"}, {{"a", F, 1, 1}, {"b", R, 1, 2}, {"", E, 2, 1}}},
      // a non-blank character that is both field and record separator
      {"a;b\n", {.rec = "\\n;", .fld = " ;"}, {{"a", R, 1, 1}, {"b", R, 2, 1}, {"", E, 3, 1}}},
      {";b\n", {.rec = "\\n;", .fld = " ;"}, {{"", F, 1, 1}, {"b", R, 1, 2}, {"", E, 2, 1}}},
      {"a ;b\n", {.rec = "\\n;", .fld = " ;"}, {{"a", R, 1, 1}, {"b", R, 2, 1}, {"", E, 3, 1}}},
      // class strings are escaped, bytes above 127 classified by their value
      {"a;b|c\n",
       {.fld = "\\x3b|"},
       {{"a", F, 1, 1}, {"b", F, 1, 2}, {"c", R, 1, 3}, {"", E, 2, 1}}},
      {"a\xe9"
       "b\xe9\n",
       {.fld = "\\xe9", .blank = ""},
       {{"a", F, 1, 1}, {"b", F, 1, 2}, {"", R, 1, 3}, {"", E, 2, 1}}},
      {"a\xe9\n", {}, {{"a\xe9", R, 1, 1}, {"", E, 2, 1}}},
      {"a\tb\n", {.fld = "\\t", .blank = "\\040"}, {{"a", F, 1, 1}, {"b", R, 1, 2}, {"", E, 2, 1}}},
      // no record separator at all: the whole input is one record
      {"a\nb\n", {.rec = ""}, {{"a\nb\n", R, 1, 1}, {"", E, 2, 1}}},
  };
  for (const Case& c : cases) {
    TabReadPtr trd = open_bytes(c.input, c.classes);
    EXPECT_EQ(read_all(trd.get()), c.fields) << "input: \"" << c.input << "\"";
  }
}

TEST(TabRead, DefaultClassesAndUnchangedWithoutStrings) {
  TabReadPtr trd(trd_create());
  ASSERT_TRUE(trd);
  EXPECT_EQ(trd->cflags['\n'], TrdRecordSep);
  EXPECT_EQ(trd->cflags[' '], TrdFieldSep | TrdBlank);
  EXPECT_EQ(trd->cflags['\t'], TrdFieldSep | TrdBlank);
  EXPECT_EQ(trd->cflags[','], TrdFieldSep);
  EXPECT_EQ(trd->cflags['\r'], TrdBlank);
  EXPECT_EQ(trd->cflags['?'], TrdNullChar);
  EXPECT_EQ(trd->cflags['*'], TrdNullChar);
  EXPECT_EQ(trd->cflags['#'], TrdComment);
  EXPECT_EQ(trd->cflags['a'], 0);
  EXPECT_EQ(trd->rec, 1u);
  EXPECT_EQ(trd->fld, 0u);
  EXPECT_EQ(trd->delim, -1);
  EXPECT_EQ(trd->last, -1);
  EXPECT_EQ(trd->name, nullptr);
  int before[256];
  std::copy(std::begin(trd->cflags), std::end(trd->cflags), before);
  trd_allchs(trd.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(std::equal(std::begin(before), std::end(before), trd->cflags));
  trd_chars(trd.get(), TrdWeightSep | TrdAddChars, ":");
  EXPECT_EQ(trd->cflags[':'], TrdWeightSep);
  trd_chars(trd.get(), TrdFieldSep | TrdAddChars, ":");
  EXPECT_EQ(trd->cflags[':'], TrdWeightSep | TrdFieldSep);
  EXPECT_EQ(trd->cflags[','], TrdFieldSep);  // adding clears nothing
  trd_chars(trd.get(), TrdFieldSep, ";");
  EXPECT_EQ(trd->cflags[','], 0);
  EXPECT_EQ(trd->cflags[':'], TrdWeightSep);
  EXPECT_EQ(trd->cflags[';'], TrdFieldSep);
}

TEST(TabRead, LongFieldIsCutAndTheRestDropped) {
  std::string input = std::string(1500, 'x') + " y\n";
  TabReadPtr trd = open_bytes(input);
  EXPECT_EQ(trd_read(trd.get()), TrdField);
  EXPECT_EQ(trd->len, TrdMaxField);
  EXPECT_EQ(std::string(trd->field), std::string(TrdMaxField, 'x'));
  EXPECT_EQ(trd_read(trd.get()), TrdRecord);
  EXPECT_EQ(std::string(trd->field), "y");
  EXPECT_EQ(trd->fld, 2u);
}

TEST(TabRead, CutMarksAFieldLongerThanTheLimit) {
  const std::string full(TrdMaxField, 'x');
  struct Case {
    std::string input;
    int cut;  // of the first field
  };
  const Case cases[] = {
      {full + " y\n", 0},                            // exactly the limit
      {full + "\r\r\r y\n", 0},                      // only trailing blanks beyond it
      {full + "z y\n", 1},                           // one character more
      {full + "\r\rz\r y\n", 1},                     // a blank inside the dropped rest
      {std::string(TrdBufSize + 5, 'x') + "\n", 1},  // across a refill
  };
  for (const Case& c : cases) {
    TabReadPtr trd = open_bytes(c.input, {nullptr, nullptr, " \r"});
    trd_read(trd.get());
    EXPECT_EQ(trd->cut, c.cut) << c.input.size();
    EXPECT_EQ(trd->len, TrdMaxField);
    trd_read(trd.get());
    EXPECT_EQ(trd->cut, 0);  // every read sets it anew
  }
}

TEST(TabRead, HasNulLooksAtTheKeptFieldOnly) {
  using namespace std::string_literals;
  const std::string full(TrdMaxField, 'x');
  struct Case {
    std::string input;
    std::vector<bool> nul;  // of each field up to the end of the input
  };
  const Case cases[] = {
      {"a\0b c\n"s, {true, false, false}},
      {"\0\n"s, {true, false}},
      {"\0\n"s + "a\n", {true, false, false}},
      {full + "\0 y\n"s, {false, false, false}},  // beyond the limit: dropped with the rest
      {full.substr(1) + "\0 y\n"s, {true, false, false}},  // the last character kept
  };
  for (const Case& c : cases) {
    TabReadPtr trd = open_bytes(c.input);
    std::vector<bool> nul;
    for (int r = 0; r >= 0;) {
      r = trd_read(trd.get());
      nul.push_back(trd_hasnul(trd.get()));
    }
    EXPECT_EQ(nul, c.nul) << c.input.size();
  }
}

TEST(TabRead, SkipsAByteOrderMarkAtTheStartOnly) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string input;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {bom + "a b\n", {"a", "b"}},
      {bom + "#c\na\n", {"a"}},  // the comment stays a comment
      {bom, {}},
      {"\xEF\xBB"
       "a\n",
       {"\xEF\xBB"
        "a"}},                                 // no full mark: kept
      {"a " + bom + "b\n", {"a", bom + "b"}},  // not at the start: kept
      {bom + bom + "a\n", {bom + "a"}},        // one mark only
      {"", {}},
  };
  for (const Case& c : cases) {
    TabReadPtr trd = open_bytes(c.input);
    trd_skipbom(trd.get());
    std::vector<std::string> got;
    for (const Field& f : read_all(trd.get()))
      if (f.result >= 0) got.push_back(f.text);
    EXPECT_EQ(got, c.fields) << c.input;
  }
  TabReadPtr trd = open_bytes(bom + "a " + bom + "b\n");
  EXPECT_EQ(trd_read(trd.get()), TrdField);
  trd_skipbom(trd.get());  // after a read: nothing happens
  EXPECT_EQ(trd_read(trd.get()), TrdRecord);
  EXPECT_EQ(std::string(trd->field), bom + "b");
}

TEST(TabRead, FieldsAcrossBufferBoundaries) {
  // Fields and separators that straddle the 64 KiB refills, including a
  // blank at the end of one chunk followed by a field at the next one's start.
  std::string input;
  for (int k = 0; input.size() < 3 * TrdBufSize; ++k) {
    input += 'f';
    input += std::to_string(k);
    input += (k % 7 == 0) ? "\n" : (k % 3 == 0) ? " ,  " : " ";
  }
  input.resize(TrdBufSize - 1);
  input += " z tail\n";
  std::vector<std::string> expect;
  std::string cur;
  for (char ch : input) {
    if (ch != ' ' && ch != ',' && ch != '\n') {
      cur += ch;
    } else if (!cur.empty()) {
      expect.push_back(cur);
      cur.clear();
    }
  }
  TabReadPtr trd = open_bytes(input);
  std::vector<std::string> got;
  size_t records = 0;
  for (int r; (r = trd_read(trd.get())) >= 0;) {
    if (trd->len) got.push_back(trd->field);
    records += (r == TrdRecord);
  }
  EXPECT_EQ(got, expect);
  EXPECT_EQ(records + 1, trd->rec);
}

TEST(TabRead, EndOfInputRepeats) {
  TabReadPtr trd = open_bytes("a\n");
  read_all(trd.get());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(trd_read(trd.get()), TrdEnd);
    EXPECT_EQ(trd->fld, 1u);
    EXPECT_EQ(trd->len, 0u);
    EXPECT_EQ(trd->last, -1);
  }
}

TEST(TabRead, OpenCloseAndNames) {
  TabReadPtr trd(trd_create());
  // A failed open still names the stream, and changes nothing else.
  EXPECT_EQ(trd_open(trd.get(), nullptr, "/nonexistent/dir/trains.txt"), -2);
  ASSERT_NE(trd->name, nullptr);
  EXPECT_STREQ(trd->name, "/nonexistent/dir/trains.txt");
  EXPECT_EQ(trd->stream, nullptr);
  // Reading without a stream reports the end of the input.
  EXPECT_EQ(trd_getc(trd.get()), -1);
  EXPECT_EQ(trd_read(trd.get()), TrdEnd);
  EXPECT_EQ(trd_close(trd.get()), 0);

  EXPECT_EQ(trd_open(trd.get(), nullptr, ""), 0);
  EXPECT_EQ(trd->stream, stdin);
  EXPECT_STREQ(trd->name, "<stdin>");
  EXPECT_EQ(trd_close(trd.get()), 0);  // standard input stays open
  EXPECT_EQ(trd->stream, nullptr);
  EXPECT_EQ(trd_open(trd.get(), nullptr, nullptr), 0);
  EXPECT_STREQ(trd->name, "<stdin>");
  trd_close(trd.get());
  EXPECT_EQ(trd_open(trd.get(), stdin, nullptr), 0);
  EXPECT_STREQ(trd->name, "<stdin>");
  trd_close(trd.get());
  FILE* f = std::tmpfile();
  EXPECT_EQ(trd_open(trd.get(), f, nullptr), 0);
  EXPECT_STREQ(trd->name, "<unknown>");
  EXPECT_EQ(trd_close(trd.get()), 0);

  // The same reader reads a second input from its start.
  std::string path = testing::TempDir() + "tabread_open.txt";
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fputs("x y\nz\n", out);
  std::fclose(out);
  trd_chars(trd.get(), TrdFieldSep, " ");
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(trd_open(trd.get(), nullptr, path.c_str()), 0);
    EXPECT_EQ(read_all(trd.get()),
              (std::vector<Field>{{"x", F, 1, 1}, {"y", R, 1, 2}, {"z", R, 2, 1}, {"", E, 3, 1}}));
    EXPECT_EQ(trd_close(trd.get()), 0);
  }
  EXPECT_EQ(trd->cflags[','], 0);  // classes survive open and close
  std::remove(path.c_str());
}

// A name of one of the process's descriptors reads on from where the
// descriptor stands, not the file anew from its start, and keeps its name.
TEST(TabRead, ADescriptorNameIsReadThroughTheDescriptor) {
  std::string path = testing::TempDir() + "tabread_fd.txt";
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("skip\nx y\n", out);
  std::fclose(out);
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lseek(fd, 5, SEEK_SET), 5);
  const std::string name = "/dev/fd/" + std::to_string(fd);
  TabReadPtr trd(trd_create());
  trd_chars(trd.get(), TrdFieldSep, " ");
  ASSERT_EQ(trd_open(trd.get(), nullptr, name.c_str()), 0);
  EXPECT_STREQ(trd->name, name.c_str());
  EXPECT_EQ(read_all(trd.get()),
            (std::vector<Field>{{"x", F, 1, 1}, {"y", R, 1, 2}, {"", E, 2, 1}}));
  EXPECT_EQ(trd_close(trd.get()), 0);
  EXPECT_NE(fcntl(fd, F_GETFD), -1);  // the descriptor itself stays open
  close(fd);
  EXPECT_EQ(trd_open(trd.get(), nullptr, name.c_str()), -2);  // no longer open
  std::remove(path.c_str());
}

// A descriptor name that cannot be read fails at its opening, as a file
// that cannot be opened does, not at the first read.
TEST(TabRead, ADescriptorNameNotOpenForReadingCannotBeOpened) {
  const std::string path = testing::TempDir() + "tabread_wronly.txt";
  for (int flags : {O_WRONLY, O_PATH}) {
    const int fd = open(path.c_str(), flags | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    TabReadPtr trd(trd_create());
    EXPECT_EQ(trd_open(trd.get(), nullptr, name.c_str()), -2) << flags;
    EXPECT_STREQ(trd->name, name.c_str());  // for the caller's message
    EXPECT_EQ(trd->stream, nullptr);
    close(fd);
  }
  std::remove(path.c_str());
}

TEST(TabRead, ReadErrorIsReported) {
  std::string path = testing::TempDir() + "tabread_error.txt";
  FILE* f = std::fopen(path.c_str(), "wb");  // reading a write-only stream fails
  ASSERT_NE(f, nullptr);
  TabReadPtr trd(trd_create());
  ASSERT_EQ(trd_open(trd.get(), f, path.c_str()), 0);
  EXPECT_EQ(trd_getc(trd.get()), -2);
  EXPECT_EQ(trd_read(trd.get()), TrdError);
  EXPECT_EQ(trd->delim, TrdError);
  EXPECT_NE(trd_close(trd.get()), 0);
  std::remove(path.c_str());
}

TEST(TabRead, GetcAndUngetc) {
  TabReadPtr trd = open_bytes("ab");
  EXPECT_EQ(trd_ungetc(trd.get(), 'q'), -1);  // nothing read yet
  EXPECT_EQ(trd_getc(trd.get()), 'a');
  EXPECT_EQ(trd_ungetc(trd.get(), 'q'), 'q');
  EXPECT_EQ(trd_getc(trd.get()), 'q');
  EXPECT_EQ(trd_getc(trd.get()), 'b');
  EXPECT_EQ(trd_getc(trd.get()), -1);
  EXPECT_EQ(trd_getc(trd.get()), -1);
  TabReadPtr high = open_bytes("\xff");
  EXPECT_EQ(trd_getc(high.get()), 255);
}

TEST(TabRead, DeleteClosesItsStream) {
  TabReadPtr trd(trd_create());
  EXPECT_EQ(trd_delete(trd.release(), TrdCloseStream), 0);  // nothing attached
  TabRead* t = trd_create();
  FILE* f = std::tmpfile();
  trd_open(t, f, "tmp");
  EXPECT_EQ(trd_delete(t, TrdCloseStream), 0);
}

}  // namespace
