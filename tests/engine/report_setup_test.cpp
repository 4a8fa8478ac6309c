// The reporter record: creation, setters, output files and set-up.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/clomax.h"
#include "report_fixture.h"

namespace {

TEST(ReportSetup, RoomNamesAndBaseValues) {
  TestItems none(std::vector<std::string>{});
  ItemSetReporter* r = isr_createx(none.base(), 4);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size, 4);
  EXPECT_EQ(r->nmax, 0u);
  EXPECT_EQ(r->nsum, 0u);
  EXPECT_EQ(r->inames[0], nullptr);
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
  EXPECT_EQ(r->nmax, 3u);
  EXPECT_EQ(r->nsum, 6u);
  EXPECT_STREQ(r->inames[1], "bb");
  EXPECT_EQ(r->inames[3], nullptr);
  EXPECT_EQ(r->supps[0], 4);
  EXPECT_EQ(r->wgts[0], 4.0);
  EXPECT_DOUBLE_EQ(r->ldps[0], 1.0);
  EXPECT_DOUBLE_EQ(r->ldps[1], 0.0);
  EXPECT_DOUBLE_EQ(r->ldps[2], -1.0);
  // The defaults after creation.
  EXPECT_EQ(r->zmin, 1);
  EXPECT_EQ(r->zmax, INT_MAX);
  EXPECT_EQ(r->smin, 1);
  EXPECT_EQ(r->smax, INT_MAX);
  EXPECT_EQ(r->sto, INT_MAX);
  EXPECT_EQ(r->fast, -1);
  EXPECT_EQ(r->imax, -1);
  EXPECT_STREQ(r->info, " (%a)");
  EXPECT_STREQ(r->sep, " ");
  EXPECT_STREQ(r->hdr, "");
  EXPECT_STREQ(r->imp, " <- ");
  EXPECT_STREQ(r->iwf, ":%w");
  EXPECT_EQ(r->iset, r->pxpp + 3 + 1 + 3);
  isr_delete(r, IsrKeepBase);

  // Base weight 0: the second term of the logarithms is 0.
  items.base()->wgt = 0;
  r = isr_createx(items.base(), 0);
  EXPECT_DOUBLE_EQ(r->ldps[0], 3.0);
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

TEST(ReportSetup, TargetModeAndFilters) {
  TestItems items(5);
  TestReporter r(items);
  struct Case {
    int target, mode, dir;
    int want_target, want_mode;
    bool filter, gentab;
    int sto, want_dir;
  };
  const Case cases[] = {
      {0, 0, -1, 0, 0, false, false, INT_MAX, 0},
      {1, 0, -1, 1, ReportModeNoExpand, true, false, INT_MAX, -1},
      {3, 0, 5, 2, ReportModeNoExpand, true, false, 0, +1},
      {0x201, ReportModeNoFilter | ReportModeSequences, -1, 1,
       ReportModeNoFilter | ReportModeSequences | ReportModeNoExpand, false, false, 0, +1},
      {0x102, 0, -1, 2, ReportModeNoExpand, true, false, 0, -1},
      {4, ReportModeSortKeys, -3, 4, ReportModeSortKeys, false, true, INT_MAX, -1},
      {12, 0, 1, 8, 0, false, false, INT_MAX, -1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(isr_settarg(r.get(), c.target, c.mode, c.dir), 0);
    EXPECT_EQ(r->target, c.want_target) << "target " << c.target;
    EXPECT_EQ(r->mode, c.want_mode) << "target " << c.target;
    EXPECT_EQ(r->filter != nullptr, c.filter) << "target " << c.target;
    EXPECT_EQ(r->gentab != nullptr, c.gentab) << "target " << c.target;
    EXPECT_EQ(r->sto, c.sto) << "target " << c.target;  // kept without a repository
    EXPECT_EQ(r->dir, c.want_dir) << "target " << c.target;
    if (c.filter) {
      EXPECT_EQ(r->filter->cnt, 5);
    }
  }
}

TEST(ReportSetup, ExtensionLimit) {
  TestItems items(5);
  TestReporter r(items);
  struct Case { int target, zmax, xmax; };
  for (Case c : {Case{2, 4, 5}, Case{1, 4, 5}, Case{2, INT_MAX, INT_MAX}, Case{0, 4, 4},
                 Case{4, 4, 4}}) {
    isr_settarg(r.get(), c.target, ReportModeNoFilter, -1);
    isr_setsize(r.get(), 1, c.zmax);
    ASSERT_EQ(isr_setup(r.get()), 0);
    EXPECT_EQ(r->xmax, c.xmax) << "target " << c.target << " zmax " << c.zmax;
  }
}

TEST(ReportSetup, FastOutputState) {
  TestItems items(3);
  struct Case {
    const char* hdr;
    const char* sep;
    const char* info;
    int zmin, zmax;
    int fast;
  };
  const Case cases[] = {
      {"", " ", " (%a)", 1, INT_MAX, 1},  {"", " ", " (%d)", 0, INT_MAX, 1},
      {"", " ", " (%a)", 2, INT_MAX, 0},  {"", " ", " (%a)", 1, 9, 0},
      {"#", " ", " (%a)", 1, INT_MAX, 0}, {"", ",", " (%a)", 1, INT_MAX, 0},
      {"", " ", " (%S)", 1, INT_MAX, 0},  {"", " ", "(%a)", 1, INT_MAX, 0},
  };
  for (const Case& c : cases) {
    TestReporter r(items);
    ASSERT_EQ(isr_setfmtx(r.get(), 0, c.hdr, c.sep, nullptr, c.info, nullptr), 0);
    isr_setsize(r.get(), c.zmin, c.zmax);
    EXPECT_EQ(r->fast, c.fast) << "hdr '" << c.hdr << "' sep '" << c.sep << "' info '" << c.info
                               << "' zmin " << c.zmin << " zmax " << c.zmax;
  }
  // Border, evaluation and repository function each make it 0; no file -1.
  TestReporter r(items);
  EXPECT_EQ(r->fast, 1);
  isr_setsize(r.get(), 2, INT_MAX);
  EXPECT_EQ(r->fast, 0);
  isr_setsize(r.get(), 1, INT_MAX);
  isr_setbdr(r.get(), 1, 2);
  EXPECT_EQ(r->fast, 0);
  isr_clrbdr(r.get());
  EXPECT_EQ(r->fast, 1);
  isr_seteval(r.get(), [](ItemSetReporter*, void*) { return 0.0; }, nullptr, 1, 0.0);
  EXPECT_EQ(r->fast, 0);
  isr_seteval(r.get(), nullptr, nullptr, 1, 0.0);
  isr_setrepo(r.get(), [](ItemSetReporter*, void*) {}, nullptr);
  EXPECT_EQ(r->fast, 0);
  isr_setrepo(r.get(), nullptr, nullptr);
  EXPECT_EQ(r->fast, 1);
  EXPECT_EQ(isr_close(r.get()), 0);
  EXPECT_EQ(r->fast, -1);
  TestReporter counting(items, 0, true);
  EXPECT_EQ(counting->fast, -1);
  isr_setbdr(counting.get(), 1, 2);
  EXPECT_EQ(counting->fast, 0);
}

TEST(ReportSetup, SupportBorder) {
  TestItems items(3);
  TestReporter r(items, 100);
  EXPECT_EQ(isr_setbdr(r.get(), 5, 7), 7);
  EXPECT_EQ(r->bdrsize, 32);
  EXPECT_EQ(r->bdrcnt, 6);
  EXPECT_EQ(r->bdr[5], 7);
  for (int k = 0; k < 5; k++) EXPECT_EQ(r->bdr[k], 0);
  EXPECT_EQ(isr_setbdr(r.get(), 40, 9), 9);
  EXPECT_EQ(r->bdrsize, 64);
  EXPECT_EQ(r->bdrcnt, 41);
  EXPECT_EQ(isr_setbdr(r.get(), 3, 4), 4);
  EXPECT_EQ(r->bdrcnt, 41);
  EXPECT_EQ(r->bdr[3], 4);
  // Sizes no pattern of the reporter can have are ignored.
  for (int size : {-1, INT_MIN, 101, INT_MAX - 1, INT_MAX}) {
    EXPECT_EQ(isr_setbdr(r.get(), size, 2), 2) << "size " << size;
    EXPECT_EQ(r->bdrsize, 64);
    EXPECT_EQ(r->bdrcnt, 41);
  }
  EXPECT_EQ(isr_setbdr(r.get(), 100, 3), 3);
  EXPECT_EQ(r->bdrcnt, 101);
  EXPECT_EQ(r->bdrsize, 101);
  isr_clrbdr(r.get());
  EXPECT_EQ(r->bdr, nullptr);
  EXPECT_EQ(r->bdrcnt, 0);
  EXPECT_EQ(r->bdrsize, 0);

  // An ignored size leaves a reporter without border.
  TestReporter fresh(items);
  EXPECT_EQ(isr_setbdr(fresh.get(), INT_MAX, 2), 2);
  EXPECT_EQ(fresh->bdr, nullptr);
}

TEST(ReportSetup, PreformattedIntegers) {
  TestItems items(2);
  TestReporter r(items);
  auto table = [&]() {
    std::vector<std::string> v;
    if (r->ints)
      for (int i = r->imin; i <= r->imax; i++) v.push_back(r->ints[i - r->imin]);
    return v;
  };
  using V = std::vector<std::string>;
  ASSERT_EQ(isr_prefmt(r.get(), 8, 12), 0);
  EXPECT_EQ(table(), (V{"8", "9", "10", "11", "12"}));
  ASSERT_EQ(isr_prefmt(r.get(), 97, 101), 0);
  EXPECT_EQ(table(), (V{"97", "98", "99", "100", "101"}));
  ASSERT_EQ(isr_prefmt(r.get(), -5, 2), 0);
  EXPECT_EQ(r->imin, 0);
  EXPECT_EQ(table(), (V{"0", "1", "2"}));
  ASSERT_EQ(isr_prefmt(r.get(), 0, 0), 0);
  EXPECT_EQ(table(), (V{"0"}));
  ASSERT_EQ(isr_prefmt(r.get(), 0, 100000), 0);
  EXPECT_EQ(table().back(), "100000");
  EXPECT_EQ(table()[9999], "9999");
  for (auto [lo, hi] : {std::pair{5, 3}, {0, -1}, {-3, -2}}) {
    ASSERT_EQ(isr_prefmt(r.get(), lo, hi), 0);
    EXPECT_EQ(r->ints, nullptr) << lo << ".." << hi;
  }
  ASSERT_EQ(isr_prefmt(r.get(), 0, 99), 0);
  isr_intout(r.get(), 42);
  isr_intout(r.get(), 4711);
  EXPECT_EQ(r.text(), "424711");
}

TEST(ReportSetup, FormatsAndHeader) {
  TestItems items({"a", "b"});
  TestReporter r(items);
  ASSERT_EQ(isr_setfmtx(r.get(), 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  for (const char* s : {r->hdr, r->sep, r->imp, r->info, r->iwf}) EXPECT_STREQ(s, "");
  EXPECT_EQ(r->scan, 1);
  // Format texts are data: "%s" or "%n" in them are written as they are.
  ASSERT_EQ(isr_setfmtx(r.get(), 0, "%s%n:", "%n", "=", " [%a|%n]", ""), 0);
  EXPECT_EQ(r->fast, 0);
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
