// Array library: in-place operations on caller-owned arrays.
//
// Families:
//   element arrays   one family per element code: sht (16-bit signed), int
//                    (32-bit signed), lng (64-bit signed), dif (pointer
//                    difference), siz (size type, unsigned), flt and dbl
//                    (floating point; -0.0 equals 0.0). Operations are named
//                    code_operation: int_qsort, dbl_bisect.
//   pointer arrays   ptr_: untyped pointers, ordered by an ArrayCmpFunc on
//                    the pointer values; adds a stable merge sort.
//   object arrays    obj_: records of a given byte size, ordered by an
//                    ArrayCmpFunc on their addresses.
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
// void int_move(int* array, size_t off, size_t n, size_t pos)
//   Moves the block array[off..off+n) so that it starts at pos (pos < off)
//   or ends at pos (pos >= off + n); the elements in between shift over.
//   Nothing happens when pos lies inside the block. The caller keeps off + n
//   and pos + 1 within the array. May allocate a buffer of the shorter part
//   (beyond 1024 elements); without memory it still completes.
// void int_select(int* array, size_t n, size_t k, RandFunc rand)
//   Moves min(k, n - 1) randomly drawn elements to the front, in the order
//   drawn, with one call of rand each; nothing with fewer than 2 elements.
// void int_shuffle(int* array, size_t n, RandFunc rand)
//   Shuffles array[0..n) with n - 1 calls of rand.
// ptrdiff_t int_bsearch(int key, const int* array, size_t n)
//   Index of an element equal to key in the ascending array, or -1.
// size_t int_bisect(int key, const int* array, size_t n)
//   Index of the last element equal to key in the ascending array or, when
//   none equals it, the number of elements smaller than key.
// int int_quantile(int* array, size_t n, size_t k)
//   Reorders the array so that the element of rank k (0-based, k < n) stands
//   at k, none before it greater and none behind it smaller, and returns it.
//   Returns 0 with n = 0, without reading the array.
#define VSP_ARRAY_DECLARE_ELEMENT_OPS(c, T)                                 \
  void c##_qsort(T* array, std::size_t n, int dir);                         \
  void c##_heapsort(T* array, std::size_t n, int dir);                      \
  void c##_reverse(T* array, std::size_t n);                                \
  std::size_t c##_unique(T* array, std::size_t n);                          \
  void c##_move(T* array, std::size_t off, std::size_t n, std::size_t pos); \
  void c##_select(T* array, std::size_t n, std::size_t k, RandFunc rand);   \
  void c##_shuffle(T* array, std::size_t n, RandFunc rand);                 \
  std::ptrdiff_t c##_bsearch(T key, const T* array, std::size_t n);         \
  std::size_t c##_bisect(T key, const T* array, std::size_t n);             \
  T c##_quantile(T* array, std::size_t n, std::size_t k);

VSP_ARRAY_ELEMENT_TYPES(VSP_ARRAY_DECLARE_ELEMENT_OPS)
#undef VSP_ARRAY_DECLARE_ELEMENT_OPS

// Pointer arrays: untyped pointers ordered by a comparator that receives the
// pointer values themselves. The operations move pointers only, never what
// they point to. Search and bisection keys are passed as the comparator's
// first argument.

// Moves the block array[off..off+n) so that it starts at pos (pos < off) or
// ends at pos (pos >= off + n); the elements in between shift over. Nothing
// happens when pos lies inside the block. The caller keeps off + n and
// pos + 1 within the array.
void ptr_move(void** array, std::size_t off, std::size_t n, std::size_t pos);
// Moves min(k, n - 1) randomly drawn elements to the front, in the order
// drawn, calling rand once per element; nothing with fewer than 2 elements.
void ptr_select(void** array, std::size_t n, std::size_t k, RandFunc rand);
// Shuffles array[0..n) with n - 1 calls of rand.
void ptr_shuffle(void** array, std::size_t n, RandFunc rand);
void ptr_reverse(void** array, std::size_t n);
// Quicksort; ascending for dir >= 0, else descending. Not stable.
void ptr_qsort(void** array, std::size_t n, int dir, ArrayCmpFunc cmp, void* data);
// Heapsort; as ptr_qsort.
void ptr_heapsort(void** array, std::size_t n, int dir, ArrayCmpFunc cmp, void* data);
// Stable merge sort; equal elements keep their input order ascending and end
// up in reverse input order descending. buf must hold n pointers; given
// none, one is allocated for the call. Returns 0, or -1 (array unchanged)
// when that buffer cannot be allocated.
int ptr_mrgsort(void** array, std::size_t n, int dir, ArrayCmpFunc cmp, void* data,
                void** buf);
// Collapses runs of adjacent equal elements to their first element and
// returns the new count. Each dropped element is passed to del (when given)
// at the moment it is dropped, in array order.
std::size_t ptr_unique(void** array, std::size_t n, ArrayCmpFunc cmp, void* data,
                       void (*del)(void* element));
// Index of an element equal to key in the ascending array, or -1.
std::ptrdiff_t ptr_bsearch(const void* key, void* const* array, std::size_t n,
                           ArrayCmpFunc cmp, void* data);
// Index of the last element equal to key in the ascending array or, when
// none equals it, the number of elements before key.
std::size_t ptr_bisect(const void* key, void* const* array, std::size_t n, ArrayCmpFunc cmp,
                       void* data);
// Reorders the array so that the element of rank k (0-based, k < n) stands
// at k, none before it ordering after it and none behind it before it, and
// returns it. Returns null with n = 0, without reading the array.
void* ptr_quantile(void** array, std::size_t n, std::size_t k, ArrayCmpFunc cmp, void* data);
// Kernels: the quicksort partitioning of ptr_qsort on n >= 2 elements (the
// array ends up ascending); the ascending stable merge sort of ptr_mrgsort
// with its buffer of n pointers.
void ptr_qrec(void** array, std::size_t n, ArrayCmpFunc cmp, void* data);
void mrgsort(void** array, void** buf, std::size_t n, ArrayCmpFunc cmp, void* data);

// Object arrays: n records of `size` bytes each (any size of at least 1),
// copied as bytes and ordered by a comparator that receives the addresses of
// two records. Keys are addresses of key records. Same contracts as the
// pointer family; no merge sort.
void obj_move(void* array, std::size_t off, std::size_t n, std::size_t pos, std::size_t size);
void obj_select(void* array, std::size_t n, std::size_t size, std::size_t k, RandFunc rand);
void obj_shuffle(void* array, std::size_t n, std::size_t size, RandFunc rand);
void obj_reverse(void* array, std::size_t n, std::size_t size);
void obj_qsort(void* array, std::size_t n, std::size_t size, int dir, ArrayCmpFunc cmp,
               void* data);
void obj_heapsort(void* array, std::size_t n, std::size_t size, int dir, ArrayCmpFunc cmp,
                  void* data);
std::size_t obj_unique(void* array, std::size_t n, std::size_t size, ArrayCmpFunc cmp,
                       void* data);
std::ptrdiff_t obj_bsearch(const void* key, const void* array, std::size_t n, std::size_t size,
                           ArrayCmpFunc cmp, void* data);
std::size_t obj_bisect(const void* key, const void* array, std::size_t n, std::size_t size,
                       ArrayCmpFunc cmp, void* data);
// Returns the address of the record of rank k after reordering, or null
// with n = 0.
void* obj_quantile(void* array, std::size_t n, std::size_t k, std::size_t size,
                   ArrayCmpFunc cmp, void* data);
// Kernels: the quicksort partitioning of obj_qsort on n >= 2 records; the
// heap sift of obj_heapsort, moving record i down the max-heap on records
// 0..last.
void obj_qrec(void* array, std::size_t n, std::size_t size, ArrayCmpFunc cmp, void* data);
void obj_sift(void* array, std::size_t i, std::size_t last, std::size_t size, ArrayCmpFunc cmp,
              void* data);
