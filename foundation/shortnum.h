// Real numbers written so that they read back: the form of printf's "%g",
// with as many significant digits as the value needs, at least six.
//
// A value that "%g" shows exactly keeps that very text (5, 0.5, 1e-08,
// 1e+300, 100000); any other gets the fewest digits beyond six that read
// back as the same double (5.80000000001, -0.12345678901), at most 17.
#pragma once

#include <cstddef>

// Room for every text snum_format writes, its NUL included.
inline constexpr size_t SnumSize = 32;

// Writes x into buf (SnumSize bytes) and returns buf. Infinity and NaN are
// written as "%g" writes them.
const char* snum_format(char* buf, double x);
