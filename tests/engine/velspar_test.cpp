/*
 * Checks how vsp_create turns its arguments into the fields of a new Miner, where some values are
 * normalized and others stored as passed. Each test builds a miner, compares fields and releases
 * it through vsp_delete with MinerKeepData. No mining is run and no data is attached, so the cases
 * cover construction alone.
 */
#include "engine/velspar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct SupportCase {
  double given;
  int stored;
};

TEST(VspCreate, ClampsAndTruncatesTheSupport) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 2.9 drops its fraction to 2, while 0.5 would drop to 0 and is raised to 1. Values beyond the
  // int range need bounding first, because C++ leaves their conversion undefined. NaN ends at the
  // lower bound.
  const SupportCase cases[] = {
      {0.5, 1},
      {-3, 1},
      {0, 1},
      {1, 1},
      {2.9, 2},
      {1e9, 1000000000},
      {2147483646.5, 2147483646},
      {2147483647.0, INT_MAX},
      {1e300, INT_MAX},
      {HUGE_VAL, INT_MAX},
      {-HUGE_VAL, 1},
      {nan, 1},
      {-1e300, 1},
  };
  for (const auto& c : cases) {
    Miner* m = vsp_create(0, 2, 5, VariantFilter, 0, 0.003, c.given);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->supp, c.stored) << c.given;
    vsp_delete(m, MinerKeepData);
  }
}

struct TargetCase {
  int given, stored;
};

TEST(VspCreate, KeepsTheStrongestSubtypeAndTheKind) {
  // Maximal wins when closed is set too. TargetAppendOnly survives only beside sequences or
  // permutations with a closed or maximal subtype; elsewhere it is dropped.
  const TargetCase cases[] = {
      {TargetFrequent, TargetFrequent},
      {TargetClosed, TargetClosed},
      {TargetMaximal, TargetMaximal},
      {TargetClosed | TargetMaximal, TargetMaximal},
      {TargetClosed | TargetAppendOnly, TargetClosed},
      {TargetMaximal | TargetAppendOnly, TargetMaximal},
      {TargetAppendOnly, TargetFrequent},
      {TargetPermutations | 3, TargetPermutations | TargetMaximal},
      {TargetSequences | TargetClosed | TargetAppendOnly,
       TargetSequences | TargetClosed | TargetAppendOnly},
      {TargetPermutations | TargetMaximal | TargetAppendOnly,
       TargetPermutations | TargetMaximal | TargetAppendOnly},
      {TargetSequences | TargetAppendOnly, TargetSequences},
  };
  for (const auto& c : cases) {
    Miner* m = vsp_create(c.given, 2, 5, VariantFilter, 0, 0.003, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->target, c.stored) << c.given;
    vsp_delete(m, MinerKeepData);
  }
}

TEST(VspCreate, StoresParametersAndStartsEmpty) {
  int mode = MinerSortTrains | RepoList | MinerVerbose;
  Miner* m = vsp_create(TargetSequences, 3, 7, VariantBasic, mode, -0.25, 4);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->zmin, 3);
  EXPECT_EQ(m->zmax, 7);
  EXPECT_EQ(m->algo, VariantBasic);
  EXPECT_EQ(m->mode, mode);
  EXPECT_EQ(m->width, -0.25);  // the sign selects the measure: kept
  EXPECT_EQ(m->tns, nullptr);
  EXPECT_EQ(m->reporter, nullptr);
  EXPECT_EQ(m->iters, nullptr);
  EXPECT_EQ(m->pex, nullptr);
  EXPECT_EQ(m->xstack, nullptr);
  EXPECT_EQ(m->first, nullptr);
  EXPECT_EQ(m->callback, nullptr);
  EXPECT_EQ(m->cmf, nullptr);
  EXPECT_EQ(m->cmx, nullptr);
  vsp_delete(m, MinerKeepData);

  Miner* z = vsp_create(0, 2, 5, VariantFilter, 0, -0.0, 2);
  ASSERT_NE(z, nullptr);
  // Since -0.0 == 0.0 holds, an equality check could not show that the sign was kept.
  EXPECT_TRUE(std::signbit(z->width));  // stored as passed; -0.0 counts as zero
  vsp_delete(z, MinerKeepData);
}

}  // namespace
