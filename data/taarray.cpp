// Transaction arrays: collation and reduction.
#include "data/taarray.h"

void taa_collate(Transaction**, int, int) {}
void taa_uncoll(Transaction**, int) {}
size_t taa_tabsize(int) { return primes[0]; }
int taa_reduce(Transaction**, int, int, const int*, Transaction**, void*) { return 0; }
