#include "spectrum/surrogates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/arrays.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A slot is either empty (nullopt) or a train with these events.
using Trains = std::vector<std::optional<std::vector<double>>>;

RngPtr make_rng(uint32_t seed, int type, double width) {
  RngPtr r(rng_createx(seed, type, width));
  EXPECT_NE(r, nullptr);
  return r;
}

// Every set of a test shares the base of its source, freed with it.
TrainSetPtr make_set(const Trains& trains) {
  TrainSetPtr set(tns_create(nullptr), TrainSetDeleter{TnsDeleteBase});
  EXPECT_NE(set, nullptr);
  for (size_t i = 0; i < trains.size(); ++i) {
    if (!trains[i]) continue;
    const std::vector<double>& e = *trains[i];
    Train* t = trn_create(static_cast<int>(i), e.data(), static_cast<int>(e.size()));
    EXPECT_NE(t, nullptr);
    EXPECT_EQ(tns_add(set.get(), t), 0);
  }
  return set;
}

TrainSetPtr borrowed(TrainSet* s) { return TrainSetPtr(s, TrainSetDeleter{TnsKeepBase}); }

Trains trains_of(const TrainSet* set) {
  Trains out(static_cast<size_t>(set->cnt));
  for (int i = 0; i < set->cnt; ++i)
    if (const Train* t = set->trns[i]) out[i] = std::vector<double>(t->evts, t->evts + t->cnt);
  return out;
}

bool same_state(const Rng& a, const Rng& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && a.v == b.v &&
         (a.normal == b.normal || (std::isnan(a.normal) && std::isnan(b.normal)));
}

// Every slot of the result mirrors the source: empty where it is empty, the
// same item and count otherwise, the sentinel behind the last event.
void expect_shape(const TrainSet* src, const TrainSet* res) {
  ASSERT_EQ(res->cnt, src->cnt);
  EXPECT_EQ(res->total, src->total);
  for (int i = 0; i < src->cnt; ++i) {
    const Train* s = src->trns[i];
    const Train* r = res->trns[i];
    if (!s) {
      EXPECT_EQ(r, nullptr) << "slot " << i;
      continue;
    }
    ASSERT_NE(r, nullptr) << "slot " << i;
    EXPECT_EQ(r->item, s->item);
    EXPECT_EQ(r->cnt, s->cnt);
    EXPECT_EQ(r->evts[r->cnt], kInf);
  }
}

void expect_caches_dropped(const TrainSet* set) {
  EXPECT_EQ(set->tmin, kInf);
  EXPECT_EQ(set->tmax, -kInf);
  EXPECT_EQ(set->seqwidth, 0.0);
  EXPECT_EQ(set->points, nullptr);
}

void prime_caches(TrainSet* set) {
  tns_min(set, 1);
  tns_max(set, 1);
  tns_maxseq(set, 1.0);
  ASSERT_NE(tns_points(set), nullptr);
}

// The generators restated plainly on vectors, with their draw orders.
struct Reference {
  Rng* rng;
  double beg, end, len;
  Reference(Rng* r, double b, double e) : rng(r), beg(b), end(e), len(e - b > 0 ? e - b : 1) {}

  double u() { return rng_dbl(rng); }
  double d() { return rng_tab[rng->type](rng); }
  double wrap(double t) const {
    double r = std::fmod(t - beg, len);
    return r >= 0 ? r + beg : r + end;
  }
  static std::vector<double> pool(const Trains& t) {
    std::vector<double> p;
    for (const auto& e : t)
      if (e) p.insert(p.end(), e->begin(), e->end());
    return p;
  }
  void fisher_yates(double* a, size_t n) {
    for (size_t k = 0; k + 1 < n; ++k) {
      size_t m = n - k;
      size_t j = std::min(static_cast<size_t>(std::floor(m * u())), m - 1);
      std::swap(a[k], a[k + j]);
    }
  }

  Trains run(int method, Trains t, double blk) {
    switch (method) {
      case SurRandom:
        for (auto& e : t)
          if (e)
            for (double& x : *e) x = u() * len + beg;
        break;
      case SurDither:
        for (auto& e : t)
          if (e)
            for (double& x : *e) x = wrap(x + d());
        break;
      case SurShift:
        for (auto& e : t)
          if (e) {
            double s = d();
            for (double& x : *e) x = wrap(x + s);
          }
        break;
      case SurKernest: {
        std::vector<double> p = pool(t);
        for (auto& e : t)
          if (e)
            for (double& x : *e) {
              double uu = u();
              double dd = d();
              size_t g = std::min(static_cast<size_t>(std::floor(p.size() * uu)), p.size() - 1);
              x = wrap(p[g] + dd);
            }
        break;
      }
      case SurPermute: {
        std::vector<double> p = pool(t);
        fisher_yates(p.data(), p.size());
        size_t next = 0;
        for (auto& e : t)
          if (e)
            for (double& x : *e) {
              double v = p[next++];
              x = wrap(v + d());
            }
        break;
      }
      case SurPermblk: {
        std::vector<double> p = pool(t);
        dbl_qsort(p.data(), p.size(), 0);
        std::vector<size_t> cursor(t.size(), 0);
        size_t taken = 0;
        for (double f = beg; taken < p.size();) {
          f += blk;
          size_t first = taken;
          while (taken < p.size() && p[taken] < f) ++taken;
          if (taken == first) continue;
          fisher_yates(p.data() + first, taken - first);
          size_t next = first;
          for (size_t i = 0; i < t.size(); ++i) {
            if (!t[i]) continue;
            std::vector<double>& e = *t[i];
            while (cursor[i] < e.size() && e[cursor[i]] < f) {
              double v = p[next++];
              e[cursor[i]++] = wrap(v + d());
            }
          }
        }
        break;
      }
    }
    return t;
  }
};

// Sorted trains over [0, 10]: an empty slot, a train without events, an
// event at each end of the range, and blocks of 1.5 of which two are empty.
const Trains kFixture = {
    std::vector<double>{1.0, 2.5, 7.25},
    std::nullopt,
    std::vector<double>{},
    std::vector<double>{0.0, 3.0, 3.5, 9.0, 10.0},
    std::vector<double>{4.0, 6.0},
};
constexpr double kBeg = 0, kEnd = 10, kBlock = 1.5;

const char* method_name(int m) {
  static const char* const names[] = {"ident",   "random",  "dither", "shift",
                                      "kernest", "permute", "permblk"};
  return names[m];
}

enum class Into { NewSet, ReusedSet, InPlace };

struct Case {
  int method;
  int density;
  double width;
  Into into;
};

std::string describe(const Case& c) {
  static const char* const into[] = {"new set", "reused set", "in place"};
  return std::string(method_name(c.method)) + ", density " + std::to_string(c.density) + ", " +
         into[static_cast<int>(c.into)];
}

TEST(Surrogates, TableIsIndexedByMethod) {
  SurrogateGenerator* const expected[] = {tns_ident,   tns_random,  tns_dither, tns_shift,
                                          tns_kernest, tns_permute, tns_permblk};
  for (int m = SurIdent; m <= SurPermblk; ++m) EXPECT_EQ(sur_tab[m], expected[m]) << m;
}

// Each generator draws in its own order, keeps every train's count and
// empty slots, reuses a given set without reallocating it, and drops every
// cached value of the set it writes.
TEST(Surrogates, EveryGeneratorFollowsItsDrawOrderIntoAnyResult) {
  const std::pair<int, double> densities[] = {
      {DensityRect, 0.7}, {DensityTriang, 0.7}, {DensityNormal, 0.3}};
  std::vector<Case> cases;
  for (int m = SurRandom; m <= SurPermblk; ++m)
    for (auto [dens, width] : densities)
      for (Into into : {Into::NewSet, Into::ReusedSet, Into::InPlace})
        cases.push_back({m, dens, width, into});

  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c));
    TrainSetPtr src = make_set(kFixture);
    RngPtr rng = make_rng(7, c.density, c.width);
    RngPtr twin = make_rng(7, c.density, c.width);
    // A worker's buffer starts as a full copy; the source stays as read.
    TrainSetPtr dst = borrowed(nullptr);
    TrainSet* work = src.get();
    if (c.into == Into::ReusedSet) dst = borrowed(tns_clone(src.get()));
    if (c.into == Into::InPlace) {
      dst = borrowed(tns_clone(src.get()));
      work = dst.get();
    }
    if (dst) prime_caches(dst.get());
    std::vector<Train*> before;
    if (dst)
      for (int i = 0; i < dst->cnt; ++i) before.push_back(dst->trns[i]);

    TrainSet* res = sur_tab[c.method](work, rng.get(), dst.get(), kBeg, kEnd, kBlock);
    ASSERT_NE(res, nullptr);
    TrainSetPtr made = borrowed(c.into == Into::NewSet ? res : nullptr);
    if (c.into != Into::NewSet) {
      EXPECT_EQ(res, dst.get());
      for (int i = 0; i < res->cnt; ++i) EXPECT_EQ(res->trns[i], before[i]);
    } else {
      EXPECT_NE(res, src.get());
      EXPECT_EQ(res->base, src->base);
    }

    Reference ref(twin.get(), kBeg, kEnd);
    Trains expected = ref.run(c.method, kFixture, kBlock);
    expect_shape(src.get(), res);
    EXPECT_EQ(trains_of(res), expected);
    EXPECT_TRUE(same_state(*rng, *twin)) << "a different number of draws";
    expect_caches_dropped(res);
    if (c.into != Into::InPlace) {
      EXPECT_EQ(trains_of(src.get()), kFixture);
    }
  }
}

TEST(Surrogates, ReusedSetGetsAFreshSurrogateEveryCall) {
  TrainSetPtr src = make_set(kFixture);
  RngPtr rng = make_rng(3, DensityRect, 0.5);
  for (int m = SurRandom; m <= SurPermblk; ++m) {
    SCOPED_TRACE(method_name(m));
    TrainSetPtr buf = borrowed(sur_tab[m](src.get(), rng.get(), nullptr, kBeg, kEnd, kBlock));
    ASSERT_NE(buf, nullptr);
    Trains first = trains_of(buf.get());
    prime_caches(buf.get());
    ASSERT_EQ(sur_tab[m](src.get(), rng.get(), buf.get(), kBeg, kEnd, kBlock), buf.get());
    expect_shape(src.get(), buf.get());
    expect_caches_dropped(buf.get());
    EXPECT_NE(trains_of(buf.get()), first);
  }
}

TEST(Surrogates, IdentityReturnsAGivenSetUntouchedAndCopiesOtherwise) {
  TrainSetPtr src = make_set(kFixture);
  RngPtr rng = make_rng(5, DensityRect, 1.0);
  Rng start = *rng;

  TrainSetPtr copy = borrowed(tns_ident(src.get(), rng.get(), nullptr, kBeg, kEnd, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), src.get());
  expect_shape(src.get(), copy.get());
  EXPECT_EQ(trains_of(copy.get()), kFixture);

  TrainSetPtr other = make_set({std::vector<double>{42.0}});
  prime_caches(other.get());
  EXPECT_EQ(tns_ident(src.get(), rng.get(), other.get(), kBeg, kEnd, 0), other.get());
  EXPECT_EQ(trains_of(other.get()), (Trains{std::vector<double>{42.0}}));
  EXPECT_EQ(other->tmin, 42.0);
  EXPECT_NE(other->points, nullptr);
  EXPECT_TRUE(same_state(*rng, start));
}

// Rectangular displacements of chosen size: with x = z = 0 the next output
// word is v ^ (v << 6), which is v itself for the two values used here, so
// u is 0.75 (d = +W/2) or 0 (d = -W).
constexpr uint32_t kUThreeQuarters = 0xC0000000u, kUZero = 0;

struct WrapCase {
  double event, width;
  uint32_t next_v;
  double beg, end, expected;
};

TEST(Surrogates, DisplacedTimesWrapIntoTheRange) {
  const WrapCase cases[] = {
      {9.5, 2.0, kUThreeQuarters, 0, 10, 0.5},  // +1.0 past the end re-enters at the start
      {0.1, 10.2, kUZero, 0, 10, 9.9},          // -10.2 below the start re-enters before the end
      {10.0, 0.0, kUZero, 0, 10, 0.0},          // exactly at the end, without displacement
      {7.0, 0.0, kUZero, 0, 10, 7.0},           // inside, without displacement
      {6.75, 0.0, kUZero, 5, 3, 5.75},          // end below start: len 1, r >= 0 from beg
      {2.5, 0.0, kUZero, 5, 3, 2.5},            // r < 0 counts down from end
      {4.6, 0.0, kUZero, 5, 5, 4.6},            // empty range: len 1 as well
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.event << " in [" << c.beg << ", " << c.end << ")");
    Train* t = trn_create(0, &c.event, 1);
    ASSERT_NE(t, nullptr);
    RngPtr rng = make_rng(1, DensityRect, c.width);
    for (auto gen : {trn_dither, trn_shift}) {
      rng_seedx(rng.get(), 0, 0, 0, 0, c.next_v);
      Train* r = gen(t, rng.get(), nullptr, c.beg, c.end);
      ASSERT_NE(r, nullptr);
      EXPECT_NEAR(r->evts[0], c.expected, 1e-12);
      trn_delete(r);
    }
    trn_delete(t);
  }
}

TEST(Surrogates, RandomizationWithAnEmptyRangeUsesLengthOne) {
  const double evts[] = {1, 2, 3};
  Train* t = trn_create(4, evts, 3);
  RngPtr rng = make_rng(9, DensityRect, 1.0);
  RngPtr twin = make_rng(9, DensityRect, 1.0);
  ASSERT_EQ(trn_random(t, rng.get(), t, 5, 5), t);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(t->evts[k], rng_dbl(twin.get()) + 5);
  trn_delete(t);
}

// The per-train generators draw exactly as their whole-set counterparts,
// into a new train, another train or the train itself.
TEST(Surrogates, SingleTrainsDrawAsWholeSets) {
  struct Pair {
    int method;
    Train* (*gen)(const Train*, Rng*, Train*, double, double);
  };
  const Pair pairs[] = {{SurIdent, trn_ident},
                        {SurRandom, trn_random},
                        {SurDither, trn_dither},
                        {SurShift, trn_shift}};
  for (const Pair& p : pairs) {
    for (Into into : {Into::NewSet, Into::ReusedSet, Into::InPlace}) {
      SCOPED_TRACE(describe({p.method, DensityTriang, 0.8, into}));
      TrainSetPtr src = make_set(kFixture);
      RngPtr whole = make_rng(11, DensityTriang, 0.8);
      RngPtr single = make_rng(11, DensityTriang, 0.8);
      TrainSetPtr expected =
          borrowed(sur_tab[p.method](src.get(), whole.get(), nullptr, kBeg, kEnd, 0));
      ASSERT_NE(expected, nullptr);
      for (int i = 0; i < src->cnt; ++i) {
        Train* s = src->trns[i];
        if (!s) continue;
        Train* dst = nullptr;
        if (into == Into::ReusedSet) dst = trn_create(99, nullptr, s->cnt + 2);
        if (into == Into::InPlace) dst = s;
        Train* r = p.gen(s, single.get(), dst, kBeg, kEnd);
        ASSERT_NE(r, nullptr);
        if (dst) {
          EXPECT_EQ(r, dst);
        }
        if (into == Into::NewSet) {
          EXPECT_EQ(r->size, s->cnt);
        }
        EXPECT_EQ(r->item, i);
        const Train* e = expected->trns[i];
        EXPECT_EQ(std::vector<double>(r->evts, r->evts + r->cnt + 1),
                  std::vector<double>(e->evts, e->evts + e->cnt + 1));
        if (r != s) trn_delete(r);
      }
      EXPECT_TRUE(same_state(*whole, *single));
    }
  }
}

// Without displacements the permutations only move events between trains:
// the values stay those of the source, and the blocked one keeps every
// train's number of events per block. (The range ends past the last event,
// so no value wraps.)
TEST(Surrogates, PermutationsWithoutDisplacementOnlyMoveEvents) {
  TrainSetPtr src = make_set(kFixture);
  auto sorted_values = [](const Trains& t) {
    std::vector<double> v = Reference::pool(t);
    std::sort(v.begin(), v.end());
    return v;
  };
  auto per_block = [](const Trains& t) {
    std::vector<std::vector<int>> counts;
    for (const auto& e : t) {
      counts.emplace_back(8, 0);
      if (e)
        for (double x : *e) counts.back()[static_cast<size_t>(x / kBlock)]++;
    }
    return counts;
  };
  for (int m : {SurPermute, SurPermblk}) {
    SCOPED_TRACE(method_name(m));
    RngPtr rng = make_rng(21, DensityRect, 0.0);
    TrainSetPtr res = borrowed(sur_tab[m](src.get(), rng.get(), nullptr, kBeg, 10.5, kBlock));
    ASSERT_NE(res, nullptr);
    Trains got = trains_of(res.get());
    EXPECT_NE(got, kFixture);
    EXPECT_EQ(sorted_values(got), sorted_values(kFixture));
    if (m == SurPermblk) {
      EXPECT_EQ(per_block(got), per_block(kFixture));
    }
  }
}

// A shuffle of g values draws g - 1 uniforms: nothing at all for one event
// or none, when there are no displacements either.
TEST(Surrogates, PermutingOneEventOrNoneDrawsNothing) {
  const Trains sets[] = {
      {std::vector<double>{}, std::nullopt, std::vector<double>{4.0}},
      {std::vector<double>{}, std::nullopt, std::vector<double>{}},
  };
  for (const Trains& t : sets) {
    for (int m : {SurPermute, SurPermblk}) {
      SCOPED_TRACE(method_name(m));
      TrainSetPtr src = make_set(t);
      RngPtr rng = make_rng(2, DensityNormal, 0.0);
      Rng start = *rng;
      TrainSetPtr res = borrowed(sur_tab[m](src.get(), rng.get(), nullptr, kBeg, kEnd, kBlock));
      ASSERT_NE(res, nullptr);
      EXPECT_EQ(trains_of(res.get()), t);
      EXPECT_TRUE(same_state(*rng, start));
    }
  }
}

// Whether a block size can be swept over times of some magnitude: the
// largest magnitude decides, and a step of exactly half the spacing there
// rounds to even, so it stalls at every other time.
TEST(Surrogates, BlockSizeMustMoveEveryBlockEnd) {
  const double ulp = std::ldexp(1.0, -52);  // spacing of the doubles in [1, 2)
  const double half_up = std::nextafter(ulp / 2, 1.0);
  struct BlockCase {
    double blk, lo, hi;
    bool ok;
  } cases[] = {
      {0.0, 0, 10, false},
      {-1.5, 0, 10, false},
      {kNaN, 0, 10, false},
      {1e-300, 0, 10, false},
      {1e-300, 0, 0, true},  // all times 0
      {1e-16, 0, 10, false},
      {1e-15, 0, 10, true},
      {1.0, -1e17, 0, false},  // the start's magnitude counts as well
      {32.0, -1e17, 0, true},
      {1.0, -kInf, 0, false},
      {kInf, 0, 10, true},                   // one block
      {ulp / 2, 1.0, 1.0, false},            // 1 has an even last bit: rounds back
      {ulp / 2, 1.0, 1.0 + 3 * ulp, false},  // moves 1 + 3 ulp, but not 1 + 2 ulp
      {half_up, 1.0, 1.0 + 3 * ulp, true},
      {ulp, 1.0, 2.0, false},  // half the spacing at 2
  };
  for (const BlockCase& c : cases)
    EXPECT_EQ(sur_blkok(c.blk, c.lo, c.hi), c.ok) << c.blk << " [" << c.lo << ", " << c.hi << "]";
}

// A block size that cannot move the block end forward would sweep forever:
// it is refused before anything is drawn or written, into a new set or a
// given one.
TEST(Surrogates, BlockSizesThatDoNotAdvanceAreRefused) {
  struct BlockCase {
    const char* what;
    Trains trains;
    double beg, end, blk;
  };
  const double ulp = std::ldexp(1.0, -52);
  const BlockCase cases[] = {
      {"zero", kFixture, kBeg, kEnd, 0.0},
      {"negative", kFixture, kBeg, kEnd, -1.5},
      {"not a number", kFixture, kBeg, kEnd, kNaN},
      {"below the spacing of the times", kFixture, kBeg, kEnd, 1e-16},
      {"below the spacing of the start",
       {std::vector<double>{1e17, 1e17 + 32}, std::vector<double>{1e17 + 16}},
       1e17,
       1e17 + 64,
       1.0},
      // Half a spacing: from the largest time 1 + 3 ulp (odd last bit) the
      // step still rounds up, but from the start 1 (even) it rounds back to
      // 1, so the sweep would stall at its first step.
      {"stalled by rounding",
       {std::vector<double>{1.0, 1.0 + ulp}, std::vector<double>{1.0 + 2 * ulp, 1.0 + 3 * ulp}},
       1.0,
       2.0,
       ulp / 2},
      {"no events", {std::vector<double>{}}, kBeg, kEnd, 0.0},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    TrainSetPtr src = make_set(c.trains);
    RngPtr rng = make_rng(13, DensityRect, 0.25);
    const Rng start = *rng;
    EXPECT_EQ(tns_permblk(src.get(), rng.get(), nullptr, c.beg, c.end, c.blk), nullptr);
    TrainSetPtr dst(tns_clone(src.get()), TrainSetDeleter{TnsKeepBase});
    ASSERT_NE(dst, nullptr);
    for (int i = 0; i < dst->cnt; ++i)  // marks that a refusal leaves in place
      if (Train* t = dst->trns[i])
        for (int k = 0; k < t->cnt; ++k) t->evts[k] = -1.0 - k;
    const Trains marked = trains_of(dst.get());
    EXPECT_EQ(tns_permblk(src.get(), rng.get(), dst.get(), c.beg, c.end, c.blk), nullptr);
    EXPECT_EQ(trains_of(dst.get()), marked);
    EXPECT_TRUE(same_state(*rng, start));
  }
}

// The block ends of the sweep one addition at a time, as far as `limit`
// additions go: the first end above t, or nullopt.
std::optional<double> walked_end(double f, double blk, double t, size_t limit) {
  for (size_t n = 0; n < limit; ++n) {
    f += blk;
    if (f > t) return f;
  }
  return std::nullopt;
}

// The binades of the doubles (sign and exponent) from a to b: how many
// boundaries lie between them, zero included.
int binades_between(double a, double b) {
  auto level = [](double x) { return x == 0 ? 0 : std::ilogb(std::fabs(x)) + 1076; };
  if ((a < 0) == (b < 0)) return std::abs(level(a) - level(b));
  return level(a) + level(b) + 1;
}

struct SweepCase {
  std::string what;
  double beg, blk;
  std::vector<double> times;  // sorted
};

// Sweeps the times from beg, as tns_permblk does, and checks every end
// against the walk; the cost of each call stays within a few steps per
// binade crossed, however many ends it passes over.
void expect_walked_ends(const SweepCase& c, size_t limit) {
  SCOPED_TRACE(testing::Message() << c.what << ": beg " << c.beg << ", blk " << c.blk);
  ASSERT_TRUE(sur_blkok(c.blk, c.beg, c.times.back()));
  double f = c.beg;
  for (double t : c.times) {
    if (t < f) continue;
    std::optional<double> want = walked_end(f, c.blk, t, limit);
    ASSERT_TRUE(want) << "the walk from " << f << " to " << t << " is too long for a test";
    size_t steps = 0;
    const double got = sur_blkend(f, c.blk, t, &steps);
    ASSERT_EQ(got, *want) << std::hexfloat << "from " << f << " past " << t;
    EXPECT_LE(steps, 8u + 8u * static_cast<size_t>(binades_between(f, got)))
        << std::hexfloat << "from " << f << " past " << t;
    f = got;
  }
}

// Blocks of a few spacings at the boundaries of binades (normal and
// subnormal, both signs, so moving up into a coarser grid or down into a
// finer one), with steps that are whole spacings, halves (ties that round
// to even) or neither, and times on, just beside and between the ends.
TEST(Surrogates, BlockEndsAreThoseOfTheWalkAtBinadeBoundaries) {
  std::mt19937_64 gen(20270104);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(gen);
  };
  const int exps[] = {-1065, -1060, -1040, -1023, -1022, -1021, -20, 0, 1, 2, 3, 40};
  const double ratios[] = {0.75, 1, 1.5, 2, 2.5, 3.5, 7.5, 12.25, 1000.5, 0};  // 0: at random
  int swept = 0;
  for (int e : exps)
    for (double sign : {1.0, -1.0})
      for (double r : ratios)
        for (int scale : {0, -1, 3})
          for (int rep = 0; rep < 2; ++rep) {
            const double u = std::ldexp(1.0, std::max(e - 52, -1074));  // spacing in [2^e, 2^(e+1))
            const double blk = std::ldexp((r > 0 ? r : uniform(0.6, 40.0)) * u, scale);
            // Some spacings below a whole number of blocks before the boundary,
            // so that the first end past it need not be a tie's even one.
            double beg =
                sign * std::ldexp(1.0, e) -
                blk * static_cast<double>(std::uniform_int_distribution<int>(0, 3000)(gen));
            for (int k = std::uniform_int_distribution<int>(0, 7)(gen); k > 0; --k)
              beg = std::nextafter(beg, -kInf);
            std::vector<double> ends;
            for (double f = beg; ends.size() < 6000;) ends.push_back(f += blk);
            if (!sur_blkok(blk, beg, ends.back())) continue;
            SweepCase c{
                "binade " + std::to_string(e) + (sign < 0 ? " negative" : ""), beg, blk, {}};
            for (int k = 0; k < 40; ++k) {
              const double end =
                  ends[std::uniform_int_distribution<size_t>(0, ends.size() - 2)(gen)];
              const double near[] = {end, std::nextafter(end, -kInf), std::nextafter(end, kInf),
                                     uniform(beg, ends.back())};
              c.times.push_back(near[k % 4]);
            }
            std::sort(c.times.begin(), c.times.end());
            expect_walked_ends(c, 10000);
            ++swept;
          }
  EXPECT_GT(swept, 500);
}

// Long sweeps: ranges across zero, far below it, and block sizes near the
// spacing of the times, each with thousands to millions of empty blocks.
TEST(Surrogates, BlockEndsAreThoseOfTheWalkOverLongRanges) {
  auto spread = [](double lo, double hi, int n) {
    std::vector<double> v;
    for (int k = 0; k <= n; ++k) v.push_back(lo + (hi - lo) * k / n);
    return v;
  };
  std::vector<SweepCase> cases = {
      {"across zero", -5, 0.001, spread(-4.9, 5, 7)},
      {"across zero, one spacing of 2^-10", -1, 0x1p-10, spread(-1, 1, 3)},
      {"from -1e5, the default block size", -1e5, 0.03, {-99999.99, -5e4, 0.375, 7.5}},
      {"from -1e9", -1e9, 300, {-1e9 + 1, -3.3e8, -7, 0.375, 1e6}},
      {"from -1e6, two spacings", -1e6, 0x1p-32, {-1e6 + 1e-5, -1e6 + 1e-4}},
      {"1e-6 over [0, 10]", 0, 1e-6, {0.375, 0.58, 4.75, 9.8017}},
      {"1e-15 near 4", 4.0, 1e-15, {4.0 + 1e-10, 4.0 + 5e-10, 4.0 + 1e-9}},
      {"1e-15 up to 8", 8.0 - 1e-9, 1e-15, {8.0 - 5e-10, 8.0, 8.0 + 1e-9}},
      {"1e-15 down to -4", -4.0 - 1e-9, 1e-15, {-4.0 - 1e-10, -4.0, -4.0 + 1e-9}},
  };
  for (const SweepCase& c : cases) expect_walked_ends(c, 50'000'000);
}

// Where the walk would take longer than any test can wait (the default
// block size from -1e9, or 1e-15 over times up to 10), the ends still come
// in a few steps per binade.
TEST(Surrogates, BlockEndsOverHugeCountsOfEmptyBlocksTakeFewSteps) {
  struct HugeCase {
    double f, blk, t;
    size_t max_steps;
  } cases[] = {
      {-1e9, 0.03, 0.375, 400},       // 3e10 ends, over 36 binades
      {0.0, 1e-15, 0.375, 500},       // 4e14 ends, from below the block size up
      {0.375, 1e-15, 9.8017, 100},    // 9e15 ends, one spacing each from 8 on
      {-9.8017, 1e-15, 9.8017, 800},  // 2e16 ends, across zero
      {-1e15, 0.25, 1e15, 800},       // 8e15 ends
  };
  for (const HugeCase& c : cases) {
    ASSERT_TRUE(sur_blkok(c.blk, c.f, c.t));
    size_t steps = 0;
    const double end = sur_blkend(c.f, c.blk, c.t, &steps);
    EXPECT_GT(end, c.t);
    EXPECT_LE(end, c.t + 2 * c.blk) << "about one block above t";
    EXPECT_LE(steps, c.max_steps) << c.f << " to " << c.t << " by " << c.blk;
  }
}

// The cursor array stays with the result set and grows with it.
TEST(Surrogates, BlockedPermutationKeepsItsCursorsWithTheSet) {
  TrainSetPtr src = make_set(kFixture);
  RngPtr rng = make_rng(17, DensityRect, 0.3);
  TrainSetPtr buf = borrowed(tns_permblk(src.get(), rng.get(), nullptr, kBeg, kEnd, kBlock));
  ASSERT_NE(buf, nullptr);
  void* cursors = buf->cursors;
  EXPECT_NE(cursors, nullptr);
  ASSERT_EQ(tns_permblk(src.get(), rng.get(), buf.get(), kBeg, kEnd, kBlock), buf.get());
  EXPECT_EQ(buf->cursors, cursors);
  expect_shape(src.get(), buf.get());
}

}  // namespace
