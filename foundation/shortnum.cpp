// Real numbers written so that they read back (see shortnum.h).
#include "foundation/shortnum.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

const char* snum_format(char* buf, double x) {
  // Seventeen significant digits tell every two doubles apart, so the loop
  // always ends with a text that reads back.
  for (int digits = 6; digits < 17; ++digits) {
    std::snprintf(buf, SnumSize, "%.*g", digits, x);
    if (!std::isfinite(x) || std::strtod(buf, nullptr) == x) return buf;
  }
  std::snprintf(buf, SnumSize, "%.17g", x);
  return buf;
}
