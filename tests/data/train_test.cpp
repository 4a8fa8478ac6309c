// Trains and train sets: slots, caches, window maximum, filtering, recoding,
// copies and pooled events.
#include "data/train.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/tract.h"

namespace {

// The sentinel stored right behind a train's last event. As tmin it also means no minimum is
// cached, with -kInf as the counterpart for tmax.
constexpr double kInf = HUGE_VAL;

// The caller owns the result until tns_add accepts it; a train that is refused has to be deleted
// by hand.
Train* train_of(int item, std::initializer_list<double> evts) {
  const std::vector<double> v(evts);
  return trn_create(item, v.data(), static_cast<int>(v.size()));
}

// The sentinel sits at evts[cnt], not at the end of the capacity, so it is checked at cnt. The
// result is a copy and does not follow later changes to the train.
std::vector<double> events(const Train* t) {
  EXPECT_EQ(t->evts[t->cnt], kInf) << "sentinel of item " << t->item;
  return std::vector<double>(t->evts, t->evts + t->cnt);
}

using Evts = std::vector<double>;

// A set over its own item base that is freed with it.
struct Set {
  TrainSet* s = tns_create(nullptr);
  // Deletes the base too, so any copy that shares this base must be deleted with TnsKeepBase
  // first. A Set must not be copied, or two destructors would delete one set.
  ~Set() { tns_delete(s, TnsDeleteBase); }
  TrainSet* operator->() const { return s; }
  operator TrainSet*() const { return s; }
  // Adds items named by `names` to the base, then one train per non-empty
  // event list, for the item of the same position.
  void fill(std::vector<std::string> names, std::vector<std::vector<double>> trains) {
    // Names added to a fresh base get the identifiers 0, 1, 2 and so on, which is what lets
    // position i in trains serve as the item. A failing ASSERT leaves fill, not the calling test.
    for (const auto& n : names) ASSERT_GE(ib_add(s->base, n.c_str()), 0);
    for (size_t i = 0; i < trains.size(); ++i) {
      if (trains[i].empty()) continue;
      Train* t =
          trn_create(static_cast<int>(i), trains[i].data(), static_cast<int>(trains[i].size()));
      ASSERT_EQ(tns_add(s, t), 0);
    }
  }
};

TEST(Train, CreateResizeAddAndCompare) {
  // Null events give an empty train with room for two, its sentinel already in place.
  Train* t = trn_create(2, nullptr, 2);
  EXPECT_EQ(t->cnt, 0);
  EXPECT_EQ(t->evts[0], kInf);
  EXPECT_EQ(trn_add(t, 1.5), 0);
  EXPECT_EQ(trn_add(t, 0.5), 0);
  EXPECT_EQ(trn_add(t, 9.0), -1);  // full
  EXPECT_EQ(events(t), (Evts{1.5, 0.5}));
  // The returned train replaces t; the old pointer is not used again.
  t = trn_resize(t, 5);
  EXPECT_EQ(t->size, 5);
  EXPECT_EQ(events(t), (Evts{1.5, 0.5}));
  t = trn_resize(t, 1);  // cuts the events
  EXPECT_EQ(events(t), (Evts{1.5}));

  Train* c = trn_clone(t);
  EXPECT_EQ(c->item, 2);
  EXPECT_EQ(c->size, 1);
  EXPECT_EQ(events(c), (Evts{1.5}));
  // Only the count is changed. trn_cmp still reports equality because it goes by item (2 and 2),
  // while trn_cmpsz compares 0 events with 1, although both sizes are 1.
  c->cnt = 0;
  EXPECT_LT(trn_cmp(t, nullptr, nullptr), 0);    // null sorts last by item
  EXPECT_GT(trn_cmpsz(t, nullptr, nullptr), 0);  // and first by size
  EXPECT_EQ(trn_cmp(t, c, nullptr), 0);
  EXPECT_EQ(trn_cmpsz(c, t, nullptr), -1);
  trn_delete(c);
  trn_delete(t);
}

TEST(TrainSet, EmptySlotsAreSkippedEverywhere) {
  Set s;
  // Items 1 and 2 have no train but lie below item 3, so their slots exist and are null. cnt is 4,
  // the highest used slot plus one.
  s.fill({"a", "b", "c", "d"}, {{3, 1, 2}, {}, {}, {0.5, 4}});
  EXPECT_EQ(s->cnt, 4);
  EXPECT_EQ(s->trns[1], nullptr);
  EXPECT_EQ(s->trns[2], nullptr);
  EXPECT_EQ(s->total, 5u);
  EXPECT_EQ(s->max, 3);
  tns_sort(s, 0);
  EXPECT_EQ(events(s->trns[0]), (Evts{1, 2, 3}));
  tns_sort(s, TnsDescending);
  EXPECT_EQ(events(s->trns[0]), (Evts{3, 2, 1}));
  // Puts ascending order back, because tns_points below lists the events as they are stored.
  tns_sort(s, 0);
  EXPECT_EQ(tns_min(s, 0), 0.5);
  EXPECT_EQ(tns_max(s, 0), 4);
  EXPECT_EQ(tns_maxseq(s, 1.0), 2);  // 0.5 and 1, or 1 and 2
  // The trains are joined in slot order without a merge, so 0.5 follows 3. Null slots add nothing,
  // and a sentinel closes the array at index total, here 5.
  const double* p = tns_points(s);
  EXPECT_EQ(std::vector<double>(p, p + 6), (Evts{1, 2, 3, 0.5, 4, kInf}));

  TrainSet* c = clone(s);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->cnt, 4);
  EXPECT_EQ(c->trns[1], nullptr);
  EXPECT_EQ(c->trns[2], nullptr);
  EXPECT_EQ(c->total, 5u);
  EXPECT_EQ(c->base, s->base);
  tns_delete(c, TnsKeepBase);
}

TEST(TrainSet, AddToATakenSlotLeavesTheSetAlone) {
  Set s;
  s.fill({"a"}, {{1, 2}});
  Train* again = train_of(0, {5});
  // On -2 the set has not taken the train, so the test still owns it and deletes it below.
  EXPECT_EQ(tns_add(s, again), -2);
  EXPECT_EQ(s->total, 2u);
  EXPECT_EQ(events(s->trns[0]), (Evts{1, 2}));
  trn_delete(again);
}

TEST(TrainSet, WindowMaximumIsCachedPerWidth) {
  Set s;
  s.fill({"a", "b"}, {{0, 0.5, 1.0}, {1.0, 3}});
  EXPECT_EQ(tns_maxseq(s, 1.0), 4);  // the window from 0 holds 0, 0.5, 1.0 and 1.0
  EXPECT_EQ(s->seqwidth, 1.0);
  s->trns[1]->evts[0] = 2.5;          // behind the cache's back
  EXPECT_EQ(tns_maxseq(s, 1.0), 4);   // cached
  // The sign only forces the recount: the events are now 0, 0.5, 1, 2.5 and 3, the best window of
  // width 1 holds three, and the width is stored as positive 1.0.
  EXPECT_EQ(tns_maxseq(s, -1.0), 3);  // a negative width recomputes
  EXPECT_EQ(s->seqwidth, 1.0);
  EXPECT_EQ(s->seqmax, 3);
  // Width 0 gives the slot count and leaves the cache for 1.0 intact.
  EXPECT_EQ(tns_maxseq(s, 0.0), 2);
  EXPECT_EQ(tns_maxseq(s, 1.0), 3);
  EXPECT_EQ(tns_maxseq(s, 10.0), 5);

  Set none;
  EXPECT_EQ(tns_maxseq(none, 1.0), 0);
  none.fill({"a", "b"}, {});
  // Slot 0 stays null and slot 1 holds a train with capacity but no events; neither may count.
  ASSERT_EQ(tns_add(none, trn_create(1, nullptr, 4)), 0);
  EXPECT_EQ(tns_maxseq(none, 1.0), 0);  // trains without events
}

TEST(TrainSet, WindowMaximumAgreesWithCounting) {
  // Interleaved trains with ties: compare with the count from every event.
  Set s;
  std::vector<std::vector<double>> trains = {
      {0.1, 0.4, 0.4, 2.0, 2.05, 7}, {0.4, 0.45, 2.0, 6.5}, {}, {1.9, 2.0, 2.1, 2.1, 2.2}};
  s.fill({"a", "b", "c", "d"}, trains);
  // Width 0.0001 counts little more than ties: 2.0 occurs in three trains, so the answer is 3.
  for (double w : {0.0001, 0.05, 0.1, 0.3, 1.0, 5.0}) {
    int want = 0;
    // Trying the events as window starts is enough: moving a window right to its first event loses
    // nothing.
    for (const auto& t : trains)
      for (double start : t) {
        int n = 0;
        // The bound is tested on the difference, since start + w could round to the other side at
        // an edge such as 0.4 to 0.45 with width 0.05.
        for (const auto& u : trains)
          for (double e : u) n += (e >= start && e - start <= w);
        want = std::max(want, n);
      }
    EXPECT_EQ(tns_maxseq(s, w), want) << "width " << w;
  }
}

TEST(TrainSet, ChangesDropTheCaches) {
  Set s;
  s.fill({"a"}, {{1, 2, 5, 6}});
  // These four calls fill the caches, so that the checks after the filter can see them dropped.
  EXPECT_EQ(tns_min(s, 0), 1);
  EXPECT_EQ(tns_max(s, 0), 6);
  EXPECT_EQ(tns_maxseq(s, 1.0), 2);
  ASSERT_NE(tns_points(s), nullptr);

  // Both bounds are inclusive: 2 and 5 stay, 1 and 6 go.
  tns_filter(s, 2, 5);
  EXPECT_EQ(events(s->trns[0]), (Evts{2, 5}));
  EXPECT_EQ(s->total, 2u);
  EXPECT_EQ(s->max, 4);  // stays an upper bound
  EXPECT_EQ(s->tmin, kInf);
  EXPECT_EQ(s->tmax, -kInf);
  EXPECT_EQ(s->seqwidth, 0);
  EXPECT_EQ(s->points, nullptr);
  EXPECT_EQ(tns_min(s, 0), 2);
  EXPECT_EQ(tns_maxseq(s, 1.0), 1);

  // Sorting keeps the caches; adding drops them.
  tns_points(s);
  tns_sort(s, 0);
  EXPECT_NE(s->points, nullptr);
  EXPECT_EQ(s->tmin, 2);
  ASSERT_GE(ib_add(s->base, "b"), 0);
  ASSERT_EQ(tns_add(s, train_of(1, {0})), 0);
  EXPECT_EQ(s->points, nullptr);
  EXPECT_EQ(s->tmin, kInf);
  EXPECT_EQ(tns_min(s, 0), 0);

  // A stale cached minimum is only replaced on force.
  s->trns[1]->evts[0] = -3;
  EXPECT_EQ(tns_min(s, 0), 0);
  EXPECT_EQ(tns_min(s, 1), -3);
}

TEST(TrainSet, MinAndMaxWithoutEvents) {
  Set s;
  // Infinity for the minimum and minus infinity for the maximum are the neutral values, so a first
  // event of any finite value would replace them.
  EXPECT_EQ(tns_min(s, 0), kInf);
  EXPECT_EQ(tns_max(s, 0), -kInf);
  double* p = tns_points(s);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], kInf);
}

TEST(TrainSet, RecodeByDescendingEventCount) {
  Set s;
  s.fill({"a", "b", "c", "d"}, {{1, 2, 3}, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5}});
  ASSERT_EQ(s->cnt, 3);  // d has no slot at all
  // Items are renumbered by event count, 7, 5 and 3, so b, c and a become 0, 1 and 2. The slot and
  // the item number inside the train have to move together.
  ASSERT_EQ(tns_recode(s, TnsRecodeDescending), 0);
  ASSERT_EQ(s->base->idmap->cnt, 3u);  // d is removed
  const char* want[] = {"b", "c", "a"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(ib_xname(s->base, i), want[i]);
    EXPECT_EQ(s->trns[i]->item, i);
  }
  EXPECT_EQ(s->trns[0]->cnt, 7);
  EXPECT_EQ(s->cnt, 3);
  // The slot array stays consistent: later adds grow it as needed.
  ASSERT_GE(ib_add(s->base, "e"), 0);
  // Item 3 is the newly added e. Item 700 has no name in the base and forces a large growth of the
  // slot array.
  for (int item : {3, 700}) EXPECT_EQ(tns_add(s, train_of(item, {1})), 0) << item;
  EXPECT_EQ(s->cnt, 701);
}

TEST(TrainSet, RecodeKeepsAnEmptySlot) {
  Set s;
  s.fill({"a", "b", "c", "d", "e"},
         {{1, 2, 3}, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5}, {}, {9, 10}});
  ASSERT_EQ(s->cnt, 5);
  ASSERT_EQ(tns_recode(s, TnsRecodeDescending), 0);
  EXPECT_EQ(s->base->idmap->cnt, 4u);
  // The base loses d, yet the slot count stays at 5. The trains close up to slots 0 to 3 and the
  // vacant slot ends up last.
  EXPECT_EQ(s->cnt, 5);
  EXPECT_EQ(s->size, 5);
  EXPECT_STREQ(ib_xname(s->base, 3), "e");
  EXPECT_EQ(s->trns[3]->item, 3);
  EXPECT_EQ(s->trns[4], nullptr);
  EXPECT_EQ(static_cast<Item*>(s->base->idmap->ids[0])->frq, 7);
  EXPECT_EQ(tns_add(s, train_of(4, {1})), 0);  // the empty slot takes a train
}

TEST(TrainSet, RecodeAscendingKeepsItemsWithoutTrainsLast) {
  Set s;
  s.fill({"a", "b", "c"}, {{1, 2, 3}, {}, {4}});
  // The counts are 3 for a and 1 for c. b has no train and gets the frequency INT_MAX, which sorts
  // it behind them and keeps it in the base.
  ASSERT_EQ(tns_recode(s, TnsRecodeAscending), 0);
  ASSERT_EQ(s->base->idmap->cnt, 3u);
  EXPECT_STREQ(ib_xname(s->base, 0), "c");
  EXPECT_STREQ(ib_xname(s->base, 1), "a");
  EXPECT_STREQ(ib_xname(s->base, 2), "b");
  EXPECT_EQ(static_cast<Item*>(s->base->idmap->ids[2])->frq, INT_MAX);
  EXPECT_EQ(events(s->trns[0]), (Evts{4}));
  EXPECT_EQ(s->trns[2], nullptr);
}

TEST(TrainSet, CopiesShareTheBaseAndOwnTheirTrains) {
  Set s;
  s.fill({"a", "b", "c"}, {{}, {3, 1}, {}});
  std::vector<double> ten(10, 1.0);
  // The capacity of 16 exceeds the ten events, to show that a clone is sized by the count and not
  // by the capacity.
  Train* big = trn_create(2, nullptr, 16);
  for (double e : ten) trn_add(big, e);
  ASSERT_EQ(tns_add(s, big), 0);
  // Fills tmin so the two kinds of copy can be told apart: clone resets it, tns_clone carries it
  // over.
  tns_min(s, 0);

  TrainSet* e = clone(s);  // structure only
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->trns[0], nullptr);
  EXPECT_EQ(e->trns[2]->size, 10);
  EXPECT_EQ(e->trns[2]->cnt, 0);
  EXPECT_EQ(e->trns[2]->evts[0], kInf);
  EXPECT_EQ(e->trns[2]->evts[10], kInf);
  EXPECT_EQ(e->tmin, kInf);
  EXPECT_EQ(e->max, 10);
  // The total still describes the source, 2 + 10 events, though none have been copied.
  EXPECT_EQ(e->total, 12u);

  TrainSet* f = tns_clone(s);  // everything
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(events(f->trns[1]), (Evts{3, 1}));
  EXPECT_EQ(f->trns[2]->cnt, 10);
  EXPECT_EQ(f->tmin, 1);
  // A write to the copy must not reach the source, which proves the events are not shared.
  f->trns[1]->evts[0] = 8;
  EXPECT_EQ(s->trns[1]->evts[0], 3);

  // Gives e caches of its own, which tns_copy has to discard, while it takes the minimum from s.
  tns_maxseq(e, 1.0);
  tns_points(e);
  EXPECT_EQ(tns_copy(e, s), e);
  EXPECT_EQ(events(e->trns[1]), (Evts{3, 1}));
  EXPECT_EQ(e->trns[2]->cnt, 10);
  EXPECT_EQ(e->points, nullptr);
  EXPECT_EQ(e->seqwidth, 0);
  EXPECT_EQ(e->tmin, 1);
  tns_delete(e, TnsKeepBase);
  tns_delete(f, TnsKeepBase);
}

}  // namespace
