// Five-word xorshift generator, as objects and as one module-wide state.
//
// Both forms share the step, the seeding and the output mappings through
// templates over anything with the state words x, y, z, w, v. A Gaussian
// cache holds NaN when empty, so every finite deviate (0.0 included) can be
// cached.
#include "spectrum/random.h"

#include <cmath>
#include <limits>
#include <new>

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoToMinus32 = 1.0 / 4294967296.0;
constexpr double kTwoToMinus64 = kTwoToMinus32 * kTwoToMinus32;

struct State {
  uint32_t x, y, z, w, v;
};

// The fixed start of the module-wide generator, used as it stands when
// nobody seeds it.
State g_state = {123456789u, 362436069u, 521288629u, 88675123u, 886756453u};
double g_normal = kNone;

template <class S>
inline uint32_t step(S& s) {
  uint32_t t = s.x ^ (s.x >> 7);
  s.x = s.y;
  s.y = s.z;
  s.z = s.w;
  s.w = s.v;
  s.v = s.v ^ (s.v << 6) ^ t ^ (t << 13);
  // The odd multiplier from the state hides the xorshift's linearity.
  return s.v * (2u * s.y + 1u);
}

template <class S>
void seed_state(S& s, uint32_t seed) {
  s.x = seed;
  s.y = s.x * 69069u + 362437u;
  s.z = s.y * 69069u + 362437u;
  s.w = s.z * 69069u + 362437u;
  s.v = s.w * 69069u + 362437u;
  // The congruential start words are strongly related; a few steps mix them.
  for (int i = 0; i < 5; ++i) step(s);
}

template <class S>
inline double to_dbl(S& s) {
  return step(s) * kTwoToMinus32;
}

template <class S>
double to_dblx(S& s) {
  for (;;) {
    double u = step(s) * kTwoToMinus32;
    u += step(s) * kTwoToMinus64;
    // Rounding can carry the sum up to 1.0, which must never be returned.
    if (u < 1.0) return u;
  }
}

// Polar method: one pair of deviates per accepted point, the second cached.
template <class Uniform>
double polar(double& cache, Uniform uniform) {
  if (!std::isnan(cache)) {
    double d = cache;
    cache = kNone;
    return d;
  }
  double a, b, s;
  do {
    a = 2.0 * uniform() - 1.0;
    b = 2.0 * uniform() - 1.0;
    s = a * a + b * b;
  } while (s > 1.0 || s == 0.0);
  double f = std::sqrt(-2.0 * std::log(s) / s);
  cache = a * f;
  return b * f;
}

}  // namespace

RngDispFunc* const rng_tab[3] = {rng_rect, rng_triang, rng_normal};

Rng* rng_create(uint32_t seed) { return rng_createx(seed, DensityRect, 1.0); }

Rng* rng_createx(uint32_t seed, int type, double width) {
  Rng* r = new (std::nothrow) Rng;
  if (!r) return nullptr;
  r->type = (type >= DensityRect && type <= DensityNormal) ? type : DensityRect;
  r->width = (width > 0.0) ? width : 0.0;  // NaN is not positive either
  rng_seed(r, seed);
  return r;
}

void rng_delete(Rng* r) { delete r; }

void rng_seed(Rng* r, uint32_t seed) {
  seed_state(*r, seed);
  r->normal = kNone;
}

void rng_seedx(Rng* r, uint32_t x, uint32_t y, uint32_t z, uint32_t w, uint32_t v) {
  r->x = x;
  r->y = y;
  r->z = z;
  r->w = w;
  r->v = v;
  r->normal = kNone;
}

uint32_t rng_uint(Rng* r) { return step(*r); }

double rng_dbl(Rng* r) { return to_dbl(*r); }

double rng_dblx(Rng* r) { return to_dblx(*r); }

int rng_bit(Rng* r) { return static_cast<int>(step(*r) >> 31); }

double rng_norm(Rng* r) {
  return polar(r->normal, [r] { return to_dbl(*r); });
}

double rng_rect(Rng* r) {
  if (!(r->width > 0.0)) return 0.0;
  return (to_dbl(*r) - 0.5) * 2.0 * r->width;
}

double rng_triang(Rng* r) {
  if (!(r->width > 0.0)) return 0.0;
  // Inverse of the triangle's distribution function, one half per branch.
  double u = to_dbl(*r);
  if (u < 0.5) return (std::sqrt(2.0 * u) - 1.0) * r->width;
  return (1.0 - std::sqrt(2.0 * (1.0 - u))) * r->width;
}

double rng_normal(Rng* r) {
  if (!(r->width > 0.0)) return 0.0;
  return rng_norm(r) * r->width;
}

void rseed(uint32_t seed) { seed_state(g_state, seed); }

uint32_t urand() { return step(g_state); }

double drand() { return to_dbl(g_state); }

double xrand() { return to_dblx(g_state); }

int brand() { return static_cast<int>(step(g_state) >> 31); }

double randn(double (*randfn)()) { return polar(g_normal, randfn); }
