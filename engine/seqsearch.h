// Depth-first search for ordered patterns: partial permutations (every item
// at most once) and general sequences (items may repeat), in the basic,
// filtering and repository variants.
//
// A pattern is a list of trains in time order; it grows by appending one
// candidate train at a time at its end, and its support is counted with
// seqsupp. The candidates are the non-empty slots whose trains hold at least
// the minimum support of events, in slot order. A frequent general sequence
// has at most L - 1 elements, L being the larger of the slot count and the
// largest number of events in one window, plus one, since every element
// needs an event of its own, strictly later than the previous one, within
// one window; a partial permutation has at most as many elements as there
// are slots (L is then the slot count).
//
// Closed and maximal patterns: the basic and filtering variants test the
// appended and the inserted items themselves, the repository variant hands
// its candidates to a repository. With TargetAppendOnly every variant judges
// a pattern by the items appended at its end alone, during the search, so
// all of them report the same patterns; the repository variant then makes
// no repository.
//
// Invariants during a search:
// - Permutations: while a candidate is an element of the current pattern,
//   its entry in the candidate array of its level is none, so no deeper
//   level uses it again; every search and closedness test skips such entries.
// - General sequences in the filtering and repository variants: the miner's
//   `first` holds for every item the position of its first occurrence in the
//   current pattern, -1 where it does not occur; the filters use it to let an
//   item already in the pattern share the pattern's cut-down train.
// - Filtering and repository variants: every level keeps the windows in
//   which the current pattern occurs (one interval per occurrence) and the
//   pattern's trains and the candidates cut down to them, packed into the
//   block of that level, which is allocated once and reused for every
//   candidate of the level.
// - Every path out of a search frees the blocks it allocated and pops what
//   it pushed on the reporter and the repositories; the drivers free the
//   work memory and delete their repository before they return.
#pragma once

struct Miner;

// The three drivers, dispatched by vsp_mine for the ordered pattern kinds.
// Each returns 0, or a negative result: -1 when memory is short (or, in the
// pattern-spectrum program, on an interrupt), else the reporter's or the
// repository's negative result.
int vsp_seqbasic(Miner* m);
int vsp_seqfilter(Miner* m);
int vsp_seqrepo(Miner* m);

// Hands the reporter's current pattern to the miner's prefix tree chain when
// its size lies between the reporter's zmin and xmax: the result of
// cmx_update (1 dropped, 0 stored, -1 memory short), else 0. The largest
// support of a frequent extension is not needed by the chain.
int report2cmx(Miner* m, int maxext);
