// Scanner name format. One table classifies every byte; a name needs quotes
// as soon as one of its bytes is not of class 0.
#include "foundation/scanner.h"

namespace {

constexpr std::array<unsigned char, 256> build_scftab() {
  std::array<unsigned char, 256> t{};
  // Indexed by b - 7, so byte 10 takes letters[3], 'n'. Every letter's code exceeds 2 and so can't
  // be confused with classes 0 to 2.
  constexpr char letters[7] = {'a', 'b', 't', 'n', 'v', 'f', 'r'};  // for 7 to 13
  for (int b = 0; b < 256; ++b) {
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '+' ||
        b == '-' || b == '.' || b == '_')
      t[b] = 0;
    else if (b >= 7 && b <= 13)
      t[b] = static_cast<unsigned char>(letters[b - 7]);
    else if (b < 32 || b == 127)
      t[b] = 2;
    else if (b == '"' || b == '\\')
      t[b] = static_cast<unsigned char>(b);
    else
      t[b] = 1;  // other printable characters and bytes 128..255
  }
  return t;
}

// The mask keeps the low four bits, so a whole byte may be passed: 0x1b gives 'b', and 0x1b >> 4
// gives '1'.
constexpr char hexdigit(int v) { return "0123456789abcdef"[v & 15]; }

}  // namespace

// The initializer is a constant expression, so the table is ready before any dynamic
// initialization runs.
const std::array<unsigned char, 256> scftab = build_scftab();

size_t scn_fmtlen(const char* name, size_t* plen) {
  size_t n = 0, extra = 0;
  // Reading through unsigned char keeps bytes from 128 up from becoming negative table indices.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p, ++n) {
    unsigned char c = scftab[*p];
    // "\xhh" takes four characters for one byte, hence three extra; a, tab, b gives 3 + 1 + 2 = 6.
    if (c == 2)
      extra += 3;
    else if (c > 2)
      extra += 1;
  }
  if (plen) *plen = n;
  return n + extra + 2;
}

size_t scn_format(char* dst, const char* name, int force) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(name);
  bool quote = force != 0 || *s == 0;
  for (const unsigned char* p = s; *p && !quote; ++p) quote = scftab[*p] != 0;
  char* d = dst;
  if (quote) *d++ = '"';
  for (const unsigned char* p = s; *p; ++p) {
    unsigned char c = scftab[*p];
    // Escapes occur only inside quotes, because any nonzero class has already set quote.
    if (c <= 1) {
      *d++ = static_cast<char>(*p);
    } else if (c == 2) {
      *d++ = '\\';
      *d++ = 'x';
      *d++ = hexdigit(*p >> 4);
      *d++ = hexdigit(*p);
    } else {
      *d++ = '\\';
      *d++ = static_cast<char>(c);
    }
  }
  if (quote) *d++ = '"';
  *d = 0;
  return static_cast<size_t>(d - dst);
}
