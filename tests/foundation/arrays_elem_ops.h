// Test helpers: one struct per element code that names its family's
// functions, so typed tests can run one table of cases over every family.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/arrays.h"

// Token pasting derives each name from the code c, so int yields intOps, whose qsort calls
// int_qsort. The struct turns a set of free functions into one type, which a typed test can take
// as its parameter. These are not templates, so a family that lacks one of the functions fails to
// compile here.
#define ARRAYS_TEST_OPS(c, Ty)                                                                     \
  struct c##Ops {                                                                                  \
    using T = Ty;                                                                                  \
    static constexpr const char* name = #c;                                                        \
    static void qsort(T* a, std::size_t n, int d) { c##_qsort(a, n, d); }                          \
    static void heapsort(T* a, std::size_t n, int d) { c##_heapsort(a, n, d); }                    \
    static void reverse(T* a, std::size_t n) { c##_reverse(a, n); }                                \
    static std::size_t unique(T* a, std::size_t n) { return c##_unique(a, n); }                    \
    static void move(T* a, std::size_t off, std::size_t n, std::size_t pos) {                      \
      c##_move(a, off, n, pos);                                                                    \
    }                                                                                              \
    static void select(T* a, std::size_t n, std::size_t k, RandFunc r) { c##_select(a, n, k, r); } \
    static void shuffle(T* a, std::size_t n, RandFunc r) { c##_shuffle(a, n, r); }                 \
    static std::ptrdiff_t bsearch(T key, const T* a, std::size_t n) {                              \
      return c##_bsearch(key, a, n);                                                               \
    }                                                                                              \
    static std::size_t bisect(T key, const T* a, std::size_t n) { return c##_bisect(key, a, n); }  \
    static T quantile(T* a, std::size_t n, std::size_t k) { return c##_quantile(a, n, k); }        \
  };
// Expands the macro once per element code in the list, so a code added there gets its struct
// without an edit here. The helper macro is then undefined to keep it out of the files that
// include this header.
VSP_ARRAY_ELEMENT_TYPES(ARRAYS_TEST_OPS)
#undef ARRAYS_TEST_OPS

template <class T>
std::vector<T> as(const std::vector<int>& v) {
  // The range constructor converts element by element, so T must be constructible from int.
  return std::vector<T>(v.begin(), v.end());
}
