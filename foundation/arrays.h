// Array library: in-place operations on caller-owned arrays.
//
// Families:
//   element arrays   one family per element code: sht (16-bit signed), int
//                    (32-bit signed), lng (64-bit signed), dif (pointer
//                    difference), siz (size type, unsigned), flt and dbl
//                    (floating point; -0.0 equals 0.0). Operations are named
//                    code_operation: int_qsort, dbl_bisect.
//
// Invariants every operation relies on:
//   - An array is a contiguous run of n elements owned by the caller; the
//     operations work on its first n elements and allocate nothing unless
//     stated otherwise.
//   - Floating-point arrays hold no NaN.
//   - A direction of 0 or more means ascending, below 0 descending; a
//     descending sort is the ascending one followed by a reversal.
//   - The sorts are not stable. The order in which they leave equal keys is
//     fixed by their algorithm and other modules depend on it.
//   - Nothing is kept between calls: different arrays may be worked on by
//     several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

// Comparator of two array elements (or a key and an element) with the
// caller's data pointer: negative, zero or positive when a orders before,
// together with or after b. It must define a consistent order.
using ArrayCmpFunc = int (*)(const void* a, const void* b, void* data);

// Random function giving a double in [0, 1).
using RandFunc = double (*)();

// Comparator of two index entries themselves (Index = int for the i2c
// family, std::int64_t for l2c and x2c) with the caller's data pointer;
// negative, zero or positive as for ArrayCmpFunc.
template <class Index>
using IndexCmpFunc = int (*)(Index a, Index b, void* data);

// Element codes and their C++ types. lng and dif are the same type here.
#define VSP_ARRAY_ELEMENT_TYPES(X)                                          \
  X(sht, std::int16_t)                                                      \
  X(int, int)                                                               \
  X(lng, std::int64_t)                                                      \
  X(dif, std::ptrdiff_t)                                                    \
  X(siz, std::size_t)                                                       \
  X(flt, float)                                                             \
  X(dbl, double)

// Element families, shown for int; every code has the same operations
// (sht_qsort, ..., dbl_qsort).
//
// void int_qsort(int* array, size_t n, int dir)
//   Sorts array[0..n) by quicksort, ascending for dir >= 0, else descending.
// void int_heapsort(int* array, size_t n, int dir)
//   As int_qsort, by heapsort.
// void int_reverse(int* array, size_t n)
//   Reverses the order of array[0..n).
// size_t int_unique(int* array, size_t n)
//   Collapses every run of adjacent equal elements to its first element and
//   returns the new count; elements from that count on keep former values.
#define VSP_ARRAY_DECLARE_ELEMENT_OPS(c, T)                                 \
  void c##_qsort(T* array, std::size_t n, int dir);                         \
  void c##_heapsort(T* array, std::size_t n, int dir);                      \
  void c##_reverse(T* array, std::size_t n);                                \
  std::size_t c##_unique(T* array, std::size_t n);

VSP_ARRAY_ELEMENT_TYPES(VSP_ARRAY_DECLARE_ELEMENT_OPS)
#undef VSP_ARRAY_DECLARE_ELEMENT_OPS
