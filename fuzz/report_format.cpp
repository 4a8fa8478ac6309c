// Fuzz target: the reporter's information and item weight formats, the
// rule and extended-rule information formats, and its integer and number
// formatters, with random formats, precisions and values, writing through
// an output buffer of random size.
//
// Input: the information format and the item weight format, each ended by
// a NUL; then the buffer size, the pattern size, the support, the base
// support, the weight, the base weight, the evaluation, the range of the
// preformatted integers, a byte whose bits 0 to 7 make the next eight
// counts one signed byte each instead of an int (so that equal, zero and
// negative counts are frequent), the body and head supports of a rule and
// the six counts of an extended rule; then (precision, value) pairs and
// integers, each written on its own.
//
// Checks: every formatter returns the number of characters it wrote; the
// format texts are those of the format language walked here (conversions
// written as the formatters write them, unknown letters and a "%" at the
// end copied raw), the information format also read as rule and as
// extended-rule information; integers are plain decimal; a number with
// precision 12 or more is "%.*g"; one with a smaller precision has the
// written form (plain or exponent) and is within half a unit of its last
// significant digit.
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "engine/report.h"
#include "fuzz/fuzz_util.h"

namespace {

// A reporter record with just what the formatters read, over an output
// buffer of exactly `bufsize` bytes that flushes into `out`.
struct FormatReporter {
  ItemSetReporter r{};
  std::string out;
  std::vector<char*> ints;
  int supps[1];
  double wgts[1];
  char* buf;

  explicit FormatReporter(size_t bufsize) {
    buf = new char[bufsize];
    r.buf = r.next = buf;
    r.end = buf + bufsize;
    r.file = output_stream(&out);
    r.supps = supps;
    r.wgts = wgts;
    supps[0] = 1;
    wgts[0] = 1.0;
  }
  ~FormatReporter() {
    std::fclose(r.file);
    delete[] buf;
    for (char* t : ints) delete[] t;
  }
  FormatReporter(const FormatReporter&) = delete;
  FormatReporter& operator=(const FormatReporter&) = delete;

  // Preformatted texts of lo..hi, as the reporter's table holds them.
  void prefmt(int lo, int hi) {
    for (int v = lo; v <= hi; ++v) {
      const std::string t = std::to_string(v);
      char* c = new char[t.size() + 1];
      std::memcpy(c, t.c_str(), t.size() + 1);
      ints.push_back(c);
    }
    r.ints = ints.data();
    r.imin = lo;
    r.imax = hi;
  }

  // Everything written so far, taken out.
  std::string take() {
    isr_flush(&r);
    std::fflush(r.file);
    std::string s;
    s.swap(out);
    return s;
  }
};

// The text that isr_numout writes for one number, from a reporter of its own.
std::string num_text(int prec, double x) {
  static FormatReporter fr(1 << 16);
  const int n = isr_numout(&fr.r, prec, x);
  std::string t = fr.take();
  FUZZ_CHECK(n == static_cast<int>(t.size()), "isr_numout(%d, %.17g) gave %d for \"%s\"", prec, x,
             n, t.c_str());
  return t;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The properties of the text of a number; see the top of the file.
void check_number(int prec, double x, const std::string& t) {
  const int p = std::clamp(prec, 0, 32);
  const char* s = t.c_str();
  if (std::isnan(x)) {
    FUZZ_CHECK(t == "nan", "NaN written as \"%s\"", s);
    return;
  }
  const bool neg = x < 0;
  FUZZ_CHECK(neg == (t[0] == '-'), "sign of %.17g in \"%s\"", x, s);
  const char* u = s + neg;
  const double a = std::fabs(x);
  if (a > DBL_MAX) {
    FUZZ_CHECK(std::strcmp(u, "inf") == 0, "infinity written as \"%s\"", s);
    return;
  }
  if (a < DBL_MIN) {
    FUZZ_CHECK(std::strcmp(u, "0") == 0, "%.17g written as \"%s\"", x, s);
    return;
  }
  if (p >= 12) {
    char ref[64];
    std::snprintf(ref, sizeof ref, "%.*g", p, x);
    FUZZ_CHECK(t == ref, "%.17g with precision %d written as \"%s\", %%.*g gives \"%s\"", x, p, s,
               ref);
    return;
  }
  // Shape: integer digits (one of 1..9 in exponent form, no leading zero),
  // a fraction without trailing zeros, an exponent of at least two digits.
  const char* q = u;
  while (digit(*q)) ++q;
  const size_t nint = q - u;
  FUZZ_CHECK(nint >= 1 && (nint == 1 || u[0] != '0'), "integer digits of \"%s\"", s);
  if (*q == '.') {
    const char* f = ++q;
    while (digit(*q)) ++q;
    FUZZ_CHECK(q > f && q[-1] != '0', "fraction digits of \"%s\"", s);
  }
  bool has_exp = false;
  if (*q == 'e') {
    has_exp = true;
    ++q;
    FUZZ_CHECK(*q == '+' || *q == '-', "exponent sign of \"%s\"", s);
    const char* d = ++q;
    while (digit(*q)) ++q;
    FUZZ_CHECK(q - d >= 2 && (q - d == 2 || *d != '0') && u[0] != '0' && nint == 1,
               "exponent of \"%s\"", s);
  }
  FUZZ_CHECK(*q == 0, "stray characters in \"%s\"", s);

  // Value: within half a unit of the last significant digit.
  const double y = std::strtod(u, nullptr);
  if (p >= 1 || a >= 1) {
    const double tol = 0.5 * std::pow(10.0, 1 - std::max(p, 1)) * (1 + 1e-9);
    if (std::isinf(y))  // rounded up beyond the largest double
      FUZZ_CHECK(static_cast<long double>(a) * (1 + tol) >= DBL_MAX,
                 "%.17g with precision %d written as \"%s\"", x, p, s);
    else
      FUZZ_CHECK(std::fabs(y - a) <= tol * a, "%.17g with precision %d written as \"%s\"", x, p, s);
  } else {
    FUZZ_CHECK(std::fabs(y - a) <= a, "%.17g with precision 0 written as \"%s\"", x, s);
  }
  // Form: chosen on the value before rounding; a rounding carry past the
  // allowed integer digits writes the exponent form.
  const bool plain_range = (a >= 0.001 && a < std::pow(10.0, p)) || (p == 0 && a >= 1 && a < 10);
  const double carry_limit = std::pow(10.0, std::max(p, 1));
  FUZZ_CHECK(has_exp == (!plain_range || y >= carry_limit),
             "form of %.17g with precision %d: \"%s\"", x, p, s);
}

// A format walked by its rules: text is copied; "%" with an optional one- or
// two-digit precision (default 6, at most 32) is handed to `conv` with its
// letter, which appends the conversion and returns false for an unknown
// letter (then the sequence is copied as it stands); a "%" sequence that the
// format ends in is copied too.
template <class Conv>
std::string walk_format(const char* fmt, Conv conv) {
  std::string t;
  for (const char* p = fmt; *p;) {
    if (*p != '%') {
      t += *p++;
      continue;
    }
    const char* start = p++;
    int prec = 6;
    if (digit(*p)) {
      prec = *p++ - '0';
      if (digit(*p)) prec = prec * 10 + (*p++ - '0');
      prec = std::min(prec, 32);
    }
    if (!*p) {
      t.append(start, p);
      break;
    }
    const char letter = *p++;
    if (letter == '%')
      t += '%';
    else if (!conv(t, letter, prec))
      t.append(start, p);
  }
  return t;
}

// The information format walked by its rules.
std::string expected_info(const ItemSetReporter& r, const char* fmt, int supp, double wgt,
                          double eval) {
  const int smax = r.supps[0] > 0 ? r.supps[0] : 1;
  const double wmax = r.wgts[0] > 0 ? r.wgts[0] : 1.0;
  const double s = supp, sm = smax;
  return walk_format(fmt, [&](std::string& t, char letter, int prec) {
    switch (letter) {
      case 'i':
        t += std::to_string(r.cnt);
        return true;
      case 'a':
      case 'd':
        t += std::to_string(supp);
        return true;
      case 'q':
      case 'Q':
        t += std::to_string(smax);
        return true;
      case 's':
      case 'x':
        t += num_text(prec, s / sm);
        return true;
      case 'S':
      case 'X':
        t += num_text(prec, 100 * s / sm);
        return true;
      case 'w':
        t += num_text(prec, wgt);
        return true;
      case 'W':
        t += num_text(prec, 100 * wgt);
        return true;
      case 'r':
        t += num_text(prec, wgt / wmax);
        return true;
      case 'R':
        t += num_text(prec, 100 * wgt / wmax);
        return true;
      case 'z':
        t += num_text(prec, sm * wgt);
        return true;
      case 'e':
      case 'p':
        t += num_text(prec, eval);
        return true;
      case 'E':
      case 'P':
        t += num_text(prec, 100 * eval);
        return true;
      default:
        return false;
    }
  });
}

// The rule information format walked by its rules: s the rule's support,
// b its body's, h its head's; upper case letters are percentages.
std::string expected_rinfo(const ItemSetReporter& r, const char* fmt, int supp, int body, int hsupp,
                           double eval) {
  const int smax = r.supps[0] > 0 ? r.supps[0] : 1;
  const double s = supp, b = body, h = hsupp, sm = smax;
  return walk_format(fmt, [&](std::string& t, char letter, int prec) {
    switch (letter) {
      case 'a':
        t += std::to_string(supp);
        return true;
      case 'b':
        t += std::to_string(body);
        return true;
      case 'h':
        t += std::to_string(hsupp);
        return true;
      case 'Q':
        t += std::to_string(smax);
        return true;
      case 'i':
        t += std::to_string(r.cnt);
        return true;
      case 'e':
        t += num_text(prec, eval);
        return true;
      case 'E':
        t += num_text(prec, 100 * eval);
        return true;
      case 's':
        t += num_text(prec, s / sm);
        return true;
      case 'S':
        t += num_text(prec, 100 * s / sm);
        return true;
      case 'x':
        t += num_text(prec, b / sm);
        return true;
      case 'X':
        t += num_text(prec, 100 * b / sm);
        return true;
      case 'y':
        t += num_text(prec, h / sm);
        return true;
      case 'Y':
        t += num_text(prec, 100 * h / sm);
        return true;
      case 'c':
        t += num_text(prec, body > 0 ? s / b : 0);
        return true;
      case 'C':
        t += num_text(prec, body > 0 ? 100 * s / b : 0);
        return true;
      case 'l':
        t += num_text(prec, body > 0 && hsupp > 0 ? (s * sm) / (b * h) : 0);
        return true;
      case 'L':
        t += num_text(prec, body > 0 && hsupp > 0 ? 100 * (s * sm) / (b * h) : 0);
        return true;
      default:
        return false;
    }
  });
}

// The extended rule information format walked by its rules, for the
// counts a..f; upper case letters of quotients are percentages.
std::string expected_xinfo(const ItemSetReporter& r, const char* fmt, const int (&v)[6]) {
  const int smax = r.supps[0] > 0 ? r.supps[0] : 1;
  const long long a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5];
  const double sm = smax;
  // A quotient of counts, or 0 where the table leaves it undefined.
  auto q = [&](bool percent, long long x, double y, bool defined) {
    if (!defined) return 0.0;
    return (percent ? 100 * static_cast<double>(x) : static_cast<double>(x)) / y;
  };
  return walk_format(fmt, [&](std::string& t, char letter, int prec) {
    const bool pc = letter >= 'A' && letter <= 'Z';
    const double B = static_cast<double>(b);
    switch (letter) {
      case 'a':
        t += std::to_string(a);
        return true;
      case 'b':
        t += std::to_string(b);
        return true;
      case 'h':
        t += std::to_string(c);
        return true;
      case 'A':
        t += std::to_string(d);
        return true;
      case 'H':
        t += std::to_string(e);
        return true;
      case 'B':
        t += std::to_string(f);
        return true;
      case 'o':
        t += std::to_string(a - f);
        return true;
      case 'O':
        t += std::to_string(d - f);
        return true;
      case 'Q':
        t += std::to_string(smax);
        return true;
      case 'i':
        t += std::to_string(r.cnt + 2LL);
        return true;
      case 'c':
      case 'C':
        t += num_text(prec, q(pc, a, B, b > 0));
        return true;
      case 'd':
      case 'D':
        t += num_text(prec, q(pc, b - a, B, b > 0));
        return true;
      case 'f':
      case 'F':
        t += num_text(prec, q(pc, d, B, b > 0));
        return true;
      case 'g':
      case 'G':
        t += num_text(prec, q(pc, b - d, B, b > 0));
        return true;
      case 'j':
      case 'J':
        t += num_text(prec, q(pc, a - f, B, b > 0));
        return true;
      case 'k':
      case 'K':
        t += num_text(prec, q(pc, d - f, B, b > 0));
        return true;
      case 'l':
      case 'L': {
        const double num = static_cast<double>(a) * sm;
        const double den = B * static_cast<double>(c);
        t += num_text(prec, b > 0 && c > 0 ? (pc ? 100 * num : num) / den : 0);
        return true;
      }
      case 'm':
      case 'M':
        t += num_text(prec, q(pc, a - f, static_cast<double>(b - d), b != d));
        return true;
      case 'n':
      case 'N':
        t += num_text(prec, q(pc, d - f, static_cast<double>(b - a), a != b));
        return true;
      case 's':
      case 'S':
        t += num_text(prec, q(pc, a, sm, true));
        return true;
      case 't':
      case 'T':
        t += num_text(prec, q(pc, d, sm, true));
        return true;
      case 'u':
      case 'U':
        t += num_text(prec, q(pc, a - f, sm, true));
        return true;
      case 'v':
      case 'V':
        t += num_text(prec, q(pc, d - f, sm, true));
        return true;
      case 'w':
      case 'W':
        t += num_text(prec, q(pc, f, sm, true));
        return true;
      case 'x':
      case 'X':
        t += num_text(prec, q(pc, b, sm, true));
        return true;
      case 'y':
      case 'Y':
        t += num_text(prec, q(pc, c, sm, true));
        return true;
      case 'z':
      case 'Z':
        t += num_text(prec, q(pc, e, sm, true));
        return true;
      default:
        return false;
    }
  });
}

// The item weight format walked by its rules.
std::string expected_wgt(const char* fmt, int supp, double wgt) {
  return walk_format(fmt, [&](std::string& t, char letter, int prec) {
    switch (letter) {
      case 'g':
      case 'w':
        t += num_text(prec, wgt);
        return true;
      case 'm':
        t += num_text(prec, wgt / supp);
        return true;
      default:
        return false;
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const std::string info = in.part(0, 512);
  const std::string iwf = in.part(0, 512);
  FormatReporter fr(1 + in.byte());
  ItemSetReporter& r = fr.r;
  r.cnt = in.byte();
  const int supp = in.value<int>();
  r.supps[0] = in.value<int>();
  const double wgt = in.value<double>();
  r.wgts[0] = in.value<double>();
  const double eval = in.value<double>();
  const int lo = in.byte(), hi = lo + in.byte() - 128;
  if (hi >= lo) fr.prefmt(lo, hi);
  const uint8_t small = in.byte();
  int bit = 0;
  auto count = [&] {
    return (small >> bit++ & 1) ? static_cast<signed char>(in.byte()) : in.value<int>();
  };
  const int body = count();
  const int hsupp = count();
  int counts[6];
  for (int& c : counts) c = count();

  r.info = info.c_str();
  const int n = isr_sinfo(&r, supp, wgt, eval);
  std::string t = fr.take();
  FUZZ_CHECK(n == static_cast<int>(t.size()), "isr_sinfo gave %d for %zu characters", n, t.size());
  const std::string want = expected_info(r, r.info, supp, wgt, eval);
  FUZZ_CHECK(t == want, "information format \"%s\" wrote \"%s\", expected \"%s\"", r.info,
             t.c_str(), want.c_str());

  const int k = isr_rinfo(&r, supp, body, hsupp, eval);
  t = fr.take();
  FUZZ_CHECK(k == static_cast<int>(t.size()), "isr_rinfo gave %d for %zu characters", k, t.size());
  const std::string rwant = expected_rinfo(r, r.info, supp, body, hsupp, eval);
  FUZZ_CHECK(t == rwant, "rule information format \"%s\" wrote \"%s\", expected \"%s\"", r.info,
             t.c_str(), rwant.c_str());

  const int x = isr_xinfo(&r, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]);
  t = fr.take();
  FUZZ_CHECK(x == static_cast<int>(t.size()), "isr_xinfo gave %d for %zu characters", x, t.size());
  const std::string xwant = expected_xinfo(r, r.info, counts);
  FUZZ_CHECK(t == xwant, "extended rule information format \"%s\" wrote \"%s\", expected \"%s\"",
             r.info, t.c_str(), xwant.c_str());

  r.iwf = iwf.c_str();
  const int m = isr_wgtout(&r, supp, wgt);
  t = fr.take();
  FUZZ_CHECK(m == static_cast<int>(t.size()), "isr_wgtout gave %d for %zu characters", m, t.size());
  const std::string wwant = expected_wgt(r.iwf, supp, wgt);
  FUZZ_CHECK(t == wwant, "item weight format \"%s\" wrote \"%s\", expected \"%s\"", r.iwf,
             t.c_str(), wwant.c_str());

  // Formats are written only with an output file.
  FILE* file = r.file;
  r.file = nullptr;
  FUZZ_CHECK(
      isr_sinfo(&r, supp, wgt, eval) == 0 && isr_wgtout(&r, supp, wgt) == 0 &&
          isr_rinfo(&r, supp, body, hsupp, eval) == 0 &&
          isr_xinfo(&r, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]) == 0 &&
          r.next == r.buf,
      "a format was written without an output file");
  r.file = file;

  while (in.n > 0) {
    const int prec = static_cast<signed char>(in.byte());
    const double x = in.value<double>();
    const int k = isr_numout(&r, prec, x);
    t = fr.take();
    FUZZ_CHECK(k == static_cast<int>(t.size()), "isr_numout gave %d for \"%s\"", k, t.c_str());
    check_number(prec, x, t);
    const long long v = in.value<long long>();
    const int j = isr_intout(&r, v);
    t = fr.take();
    FUZZ_CHECK(j == static_cast<int>(t.size()) && t == std::to_string(v),
               "isr_intout(%lld) wrote \"%s\"", v, t.c_str());
  }
  return 0;
}
