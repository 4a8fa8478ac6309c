// Backslash escape sequences: decoding option strings such as separator
// characters, and encoding text so that it decodes back unchanged.
//
// Invariants: esc_map[b] is the escaped form of byte value b and esc_len[b]
// its length (1, 2 or 4). Every escaped form decodes with esc_decode to
// exactly its byte, so esc_decstr undoes esc_encstr.
#pragma once

#include <array>
#include <cstddef>

// Escaped form of every byte value: "\xhh" for control characters without a
// letter escape and for 127, "\a" ... "\r" for 7 to 13, "\\" and "\"" for the
// backslash and the double quote, every other byte as itself.
extern const std::array<const char*, 256> esc_map;
// Length of each esc_map string.
extern const std::array<int, 256> esc_len;

// Decodes the first character or escape sequence of s. Returns its value as
// an unsigned byte (0..255), or -1 when s is empty. If end is given, *end is
// set just behind what was consumed (to s itself when s is empty).
int esc_decode(const char* s, const char** end);

// Decodes the whole of src into dst and ends it with a NUL. Returns the
// number of bytes written without the NUL. Decoding never lengthens a string,
// so dst may be src; dst needs strlen(src) + 1 bytes.
size_t esc_decstr(char* dst, const char* src);

// Returns the length of the escaped form of s (without a NUL).
size_t esc_enclen(const char* s);

// Writes the escaped form of src into dst and ends it with a NUL (also for an
// empty src). Returns the length written without the NUL, which equals
// esc_enclen(src); dst needs esc_enclen(src) + 1 bytes.
size_t esc_encstr(char* dst, const char* src);
