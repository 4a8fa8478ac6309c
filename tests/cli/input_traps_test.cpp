// Inputs that used to give a plainly wrong result without a word: names
// that differ only beyond the reader's field limit or after a NUL byte (and
// a NUL byte in a time, which no number holds), a byte-order mark at the
// start of a file, integer options beyond the int range, and an event range
// too long for the surrogate arithmetic. Each case names the input files it
// writes into a fresh directory, the command line, and what the run must
// end with.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/run_program.h"

namespace {

using namespace std::string_literals;

// The path does double duty: it is the program to run and also the name expected at the head of
// each error message. These strings must be defined above the table, because its rows call fails()
// on them during start-up and initialization within a file follows the order of definition.
const std::string kVelspar = VELSPAR_BIN;
const std::string kVsppsp = VSPPSP_BIN;

using Files = std::vector<std::pair<std::string, std::string>>;

const std::string kLong(1024, 'n');  // a name right at the reader's limit
// The mark is joined to the text with + at run time. Written in one literal before "a", the last
// escape would take that letter as a further hex digit.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kPairs = "a 1\nb 1\na 2\nb 2\n";  // one pattern: b a (2)

struct Trap {
  const char* what;
  // A reference to one of the two path constants above, not a copy.
  const std::string& bin;
  Files files;
  std::vector<std::string> args;
  int status;
  // Compared with the tail of the error text only, so progress messages before it are not pinned
  // down.
  std::string err_end;  // the end of standard error
  // Compared in full: an empty string demands that nothing was printed.
  std::string out;      // standard output
};

// The leading newline requires the message to start a line of its own, and the trailing one
// requires it to be the last thing written.
std::string fails(const std::string& bin, const std::string& message) {
  return "\n" + bin + ": " + message + "\n";
}

const std::string kTooLong = "item name too long (more than 1024 characters)";
// Inputs holding this byte carry the s suffix in the table. A plain literal would be cut at its
// first NUL when converted to std::string, and the trap would vanish from the file.
const std::string kNul = "NUL byte in field";
// Has to match the text as untimed() returns it, not the raw error output.
const std::string kWritten = " done [0.00s].\n";

// In the support row, c occurs once, so a limit that collapsed to 1 would report it under -m1,
// whereas the row expects 0 patterns. In the marked selection file, c coincides with a and b, so
// "b a (2)" comes out only if a is recognized behind the mark and c is left out.
const Trap kTraps[] = {
    {"names differing after the limit, pairs",
     kVelspar,
     {{"t.txt", kLong + " 1\n" + kLong + "x 1\nc 1\n"}},
     {"t.txt"},
     31,
     fails(kVelspar, "t.txt:2(1): " + kTooLong),
     ""},
    {"names differing after the limit, one train per record",
     kVelspar,
     {{"t.txt", kLong + " 1 2\n" + kLong + "x 1 2\n"}},
     {"-l", "t.txt"},
     31,
     fails(kVelspar, "t.txt:2(1): " + kTooLong),
     ""},
    {"names differing after the limit, time first",
     kVelspar,
     {{"t.txt", "1 " + kLong + "\n1 " + kLong + "x\n"}},
     {"-y", "t.txt"},
     31,
     fails(kVelspar, "t.txt:2(2): " + kTooLong),
     ""},
    {"names differing after the limit, selection file",
     kVelspar,
     {{"sel.txt", kLong + "\n" + kLong + "x\n"}, {"t.txt", kPairs}},
     {"-R", "sel.txt", "t.txt"},
     31,
     fails(kVelspar, "sel.txt:2(1): " + kTooLong),
     ""},
    {"names differing after the limit, pattern spectra",
     kVsppsp,
     {{"t.txt", kLong + " 1\n" + kLong + "x 1\n"}},
     {"-c1", "t.txt", "out.txt"},
     31,
     fails(kVsppsp, "t.txt:2(1): " + kTooLong),
     ""},

    {"names differing after a NUL byte, pairs",
     kVelspar,
     {{"t.txt", "a\0x 1\na\0y 1\nb 1\n"s}},
     {"t.txt"},
     33,
     fails(kVelspar, "t.txt:1(1): " + kNul),
     ""},
    {"a name of a NUL byte alone, one train per record",
     kVelspar,
     {{"t.txt", "a 1 2\n\0 1 2\n"s}},
     {"-l", "t.txt"},
     33,
     fails(kVelspar, "t.txt:2(1): " + kNul),
     ""},
    {"names differing after a NUL byte, time first",
     kVelspar,
     {{"t.txt", "1 a\n1 a\0y\n"s}},
     {"-y", "t.txt"},
     33,
     fails(kVelspar, "t.txt:2(2): " + kNul),
     ""},
    {"a NUL byte in a time",
     kVelspar,
     {{"t.txt", kPairs + "a 3\0\n"s}},
     {"t.txt"},
     33,
     fails(kVelspar, "t.txt:5(2): " + kNul),
     ""},
    {"a NUL byte in a time of an unnamed train",
     kVelspar,
     {{"t.txt", "1 2\n1 \0\n"s}},
     {"-ly", "t.txt"},
     33,
     fails(kVelspar, "t.txt:2(2): " + kNul),
     ""},
    {"names differing after a NUL byte, selection file",
     kVelspar,
     {{"sel.txt", "a\0x\nb\n"s}, {"t.txt", kPairs}},
     {"-R", "sel.txt", "t.txt"},
     33,
     fails(kVelspar, "sel.txt:1(1): " + kNul),
     ""},
    {"names differing after a NUL byte, pattern spectra",
     kVsppsp,
     {{"t.txt", "a\0x 1\na\0y 1\n"s}},
     {"-c1", "t.txt", "out.txt"},
     33,
     fails(kVsppsp, "t.txt:1(1): " + kNul),
     ""},
    {"a NUL byte in the selection file, pattern spectra",
     kVsppsp,
     {{"sel.txt", "a\n\0\n"s}, {"t.txt", kPairs}},
     {"-Rsel.txt", "-c1", "t.txt", "out.txt"},
     33,
     fails(kVsppsp, "sel.txt:2(1): " + kNul),
     ""},

    {"byte-order mark before the first name",
     kVelspar,
     {{"t.txt", kBom + kPairs}},
     {"t.txt", "-"},
     0,
     kWritten,
     "b a (2)\n"},
    {"byte-order mark before a comment",
     kVelspar,
     {{"t.txt", kBom + "# item time\n" + kPairs}},
     {"t.txt", "-"},
     0,
     kWritten,
     "b a (2)\n"},
    {"byte-order mark before a train record",
     kVelspar,
     {{"t.txt", kBom + "a 1 2\nb 1 2\n"}},
     {"-l", "t.txt", "-"},
     0,
     kWritten,
     "b a (2)\n"},
    {"byte-order mark in the selection file",
     kVelspar,
     {{"sel.txt", kBom + "a\nb\n"}, {"t.txt", kPairs + "c 1\nc 2\n"}},
     {"-Rsel.txt", "t.txt", "-"},
     0,
     kWritten,
     "b a (2)\n"},

    {"support beyond the int range is no support of 1",
     kVelspar,
     {{"t.txt", kPairs + "c 5\n"}},
     {"-s99999999999999999999", "-m1", "t.txt", "-"},
     0,
     "[0 pattern(s)]" + kWritten,
     ""},
    {"minimum size beyond the int range is no invalid size",
     kVelspar,
     {{"t.txt", kPairs}},
     {"-m99999999999999999999", "t.txt", "-"},
     0,
     "[0 pattern(s)]" + kWritten,
     ""},
    {"border entry beyond the int range filters everything",
     kVelspar,
     {{"t.txt", kPairs}},
     {"-F99999999999999999999", "t.txt", "-"},
     0,
     "[0 pattern(s)]" + kWritten,
     ""},
    {"minimum size beyond the int range, pattern spectra",
     kVsppsp,
     {{"t.txt", kPairs}},
     {"-m99999999999999999999", "-c3", "t.txt", "out.txt"},
     0,
     "[0 signature(s)]" + kWritten,
     ""},

    {"range too long for dithering",
     kVsppsp,
     {{"t.txt", "a 1.7e308\nb -1.7e308\n" + kPairs}},
     {"-gd", "-c2", "t.txt", "out.txt"},
     26,
     fails(kVsppsp, "invalid event range [-1.7e+308, 1.7e+308] (length not finite)"),
     ""},
    {"range too long for event time randomization",
     kVsppsp,
     {{"t.txt", "a 1.7e308\nb -1.7e308\n" + kPairs}},
     {"-gr", "-c2", "t.txt", "out.txt"},
     26,
     fails(kVsppsp, "invalid event range [-1.7e+308, 1.7e+308] (length not finite)"),
     ""},
    {"range too long for item permutation",
     kVsppsp,
     {{"t.txt", "a 1.7e308\nb -1.7e308\n" + kPairs}},
     {"-gp", "-c2", "t.txt", "out.txt"},
     26,
     fails(kVsppsp, "invalid event range [-1.7e+308, 1.7e+308] (length not finite)"),
     ""},
    {"range too long, given by the options",
     kVsppsp,
     {{"t.txt", kPairs}},
     {"-a-1e308", "-z1e308", "-gs", "-c2", "t.txt", "out.txt"},
     26,
     fails(kVsppsp, "invalid event range [-1e+308, 1e+308] (length not finite)"),
     ""},
};

TEST(InputTraps, EachEndsSoundly) {
  for (const Trap& c : kTraps) {
    // A new folder for each row keeps a sel.txt or out.txt of one case from reaching the next.
    const std::string dir = scratch_dir();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program starts.
    for (const auto& [name, text] : c.files)
      std::ofstream(dir + "/" + name, std::ios::binary) << text;
    const ProgramRun run = run_program(c.bin, c.args, "", dir);
    const std::string err = untimed(run.err);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << err;
    // Must stop the test here: with a shorter error text the unsigned subtraction below would wrap
    // around and substr would throw.
    ASSERT_GE(err.size(), c.err_end.size()) << c.what << "\n" << err;
    EXPECT_EQ(err.substr(err.size() - c.err_end.size()), c.err_end) << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
  }
}

TEST(InputTraps, RangeTooLongFailsBeforeAnySurrogate) {
  // The message comes before the generation starts, and no spectrum file is
  // written.
  const std::string dir = scratch_dir();
  // Each time is finite, but the length is 1.7e308 + 1.7e308 = 3.4e308, beyond the largest double
  // of about 1.8e308, so it becomes infinite.
  std::ofstream(dir + "/t.txt") << "a 1.7e308\nb -1.7e308\n" << kPairs;
  const ProgramRun run = run_program(kVsppsp, {"-gd", "-c2", "t.txt", "out.txt"}, "", dir);
  EXPECT_EQ(run.status, 26);
  // Searches the whole error text, since the table's check of the ending alone would not notice a
  // generation announced earlier.
  EXPECT_EQ(run.err.find("generating pattern spectrum"), std::string::npos) << run.err;
  EXPECT_EQ(read_file(dir + "/out.txt"), "");
}

}  // namespace
