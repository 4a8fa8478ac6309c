// Backslash escape sequences. The encoding tables are built at compile time;
// the decoder is one small state machine over the bytes of a string.
#include "foundation/escape.h"

#include <array>

namespace {

constexpr char hexdigit(int v) { return "0123456789abcdef"[v & 15]; }

// The letter that follows the backslash for the byte values 7 to 13.
constexpr char letter_of[7] = {'a', 'b', 't', 'n', 'v', 'f', 'r'};

using Form = std::array<char, 5>;  // an escaped form with its NUL

constexpr std::array<Form, 256> build_forms() {
  std::array<Form, 256> forms{};
  for (int b = 0; b < 256; ++b) {
    Form& f = forms[b];
    if (b >= 7 && b <= 13) {
      f = {'\\', letter_of[b - 7], 0, 0, 0};
    } else if (b < 32 || b == 127) {
      f = {'\\', 'x', hexdigit(b >> 4), hexdigit(b), 0};
    } else if (b == '\\' || b == '"') {
      // Escaped as well, or the encoded text would not decode back.
      f = {'\\', static_cast<char>(b), 0, 0, 0};
    } else {
      f = {static_cast<char>(b), 0, 0, 0, 0};
    }
  }
  return forms;
}

constexpr std::array<Form, 256> forms = build_forms();

constexpr std::array<const char*, 256> build_map() {
  std::array<const char*, 256> map{};
  for (int b = 0; b < 256; ++b) map[b] = forms[b].data();
  return map;
}

constexpr std::array<int, 256> build_len() {
  std::array<int, 256> len{};
  for (int b = 0; b < 256; ++b) {
    int n = 0;
    while (n < 4 && forms[b][n] != 0) ++n;
    len[b] = n;
  }
  return len;
}

constexpr int octal_value(char c) { return (c >= '0' && c <= '7') ? c - '0' : -1; }

constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Value of a letter escape, or -1 if c is no escape letter.
constexpr int letter_value(char c) {
  switch (c) {
    case 'a':
      return 7;
    case 'b':
      return 8;
    case 'f':
      return 12;
    case 'n':
      return 10;
    case 'r':
      return 13;
    case 't':
      return 9;
    case 'v':
      return 11;
    default:
      return -1;
  }
}

}  // namespace

const std::array<const char*, 256> esc_map = build_map();
const std::array<int, 256> esc_len = build_len();

int esc_decode(const char* s, const char** end) {
  const char* p = s;
  int value;
  if (*p == 0) {
    value = -1;
  } else if (*p != '\\') {
    value = static_cast<unsigned char>(*p++);
  } else if (*++p == 0) {
    value = '\\';  // a backslash that ends the string stands for itself
  } else if (int v = letter_value(*p); v >= 0) {
    value = v;
    ++p;
  } else if (octal_value(*p) >= 0) {
    value = 0;
    for (int k = 0; k < 3 && octal_value(*p) >= 0; ++k) value = value * 8 + octal_value(*p++);
    value &= 0xff;
  } else if (*p == 'x' && hex_value(p[1]) >= 0) {
    ++p;
    value = 0;
    for (int k = 0; k < 2 && hex_value(*p) >= 0; ++k) value = value * 16 + hex_value(*p++);
  } else {
    value = static_cast<unsigned char>(*p++);  // any other character stands for itself
  }
  if (end) *end = p;
  return value;
}

size_t esc_decstr(char* dst, const char* src) {
  char* d = dst;
  // Each sequence is at least as long as the byte it gives, so writing never
  // overtakes reading when dst is src.
  for (int c; (c = esc_decode(src, &src)) >= 0;) *d++ = static_cast<char>(c);
  *d = 0;
  return static_cast<size_t>(d - dst);
}

size_t esc_enclen(const char* s) {
  size_t n = 0;
  for (; *s; ++s) n += static_cast<size_t>(esc_len[static_cast<unsigned char>(*s)]);
  return n;
}

size_t esc_encstr(char* dst, const char* src) {
  char* d = dst;
  for (; *src; ++src) {
    for (const char* f = esc_map[static_cast<unsigned char>(*src)]; *f; ++f) *d++ = *f;
  }
  *d = 0;
  return static_cast<size_t>(d - dst);
}
