#include "foundation/shortnum.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// What "%g" shows exactly stays as it was; every other value gets just the
// digits that tell it apart from its neighbours.
TEST(ShortNum, FewestDigitsThatReadBack) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {5, "5"},
      {20, "20"},
      {0.5, "0.5"},
      {-1, "-1"},
      {0, "0"},
      {-0.0, "-0"},
      {100000, "100000"},  // not the shorter 1e+05: the notation of %g stays
      {1234567, "1234567"},
      {1e6, "1e+06"},
      {1e-8, "1e-08"},
      {1e300, "1e+300"},
      {1.1e-16, "1.1e-16"},
      {0.03, "0.03"},
      {5.80000000001, "5.80000000001"},
      {-0.12345678901, "-0.12345678901"},
      {5.0000001, "5.0000001"},
      {6.333333333333333, "6.333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},  // seventeen digits
      {DBL_MAX, "1.7976931348623157e+308"},
      {-DBL_MAX, "-1.7976931348623157e+308"},
      {DBL_MIN, "2.2250738585072014e-308"},
      {DBL_TRUE_MIN, "4.94066e-324"},  // six digits read back as it already
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    char buf[SnumSize];
    EXPECT_STREQ(snum_format(buf, c.value), c.text) << c.text;
  }
  char buf[SnumSize];
  EXPECT_STREQ(snum_format(buf, std::nan("")), "nan");
}

// Random doubles of every magnitude read back as themselves, and those
// that "%g" shows exactly are written as "%g" writes them.
TEST(ShortNum, EveryDoubleReadsBack) {
  std::mt19937_64 gen(7);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = gen();
    double x;
    static_assert(sizeof x == sizeof bits);
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) continue;
    char buf[SnumSize], plain[SnumSize];
    const std::string text = snum_format(buf, x);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), x) << text;
    // Rounded to six digits, the value is one that %g shows exactly.
    std::snprintf(plain, sizeof plain, "%g", x);
    const double six = std::strtod(plain, nullptr);
    EXPECT_STREQ(snum_format(buf, six), plain);
  }
}

}  // namespace
