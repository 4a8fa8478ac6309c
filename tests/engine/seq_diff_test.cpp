// Differential test of the ordered-pattern searches: on random trains with
// event times that are multiples of 1/1024, every variant and repository
// kind writes the same patterns as a brute-force enumeration that counts
// every candidate on the full trains.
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
// prefixes are at least as frequent as the pattern), then the closedness or
// maximality test by one inserted or appended item (only appended with the
// append-only bit), with the sizes filtered as the reporter does. Sorted
// lines with the names i0, i1, ...
std::string brute_force(const TrainSet* tns, const SeqRun& run) {
  const bool perms = run.target & TargetPermutations;
  const int n = tns->cnt;
  std::map<Pattern, int> frequent;
  std::vector<Pattern> level{{}};
  while (!level.empty()) {
    std::vector<Pattern> next;
    for (const Pattern& p : level)
      for (int i = 0; i < n; ++i) {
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
  std::string lines;
  for (const auto& [p, s] : frequent) {
    if (int(p.size()) < run.zmin || int(p.size()) > run.zmax) continue;
    bool keep = true;
    if (run.target & (TargetClosed | TargetMaximal)) {
      int bar = (run.target & TargetMaximal) ? run.supp : s;
      size_t from = (run.target & TargetAppendOnly) ? p.size() : 0;
      for (size_t pos = from; pos <= p.size() && keep; ++pos)
        for (int i = 0; i < n && keep; ++i) {
          if (perms && has(p, i)) continue;
          Pattern q = p;
          q.insert(q.begin() + long(pos), i);
          keep = count(tns, q, run.width) < bar;
        }
    }
    if (!keep) continue;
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
        for (const auto& v : seq_variants()) {
          // The repositories judge a pattern by every stored supersequence,
          // so the append-only bit does not change what they keep.
          const std::string& want = v.variant == VariantRepository ? whole : expected;
          SeqData data(names, events);
          SeqRun run = base;
          run.variant = v.variant;
          run.mode = v.mode;
          SeqResult r = data.mine(run);
          ASSERT_EQ(r.status, 0);
          ASSERT_EQ(sorted_lines(r.lines), want)
              << v.name << " round " << round << " target " << run.target << " width " << width
              << " supp " << supp << " zmin " << zmin << " zmax " << zmax;
        }
      }
  }
  EXPECT_GT(patterns, 5000u);  // the data is not trivially sparse
  EXPECT_GT(appendonly_differs, 10u);
}

}  // namespace
