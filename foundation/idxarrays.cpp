// Index array families over the shared kernels.
//
// An index array holds positions into a key array (numeric keys, object
// pointers, or nothing but the entries for the comparator families); every
// comparison reads the key through the entry and every move moves entries,
// never keys. The pointer-difference type is the 64-bit signed type here,
// so the x sorts and quantiles forward to their l twins; the searches exist
// once per pair.
#include <type_traits>

#include "foundation/arrays.h"
#include "foundation/arrays_kernels.h"

using vsp_arrays::IdxCmpOrder;
using vsp_arrays::IdxKeyOrder;
using vsp_arrays::IdxPtrOrder;

// The x sorts hand their index and key pointers to the l functions without a cast, so the two
// names must be the same type, not merely types of equal width. Where one is long and the other
// long long, the pointers would not convert even though both hold 64 bits, and this assertion
// stops the build with a clear message.
static_assert(std::is_same_v<std::int64_t, std::ptrdiff_t>,
              "the x index and key types forward to the l ones");

// ---------------------------------------------------------------------------
// Numeric keys

// The pairs with kernels of their own.
#define OWN_KEYS_OF(X, ic, I) \
  X(ic, I, i, int)            \
  X(ic, I, l, std::int64_t)   \
  X(ic, I, z, std::size_t)    \
  X(ic, I, f, float)          \
  X(ic, I, d, double)
// Two index types times five key types give ten pairs; X receives index letter, index type, key
// letter and key type, so the row for int over double yields the i2d functions. A new row in
// OWN_KEYS_OF serves i and l at once, but an x index still needs its own forwarding row. A pair
// listed in both tables would be defined twice. The z keys cannot share the l sorts: they are
// unsigned, and 2^63 read as a 64-bit signed value would sort below 0.
#define OWN_KEY_PAIRS(X) OWN_KEYS_OF(X, i, int) OWN_KEYS_OF(X, l, std::int64_t)

// The pairs whose sorts and quantile forward: (pair, twin).
#define FORWARDED_KEY_PAIRS(X)                  \
  X(i, int, x, std::ptrdiff_t, i, l)            \
  X(l, std::int64_t, x, std::ptrdiff_t, l, l)   \
  X(x, std::ptrdiff_t, i, int, l, i)            \
  X(x, std::ptrdiff_t, l, std::int64_t, l, l)   \
  X(x, std::ptrdiff_t, x, std::ptrdiff_t, l, l) \
  X(x, std::ptrdiff_t, z, std::size_t, l, z)    \
  X(x, std::ptrdiff_t, f, float, l, f)          \
  X(x, std::ptrdiff_t, d, double, l, d)

// Both sorts order ascending first and reverse afterwards when dir is negative, so dir 0 counts as
// ascending and a reversal also flips runs of equal keys. In the quicksort, insertion_pass must
// follow qrec and precede the reversal. With keys {5, 2, 9} and index {0, 1, 2}, dir 1 gives {1,
// 0, 2} and dir -1 gives {2, 0, 1}. The quantile needs k < n, since it reads index[k] unchecked; k
// = 1 gives keys[0] = 5 here. It rearranges the index array without promising a full sort, and an
// empty array yields a zero key.
#define DEFINE_OWN_KEY_SORTS(ic, I, kc, K)                                        \
  static void ic##2##kc##_qrec(I* index, std::size_t n, const K* keys) {          \
    vsp_arrays::qrec(IdxKeyOrder<I, K>{index, keys}, 0, n);                       \
  }                                                                               \
  void ic##2##kc##_qsort(I* index, std::size_t n, int dir, const K* keys) {       \
    if (n < 2) return;                                                            \
    ic##2##kc##_qrec(index, n, keys);                                             \
    IdxKeyOrder<I, K> p{index, keys};                                             \
    vsp_arrays::insertion_pass(p, n);                                             \
    if (dir < 0) vsp_arrays::reverse(p, n);                                       \
  }                                                                               \
  void ic##2##kc##_heapsort(I* index, std::size_t n, int dir, const K* keys) {    \
    if (n < 2) return;                                                            \
    IdxKeyOrder<I, K> p{index, keys};                                             \
    vsp_arrays::heapsort(p, n);                                                   \
    if (dir < 0) vsp_arrays::reverse(p, n);                                       \
  }                                                                               \
  K ic##2##kc##_quantile(I* index, std::size_t n, std::size_t k, const K* keys) { \
    if (n == 0) return K{};                                                       \
    vsp_arrays::select_rank(IdxKeyOrder<I, K>{index, keys}, n, k);                \
    return keys[index[k]];                                                        \
  }

// Each expansion also creates a file-local qrec helper, while the forwarders that follow call only
// the public sorts and quantile of their twin. The early returns for short arrays, the handling of
// dir and the limits on k therefore live in these ten sets alone, and a change here reaches the x
// families too.
OWN_KEY_PAIRS(DEFINE_OWN_KEY_SORTS)

#define DEFINE_FORWARDED_KEY_SORTS(ic, I, kc, K, tic, tkc)                        \
  void ic##2##kc##_qsort(I* index, std::size_t n, int dir, const K* keys) {       \
    tic##2##tkc##_qsort(index, n, dir, keys);                                     \
  }                                                                               \
  void ic##2##kc##_heapsort(I* index, std::size_t n, int dir, const K* keys) {    \
    tic##2##tkc##_heapsort(index, n, dir, keys);                                  \
  }                                                                               \
  K ic##2##kc##_quantile(I* index, std::size_t n, std::size_t k, const K* keys) { \
    return tic##2##tkc##_quantile(index, n, k, keys);                             \
  }

FORWARDED_KEY_PAIRS(DEFINE_FORWARDED_KEY_SORTS)

// The searches never write; they read through the same policy as the sorts.
#define DEFINE_KEY_SEARCHES(ic, I, kc, K)                                                    \
  std::ptrdiff_t ic##2##kc##_bsearch(K key, const I* index, std::size_t n, const K* keys) {  \
    return vsp_arrays::bsearch(IdxKeyOrder<I, K>{const_cast<I*>(index), keys}, key, n);      \
  }                                                                                          \
  std::size_t ic##2##kc##_bisect(K key, const I* index, std::size_t n, const K* keys) {      \
    return vsp_arrays::bisect<true>(IdxKeyOrder<I, K>{const_cast<I*>(index), keys}, key, n); \
  }

VSP_ARRAY_INDEX_KEY_PAIRS(DEFINE_KEY_SEARCHES)

// ---------------------------------------------------------------------------
// Pointer keys and index comparators

#define OWN_INDEX_TYPES(X) X(i, int) X(l, std::int64_t)

#define DEFINE_OWN_CMP_SORTS(ic, I)                                                             \
  static void ic##2##p_qrec(I* index, std::size_t n, void* const* ptrs, ArrayCmpFunc cmp,       \
                            void* data) {                                                       \
    vsp_arrays::qrec(IdxPtrOrder<I>{index, ptrs, cmp, data}, 0, n);                             \
  }                                                                                             \
  static void ic##2##p_sift(I* index, std::size_t i, std::size_t last, void* const* ptrs,       \
                            ArrayCmpFunc cmp, void* data) {                                     \
    IdxPtrOrder<I> p{index, ptrs, cmp, data};                                                   \
    vsp_arrays::sift(p, i, last);                                                               \
  }                                                                                             \
  void ic##2##p_qsort(I* index, std::size_t n, int dir, void* const* ptrs, ArrayCmpFunc cmp,    \
                      void* data) {                                                             \
    if (n < 2) return;                                                                          \
    ic##2##p_qrec(index, n, ptrs, cmp, data);                                                   \
    IdxPtrOrder<I> p{index, ptrs, cmp, data};                                                   \
    vsp_arrays::insertion_pass(p, n);                                                           \
    if (dir < 0) vsp_arrays::reverse(p, n);                                                     \
  }                                                                                             \
  void ic##2##p_heapsort(I* index, std::size_t n, int dir, void* const* ptrs, ArrayCmpFunc cmp, \
                         void* data) {                                                          \
    if (n < 2) return;                                                                          \
    IdxPtrOrder<I> p{index, ptrs, cmp, data};                                                   \
    vsp_arrays::heapsort(p, n, [&](std::size_t i, std::size_t last) {                           \
      ic##2##p_sift(index, i, last, ptrs, cmp, data);                                           \
    });                                                                                         \
    if (dir < 0) vsp_arrays::reverse(p, n);                                                     \
  }                                                                                             \
  static void ic##2##c_qrec(I* index, std::size_t n, IndexCmpFunc<I> cmp, void* data) {         \
    vsp_arrays::qrec(IdxCmpOrder<I>{index, cmp, data}, 0, n);                                   \
  }                                                                                             \
  void ic##2##c_qsort(I* index, std::size_t n, int dir, IndexCmpFunc<I> cmp, void* data) {      \
    if (n < 2) return;                                                                          \
    ic##2##c_qrec(index, n, cmp, data);                                                         \
    IdxCmpOrder<I> p{index, cmp, data};                                                         \
    vsp_arrays::insertion_pass(p, n);                                                           \
    if (dir < 0) vsp_arrays::reverse(p, n);                                                     \
  }                                                                                             \
  void ic##2##c_heapsort(I* index, std::size_t n, int dir, IndexCmpFunc<I> cmp, void* data) {   \
    if (n < 2) return;                                                                          \
    IdxCmpOrder<I> p{index, cmp, data};                                                         \
    vsp_arrays::heapsort(p, n);                                                                 \
    if (dir < 0) vsp_arrays::reverse(p, n);                                                     \
  }

OWN_INDEX_TYPES(DEFINE_OWN_CMP_SORTS)

void x2p_qsort(std::ptrdiff_t* index, std::size_t n, int dir, void* const* ptrs, ArrayCmpFunc cmp,
               void* data) {
  // The position in ptrs, not the pointer, is what moves: entry 3 stands for ptrs[3] before and
  // after the sort. The twin also covers n below 2, where cmp is not called, and the reversal for
  // a negative dir.
  l2p_qsort(index, n, dir, ptrs, cmp, data);
}

// The twin does not let the heapsort kernel use its default sift step. It passes a lambda that
// calls l2p_sift, which builds a fresh order object for each call. This works because that object
// is made from the same index pointer, so every sift sees the moves made by the earlier ones; an
// order object with its own copy of the entries would break the sort.
void x2p_heapsort(std::ptrdiff_t* index, std::size_t n, int dir, void* const* ptrs,
                  ArrayCmpFunc cmp, void* data) {
  l2p_heapsort(index, n, dir, ptrs, cmp, data);
}

// There is no key array in this family: cmp judges the index entries themselves, and whatever they
// refer to has to be reached through data. Entries therefore need not be valid array positions
// unless cmp uses them as such.
void x2c_qsort(std::ptrdiff_t* index, std::size_t n, int dir, IndexCmpFunc<std::ptrdiff_t> cmp,
               void* data) {
  // The comparator passes through uncast because both spellings of IndexCmpFunc name one type.
  // Casting between differing function types instead would make each call of cmp undefined
  // behavior.
  l2c_qsort(index, n, dir, cmp, data);
}

// Takes the same arguments as x2c_qsort, and a negative dir again means ascending order by cmp
// followed by a reversal. Entries that cmp calls equal may come out in a different sequence from
// the quicksort's, so a caller that needs one fixed result should let cmp break ties.
void x2c_heapsort(std::ptrdiff_t* index, std::size_t n, int dir, IndexCmpFunc<std::ptrdiff_t> cmp,
                  void* data) {
  // Unlike the pointer family, the twin uses the kernel's own sift step, so one order object
  // serves the whole sort and the reversal.
  l2c_heapsort(index, n, dir, cmp, data);
}

// A search has no dir parameter, so the index array must be in ascending order under the same cmp
// and data; one sorted with a negative dir does not qualify. The key is an object pointer to
// compare with those in ptrs, not a position. The order type takes a mutable index pointer because
// the sorts move entries through it, hence the const_cast; it is sound only while the search
// kernels just read, and a kernel that swapped entries would write to an array the caller passed
// as const.
#define DEFINE_PTR_SEARCHES(ic, I)                                                               \
  std::ptrdiff_t ic##2##p_bsearch(const void* key, const I* index, std::size_t n,                \
                                  void* const* ptrs, ArrayCmpFunc cmp, void* data) {             \
    return vsp_arrays::bsearch(IdxPtrOrder<I>{const_cast<I*>(index), ptrs, cmp, data}, key, n);  \
  }                                                                                              \
  std::size_t ic##2##p_bisect(const void* key, const I* index, std::size_t n, void* const* ptrs, \
                              ArrayCmpFunc cmp, void* data) {                                    \
    return vsp_arrays::bisect<true>(IdxPtrOrder<I>{const_cast<I*>(index), ptrs, cmp, data}, key, \
                                    n);                                                          \
  }

// This list comes from the header, whereas the sorts use OWN_INDEX_TYPES, so a type added there
// gets its pointer searches here but still needs sorts or forwarders of its own. The comparator
// family has no searches in this file, as its cmp relates two entries and there is no separate key
// to look for.
VSP_ARRAY_INDEX_TYPES(DEFINE_PTR_SEARCHES)
