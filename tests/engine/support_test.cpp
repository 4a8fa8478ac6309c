/*
 * Checks the two support counts, support() for item sets and seqsupp() for ordered sequences,
 * first on a table of hand-worked cases, then on random trains against slow index-based reference
 * counts. Pattern turns plain event lists into the pointer arrays that both functions take, so one
 * set of trains serves both measures at several widths. The remaining tests check that counting
 * allocates no memory and how sift() moves entries of a pointer heap.
 */
#include "engine/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "train_fixture.h"

namespace {

using Events = std::vector<double>;

// The pattern trains[0..k-1] as Train pointers, with room for read positions.
struct Pattern {
  // Keeps the trains alive for the raw pointers in trains. For the lists {A, B, A} it holds two
  // trains, while trains has three entries and the first and last are the same pointer.
  std::vector<TrainPtr> owned;
  std::vector<Train*> trains;
  // Shared by supp() and seq() and not reset between calls, so repeated calls also test that a
  // count does not depend on positions left by the last one.
  std::vector<const double*> iters;

  explicit Pattern(const std::vector<Events>& elems) {
    // A train standing at several positions is one train, as in a sequence
    // with a repeated item.
    std::map<Events, Train*> seen;
    for (const auto& e : elems) {
      auto it = seen.find(e);
      if (it == seen.end()) {
        owned.push_back(make_train(e, int(owned.size())));
        it = seen.emplace(e, owned.back().get()).first;
      }
      trains.push_back(it->second);
    }
    iters.resize(trains.size());
  }
  int supp(double w) { return support(trains.data(), int(trains.size()), iters.data(), w); }
  int seq(double w) { return seqsupp(trains.data(), int(trains.size()), iters.data(), w); }
};

// The three trains do not overlap in time. Width 1 pairs them event by event and gives 3. Width -1
// finds 0, 0.1, 0.2 and then moves past 0.2, which uses up A and B, so it gives 1.
const Events A = {0, 0.01, 0.02};
const Events B = {0.1, 0.11, 0.12};
const Events C = {0.2, 0.21, 0.22};
const Events None = {};

struct SupportCase {
  const char* what;
  std::vector<Events> pattern;
  double w;
  int item_set;  // support()
  int sequence;  // seqsupp()
};

const SupportCase kCases[] = {
    {"single train, any width", {A}, 1, 3, 3},
    {"single train, negative width", {A}, -1, 3, 3},
    {"single train, width 0", {A}, 0, 3, 3},
    {"single empty train", {None}, 1, 0, 0},
    {"three trains, independent sets", {A, B, C}, 1, 3, 3},
    {"three trains, minimal windows", {A, B, C}, -1, 1, 1},
    {"two trains, independent sets", {A, B}, 1, 3, 3},
    {"two trains, minimal windows", {A, B}, -1, 1, 1},
    {"order matters only for sequences", {B, A}, 1, 3, 0},
    {"width 0: only coincident events", {{0, 1, 2}, {0, 1.5, 2}}, 0, 2, 0},
    {"width 0 with three trains", {{0, 1, 2}, {0, 1.5, 2}, {0, 2}}, 0, 2, 0},
    {"width -0.0 is width 0, two trains", {{1, 1}, {1, 1}}, -0.0, 2, 0},
    {"width -0.0 is width 0, three trains", {{1, 1}, {1, 1}, {1, 1}}, -0.0, 2, 0},
    {"events exactly |w| apart", {{0}, {0.25}}, 0.25, 1, 1},
    {"events exactly |w| apart, minimal windows", {{0}, {0.25}}, -0.25, 1, 1},
    {"events exactly |w| apart, three trains", {{0}, {0.125}, {0.25}}, 0.25, 1, 1},
    {"events just beyond |w|", {{0}, {0.125}, {0.25}}, 0.125, 0, 0},
    {"two trains: later train moves one event", {{0, 0.8}, {0.5, 0.5}}, -1, 2, 1},
    {"three trains: every train moves past", {{0, 0.8}, {0.5, 0.5}, {0.6, 0.9}}, -1, 1, 1},
    {"sequence A then A", {{0, 0.001, 0.002}, {0, 0.001, 0.002}}, 0.003, 3, 2},
    {"sequence A then A, minimal windows", {{0, 0.001, 0.002}, {0, 0.001, 0.002}}, -0.003, 3, 1},
    {"empty train in front", {None, A}, 1, 0, 0},
    {"empty train behind", {A, None}, 1, 0, 0},
    {"empty train in the middle", {A, None, B}, 1, 0, 0},
};

TEST(Support, EdgeCases) {
  for (const auto& c : kCases) {
    Pattern p(c.pattern);
    EXPECT_EQ(p.supp(c.w), c.item_set) << c.what;
    EXPECT_EQ(p.seq(c.w), c.sequence) << c.what;
  }
}

// Reference counts: the greedy scans written plainly over index positions.
int ref_support(const std::vector<Events>& t, double w) {
  size_t k = t.size();
  if (k < 2) return int(t[0].size());
  std::vector<size_t> at(k, 0);
  auto ended = [&](size_t i) { return at[i] >= t[i].size(); };
  auto cur = [&](size_t i) { return t[i][at[i]]; };
  // Steps at least once, then skips events up to and including x. Train i must not have ended yet.
  auto move_past = [&](size_t i, double x) {
    do ++at[i];
    while (!ended(i) && cur(i) <= x);
  };
  int n = 0;
  for (;;) {
    for (size_t i = 0; i < k; ++i)
      if (ended(i)) return n;
    size_t lo = 0, hi = 0;
    for (size_t i = 1; i < k; ++i) {
      if (cur(i) < cur(lo)) lo = i;
      if (cur(i) > cur(hi)) hi = i;
    }
    // A gap of exactly |w| still counts. If the set is too wide, only its earliest event is given
    // up: the other trains can only move later, so that event fits no further set.
    if (cur(hi) - cur(lo) > std::fabs(w)) {
      ++at[lo];
      continue;
    }
    ++n;
    double latest = cur(hi);
    // The comparison also holds for -0.0, which therefore counts as width 0 and not as a negative
    // width.
    if (w >= 0) {
      for (auto& a : at) ++a;
    } else if (k == 2) {  // two trains: the later one moves by one event only
      // On a tie train 1 is the later one. With {0, 0.8} and {0.5, 0.5} at width -1, the set 0,
      // 0.5 moves train 1 to its second 0.5 and train 0 to 0.8. These form another set, so the
      // count is 2.
      size_t later = cur(0) - cur(1) <= 0 ? 1 : 0;
      ++at[later];
      move_past(1 - later, latest);
    } else {
      for (size_t i = 0; i < k; ++i) move_past(i, latest);
    }
  }
}

// Takes the earliest strictly ascending chain of events each time. For {0, 0.001, 0.002} used
// twice, width 0.003 finds 0, 0.001 and then 0.001, 0.002, giving 2; width -0.003 moves both
// positions past 0.001 and finds only one.
int ref_seqsupp(const std::vector<Events>& t, double w) {
  size_t k = t.size();
  if (k < 2) return int(t[0].size());
  std::vector<size_t> at(k, 0);
  auto ended = [&](size_t i) { return at[i] >= t[i].size(); };
  auto cur = [&](size_t i) { return t[i][at[i]]; };
  int n = 0;
  for (;;) {
    if (ended(0)) return n;
    for (size_t i = 1; i < k; ++i) {
      while (!ended(i) && cur(i) <= cur(i - 1)) ++at[i];
      if (ended(i)) return n;
    }
    // The events ascend, so the first and last alone give the span.
    if (cur(k - 1) - cur(0) <= std::fabs(w)) {
      ++n;
      double latest = cur(k - 1);
      for (size_t i = 0; i < k; ++i) {
        do ++at[i];
        while (w < 0 && !ended(i) && cur(i) <= latest);
      }
    } else {
      // The last event is already the earliest reachable one, so only a later first event can
      // narrow the span.
      ++at[0];
    }
  }
}

// Ascending events on a grid of 1/1024, so that ties and gaps of exactly |w|
// occur and every difference is exact.
Events random_train(std::mt19937& rng) {
  int n = std::uniform_int_distribution<int>(0, 40)(rng);
  if (n < 2) n = 0;  // some empty trains
  std::uniform_int_distribution<int> gap(0, 24);
  Events e;
  // A gap of 0 is allowed, so a train can hold the same time more than once.
  double t = gap(rng) / 1024.0;
  for (int i = 0; i < n; ++i) {
    e.push_back(t);
    t += gap(rng) / 1024.0;
  }
  return e;
}

// Every path (two trains, linear scan up to fourteen, heap from fifteen)
// against the reference, on both measures; repeated trains included.
TEST(Support, AgreesWithReferenceCount) {
  std::mt19937 rng(20161121);
  const double widths[] = {0.0,         -0.0,         8 / 1024.0, -8 / 1024.0,
                           32 / 1024.0, -32 / 1024.0, 0.25,       -0.25};
  std::map<int, int> nonzero;  // per k: cases with a positive support
  for (int k = 1; k <= 24; ++k) {
    for (int trial = 0; trial < 150; ++trial) {
      std::vector<Events> elems;
      std::vector<Events> pool;
      for (int i = 0; i < k; ++i) {
        // About one position in five repeats an earlier list, which Pattern then maps to the same
        // train.
        if (!pool.empty() && rng() % 5 == 0)
          elems.push_back(pool[rng() % pool.size()]);
        else
          elems.push_back(pool.emplace_back(random_train(rng)));
      }
      Pattern p(elems);
      for (double w : widths) {
        int expect = ref_support(elems, w);
        ASSERT_EQ(p.supp(w), expect) << "k=" << k << " trial=" << trial << " w=" << w;
        ASSERT_EQ(p.seq(w), ref_seqsupp(elems, w)) << "k=" << k << " trial=" << trial << " w=" << w;
        if (expect > 0) ++nonzero[k];
      }
    }
  }
  // The comparison is only worth something if the heap path finds patterns.
  EXPECT_GT(nonzero[20], 50);
}

TEST(Support, CountsWithoutAllocating) {
  std::mt19937 rng(7);
  std::vector<Pattern> patterns;
  // Covers the single train, the pair, and both sides of the change from scan to heap.
  for (int k : {1, 2, 3, 8, 14, 15, 30}) {
    std::vector<Events> elems;
    for (int i = 0; i < k; ++i) elems.push_back(random_train(rng));
    patterns.emplace_back(elems);
  }
  long total = 0;
  // Starts after the patterns are built, so their own allocations are not counted.
  AllocCount count;
  for (auto& p : patterns)
    for (double w : {0.03, -0.03}) total += p.supp(w) + p.seq(w);
  EXPECT_EQ(count.count(), 0u);
  EXPECT_GE(total, 0);

  // The counter itself sees allocations.
  AllocCount probe;
  std::vector<int> v(100);
  // Makes the compiler assume the buffer is used, as it could otherwise drop the allocation and
  // leave the probe at 0.
  asm volatile("" : : "g"(v.data()) : "memory");
  EXPECT_GT(probe.count(), 0u);
}

// Compares addresses, not values, because equal values would hide which child rose. The 5 sinks
// from slot 0 to 1 to 3, and the values end as 3, 4, 3, 5, 6.
TEST(Sift, MovesDownToTheLeftOfEqualChildren) {
  double v[] = {5, 3, 3, 4, 6};
  const double* heap[] = {&v[0], &v[1], &v[2], &v[3], &v[4]};
  sift(heap, 0, 4);
  EXPECT_EQ(heap[0], &v[1]);  // equal children: the left one rises
  EXPECT_EQ(heap[1], &v[3]);
  EXPECT_EQ(heap[2], &v[2]);
  EXPECT_EQ(heap[3], &v[0]);
  EXPECT_EQ(heap[4], &v[4]);

  double u[] = {3, 3, 4};
  const double* keep[] = {&u[0], &u[1], &u[2]};
  sift(keep, 0, 2);
  EXPECT_EQ(keep[0], &u[0]);  // an equal child does not rise
  EXPECT_EQ(keep[1], &u[1]);

  sift(keep, 1, 2);  // a leaf stays where it is
  EXPECT_EQ(keep[1], &u[1]);
}

}  // namespace
