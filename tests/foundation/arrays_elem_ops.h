// Test helpers: one struct per element code that names its family's
// functions, so typed tests can run one table of cases over every family.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/arrays.h"

#define ARRAYS_TEST_OPS(c, Ty)                                                      \
  struct c##Ops {                                                                   \
    using T = Ty;                                                                   \
    static constexpr const char* name = #c;                                         \
    static void qsort(T* a, std::size_t n, int d) { c##_qsort(a, n, d); }           \
    static void heapsort(T* a, std::size_t n, int d) { c##_heapsort(a, n, d); }     \
    static void reverse(T* a, std::size_t n) { c##_reverse(a, n); }                 \
    static std::size_t unique(T* a, std::size_t n) { return c##_unique(a, n); }     \
  };
VSP_ARRAY_ELEMENT_TYPES(ARRAYS_TEST_OPS)
#undef ARRAYS_TEST_OPS

template <class T>
std::vector<T> as(const std::vector<int>& v) {
  return std::vector<T>(v.begin(), v.end());
}
