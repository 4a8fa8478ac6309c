#include "spectrum/gamma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

// |got - want| within `rel` of |want|, or of 1 where want is near zero
// (ln Gamma vanishes at 1 and 2).
void expect_close(double got, double want, double rel, const char* what, double arg) {
  double scale = std::max(1.0, std::fabs(want));
  EXPECT_LE(std::fabs(got - want), rel * scale)
      << what << "(" << arg << ") = " << got << ", want " << want;
}

// |got - want| within `rel` of |want| (so a zero must be met exactly).
void expect_rel(double got, double want, double rel, const char* what, double arg) {
  EXPECT_LE(std::fabs(got - want), rel * std::fabs(want))
      << what << "(" << arg << ") = " << got << ", want " << want;
}

TEST(Gamma, WholeAndHalfWholeArgumentsComeFromTheTables) {
  EXPECT_EQ(logGamma(1), 0.0);
  EXPECT_EQ(logGamma(2), 0.0);
  EXPECT_EQ(logGamma(3), std::log(2.0));
  EXPECT_EQ(logGamma(3 + 4e-16), std::log(2.0));  // within 2^-50 above 3
  EXPECT_EQ(Gamma(3 + 4e-16), 2.0);
  EXPECT_EQ(Gamma(1), 1.0);
  EXPECT_EQ(Gamma(5), 24.0);
  EXPECT_EQ(Gamma(0.5), 1.772453850905516);
  EXPECT_EQ(logGamma(0.5), 0.5723649429247001);
  EXPECT_EQ(Gamma(1.5), 0.886226925452758);
  EXPECT_EQ(Gamma(2.5), 0.886226925452758 * 1.5);
  EXPECT_EQ(logGamma(2.5 + 2e-16), std::log(0.886226925452758 * 1.5));
  EXPECT_EQ(Gamma(21), 2432902008176640000.0);
  // 170.5 is the last half-whole table entry: the product of its factors.
  double h = 0.886226925452758;
  for (int n = 2; n <= 170; ++n) h *= n - 0.5;
  EXPECT_EQ(Gamma(170.5), h);
  EXPECT_EQ(logGamma(170.5), std::log(h));
  expect_close(logGamma(170.5), std::lgamma(170.5), 1e-14, "logGamma", 170.5);
  // From 171 on the approximation takes over, also for whole numbers.
  expect_close(logGamma(171), std::lgamma(171.0), 1e-14, "logGamma", 171);
}

TEST(Gamma, OtherArgumentsMatchTheReferenceFunctions) {
  for (double x : {1e-17, 0.1, 0.3, 0.77, 1.3, 1.7, 2.3, 3.3, 7.9, 10.1, 50.7, 99.99, 150.2, 171.0,
                   171.3, 200.0, 1000.0, 12345.6, 1e6}) {
    expect_close(logGamma(x), std::lgamma(x), 1e-14, "logGamma", x);
  }
  // exp() turns the absolute error of the logarithm into a relative one.
  for (double x : {1e-17, 0.1, 0.3, 0.77, 1.3, 2.3, 3.3, 7.9, 10.1, 20.2}) {
    expect_rel(Gamma(x), std::tgamma(x), 1e-14, "Gamma", x);
  }
}

TEST(Gamma, ArgumentsBelowTheTablesNeverIndexThem) {
  // 2^-53 counts as the whole number 0, which has no table entry; twice it
  // also lies within 2^-50 above 0, yet it is no half-whole number either.
  double tiny = std::ldexp(1.0, -53);
  expect_close(logGamma(tiny), std::lgamma(tiny), 1e-14, "logGamma", tiny);
  expect_rel(Gamma(tiny), std::tgamma(tiny), 1e-14, "Gamma", tiny);
  EXPECT_EQ(logGamma(0.0), HUGE_VAL);
  EXPECT_EQ(Gamma(0.0), HUGE_VAL);
  for (double x : {-0.5, -1.0, -3.0, -4e-16, -170.5, -1e300, -HUGE_VAL}) {
    EXPECT_TRUE(std::isnan(logGamma(x))) << x;
    EXPECT_TRUE(std::isnan(Gamma(x))) << x;
  }
  EXPECT_TRUE(std::isnan(logGamma(std::nan(""))));
}

TEST(Gamma, IncompleteFunctionsMatchClosedForms) {
  for (double x : {0.01, 0.5, 1.0, 2.0, 5.0, 20.0}) {
    expect_rel(lowerGamma(1, x), -std::expm1(-x), 1e-14, "lowerGamma(1)", x);
    expect_rel(upperGamma(1, x), std::exp(-x), 1e-14, "upperGamma(1)", x);
    // P(0.5, x) = erf(sqrt x), Q(0.5, x) = erfc(sqrt x)
    expect_rel(GammaP(0.5, x), std::erf(std::sqrt(x)), 1e-14, "GammaP(0.5)", x);
    expect_rel(GammaQ(0.5, x), std::erfc(std::sqrt(x)), 1e-14, "GammaQ(0.5)", x);
  }
  // Q(n, x) = e^-x * sum_{k<n} x^k / k! for whole n, on both sides of n + 1.
  for (int n : {2, 4, 10}) {
    for (double x : {0.3, 3.0, n - 1.0, n + 0.5, n + 1.0, n + 1.5, 25.0, 1000.0}) {
      double sum = 0, term = 1;
      for (int k = 0; k < n; ++k) sum += term, term *= x / (k + 1);
      double q = std::exp(-x) * sum;
      expect_rel(GammaQ(n, x), q, 1e-14, "GammaQ", x);
      expect_close(GammaP(n, x), 1 - q, 1e-14, "GammaP", x);
      expect_rel(upperGamma(n, x), Gamma(n) * q, 1e-14, "upperGamma", x);
      expect_close(lowerGamma(n, x) / Gamma(n), 1 - q, 1e-14, "lowerGamma", x);
    }
  }
  EXPECT_EQ(upperGamma(3, 0), 2.0);
  EXPECT_EQ(lowerGamma(3, 0), 0.0);
}

TEST(Gamma, RegularizedFunctionsAddUpToOneOnBothSidesOfAPlusOne) {
  for (double a : {0.5, 1.0, 3.0, 7.25, 40.0}) {
    for (double x : {a + 1 - 0.1, a + 1 - 1e-9, a + 1, a + 1 + 0.1, a / 3, 3 * a + 2}) {
      double p = GammaP(a, x), q = GammaQ(a, x);
      EXPECT_GE(p, 0.0);
      EXPECT_LE(p, 1.0);
      EXPECT_NEAR(p + q, 1.0, 1e-15) << a << " " << x;
    }
    // The two sides join without a jump.
    double below = GammaP(a, std::nextafter(a + 1, 0.0)), at = GammaP(a, a + 1);
    EXPECT_NEAR(below, at, 1e-14) << a;
  }
  EXPECT_EQ(GammaP(2, 0), 0.0);
  EXPECT_EQ(GammaP(2, -1), 0.0);
  EXPECT_EQ(GammaQ(2, 0), 1.0);
  EXPECT_EQ(GammaQ(2, -1), 1.0);
}

// The series and the continued fraction step by step in their defining
// order: each term is the previous one times x, then divided by a + k; the
// fraction's value is multiplied by c, then by r.
double stated_series(double a, double x) {
  double term = 1 / a, sum = term;
  for (int k = 1; k < 1024; ++k) {
    term = term * x / (a + k);
    sum = sum + term;
    if (std::fabs(term) < std::fabs(sum) * 2.220446049250313e-16) break;
  }
  return sum;
}

double stated_fraction(double a, double x) {
  const double tiny = 1.0947644252537633e-47;
  double b = x + 1 - a, r = 1 / b, h = r, c = 1 / tiny;
  for (int i = 1; i < 1024; ++i) {
    double an = i * (a - i);
    b = b + 2;
    c = b + an / c;
    double den = b + an * r;
    if (std::fabs(den) < tiny) {
      if (std::fabs(c) < tiny) break;
      r = 1 / tiny;
    } else {
      if (std::fabs(c) < tiny) c = tiny;
      r = 1 / den;
    }
    h = h * c * r;
    if (std::fabs(c * r - 1) < 2.220446049250313e-16) break;
  }
  return h;
}

TEST(Gamma, IncompleteFunctionsKeepTheirOrderOfOperations) {
  // Regrouping the products changes the last bits: GammaP(140, 139) and
  // GammaP(152, 153) were each off by a few units in the last place.
  const double points[][2] = {{140, 139},     {152, 153},   {16.4, 17.4}, {149.5, 150.5},
                              {184.5, 183.5}, {52.8, 53.8}, {17.5, 18.5}, {3.3, 0.7},
                              {7.25, 30},     {0.5, 2.5},   {60, 20},     {60, 100}};
  for (const auto& pt : points) {
    const double a = pt[0], x = pt[1];
    const double f = std::exp(a * std::log(x) - x - logGamma(a));
    const double g = std::exp(a * std::log(x) - x);
    if (x < a + 1) {
      EXPECT_EQ(GammaP(a, x), f * stated_series(a, x)) << a << " " << x;
      EXPECT_EQ(GammaQ(a, x), 1 - f * stated_series(a, x)) << a << " " << x;
      EXPECT_EQ(lowerGamma(a, x), g * stated_series(a, x)) << a << " " << x;
    } else {
      EXPECT_EQ(GammaP(a, x), 1 - f * stated_fraction(a, x)) << a << " " << x;
      EXPECT_EQ(GammaQ(a, x), f * stated_fraction(a, x)) << a << " " << x;
      EXPECT_EQ(upperGamma(a, x), g * stated_fraction(a, x)) << a << " " << x;
    }
  }
}

TEST(Gamma, DensityOfTheGammaDistribution) {
  EXPECT_EQ(Gammapdf(0, 1, 4.0), 0.25);
  EXPECT_EQ(Gammapdf(0, 2, 4.0), 0.0);
  EXPECT_EQ(Gammapdf(-1, 1, 4.0), 0.0);
  EXPECT_EQ(Gammapdf(-1, 3, 4.0), 0.0);
  expect_rel(Gammapdf(3, 1, 2.0), std::exp(-1.5) / 2, 1e-14, "Gammapdf(k=1)", 3);
  // x^2 e^(-x/2) / (Gamma(3) 2^3) at x = 5
  expect_rel(Gammapdf(5, 3, 2.0), 25 * std::exp(-2.5) / 16, 1e-14, "Gammapdf(k=3)", 5);
  // shape 0.5, scale 2: the chi-squared density with one degree of freedom
  double x = 1.7, want = std::exp(-x / 2) / std::sqrt(2 * std::numbers::pi * x);
  expect_rel(Gammapdf(x, 0.5, 2.0), want, 1e-14, "Gammapdf(k=0.5)", x);
}

TEST(Gamma, FirstUseFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &ok] {
      ok[t] = Gamma(5) == 24.0 && logGamma(100) == std::log(Gamma(100)) && Gamma(10.5) > 0;
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_TRUE(ok[t]) << t;
}

}  // namespace
