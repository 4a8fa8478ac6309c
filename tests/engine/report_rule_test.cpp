// Rules, transaction ids, information values, evaluations and the reset of
// the counts of the item set reporter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "engine/patspec.h"
#include "report_fixture.h"

namespace {

// Drives an item set reporter through its report cycle and compares what it writes and counts with
// tables of expected results. A test sets formats, ranges, files or callbacks, calls isr_setup,
// pushes items with their supports, calls a report or rule writer, and takes the items off again
// with isr_remove. The reporter keeps the current pattern between those calls, so pushes and
// removes have to balance when one reporter serves several cases. Text comes back through
// temporary files, while counters, the pattern spectrum and the evaluation are read straight from
// the reporter's fields. The enumerators are item numbers and index kNames, so the two must keep
// the same order.
enum { A, B, C, D, E };
const std::vector<std::string> kNames = {"a", "b", "c", "d", "e"};

// A reporter with a transaction-id file over a temporary file.
struct TidReporter {
  TestReporter r;
  // Must stay declared before text, which is initialized from it; members are set up in
  // declaration order.
  FILE* tids = std::tmpfile();
  FileText text{tids};

  explicit TidReporter(const TestItems& items, bool count_only = false) : r(items, 0, count_only) {
    EXPECT_EQ(isr_tidopen(r.get(), tids, "tids"), 0);
  }
  // The reporter buffers its transaction-id lines, so they are flushed before the file is read.
  // Each call gives just the text added since the previous one, which lets a test check one report
  // at a time.
  std::string tid_text() {
    isr_tidflush(r.get());
    return text.next();
  }
};

// --- transaction ids ---

struct TidCase {
  bool occurrences;  // isr_reporto, else isr_reportx
  std::vector<int> list;
  // For isr_reportx the sign gives the direction: 2 writes the first two ids forwards and -2 the
  // same two backwards. Ids count from 0 in the list and from 1 in the line, so {4, 7} with -2
  // gives "8 5". isr_reporto ignores this value.
  int count;
  // For isr_reporto, list[i] is how many of the pattern's items transaction i holds. tracnt limits
  // the entries looked at and miscnt is how many items may be missing. With a b c and {3, 1, 2,
  // 3}, a miscnt of 1 asks for at least 2 items and gives "1:3 3:2 4:3"; with 0 only full matches
  // are listed, without their counts.
  int tracnt, miscnt;
  const char* sep;
  const char* line;
};

// The pattern a b c with support 3.
TEST(ReportRule, TransactionIdLines) {
  const TidCase cases[] = {
      {false, {4, 7}, 2, 0, 0, " ", "5 8\n"},
      {false, {4, 7}, -2, 0, 0, " ", "8 5\n"},
      {false, {4, 7, 0}, 3, 0, 0, ",", "5,8,1\n"},
      {false, {4, 7, 0}, -3, 0, 0, "--", "1--8--5\n"},
      {false, {4, 7}, 1, 0, 0, " ", "5\n"},
      {false, {4, 99, 5}, 3, 0, 0, " ", "5 100 6\n"},
      {false, {INT_MAX, -1}, 2, 0, 0, " ", "2147483648 0\n"},
      {false, {4, 7}, 0, 4, 0, " ", "\n"},  // no ids, and no occurrence counts either
      {true, {3, 1, 2, 3}, 0, 4, 1, " ", "1:3 3:2 4:3\n"},
      {true, {3, 1, 2, 3}, 0, 4, 0, " ", "1 4\n"},
      {true, {1, 3, 3, 0}, 0, 4, 0, ",", "2,3\n"},  // no separator first
      {true, {1, 3, 3, 0}, 0, 4, 2, ",", "1:1,2:3,3:3\n"},
      {true, {3, 1, 2, 3}, 0, 2, 0, " ", "1\n"},  // only tracnt transactions
      {true, {3, 1, 2, 3}, 0, -1, 0, " ", "\n"},
      {true, {3, 1, 2, 3}, 0, 4, INT_MIN, " ", "\n"},
      {true, {3, 1, 2, 3}, 0, 4, INT_MAX, " ", "1:3 2:1 3:2 4:3\n"},
      {true, {3, 1, 2, 3}, 5, 4, 0, " ", "1 4\n"},  // the count is ignored
      {true, {3, 1, 2, 3}, -5, 4, 0, " ", "1 4\n"},
  };
  TestItems items(kNames);
  for (const TidCase& c : cases) {
    // Runs each case with and without the table of preformatted numbers, because both ways of
    // writing a number must give the same text.
    for (bool table : {false, true}) {
      TidReporter t(items);
      ItemSetReporter* r = t.r.get();
      ASSERT_EQ(isr_setfmtx(r, 0, "", c.sep, nullptr, " (%a)", nullptr), 0);
      // A table covering some of the numbers: those texts come from it.
      if (table) {
        // The table ends at 6, so a line such as "5 100 6" mixes numbers inside and outside it.
        ASSERT_EQ(isr_prefmt(r, 0, 6), 0);
      }
      // Set for isr_reportx cases too: there tracnt and miscnt must have no effect on the line.
      isr_tidcfg(r, c.tracnt, c.miscnt);
      ASSERT_EQ(isr_setup(r), 0);
      isr_addnc(r, A, 5);
      isr_addnc(r, B, 4);
      isr_addnc(r, C, 3);
      const int rc = c.occurrences ? isr_reporto(r, c.list.data(), c.count)
                                   : isr_reportx(r, c.list.data(), c.count);
      EXPECT_EQ(rc, 0);
      // The reporter lets go of the caller's list once the report is done. The plain isr_report
      // below depends on this to write no ids.
      EXPECT_EQ(r->tids, nullptr);
      const std::string want = std::string("a") + c.sep + "b" + c.sep + "c (3)\n";
      EXPECT_EQ(t.r.text(), want);
      EXPECT_EQ(t.tid_text(), c.line) << "case " << (&c - cases) << (table ? " with table" : "");
      // Without ids the next report writes no transaction-id line.
      ASSERT_EQ(isr_report(r), 0);
      EXPECT_EQ(t.tid_text(), "");
      isr_remove(r, 3);
    }
  }
}

// Every expanded pattern line gets its line; occurrences are judged
// against the size of the expanded pattern.
TEST(ReportRule, TransactionIdLinesFollowEveryExpansion) {
  TestItems items(kNames);
  TidReporter t(items);
  ItemSetReporter* r = t.r.get();
  ASSERT_EQ(isr_setup(r), 0);
  isr_addnc(r, A, 5);
  isr_addnc(r, B, 5);
  // A perfect extension has the support of the current pattern, so one report call writes the
  // pattern both with and without c.
  isr_addpex(r, C);
  const int ids[] = {4, 7};
  ASSERT_EQ(isr_reportx(r, ids, 2), 0);
  EXPECT_EQ(t.r.text(), "a b c (5)\na b (5)\n");
  EXPECT_EQ(t.tid_text(), "5 8\n5 8\n");
  // Against a b c, three items are needed, which transactions 1 and 3 have. Against a b, two are
  // enough, so transaction 2 joins them. The same array therefore gives "1 3" and then "1 2 3".
  const int occs[] = {3, 2, 3, 1};
  isr_tidcfg(r, 4, 0);
  ASSERT_EQ(isr_reporto(r, occs, 0), 0);
  EXPECT_EQ(t.r.text(), "a b c (5)\na b (5)\n");
  EXPECT_EQ(t.tid_text(), "1 3\n1 2 3\n");
  // Unexpanded: one line for the whole pattern.
  isr_settarg(r, 0, ReportModeNoExpand, -1);
  ASSERT_EQ(isr_reporto(r, occs, 0), 0);
  EXPECT_EQ(t.r.text(), "a b c (5)\n");
  EXPECT_EQ(t.tid_text(), "1 3\n");
  // Removes the two pushed items; the perfect extension is not counted here.
  isr_remove(r, 2);

  // Without a pattern output the patterns are only counted.
  TidReporter counting(items, true);
  ASSERT_EQ(isr_setup(counting.r.get()), 0);
  isr_addnc(counting.r.get(), A, 5);
  ASSERT_EQ(isr_reportx(counting.r.get(), ids, 2), 0);
  EXPECT_EQ(counting.r->repcnt, 1u);
  EXPECT_EQ(counting.tid_text(), "");
  isr_remove(counting.r.get(), 1);
}

// Lines longer than the buffer, and many lines, pass the 64 KiB buffer.
TEST(ReportRule, TransactionIdsPassTheBuffer) {
  TestItems items(kNames);
  TidReporter t(items);
  ItemSetReporter* r = t.r.get();
  // Numbers up to 500 come from the table and larger ones are formatted when needed, so long lines
  // use both ways.
  ASSERT_EQ(isr_prefmt(r, 0, 500), 0);
  ASSERT_EQ(isr_setup(r), 0);
  isr_addnc(r, D, 2);
  std::vector<int> ids(30000);
  for (size_t i = 0; i < ids.size(); i++) ids[i] = static_cast<int>(i * 7);
  std::string want;
  // The long runs make a single line larger than the buffer. In the first, the 15714 ids of six
  // digits take about 110000 characters with their separators. The 5000 short lines then fill the
  // buffer across line ends, and the negative count repeats the long line backwards.
  for (int n : {30000, 3, -30000, 1}) {
    for (int rep = 0; rep < (n == 3 ? 5000 : 1); rep++) {
      ASSERT_EQ(isr_reportx(r, ids.data(), n), 0);
      const int k = std::abs(n);
      for (int i = 0; i < k; i++) {
        if (i > 0) want += ' ';
        // Mirrors the writer's order: for n = -30000 and i = 0 the index is 29999, so the line
        // starts with 29999 * 7 + 1 = 209994.
        want += std::to_string(ids[n > 0 ? i : k - 1 - i] + 1);
      }
      want += '\n';
    }
  }
  isr_remove(r, 1);
  // Guards the test itself: if the expected text were to shrink below two buffers, the comparison
  // would no longer show that lines survive a flush in the middle.
  EXPECT_GT(want.size(), 2u * 65536);
  EXPECT_EQ(t.tid_text(), want);
}

TEST(ReportRule, TransactionIdStreamsAndFastOutput) {
  TestItems items(kNames);
  TestReporter r(items);
  ASSERT_EQ(isr_setup(r.get()), 0);
  // A given stream keeps a given name; without one it is named by what it
  // is. Every stream here is closed or flushed by isr_tidclose.
  enum Stream { None, Out, Err, Tmp };
  struct Case {
    Stream stream;
    const char* name;
    const char* tidname;
  };
  const Case cases[] = {
      {Out, nullptr, "<stdout>"},  {Err, nullptr, "<stderr>"}, {Tmp, nullptr, "<unknown>"},
      {Tmp, "ids.txt", "ids.txt"}, {None, "", "<stdout>"},     {None, nullptr, "<null>"},
  };
  for (const Case& c : cases) {
    FILE* file = c.stream == Out   ? stdout
                 : c.stream == Err ? stderr
                 : c.stream == Tmp ? std::tmpfile()
                                   : nullptr;
    ASSERT_EQ(isr_tidopen(r.get(), file, c.name), 0);
    EXPECT_STREQ(r->tidname, c.tidname);
    // With no stream, an empty name selects standard output, while a null name means no
    // transaction-id output at all. Opening and closing succeed in that last case too.
    FILE* want = (c.stream == None && c.name) ? stdout : file;
    EXPECT_EQ(r->tidfile, want);
    EXPECT_EQ(isr_tidclose(r.get()), 0);
    EXPECT_EQ(r->tidfile, nullptr);
  }
  EXPECT_NE(std::fputs("", stdout), EOF);  // standard streams stay open
  EXPECT_NE(std::fputs("", stderr), EOF);
  const char* bad = "/nonexistent-dir/tids.txt";
  // A file that cannot be opened gives -2 and leaves no stream behind, so the reporter can be
  // given another one afterwards.
  EXPECT_EQ(isr_tidopen(r.get(), nullptr, bad), -2);
  EXPECT_EQ(r->tidfile, nullptr);

  // mkstemp replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char path[] = "/tmp/vsp-tids-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the name is wanted here; the reporter opens the file itself in the next step.
  close(fd);
  ASSERT_EQ(isr_tidopen(r.get(), nullptr, path), 0);
  isr_addnc(r.get(), E, 2);
  const int ids[] = {0, 2};
  ASSERT_EQ(isr_reportx(r.get(), ids, 2), 0);
  EXPECT_EQ(isr_tidclose(r.get()), 0);
  ASSERT_EQ(isr_reportx(r.get(), ids, 2), 0);  // a closed stream takes no line
  isr_remove(r.get(), 1);
  EXPECT_EQ(r.text(), "e (2)\ne (2)\n");
  FILE* f = std::fopen(path, "r");
  ASSERT_TRUE(f);
  // Two patterns were reported but only the first while the file was open, hence one line.
  EXPECT_EQ(FileText(f).next(), "1 3\n");
  std::fclose(f);
  std::remove(path);
}

// A full device: the error comes back from the close, or from the delete.
TEST(ReportRule, TransactionIdWriteErrors) {
  TestItems items(kNames);
  for (bool by_delete : {false, true}) {
    // Probes for the device first, since not every system has it. The reporter opens its own
    // stream on it below.
    FILE* full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full";
    std::fclose(full);
    // Created directly and not through TestReporter, because the test needs the return value of
    // isr_delete.
    ItemSetReporter* r = isr_createx(items.base(), 0);
    ASSERT_EQ(isr_open(r, std::tmpfile(), "patterns"), 0);  // closed by isr_delete
    ASSERT_EQ(isr_tidopen(r, nullptr, "/dev/full"), 0);
    ASSERT_EQ(isr_setup(r), 0);
    isr_addnc(r, A, 2);
    const int ids[] = {1};
    // The short line still fits in the buffer, so the report succeeds and the write fails only
    // when the buffer is emptied.
    ASSERT_EQ(isr_reportx(r, ids, 1), 0);
    isr_remove(r, 1);
    if (!by_delete) {
      EXPECT_NE(isr_tidclose(r), 0);
      // The error has already been handed over by isr_tidclose and is not reported a second time.
      EXPECT_EQ(isr_delete(r, IsrKeepBase), 0);
    } else {
      EXPECT_NE(isr_delete(r, IsrKeepBase), 0);
    }
  }
}

// --- rules ---

struct RuleCall {
  // calls is a counter and not a flag, so a rule function called twice for one rule shows up. The
  // head of -1 is no item number.
  int calls = 0, head = -1, body = 0, hsupp = 0;
};

struct RuleCase {
  const char* writer;
  // The writers take different arguments, so each row wraps its own call behind one common
  // signature.
  std::function<int(ItemSetReporter*)> call;
  // The size counts body and head together and the support is the one tested against the range.
  // "sxrule pattern" has a b c plus the head d, hence 4.
  int size, supp;
  // Whether the writer counts the rule in the pattern spectrum and whether it calls the rule
  // function. isr_rule does only the second, isr_extrule neither.
  bool spectrum, rulefn;
  int head;               // given to the rule function
  const char* line;       // default formats
  const char* formatted;  // header "# ", separator ",", sign " => ", " %a/%b/%h/%i"
};

// For isr_seqrule, which takes the last item as the head: a b e gives "a b <- e".
const int kItemsABE[] = {A, B, E};
// For isr_rule, which takes the first item as the head: c a b gives "c <- a b".
const int kItemsCAB[] = {C, A, B};
const int kItemsAB[] = {A, B};

// Rules over the current pattern a b c (supports 9, 6, 4); where a rule
// has a body support it is 6 and a head support 7, evaluation 0.5.
const RuleCase kRules[] = {
    {"reprule", [](ItemSetReporter* r) { return isr_reprule(r, B, 6, 7, 0.5); }, 3, 4, true, true,
     B, "b <- a c (4)\n", "# b => a,c 4/6/7/3\n"},
    {"rule", [](ItemSetReporter* r) { return isr_rule(r, kItemsCAB, 3, 5, 6, 7, 0.5); }, 3, 5,
     false, true, C, "c <- a b (5)\n", "# c => a,b 5/6/7/3\n"},
    {"sxrule", [](ItemSetReporter* r) { return isr_sxrule(r, kItemsAB, 2, D, 5, 6, 0.5, 7); }, 3, 5,
     true, true, D, "a b <- d (5)\n", "# a,b => d 5/6/7/3\n"},
    {"sxrule pattern",
     [](ItemSetReporter* r) { return isr_sxrule(r, nullptr, 99, D, 5, 6, 0.5, 7); }, 4, 5, true,
     true, D, "a b c <- d (5)\n", "# a,b,c => d 5/6/7/4\n"},
    {"seqrule", [](ItemSetReporter* r) { return isr_seqrule(r, kItemsABE, 3, 5, 6, 7, 0.5); }, 3, 5,
     true, true, E, "a b <- e (5)\n", "# a,b => e 5/6/7/3\n"},
    {"seqrule pattern",
     [](ItemSetReporter* r) { return isr_seqrule(r, nullptr, 99, 5, 6, 7, 0.5); }, 3, 5, true, true,
     C, "a b <- c (5)\n", "# a,b => c 5/6/7/3\n"},
    // The extended rule information: %a is c7, %b the support, %h c8, %i
    // the size plus 2.
    {"extrule",
     [](ItemSetReporter* r) { return isr_extrule(r, kItemsAB, 2, D, E, 5, 9, 10, 11, 12, 13); }, 3,
     5, false, false, -1, "a b <- d e (9)\n", "# a,b => d,e 9/5/10/5\n"},
    {"extrule pattern",
     [](ItemSetReporter* r) { return isr_extrule(r, nullptr, 99, D, E, 5, 9, 10, 11, 12, 13); }, 4,
     5, false, false, -1, "a b c <- d e (9)\n", "# a,b,c => d,e 9/5/10/6\n"},
};

// Supports fall as the pattern grows, and the last one, 4, is the support of a b c that
// isr_reprule uses.
void push_abc(ItemSetReporter* r) {
  isr_addnc(r, A, 9);
  isr_addnc(r, B, 6);
  isr_addnc(r, C, 4);
}

// Records the call in the RuleCall given to isr_setrule. The two expectations must be made here,
// as they concern the reporter's state during the call.
void on_rule(ItemSetReporter* r, void* data, int head, int body, int hsupp) {
  auto* call = static_cast<RuleCall*>(data);
  call->calls++;
  call->head = head;
  call->body = body;
  call->hsupp = hsupp;
  EXPECT_EQ(r->eval, 0.5);  // set before the call
  EXPECT_EQ(r->cnt, 3);     // the line is not being written
}

// Support and size bounds around a rule: whether it passes.
struct Bounds {
  // Added to the rule's own support and size to form the ranges. For a support of 4, offsets 1 and
  // 1 give 5 to 5 and offsets -1 and -1 give 3 to 3; both exclude it by one. Offsets 0 and 0 show
  // that the limits are inclusive, and -9 gives a negative lower limit.
  int smin_off, smax_off, zmin_off, zmax_off;  // relative to the rule's own
  bool pass;
};
const Bounds kBounds[] = {
    {0, 0, 0, 0, true},  {1, 1, 0, 0, false},   {-1, -1, 0, 0, false},
    {0, 0, 1, 1, false}, {0, 0, -1, -1, false}, {-9, 9, -9, 9, true},
};

TEST(ReportRule, RuleWritersTestCountAndWrite) {
  TestItems items(kNames);
  for (const RuleCase& c : kRules) {
    for (const Bounds& b : kBounds) {
      // A fresh reporter is made for each combination, so the counters checked below must be
      // exactly 0 or 1.
      for (int road = 0; road < 3; road++) {  // default formats, formatted, count only
        SCOPED_TRACE(std::string(c.writer) + " road " + std::to_string(road) + " bounds " +
                     std::to_string(&b - kBounds));
        TestReporter r(items, 0, road == 2);
        // A null argument makes the reporter create a spectrum of its own, read below through
        // pspec.
        ASSERT_EQ(isr_addpsp(r.get(), nullptr), 0);
        if (road == 1) {
          ASSERT_EQ(isr_setfmtx(r.get(), 0, "# ", ",", " => ", " %a/%b/%h/%i", nullptr), 0);
        }
        isr_setsupp(r.get(), c.supp + b.smin_off, c.supp + b.smax_off);
        isr_setsize(r.get(), c.size + b.zmin_off, c.size + b.zmax_off);
        RuleCall call;
        isr_setrule(r.get(), on_rule, &call);
        ASSERT_EQ(isr_setup(r.get()), 0);
        push_abc(r.get());
        // A marker that must survive when the rule is rejected or when the writer calls no rule
        // function.
        r->eval = -1;
        EXPECT_EQ(c.call(r.get()), 0);
        // A writer may be given other items than the current pattern, but it must leave that
        // pattern as it was: same length, same last item.
        EXPECT_EQ(r->cnt, 3);
        EXPECT_EQ(r->iset[2], C);
        const bool pass = b.pass;
        // On the count-only road nothing is written, yet the counters below are the same as on the
        // other roads.
        EXPECT_EQ(r.text(), !pass || road == 2 ? "" : road == 0 ? c.line : c.formatted);
        EXPECT_EQ(r->repcnt, pass ? 1u : 0u);
        // Walks through each size, so a rule counted under a wrong size fails as well as one not
        // counted.
        for (int k = 0; k <= r->size; k++) EXPECT_EQ(r->stats[k], pass && k == c.size ? 1u : 0u);
        EXPECT_EQ(r->pspec->total, pass && c.spectrum ? 1u : 0u);
        EXPECT_EQ(psp_getfrq(r->pspec, c.size, c.supp), pass && c.spectrum ? 1u : 0u);
        EXPECT_EQ(call.calls, pass && c.rulefn ? 1 : 0);
        EXPECT_EQ(r->eval, pass && c.rulefn ? 0.5 : -1);
        if (call.calls) {
          EXPECT_EQ(call.head, c.head);
          EXPECT_EQ(call.body, 6);
          EXPECT_EQ(call.hsupp, 7);
        }
        isr_remove(r.get(), 3);
      }
    }
  }
}

// Rules the reporter cannot hold or that have no head are rejected.
TEST(ReportRule, RulesBeyondTheRoomOrWithoutHead) {
  TestItems items(kNames);
  TestReporter r(items);
  // Opens the size range fully, so that a rejection below comes from the room for items or a
  // missing head and not from the range.
  isr_setsize(r.get(), 0, INT_MAX);
  ASSERT_EQ(isr_setup(r.get()), 0);
  // One more than the five items of the base. The head counts too: isr_sxrule with 5 items needs
  // room for 6, and isr_extrule with its two extra items needs 7.
  const int six[] = {A, B, C, D, E, A};
  EXPECT_EQ(isr_rule(r.get(), six, 6, 5, 6, 7, 0), 0);
  EXPECT_EQ(isr_seqrule(r.get(), six, 6, 5, 6, 7, 0), 0);
  EXPECT_EQ(isr_sxrule(r.get(), six, 5, D, 5, 6, 0, 7), 0);
  EXPECT_EQ(isr_extrule(r.get(), six, 5, D, E, 5, 1, 2, 3, 4, 5), 0);
  EXPECT_EQ(isr_rule(r.get(), six, 0, 5, 6, 7, 0), 0);
  EXPECT_EQ(isr_seqrule(r.get(), nullptr, 0, 5, 6, 7, 0), 0);  // the empty pattern
  EXPECT_EQ(isr_sxrule(r.get(), six, -1, D, 5, 6, 0, 7), 0);
  EXPECT_EQ(r->repcnt, 0u);
  EXPECT_EQ(r.text(), "");
  // The largest rules that fit, and a rule of the empty pattern's head.
  EXPECT_EQ(isr_rule(r.get(), six, 5, 5, 6, 7, 0), 0);
  EXPECT_EQ(isr_sxrule(r.get(), six, 4, E, 5, 6, 0, 7), 0);
  // An empty body is accepted, unlike a missing head; the line then begins with the sign.
  EXPECT_EQ(isr_sxrule(r.get(), six, 0, E, 5, 6, 0, 7), 0);
  EXPECT_EQ(r.text(), "a <- b c d e (5)\na b c d <- e (5)\n <- e (5)\n");
  EXPECT_EQ(r->repcnt, 3u);
}

TEST(ReportRule, FailedSpectrumCountWritesNoRule) {
  if (!AllocFail::available()) GTEST_SKIP() << "allocations cannot be failed here";
  TestItems items(kNames);
  // Covers the first six rows; the isr_extrule rows after them use no spectrum. The position
  // matters, so new rows have to be added with this limit in mind.
  for (int w = 0; w < 6; w++) {
    const RuleCase& c = kRules[w];
    if (!c.spectrum) continue;
    TestReporter r(items);
    ASSERT_EQ(isr_addpsp(r.get(), nullptr), 0);
    RuleCall call;
    isr_setrule(r.get(), on_rule, &call);
    ASSERT_EQ(isr_setup(r.get()), 0);
    push_abc(r.get());
    int rc;
    {
      AllocFail fail;  // the spectrum's first cell cannot be made
      // Runs in its own block so that the failing allocations end with it; the checks after it may
      // allocate.
      rc = c.call(r.get());
    }
    EXPECT_EQ(rc, -1) << c.writer;
    // Counting comes before output: when it fails, neither the line nor the rule function may
    // follow.
    EXPECT_EQ(r.text(), "") << c.writer;
    EXPECT_EQ(call.calls, 0) << c.writer;
    EXPECT_EQ(r->pspec->err, -1) << c.writer;
    isr_remove(r.get(), 3);
  }
}

// --- information formats ---

struct InfoCase {
  const char* format;
  const char* text;
};

TEST(ReportRule, RuleInformationLetters) {
  TestItems items(kNames);
  TestReporter r(items);
  r->supps[0] = 10;  // smax
  ASSERT_EQ(isr_setup(r.get()), 0);
  struct RuleInfo {
    // Support of the rule, of the body and of the head. With the base of 10, the values 3, 9, 7
    // give a confidence (%c) of 3/9 = 0.333333 and a lift (%l) of that over 7/10 = 0.47619. A body
    // or head support that is not positive gives 0 instead of a division.
    int s, b, h;
    InfoCase c;
  };
  const RuleInfo cases[] = {
      {4, 5, 8, {"%a %b %h %Q %i", "4 5 8 10 0"}},
      {4, 5, 8, {"%s %S %x %X %y %Y", "0.4 40 0.5 50 0.8 80"}},
      {4, 5, 8, {"%c %C %l %L", "0.8 80 1 100"}},
      {4, 5, 8, {"%e %E %% %q %d %k %2", "0.25 25 % %q %d %k %2"}},
      {4, 5, 8, {"[%3C|%1L|%12c]", "[80|1e+02|0.8]"}},
      {4, 0, 8, {"%c %C %l %L", "0 0 0 0"}},
      {4, -3, 8, {"%c %C %l %L", "0 0 0 0"}},
      {4, 5, 0, {"%c %l %L", "0.8 0 0"}},
      {4, 5, -8, {"%l", "0"}},
      {3, 9, 7, {"%c %l", "0.333333 0.47619"}},
      {4, 5, 8, {"", ""}},
  };
  for (const RuleInfo& c : cases) {
    r->info = c.c.format;
    // Returns the number of characters written, which is checked against the length of the
    // expected text. Digits before a letter set the significant digits: %1L turns 100 into 1e+02.
    const int n = isr_rinfo(r.get(), c.s, c.b, c.h, 0.25);
    EXPECT_EQ(r.text(), c.c.text) << c.c.format;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.c.text))) << c.c.format;
  }
  // A null format writes nothing and returns 0.
  r->info = nullptr;
  EXPECT_EQ(isr_rinfo(r.get(), 4, 5, 8, 0.25), 0);
  // The base support is taken as 1 when it is not positive.
  r->supps[0] = 0;
  // With the base taken as 1, %s is 4/1 = 4 and %l is (4/2) / (8/1) = 0.25.
  r->info = "%Q %s %l";
  isr_rinfo(r.get(), 4, 2, 8, 0.25);
  EXPECT_EQ(r.text(), "1 4 0.25");
  isr_close(r.get());
  EXPECT_EQ(isr_rinfo(r.get(), 4, 5, 8, 0.25), 0);  // no output file
}

TEST(ReportRule, ExtendedRuleInformationLetters) {
  TestItems items(kNames);
  TestReporter r(items);
  r->supps[0] = 10;  // smax
  ASSERT_EQ(isr_setup(r.get()), 0);
  push_abc(r.get());  // %i gives cnt + 2
  struct XInfo {
    // With 6, 8, 4, 5, 2, 3, %o is a - f = 3 and %O is d - f = 2. %m divides the first by b - d
    // and %n the second by b - a, and a divisor of 0 gives 0. A negative divisor is allowed: with
    // b = 5, %N is 100 * 2 / (5 - 6) = -200. The last case needs a type wider than int, as INT_MIN
    // - INT_MAX is -4294967295.
    int a, b, c, d, e, f;
    InfoCase c_;
  };
  const XInfo cases[] = {
      {6, 8, 4, 5, 2, 3, {"%a %b %h %A %H %B %o %O %Q %i", "6 8 4 5 2 3 3 2 10 5"}},
      {6, 8, 4, 5, 2, 3, {"%c %C %d %D %f %F %g %G", "0.75 75 0.25 25 0.625 62.5 0.375 37.5"}},
      {6,
       8,
       4,
       5,
       2,
       3,
       {"%j %J %k %K %l %L %m %M %n %N", "0.375 37.5 0.25 25 1.875 187.5 1 100 1 100"}},
      {6, 8, 4, 5, 2, 3, {"%s %S %t %T %u %U %v %V", "0.6 60 0.5 50 0.3 30 0.2 20"}},
      {6, 8, 4, 5, 2, 3, {"%w %W %x %X %y %Y %z %Z", "0.3 30 0.8 80 0.4 40 0.2 20"}},
      {6, 8, 4, 5, 2, 3, {"%% %e %E %q %p%", "% %e %E %q %p%"}},
      {6, 0, 4, 5, 2, 3, {"%c %D %f %G %j %K %l", "0 0 0 0 0 0 0"}},
      {6, -2, 4, 5, 2, 3, {"%C %d %l", "0 0 0"}},
      {6, 8, 0, 5, 2, 3, {"%l %L", "0 0"}},
      {6, 5, 4, 5, 2, 3, {"%m %M %N", "0 0 -200"}},
      {5, 5, 4, 4, 2, 3, {"%n %N %m", "0 0 2"}},
      {INT_MIN, 8, 4, INT_MAX, 2, INT_MAX, {"%o %O %a", "-4294967295 0 -2147483648"}},
  };
  for (const XInfo& c : cases) {
    r->info = c.c_.format;
    const int n = isr_xinfo(r.get(), c.a, c.b, c.c, c.d, c.e, c.f);
    EXPECT_EQ(r.text(), c.c_.text) << c.c_.format;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.c_.text))) << c.c_.format;
  }
  isr_remove(r.get(), 3);
}

// The implication sign and the formats are data: a "%" in them is written
// or walked by the reporter itself.
TEST(ReportRule, FormatsAreData) {
  TestItems items(kNames);
  TestReporter r(items);
  ASSERT_EQ(isr_setfmtx(r.get(), 0, "%s%n", "%d", " %s%n%x ", " %s%n%500x %", nullptr), 0);
  ASSERT_EQ(isr_setup(r.get()), 0);
  push_abc(r.get());
  // Only %s in the last format is replaced, by the support 4. %500x is copied although %x is a
  // known letter, and so is the single "%" at the end.
  EXPECT_EQ(isr_reprule(r.get(), A, 1, 1, 0), 0);
  EXPECT_EQ(r.text(), "%s%na %s%n%x b%dc 4%n%500x %\n");
  isr_remove(r.get(), 3);
}

TEST(ReportRule, InformationValues) {
  TestItems items(kNames);
  TestReporter r(items);
  r->supps[0] = 4;
  r->wgts[0] = 2.0;
  ASSERT_EQ(isr_setup(r.get()), 0);
  isr_addncw(r.get(), A, 3, 1.5);
  r->eval = 0.25;
  // One value per letter, in the order of the letters, so the array needs at least as many
  // elements as the string has characters. A letter without a meaning, such as k, gives 0 and
  // still takes its place.
  double aSk[3];
  isr_getinfo(r.get(), "aSk", aSk);
  EXPECT_EQ(aSk[0], 3);
  EXPECT_EQ(aSk[1], 75);
  EXPECT_EQ(aSk[2], 0);
  const char* letters = "adniqQsxSXwWrRzepEP?%";
  const double want[] = {3,   3,    3,  1,   4,    4,    0.75, 0.75, 75, 75, 1.5,
                         150, 0.75, 75, 600, 0.25, 0.25, 25,   25,   0,  0};
  double vals[21];
  isr_getinfo(r.get(), letters, vals);
  for (int k = 0; k < 21; k++) EXPECT_EQ(vals[k], want[k]) << letters[k];
  // Bases that are not positive count as 1.
  r->supps[0] = 0;
  r->wgts[0] = -1.0;
  isr_getinfo(r.get(), "QSR", vals);
  // 100 * 3 / 1 with the support base taken as 1; likewise the weight 1.5 gives 150 below.
  EXPECT_EQ(vals[0], 1);
  EXPECT_EQ(vals[1], 300);
  EXPECT_EQ(vals[2], 150);
  isr_remove(r.get(), 1);
}

// --- evaluations and reset ---

TEST(ReportRule, Evaluations) {
  // Frequencies 8, 4 and 2 over a base weight of 16: the item logarithms
  // are -1, -2 and -3.
  TestItems items({"a", "b", "c"});
  const int frqs[] = {8, 4, 2};
  // Sets the frequencies directly in the item base, in item order, without reading any
  // transactions.
  for (int i = 0; i < 3; i++) static_cast<Item*>(items.base()->idmap->ids[i])->frq = frqs[i];
  items.base()->wgt = 16;
  TestReporter r(items);
  r->supps[0] = 16;
  r->wgts[0] = 3.0;
  ASSERT_EQ(isr_setup(r.get()), 0);
  struct Case {
    std::vector<int> items;
    int supp;
    double wgt;
    // logrto is log2(supp/16) minus the item logarithms, and lrsize divides it by the size, which
    // is 0/0 for the empty pattern. A single item gives 0, although the sum for a would be -2 + 1
    // = -1. The others are size times weight, weight over size and weight over support, with 0
    // where size or support is 0; only the empty pattern's wgtsupp uses the base values, 3/16.
    double logrto, lrsize, sizewgt, wgtsize, wgtsupp;
  };
  const double nan = NAN;
  const Case cases[] = {
      {{}, 0, 0, 0, nan, 0, 0, 3.0 / 16},
      {{A}, 4, 2, 0, 0, 2, 2, 0.5},
      {{A, B}, 4, 2, 1, 0.5, 4, 1, 0.5},               // log2(4/16) + 1 + 2
      {{A, B, C}, 1, 1.5, 2, 2.0 / 3, 4.5, 0.5, 1.5},  // log2(1/16) + 6
      {{A, B}, 0, 2, 3, 1.5, 4, 1, 0},                 // no support: only the items
  };
  for (const Case& c : cases) {
    for (int i : c.items) isr_addncw(r.get(), i, c.supp, c.wgt);
    ItemSetReporter* p = r.get();
    const double got[] = {isr_logrto(p), isr_lrsize(p), isr_sizewgt(p), isr_wgtsize(p),
                          isr_wgtsupp(p)};
    const double want[] = {c.logrto, c.lrsize, c.sizewgt, c.wgtsize, c.wgtsupp};
    for (int k = 0; k < 5; k++) {
      // NaN equals nothing, itself included, so it needs its own test.
      if (std::isnan(want[k]))
        EXPECT_TRUE(std::isnan(got[k])) << "case " << (&c - cases) << " function " << k;
      else
        EXPECT_DOUBLE_EQ(got[k], want[k]) << "case " << (&c - cases) << " function " << k;
    }
    isr_remove(r.get(), static_cast<int>(c.items.size()));
  }
  // As the evaluation function of the reporter: keep a b (1) but not a c.
  isr_setfmtx(r.get(), 0, "", " ", nullptr, " %a %e", nullptr);
  // Keeps patterns whose evaluation reaches 0.5. a b has log2(4/16) + 1 + 2 = 1 and is written.
  isr_seteval(r.get(), isr_logrto, nullptr, 1, 0.5);
  // Set up again because the format and the evaluation have changed since the first call.
  ASSERT_EQ(isr_setup(r.get()), 0);
  isr_addnc(r.get(), A, 4);
  isr_addnc(r.get(), B, 4);
  ASSERT_EQ(isr_report(r.get()), 0);
  isr_remove(r.get(), 1);
  isr_addnc(r.get(), C, 1);  // log2(1/16) + 1 + 3 = 0
  ASSERT_EQ(isr_report(r.get()), 0);
  isr_remove(r.get(), 2);
  EXPECT_EQ(r.text(), "a b 4 1\n");
}

TEST(ReportRule, ResetClearsTheCounts) {
  TestItems items(kNames);
  TestReporter r(items);
  ASSERT_EQ(isr_addpsp(r.get(), nullptr), 0);
  ASSERT_EQ(isr_setup(r.get()), 0);
  push_abc(r.get());
  isr_addpex(r.get(), D);
  ASSERT_EQ(isr_report(r.get()), 0);
  EXPECT_EQ(isr_reprule(r.get(), A, 1, 1, 0), 0);
  // The report counts a b c d and, without the perfect extension, a b c; the rule b c with head a
  // adds another of size 3. That makes two of size 3, one of size 4 and three in all.
  EXPECT_EQ(r.stats(), "all: 3\n  0: 0\n  1: 0\n  2: 0\n  3: 2\n  4: 1\n");
  isr_reset(r.get());
  EXPECT_EQ(r.stats(), "all: 0\n");
  EXPECT_EQ(r->pspec->total, 0u);
  EXPECT_EQ(psp_getfrq(r->pspec, 3, 4), 0u);
  // The current pattern and the output stay.
  EXPECT_EQ(r->cnt, 3);
  // Drops the lines written before the reset, so that the next comparison sees only the new
  // report.
  r.text();
  ASSERT_EQ(isr_report(r.get()), 0);
  EXPECT_EQ(r.text(), "a b c d (4)\na b c (4)\n");
  // The new report alone is counted, once for each of the two patterns. The argument starts the
  // listing at size 3.
  EXPECT_EQ(r.stats(3), "all: 2\n  3: 1\n  4: 1\n");
  isr_remove(r.get(), 3);
}

}  // namespace
