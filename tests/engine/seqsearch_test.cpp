// The sequence and permutation searches on small hand-made trains: the same
// patterns from every variant and repository kind, closedness and
// maximality by insertion, by repository and by appending alone, and the
// work memory limits.
#include "engine/seqsearch.h"

#include <gtest/gtest.h>

#include "seq_fixture.h"

namespace {

constexpr int Perms = TargetPermutations, Seqs = TargetSequences;
constexpr int Freq = TargetFrequent, Closed = TargetClosed, Maximal = TargetMaximal;

struct KindCase {
  int target;
  double width;
  const char* lines;  // sorted
};

// One train A with events 0, 0.001 and 0.002: a sequence may repeat it.
TEST(SeqSearch, TrainRepeatedInASequence) {
  SeqData data({"A"}, {{0, 0.001, 0.002}});
  const KindCase cases[] = {
      {Seqs | Freq, 0.003, "A A (2)\nA A A (1)\n"},
      {Seqs | Freq, -0.003, "A A (1)\nA A A (1)\n"},
      {Seqs | Closed, 0.003, "A A (2)\nA A A (1)\n"},
      {Seqs | Closed, -0.003, "A A A (1)\n"},
      {Seqs | Maximal, 0.003, "A A A (1)\n"},
      {Perms | Freq, 0.003, ""},
      {Perms | Closed, 0.003, ""},
  };
  for (const auto& c : cases)
    for (const auto& v : seq_variants()) {
      SeqResult r = data.mine({c.target, v.variant, v.mode, c.width, 1, 2});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(sorted_lines(r.lines), c.lines)
          << v.name << " target " << c.target << " width " << c.width;
    }
}

// C occurs right before every occurrence of A B, so only C A B is closed
// and maximal: a search that misses the insertion in front of the first
// element reports A B as well.
TEST(SeqSearch, InsertionBeforeTheFirstElement) {
  SeqData data({"A", "B", "C"}, {{0.1, 0.5}, {0.2, 0.6}, {0.05, 0.45}});
  for (int kind : {Seqs, Perms})
    for (int sub : {Closed, Maximal})
      for (const auto& v : seq_variants()) {
        SeqResult r = data.mine({kind | sub, v.variant, v.mode, 0.2, 2});
        EXPECT_EQ(r.lines, "C A B (2)\n") << v.name << " target " << (kind | sub);
      }
}

// Insertions between elements: B between A and C keeps the support of A C.
TEST(SeqSearch, InsertionBetweenElementsAndAppending) {
  SeqData data({"A", "B", "C"}, {{0.1, 0.5, 0.9}, {0.15, 0.55}, {0.2, 0.6, 0.95}});
  const KindCase cases[] = {
      {Seqs | Closed, 0.2, "A B C (2)\nA C (3)\n"},
      {Seqs | Maximal, 0.2, "A B C (2)\n"},
      {Perms | Closed, 0.2, "A B C (2)\nA C (3)\n"},
  };
  for (const auto& c : cases)
    for (const auto& v : seq_variants()) {
      SeqResult r = data.mine({c.target, v.variant, v.mode, c.width, 2});
      EXPECT_EQ(sorted_lines(r.lines), c.lines) << v.name << " target " << c.target;
    }
}

// -tb and -tl judge a pattern by the items appended at its end alone, in
// every variant: C before every A B keeps A B, B and C B all the same, and
// A (3) is closed but not maximal with respect to appending B.
TEST(SeqSearch, AppendOnlyJudgesByTheEndAlone) {
  SeqData data({"A", "B", "C"}, {{0.1, 0.5, 0.9}, {0.15, 0.55}, {0.05, 0.45}});
  const KindCase cases[] = {
      {Seqs | Closed | TargetAppendOnly, 0.2, "A (3)\nA B (2)\nB (2)\nC A B (2)\nC B (2)\n"},
      {Seqs | Maximal | TargetAppendOnly, 0.2, "A B (2)\nB (2)\nC A B (2)\nC B (2)\n"},
      {Perms | Closed | TargetAppendOnly, 0.2, "A (3)\nA B (2)\nB (2)\nC A B (2)\nC B (2)\n"},
      {Perms | Maximal | TargetAppendOnly, 0.2, "A B (2)\nB (2)\nC A B (2)\nC B (2)\n"},
      {Seqs | Closed, 0.2, "A (3)\nC A B (2)\n"},
      {Seqs | Maximal, 0.2, "C A B (2)\n"},
  };
  for (const auto& c : cases)
    for (const auto& v : seq_variants()) {
      SeqResult r = data.mine({c.target, v.variant, v.mode, c.width, 2});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(sorted_lines(r.lines), c.lines) << v.name << " target " << c.target;
    }
}

// Frequent and append-only patterns come out depth first, after all their
// extensions, in every variant; the repository variant makes no repository
// for them.
TEST(SeqSearch, PatternsAfterTheirExtensionsWithoutRepository) {
  SeqData data({"A", "B"}, {{0.1, 0.5}, {0.2, 0.6}});
  const std::pair<int, const char*> cases[] = {
      {Perms | Freq, "A B (2)\nA (2)\nB (2)\n"},
      {Perms | Closed | TargetAppendOnly, "A B (2)\nB (2)\n"},
      {Seqs | Maximal | TargetAppendOnly, "A B (2)\nB (2)\n"},
  };
  for (const auto& [target, lines] : cases)
    for (const auto& v : seq_variants()) {
      SeqResult r = data.mine({target, v.variant, v.mode, 0.2, 2});
      EXPECT_EQ(r.lines, lines) << v.name << " target " << target;
    }
}

// A permutation that uses every item fills every level of the repository's
// prefix tree chain.
TEST(SeqSearch, PermutationsUsingEveryItem) {
  std::vector<std::string> names;
  std::vector<std::vector<double>> events;
  for (int i = 0; i < 6; ++i) {
    names.push_back(std::string(1, char('a' + i)));
    events.push_back({0.01 * i, 1 + 0.01 * i});
  }
  SeqData data(names, events);
  for (int sub : {Closed, Maximal})
    for (const auto& v : seq_variants()) {
      SeqResult r = data.mine({Perms | sub, v.variant, v.mode, 0.1, 2});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.lines, "a b c d e f (2)\n") << v.name;
    }
}

// A reporter too small for the longest sequence refuses the item that
// would overflow it: every variant stops with that failure and leaves the
// reporter's pattern empty (and, under the leak checker, frees everything).
TEST(SeqSearch, ReporterFailureEndsTheSearchCleanly) {
  SeqData data({"A", "B"}, {{0, 0.001, 0.002, 0.5}, {0.0015, 0.0025}});
  for (int sub : {Freq, Closed, Maximal, Closed | TargetAppendOnly, Maximal | TargetAppendOnly})
    for (const auto& v : seq_variants()) {
      SeqRun run{Seqs | sub, v.variant, v.mode, 0.003, 1};
      run.room = 2;
      SeqResult r = data.mine(run);
      EXPECT_EQ(r.status, -1) << v.name;
      EXPECT_EQ(r.depth, 0) << v.name;
    }
}

// -tb and -tl: the miner keeps the append-only bit for its closedness test,
// the reporter gets the closed or maximal target without it (its bit 4
// would select generators).
TEST(SeqSearch, AppendOnlyBitStaysWithTheMiner) {
  SeqData data({"A"}, {{0.1}});
  for (int sub : {Closed, Maximal}) {
    Miner* m = vsp_create(Seqs | sub | TargetAppendOnly, 1, INT_MAX, VariantFilter, 0, 0.1, 1);
    vsp_data(m, data.trains(), MinerRecodeItems);
    ItemSetReporter* r = isr_createx(data.trains()->base, 2);
    ASSERT_EQ(vsp_report(m, r), 0);
    EXPECT_EQ(m->target, Seqs | sub | TargetAppendOnly);
    EXPECT_EQ(r->target, sub);
    EXPECT_EQ(r->gentab, nullptr);
    isr_delete(r, IsrKeepBase);
    vsp_delete(m, MinerKeepData);
  }
}

TEST(SeqSearch, NothingFrequent) {
  SeqData data({"A", "B"}, {{0.1}, {}});
  for (const auto& v : seq_variants()) {
    SeqResult r = data.mine({Seqs | Closed, v.variant, v.mode, 0.2, 2});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.repcnt, 0u);
  }
}

}  // namespace
