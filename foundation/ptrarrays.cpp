// Pointer and object array families over the shared kernels.
//
// Pointer arrays hold untyped pointers that only the caller's comparator
// interprets; object arrays hold n records of `size` bytes that move as
// byte copies. Both orders come from a caller's comparator, so every scan
// that a consistent order would stop at a sentinel also tests its bound:
// an inconsistent comparator gives a wrong order, never a stray access.
//
// Object records may have any size: exchanges go through a small stack
// buffer in chunks, the pivot is followed through the exchanges instead of
// being copied, and the block move works on bytes.
#include <cstdint>
#include <memory>
#include <new>

#include "foundation/arrays.h"
#include "foundation/arrays_kernels.h"

using vsp_arrays::ObjOrder;
using vsp_arrays::PtrOrder;

namespace {

unsigned char* bytes(void* array) { return static_cast<unsigned char*>(array); }

// The search operations never write, but share the policies of the sorts.
void** writable(void* const* array) { return const_cast<void**>(array); }
unsigned char* writable(const void* array) {
  return const_cast<unsigned char*>(static_cast<const unsigned char*>(array));
}

// Merges the ascending runs l[0..nl) and r[0..nr) into out, taking from the
// left run on ties so that equal elements keep their order.
void merge(void* const* l, size_t nl, void* const* r, size_t nr, void** out, ArrayCmpFunc cmp,
           void* data) {
  while (nl > 0 && nr > 0) {
    if (cmp(*l, *r, data) <= 0) {
      *out++ = *l++;
      --nl;
    } else {
      *out++ = *r++;
      --nr;
    }
  }
  while (nl-- > 0) *out++ = *l++;
  while (nr-- > 0) *out++ = *r++;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pointer arrays

void ptr_move(void** array, size_t off, size_t n, size_t pos) {
  vsp_arrays::move(array, off, n, pos);
}

void ptr_select(void** array, size_t n, size_t k, RandFunc rand) {
  PtrOrder p{array, nullptr, nullptr};
  vsp_arrays::select(p, n, k, rand);
}

void ptr_shuffle(void** array, size_t n, RandFunc rand) {
  if (n < 2) return;
  ptr_select(array, n, n - 1, rand);
}

void ptr_reverse(void** array, size_t n) {
  PtrOrder p{array, nullptr, nullptr};
  vsp_arrays::reverse(p, n);
}

void ptr_qrec(void** array, size_t n, ArrayCmpFunc cmp, void* data) {
  if (n < 2) return;
  vsp_arrays::qrec(PtrOrder{array, cmp, data}, 0, n);
}

void ptr_qsort(void** array, size_t n, int dir, ArrayCmpFunc cmp, void* data) {
  if (n < 2) return;
  ptr_qrec(array, n, cmp, data);
  PtrOrder p{array, cmp, data};
  vsp_arrays::insertion_pass(p, n);
  if (dir < 0) ptr_reverse(array, n);
}

void ptr_heapsort(void** array, size_t n, int dir, ArrayCmpFunc cmp, void* data) {
  if (n < 2) return;
  PtrOrder p{array, cmp, data};
  vsp_arrays::heapsort(p, n);
  if (dir < 0) ptr_reverse(array, n);
}

// Runs of up to 8 elements are sorted by insertion; longer ones are split
// into four runs that are sorted recursively, merged pairwise into the
// buffer, and the two halves merged back.
void mrgsort(void** array, void** buf, size_t n, ArrayCmpFunc cmp, void* data) {
  if (n <= 8) {
    for (size_t i = 1; i < n; ++i) {
      void* t = array[i];
      size_t j = i;
      for (; j > 0 && cmp(array[j - 1], t, data) > 0; --j) array[j] = array[j - 1];
      array[j] = t;
    }
    return;
  }
  size_t h = n / 2, q = n / 4, m = h + (n - h) / 2;
  mrgsort(array, buf, q, cmp, data);
  mrgsort(array + q, buf + q, h - q, cmp, data);
  mrgsort(array + h, buf + h, m - h, cmp, data);
  mrgsort(array + m, buf + m, n - m, cmp, data);
  merge(array, q, array + q, h - q, buf, cmp, data);
  merge(array + h, m - h, array + m, n - m, buf + h, cmp, data);
  merge(buf, h, buf + h, n - h, array, cmp, data);
}

int ptr_mrgsort(void** array, size_t n, int dir, ArrayCmpFunc cmp, void* data, void** buf) {
  if (n < 2) return 0;
  std::unique_ptr<void*[]> own;
  if (!buf) {
    if (n > static_cast<size_t>(PTRDIFF_MAX) / sizeof(void*)) return -1;
    own.reset(new (std::nothrow) void*[n]);
    if (!own) return -1;
    buf = own.get();
  }
  mrgsort(array, buf, n, cmp, data);
  if (dir < 0) ptr_reverse(array, n);
  return 0;
}

size_t ptr_unique(void** array, size_t n, ArrayCmpFunc cmp, void* data, void (*del)(void*)) {
  PtrOrder p{array, cmp, data};
  return vsp_arrays::unique(p, n, [&](size_t i) {
    if (del) del(array[i]);
  });
}

std::ptrdiff_t ptr_bsearch(const void* key, void* const* array, size_t n, ArrayCmpFunc cmp,
                           void* data) {
  return vsp_arrays::bsearch(PtrOrder{writable(array), cmp, data}, key, n);
}

size_t ptr_bisect(const void* key, void* const* array, size_t n, ArrayCmpFunc cmp, void* data) {
  return vsp_arrays::bisect<false>(PtrOrder{writable(array), cmp, data}, key, n);
}

void* ptr_quantile(void** array, size_t n, size_t k, ArrayCmpFunc cmp, void* data) {
  if (n == 0) return nullptr;
  vsp_arrays::select_rank(PtrOrder{array, cmp, data}, n, k);
  return array[k];
}

// ---------------------------------------------------------------------------
// Object arrays

void obj_move(void* array, size_t off, size_t n, size_t pos, size_t size) {
  vsp_arrays::MoveParts m = vsp_arrays::move_parts(off, n, pos);
  if (m.len1 > 0 && m.len2 > 0)
    vsp_arrays::exchange(bytes(array) + m.base * size, m.len1 * size, m.len2 * size);
}

void obj_select(void* array, size_t n, size_t size, size_t k, RandFunc rand) {
  ObjOrder p{bytes(array), size, nullptr, nullptr};
  vsp_arrays::select(p, n, k, rand);
}

void obj_shuffle(void* array, size_t n, size_t size, RandFunc rand) {
  if (n < 2) return;
  obj_select(array, n, size, n - 1, rand);
}

void obj_reverse(void* array, size_t n, size_t size) {
  ObjOrder p{bytes(array), size, nullptr, nullptr};
  vsp_arrays::reverse(p, n);
}

void obj_qrec(void* array, size_t n, size_t size, ArrayCmpFunc cmp, void* data) {
  if (n < 2) return;
  vsp_arrays::qrec(ObjOrder{bytes(array), size, cmp, data}, 0, n);
}

void obj_qsort(void* array, size_t n, size_t size, int dir, ArrayCmpFunc cmp, void* data) {
  if (n < 2) return;
  obj_qrec(array, n, size, cmp, data);
  ObjOrder p{bytes(array), size, cmp, data};
  vsp_arrays::insertion_pass(p, n);
  if (dir < 0) obj_reverse(array, n, size);
}

void obj_sift(void* array, size_t i, size_t last, size_t size, ArrayCmpFunc cmp, void* data) {
  ObjOrder p{bytes(array), size, cmp, data};
  vsp_arrays::sift(p, i, last);
}

void obj_heapsort(void* array, size_t n, size_t size, int dir, ArrayCmpFunc cmp, void* data) {
  if (n < 2) return;
  ObjOrder p{bytes(array), size, cmp, data};
  vsp_arrays::heapsort(p, n,
                       [&](size_t i, size_t last) { obj_sift(array, i, last, size, cmp, data); });
  if (dir < 0) obj_reverse(array, n, size);
}

size_t obj_unique(void* array, size_t n, size_t size, ArrayCmpFunc cmp, void* data) {
  ObjOrder p{bytes(array), size, cmp, data};
  return vsp_arrays::unique(p, n);
}

std::ptrdiff_t obj_bsearch(const void* key, const void* array, size_t n, size_t size,
                           ArrayCmpFunc cmp, void* data) {
  return vsp_arrays::bsearch(ObjOrder{writable(array), size, cmp, data}, key, n);
}

size_t obj_bisect(const void* key, const void* array, size_t n, size_t size, ArrayCmpFunc cmp,
                  void* data) {
  return vsp_arrays::bisect<false>(ObjOrder{writable(array), size, cmp, data}, key, n);
}

void* obj_quantile(void* array, size_t n, size_t k, size_t size, ArrayCmpFunc cmp, void* data) {
  if (n == 0) return nullptr;
  vsp_arrays::select_rank(ObjOrder{bytes(array), size, cmp, data}, n, k);
  return bytes(array) + k * size;
}
