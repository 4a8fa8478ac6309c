#include "spectrum/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

RngPtr make(uint32_t seed, int type = DensityRect, double width = 1.0) {
  RngPtr r(rng_createx(seed, type, width));
  EXPECT_NE(r, nullptr);
  return r;
}

bool same_state(const Rng& a, const Rng& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && a.v == b.v;
}

// Inverts v ^ (v << s) and v ^ (v >> s), to build states that give chosen
// output words.
uint32_t unxor_shl(uint32_t y, int s) {
  uint32_t v = y;
  for (int i = 0; i < 32 / s + 1; ++i) v = y ^ (v << s);
  return v;
}
uint32_t unxor_shr(uint32_t y, int s) {
  uint32_t v = y;
  for (int i = 0; i < 32 / s + 1; ++i) v = y ^ (v >> s);
  return v;
}

// A state whose next output word is `out`: with x = 0 and z = 0 the step
// leaves v ^ (v << 6) times 1.
void set_next_output(Rng* r, uint32_t out) { rng_seedx(r, 0, 0, 0, 0, unxor_shl(out, 6)); }

TEST(Rng, SeedOneGivesTheKnownStateAndOutputs) {
  RngPtr r = make(1);
  EXPECT_EQ(r->x, 2472531404u);
  EXPECT_EQ(r->y, 2545622645u);
  EXPECT_EQ(r->z, 594665461u);
  EXPECT_EQ(r->w, 1020746334u);
  EXPECT_EQ(r->v, 3511422974u);

  Rng copy = *r;
  EXPECT_EQ(rng_uint(r.get()), 3937516531u);
  EXPECT_EQ(rng_uint(r.get()), 2002071504u);
  EXPECT_EQ(rng_uint(r.get()), 3137002226u);
  EXPECT_NEAR(rng_dbl(&copy), 0.9167745083, 1e-10);
  EXPECT_NEAR(rng_dbl(&copy), 0.4661435969, 1e-10);
  EXPECT_NEAR(rng_dbl(&copy), 0.7303902474, 1e-10);
}

TEST(Rng, ModuleWideGeneratorStartsFromFixedWordsWithoutSeed) {
  // Needs a process in which nothing has drawn from the module-wide state
  // yet, so the check runs in a freshly started copy of this test program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        uint32_t a = urand();
        uint32_t b = urand();
        std::exit(a == 2693114382u && b == 1871987772u ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Rng, ModuleWideGeneratorMatchesAnObjectWithTheSameSeed) {
  RngPtr r = make(77);
  rseed(77);
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(urand(), rng_uint(r.get()));
    ASSERT_EQ(drand(), rng_dbl(r.get()));
    ASSERT_EQ(xrand(), rng_dblx(r.get()));
    ASSERT_EQ(brand(), rng_bit(r.get()));
  }
}

TEST(Rng, CreationClampsTypeAndWidth) {
  struct Case {
    int type;
    double width;
    int want_type;
    double want_width;
  } cases[] = {
      {0, 2.5, DensityRect, 2.5},
      {1, 0.5, DensityTriang, 0.5},
      {2, 3.0, DensityNormal, 3.0},
      {3, 1.0, DensityRect, 1.0},
      {4, 1.0, DensityRect, 1.0},
      {1000, 1.0, DensityRect, 1.0},
      {-1, 1.0, DensityRect, 1.0},
      {1, 0.0, DensityTriang, 0.0},
      {2, -2.0, DensityNormal, 0.0},
      {1, std::numeric_limits<double>::quiet_NaN(), DensityTriang, 0.0},
  };
  for (const Case& c : cases) {
    RngPtr r = make(5, c.type, c.width);
    EXPECT_EQ(r->type, c.want_type) << c.type;
    EXPECT_EQ(r->width, c.want_width) << c.width;
    EXPECT_TRUE(std::isnan(r->normal));
  }
  RngPtr d(rng_create(5));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type, DensityRect);
  EXPECT_EQ(d->width, 1.0);
  EXPECT_TRUE(same_state(*d, *make(5)));
}

TEST(Rng, SameSeedSameSequenceNeighbouringSeedsUnrelated) {
  RngPtr a = make(12345), b = make(12345), c = make(12346);
  int equal = 0;
  for (int i = 0; i < 1000; ++i) {
    uint32_t ua = rng_uint(a.get());
    ASSERT_EQ(ua, rng_uint(b.get()));
    equal += (ua == rng_uint(c.get()));
  }
  EXPECT_EQ(equal, 0);
}

TEST(Rng, ReseedingRestartsAndDropsTheCachedDeviate) {
  RngPtr r = make(9, DensityNormal, 2.0);
  RngPtr fresh = make(9);
  rng_norm(r.get());  // leaves the pair's second deviate cached
  ASSERT_FALSE(std::isnan(r->normal));
  rng_seed(r.get(), 9);
  EXPECT_TRUE(same_state(*r, *fresh));
  EXPECT_TRUE(std::isnan(r->normal));
  EXPECT_EQ(r->type, DensityNormal);
  EXPECT_EQ(r->width, 2.0);
  EXPECT_EQ(rng_norm(r.get()), rng_norm(fresh.get()));

  rng_norm(r.get());
  rng_seedx(r.get(), 1, 2, 3, 4, 5);
  EXPECT_EQ(r->x, 1u);
  EXPECT_EQ(r->v, 5u);
  EXPECT_TRUE(std::isnan(r->normal));
}

TEST(Rng, OutputMappingsAtTheExtremes) {
  RngPtr r = make(1);
  set_next_output(r.get(), 0xFFFFFFFFu);
  EXPECT_EQ(rng_dbl(r.get()), 1.0 - std::ldexp(1.0, -32));
  set_next_output(r.get(), 0xFFFFFFFFu);
  EXPECT_EQ(rng_bit(r.get()), 1);
  set_next_output(r.get(), 0x7FFFFFFFu);
  EXPECT_EQ(rng_bit(r.get()), 0);
  set_next_output(r.get(), 0);
  EXPECT_EQ(rng_dbl(r.get()), 0.0);
}

TEST(Rng, ExtendedDoubleDrawsAgainWhenTheSumRoundsToOne) {
  // Two outputs of all ones: their sum rounds to 1.0 in double arithmetic.
  // With w = 0 the second multiplier is 1, and the second step's v is
  // 0x3F ^ t ^ (t << 13) with t = y ^ (y >> 7).
  uint32_t t = unxor_shl(0xFFFFFFFFu ^ 0x3Fu, 13);
  uint32_t y = unxor_shr(t, 7);
  RngPtr r = make(1);
  rng_seedx(r.get(), 0, y, 0, 0, unxor_shl(0xFFFFFFFFu, 6));
  Rng probe = *r;
  ASSERT_EQ(rng_uint(&probe), 0xFFFFFFFFu);
  ASSERT_EQ(rng_uint(&probe), 0xFFFFFFFFu);
  ASSERT_EQ(0xFFFFFFFFu * std::ldexp(1.0, -32) + 0xFFFFFFFFu * std::ldexp(1.0, -64), 1.0);
  double u3 = rng_uint(&probe) * std::ldexp(1.0, -32);
  double want = u3 + rng_uint(&probe) * std::ldexp(1.0, -64);
  ASSERT_LT(want, 1.0);

  EXPECT_EQ(rng_dblx(r.get()), want);
  EXPECT_TRUE(same_state(*r, probe));  // four steps taken
}

TEST(Rng, ZeroWidthDisplacementsAreZeroAndDrawNothing) {
  for (int type : {DensityRect, DensityTriang, DensityNormal}) {
    for (double width : {0.0, -1.0}) {
      RngPtr r = make(3, type, width);
      Rng before = *r;
      for (int i = 0; i < 5; ++i) EXPECT_EQ(rng_tab[r->type](r.get()), 0.0);
      EXPECT_TRUE(same_state(*r, before)) << type;
    }
  }
  RngPtr r = make(3, DensityNormal, 0.0);
  r->normal = 0.25;  // a cached deviate is left alone as well
  EXPECT_EQ(rng_normal(r.get()), 0.0);
  EXPECT_EQ(r->normal, 0.25);
}

TEST(Rng, DisplacementsAtTheEndsOfTheUnitInterval) {
  const double w = 3.0;
  RngPtr r = make(1, DensityRect, w);
  set_next_output(r.get(), 0);
  EXPECT_EQ(rng_rect(r.get()), -w);
  set_next_output(r.get(), 0xFFFFFFFFu);
  double top = rng_rect(r.get());
  EXPECT_LT(top, w);
  EXPECT_EQ(top, (1.0 - std::ldexp(1.0, -32) - 0.5) * 2.0 * w);
  set_next_output(r.get(), 0x80000000u);
  EXPECT_EQ(rng_rect(r.get()), 0.0);

  r->width = 2.0;
  set_next_output(r.get(), 0);
  EXPECT_EQ(rng_triang(r.get()), -2.0);
  set_next_output(r.get(), 0x80000000u);  // u = 0.5: the peak
  EXPECT_EQ(rng_triang(r.get()), 0.0);
  set_next_output(r.get(), 0x40000000u);  // u = 0.25: sqrt(0.5) - 1
  EXPECT_DOUBLE_EQ(rng_triang(r.get()), (std::sqrt(0.5) - 1.0) * 2.0);
  set_next_output(r.get(), 0xC0000000u);  // u = 0.75: 1 - sqrt(0.5)
  EXPECT_DOUBLE_EQ(rng_triang(r.get()), (1.0 - std::sqrt(0.5)) * 2.0);
  set_next_output(r.get(), 0xFFFFFFFFu);
  EXPECT_LT(rng_triang(r.get()), 2.0);
}

// Mean, variance and range of many displacements of each density.
TEST(Rng, DensitiesHaveTheirMomentsAndRanges) {
  struct Case {
    int type;
    double width, variance;
    bool bounded;
  } cases[] = {
      {DensityRect, 2.0, 4.0 / 3.0, true},
      {DensityTriang, 2.0, 4.0 / 6.0, true},
      {DensityNormal, 2.0, 4.0, false},
  };
  const int n = 400000;
  for (const Case& c : cases) {
    RngPtr r = make(2024, c.type, c.width);
    double sum = 0, sq = 0, lo = 0, hi = 0, quart = 0;
    for (int i = 0; i < n; ++i) {
      double d = rng_tab[c.type](r.get());
      sum += d;
      sq += d * d;
      lo = std::min(lo, d);
      hi = std::max(hi, d);
      quart += (std::fabs(d) < c.width / 2);
    }
    double mean = sum / n, var = sq / n - mean * mean;
    EXPECT_NEAR(mean, 0.0, 0.01) << c.type;
    EXPECT_NEAR(var / c.variance, 1.0, 0.01) << c.type;
    if (c.bounded) {
      EXPECT_GE(lo, -c.width);
      EXPECT_LT(hi, c.width);
    } else {
      EXPECT_GT(hi, 4 * c.width);  // tails reach beyond any finite base
    }
    // Share within half the width: 1/2 uniform, 3/4 triangle, 38.3% Gaussian.
    double want = c.type == DensityRect ? 0.5 : c.type == DensityTriang ? 0.75 : 0.382925;
    EXPECT_NEAR(quart / n, want, 0.005) << c.type;
  }
}

TEST(Rng, GaussianDeviatesComeInPairsAndScaleByTheWidth) {
  RngPtr a = make(31), b = make(31, DensityNormal, 2.5);
  for (int i = 0; i < 20; ++i) {
    Rng before = *a;
    double d = rng_norm(a.get());
    bool from_cache = same_state(*a, before);
    EXPECT_EQ(from_cache, i % 2 == 1) << i;  // every second one draws nothing
    EXPECT_EQ(rng_normal(b.get()), d * 2.5);
    EXPECT_TRUE(same_state(*a, *b));
  }
}

// A scripted uniform source for randn, counting its calls.
std::vector<double> g_script;
size_t g_pos = 0;
double scripted() { return g_script.at(g_pos++); }

TEST(Rng, RandnUsesTheGivenFunctionAndKeepsItsCacheAcrossRseed) {
  // Empty the process-wide cache: stop at the first call that needs no draw.
  g_script = {0.75, 0.5, 0.75, 0.5};
  g_pos = 0;
  for (size_t before = g_pos; randn(scripted), g_pos != before; before = g_pos) {
  }

  // (0, 0) gives s = 2 and (0.5, 0.5) gives s = 0: both rejected.
  g_script = {0.0, 0.0, 0.5, 0.5, 0.75, 0.5};
  g_pos = 0;
  double f = std::sqrt(-2.0 * std::log(0.25) / 0.25);
  EXPECT_EQ(randn(scripted), 0.0 * f);  // b = 0
  EXPECT_EQ(g_pos, 6u);
  rseed(99);  // leaves the cached a * f in place
  EXPECT_EQ(randn(scripted), 0.5 * f);
  EXPECT_EQ(g_pos, 6u);
}

}  // namespace
