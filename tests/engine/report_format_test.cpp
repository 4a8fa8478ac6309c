// The number formatters and the information formats, on a reporter record
// set up by hand: they need only the output buffer and the base values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/report.h"
#include "file_text.h"

namespace {

// A reporter record without item base or miner, holding just what the formatters read. The record
// points into the buffer and the arrays of the same object, so a Sink must not be copied or moved.
class Sink {
 public:
  explicit Sink(size_t bufsize = 65536) : buf_(bufsize) {
    r_.file = std::tmpfile();
    // next equal to buf means an empty buffer, and end is one past its last byte.
    r_.buf = r_.next = buf_.data();
    r_.end = buf_.data() + buf_.size();
    r_.supps = supps_;
    r_.wgts = wgts_;
    r_.info = " (%a)";
    r_.iwf = ":%w";
  }
  ~Sink() { std::fclose(r_.file); }
  ItemSetReporter* r() { return &r_; }
  // The record already points at these arrays, so changing the values is enough.
  void base(int supp, double wgt) {
    supps_[0] = supp;
    wgts_[0] = wgt;
  }
  // Everything written so far (flushing the buffer), then starts afresh.
  std::string text() {
    // Flush first, since text still in the buffer is not in the file. A fresh file afterwards lets
    // one sink serve many cases without old output.
    isr_flush(&r_);
    std::string s = stream_text(r_.file);
    std::fclose(r_.file);
    r_.file = std::tmpfile();
    return s;
  }

 private:
  std::vector<char> buf_;
  int supps_[1] = {1};
  double wgts_[1] = {1.0};
  ItemSetReporter r_{};
};

struct NumCase {
  int prec;
  double value;
  const char* text;
};

// The cases pin where the output differs from printf's %g. Exponent form begins below 0.001, so
// 0.0005 gives 5e-04; with one digit, 2.5 and 3.5 both give 3, where %g gives 2 and 4.
TEST(ReportFormat, NumbersLikeGWithOwnRules) {
  const double inf = std::numeric_limits<double>::infinity();
  // Precisions below 0 act as 0 and those above 32 as 32. Rounding may carry into a new digit:
  // 999999.7 with six digits becomes 1e+06, and 0.00099996 with four becomes 1e-03. Subnormal
  // values print as zero but keep their sign, while -0.0 prints without one.
  const NumCase cases[] = {
      {6, 0.5, "0.5"},
      {6, 100.0 / 3, "33.3333"},
      {6, 1234.5678, "1234.57"},
      {6, 2.0 / 3, "0.666667"},
      {6, 123456, "123456"},
      {6, 1700, "1700"},
      {6, 1234567, "1.23457e+06"},
      {3, 1700, "1.7e+03"},
      {6, 999999.7, "1e+06"},
      {3, 1000000, "1e+06"},
      {6, 0.001, "0.001"},
      {6, 1e100, "1e+100"},
      {6, 0.0005, "5e-04"},
      {6, 1.5e-100, "1.5e-100"},
      {6, 0.0001234, "1.234e-04"},
      {6, -0.25, "-0.25"},
      {1, 2.5, "3"},
      {1, 3.5, "3"},
      {1, 0.25, "0.2"},
      {2, 0.375, "0.38"},
      {1, 17, "2e+01"},
      {2, 17, "17"},
      {0, 3.7, "4"},
      {0, 0.3, "0"},
      {0, 9.6, "1e+01"},
      {0, 0.7, "1"},
      {0, 0.0099, "0.01"},
      {12, 0.1, "0.1"},
      {6, NAN, "nan"},
      {6, -inf, "-inf"},
      {6, inf, "inf"},
      {6, 1e-310, "0"},
      {6, -1e-310, "-0"},
      {6, -0.0, "0"},
      {6, 0, "0"},
      {11, 1.0 / 3, "0.33333333333"},
      {11, 123456789012.0, "1.2345678901e+11"},
      {11, 99999999999.0, "99999999999"},
      {12, 1.0 / 3, "0.333333333333"},
      {32, 0.1, "0.10000000000000000555111512312578"},
      {99, 0.1, "0.10000000000000000555111512312578"},
      {-3, 3.7, "4"},
      {-1, 0.3, "0"},
      {6, 1e300, "1e+300"},
      {6, 2.5e-7, "2.5e-07"},
      {4, 0.00099996, "1e-03"},
  };
  Sink sink;
  for (const NumCase& c : cases) {
    const int n = isr_numout(sink.r(), c.prec, c.value);
    const std::string text = sink.text();
    EXPECT_EQ(text, c.text) << "precision " << c.prec << ", value " << c.value;
    // The result is the number of characters written.
    EXPECT_EQ(n, static_cast<int>(text.size())) << c.text;
  }
}

TEST(ReportFormat, IntegersPlainOrFromTheTable) {
  Sink sink;
  // LLONG_MIN is the hard case, because its absolute value does not fit into a long long.
  const struct {
    long long value;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {-42, "-42"},
               {4711, "4711"},
               {LLONG_MAX, "9223372036854775807"},
               {LLONG_MIN, "-9223372036854775808"}};
  for (auto c : cases) {
    EXPECT_EQ(isr_intout(sink.r(), c.value), static_cast<int>(std::string(c.text).size()));
    EXPECT_EQ(sink.text(), c.text);
  }
  // Values the table covers are copied from it.
  char texts[][5] = {"<40>", "<41>", "<42>", "<43>", "<44>", "<45>"};
  std::vector<char*> table;
  for (auto& t : texts) table.push_back(t);
  sink.r()->ints = table.data();
  // The table is indexed by value minus imin, so 42 finds entry 2, the text <42>.
  sink.r()->imin = 40;
  sink.r()->imax = 45;
  EXPECT_EQ(isr_intout(sink.r(), 42), 4);
  // 4711 and 39 lie outside the table on either side and are written as digits, hence the lengths
  // 4 and 2.
  EXPECT_EQ(isr_intout(sink.r(), 4711), 4);
  EXPECT_EQ(isr_intout(sink.r(), 39), 2);
  EXPECT_EQ(sink.text(), "<42>471139");
}

struct InfoCase {
  const char* format;
  const char* text;
};

// A percent sign that starts no known field is copied as it stands: an unknown letter, digits with
// no letter after them, or a precision of three digits as in %100a. Only %% shrinks to a single
// sign.
TEST(ReportFormat, InformationFormat) {
  // Base support 1 and weight 1; 3 items, support 17, weight 0, evaluation 0.
  const InfoCase plain[] = {
      {" (%a)", " (17)"}, {" (%d)", " (17)"}, {"%i items, %a, %S%%", "3 items, 17, 1700%"},
      {"%1s", "2e+01"},   {"%3S", "1.7e+03"}, {"%k", "%k"},
      {"50%", "50%"},     {"%5", "%5"},       {"%100a", "%100a"},
      {"", ""},           {"%", "%"},         {"a%%b%", "a%b%"},
      {"%q/%Q", "1/1"},
  };
  Sink sink;
  // %i reads the pattern size from cnt, which keeps this value for all formats below.
  sink.r()->cnt = 3;
  for (const InfoCase& c : plain) {
    sink.r()->info = c.format;
    EXPECT_EQ(isr_sinfo(sink.r(), 17, 0.0, 0.0), static_cast<int>(std::string(c.text).size()));
    EXPECT_EQ(sink.text(), c.text) << "format " << c.format;
  }

  // Base support 20 and weight 4; support 17, weight 2.5, evaluation 0.25.
  const InfoCase relative[] = {
      {"%s %x %S %X", "0.85 0.85 85 85"},
      {"%w %W", "2.5 250"},
      {"%r %R", "0.625 62.5"},
      {"%z", "50"},
      {"%e %p %E %P", "0.25 0.25 25 25"},
      {"%q %Q %i", "20 20 3"},
      {"%0s|%2r", "1|0.62"},
      {"%32e", "0.25"},
      {"%99e", "0.25"},
  };
  // Now the relative fields differ from the absolute ones: %s gives 17 / 20 = 0.85, %r gives 2.5 /
  // 4 = 0.625, and capital letters give percentages. In %0s, 0.85 rounds to 1.
  sink.base(20, 4.0);
  for (const InfoCase& c : relative) {
    sink.r()->info = c.format;
    isr_sinfo(sink.r(), 17, 2.5, 0.25);
    EXPECT_EQ(sink.text(), c.text) << "format " << c.format;
  }
  // Precisions above 11 go through "%.*g", at most 32 digits.
  sink.r()->info = "%32e|%99E";
  // 0.1 shows the digit limit, as its binary value has more than 32 decimal digits. %99E
  // multiplies by 100 first and prints a plain 10.
  isr_sinfo(sink.r(), 17, 0.0, 0.1);
  EXPECT_EQ(sink.text(), "0.10000000000000000555111512312578|10");

  // No format or no output file: nothing.
  sink.r()->info = nullptr;
  EXPECT_EQ(isr_sinfo(sink.r(), 17, 0.0, 0.0), 0);
  // This record gets no buffer and no base values, so the call has to return before it needs them.
  ItemSetReporter bare{};
  bare.info = " (%a)";
  EXPECT_EQ(isr_sinfo(&bare, 17, 0.0, 0.0), 0);
}

TEST(ReportFormat, ItemWeightFormat) {
  Sink sink;
  const InfoCase cases[] = {
      {":%w", ":2.5"},
      {"%g/%m", "2.5/0.5"},
      {"%2m%%", "0.5%"},
      {"%a%5", "%a%5"},
  };
  for (const InfoCase& c : cases) {
    sink.r()->iwf = c.format;
    // Support 5 and weight 2.5 make %m the weight per support, 2.5 / 5 = 0.5. The field %a belongs
    // to the information format and is copied here.
    isr_wgtout(sink.r(), 5, 2.5);
    EXPECT_EQ(sink.text(), c.text) << "format " << c.format;
  }
  sink.r()->iwf = nullptr;
  EXPECT_EQ(isr_wgtout(sink.r(), 5, 2.5), 0);
}

TEST(ReportFormat, LongTextsPassThroughASmallBuffer) {
  // Each round writes ten characters into a buffer of seven, so the buffer must be flushed in the
  // middle of a pattern's text without losing or repeating a character.
  Sink sink(7);
  std::string info;
  for (int i = 0; i < 50; i++) info += "abc%a;";
  // The record keeps only the pointer, so info must be complete here and outlive the call.
  sink.r()->info = info.c_str();
  isr_sinfo(sink.r(), 123456, 0.0, 0.0);
  isr_putc(sink.r(), '\n');
  std::string want;
  for (int i = 0; i < 50; i++) want += "abc123456;";
  EXPECT_EQ(sink.text(), want + "\n");
}

}  // namespace
