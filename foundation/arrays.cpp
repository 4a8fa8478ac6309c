// Element array families: every member is a thin wrapper around the shared
// kernels of arrays_kernels.h instantiated for its element type, so each
// compares its elements directly, without a comparator call.
//
// The dif family shares the lng kernels: the pointer-difference type is the
// 64-bit signed type on this platform.
#include "foundation/arrays.h"

#include <type_traits>

#include "foundation/arrays_kernels.h"

using vsp_arrays::ElemOrder;

// Two macros generate nearly all the functions: the first gives all seven codes reversal, unique,
// selection, shuffle and searches, the second gives six of them sorts, block move and rank
// selection. The dif versions of that second set are written by hand at the end and pass their
// arrays to the lng code, so both types must be identical. A quicksort here runs in fixed order:
// partitioning kernel, insertion pass, then a reversal when dir is negative. No state outlives a
// call, and the caller's array is changed in place.
static_assert(std::is_same_v<std::int64_t, std::ptrdiff_t>,
              "the dif family forwards to the lng family");

// The members with kernels of their own (dif forwards to lng).
#define OWN_KERNEL_TYPES(X) \
  X(sht, std::int16_t)      \
  X(int, int)               \
  X(lng, std::int64_t)      \
  X(siz, std::size_t)       \
  X(flt, float)             \
  X(dbl, double)

// The searches never write; they read through the same policy as the sorts.
#define DEFINE_SHARED_OPS(c, T)                                                    \
  void c##_reverse(T* array, std::size_t n) {                                      \
    ElemOrder<T> p{array};                                                         \
    vsp_arrays::reverse(p, n);                                                     \
  }                                                                                \
  std::size_t c##_unique(T* array, std::size_t n) {                                \
    ElemOrder<T> p{array};                                                         \
    return vsp_arrays::unique(p, n);                                               \
  }                                                                                \
  void c##_select(T* array, std::size_t n, std::size_t k, RandFunc rand) {         \
    ElemOrder<T> p{array};                                                         \
    vsp_arrays::select(p, n, k, rand);                                             \
  }                                                                                \
  void c##_shuffle(T* array, std::size_t n, RandFunc rand) {                       \
    if (n < 2) return;                                                             \
    c##_select(array, n, n - 1, rand);                                             \
  }                                                                                \
  std::ptrdiff_t c##_bsearch(T key, const T* array, std::size_t n) {               \
    return vsp_arrays::bsearch(ElemOrder<T>{const_cast<T*>(array)}, key, n);       \
  }                                                                                \
  std::size_t c##_bisect(T key, const T* array, std::size_t n) {                   \
    return vsp_arrays::bisect<false>(ElemOrder<T>{const_cast<T*>(array)}, key, n); \
  }

// The bisect generated here returns the last equal position: in {1, 3, 3, 5}, key 3 gives 2, while
// the absent key 4 gives 3. The result can equal n, so callers must check it before reading that
// element.
VSP_ARRAY_ELEMENT_TYPES(DEFINE_SHARED_OPS)

#define DEFINE_KERNEL_OPS(c, T)                                                                  \
  static void c##_qrec(T* array, std::size_t n) { vsp_arrays::qrec(ElemOrder<T>{array}, 0, n); } \
  void c##_qsort(T* array, std::size_t n, int dir) {                                             \
    if (n < 2) return;                                                                           \
    c##_qrec(array, n);                                                                          \
    ElemOrder<T> p{array};                                                                       \
    vsp_arrays::insertion_pass(p, n);                                                            \
    if (dir < 0) c##_reverse(array, n);                                                          \
  }                                                                                              \
  void c##_heapsort(T* array, std::size_t n, int dir) {                                          \
    if (n < 2) return;                                                                           \
    ElemOrder<T> p{array};                                                                       \
    vsp_arrays::heapsort(p, n);                                                                  \
    if (dir < 0) c##_reverse(array, n);                                                          \
  }                                                                                              \
  void c##_move(T* array, std::size_t off, std::size_t n, std::size_t pos) {                     \
    vsp_arrays::move(array, off, n, pos);                                                        \
  }                                                                                              \
  T c##_quantile(T* array, std::size_t n, std::size_t k) {                                       \
    if (n == 0) return T{};                                                                      \
    vsp_arrays::select_rank(ElemOrder<T>{array}, n, k);                                          \
    return array[k];                                                                             \
  }

OWN_KERNEL_TYPES(DEFINE_KERNEL_OPS)

void dif_qsort(std::ptrdiff_t* array, std::size_t n, int dir) {
  // The kernel needs two elements: with n = 0 its last position n - 1 would wrap, and with n = 1
  // its left scan would step past the element.
  if (n < 2) return;
  // Partitioning alone already sorts: {3, 1, 2} becomes {2, 1, 3} by the end swap, splits around
  // 2, and the left pair is then swapped to give {1, 2, 3}.
  lng_qrec(array, n);
  // insertion_pass takes its policy by non-const reference, so it needs a named object.
  ElemOrder<std::ptrdiff_t> p{array};
  // Must follow the kernel: this scan has no lower bound test for plain elements and relies on a
  // smallest element at position 0. Run on {2, 1} directly, it would swap and then read before the
  // array.
  vsp_arrays::insertion_pass(p, n);
  if (dir < 0) dif_reverse(array, n);
}

// The n < 2 check in lng_heapsort is needed here too, because the kernel's n - 2 would wrap for a
// single element.
void dif_heapsort(std::ptrdiff_t* array, std::size_t n, int dir) { lng_heapsort(array, n, dir); }

// With {10, 20, 30, 40, 50}, off 1 and n 2, pos 3 gives {10, 40, 20, 30, 50} and pos 0 gives {20,
// 30, 10, 40, 50}.
void dif_move(std::ptrdiff_t* array, std::size_t off, std::size_t n, std::size_t pos) {
  lng_move(array, off, n, pos);
}

// k is not checked against n, so k >= n on a non-empty array reads past the end. For {5, 1, 4} and
// k = 1 the array becomes {1, 4, 5} and 4 is returned.
std::ptrdiff_t dif_quantile(std::ptrdiff_t* array, std::size_t n, std::size_t k) {
  return lng_quantile(array, n, k);
}
