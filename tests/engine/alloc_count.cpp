// Allocation counting. Under a sanitizer the sanitizer's allocator serves
// every allocation and reports each one to an installed hook; otherwise the
// allocation functions of the C library are replaced here by counting
// versions that forward to the library's own.
#include "alloc_count.h"

#include <atomic>

namespace {
std::atomic<size_t> allocations{0};
std::atomic<bool> failing{false};
}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void on_malloc(const volatile void*, size_t) {
  allocations.fetch_add(1, std::memory_order_relaxed);
}
void on_free(const volatile void*) {}
[[maybe_unused]] const int hooks_installed =
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}  // namespace

bool AllocFail::available() { return false; }

#else

#include <cerrno>
#include <cstdlib>

bool AllocFail::available() { return true; }

namespace {
// Whether this allocation is to fail; then errno is ENOMEM, as the library
// sets it.
bool fail_now() {
  if (!failing.load(std::memory_order_relaxed)) return false;
  errno = ENOMEM;
  return true;
}
}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) noexcept {
  if (fail_now()) return nullptr;
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) noexcept {
  if (fail_now()) return nullptr;
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) noexcept {
  if (fail_now()) return nullptr;
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
void* aligned_alloc(size_t align, size_t n) noexcept {
  if (fail_now()) return nullptr;
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(align, n);
}
int posix_memalign(void** p, size_t align, size_t n) noexcept {
  if (fail_now()) return ENOMEM;
  allocations.fetch_add(1, std::memory_order_relaxed);
  void* q = __libc_memalign(align, n);
  if (!q) return ENOMEM;
  *p = q;
  return 0;
}
}

#endif

AllocCount::AllocCount() : start_(allocations.load()) {}

AllocFail::AllocFail() { failing.store(true); }
AllocFail::~AllocFail() { failing.store(false); }

size_t AllocCount::count() const { return allocations.load() - start_; }
