// Support counting in continuous time: the inner loop of every search.
//
// A pattern is an array of k trains in pattern order (a train may stand at
// several positions). Each train's events ascend and end in a +infinity
// sentinel; a current event above DBL_MAX is that sentinel. `iters` is the
// caller's array of k read positions; it is overwritten, its contents on
// return mean nothing, and nothing else is allocated.
//
// The sign of the width w selects the measure: zero or positive (-0.0
// included), maximum independent set support (after an occurrence every
// train moves on by one event); negative, non-overlapping minimal windows
// support (every train moves past the occurrence's latest event). Events at
// most |w| apart belong to one occurrence.
#pragma once

struct Train;

// Support of the item set of trains[0..k-1]: the number of occurrences, each
// one event per train with all of them within |w|, that a greedy left-to-right
// scan finds. For k below 2 the event count of trains[0].
int support(Train* const* trains, int k, const double** iters, double w);

// Support of the ordered pattern trains[0..k-1]: each element's event lies
// strictly after the previous element's, the last at most |w| after the
// first. For k below 2 the event count of trains[0].
int seqsupp(Train* const* trains, int k, const double** iters, double w);

// Heap step of support: moves the element at index i of the min-heap `heap`
// (ordered by the events its entries point at, children of i at 2i+1 and
// 2i+2, entries 0..last) down until no child is strictly smaller.
void sift(const double** heap, int i, int last);
