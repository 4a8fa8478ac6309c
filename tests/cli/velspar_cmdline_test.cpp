// The miner's command line seen from outside: usage, extra help, and every
// rejected command line with its message and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_program.h"

namespace {

const std::string kBin = VELSPAR_BIN;
// Standard error starts with these two lines when the run prints extra help or a rejection. The
// text has no final newline, so each test adds it. Usage differs: it goes to standard output, with
// its own first line.
const std::string kHead = kBin +
                          " - find patterns of coincident events in parallel trains\n"
                          "version 2.33 (2016.11.21)";

// Compared character for character, column spacing included. In a raw string \n and \t stay a
// backslash and a letter. The delimiter txt is needed because the text holds a closing parenthesis
// followed by a quote, in the default of -v#, which would end a plain raw string.
const char* const kUsageOptions =
    R"txt(-T#      target pattern type                      (default: i)
         (i: item sets, p: partial permutations (without repetition),
          s: general sequences (with & without repetition))
-t#      target pattern subtype                   (default: c)
         (s/f: frequent, c: closed, m: maximal patterns,
          b: closed  w.r.t. appending items,
          l: maximal w.r.t. appending items)
-m#      minimum number of items per item set     (default: 2)
-n#      maximum number of items per item set     (default: no limit)
-w#      width of time window/maximum distance    (default: 0.003)
         (positive: maximum independent set support,
          negative: non-overlapping minimal windows support)
-s#      minimum support of an item set           (default: 2)
-A#      variant of the algorithm to use          (default: r/f)
         (default is r with option -Ti and f with options -Tp/-Ts)
-0       list/array for the repository            (default: tree chain)
-1       single prefix tree for the repository    (default: tree chain)
         (only for partial permutations and sequences)
-2       prefix tree chain for the repository     (default: tree chain)
-p       do not sort trains by their length       (default: sort)
-x       do not prune with perfect extensions     (default: prune)
-l       one train per record (item + events)     (default: id/time pairs)
-y       no item (with -l) or item after time     (default: item first)
-F#:#..  support border for filtering item sets   (default: none)
         (list of minimum support values, one per item set size,
         starting at the minimum size, as given with option -m#)
-R#      read an item selection from a file       (default: use all items)
-P#      write a pattern spectrum to a file
-Z       print item set statistics (number of item sets per size)
-h#      record header  for output                (default: "")
-k#      item separator for output                (default: " ")
-v#      output format for item set information   (default: " (%a)")
-r#      record/transaction separators            (default: "\n")
-f#      field /item        separators            (default: " \t,")
-b#      blank   characters                       (default: " \t\r")
-C#      comment characters                       (default: "#")
-!       print additional option information
infile   file to read trains from                 [required]
)txt";

// This is expected on standard output, while kHead is expected on standard error.
const char* const kExtraHelp = R"txt(velspar algorithm variants (option -A#, default: -Ar/f)
  b   basic version with linear memory consumption
  f   refined version with event and train filtering
  r   closed/maximal patterns filtered with a repository
      (equivalent to variant 'f' for frequent patterns)
(default is 'f' with options -Tp/s, otherwise it is 'r')
information output format characters (option -v#)
  %%  a percent sign
  %i  number of items (item set size)
  %a  (absolute) item set support
)txt";

// An empty command line is a request for help, not an error: status 0 and nothing on standard
// error. A single option is enough to lose this, as -Z alone is rejected with status 8.
TEST(VelsparCmdline, NoArgumentPrintsUsage) {
  auto run = run_program(kBin, {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "usage: " + kBin +
                         " [options] infile [outfile]\n"
                         "find patterns of coincident events in parallel trains\n"
                         "version 2.33 (2016.11.21)\n" +
                         kUsageOptions);
}

// Without -!, the line a b c is rejected with status 8; here the run has ended before c is looked
// at. In -Z!q three option letters share one argument, and the q behind the ! is not reached, so
// it raises no unknown option.
TEST(VelsparCmdline, ExtraHelp) {
  // -! ends the run when the scan reaches it: before any check, and before a
  // third file argument or an unknown option that follows it.
  const std::vector<std::vector<std::string>> lines = {
      {"-!"}, {"-s3", "-m2", "-!"}, {"-s0", "-Tq", "-!"}, {"a", "b", "-!", "c"}, {"-Z!q"}};
  for (const auto& args : lines) {
    auto run = run_program(kBin, args);
    // The first argument differs in every line, so it is enough to tell which one failed.
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_EQ(run.err, kHead + "\n") << args[0];
    EXPECT_EQ(run.out, kExtraHelp) << args[0];
  }
}

struct Rejected {
  std::vector<std::string> args;
  std::string message;
  // Each kind of message has its own status: 6 unknown option, 7 missing option argument, 8 number
  // of arguments, 9 target type or subtype, 10 set size, 11 support, 13 variant.
  int status;
};

// Every rejected command line, in the order of the checks: errors of the
// scan first (at the place they occur), then a waiting text option, the
// input file, the support, the sizes, target type, subtype and variant.
const Rejected kRejected[] = {
    {{"-q"}, "unknown option -q", 6},
    {{"-Z", "-s3", "-."}, "unknown option -.", 6},
    {{"-q", "a", "b", "c"}, "unknown option -q", 6},
    {{"-wnan", "in"}, "unknown option -a", 6},  // nan is not a number
    {{"-winf", "in"}, "unknown option -i", 6},  // nor is inf
    {{"a", "b", "c"}, "wrong number of arguments", 8},
    {{"a", "b", "c", "-q"}, "wrong number of arguments", 8},
    {{"-", "-", "-"}, "wrong number of arguments", 8},
    {{"-R"}, "missing option argument", 7},
    {{"in", "-s0", "-m0", "-R"}, "missing option argument", 7},
    {{"-Z"}, "wrong number of arguments", 8},
    {{"-s0"}, "wrong number of arguments", 8},
    {{"-s0", "-m0", "in"}, "invalid minimum support 0", 11},
    {{"-m-4294967296", "in"}, "invalid item set size -2147483648", 10},  // clamped
    {{"-m0", "in"}, "invalid item set size 0", 10},
    {{"-s3m-2", "in"}, "invalid item set size -2", 10},
    {{"-n0", "in"}, "invalid item set size 0", 10},
    {{"-m0", "-n-1", "in"}, "invalid item set size 0", 10},
    {{"-n-1", "-Tq", "in"}, "invalid item set size -1", 10},
    {{"-Tq", "in"}, "invalid target pattern type 'q'", 9},
    {{"-Tq", "-tz", "-Ax", "in"}, "invalid target pattern type 'q'", 9},
    {{"-tz", "in"}, "invalid target pattern type 'z'", 9},
    {{"-tz", "-Ax", "in"}, "invalid target pattern type 'z'", 9},
    {{"-Tt", "in"}, "invalid target pattern type 't'", 9},
    {{"-Tts", "in"}, "invalid minimum support 0", 11},  // -T took t, -s has no digits
    {{"-Ax", "in"}, "invalid velspar variant 'x'", 13},
    {{"-Tp", "-Ai", "in", "out"}, "invalid velspar variant 'i'", 13},
};

// Where a line holds several errors, the expected message shows which check wins: -s0 -m0 in
// reports the support, while -s0 without a file reports the number of arguments. Options can also
// run on within one argument: -s3m-2 sets the support to 3 and then the size to -2, and in -wnan
// no number follows w, so n is taken as an option and a is the unknown one.
TEST(VelsparCmdline, RejectedCommandLines) {
  for (const auto& c : kRejected) {
    auto run = run_program(kBin, c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(run.status, c.status) << line;
    // The whole of standard error is compared, so a second message for the same command line would
    // fail the case.
    EXPECT_EQ(run.err, kHead + "\n" + kBin + ": " + c.message + "\n") << line;
    EXPECT_EQ(run.out, "") << line;
  }
}

}  // namespace
