/*
 * Checks how a pattern spectrum counts patterns by size and support: which cells exist, how rows
 * and their support ranges grow, and how the totals follow each change. A test creates a spectrum,
 * feeds it with psp_incfrq, psp_setfrq or psp_addpsp, then reads cells back with psp_getfrq and
 * looks into the record for bounds and sums. Rows do not exist until a count within the bounds
 * arrives, so row fields may be read only after that. The report test writes the cells through a
 * TabWrite into a temporary file and compares the text.
 */
#include "engine/patspec.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "file_text.h"
#include "foundation/tabwrite.h"

namespace {

// The smart pointer owns the spectrum, so an ASSERT that leaves a test early still releases it.
PatSpecPtr make(int zlo, int zhi, int slo, int shi) {
  return PatSpecPtr(psp_create(zlo, zhi, slo, shi));
}

// The support range row size has counters for. Call it only after a successful count at this size
// or a larger one, since rows is null before the first count.
std::pair<int, int> range(const PatSpec* p, int size) {
  return {p->rows[size].min, p->rows[size].max};
}

TEST(PatSpec, CreateClampsLargestBounds) {
  struct Case {
    int zhi, shi, want_z, want_s;
  };
  // INT_MAX and negative upper bounds both become INT_MAX - 1, so a bound plus one still fits into
  // an int; 10 and 99 are kept as they are.
  for (Case c : {Case{INT_MAX, INT_MAX, 2147483646, 2147483646},
                 Case{-1, -5, 2147483646, 2147483646}, Case{10, 99, 10, 99}}) {
    auto p = make(2, c.zhi, 3, c.shi);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->maxsize, c.want_z);
    EXPECT_EQ(p->maxsupp, c.want_s);
    EXPECT_EQ(p->minsize, 2);
    // With no rows yet, cur and max stand one below the smallest size: 2 - 1 = 1.
    EXPECT_EQ(p->cur, 1);
    EXPECT_EQ(p->max, 1);
    EXPECT_EQ(p->rows, nullptr);
  }
}

TEST(PatSpec, CounterRangeGrowsAroundSupports) {
  auto p = make(1, INT_MAX, 1, INT_MAX);
  // A first count at support 10 opens 32 supports to either side, 10 - 32 being cut off at the
  // lower bound: 1 to 42.
  ASSERT_EQ(psp_incfrq(p.get(), 2, 10, 1), 0);
  EXPECT_EQ(range(p.get(), 2), std::make_pair(1, 42));

  // Each step: count at a support, expected range afterwards.
  const std::vector<std::pair<int, std::pair<int, int>>> steps = {
      {100, {68, 132}}, {140, {68, 164}}, {300, {68, 300}}, {40, {36, 300}}, {20, {1, 300}}};
  // The supports are chosen to grow the range in both directions. 140 lies just above 132 and
  // moves the end by 32 to 164; 300 lies beyond even 164 + 32 = 196 and becomes the end itself; 40
  // lies below 68 and moves the start by 32 to 36.
  auto q = make(1, INT_MAX, 1, INT_MAX);
  for (size_t i = 0; i < steps.size(); i++) {
    ASSERT_EQ(psp_incfrq(q.get(), 3, steps[i].first, i + 1), 0);
    EXPECT_EQ(range(q.get(), 3), steps[i].second) << "support " << steps[i].first;
  }
  // Counts keep their supports while the range moves down.
  for (size_t i = 0; i < steps.size(); i++)
    EXPECT_EQ(psp_getfrq(q.get(), 3, steps[i].first), i + 1);
  // Support 21 lies within the range but was never counted, so cells gained by growing must start
  // at zero.
  EXPECT_EQ(psp_getfrq(q.get(), 3, 21), 0u);
  EXPECT_EQ(q->sigcnt, 5u);
  // The counts were 1 to 5, one per support, so the total is 1 + 2 + 3 + 4 + 5 = 15.
  EXPECT_EQ(q->total, 15u);
  EXPECT_EQ(q->rows[3].sum, 15u);
  EXPECT_EQ(q->rows[3].top, 300);
}

TEST(PatSpec, RowsGrowByBlocksUpToTheLargestSize) {
  auto p = make(1, INT_MAX, 1, INT_MAX);
  // Each pair is a size to count and the expected cur. It starts at 0 and grows by 32 when the
  // size does not fit: 3 gives 32, 40 gives 64, 70 gives 96, and 20 fits already.
  const std::vector<std::pair<int, int>> steps = {{3, 32}, {40, 64}, {70, 96}, {20, 96}};
  for (auto [size, cur] : steps) {
    ASSERT_EQ(psp_incfrq(p.get(), size, 5, 1), 0);
    EXPECT_EQ(p->cur, cur) << "size " << size;
  }
  EXPECT_EQ(p->max, 70);
  // Size 50 has a row because 70 was counted, but no counters of its own.
  EXPECT_EQ(p->rows[50].frqs, nullptr);
  EXPECT_EQ(p->rows[50].min, INT_MAX);

  // A full block would end at 32, but the largest size 10 limits the growth.
  auto small = make(1, 10, 1, INT_MAX);
  ASSERT_EQ(psp_incfrq(small.get(), 4, 5, 1), 0);
  EXPECT_EQ(small->cur, 10);
}

// Every row of the row array is a copy of the empty row until it is
// counted, the rows below the smallest size included (they are never
// counted, but a reader of the record finds them empty).
TEST(PatSpec, RowsBelowTheSmallestSizeAreEmpty) {
  auto expect_empty = [](const PatSpec* p, int k) {
    const PatSpecRow& row = p->rows[k];
    EXPECT_EQ(row.min, INT_MAX) << "row " << k;
    EXPECT_EQ(row.max, INT_MIN) << "row " << k;
    EXPECT_EQ(row.top, INT_MIN) << "row " << k;
    EXPECT_EQ(row.sum, 0u) << "row " << k;
    EXPECT_EQ(row.frqs, nullptr) << "row " << k;
  };
  for (int zlo : {1, 3, 30}) {
    auto p = make(zlo, INT_MAX, 1, INT_MAX);
    ASSERT_EQ(psp_incfrq(p.get(), zlo + 2, 10, 1), 0);
    for (int k = 0; k < zlo; k++) expect_empty(p.get(), k);
    // The second round counts only size 100, so row zlo + 2, filled in the first round, must be
    // empty again; counters kept by psp_clear would show up here.
    psp_clear(p.get());
    ASSERT_EQ(psp_incfrq(p.get(), 100, 10, 1), 0);
    for (int k = 0; k < zlo; k++) expect_empty(p.get(), k);
    for (int k = zlo; k < 100; k++) expect_empty(p.get(), k);
  }
}

TEST(PatSpec, CountsOutsideTheBoundsAreIgnored) {
  auto p = make(2, 5, 3, 50);
  struct Case {
    int size, supp;
  };
  // With sizes 2 to 5 and supports 3 to 50, each case breaks one bound. Such a count is no error:
  // the call returns 0 and does not even create the rows.
  for (Case c : {Case{1, 10}, Case{6, 10}, Case{3, 2}, Case{3, 51}, Case{-1, 10}})
    EXPECT_EQ(psp_incfrq(p.get(), c.size, c.supp, 7), 0);
  EXPECT_EQ(p->sigcnt, 0u);
  EXPECT_EQ(p->total, 0u);
  EXPECT_EQ(p->rows, nullptr);

  // A negative lower size bound does not make negative sizes countable.
  auto q = make(-3, 5, 1, 50);
  // The lower bound -3 is kept in cur (-3 - 1 = -4), so the first growth starts from a negative
  // value and must still provide row 0.
  EXPECT_EQ(q->cur, -4);
  EXPECT_EQ(psp_incfrq(q.get(), -2, 10, 1), 0);
  EXPECT_EQ(psp_setfrq(q.get(), -1, 10, 1), 0);
  EXPECT_EQ(q->total, 0u);
  EXPECT_EQ(psp_getfrq(q.get(), -2, 10), 0u);
  EXPECT_EQ(psp_incfrq(q.get(), 0, 10, 2), 0);
  EXPECT_EQ(psp_getfrq(q.get(), 0, 10), 2u);
}

TEST(PatSpec, ZeroCountsAndCellSet) {
  auto p = make(1, 100, 1, 1000);
  // Adding zero still creates the row and raises max and top, but the cell does not count as
  // occupied in sigcnt.
  ASSERT_EQ(psp_incfrq(p.get(), 4, 30, 0), 0);
  EXPECT_EQ(p->max, 4);
  EXPECT_EQ(p->rows[4].top, 30);
  EXPECT_EQ(p->sigcnt, 0u);
  EXPECT_NE(p->rows[4].frqs, nullptr);

  ASSERT_EQ(psp_setfrq(p.get(), 4, 20, 5), 0);
  ASSERT_EQ(psp_incfrq(p.get(), 4, 25, 2), 0);
  EXPECT_EQ(p->sigcnt, 2u);
  EXPECT_EQ(p->total, 7u);
  // Setting replaces the old value, so the sums change by the difference: 7 - 5 + 3 = 5. Setting
  // the cell to 0 then takes away the remaining 3 and one occupied cell.
  ASSERT_EQ(psp_setfrq(p.get(), 4, 20, 3), 0);
  EXPECT_EQ(p->total, 5u);
  EXPECT_EQ(p->rows[4].sum, 5u);
  ASSERT_EQ(psp_setfrq(p.get(), 4, 20, 0), 0);
  EXPECT_EQ(p->sigcnt, 1u);
  EXPECT_EQ(p->total, 2u);
  ASSERT_EQ(psp_setfrq(p.get(), 4, 21, 0), 0);  // zero cell set to zero
  EXPECT_EQ(p->sigcnt, 1u);
  EXPECT_EQ(p->total, 2u);
  // A support beyond the row's top reads 0 although a counter exists.
  EXPECT_EQ(psp_getfrq(p.get(), 4, 40), 0u);
  EXPECT_EQ(psp_getfrq(p.get(), 5, 25), 0u);
}

TEST(PatSpec, CountsSaturateInsteadOfWrapping) {
  auto p = make(1, 10, 1, 10);
  ASSERT_EQ(psp_incfrq(p.get(), 2, 3, SIZE_MAX - 1), 0);
  // SIZE_MAX - 1 plus 5 would wrap around to 3. Cell, row sum and total each stop at SIZE_MAX on
  // their own, while the cell of size 3 stays exact.
  ASSERT_EQ(psp_incfrq(p.get(), 2, 3, 5), 0);
  ASSERT_EQ(psp_incfrq(p.get(), 3, 3, 5), 0);
  EXPECT_EQ(psp_getfrq(p.get(), 2, 3), SIZE_MAX);
  EXPECT_EQ(p->total, SIZE_MAX);
  EXPECT_EQ(p->rows[2].sum, SIZE_MAX);
  EXPECT_EQ(psp_getfrq(p.get(), 3, 3), 5u);
}

TEST(PatSpec, GrowthNearTheLargestSupports) {
  const int top = 2147483646;
  auto p = make(1, 10, top - 100, INT_MAX);
  // top + 32 does not fit into an int, so the upper end must be limited without computing that
  // sum.
  ASSERT_EQ(psp_incfrq(p.get(), 2, top, 1), 0);
  EXPECT_EQ(range(p.get(), 2), std::make_pair(top - 32, top));
  ASSERT_EQ(psp_incfrq(p.get(), 2, top - 70, 1), 0);
  EXPECT_EQ(range(p.get(), 2), std::make_pair(top - 100, top));
  EXPECT_EQ(psp_getfrq(p.get(), 2, top), 1u);
  EXPECT_EQ(psp_getfrq(p.get(), 2, top - 70), 1u);
  // The lowest supports go down to the bound and no further.
  auto q = make(1, 5, INT_MIN, 10);
  // At the other end INT_MIN + 3 - 32 would overflow, so the range starts at INT_MIN itself.
  ASSERT_EQ(psp_incfrq(q.get(), 1, INT_MIN + 3, 1), 0);
  EXPECT_EQ(range(q.get(), 1), std::make_pair(INT_MIN, INT_MIN + 35));
  ASSERT_EQ(psp_incfrq(q.get(), 1, INT_MIN + 50, 1), 0);
  EXPECT_EQ(range(q.get(), 1), std::make_pair(INT_MIN, INT_MIN + 67));
  EXPECT_EQ(psp_getfrq(q.get(), 1, INT_MIN + 3), 1u);
  EXPECT_EQ(psp_getfrq(q.get(), 1, INT_MIN + 50), 1u);
}

TEST(PatSpec, MergeAddsCellsWithinTheTargetBounds) {
  auto a = make(1, 3, 1, 100);
  auto b = make(1, INT_MAX, 1, INT_MAX);
  ASSERT_EQ(psp_incfrq(a.get(), 2, 10, 4), 0);
  ASSERT_EQ(psp_incfrq(b.get(), 2, 10, 1), 0);
  ASSERT_EQ(psp_incfrq(b.get(), 2, 90, 2), 0);
  ASSERT_EQ(psp_incfrq(b.get(), 3, 200, 5), 0);  // support beyond the target
  ASSERT_EQ(psp_incfrq(b.get(), 5, 10, 6), 0);   // size beyond the target
  // Only the cells (2, 10) and (2, 90) fit the bounds of a, giving 4 + 1 + 2 = 7 in total. Size 3
  // is allowed but its only cell is not, so max stays at 2.
  ASSERT_EQ(psp_addpsp(a.get(), b.get()), 0);
  EXPECT_EQ(psp_getfrq(a.get(), 2, 10), 5u);
  EXPECT_EQ(psp_getfrq(a.get(), 2, 90), 2u);
  EXPECT_EQ(psp_getfrq(a.get(), 3, 200), 0u);
  EXPECT_EQ(a->sigcnt, 2u);
  EXPECT_EQ(a->total, 7u);
  EXPECT_EQ(a->max, 2);
}

TEST(PatSpec, ClearKeepsBoundsAndStartsAgain) {
  auto p = make(2, 50, 1, 100);
  ASSERT_EQ(psp_incfrq(p.get(), 3, 10, 4), 0);
  ASSERT_EQ(psp_incfrq(p.get(), 40, 10, 4), 0);
  psp_clear(p.get());
  EXPECT_EQ(p->sigcnt, 0u);
  EXPECT_EQ(p->total, 0u);
  // Back to the state after creation, one below the smallest size 2.
  EXPECT_EQ(p->cur, 1);
  EXPECT_EQ(p->max, 1);
  EXPECT_EQ(psp_getfrq(p.get(), 3, 10), 0u);
  ASSERT_EQ(psp_incfrq(p.get(), 3, 10, 1), 0);
  EXPECT_EQ(psp_getfrq(p.get(), 3, 10), 1u);
  EXPECT_EQ(p->sigcnt, 1u);
}

// Writes the spectrum through a writer with the given separators into a
// temporary file; the text written and psp_report's result.
std::pair<std::string, int> report(const PatSpec* p, double factor, int recsep = 0,
                                   int fldsep = 0) {
  TabWrite* w = twr_create();
  FILE* f = std::tmpfile();
  twr_open(w, f, "spectrum");
  twr_chars(w, recsep, fldsep, 0, 0);
  const int rc = psp_report(p, w, factor);
  // Read the text before twr_delete, which closes the stream and with it removes the temporary
  // file.
  std::string text = stream_text(f);
  twr_delete(w, TwrCloseStream);
  return {text, rc};
}

TEST(PatSpec, ReportWritesOneRecordPerCellInOrder) {
  auto p = make(1, INT_MAX, 1, INT_MAX);
  EXPECT_EQ(report(p.get(), 1.0), std::make_pair(std::string(), 0));
  ASSERT_EQ(psp_incfrq(p.get(), 3, 10, 1), 0);
  ASSERT_EQ(psp_incfrq(p.get(), 2, 10, 4), 0);
  // Size 3 was counted first, yet records come by ascending size and then support. Separators
  // given as 0 read as newline and blank.
  EXPECT_EQ(report(p.get(), 1.0).first, "2 10 4\n3 10 1\n");
  EXPECT_EQ(report(p.get(), 0.001).first, "2 10 0.004\n3 10 0.001\n");
  ASSERT_EQ(psp_incfrq(p.get(), 2, 7, 3), 0);
  ASSERT_EQ(psp_incfrq(p.get(), 2, 200, 1), 0);
  ASSERT_EQ(psp_incfrq(p.get(), 5, 3, 0), 0);  // an empty cell writes nothing
  // The factor scales the counts only: 3 * 0.5 = 1.5 at size 2 and support 7. The record separator
  // also follows the last record.
  EXPECT_EQ(report(p.get(), 0.5, ';', ',').first, "2,7,1.5;2,10,2;2,200,0.5;3,10,0.5;");

  TabWrite* none = twr_create();
  twr_open(none, nullptr, nullptr);
  // A writer without a stream makes the report succeed without writing.
  EXPECT_EQ(psp_report(p.get(), none, 1.0), 0);
  twr_delete(none, TwrCloseStream);
}

}  // namespace
