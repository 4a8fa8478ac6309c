// Reading real numbers in decimal or exponent notation (see realnum.h).
//
// The text is first matched against the decimal grammar here; only a match
// is handed to strtod, which then consumes exactly the matched text. The one
// prefix on which strtod reads further than the grammar is "0x": there the
// number is the single digit 0, so it never reaches strtod.
#include "foundation/realnum.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// White space as strtod skips it in the "C" locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

double real_scan(const char* s, const char** end) {
  const char* p = s;
  while (is_space(*p)) ++p;
  const char* start = p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  const char* mantissa = p;
  size_t digits = 0;
  while (is_digit(*p)) {
    ++p;
    ++digits;
  }
  bool hex_prefix = (digits == 1 && *mantissa == '0' && (*p == 'x' || *p == 'X'));
  if (*p == '.') {
    ++p;
    while (is_digit(*p)) {
      ++p;
      ++digits;
    }
  }
  if (digits == 0) {
    if (end) *end = s;
    return 0.0;
  }
  if (hex_prefix) {
    if (end) *end = p;
    return negative ? -0.0 : 0.0;
  }
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (is_digit(*q)) {
      while (is_digit(*q)) ++q;
      p = q;
    }
  }
  if (end) *end = p;
  double value = std::strtod(start, nullptr);
  if (std::isinf(value)) value = std::copysign(DBL_MAX, value);
  return value;
}
