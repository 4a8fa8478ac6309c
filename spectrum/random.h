// Random numbers of the pattern-spectrum program: a five-word xorshift
// generator whose output word is multiplied by an odd number taken from its
// own state, in two forms.
//
// An Rng is a generator object owned by one thread. Its five state words are
// never all zero after seeding from a seed. `normal` caches the second
// deviate of a Gaussian pair (NaN = nothing cached); seeding drops it. `type`
// is always a valid index of rng_tab (0, 1 or 2), and `width` is the
// density's half base width (rectangle, triangle) or standard deviation
// (Gaussian), and 0 whenever it was not given as a positive number. A width
// of 0 makes every displacement exactly 0.0 without drawing a number.
//
// The module-wide generator (rseed, urand, drand, xrand, brand) and the
// Gaussian cache of randn are process-wide and unsynchronized: one thread
// only. Without rseed the module-wide state starts from fixed words.
#pragma once

#include <cstdint>
#include <memory>

// Displacement density of an Rng, the index of its function in rng_tab.
enum RandomFunctionType : int {
  DensityRect = 0,    // uniform on [-width, width)
  DensityTriang = 1,  // symmetric triangle on [-width, width], peak at 0
  DensityNormal = 2,  // Gaussian with standard deviation width
};

struct Rng {
  uint32_t x, y, z, w, v;  // generator state
  double normal;           // cached second Gaussian deviate; NaN = none
  int type;                // displacement density, a RandomFunctionType
  double width;            // density parameter; 0 when not positive
};

// A displacement function: one random displacement from the Rng's density.
using RngDispFunc = double(Rng*);

// The three displacement functions, indexed by Rng.type.
extern RngDispFunc* const rng_tab[3];

// New generator seeded from `seed`, rectangular density of width 1.0.
// Returns null when memory is short; the caller releases it with rng_delete.
Rng* rng_create(uint32_t seed);
// New generator seeded from `seed` with density `type` (0, 1 or 2; any other
// value gives the rectangular density) and `width` (0 unless positive).
// Returns null when memory is short; the caller releases it with rng_delete.
Rng* rng_createx(uint32_t seed, int type, double width);
// Releases a generator made by rng_create or rng_createx (null is allowed).
void rng_delete(Rng* r);

// Owns a Rng through std::unique_ptr: deletes it.
struct RngDeleter {
  void operator()(Rng* p) const { rng_delete(p); }
};
using RngPtr = std::unique_ptr<Rng, RngDeleter>;

// Seeds the state again as at creation and drops the cached deviate; the
// density and its width stay.
void rng_seed(Rng* r, uint32_t seed);
// Sets the five state words directly and drops the cached deviate.
void rng_seedx(Rng* r, uint32_t x, uint32_t y, uint32_t z, uint32_t w, uint32_t v);

// One step: the output word.
uint32_t rng_uint(Rng* r);
// One step: a double in [0, 1) with 32 bits of resolution.
double rng_dbl(Rng* r);
// Two steps (more in the rare case of rounding up to 1): a double in [0, 1)
// with 64 bits of resolution.
double rng_dblx(Rng* r);
// One step: the top bit of the output word, 0 or 1.
int rng_bit(Rng* r);
// A standard Gaussian deviate (polar method; every second one is cached).
double rng_norm(Rng* r);

// Displacements; each gives 0.0 without drawing when the width is 0.
// Uniform on [-width, width).
double rng_rect(Rng* r);
// Symmetric triangular on [-width, width].
double rng_triang(Rng* r);
// Gaussian with standard deviation width.
double rng_normal(Rng* r);

// Module-wide generator. Seeds it from `seed`; the cache of randn stays.
void rseed(uint32_t seed);
// One step: the output word.
uint32_t urand();
// One step: a double in [0, 1).
double drand();
// A double in [0, 1) with 64 bits of resolution.
double xrand();
// One step: 0 or 1.
int brand();
// A standard Gaussian deviate drawn from the uniform numbers in [0, 1) that
// `randfn` gives (not from the module-wide generator itself).
double randn(double (*randfn)());
