// Differential test of the ordered-pattern searches: on random trains with
// event times that are multiples of 1/1024, every variant and repository
// kind writes the same patterns as a brute-force enumeration that counts
// every candidate on the full trains. The append-only subtypes (-tb, -tl)
// are judged by the items appended at a pattern's end alone, in every
// variant alike.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/support.h"
#include "seq_fixture.h"

namespace {

using Pattern = std::vector<int>;

int count(const TrainSet* tns, const Pattern& p, double w) {
  std::vector<Train*> trains;
  for (int i : p) trains.push_back(tns->trns[i]);
  std::vector<const double*> iters(p.size());
  return seqsupp(trains.data(), int(p.size()), iters.data(), w);
}

bool has(const Pattern& p, int item) { return std::find(p.begin(), p.end(), item) != p.end(); }

// Frequent patterns by breadth-first extension at the end (a pattern's
// prefixes are at least as frequent as the pattern), with their supports.
std::map<Pattern, int> frequent_patterns(const TrainSet* tns, const SeqRun& run) {
  const bool perms = run.target & TargetPermutations;
  std::map<Pattern, int> frequent;
  std::vector<Pattern> level{{}};
  while (!level.empty()) {
    std::vector<Pattern> next;
    for (const Pattern& p : level)
      for (int i = 0; i < tns->cnt; ++i) {
        if (perms && has(p, i)) continue;
        Pattern q = p;
        q.push_back(i);
        int s = count(tns, q, run.width);
        if (s < run.supp) continue;
        frequent[q] = s;
        next.push_back(q);
      }
    level = std::move(next);
  }
  return frequent;
}

// True when no item placed at one of the positions from..p.size() of p
// (p.size(): appended at its end) gives a pattern with the support s of p
// (closed) or with the minimum support (maximal).
bool no_extension_reaches(const TrainSet* tns, const SeqRun& run, const Pattern& p, int s,
                          size_t from) {
  const bool perms = run.target & TargetPermutations;
  const int bar = (run.target & TargetMaximal) ? run.supp : s;
  for (size_t pos = from; pos <= p.size(); ++pos)
    for (int i = 0; i < tns->cnt; ++i) {
      if (perms && has(p, i)) continue;
      Pattern q = p;
      q.insert(q.begin() + long(pos), i);
      const int t = count(tns, q, run.width);
      // A longer pattern never has more occurrences, so for a closed
      // pattern "the same support" and "at least the support" agree.
      EXPECT_LE(t, s);
      if (t >= bar) return false;
    }
  return true;
}

// The patterns of the run, with the sizes filtered as the reporter does, as
// sorted lines with the names i0, i1, ... A closed or maximal pattern is
// tested with every item inserted anywhere, or appended; with the
// append-only bit only with every item appended at its end.
std::string brute_force(const TrainSet* tns, const SeqRun& run) {
  const bool clomax = run.target & (TargetClosed | TargetMaximal);
  const bool append_only = run.target & TargetAppendOnly;
  std::string lines;
  for (const auto& [p, s] : frequent_patterns(tns, run)) {
    if (int(p.size()) < run.zmin || int(p.size()) > run.zmax) continue;
    if (clomax && !no_extension_reaches(tns, run, p, s, append_only ? p.size() : 0)) continue;
    for (size_t k = 0; k < p.size(); ++k) {
      lines += k ? " i" : "i";
      lines += std::to_string(p[k]);
    }
    lines += " (" + std::to_string(s) + ")\n";
  }
  return sorted_lines(lines);
}

constexpr int kSubtypes[] = {TargetFrequent, TargetClosed, TargetMaximal,
                             TargetClosed | TargetAppendOnly, TargetMaximal | TargetAppendOnly};

// Every variant and repository kind on the trains writes the brute force's
// patterns for the run (whose variant and mode are ignored).
void expect_every_variant(const std::vector<std::string>& names,
                          const std::vector<std::vector<double>>& events, const SeqRun& base,
                          const std::string& expected, int round) {
  for (const auto& v : seq_variants()) {
    SeqData data(names, events);
    SeqRun run = base;
    run.variant = v.variant;
    run.mode = v.mode;
    SeqResult r = data.mine(run);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(sorted_lines(r.lines), expected)
        << v.name << " round " << round << " target " << run.target << " width " << run.width
        << " supp " << run.supp << " zmin " << run.zmin << " zmax " << run.zmax;
  }
}

TEST(SeqDiff, EveryVariantMatchesBruteForce) {
  std::mt19937 rng(20240611);
  size_t patterns = 0, appendonly_differs = 0;
  for (int round = 0; round < 150; ++round) {
    const int n = 2 + int(rng() % 4);
    std::vector<std::string> names;
    std::vector<std::vector<double>> events(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      names.push_back(std::string("i").append(std::to_string(i)));
      int k = 1 + int(rng() % 16);
      for (int e = 0; e < k; ++e) events[size_t(i)].push_back(double(rng() % 1024) / 1024);
    }
    double width = double(1 + rng() % 64) / 1024;
    if (rng() % 3 == 0) width = -width;
    const int supp = 1 + int(rng() % 4);
    const int zmin = 1 + int(rng() % 2);
    const int zmax = rng() % 4 == 0 ? 1 + int(rng() % 3) : INT_MAX;
    for (int kind : {TargetPermutations, TargetSequences})
      for (int sub : kSubtypes) {
        // The brute force reads the trains unrenumbered, so it runs on its
        // own copy: the repository variant renumbers the items.
        SeqData ref(names, events);
        tns_sort(ref.trains(), TnsAscending);
        const SeqRun base{kind | sub, 0, 0, width, supp, zmin, zmax};
        const std::string expected = brute_force(ref.trains(), base);
        const std::string whole =
            brute_force(ref.trains(), {kind | (sub & 3), 0, 0, width, supp, zmin, zmax});
        patterns += size_t(std::count(expected.begin(), expected.end(), '\n'));
        appendonly_differs += expected != whole;
        expect_every_variant(names, events, base, expected, round);
        if (HasFatalFailure()) return;
      }
  }
  EXPECT_GT(patterns, 5000u);  // the data is not trivially sparse
  EXPECT_GT(appendonly_differs, 10u);
}

// Append-only closed and maximal patterns on a dozen trains, each without a
// repeated time: a repository that judged them by every supersequence, or
// a search that tested inserted items, would drop some of them.
TEST(SeqDiff, AppendOnlyOnADozenTrains) {
  std::mt19937 rng(20261231);
  size_t patterns = 0, appendonly_differs = 0;
  for (int round = 0; round < 24; ++round) {
    const int n = 12;
    std::vector<std::string> names;
    std::vector<std::vector<double>> events(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      names.push_back(std::string("i").append(std::to_string(i)));
      std::vector<bool> taken(2048);
      for (int k = 2 + int(rng() % 14); k > 0;) {
        const size_t tick = rng() % 2048;
        if (taken[tick]) continue;
        taken[tick] = true;
        events[size_t(i)].push_back(double(tick) / 1024);
        --k;
      }
    }
    double width = double(8 + rng() % 56) / 1024;
    if (rng() % 3 == 0) width = -width;
    const int supp = 2 + int(rng() % 2);
    for (int kind : {TargetPermutations, TargetSequences})
      for (int sub : {TargetClosed, TargetMaximal}) {
        SeqData ref(names, events);
        tns_sort(ref.trains(), TnsAscending);
        const SeqRun base{kind | sub | TargetAppendOnly, 0, 0, width, supp};
        const std::string expected = brute_force(ref.trains(), base);
        patterns += size_t(std::count(expected.begin(), expected.end(), '\n'));
        appendonly_differs +=
            expected != brute_force(ref.trains(), {kind | sub, 0, 0, width, supp});
        expect_every_variant(names, events, base, expected, round);
        if (HasFatalFailure()) return;
      }
  }
  EXPECT_GT(patterns, 2000u);
  EXPECT_GT(appendonly_differs, 30u);
}

}  // namespace
