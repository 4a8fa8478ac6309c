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
//   index arrays     i2i_qsort ... x2c_heapsort: positions into a key array,
//                    ordered by the keys they designate; only the positions
//                    move.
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
// together with or after b. It must define a consistent order; given one
// that does not, the sorts leave some permutation of the array but never
// reach outside it.
using ArrayCmpFunc = int (*)(const void* a, const void* b, void* data);

// Random function giving a double in [0, 1).
using RandFunc = double (*)();

// Comparator of two index entries themselves (Index = int for the i2c
// family, std::int64_t for l2c and x2c) with the caller's data pointer;
// negative, zero or positive as for ArrayCmpFunc.
template <class Index>
using IndexCmpFunc = int (*)(Index a, Index b, void* data);

// Element codes and their C++ types. lng and dif are the same type here.
#define VSP_ARRAY_ELEMENT_TYPES(X) \
  X(sht, std::int16_t)             \
  X(int, int)                      \
  X(lng, std::int64_t)             \
  X(dif, std::ptrdiff_t)           \
  X(siz, std::size_t)              \
  X(flt, float)                    \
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
int ptr_mrgsort(void** array, std::size_t n, int dir, ArrayCmpFunc cmp, void* data, void** buf);
// Collapses runs of adjacent equal elements to their first element and
// returns the new count. Each dropped element is passed to del (when given)
// at the moment it is dropped, in array order.
std::size_t ptr_unique(void** array, std::size_t n, ArrayCmpFunc cmp, void* data,
                       void (*del)(void* element));
// Index of an element equal to key in the ascending array, or -1.
std::ptrdiff_t ptr_bsearch(const void* key, void* const* array, std::size_t n, ArrayCmpFunc cmp,
                           void* data);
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
void obj_qsort(void* array, std::size_t n, std::size_t size, int dir, ArrayCmpFunc cmp, void* data);
void obj_heapsort(void* array, std::size_t n, std::size_t size, int dir, ArrayCmpFunc cmp,
                  void* data);
std::size_t obj_unique(void* array, std::size_t n, std::size_t size, ArrayCmpFunc cmp, void* data);
std::ptrdiff_t obj_bsearch(const void* key, const void* array, std::size_t n, std::size_t size,
                           ArrayCmpFunc cmp, void* data);
std::size_t obj_bisect(const void* key, const void* array, std::size_t n, std::size_t size,
                       ArrayCmpFunc cmp, void* data);
// Returns the address of the record of rank k after reordering, or null
// with n = 0.
void* obj_quantile(void* array, std::size_t n, std::size_t k, std::size_t size, ArrayCmpFunc cmp,
                   void* data);
// Kernels: the quicksort partitioning of obj_qsort on n >= 2 records; the
// heap sift of obj_heapsort, moving record i down the max-heap on records
// 0..last.
void obj_qrec(void* array, std::size_t n, std::size_t size, ArrayCmpFunc cmp, void* data);
void obj_sift(void* array, std::size_t i, std::size_t last, std::size_t size, ArrayCmpFunc cmp,
              void* data);

// Index arrays: arrays of positions into a separate key array, sorted,
// ranked or searched by the keys that their entries designate (the key of
// entry j is keys[index[j]]). They move index entries only; the key array
// is only read and its length is not passed. Every entry must be a valid
// position in the key array; entries may repeat.
//
// Named index code, 2, key code: index codes i (int), l (int64_t), x
// (ptrdiff_t); key codes i, l, x, z (size_t), f (float), d (double) for
// numeric keys, p for object pointers ordered by an ArrayCmpFunc, c for an
// IndexCmpFunc on the entries themselves. l2d_qsort sorts 64-bit positions
// by double keys.
#define VSP_ARRAY_INDEX_KEYS_OF(X, ic, I) \
  X(ic, I, i, int)                        \
  X(ic, I, l, std::int64_t)               \
  X(ic, I, x, std::ptrdiff_t)             \
  X(ic, I, z, std::size_t)                \
  X(ic, I, f, float)                      \
  X(ic, I, d, double)
#define VSP_ARRAY_INDEX_KEY_PAIRS(X)          \
  VSP_ARRAY_INDEX_KEYS_OF(X, i, int)          \
  VSP_ARRAY_INDEX_KEYS_OF(X, l, std::int64_t) \
  VSP_ARRAY_INDEX_KEYS_OF(X, x, std::ptrdiff_t)
#define VSP_ARRAY_INDEX_TYPES(X) X(i, int) X(l, std::int64_t) X(x, std::ptrdiff_t)

// Numeric keys, shown for i2i; every pair (i2i_qsort, ..., x2d_qsort) has
// the same operations with its own entry and key types.
//
// void i2i_qsort(int* index, size_t n, int dir, const int* keys)
//   Orders index[0..n) so that the keys of its entries ascend (dir >= 0) or
//   descend (dir < 0); quicksort, not stable.
// void i2i_heapsort(int* index, size_t n, int dir, const int* keys)
//   As i2i_qsort, by heapsort.
// int i2i_quantile(int* index, size_t n, size_t k, const int* keys)
//   Reorders the index array so that the entry at k (k < n) has the key of
//   rank k, none before it a greater key and none behind it a smaller one,
//   and returns that key. Returns 0 with n = 0, without reading anything.
// ptrdiff_t i2i_bsearch(int key, const int* index, size_t n, const int* keys)
//   Position in the index array (ascending by key) of an entry whose key
//   equals key, or -1.
// size_t i2i_bisect(int key, const int* index, size_t n, const int* keys)
//   The number of entries whose key is not greater than key (the index
//   array ascending by key).
#define VSP_ARRAY_DECLARE_INDEX_KEY_OPS(ic, I, kc, K)                                      \
  void ic##2##kc##_qsort(I* index, std::size_t n, int dir, const K* keys);                 \
  void ic##2##kc##_heapsort(I* index, std::size_t n, int dir, const K* keys);              \
  K ic##2##kc##_quantile(I* index, std::size_t n, std::size_t k, const K* keys);           \
  std::ptrdiff_t ic##2##kc##_bsearch(K key, const I* index, std::size_t n, const K* keys); \
  std::size_t ic##2##kc##_bisect(K key, const I* index, std::size_t n, const K* keys);

VSP_ARRAY_INDEX_KEY_PAIRS(VSP_ARRAY_DECLARE_INDEX_KEY_OPS)
#undef VSP_ARRAY_DECLARE_INDEX_KEY_OPS

// Pointer keys and index comparators, shown for the i index type; l2p, x2p,
// l2c and x2c take 64-bit entries (and the l2c/x2c comparators 64-bit
// arguments). The object of entry j is ptrs[index[j]]; the pointer array is
// only read. Comparators get the data pointer unchanged.
//
// void i2p_qsort(int* index, size_t n, int dir, void* const* ptrs,
//                ArrayCmpFunc cmp, void* data)
//   Orders index[0..n) so that the objects of its entries ascend (dir >= 0)
//   or descend in the comparator's order; quicksort, not stable.
// void i2p_heapsort(...)  as i2p_qsort, by heapsort.
// ptrdiff_t i2p_bsearch(const void* key, const int* index, size_t n,
//                       void* const* ptrs, ArrayCmpFunc cmp, void* data)
//   Position of an entry whose object compares equal to the key object
//   (the comparator's first argument), or -1; the index array ascending.
// size_t i2p_bisect(...)
//   The number of entries whose object does not compare after the key
//   object; the index array ascending.
// void i2c_qsort(int* index, size_t n, int dir, IndexCmpFunc<int> cmp, void* data)
//   Orders index[0..n) by a comparator that receives the entries
//   themselves; quicksort, not stable.
// void i2c_heapsort(...)  as i2c_qsort, by heapsort.
#define VSP_ARRAY_DECLARE_INDEX_CMP_OPS(ic, I)                                                   \
  void ic##2##p_qsort(I* index, std::size_t n, int dir, void* const* ptrs, ArrayCmpFunc cmp,     \
                      void* data);                                                               \
  void ic##2##p_heapsort(I* index, std::size_t n, int dir, void* const* ptrs, ArrayCmpFunc cmp,  \
                         void* data);                                                            \
  std::ptrdiff_t ic##2##p_bsearch(const void* key, const I* index, std::size_t n,                \
                                  void* const* ptrs, ArrayCmpFunc cmp, void* data);              \
  std::size_t ic##2##p_bisect(const void* key, const I* index, std::size_t n, void* const* ptrs, \
                              ArrayCmpFunc cmp, void* data);                                     \
  void ic##2##c_qsort(I* index, std::size_t n, int dir, IndexCmpFunc<I> cmp, void* data);        \
  void ic##2##c_heapsort(I* index, std::size_t n, int dir, IndexCmpFunc<I> cmp, void* data);

VSP_ARRAY_INDEX_TYPES(VSP_ARRAY_DECLARE_INDEX_CMP_OPS)
#undef VSP_ARRAY_DECLARE_INDEX_CMP_OPS
