/*
 * Checks that real_scan reads a number from the start of a text and reports where it stopped. The
 * table pairs each text with a value and a consumed length, which includes leading blanks; a text
 * without a number gives 0.0 and consumes nothing. Further tests compare with strtod, look at the
 * sign of zero and try very long digit strings. Results beyond the range of a double are clamped
 * to DBL_MAX with their sign, so the table expects finite values throughout.
 */
#include "foundation/realnum.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace {

struct RealCase {
  const char* text;
  double value;
  size_t used;  // characters consumed
};

// Decimal and exponent forms read like strtod; every other form stops early.
const RealCase kCases[] = {
    {"3", 3.0, 1},
    {"0.003", 0.003, 5},
    {"-2.5e-3x", -2.5e-3, 7},
    {"+.5", 0.5, 3},
    {"5.", 5.0, 2},
    {"1.5.5", 1.5, 3},
    {"  7m2", 7.0, 3},
    {"\t-1E2", -100.0, 5},
    {"1e", 1.0, 1},
    {"1e+", 1.0, 1},
    {"1e+2:", 100.0, 4},
    {"2e-x", 2.0, 1},
    {"", 0.0, 0},
    {".", 0.0, 0},
    {"-", 0.0, 0},
    {"  -.e3", 0.0, 0},
    {"e5", 0.0, 0},
    {"nan", 0.0, 0},
    {"inf", 0.0, 0},
    {"-inf", 0.0, 0},
    {"infinity", 0.0, 0},
    {"0x1p3", 0.0, 1},
    {"0X10", 0.0, 1},
    {"00x1", 0.0, 2},
    {"0.x1", 0.0, 2},
    {"1e400", DBL_MAX, 5},
    {"-1e400", -DBL_MAX, 6},
    {"1e-400", 0.0, 6},
    {"4.9e-324", 4.9e-324, 8},
};

TEST(RealScan, ReadsOnlyDecimalAndExponentNotation) {
  for (const auto& c : kCases) {
    const char* end = nullptr;
    double v = real_scan(c.text, &end);
    // Exact comparison is intended, but it treats -0.0 and 0.0 as equal, so the next test looks at
    // the sign bit.
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    EXPECT_EQ(size_t(end - c.text), c.used) << '"' << c.text << '"';
    EXPECT_TRUE(std::isfinite(v)) << '"' << c.text << '"';
  }
}

TEST(RealScan, KeepsTheSignOfZero) {
  EXPECT_TRUE(std::signbit(real_scan("-0", nullptr)));
  EXPECT_TRUE(std::signbit(real_scan("-0x5", nullptr)));
  EXPECT_FALSE(std::signbit(real_scan("0e9", nullptr)));
}

// The last text is 2^53 + 1, halfway between two doubles, so both functions must also round alike.
TEST(RealScan, AgreesWithStrtodOnDecimalText) {
  const char* texts[] = {"123456789012345678901234567890",
                         "0.1",
                         "-7.25e+12",
                         "3.14159265358979323846",
                         "1e308",
                         "2.2250738585072014e-308",
                         "-0.000001",
                         "9007199254740993"};
  for (const char* t : texts) {
    char* e;
    double expect = std::strtod(t, &e);
    const char* end;
    EXPECT_EQ(real_scan(t, &end), expect) << t;
    EXPECT_EQ(end, e) << t;
  }
}

// The size comes from the digits alone, without an exponent. The tiny number becomes 0.0, yet its
// whole text is consumed.
TEST(RealScan, ClampsLongMantissasBeyondTheRange) {
  std::string nines(400, '9');
  EXPECT_EQ(real_scan(nines.c_str(), nullptr), DBL_MAX);
  std::string tiny = "0." + std::string(400, '0') + "1";
  const char* end;
  EXPECT_EQ(real_scan(tiny.c_str(), &end), 0.0);
  EXPECT_EQ(end, tiny.c_str() + tiny.size());
}

}  // namespace
