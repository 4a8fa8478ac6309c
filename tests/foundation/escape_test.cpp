// Escape decoding and encoding, and the scanner name format.
#include "foundation/escape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/scanner.h"

namespace {

// Decodes s sequence by sequence: the values and what each call consumed.
struct Step {
  // The decoded byte as 0 to 255, or -1 at the end of the string.
  int value;
  // Distance from the start of the sequence to the end pointer; 0 for the final step.
  size_t used;
};

// The terminating -1 step is recorded too, so the result has at least one entry even for an empty
// string. A decoded 0 does not stop the loop. The loop relies on esc_decode moving the end pointer
// forward whenever it returns a value of 0 or more.
std::vector<Step> decode_all(const std::string& s) {
  std::vector<Step> steps;
  const char* p = s.c_str();
  for (;;) {
    const char* end = nullptr;
    int v = esc_decode(p, &end);
    steps.push_back({v, static_cast<size_t>(end - p)});
    if (v < 0) return steps;
    p = end;
  }
}

// Octal escapes take up to three digits and hex escapes up to two, so \1019 gives 65 and then '9'.
// \777 is 511 and keeps its low byte, 255. An escape that is not recognised yields the character
// after the backslash, and a backslash at the end yields itself. Bytes above 127 come back as
// positive values.
TEST(EscDecode, SequencesAsTable) {
  struct Case {
    const char* input;
    std::vector<int> values;  // decoded values, ending with -1
  } cases[] = {
      {"", {-1}},
      {"a", {'a', -1}},
      {"\\t,", {9, ',', -1}},
      {"\\a\\b\\f\\n\\r\\t\\v", {7, 8, 12, 10, 13, 9, 11, -1}},
      {"\\101", {65, -1}},
      {"\\1019", {65, '9', -1}},
      {"\\0", {0, -1}},
      {"\\7a", {7, 'a', -1}},
      {"\\777", {255, -1}},
      {"\\8", {'8', -1}},
      {"\\x41", {65, -1}},
      {"\\x4G", {4, 'G', -1}},
      {"\\x4g", {4, 'g', -1}},
      {"\\xff", {255, -1}},
      {"\\xAb", {0xab, -1}},
      {"\\x414", {0x41, '4', -1}},
      {"\\xg", {'x', 'g', -1}},
      {"\\x", {'x', -1}},
      {"\\\\n", {'\\', 'n', -1}},
      {"\\\"", {'"', -1}},
      {"\\q", {'q', -1}},
      {"ab\\", {'a', 'b', '\\', -1}},
      {"\\", {'\\', -1}},
      {"\xc8", {200, -1}},
      {"\\\xc8", {200, -1}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (const Step& s : decode_all(c.input)) got.push_back(s.value);
    EXPECT_EQ(got, c.values) << "input: " << c.input;
  }
}

TEST(EscDecode, EndPointerCoversTheSequence) {
  struct Case {
    const char* input;
    size_t used;
  } cases[] = {
      {"", 0},      {"a", 1},   {"\\n", 2},  {"\\q", 2},   {"\\xg", 2},   {"\\x4", 3},
      {"\\x41", 4}, {"\\1", 2}, {"\\12", 3}, {"\\123", 4}, {"\\1234", 4}, {"\\", 1},
  };
  // Entry 0 is the first sequence. For \1234 it covers four characters, the backslash and three
  // digits, and leaves the 4 for the next call.
  for (const Case& c : cases) EXPECT_EQ(decode_all(c.input)[0].used, c.used) << c.input;
  EXPECT_NE(esc_decode("x", nullptr), -1);  // the end pointer is optional
}

TEST(EscDecstr, DecodesWholeStringsInPlace) {
  char buf[] = "a\\tb\\x41\\101\\\\\\";
  // Source and target may be the same buffer because a sequence is at least as long as the byte it
  // stands for, so writing does not overtake reading. The three backslashes at the end decode to
  // two: one pair and one lone character.
  size_t n = esc_decstr(buf, buf);
  EXPECT_EQ(std::string(buf, n), std::string("a\tbAA\\\\"));
  EXPECT_EQ(n, 7u);
  char empty[1] = "";
  EXPECT_EQ(esc_decstr(empty, ""), 0u);
  EXPECT_EQ(empty[0], 0);
}

// Control characters with a letter escape use it, the others become \x and two hex digits, and
// quotes and backslashes get a backslash. Bytes above 127 pass through unchanged.
TEST(EscEncode, FormsAndLengths) {
  struct Case {
    const char* input;
    const char* encoded;
  } cases[] = {
      {"", ""},
      {"\nA", "\\nA"},
      {"\x01\x7f\x1f", "\\x01\\x7f\\x1f"},
      {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
      {"a\\b\"c", "a\\\\b\\\"c"},
      {"\xe9t\xe9", "\xe9t\xe9"},
  };
  for (const Case& c : cases) {
    // esc_enclen leaves out the terminator, hence the extra byte. The '#' filling means that the
    // terminating zero has to come from esc_encstr.
    std::vector<char> buf(esc_enclen(c.input) + 1, '#');
    size_t n = esc_encstr(buf.data(), c.input);
    EXPECT_EQ(std::string(buf.data()), c.encoded) << c.input;
    EXPECT_EQ(n, std::strlen(c.encoded));
    EXPECT_EQ(esc_enclen(c.input), n);
  }
}

TEST(EscEncode, EveryByteRoundTrips) {
  std::string all;
  // Byte 0 is left out because it would end the C string; the table checks below cover it.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::vector<char> enc(esc_enclen(all.c_str()) + 1);
  esc_encstr(enc.data(), all.c_str());
  // Decoded text is no longer than its encoded form, so the encoded size is enough.
  std::vector<char> dec(enc.size());
  size_t n = esc_decstr(dec.data(), enc.data());
  EXPECT_EQ(std::string(dec.data(), n), all);
  // The tables agree with each other for every byte, NUL included.
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(std::strlen(esc_map[b]), static_cast<size_t>(esc_len[b])) << b;
  const char* end;
  // The map spells NUL as an escape, which decodes to the value 0 and not to the end mark -1.
  EXPECT_EQ(esc_decode(esc_map[0], &end), 0);
}

// A name stays bare if it is not empty and has plain characters alone; otherwise, or with force
// set, it is quoted and escaped.
TEST(ScnFormat, NamesAsTable) {
  struct Case {
    const char* name;
    int force;
    const char* formatted;
  } cases[] = {
      {"abc", 0, "abc"},
      {"a-b.c_d+9", 0, "a-b.c_d+9"},
      {"abc", 1, "\"abc\""},
      {"a b", 0, "\"a b\""},
      {"", 0, "\"\""},
      {"", 1, "\"\""},
      {"a\tb", 0, "\"a\\tb\""},
      {"a\x01", 0, "\"a\\x01\""},
      {"\x7f", 0, "\"\\x7f\""},
      {"say \"hi\"", 0, "\"say \\\"hi\\\"\""},
      {"c:\\d", 0, "\"c:\\\\d\""},
      {"\xe9t\xe9", 0, "\"\xe9t\xe9\""},
  };
  for (const Case& c : cases) {
    // The 99 differs from each name length in the table, so a length that was not stored is
    // noticed.
    size_t plen = 99;
    size_t bound = scn_fmtlen(c.name, &plen);
    EXPECT_EQ(plen, std::strlen(c.name));
    // Eight spare bytes catch a small overrun inside the buffer, where the length checks can
    // report it.
    std::vector<char> buf(bound + 1 + 8, '#');
    size_t n = scn_format(buf.data(), c.name, c.force);
    EXPECT_EQ(std::string(buf.data()), c.formatted) << c.name;
    EXPECT_EQ(n, std::strlen(c.formatted));
    // A buffer of the computed size holds the result in every case.
    EXPECT_LE(n + 1, bound + 1) << c.name;
  }
}

// The two quotes are counted even for a name that scn_format may write bare: abc gives 3 + 2 = 5.
// A tab takes two characters and a hex escape four, so "a" with byte 1 needs 2 + 1 + 4 = 7.
TEST(ScnFormat, LengthCountsQuotesAndEscapes) {
  struct Case {
    const char* name;
    size_t len;
  } cases[] = {
      {"", 2}, {"abc", 5}, {"a b", 5}, {"a\tb", 6}, {"a\x01", 7}, {"\"", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(scn_fmtlen(c.name, nullptr), c.len) << c.name;
  // The class table: 0 plain, 1 quoted, 2 hex escape, else the escape letter.
  EXPECT_EQ(scftab['a'], 0);
  EXPECT_EQ(scftab['_'], 0);
  EXPECT_EQ(scftab[' '], 1);
  EXPECT_EQ(scftab[200], 1);
  EXPECT_EQ(scftab[0], 2);
  EXPECT_EQ(scftab[127], 2);
  EXPECT_EQ(scftab['\n'], 'n');
  EXPECT_EQ(scftab['\\'], '\\');
}

}  // namespace
