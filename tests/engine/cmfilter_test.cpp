// The list/array pattern filter: block layout, visiting order, and the
// closed and maximal filters reporting through a reporter.
#include "engine/cmfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/tract.h"
#include "engine/report.h"
#include "pattern_lines.h"

namespace {

size_t used(const PatternFilterBlock* blk) {
  return size_t(blk->free - reinterpret_cast<const unsigned char*>(blk));
}

TEST(PatternFilter, BlockSizeBelow4096MeansOneMebibyte) {
  const size_t cases[][2] = {{0, 0x100000}, {4095, 0x100000}, {4096, 4096}, {65536, 65536}};
  for (const auto& c : cases) {
    PatternFilterPtr f(cmf_create(c[0]));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->blksize, c[1]);
    EXPECT_EQ(f->blkcnt, 1u);
    EXPECT_EQ(f->cnt, 0u);
    EXPECT_EQ(size_t(f->hend - reinterpret_cast<unsigned char*>(f->head)), c[1]);
    EXPECT_EQ(f->head->next, nullptr);
  }
}

TEST(PatternFilter, RecordsAreRoundedToEightBytes) {
  PatternFilterPtr f(cmf_create(4096));
  const int items[] = {1, 2, 3};
  size_t start = used(f->head);
  const size_t sizes[] = {8, 16, 16, 24};  // 0, 1, 2 and 3 items
  for (int n = 0; n <= 3; ++n) {
    size_t before = used(f->head);
    ASSERT_EQ(cmf_add(f.get(), items, n, 9), 0);
    EXPECT_EQ(used(f->head) - before, sizes[n]) << n;
  }
  EXPECT_EQ(start % 8, 0u);
  EXPECT_EQ(f->cnt, 4u);
}

// A record that no longer fits into the current block opens a new regular
// block, unless it takes at least an eighth of a block: then it gets a block
// of its own right after the current one, which stays current.
TEST(PatternFilter, LargeRecordsGetBlocksOfTheirOwn) {
  PatternFilterPtr f(cmf_create(4096));
  std::vector<int> items(130, 1);
  PatternFilterBlock* first = f->head;
  // 100 items take 408 bytes: nine of them leave 408 of the 4080 free bytes.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(cmf_add(f.get(), items.data(), 100, i), 0);
  EXPECT_EQ(size_t(f->hend - first->free), 408u);
  // 130 items take 528 bytes, more than an eighth of the block.
  ASSERT_EQ(cmf_add(f.get(), items.data(), 130, 9), 0);
  EXPECT_EQ(f->blkcnt, 2u);
  EXPECT_EQ(f->head, first);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(used(first->next), sizeof(PatternFilterBlock) + 528);
  EXPECT_EQ(first->next->next, nullptr);
  // The rest of the current block still takes a record that fits exactly.
  ASSERT_EQ(cmf_add(f.get(), items.data(), 100, 10), 0);
  EXPECT_EQ(f->head, first);
  EXPECT_EQ(f->hend, first->free);
  // The next one opens a new regular block in front of the others.
  ASSERT_EQ(cmf_add(f.get(), items.data(), 100, 11), 0);
  EXPECT_NE(f->head, first);
  EXPECT_EQ(f->head->next, first);
  EXPECT_EQ(f->blkcnt, 3u);
  EXPECT_EQ(f->cnt, 12u);
}

// The eighth is exact for block sizes that are no multiple of 8: with 4100
// bytes a record of 512 bytes (126 items) is below it and opens a new
// regular block when it no longer fits; one of 520 bytes is not.
TEST(PatternFilter, AnEighthOfAnOddBlockSizeIsNotRoundedDown) {
  PatternFilterPtr f(cmf_create(4100));
  std::vector<int> items(127, 1);
  PatternFilterBlock* first = f->head;
  // Seven records of 512 bytes leave 500 of the 4084 free bytes.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(cmf_add(f.get(), items.data(), 126, i), 0);
  EXPECT_EQ(size_t(f->hend - first->free), 500u);
  ASSERT_EQ(cmf_add(f.get(), items.data(), 126, 7), 0);
  EXPECT_NE(f->head, first);
  EXPECT_EQ(f->head->next, first);
  // 127 items take 520 bytes: a block of their own behind the current one.
  PatternFilterBlock* second = f->head;
  for (int i = 0; i < 6; ++i) ASSERT_EQ(cmf_add(f.get(), items.data(), 126, 8 + i), 0);
  EXPECT_EQ(size_t(f->hend - second->free), 500u);
  ASSERT_EQ(cmf_add(f.get(), items.data(), 127, 14), 0);
  EXPECT_EQ(f->head, second);
  EXPECT_EQ(used(second->next), sizeof(PatternFilterBlock) + 520);
  EXPECT_EQ(second->next->next, first);
  EXPECT_EQ(f->blkcnt, 3u);
}

// A reporter over the items a, b, c writing into memory.
class FilterReport : public testing::Test {
 protected:
  void SetUp() override {
    base_ = ib_create(0, 0);
    ASSERT_NE(base_, nullptr);
    for (const char* n : {"a", "b", "c"}) ASSERT_GE(ib_add(base_, n), 0);
    rep_ = isr_createx(base_, 128);  // room for the long records below
    ASSERT_NE(rep_, nullptr);
    out_ = open_memstream(&buf_, &len_);
    ASSERT_NE(out_, nullptr);
    ASSERT_EQ(isr_open(rep_, out_, "<memory>"), 0);
    ASSERT_EQ(isr_setup(rep_), 0);
    filter_.reset(cmf_create(0));
    ASSERT_TRUE(filter_);
  }
  void TearDown() override {
    if (rep_) isr_delete(rep_, IsrDeleteBase);  // closes the stream, deletes the item base
    std::free(buf_);
  }
  void add(int supp, std::vector<int> items) {
    ASSERT_EQ(cmf_add(filter_.get(), items.data(), int(items.size()), supp), 0);
  }
  // The lines written so far, in order.
  std::vector<std::string> lines() {
    isr_close(rep_);
    return split_lines(std::string(buf_, len_));
  }
  // The example records: (5: a b c), (5: a c), (5: c a), (7: a).
  void add_example() {
    add(5, {0, 1, 2});
    add(5, {0, 2});
    add(5, {2, 0});
    add(7, {0});
  }

  ItemBase* base_ = nullptr;
  ItemSetReporter* rep_ = nullptr;
  PatternFilterPtr filter_;
  std::FILE* out_ = nullptr;
  char* buf_ = nullptr;
  size_t len_ = 0;
};

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(FilterReport, ClosedKeepsOrderedSupersetsOfEqualSupport) {
  add_example();
  ASSERT_EQ(cmf_closed(filter_.get(), rep_), 0);
  auto l = lines();
  // Support groups ascending, within a group the larger sets first.
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], "a b c (5)");
  EXPECT_EQ(l[1], "c a (5)");  // a c is contained in a b c, c a is not
  EXPECT_EQ(l[2], "a (7)");
}

TEST_F(FilterReport, MaximalIgnoresSupports) {
  add_example();
  ASSERT_EQ(cmf_maximal(filter_.get(), rep_), 0);
  EXPECT_EQ(sorted(lines()), (std::vector<std::string>{"a b c (5)", "c a (5)"}));
}

TEST_F(FilterReport, DuplicatesAndEmptyRecordsAreReportedOnce) {
  add(4, {1, 2});
  add(4, {1, 2});
  add(4, {});
  add(6, {});
  ASSERT_EQ(cmf_closed(filter_.get(), rep_), 0);
  // The empty record of support 4 is contained in b c; the one of support 6
  // has no other record in its group and reaches the reporter, whose
  // minimum size 1 drops it.
  EXPECT_EQ(lines(), (std::vector<std::string>{"b c (4)"}));
}

// Regular blocks are visited from the newest to the oldest, each block's
// records in the order written.
TEST_F(FilterReport, UnfilteredReportVisitsNewestBlocksFirst) {
  filter_.reset(cmf_create(4096));
  std::vector<int> items(100, 1);
  for (int i = 0; i < 11; ++i) ASSERT_EQ(cmf_add(filter_.get(), items.data(), 100, i + 1), 0);
  ASSERT_EQ(cmf_report(filter_.get(), rep_), 0);
  std::vector<int> supps;
  for (const auto& l : lines()) supps.push_back(parse_pattern_line(l).supp);
  EXPECT_EQ(supps, (std::vector<int>{11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(FilterReport, ReportedSetsStillPassTheReportersFilters) {
  isr_setsize(rep_, 2, 3);
  ASSERT_EQ(isr_setup(rep_), 0);
  add_example();
  ASSERT_EQ(cmf_closed(filter_.get(), rep_), 0);
  EXPECT_EQ(sorted(lines()), (std::vector<std::string>{"a b c (5)", "c a (5)"}));
  EXPECT_EQ(rep_->repcnt, 2u);
}

}  // namespace
