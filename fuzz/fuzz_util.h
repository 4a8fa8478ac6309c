// Shared pieces of the fuzz targets: reading a fuzz input as a few control
// bytes and text parts, streams over memory (with an injected read error),
// and a check that stops the run with a message libFuzzer records.
//
// Invariants of an Input: p..p+n are the bytes not yet consumed; every
// reader takes bytes from the front and never fails (an exhausted input
// gives zeros and empty texts), so that every byte string is a valid input.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Stops the run when a property of the code under test does not hold. The
// fuzzer saves the input as a crash; the message says which property.
#define FUZZ_CHECK(cond, ...)                                                       \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::fprintf(stderr, __VA_ARGS__);                                            \
      std::fputc('\n', stderr);                                                     \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

struct Input {
  const uint8_t* p;
  size_t n;

  Input(const uint8_t* data, size_t size) : p(data), n(size) {}

  // The next byte, 0 when the input is used up.
  uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }

  // A value of a trivially copyable type from the next bytes (missing
  // bytes are zeros).
  template <class T>
  T value() {
    unsigned char raw[sizeof(T)] = {};
    const size_t k = std::min(n, sizeof(T));
    std::memcpy(raw, p, k);
    p += k;
    n -= k;
    T v;
    std::memcpy(&v, raw, sizeof(T));
    return v;
  }

  // The bytes up to the next terminator byte (consumed, not returned), at
  // most max of them; the rest of the input when no terminator follows.
  std::string part(uint8_t term, size_t max = SIZE_MAX) {
    size_t k = 0;
    while (k < n && k < max && p[k] != term) ++k;
    std::string s(reinterpret_cast<const char*>(p), k);
    p += k;
    n -= k;
    if (n > 0 && *p == term) {
      ++p;
      --n;
    }
    return s;
  }

  // Everything not consumed yet.
  std::string rest() {
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    n = 0;
    return s;
  }
};

namespace fuzz_detail {

struct ReadCookie {
  std::string data;
  size_t pos = 0;
  size_t fail_at;  // the read fails once this many bytes were delivered
};

inline ssize_t cookie_read(void* c, char* buf, size_t size) {
  auto* rc = static_cast<ReadCookie*>(c);
  if (rc->pos >= rc->fail_at) return -1;
  size_t avail = std::min(rc->data.size(), rc->fail_at) - rc->pos;
  size_t k = std::min(avail, size);
  std::memcpy(buf, rc->data.data() + rc->pos, k);
  rc->pos += k;
  return static_cast<ssize_t>(k);
}

inline int cookie_close_read(void* c) {
  delete static_cast<ReadCookie*>(c);
  return 0;
}

inline ssize_t cookie_write(void* c, const char* buf, size_t size) {
  static_cast<std::string*>(c)->append(buf, size);
  return static_cast<ssize_t>(size);
}

}  // namespace fuzz_detail

// A stream that reads `data`; with fail_at below its size the stream
// delivers the first fail_at bytes and then reports a read error. fclose
// frees everything.
inline FILE* input_stream(std::string data, size_t fail_at = SIZE_MAX) {
  auto* c = new fuzz_detail::ReadCookie{std::move(data), 0, fail_at};
  cookie_io_functions_t io{};
  io.read = fuzz_detail::cookie_read;
  io.close = fuzz_detail::cookie_close_read;
  FILE* f = fopencookie(c, "rb", io);
  if (!f) delete c;
  return f;
}

// A stream whose output is appended to *out (after fflush or fclose).
inline FILE* output_stream(std::string* out) {
  cookie_io_functions_t io{};
  io.write = fuzz_detail::cookie_write;
  return fopencookie(out, "wb", io);
}

// An argument vector as a program receives it, from the NUL-separated
// parts of a text: argv[0] is the program name, argv[argc] is null, and
// each argument is an allocation of exactly its length and NUL, so that
// reading past an argument's end is caught.
class ArgVector {
 public:
  ArgVector(const char* prog, std::string_view text, size_t max_args) {
    add(prog);
    while (!text.empty() && args_.size() <= max_args) {
      const size_t k = text.find('\0');
      add(text.substr(0, k));
      text = (k == std::string_view::npos) ? std::string_view() : text.substr(k + 1);
    }
    args_.push_back(nullptr);
  }
  ~ArgVector() {
    for (char* a : args_) delete[] a;
  }
  ArgVector(const ArgVector&) = delete;
  ArgVector& operator=(const ArgVector&) = delete;

  int argc() const { return static_cast<int>(args_.size()) - 1; }
  char** argv() { return args_.data(); }

  // Whether p points into one of the arguments (its NUL included).
  bool points_into(const char* p) const {
    for (const char* a : args_)
      if (a && p >= a && p <= a + std::strlen(a)) return true;
    return false;
  }

 private:
  void add(std::string_view s) {
    char* a = new char[s.size() + 1];
    std::memcpy(a, s.data(), s.size());
    a[s.size()] = 0;
    args_.push_back(a);
  }
  std::vector<char*> args_;
};

// The printf conversions of a message format, "%%" left out: their
// letters in order.
inline std::string conversions(const char* fmt) {
  std::string convs;
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("0123456789.-+ #lhz", *p)) ++p;
    if (!*p) break;
    convs.push_back(*p);
  }
  return convs;
}
