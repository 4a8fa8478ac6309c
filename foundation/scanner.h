// Scanner name format: writing a name so that it reads back as one token.
//
// A name made only of letters, digits and "+", "-", ".", "_" is written as
// it is; any other name is written in double quotes, with control
// characters, the double quote and the backslash escaped. scftab[b] says how
// byte b is written: 0 as itself, no quotes needed; 1 as itself, quotes
// needed; 2 as "\xhh"; any other value v as a backslash and the letter v.
#pragma once

#include <array>
#include <cstddef>

// Class of every byte value in the scanner format (see above).
extern const std::array<unsigned char, 256> scftab;

// Returns an upper bound of the length of name in scanner format: the
// quoted length, quotes included, whether or not the name needs them (so the
// two quotes that a forced format adds are counted, and an empty name gives
// 2). If plen is given, *plen is set to strlen(name). A destination of the
// returned size + 1 is always large enough for scn_format.
size_t scn_fmtlen(const char* name, size_t* plen);

// Writes name in scanner format into dst, with a NUL. The name is quoted if
// force is nonzero or any byte needs quotes; an empty name is written as two
// double quotes. Returns the length written without the NUL.
size_t scn_format(char* dst, const char* name, int force);
