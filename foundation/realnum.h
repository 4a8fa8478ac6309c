// Reading real numbers from option text.
//
// Options take real numbers in decimal or exponent notation only: an
// optional sign, digits with at most one decimal point (at least one digit),
// and an optional exponent. The words "nan" and "inf" and hexadecimal floats
// are not numbers, so their letters stay in the text for whatever is read
// next. A value beyond the double range becomes the largest finite double of
// its sign, so a number read here is always finite.
#pragma once

// Reads a real number at the start of `s`, after optional white space, as
// strtod does. Stores in `*end` (if not null) the position right after the
// number, or `s` itself when no number begins there; the result is then 0.0.
// The result is finite; it is +-0.0 or subnormal where the value underflows.
double real_scan(const char* s, const char** end);
