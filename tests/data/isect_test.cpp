// Window intersection and train filters over hand-made trains and lists.
#include "data/isect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

constexpr double kInf = HUGE_VAL;

// A train laid out exactly as the set's trains: header, events, sentinel.
TrainPtr make_train(int item, std::initializer_list<double> evts) {
  const int n = static_cast<int>(evts.size());
  TrainPtr t(static_cast<Train*>(std::malloc(trn_bytes(n))));
  t->item = item;
  t->size = n;
  t->cnt = n;
  int i = 0;
  for (double e : evts) t->evts[i++] = e;
  t->evts[n] = kInf;
  return t;
}

std::vector<double> events(const Train* t) {
  EXPECT_EQ(t->evts[t->cnt], kInf) << "sentinel of item " << t->item;
  return std::vector<double>(t->evts, t->evts + t->cnt);
}

// The intervals of a list before its end, checking the end's form.
std::vector<std::pair<double, double>> intervals(const Interval* iv) {
  std::vector<std::pair<double, double>> v;
  for (; iv->lo <= 1e300; ++iv) v.emplace_back(iv->lo, iv->hi);
  EXPECT_EQ(iv->lo, kInf);
  EXPECT_EQ(iv->hi, kInf);
  return v;
}

using Pairs = std::vector<std::pair<double, double>>;
using Evts = std::vector<double>;

const Interval kWhole[] = {{-kInf, kInf}, {kInf, kInf}};
const Interval kEmpty[] = {{kInf, kInf}};

// Room for packed output trains, aligned like malloc'd memory.
struct Block {
  std::vector<double> mem = std::vector<double>(256, -1.0);
  void* cursor = mem.data();
  size_t used() const {
    return static_cast<size_t>(static_cast<char*>(cursor) -
                               reinterpret_cast<const char*>(mem.data()));
  }
};

// Item-set windows reach beyond t - w and t + w by the rounding of those
// differences (a few ulps), never less: each written interval holds the
// expected one and exceeds it only by that much.
void expect_windows(const Interval* dst, const Pairs& want) {
  const Pairs got = intervals(dst);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_LE(got[i].first, want[i].first) << "interval " << i;
    EXPECT_GE(got[i].second, want[i].second) << "interval " << i;
    EXPECT_NEAR(got[i].first, want[i].first, 1e-13) << "interval " << i;
    EXPECT_NEAR(got[i].second, want[i].second, 1e-13) << "interval " << i;
  }
}

TEST(Isect, ItemSetIntersection) {
  Interval dst[8];
  auto t = make_train(0, {1, 2, 10});
  EXPECT_EQ(trn_isect(dst, kWhole, t.get(), 1.0), 3);
  expect_windows(dst, Pairs{{0, 3}, {9, 11}});  // [1,3] merges into [0,2]

  const Interval list[] = {{0, 5}, {kInf, kInf}};
  auto u = make_train(1, {4, 6});
  EXPECT_EQ(trn_isect(dst, list, u.get(), 1.0), 1);  // 6 lies outside
  expect_windows(dst, Pairs{{3, 5}});

  // Windows are clipped to the interval that holds the event, and events
  // before an interval's start do not count.
  const Interval two[] = {{0, 2}, {5, 6}, {kInf, kInf}};
  auto v = make_train(2, {-1, 1.5, 3, 5.5, 7});
  EXPECT_EQ(trn_isect(dst, two, v.get(), 1.0), 2);
  expect_windows(dst, Pairs{{0.5, 2}, {5, 6}});
}

// An event exactly one width away in decimal is within the width for the
// support counting (1.01 - 0.01 is 1.0), although 1.01 - 1 rounds above 0.01:
// the window around 1.01 must still hold 0.01, or the filtering and
// repository searches would lose the pair that the basic search counts.
TEST(Isect, WindowHoldsEveryEventTheSupportTakesAsWithinTheWidth) {
  Interval dst[4];
  auto b = make_train(1, {1.01});
  ASSERT_EQ(trn_isect(dst, kWhole, b.get(), 1.0), 1);
  auto a = make_train(0, {0.01});
  Train* out[1];
  Block block;
  EXPECT_EQ(tna_filter(out, std::vector<Train*>{a.get()}.data(), 1, dst, 1, &block.cursor), 1);
  EXPECT_EQ(events(out[0]), (Evts{0.01}));

  // The same for every pair of a grid of decimal times and widths: the
  // window of t keeps u exactly when the support's test would not reject it.
  for (int ti = -300; ti <= 300; ti += 7)
    for (int wi = 1; wi <= 300; wi += 13) {
      const double t = ti * 0.01, w = wi * 0.01;
      auto tt = make_train(0, {t});
      ASSERT_EQ(trn_isect(dst, kWhole, tt.get(), w), 1);
      for (int ui = ti - wi - 2; ui <= ti + wi + 2; ++ui) {
        const double u = ui * 0.01;
        if (std::fabs(t - u) <= w) {
          EXPECT_TRUE(dst[0].lo <= u && u <= dst[0].hi) << "t " << t << " w " << w << " u " << u;
        }
      }
    }
}

TEST(Isect, EmptyListOrTrainGivesOnlyTheEnd) {
  Interval dst[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  auto t = make_train(0, {1, 2});
  auto e = make_train(1, {});
  EXPECT_EQ(trn_isect(dst, kEmpty, t.get(), 1.0), 0);
  EXPECT_TRUE(intervals(dst).empty());
  EXPECT_EQ(trn_isect(dst, kWhole, e.get(), 1.0), 0);
  EXPECT_TRUE(intervals(dst).empty());
  EXPECT_EQ(trn_seqisect(dst, kEmpty, t.get(), 1.0), 0);
  EXPECT_TRUE(intervals(dst).empty());
  EXPECT_EQ(trn_seqisect(dst, kWhole, e.get(), 1.0), 0);
  EXPECT_TRUE(intervals(dst).empty());
}

TEST(Isect, SequenceOccurrences) {
  Interval occ[8], ext[8];
  auto a = make_train(0, {1, 4});
  EXPECT_EQ(trn_seqisect(occ, kWhole, a.get(), 3.0), 2);
  EXPECT_EQ(intervals(occ), (Pairs{{1, 1}, {4, 4}}));

  auto b = make_train(1, {2, 9});
  EXPECT_EQ(trn_seqisect(ext, occ, b.get(), 3.0), 1);
  EXPECT_EQ(intervals(ext), (Pairs{{1, 2}}));  // 9 - 4 > 3

  // The next event must be strictly later than the occurrence's end; ties
  // with the end do not extend it, and the search never moves back.
  const Interval list[] = {{1, 2}, {1, 3}, {2, 3}, {kInf, kInf}};
  auto c = make_train(2, {2, 3, 3.5});
  EXPECT_EQ(trn_seqisect(ext, list, c.get(), 2.0), 2);
  EXPECT_EQ(intervals(ext), (Pairs{{1, 3}, {2, 3.5}}));  // [1,3.5] is too wide
}

TEST(Isect, SingleTrainFilters) {
  auto t = make_train(4, {1, 2, 5, 6});
  EXPECT_EQ(trn_filter(t.get(), 2, 5), 2);
  EXPECT_EQ(events(t.get()), (Evts{2, 5}));

  const Interval occ[] = {{1, 2}, {kInf, kInf}};
  auto s = make_train(7, {0.5, 1, 3.5, 4.5});
  auto d = make_train(0, {0, 0, 0, 0});
  EXPECT_EQ(trn_seqfiltx(d.get(), s.get(), occ, 0, 3.0), 2);
  EXPECT_EQ(d->item, 7);
  EXPECT_EQ(events(d.get()), (Evts{1, 3.5}));
  EXPECT_EQ(trn_seqfiltx(d.get(), s.get(), occ, 1, 3.0), 3);  // 2 - 0.5 <= 3
  EXPECT_EQ(events(d.get()), (Evts{0.5, 1, 3.5}));

  const Interval list[] = {{0, 1}, {3, 4}, {kInf, kInf}};
  EXPECT_EQ(trn_filterx(d.get(), s.get(), list), 3);
  EXPECT_EQ(events(d.get()), (Evts{0.5, 1, 3.5}));
  EXPECT_EQ(trn_filterx(d.get(), s.get(), kEmpty), 0);
  EXPECT_TRUE(events(d.get()).empty());
}

TEST(Isect, ArrayFilterPacksTrainsBackToBack) {
  auto a = make_train(0, {1, 2, 3}), b = make_train(1, {2.5, 9});
  Train* src[] = {a.get(), nullptr, b.get()};  // the empty entry leaves no gap
  const Interval list[] = {{1.5, 3}, {kInf, kInf}};
  Train* out[3] = {};
  Block blk;
  EXPECT_EQ(tna_filter(out, src, 3, list, 1, &blk.cursor), 2);
  ASSERT_EQ(static_cast<void*>(out[0]), static_cast<void*>(blk.mem.data()));
  EXPECT_EQ(events(out[0]), (Evts{2, 3}));
  EXPECT_EQ(reinterpret_cast<char*>(out[1]), reinterpret_cast<char*>(out[0]) + trn_bytes(2));
  EXPECT_EQ(out[1]->item, 1);
  EXPECT_EQ(events(out[1]), (Evts{2.5}));
  EXPECT_EQ(blk.used(), trn_bytes(2) + trn_bytes(1));
}

TEST(Isect, TrainBelowMinimumFailsOrIsDropped) {
  auto a = make_train(0, {1, 2}), b = make_train(1, {7}), c = make_train(2, {1.5});
  Train* src[] = {a.get(), b.get(), c.get()};
  const Interval list[] = {{0, 3}, {kInf, kInf}};
  Train* out[3] = {};
  Block blk;
  EXPECT_EQ(tna_filter(out, src, 3, list, 1, &blk.cursor), -1);
  EXPECT_EQ(blk.used(), 0u);
  EXPECT_EQ(tna_seqfilt(out, src, 3, list, 1, &blk.cursor, 1.0), -1);
  EXPECT_EQ(blk.used(), 0u);

  EXPECT_EQ(tna_reduce(out, src, 3, list, 1, &blk.cursor), 2);
  EXPECT_EQ(out[0]->item, 0);
  EXPECT_EQ(out[1]->item, 2);  // written over the dropped train's space
  EXPECT_EQ(reinterpret_cast<char*>(out[1]), reinterpret_cast<char*>(out[0]) + trn_bytes(2));
  EXPECT_EQ(blk.used(), trn_bytes(2) + trn_bytes(1));
}

TEST(Isect, EmptyListLeavesEveryTrainEmpty) {
  auto a = make_train(0, {1, 2}), b = make_train(1, {3});
  Train* src[] = {a.get(), b.get()};
  Train* out[2] = {};
  Block blk;
  EXPECT_EQ(tna_filter(out, src, 2, kEmpty, 0, &blk.cursor), 2);
  EXPECT_EQ(out[0]->cnt, 0);
  EXPECT_EQ(out[1]->cnt, 0);
  EXPECT_EQ(blk.used(), 2 * trn_bytes(0));
  EXPECT_EQ(tna_seqred(out, src, 2, kEmpty, 1, 1, 5.0, &blk.cursor), 0);
}

TEST(Isect, ItemMapReusesAnEarlierOutput) {
  // The pattern a b a: the second a reuses the first one's filtered train
  // and is exempt from the minimum.
  auto a = make_train(5, {1, 2, 4}), b = make_train(6, {2});
  Train* src[] = {a.get(), b.get(), a.get()};
  int map[8] = {-1, -1, -1, -1, -1, 0, -1, -1};
  const Interval list[] = {{1.5, 4}, {kInf, kInf}};
  Train* out[3] = {};
  Block blk;
  EXPECT_EQ(tna_filterx(out, src, 3, list, 1, map, &blk.cursor), 3);
  EXPECT_EQ(out[2], out[0]);
  EXPECT_EQ(events(out[0]), (Evts{2, 4}));
  EXPECT_EQ(blk.used(), trn_bytes(2) + trn_bytes(1));

  // Without a map every entry is filtered on its own.
  Block blk2;
  EXPECT_EQ(tna_seqfiltx(out, src, 3, list, 1, nullptr, 1.0, &blk2.cursor), 3);
  EXPECT_NE(out[2], out[0]);
  EXPECT_EQ(events(out[2]), (Evts{2}));  // 4 - 1.5 > 1
}

TEST(Isect, ItemMapLooksUpPatternTrains) {
  auto a = make_train(0, {1, 2}), b = make_train(1, {9}), c = make_train(2, {3});
  auto given = make_train(1, {42});
  Train* table[] = {given.get()};
  int map[] = {-1, 0, -1};
  Train* src[] = {a.get(), b.get(), c.get()};
  const Interval list[] = {{1, 2}, {kInf, kInf}};
  Train* out[3] = {};
  Block blk;
  // b is taken from the table although it would fall below the minimum;
  // c keeps no event and is dropped.
  EXPECT_EQ(tna_seqredx(out, src, 3, list, 1, map, 1.0, table, &blk.cursor), 2);
  EXPECT_EQ(events(out[0]), (Evts{1, 2}));
  EXPECT_EQ(out[1], given.get());
  EXPECT_EQ(blk.used(), trn_bytes(2));
}

}  // namespace
