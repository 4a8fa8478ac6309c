// The miner reading its input: the item selection and the train file in
// every record layout, the reading lines on standard error, and every bad
// input with its positioned message and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_program.h"

namespace {

// The program's own path, which the expected texts below also contain, since the head and each
// error message begin with it.
const std::string kBin = VELSPAR_BIN;
// Built from kBin at start-up, as are the tables below through fails(). Namespace constants in one
// source file are initialized from top to bottom, so kBin must stay above its users.
const std::string kHead = kBin +
                          " - find patterns of coincident events in parallel trains\n"
                          "version 2.33 (2016.11.21)\n";

// One run that must get through reading. A row gives no exit status, because it pins down just the
// text up to the end of the reading lines.
struct Good {
  std::vector<std::string> args;
  // Times appear as 0.00s because the comparison uses the output of untimed().
  std::string lines;  // the reading lines
  // Text for standard input. The default lets rows that read a named file leave it out.
  std::string input = "";
};

// Layouts holding the same data must give equal counts, so "-l -y" and "-yl" share one
// expectation. A selection reduces the counts: read_pairs.txt alone gives 2 trains and 3 events,
// with read_sel.txt 1 train and 1 event. In the "-" row the first name is the input and /dev/null
// the output.
const Good kGood[] = {
    {{"read_pairs.txt"}, "reading read_pairs.txt ... [2 train(s), 3 event(s)] done [0.00s].\n"},
    {{"-l", "read_named.txt"},
     "reading read_named.txt ... [2 train(s), 3 event(s)] done [0.00s].\n"},
    {{"-l", "-y", "read_unnamed.txt"},
     "reading read_unnamed.txt ... [2 train(s), 3 event(s)] done [0.00s].\n"},
    {{"-yl", "read_unnamed.txt"},
     "reading read_unnamed.txt ... [2 train(s), 3 event(s)] done [0.00s].\n"},
    {{"-y", "read_timeitem.txt"},
     "reading read_timeitem.txt ... [2 train(s), 3 event(s)] done [0.00s].\n"},
    {{"read_crlf.txt"}, "reading read_crlf.txt ... [2 train(s), 3 event(s)] done [0.00s].\n"},
    {{"-f;", "-C%", "read_classes.txt"},
     "reading read_classes.txt ... [2 train(s), 2 event(s)] done [0.00s].\n"},
    {{"-", "/dev/null"},
     "reading <stdin> ... [2 train(s), 2 event(s)] done [0.00s].\n",
     "a 1\nb 2\n"},
    {{"-R", "read_sel.txt", "read_pairs.txt"},
     "reading read_sel.txt ... [1 item(s)] done [0.00s].\n"
     "reading read_pairs.txt ... [1 train(s), 1 event(s)] done [0.00s].\n"},
    {{"-Rread_sel_2.txt", "-ly", "read_unnamed.txt"},
     "reading read_sel_2.txt ... [1 item(s)] done [0.00s].\n"
     "reading read_unnamed.txt ... [1 train(s), 1 event(s)] done [0.00s].\n"},
};

// Checks use EXPECT, so a failing row is reported with its arguments and the remaining rows still
// run.
TEST(VelsparRead, ReadsEveryLayout) {
  for (const auto& c : kGood) {
    auto run = run_program(kBin, c.args, c.input);
    const std::string err = untimed(run.err);
    const std::string want = kHead + c.lines;
    // Just the front of standard error is compared, since sorting and writing lines may follow. If
    // the output is shorter than expected, substr returns what there is and the comparison fails
    // normally.
    EXPECT_EQ(err.substr(0, want.size()), want) << joined(c.args);
    EXPECT_EQ(run.out, "") << joined(c.args);
  }
}

// One run that must fail while reading or for want of items. Unlike Good, it fixes the exit status
// and the whole of standard error.
struct Bad {
  std::vector<std::string> args;
  // Starts with a reading line if the file could be opened, otherwise directly with the text from
  // fails().
  std::string after_head;  // standard error after the program and version lines
  // Depends on the kind of error: 2 cannot open, 3 read error, 15 no items, 16 item expected, 18
  // duplicate item, 20 number expected, 22 too many fields.
  int status;
  std::string input = "";
};

// The leading newline ends the unfinished "reading ... " line. It is there even when no such line
// was begun, so a missing file leaves an empty line after the head.
std::string fails(const std::string& message) { return "\n" + kBin + ": " + message + "\n"; }

// Positions read file:record(field), so bad_time.txt:2(2) is the second field of record 2. The
// options decide which error a file gives: bad_fields.txt has too many fields by default, but with
// -y its first field must already be a number. The last row's 1e999 is beyond the range of a
// double and counts as no number.
const Bad kBad[] = {
    {{"bad_missing_time.txt"},
     "reading bad_missing_time.txt ... " +
         fails("bad_missing_time.txt:2(1): (floating point) number expected"),
     20},
    {{"bad_time.txt"},
     "reading bad_time.txt ... " + fails("bad_time.txt:2(2): (floating point) number expected"),
     20},
    {{"bad_nan.txt"},
     "reading bad_nan.txt ... " + fails("bad_nan.txt:2(2): (floating point) number expected"),
     20},
    {{"-y", "read_pairs.txt"},  // the comment line counts as record 1
     "reading read_pairs.txt ... " + fails("read_pairs.txt:2(1): (floating point) number expected"),
     20},
    {{"bad_after_comment.txt"},
     "reading bad_after_comment.txt ... " +
         fails("bad_after_comment.txt:4(2): (floating point) number expected"),
     20},
    {{"bad_fields.txt"},
     "reading bad_fields.txt ... " + fails("bad_fields.txt:1(2): too many fields/columns"),
     22},
    {{"bad_item.txt"}, "reading bad_item.txt ... " + fails("bad_item.txt:2(1): item expected"), 16},
    {{"-y", "read_named.txt"},
     "reading read_named.txt ... " + fails("read_named.txt:1(1): (floating point) number expected"),
     20},
    {{"-y", "bad_fields.txt"},
     "reading bad_fields.txt ... " + fails("bad_fields.txt:1(1): (floating point) number expected"),
     20},
    {{"-l", "bad_duplicate.txt"},
     "reading bad_duplicate.txt ... " + fails("bad_duplicate.txt:3(1): duplicate item 'a'"),
     18},
    {{"-l", "read_crlf.txt"},
     "reading read_crlf.txt ... " + fails("read_crlf.txt:3(1): duplicate item 'a'"),
     18},
    {{"missing.txt"}, fails("cannot open file missing.txt"), 2},
    {{"."}, "reading . ... " + fails("read error on file ."), 3},
    {{"empty.txt"},
     "reading empty.txt ... [0 train(s), 0 event(s)] done [0.00s]." +
         fails("no (frequent) items found"),
     15},
    {{"-l", "read_no_events.txt"},
     "reading read_no_events.txt ... [1 train(s), 0 event(s)] done [0.00s]." +
         fails("no (frequent) items found"),
     15},
    {{"-"},
     "reading <stdin> ... [0 train(s), 0 event(s)] done [0.00s]." +
         fails("no (frequent) items found"),
     15},
    {{"-R", "read_sel_none.txt", "read_pairs.txt"},  // z has no events: an empty train
     "reading read_sel_none.txt ... [1 item(s)] done [0.00s].\n"
     "reading read_pairs.txt ... [1 train(s), 0 event(s)] done [0.00s]." +
         fails("no (frequent) items found"),
     15},
    {{"-R", "bad_sel_empty.txt", "read_pairs.txt"},
     "reading bad_sel_empty.txt ... " + fails("bad_sel_empty.txt:2(1): item expected"),
     16},
    {{"-R", "missing.txt", "read_pairs.txt"}, fails("cannot open file missing.txt"), 2},
    {{"-R", ".", "read_pairs.txt"}, "reading . ... " + fails("read error on file ."), 3},
    {{"-R", "read_sel.txt", "bad_time.txt"},  // a name outside the selection is still checked
     "reading read_sel.txt ... [1 item(s)] done [0.00s].\n"
     "reading bad_time.txt ... " +
         fails("bad_time.txt:2(2): (floating point) number expected"),
     20},
    {{"-"},
     "reading <stdin> ... " + fails("<stdin>:1(2): (floating point) number expected"),
     20,
     "a 1e999\n"},
};

TEST(VelsparRead, BadInputEndsWithItsMessage) {
  for (const auto& c : kBad) {
    auto run = run_program(kBin, c.args, c.input);
    EXPECT_EQ(run.status, c.status) << joined(c.args);
    // Compared in full, so any line after the error message fails the row.
    EXPECT_EQ(untimed(run.err), kHead + c.after_head) << joined(c.args);
    EXPECT_EQ(run.out, "") << joined(c.args);
  }
}

}  // namespace
