// The decision border that a pattern spectrum induces, as the pattern-spectrum
// program prints it with -D: one minimum support per pattern size, in the
// format of the miner's support border option (-F). The spectrum is only
// read.
#pragma once

#include <cstdio>
#include <vector>

struct PatSpec;

// The decision border that the spectrum induces for the minimum size zmin
// and the minimum support supp (at least 1): m is the largest size k >= zmin
// whose highest support with a count reaches the lowest support with a
// counter of size zmin; border[m] is the larger of supp and that highest
// support plus one, and each smaller size down to zmin takes the larger of
// the next size's entry and its own highest support plus one (a size
// without counts repeats the next one's). Returns m and fills border[zmin..m]
// (border gets m + 1 entries, those below zmin 0); 0 when no size qualifies
// (then nothing is to be printed); -1 when memory is short.
int vsppsp_border(const PatSpec* psp, int zmin, int supp, std::vector<int>& border);

// Writes border[zmin..m] as one line, the entries separated by colons, in
// the format the miner's support border option reads.
void vsppsp_prborder(FILE* out, const std::vector<int>& border, int zmin, int m);
