// Fuzz target: backslash escapes and the scanner name format.
//
// The input is one text (NUL bytes end it as they end an option string).
// esc_decode is compared step by step with a reference decoder written
// from the escape table; esc_decstr must agree with the steps and work in
// place; encoding any text must decode back to it; scn_format must stay
// within scn_fmtlen and quote exactly when needed.
#include "foundation/escape.h"

#include <string>

#include "foundation/scanner.h"
#include "fuzz/fuzz_util.h"

namespace {

int octal(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One sequence at s: its value (-1 for the end) and its length.
std::pair<int, size_t> ref_decode(const char* s) {
  if (!*s) return {-1, 0};
  if (*s != '\\') return {static_cast<unsigned char>(*s), 1};
  const char c = s[1];
  switch (c) {
    case 0:
      return {'\\', 1};
    case 'a':
      return {7, 2};
    case 'b':
      return {8, 2};
    case 'f':
      return {12, 2};
    case 'n':
      return {10, 2};
    case 'r':
      return {13, 2};
    case 't':
      return {9, 2};
    case 'v':
      return {11, 2};
    default:
      break;
  }
  if (octal(c) >= 0) {
    int v = 0;
    size_t k = 1;
    while (k <= 3 && octal(s[k]) >= 0) v = v * 8 + octal(s[k++]);
    return {v % 256, k};
  }
  if (c == 'x' && hex(s[2]) >= 0) {
    int v = hex(s[2]);
    size_t k = 3;
    if (hex(s[3]) >= 0) v = v * 16 + hex(s[k++]);
    return {v, k};
  }
  return {static_cast<unsigned char>(c), 2};
}

bool plain_name_byte(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '+' ||
         b == '-' || b == '.' || b == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const std::string text = in.part(0);
  const char* s = text.c_str();

  // Decoding, sequence by sequence.
  std::string decoded;
  for (const char* p = s;;) {
    const char* end = nullptr;
    const int v = esc_decode(p, &end);
    const auto [rv, rlen] = ref_decode(p);
    FUZZ_CHECK(v == rv, "esc_decode at offset %zu gave %d, expected %d", size_t(p - s), v, rv);
    FUZZ_CHECK(end == p + rlen, "esc_decode at offset %zu consumed %td, expected %zu",
               size_t(p - s), end - p, rlen);
    FUZZ_CHECK(esc_decode(p, nullptr) == v, "esc_decode without end pointer differs");
    if (v < 0) break;
    decoded.push_back(static_cast<char>(v));
    p = end;
  }

  // The whole string, into a buffer of its own size and in place.
  std::string dst(text.size() + 1, '\x7f');
  const size_t n = esc_decstr(dst.data(), s);
  FUZZ_CHECK(n == decoded.size() && dst.compare(0, n, decoded) == 0 && dst[n] == 0,
             "esc_decstr differs from the single steps");
  std::string inplace = text;
  FUZZ_CHECK(
      esc_decstr(inplace.data(), inplace.c_str()) == n && inplace.compare(0, n, decoded) == 0,
      "esc_decstr in place differs");

  // Encoding: the escaped form decodes back to the text.
  const size_t elen = esc_enclen(s);
  std::string enc(elen + 1, '\x7f');
  FUZZ_CHECK(esc_encstr(enc.data(), s) == elen && enc[elen] == 0,
             "esc_encstr length differs from esc_enclen");
  std::string back(elen + 1, 0);
  const size_t blen = esc_decstr(back.data(), enc.c_str());
  FUZZ_CHECK(blen == text.size() && back.compare(0, blen, text) == 0,
             "decoding the escaped form does not give the text back");

  // Scanner format: within its bound, quoted exactly when needed.
  size_t plen = 0;
  const size_t flen = scn_fmtlen(s, &plen);
  FUZZ_CHECK(plen == text.size(), "scn_fmtlen plain length");
  bool plain = !text.empty();
  for (unsigned char b : text) plain = plain && plain_name_byte(b);
  for (int force = 0; force <= 1; ++force) {
    std::string out(flen + 1, '\x7f');
    const size_t k = scn_format(out.data(), s, force);
    FUZZ_CHECK(k <= flen && out[k] == 0, "scn_format wrote %zu of at most %zu", k, flen);
    if (plain && !force)
      FUZZ_CHECK(out.compare(0, k, text) == 0 && k == text.size(), "plain name changed");
    else
      FUZZ_CHECK(k >= 2 && out[0] == '"' && out[k - 1] == '"', "name needs quotes");
  }
  return 0;
}
