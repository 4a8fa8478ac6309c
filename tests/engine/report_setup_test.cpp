// The reporter record: creation, setters, output files and set-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/clomax.h"
#include "report_fixture.h"

namespace {

TEST(ReportSetup, RoomNamesAndBaseValues) {
  TestItems none(std::vector<std::string>{});
  ItemSetReporter* r = isr_createx(none.base(), 4);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size, 4);
  EXPECT_EQ(isr_addnc(r, 0, 1), -1);  // there is no item to name
  isr_delete(r, IsrKeepBase);

  TestItems items({"a", "bb", "ccc"});
  for (auto [arg, size] : {std::pair{0, 3}, {2, 3}, {-5, 3}, {10, 10}}) {
    r = isr_createx(items.base(), arg);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size, size) << "argument " << arg;
    isr_delete(r, IsrKeepBase);
  }
  // Frequencies 8, 0 and 2 over a base weight of 4.
  const int frqs[] = {8, 0, 2};
  for (int i = 0; i < 3; i++) static_cast<Item*>(items.base()->idmap->ids[i])->frq = frqs[i];
  items.base()->wgt = 4;
  r = isr_createx(items.base(), 0);
  EXPECT_EQ(r->supps[0], 4);
  EXPECT_EQ(r->wgts[0], 4.0);
  // The defaults after creation.
  EXPECT_EQ(r->zmin, 1);
  EXPECT_EQ(r->zmax, INT_MAX);
  EXPECT_EQ(r->smax, INT_MAX);
  EXPECT_STREQ(r->info, " (%a)");
  EXPECT_STREQ(r->sep, " ");
  EXPECT_STREQ(r->hdr, "");
  // The item frequencies enter the evaluation as log2(frq / base weight),
  // an item that never occurs as 0: a 1, bb 0, ccc -1.
  struct Pair {
    int x, y, supp;
    double logrto;
  };
  for (Pair c : {Pair{0, 2, 2, -1.0}, Pair{1, 2, 4, 1.0}, Pair{0, 1, 1, -3.0}}) {
    isr_addnc(r, c.x, c.supp);
    isr_addnc(r, c.y, c.supp);
    EXPECT_DOUBLE_EQ(isr_logrto(r), c.logrto) << c.x << " " << c.y;
    isr_remove(r, 2);
  }
  // Every name in the longest pattern, the default formats, and the
  // default minimum support 1 that keeps a pattern of support 0 out.
  FILE* f = std::tmpfile();
  ASSERT_EQ(isr_open(r, f, "t"), 0);
  ASSERT_EQ(isr_setup(r), 0);
  isr_addnc(r, 2, 2);
  isr_addnc(r, 1, 1);
  isr_addnc(r, 0, 1);
  EXPECT_EQ(isr_addnc(r, 0, 1), -1);
  ASSERT_EQ(isr_report(r), 0);
  isr_remove(r, 3);
  isr_addnc(r, 1, 0);
  ASSERT_EQ(isr_report(r), 0);
  isr_remove(r, 1);
  EXPECT_EQ(isr_wgtout(r, 2, 1.5), 4);  // characters written
  isr_flush(r);
  std::rewind(f);
  char text[64] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, f), 17u);
  EXPECT_STREQ(text, "ccc bb a (1)\n:1.5");
  EXPECT_EQ(isr_close(r), 0);
  isr_delete(r, IsrKeepBase);

  // Base weight 0: the second term of the logarithms is 0.
  items.base()->wgt = 0;
  r = isr_createx(items.base(), 0);
  isr_addnc(r, 0, 1);
  isr_addnc(r, 1, 1);
  EXPECT_DOUBLE_EQ(isr_logrto(r), -3.0);
  isr_remove(r, 2);
  isr_delete(r, IsrKeepBase);
}

// Integer names are formatted into one buffer of the item base that the
// next name overwrites: the reporter keeps copies of them.
TEST(ReportSetup, FormattedNamesAreCopied) {
  ItemBase* base = ib_create(IbIntNames, 0, st_lnghash, st_lngcmp);
  ASSERT_TRUE(base);
  for (int64_t key : {7, 42, 9}) ASSERT_GE(ib_add(base, &key), 0);
  ItemSetReporter* r = isr_createx(base, 0);
  ASSERT_TRUE(r);
  EXPECT_STREQ(r->inames[0], "7");
  EXPECT_STREQ(r->inames[1], "42");
  EXPECT_STREQ(r->inames[2], "9");
  EXPECT_EQ(r->nsum, 4u);
  FILE* f = std::tmpfile();
  ASSERT_EQ(isr_open(r, f, "t"), 0);
  ASSERT_EQ(isr_setup(r), 0);
  isr_addnc(r, 1, 3);
  isr_addnc(r, 0, 3);
  ASSERT_EQ(isr_report(r), 0);
  isr_remove(r, 2);
  isr_flush(r);
  std::rewind(f);
  char line[32] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "42 7 (3)\n");
  EXPECT_EQ(isr_delete(r, IsrDeleteBase), 0);  // frees the copies, then the base
}

TEST(ReportSetup, DeleteCanTakeTheItemBase) {
  ItemBase* base = ib_create(0, 0);
  ib_add(base, "x");
  ItemSetReporter* r = isr_createx(base, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(isr_delete(r, IsrDeleteBase), 0);  // the leak checker finds a base left behind
}

// Which sets each target writes: ReportPattern.TargetDecidesWhichSetsAreWritten.
TEST(ReportSetup, TargetAndMode) {
  TestItems items(5);
  TestReporter r(items);
  struct Case {
    int target, mode, dir;
    int want_target, want_mode;
  };
  const Case cases[] = {
      {0, 0, -1, 0, 0},
      {1, 0, -1, 1, ReportModeNoExpand},
      {3, 0, 5, 2, ReportModeNoExpand},
      {0x201, ReportModeNoFilter | ReportModeSequences, -1, 1,
       ReportModeNoFilter | ReportModeSequences | ReportModeNoExpand},
      {0x102, 0, -1, 2, ReportModeNoExpand},
      {4, ReportModeSortKeys, -3, 4, ReportModeSortKeys},
      {12, 0, 1, 8, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(isr_settarg(r.get(), c.target, c.mode, c.dir), 0);
    EXPECT_EQ(r->target, c.want_target) << "target " << c.target;
    EXPECT_EQ(r->mode, c.want_mode) << "target " << c.target;
  }
}

TEST(ReportSetup, ExtensionLimit) {
  TestItems items(5);
  TestReporter r(items);
  struct Case {
    int target, zmax, xmax;
  };
  for (Case c :
       {Case{2, 4, 5}, Case{1, 4, 5}, Case{2, INT_MAX, INT_MAX}, Case{0, 4, 4}, Case{4, 4, 4}}) {
    isr_settarg(r.get(), c.target, ReportModeNoFilter, -1);
    isr_setsize(r.get(), 1, c.zmax);
    ASSERT_EQ(isr_setup(r.get()), 0);
    EXPECT_EQ(r->xmax, c.xmax) << "target " << c.target << " zmax " << c.zmax;
  }
}

// Reports i0 (support 3) and i0 i1 (support 2); the text written.
std::string report_pair(TestReporter& r) {
  EXPECT_EQ(isr_setup(r.get()), 0);
  isr_addnc(r.get(), 0, 3);
  EXPECT_EQ(isr_report(r.get()), 0);
  isr_addnc(r.get(), 1, 2);
  EXPECT_EQ(isr_report(r.get()), 0);
  isr_remove(r.get(), 2);
  return r.text();
}

// The plain settings take a faster road of their own; every setting that
// road does not know must still show in the output.
TEST(ReportSetup, EverySettingShowsInTheOutput) {
  TestItems items(3);
  struct Case {
    const char* hdr;
    const char* sep;
    const char* info;
    int zmin, zmax;
    const char* text;
  };
  const Case cases[] = {
      {"", " ", " (%a)", 1, INT_MAX, "i0 (3)\ni0 i1 (2)\n"},
      {"", " ", " (%d)", 0, INT_MAX, "i0 (3)\ni0 i1 (2)\n"},
      {"", " ", " (%a)", 2, INT_MAX, "i0 i1 (2)\n"},
      {"", " ", " (%a)", 1, 1, "i0 (3)\n"},
      {"#", " ", " (%a)", 1, INT_MAX, "#i0 (3)\n#i0 i1 (2)\n"},
      {"", ",", " (%a)", 1, INT_MAX, "i0 (3)\ni0,i1 (2)\n"},
      {"", " ", " (%i)", 1, INT_MAX, "i0 (1)\ni0 i1 (2)\n"},
      {"", " ", "(%a)", 1, INT_MAX, "i0(3)\ni0 i1(2)\n"},
  };
  for (const Case& c : cases) {
    TestReporter r(items);
    ASSERT_EQ(isr_setfmtx(r.get(), 0, c.hdr, c.sep, nullptr, c.info, nullptr), 0);
    isr_setsize(r.get(), c.zmin, c.zmax);
    EXPECT_EQ(report_pair(r), c.text) << "hdr '" << c.hdr << "' sep '" << c.sep << "' info '"
                                      << c.info << "' zmin " << c.zmin << " zmax " << c.zmax;
  }
  // Border, evaluation and repository function, set and cleared again.
  TestReporter r(items);
  EXPECT_EQ(report_pair(r), "i0 (3)\ni0 i1 (2)\n");
  isr_setbdr(r.get(), 1, 4);
  EXPECT_EQ(report_pair(r), "i0 i1 (2)\n");
  isr_clrbdr(r.get());
  isr_seteval(
      r.get(), [](ItemSetReporter*, void*) { return 0.0; }, nullptr, 1, 1.0);
  EXPECT_EQ(report_pair(r), "");
  isr_seteval(r.get(), nullptr, nullptr, 1, 0.0);
  int calls = 0;
  isr_setrepo(
      r.get(), [](ItemSetReporter*, void* n) { ++*static_cast<int*>(n); }, &calls);
  EXPECT_EQ(report_pair(r), "i0 (3)\ni0 i1 (2)\n");
  EXPECT_EQ(calls, 2);
  isr_setrepo(r.get(), nullptr, nullptr);
  EXPECT_EQ(report_pair(r), "i0 (3)\ni0 i1 (2)\n");
  EXPECT_EQ(calls, 2);
  // Without an output file the patterns are counted, a border still holds.
  TestReporter counting(items, 0, true);
  EXPECT_EQ(report_pair(counting), "");
  EXPECT_EQ(counting->repcnt, 2u);
  isr_setbdr(counting.get(), 1, 4);
  report_pair(counting);
  EXPECT_EQ(counting->repcnt, 3u);
  EXPECT_EQ(counting.stats(), "all: 3\n  0: 0\n  1: 1\n  2: 2\n");
}

// The border holds a minimum support per size, grows with the largest size
// set, keeps every entry as it grows, and ignores sizes no pattern of the
// reporter can have. Patterns here repeat item 0, as sequences may.
TEST(ReportSetup, SupportBorder) {
  TestItems items(3);
  TestReporter r(items, 100);
  ASSERT_EQ(isr_settarg(r.get(), ReportTargetAll, ReportModeSequences, -1), 0);
  ASSERT_EQ(isr_setup(r.get()), 0);
  // Whether a pattern of size k and support s is written.
  auto passes = [&](int k, int s) {
    for (int i = 0; i < k; i++) EXPECT_EQ(isr_addnc(r.get(), 0, s), 1);
    EXPECT_EQ(isr_report(r.get()), 0);
    isr_remove(r.get(), k);
    return !r.text().empty();
  };
  EXPECT_EQ(isr_setbdr(r.get(), 5, 7), 7);
  EXPECT_FALSE(passes(5, 6));
  EXPECT_TRUE(passes(5, 7));
  for (int k : {1, 4, 6, 100}) EXPECT_TRUE(passes(k, 1)) << "size " << k;
  EXPECT_EQ(isr_setbdr(r.get(), 40, 9), 9);
  EXPECT_FALSE(passes(40, 8));
  EXPECT_TRUE(passes(40, 9));
  EXPECT_FALSE(passes(5, 6));  // kept as the border grew
  for (int k : {6, 39, 41}) EXPECT_TRUE(passes(k, 1)) << "size " << k;
  EXPECT_EQ(isr_setbdr(r.get(), 3, 4), 4);
  EXPECT_FALSE(passes(3, 3));
  EXPECT_FALSE(passes(40, 8));
  // Sizes no pattern of the reporter can have are ignored.
  for (int size : {-1, INT_MIN, 101, INT_MAX - 1, INT_MAX}) {
    EXPECT_EQ(isr_setbdr(r.get(), size, 2), 2) << "size " << size;
    EXPECT_TRUE(passes(100, 1)) << "size " << size;
    EXPECT_FALSE(passes(40, 8)) << "size " << size;
  }
  EXPECT_EQ(isr_setbdr(r.get(), 100, 3), 3);
  EXPECT_FALSE(passes(100, 2));
  EXPECT_TRUE(passes(100, 3));
  isr_clrbdr(r.get());
  for (int k : {3, 5, 40, 100}) EXPECT_TRUE(passes(k, 1)) << "size " << k;
  EXPECT_EQ(isr_setbdr(r.get(), 2, 5), 5);  // a border again after clearing
  EXPECT_FALSE(passes(2, 4));
  EXPECT_TRUE(passes(5, 1));
}

// The preformatted integers are a faster road to the same text: whatever
// range is prepared (negative parts are cut off, empty ones prepare
// nothing), every number comes out as it would without it.
TEST(ReportSetup, PreformattedIntegers) {
  TestItems items(2);
  TestReporter r(items);
  auto written = [&](int lo, int hi) {
    for (int i = lo; i <= hi; i++) {
      isr_intout(r.get(), i);
      isr_putc(r.get(), ' ');
    }
    return r.text();
  };
  auto wanted = [](int lo, int hi) {
    std::string s;
    for (int i = lo; i <= hi; i++) s += std::to_string(i) + ' ';
    return s;
  };
  const std::pair<int, int> ranges[] = {{8, 12}, {97, 101}, {-5, 2},  {0, 0},
                                        {5, 3},  {0, -1},   {-3, -2}, {0, 99}};
  for (auto [lo, hi] : ranges) {
    ASSERT_EQ(isr_prefmt(r.get(), lo, hi), 0);
    EXPECT_EQ(written(-12, 130), wanted(-12, 130)) << lo << ".." << hi;
  }
  ASSERT_EQ(isr_prefmt(r.get(), 0, 100000), 0);
  EXPECT_EQ(written(99990, 100010), wanted(99990, 100010));
  EXPECT_EQ(written(9998, 10001), wanted(9998, 10001));
  isr_intout(r.get(), 42);
  isr_intout(r.get(), 4711);
  EXPECT_EQ(r.text(), "424711");
}

TEST(ReportSetup, FormatsAndHeader) {
  TestItems items({"a", "b"});
  TestReporter r(items);
  // No format at all: names only, the scan flag changes nothing.
  ASSERT_EQ(isr_setfmtx(r.get(), 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(isr_setup(r.get()), 0);
  isr_addnc(r.get(), 0, 3);
  isr_addnc(r.get(), 1, 2);
  ASSERT_EQ(isr_report(r.get()), 0);
  EXPECT_EQ(isr_wgtout(r.get(), 2, 1.5), 0);
  EXPECT_EQ(isr_reprule(r.get(), 1, 1, 3, 0.0), 0);
  isr_remove(r.get(), 2);
  EXPECT_EQ(r.text(), "ab\nba\n");
  // Format texts are data: "%s" or "%n" in them are written as they are.
  ASSERT_EQ(isr_setfmtx(r.get(), 0, "%s%n:", "%n", "=", " [%a|%n]", ""), 0);
  ASSERT_EQ(isr_setup(r.get()), 0);
  isr_addnc(r.get(), 0, 3);
  isr_addnc(r.get(), 1, 2);
  ASSERT_EQ(isr_report(r.get()), 0);
  isr_remove(r.get(), 1);
  ASSERT_EQ(isr_report(r.get()), 0);
  isr_remove(r.get(), 1);
  EXPECT_EQ(r.text(), "%s%n:a%nb [2|%n]\n%s%n:a [3|%n]\n");
}

// With room for no item the line buffer still holds the header.
TEST(ReportSetup, LineBufferWithoutRoom) {
  TestItems none(std::vector<std::string>{});
  ItemSetReporter* r = isr_createx(none.base(), 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size, 0);
  FILE* f = std::tmpfile();
  ASSERT_EQ(isr_open(r, f, "t"), 0);
  ASSERT_EQ(isr_setfmtx(r, 0, "header:", " ", nullptr, " (%a)", nullptr), 0);
  isr_setsize(r, 0, INT_MAX);
  r->supps[0] = 7;
  ASSERT_EQ(isr_setup(r), 0);
  EXPECT_EQ(isr_addnc(r, 0, 1), -1);
  ASSERT_EQ(isr_report(r), 0);
  isr_flush(r);
  std::rewind(f);
  char line[64] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "header: (7)\n");
  EXPECT_EQ(isr_delete(r, IsrKeepBase), 0);
}

TEST(ReportSetup, OutputFiles) {
  TestItems items({"a"});
  ItemSetReporter* r = isr_createx(items.base(), 0);
  ASSERT_EQ(isr_open(r, nullptr, nullptr), 0);
  EXPECT_STREQ(r->name, "<null>");
  EXPECT_EQ(r->file, nullptr);
  EXPECT_EQ(isr_close(r), 0);
  ASSERT_EQ(isr_open(r, nullptr, ""), 0);
  EXPECT_STREQ(r->name, "<stdout>");
  EXPECT_EQ(r->file, stdout);
  EXPECT_EQ(isr_close(r), 0);
  EXPECT_EQ(r->file, nullptr);
  EXPECT_STREQ(r->name, "<stdout>");
  EXPECT_NE(std::fputs("", stdout), EOF);  // standard output stays open

  const char* bad = "/nonexistent-dir/patterns.txt";
  EXPECT_EQ(isr_open(r, nullptr, bad), -2);
  EXPECT_EQ(r->name, bad);
  EXPECT_EQ(r->file, nullptr);

  char path[] = "/tmp/vsp-report-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(isr_open(r, nullptr, path), 0);
  EXPECT_EQ(r->name, path);
  ASSERT_EQ(isr_setup(r), 0);
  r->supps[0] = 1;
  isr_addnc(r, 0, 4);
  ASSERT_EQ(isr_report(r), 0);
  isr_remove(r, 1);
  EXPECT_EQ(isr_close(r), 0);
  FILE* f = std::fopen(path, "r");
  char line[32] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "a (4)\n");
  std::fclose(f);
  std::remove(path);
  EXPECT_EQ(isr_delete(r, IsrKeepBase), 0);
}

TEST(ReportSetup, WriteErrorsSurfaceOnClose) {
  FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  TestItems items({"a"});
  ItemSetReporter* r = isr_createx(items.base(), 0);
  ASSERT_EQ(isr_open(r, full, "/dev/full"), 0);
  ASSERT_EQ(isr_setup(r), 0);
  isr_addnc(r, 0, 4);
  ASSERT_EQ(isr_report(r), 0);
  isr_remove(r, 1);
  EXPECT_NE(isr_close(r), 0);
  isr_delete(r, IsrKeepBase);
}

}  // namespace
