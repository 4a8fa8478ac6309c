/*
 * Numbers are parsed through one strtol call that advances the caller's cursor, then narrowed by
 * clamping instead of a wrapping cast.
 */
#include "foundation/cmdline.h"

#include <climits>
#include <cstdlib>

long cmd_long(const char*& s) {
  char* end;
  long v = std::strtol(s, &end, 0);
  s = end;
  return v;
}

int cmd_int(const char*& s) {
  const long v = cmd_long(s);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

int abs_clamped(int v) { return v >= 0 ? v : v == INT_MIN ? INT_MAX : -v; }
