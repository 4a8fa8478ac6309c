// The current pattern and reporting: perfect-extension expansion, the
// count-only, fast and general paths, the own closed/maximal and generator
// filters, explicit patterns and the statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "engine/patspec.h"
#include "report_fixture.h"

namespace {

// Items a b x y z p q: a and b form the pattern (support 5), the others
// are added as perfect extensions.
enum { A, B, X, Y, Z, P1, P2 };
const std::vector<std::string> kNames = {"a", "b", "x", "y", "z", "p1", "p2"};

// Pushes a b, the perfect extensions, reports and pops again.
int report_ab(ItemSetReporter* r, const std::vector<int>& pexs) {
  isr_addnc(r, A, 9);
  isr_addnc(r, B, 5);
  for (int p : pexs) EXPECT_EQ(isr_addpex(r, p), 0);
  const int rc = isr_report(r);
  isr_remove(r, 1);
  isr_remove(r, 1);
  return rc;
}

struct ExpandCase {
  int zmin, zmax, mode;
  std::vector<int> pexs;
  const char* lines;
  std::vector<size_t> stats;  // per size from 0
};

const ExpandCase kExpandCases[] = {
    {1,
     INT_MAX,
     0,
     {X, Y, Z},
     "a b x y z (5)\na b x y (5)\na b x z (5)\na b x (5)\n"
     "a b y z (5)\na b y (5)\na b z (5)\na b (5)\n",
     {0, 0, 1, 3, 3, 1}},
    {4,
     INT_MAX,
     0,
     {X, Y, Z},
     "a b x y z (5)\na b x y (5)\na b x z (5)\na b y z (5)\n",
     {0, 0, 0, 0, 3, 1}},
    {1, 3, 0, {X, Y, Z}, "a b x (5)\na b y (5)\na b z (5)\na b (5)\n", {0, 0, 1, 3}},
    {1, INT_MAX, 0, {P1, P2}, "a b p1 p2 (5)\na b p1 (5)\na b p2 (5)\na b (5)\n", {0, 0, 1, 2, 1}},
    {1, INT_MAX, ReportModeNoExpand, {X, Y, Z}, "a b x y z (5)\n", {0, 0, 0, 0, 0, 1}},
    {1, 4, ReportModeNoExpand, {X, Y, Z}, "", {}},
    {6, INT_MAX, 0, {X, Y, Z}, "", {}},
    {1, 1, 0, {X, Y, Z}, "", {}},
};

std::vector<size_t> stats_of(const ItemSetReporter* r) {
  std::vector<size_t> v(r->stats, r->stats + r->size + 1);
  while (!v.empty() && v.back() == 0) v.pop_back();
  return v;
}

// Three roads for the same calls: fast output where the settings allow it,
// the general writer (a border that rejects nothing turns fast output off)
// and counting without an output file. All give the same counts, and the
// pattern taken apart again leaves nothing behind: the same calls once
// more give the same lines and twice the counts.
TEST(ReportPattern, PerfectExtensionsExpandIntoAllSubsets) {
  TestItems items(kNames);
  for (const ExpandCase& c : kExpandCases) {
    for (int road = 0; road < 3; road++) {
      TestReporter r(items, 0, road == 2);
      isr_setsize(r.get(), c.zmin, c.zmax);
      isr_settarg(r.get(), 0, c.mode, -1);
      if (road == 1) isr_setbdr(r.get(), 0, 0);
      ASSERT_EQ(isr_addpsp(r.get(), nullptr), 0);
      ASSERT_EQ(isr_setup(r.get()), 0);
      for (size_t times = 1; times <= 2; times++) {
        ASSERT_EQ(report_ab(r.get(), c.pexs), 0);
        char ctx[64];
        std::snprintf(ctx, sizeof ctx, "zmin %d zmax %d road %d, %zu times", c.zmin, c.zmax, road,
                      times);
        if (road < 2) {
          EXPECT_EQ(r.text(), c.lines) << ctx;
        }
        std::vector<size_t> stats = c.stats;
        for (size_t& n : stats) n *= times;
        EXPECT_EQ(stats_of(r.get()), stats) << ctx;
        size_t total = 0;
        for (size_t z = 0; z < stats.size(); z++) {
          total += stats[z];
          EXPECT_EQ(psp_getfrq(r->pspec, static_cast<int>(z), 5), stats[z]) << ctx;
        }
        EXPECT_EQ(r->repcnt, total) << ctx;
        EXPECT_EQ(r->pspec->total, total) << ctx;
        EXPECT_EQ(r->cnt, 0);
      }
    }
  }
}

TEST(ReportPattern, StatisticsFormat) {
  TestItems items(kNames);
  TestReporter r(items, 0, true);
  ASSERT_EQ(isr_setup(r.get()), 0);
  EXPECT_EQ(r.stats(), "all: 0\n");
  // 4, 5 and 1 patterns of sizes 1, 2 and 3.
  const std::vector<std::vector<int>> sets = {{A},    {B},    {X},    {Y},    {A, B},
                                              {A, X}, {A, Y}, {B, X}, {B, Y}, {A, B, X}};
  for (const auto& set : sets) {
    for (int i : set) isr_addnc(r.get(), i, 3);
    ASSERT_EQ(isr_report(r.get()), 0);
    isr_remove(r.get(), static_cast<int>(set.size()));
  }
  EXPECT_EQ(r.stats(), "all: 10\n  0: 0\n  1: 4\n  2: 5\n  3: 1\n");
  EXPECT_EQ(r.stats(2), "all: 10\n  2: 5\n  3: 1\n");
  EXPECT_EQ(r.stats(4), "all: 10\n");
}

// Exact coefficients by Pascal's triangle, saturated to 64 bits.
std::vector<size_t> binomials(int n) {
  std::vector<unsigned __int128> row = {1};
  for (int i = 1; i <= n; i++) {
    std::vector<unsigned __int128> next(row.size() + 1, 0);
    for (size_t k = 0; k < row.size(); k++) {
      next[k] += row[k];
      next[k + 1] += row[k];
    }
    row = next;
  }
  std::vector<size_t> out;
  for (auto v : row) out.push_back(v > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(v));
  return out;
}

// Counting expansions without output: C(n, k) must stay exact wherever it
// fits into 64 bits, also far beyond 62 perfect extensions, and the totals
// saturate instead of wrapping around.
TEST(ReportPattern, CountOnlyCoefficientsStayExact) {
  TestItems items(80);
  for (int n : {5, 62, 63, 64, 67, 68, 70, 78}) {
    TestReporter r(items, 0, true);
    ASSERT_EQ(isr_addpsp(r.get(), nullptr), 0);
    ASSERT_EQ(isr_setup(r.get()), 0);
    isr_addnc(r.get(), 79, 4);
    for (int i = 0; i < n; i++) ASSERT_EQ(isr_addpex(r.get(), i), 0);
    ASSERT_EQ(isr_report(r.get()), 0);
    isr_remove(r.get(), 1);
    const std::vector<size_t> want = binomials(n);
    size_t total = 0;
    for (int k = 0; k <= n; k++) {
      ASSERT_EQ(r->stats[1 + k], want[k]) << "n " << n << " k " << k;
      ASSERT_EQ(psp_getfrq(r->pspec, 1 + k, 4), want[k]) << "n " << n << " k " << k;
      total = __builtin_add_overflow(total, want[k], &total) ? SIZE_MAX : total;
    }
    EXPECT_EQ(r->repcnt, total) << "n " << n;
    EXPECT_EQ(r->repcnt, n < 64 ? size_t{1} << n : SIZE_MAX) << "n " << n;
  }
}

// A random search over random supports, driven identically into a fast
// reporter and a general one; the two must write the same bytes.
void random_search(ItemSetReporter* r, std::mt19937& gen, int items, int last, int depth,
                   int supp) {
  std::uniform_int_distribution<int> coin(0, 3);
  for (int i = last - 1; i >= 0; i--) {
    if (coin(gen) == 0) continue;
    const int s = std::max(1, supp - coin(gen));
    isr_addnc(r, i, s);
    if (depth < 4) random_search(r, gen, items, i, depth + 1, s);
    for (int p = 0; p < i; p++)
      if (coin(gen) == 0) isr_addpex(r, p);  // refused when in use already
    ASSERT_EQ(isr_report(r), 0);
    isr_remove(r, 1);
  }
}

TEST(ReportPattern, FastPathWritesWhatTheGeneralPathWrites) {
  TestItems items(12);
  for (int mode : {0, ReportModeNoExpand}) {
    for (int zmin : {0, 1}) {
      for (unsigned seed = 1; seed <= 10; seed++) {
        TestReporter fast(items), general(items);
        for (TestReporter* r : {&fast, &general}) {
          isr_setsize(r->get(), zmin, INT_MAX);
          isr_settarg(r->get(), 0, mode, -1);
          ASSERT_EQ(isr_prefmt(r->get(), 0, 3), 0);
        }
        isr_setfmtx(general.get(), 0, "", " ", nullptr, " (%d)", nullptr);
        isr_setsize(general.get(), zmin, INT_MAX - 1);
        for (TestReporter* r : {&fast, &general}) ASSERT_EQ(isr_setup(r->get()), 0);
        // Not a result but the premise of the comparison: the two reporters
        // write on different roads, which their output cannot tell.
        ASSERT_EQ(fast->fast, 1);
        ASSERT_EQ(general->fast, 0);
        for (TestReporter* r : {&fast, &general}) {
          std::mt19937 gen(seed);
          // The empty pattern with perfect extensions, which stay for the
          // whole search, then the search.
          isr_addpex(r->get(), 11);
          ASSERT_EQ(isr_report(r->get()), 0);
          isr_addpex(r->get(), 10);
          random_search(r->get(), gen, 12, 10, 0, 20);
        }
        const std::string text = fast.text();
        EXPECT_EQ(text, general.text()) << "seed " << seed;
        EXPECT_GT(text.size(), 100u);
        EXPECT_EQ(stats_of(fast.get()), stats_of(general.get()));
        EXPECT_EQ(fast->repcnt, general->repcnt);
      }
    }
  }
}

// Transactions over items 0..n-1 as bit masks, for the filters' tests.
struct Database {
  std::vector<unsigned> trans;
  int support(unsigned set) const {
    return static_cast<int>(
        std::count_if(trans.begin(), trans.end(), [set](unsigned t) { return (t & set) == set; }));
  }
};

Database random_database(unsigned seed, int items) {
  std::mt19937 gen(seed);
  std::bernoulli_distribution bit(0.5);
  Database db;
  for (int t = 0; t < 30; t++) {
    unsigned mask = 0;
    for (int i = 0; i < items; i++)
      if (bit(gen)) mask |= 1u << i;
    db.trans.push_back(mask);
  }
  return db;
}

std::string line_of(unsigned set, int s, int items, bool descending) {
  std::string line;
  for (int k = 0; k < items; k++) {
    const int i = descending ? items - 1 - k : k;
    if (!(set & 1u << i)) continue;
    if (!line.empty()) line += ' ';
    line += 'i';
    line += std::to_string(i);
  }
  char info[16];
  std::snprintf(info, sizeof info, " (%d)", s);
  return line + info;
}

// The frequent sets of db over n items that keep(set, s) accepts, as the
// reporter writes them (items descending unless ascending), sorted.
template <class Keep>
std::vector<std::string> expected_lines(const Database& db, int n, int minsupp, Keep keep,
                                        bool ascending = false) {
  std::vector<std::string> want;
  for (unsigned set = 1; set < 1u << n; set++) {
    const int s = db.support(set);
    if (s < minsupp) continue;
    if (keep(set, s)) want.push_back(line_of(set, s, n, !ascending));
  }
  std::sort(want.begin(), want.end());
  return want;
}

// The lines of a text, sorted.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> got;
  for (size_t p = 0, q; (q = text.find('\n', p)) != std::string::npos; p = q + 1)
    got.push_back(text.substr(p, q - p));
  std::sort(got.begin(), got.end());
  return got;
}

// The repository variant's search: items in descending order, extensions
// tried in descending order, each pattern reported after its extensions.
void closed_search(ItemSetReporter* r, const Database& db, unsigned set, int last, int minsupp) {
  for (int i = last - 1; i >= 0; i--) {
    const unsigned ext = set | 1u << i;
    const int s = db.support(ext);
    if (s < minsupp) continue;
    ASSERT_EQ(isr_addnc(r, i, s), 1);
    closed_search(r, db, ext, i, minsupp);
    ASSERT_EQ(isr_report(r), 0);
    isr_remove(r, 1);
  }
}

// The same search in the other direction: items ascending from first on.
void ascending_search(ItemSetReporter* r, const Database& db, unsigned set, int first, int n,
                      int minsupp) {
  for (int i = first; i < n; i++) {
    const unsigned ext = set | 1u << i;
    const int s = db.support(ext);
    if (s < minsupp) continue;
    ASSERT_EQ(isr_addnc(r, i, s), 1);
    ascending_search(r, db, ext, i + 1, n, minsupp);
    ASSERT_EQ(isr_report(r), 0);
    isr_remove(r, 1);
  }
}

TEST(ReportPattern, OwnRepositoryReportsClosedAndMaximalSets) {
  const int n = 7, minsupp = 3;
  for (int target : {ReportTargetClosed, ReportTargetMaximal}) {
    for (unsigned seed = 1; seed <= 8; seed++) {
      const Database db = random_database(seed, n);
      TestItems items(n);
      TestReporter r(items);
      ASSERT_EQ(isr_settarg(r.get(), target, 0, -1), 0);
      ASSERT_TRUE(r->filter);
      EXPECT_TRUE(r->mode & ReportModeNoExpand);
      ASSERT_EQ(isr_setup(r.get()), 0);
      closed_search(r.get(), db, 0, n, minsupp);
      // Brute force: no single item extends a closed set at its support, nor a
      // maximal one at the minimum support.
      const std::vector<std::string> want =
          expected_lines(db, n, minsupp, [&](unsigned set, int s) {
            bool keep = true;
            for (int i = 0; i < n && keep; i++) {
              if (set & 1u << i) continue;
              const int t = db.support(set | 1u << i);
              keep = target == ReportTargetClosed ? t < s : t < minsupp;
            }
            return keep;
          });
      EXPECT_EQ(sorted_lines(r.text()), want) << "target " << target << " seed " << seed;
      EXPECT_EQ(r->repcnt, want.size());
    }
  }
}

// Generators: the search tries the items ascending and builds each set from
// its largest item down, so every subset with one item less comes first.
void generator_search(ItemSetReporter* r, const Database& db, unsigned set, int last, int minsupp) {
  for (int i = 0; i < last; i++) {
    const unsigned ext = set | 1u << i;
    const int s = db.support(ext);
    if (s < minsupp) continue;
    const int rc = isr_add(r, i, s);
    ASSERT_GE(rc, 0);
    if (rc == 0) continue;
    generator_search(r, db, ext, i, minsupp);
    ASSERT_EQ(isr_report(r), 0);
    isr_remove(r, 1);
  }
}

TEST(ReportPattern, GeneratorTableKeepsOnlyGenerators) {
  const int n = 7, minsupp = 3;
  for (int mode : {0, ReportModeSortKeys}) {
    for (unsigned seed = 1; seed <= 8; seed++) {
      const Database db = random_database(seed + 100, n);
      TestItems items(n);
      TestReporter r(items);
      ASSERT_EQ(isr_settarg(r.get(), ReportTargetGenerators, mode, +1), 0);
      ASSERT_TRUE(r->gentab);
      ASSERT_EQ(isr_setup(r.get()), 0);
      EXPECT_EQ(isr_addpex(r.get(), 0), -1);
      generator_search(r.get(), db, 0, n, minsupp);
      // Brute force: every subset with one item less has a larger support.
      const std::vector<std::string> want =
          expected_lines(db, n, minsupp, [&](unsigned set, int s) {
            bool gen = true;
            for (int i = 0; i < n && gen; i++)
              if (set & 1u << i) gen = db.support(set & ~(1u << i)) > s;
            return gen;
          });
      EXPECT_EQ(sorted_lines(r.text()), want) << "mode " << mode << " seed " << seed;
    }
  }
}

// The target as isr_settarg takes it decides which sets are written: a
// subtype above the known ones reads as maximal, 8 and above as all sets,
// and a caller that filters itself gets every set. The own repository
// follows the search's item order, given by the sign of dir.
TEST(ReportPattern, TargetDecidesWhichSetsAreWritten) {
  const int n = 6, minsupp = 3;
  const Database db = random_database(5, n);
  enum Kind { All, Closed, Maximal, Generators };
  struct Case {
    int target, mode, dir;
    Kind kind;
  };
  const Case cases[] = {
      {0, 0, -1, All},
      {1, 0, -1, Closed},
      {1, 0, 2, Closed},
      {3, 0, 5, Maximal},
      {0x201, ReportModeNoFilter | ReportModeSequences, -1, All},
      {0x102, 0, -1, Maximal},
      {4, ReportModeSortKeys, -3, Generators},
      {12, 0, 1, All},
  };
  for (const Case& c : cases) {
    TestItems items(n);
    TestReporter r(items);
    ASSERT_EQ(isr_settarg(r.get(), c.target, c.mode, c.dir), 0);
    ASSERT_EQ(isr_setup(r.get()), 0);
    const bool ascending = c.kind != Generators && c.dir > 0;
    if (c.kind == Generators)
      generator_search(r.get(), db, 0, n, minsupp);
    else if (ascending)
      ascending_search(r.get(), db, 0, 0, n, minsupp);
    else
      closed_search(r.get(), db, 0, n, minsupp);
    const auto want = expected_lines(
        db, n, minsupp,
        [&](unsigned set, int s) {
          bool keep = true;
          for (int i = 0; i < n && keep; i++) {
            const unsigned bit = 1u << i;
            if (c.kind == Generators)
              keep = !(set & bit) || db.support(set & ~bit) > s;
            else if (c.kind != All && !(set & bit))
              keep = db.support(set | bit) < (c.kind == Closed ? s : minsupp);
          }
          return keep;
        },
        ascending);
    EXPECT_EQ(sorted_lines(r.text()), want) << "target " << c.target << " dir " << c.dir;
  }
}

// Reporting allocates nothing per pattern, on every road: the line and
// output buffers exist from the set-up on.
TEST(ReportPattern, ReportingAllocatesNothing) {
  TestItems items(12);
  for (int road = 0; road < 3; road++) {
    TestReporter r(items, 0, road == 2);
    if (road == 1) isr_setsize(r.get(), 1, INT_MAX - 1);
    ASSERT_EQ(isr_setup(r.get()), 0);
    if (r->file) std::setvbuf(r->file, nullptr, _IONBF, 0);
    std::mt19937 gen(7);
    AllocCount allocs;
    random_search(r.get(), gen, 12, 12, 0, 30);
    EXPECT_EQ(allocs.count(), 0u) << "road " << road;
    EXPECT_GT(r->repcnt, 300u);
  }
}

TEST(ReportPattern, RefusedItemsChangeNothing) {
  TestItems items(kNames);
  TestReporter r(items);
  ASSERT_EQ(isr_setup(r.get()), 0);
  ASSERT_EQ(isr_addnc(r.get(), A, 5), 1);
  EXPECT_EQ(isr_addpex(r.get(), A), -1);  // already a member
  EXPECT_EQ(isr_addpex(r.get(), X), 0);
  EXPECT_EQ(isr_addpex(r.get(), X), -1);  // already a perfect extension
  EXPECT_EQ(isr_addpex(r.get(), 7), -1);  // no item of the reporter
  EXPECT_EQ(isr_addpex(r.get(), -1), -1);
  EXPECT_EQ(isr_addnc(r.get(), A, 5), -1);  // a member again would overrun the line
  EXPECT_EQ(isr_add(r.get(), X, 5), -1);    // so would a perfect extension
  for (int item : {7, -1, 1000000}) {
    EXPECT_EQ(isr_addnc(r.get(), item, 5), -1);
    EXPECT_EQ(isr_add(r.get(), item, 5), -1);
    EXPECT_EQ(isr_addncw(r.get(), item, 5, 1.0), -1);
  }
  EXPECT_EQ(r->cnt, 1);
  ASSERT_EQ(isr_report(r.get()), 0);
  EXPECT_EQ(r.text(), "a x (5)\na (5)\n");
  isr_remove(r.get(), 1);
  isr_addnc(r.get(), B, 5);
  ASSERT_EQ(isr_report(r.get()), 0);
  isr_remove(r.get(), 1);
  EXPECT_EQ(r.text(), "b (5)\n");  // the perfect extension went with a
  // A full pattern takes no further item; removing more than it holds
  // frees every item for the next pattern.
  for (int i = 0; i < 7; i++) ASSERT_EQ(isr_addnc(r.get(), i, 5), 1);
  EXPECT_EQ(isr_addnc(r.get(), 0, 5), -1);
  EXPECT_EQ(r->cnt, 7);
  isr_remove(r.get(), 100);
  EXPECT_EQ(r->cnt, 0);
  // Packed perfect extensions skip refused items.
  isr_addnc(r.get(), B, 5);
  isr_addpexpk(r.get(), (1 << A) | (1 << B) | (1 << Z) | INT_MIN);
  for (int i : {X, Y, P1, P2}) EXPECT_EQ(isr_addpex(r.get(), i), 0);
  isr_settarg(r.get(), 0, ReportModeNoExpand, -1);
  ASSERT_EQ(isr_report(r.get()), 0);
  EXPECT_EQ(r.text(), "b a z x y p1 p2 (5)\n");
  isr_remove(r.get(), 1);
}

TEST(ReportPattern, BorderFiltersWrittenPatterns) {
  TestItems items(kNames);
  TestReporter r(items);
  isr_setbdr(r.get(), 2, 6);
  isr_setbdr(r.get(), 1, 0);
  ASSERT_EQ(isr_setup(r.get()), 0);
  ASSERT_EQ(report_ab(r.get(), {X, Y}), 0);  // sizes 2 (rejected), 3 and 4 pass
  EXPECT_EQ(r.text(), "a b x y (5)\na b x (5)\na b y (5)\n");
  // Explicit patterns: sizes the border does not cover are rejected.
  const int set[] = {A, B, X};
  EXPECT_EQ(isr_iset(r.get(), set, 3, 9, 0.0, 0.0), 0);
  EXPECT_EQ(isr_iset(r.get(), set, 2, 9, 0.0, 0.0), 0);
  EXPECT_EQ(isr_iset(r.get(), set, 2, 5, 0.0, 0.0), 0);
  EXPECT_EQ(isr_iset(r.get(), set, 1, 1, 0.0, 0.0), 0);
  EXPECT_EQ(r.text(), "a b (9)\na (1)\n");
}

TEST(ReportPattern, ExplicitPatternLines) {
  TestItems items(kNames);
  TestReporter r(items);
  isr_setfmtx(r.get(), 0, "> ", ",", nullptr, " %i:%a:%w", "=%w");
  ASSERT_EQ(isr_setup(r.get()), 0);
  isr_addnc(r.get(), Z, 2);  // the current pattern is not the one written
  const int set[] = {B, A, Y};
  const double w[] = {0.5, 1.5, 2};
  EXPECT_EQ(isr_iset(r.get(), set, 3, 4, 2.5, 0.0), 0);
  EXPECT_EQ(isr_isetx(r.get(), set, 3, w, 4, 2.5, 0.0), 0);
  EXPECT_EQ(isr_iset(r.get(), set, 3, 0, 2.5, 0.0), 0);  // below the minimum support
  const int unknown[] = {B, 7};
  EXPECT_EQ(isr_iset(r.get(), unknown, 2, 4, 2.5, 0.0), 0);  // no name to write
  std::vector<int> many(r->size + 1, A);
  EXPECT_EQ(isr_iset(r.get(), many.data(), r->size + 1, 4, 2.5, 0.0), 0);  // no cell to count
  EXPECT_EQ(r.text(), "> b,a,y 3:4:2.5\n> b=0.5,a=1.5,y=2 3:4:2.5\n");
  EXPECT_EQ(r->cnt, 1);
  EXPECT_EQ(r->repcnt, 2u);
  EXPECT_EQ(r->stats[3], 2u);
  isr_remove(r.get(), 1);
}

TEST(ReportPattern, EvaluationAndRepositoryFunctions) {
  TestItems items(kNames);
  TestReporter r(items);
  isr_setfmtx(r.get(), 0, "", " ", nullptr, " %e", nullptr);
  // Evaluation: the number of items; keep values at or below 3.
  isr_seteval(
      r.get(), [](ItemSetReporter* rep, void*) { return double(rep->cnt); }, nullptr, -1, 3.0);
  int calls = 0;
  isr_setrepo(
      r.get(), [](ItemSetReporter*, void* data) { ++*static_cast<int*>(data); }, &calls);
  ASSERT_EQ(isr_setup(r.get()), 0);
  ASSERT_EQ(report_ab(r.get(), {X, Y}), 0);
  EXPECT_EQ(r.text(), "a b x 3\na b y 3\na b 2\n");
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(isr_reportv(r.get(), 0.5), 0);  // the empty pattern: below zmin
  EXPECT_EQ(r->eval, 0.5);
}

TEST(ReportPattern, SpectrumAttachAndHandOut) {
  TestItems items(kNames);
  TestReporter r(items);
  isr_setsupp(r.get(), 2, 50);
  isr_setsize(r.get(), 2, 6);
  ASSERT_EQ(isr_addpsp(r.get(), nullptr), 0);
  EXPECT_EQ(r->pspec->minsize, 2);
  EXPECT_EQ(r->pspec->maxsize, 6);
  EXPECT_EQ(r->pspec->minsupp, 2);
  EXPECT_EQ(r->pspec->maxsupp, 50);
  PatSpec* other = psp_create(1, 5, 1, 5);
  EXPECT_EQ(isr_addpsp(r.get(), other), 1);
  ASSERT_EQ(isr_setup(r.get()), 0);
  ASSERT_EQ(report_ab(r.get(), {X}), 0);
  PatSpec* p = isr_rempsp(r.get(), IsrGiveSpectrum);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(r->pspec, nullptr);
  EXPECT_EQ(psp_getfrq(p, 2, 5), 1u);
  EXPECT_EQ(psp_getfrq(p, 3, 5), 1u);
  psp_delete(p);
  EXPECT_EQ(isr_addpsp(r.get(), other), 0);
  EXPECT_EQ(r->pspec, other);
  EXPECT_EQ(isr_rempsp(r.get(), IsrDeleteSpectrum), nullptr);
  EXPECT_EQ(r->pspec, nullptr);
}

}  // namespace
