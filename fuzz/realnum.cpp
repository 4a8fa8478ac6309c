// Fuzz target: the real-number reader of the option scanners.
//
// The input is one text (a NUL ends it as it ends an argument). The end
// that real_scan reports must be the end of the longest match of the
// decimal grammar (white space, sign, digits with at most one point and at
// least one digit, optional exponent with at least one digit), and the
// value must be what strtod gives for exactly the matched text, with an
// overflow clamped to the largest finite double.
#include "foundation/realnum.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "fuzz/fuzz_util.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Where the longest match of the grammar ends and where the number starts
// (after the white space); end == s when nothing matches.
const char* match_end(const char* s, const char** start) {
  const char* p = s;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  *start = p;
  if (*p == '+' || *p == '-') ++p;
  size_t n = 0;
  while (digit(*p)) ++p, ++n;
  if (*p == '.') {
    ++p;
    while (digit(*p)) ++p, ++n;
  }
  if (n == 0) return s;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (digit(*q)) {
      while (digit(*q)) ++q;
      p = q;
    }
  }
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const std::string text = in.part(0);
  const char* s = text.c_str();
  const char* end = nullptr;
  const double v = real_scan(s, &end);
  FUZZ_CHECK(std::isfinite(v), "real_scan gave a value that is not finite");
  FUZZ_CHECK(real_scan(s, nullptr) == v, "real_scan without end pointer");

  const char* start = nullptr;
  const char* expect = match_end(s, &start);
  FUZZ_CHECK(end == expect, "real_scan ended at offset %td, expected %td", end - s, expect - s);
  if (expect == s) {
    FUZZ_CHECK(v == 0.0, "no number, but the value %g", v);
    return 0;
  }
  const std::string number(start, expect);
  char* send = nullptr;
  double w = std::strtod(number.c_str(), &send);
  FUZZ_CHECK(*send == 0, "strtod reads the matched text %s only up to offset %td", number.c_str(),
             send - number.c_str());
  if (std::isinf(w)) w = std::copysign(DBL_MAX, w);
  FUZZ_CHECK(std::memcmp(&v, &w, sizeof v) == 0, "value %.17g, strtod gives %.17g", v, w);
  return 0;
}
