// Gamma function library.
//
// Tables (entry n for n = 0 to 170): facts n!, logfs ln n!, halfs
// Gamma(n + 0.5), loghs ln Gamma(n + 0.5). They are built by one thread-safe
// static initialization on first use and are read-only afterwards, so any
// number of threads may call these functions. 170! is the largest factorial
// a double holds.
#include "spectrum/gamma.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kTableSize = 171;
constexpr double kTwoToMinus50 = 8.881784197001252e-16;  // "counts as whole"
constexpr double kTwoToMinus52 = 2.220446049250313e-16;  // convergence
constexpr double kTiny = 1.0947644252537633e-47;         // 2^-156
constexpr double kInvTiny = 9.134385233318143e+46;       // 2^156
constexpr int kMaxTerms = 1024;

struct Tables {
  double facts[kTableSize];
  double logfs[kTableSize];
  double halfs[kTableSize];
  double loghs[kTableSize];
};

Tables build_tables() {
  Tables t{};
  t.facts[0] = t.facts[1] = 1.0;
  t.logfs[0] = t.logfs[1] = 0.0;
  for (int n = 2; n < kTableSize; ++n) {
    t.facts[n] = t.facts[n - 1] * n;
    t.logfs[n] = std::log(t.facts[n]);
  }
  t.halfs[0] = 1.772453850905516;  // sqrt(pi)
  t.loghs[0] = 0.5723649429247001;
  t.halfs[1] = 0.886226925452758;
  t.loghs[1] = std::log(t.halfs[1]);
  for (int n = 2; n < kTableSize; ++n) {
    t.halfs[n] = t.halfs[n - 1] * (n - 0.5);
    t.loghs[n] = std::log(t.halfs[n]);
  }
  return t;
}

const Tables& tables() {
  static const Tables t = build_tables();
  return t;
}

enum class Kind { Other, Whole, HalfWhole };

// Classifies a positive x as a table argument: whole (index f - 1 into
// facts/logfs), half-whole (index f into halfs/loghs), or neither. A whole
// argument below 1 would have index -1: it is no table argument, and it is
// not taken for 0.5 either (twice it may lie close above 0 as well).
Kind classify(double x, int& index) {
  if (!(x < kTableSize)) return Kind::Other;
  double f = std::floor(x);
  if (x - f < kTwoToMinus50) {
    if (f < 1.0) return Kind::Other;
    index = static_cast<int>(f) - 1;
    return Kind::Whole;
  }
  double x2 = 2.0 * x;
  if (x2 - std::floor(x2) < kTwoToMinus50) {
    index = static_cast<int>(f);
    return Kind::HalfWhole;
  }
  return Kind::Other;
}

// Lanczos approximation, g = 7, nine coefficients, summed left to right.
double lanczos(double x) {
  double s = 0.9999999999998099;
  s += 676.5203681218851 / (x + 1);
  s -= 1259.1392167224028 / (x + 2);
  s += 771.3234287776531 / (x + 3);
  s -= 176.6150291621406 / (x + 4);
  s += 12.507343278686905 / (x + 5);
  s -= 0.13857109526572012 / (x + 6);
  s += 9.984369578019572e-06 / (x + 7);
  s += 1.5056327351493116e-07 / (x + 8);
  s /= x;
  return std::log(s) + 0.9189385332046728 - 7 + (x + 0.5) * std::log((x + 7.5) / 2.718281828459045);
}

// Sum of the power series of gamma(a, x), without the factor x^a e^-x.
double series(double a, double x) {
  double term = 1.0 / a;
  double sum = term;
  for (int k = 1; k < kMaxTerms; ++k) {
    term = term * x / (a + k);
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * kTwoToMinus52) break;
  }
  return sum;
}

// Continued fraction of Gamma(a, x) by the modified Lentz method, without
// the factor x^a e^-x.
double contfrac(double a, double x) {
  double b = x + 1 - a;
  double r = 1.0 / b;
  double h = r;
  double c = kInvTiny;
  for (int i = 1; i < kMaxTerms; ++i) {
    double an = i * (a - i);
    b += 2;
    c = b + an / c;
    double den = b + an * r;
    if (std::fabs(den) < kTiny) {
      if (std::fabs(c) < kTiny) break;
      r = kInvTiny;
    } else {
      if (std::fabs(c) < kTiny) c = kTiny;
      r = 1.0 / den;
    }
    h = h * c * r;
    if (std::fabs(c * r - 1) < kTwoToMinus52) break;
  }
  return h;
}

// Result outside the domain x > 0: the pole at 0, NaN below (and for NaN).
double outside_domain(double x) {
  return x == 0 ? HUGE_VAL : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

double logGamma(double x) {
  if (!(x > 0)) return outside_domain(x);
  const Tables& t = tables();
  int i = 0;
  switch (classify(x, i)) {
    case Kind::Whole:
      return t.logfs[i];
    case Kind::HalfWhole:
      return t.loghs[i];
    case Kind::Other:
      break;
  }
  return lanczos(x);
}

double Gamma(double x) {
  if (!(x > 0)) return outside_domain(x);
  const Tables& t = tables();
  int i = 0;
  switch (classify(x, i)) {
    case Kind::Whole:
      return t.facts[i];
    case Kind::HalfWhole:
      return t.halfs[i];
    case Kind::Other:
      break;
  }
  return std::exp(lanczos(x));
}

// Each expansion is used only where it converges, as in GammaP and GammaQ:
// the series below a + 1 (beyond it, its terms overflow for large x), the
// continued fraction from a + 1 on (below it, the fraction may divide by
// zero at x = a - 1 or fail to converge). The other side is the complement
// to Gamma(a), which loses at most a few bits there.
double lowerGamma(double a, double x) {
  double f = std::exp(a * std::log(x) - x);
  if (x < a + 1) return f * series(a, x);
  return Gamma(a) - f * contfrac(a, x);
}

double upperGamma(double a, double x) {
  double f = std::exp(a * std::log(x) - x);
  if (x < a + 1) return Gamma(a) - f * series(a, x);
  return f * contfrac(a, x);
}

double GammaP(double a, double x) {
  if (x <= 0) return 0.0;
  double f = std::exp(a * std::log(x) - x - logGamma(a));
  if (x < a + 1) return f * series(a, x);
  return 1.0 - f * contfrac(a, x);
}

double GammaQ(double a, double x) {
  if (x <= 0) return 1.0;
  double f = std::exp(a * std::log(x) - x - logGamma(a));
  if (x < a + 1) return 1.0 - f * series(a, x);
  return f * contfrac(a, x);
}

double Gammapdf(double x, double k, double theta) {
  if (x < 0) return 0.0;
  if (x == 0) return (k == 1) ? 1.0 / theta : 0.0;
  if (k == 1) return std::exp(-x / theta) / theta;
  return std::exp((k - 1) * std::log(x / theta) - x / theta - logGamma(k)) / theta;
}
