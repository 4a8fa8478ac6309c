// Item-set searches: the drivers that vsp_mine dispatches to for item sets,
// and the hand-over of candidates to the list/array repository. Internal to
// the engine.
//
// Every driver reads the miner's train set, minimum support, width, target
// and mode, pushes found sets into the miner's reporter, allocates its work
// memory (and a repository when it needs one) for this call only and frees
// it before returning; the miner's work pointers are null again afterwards.
#pragma once

struct Miner;

// Basic variant: one work block for the whole search, support counted on
// the full trains, perfect-extension pruning and closedness/maximality tests
// of its own. 0, or a negative result (-1 when memory is short, or the
// reporter's failure).
int vsp_basic(Miner* m);

// Filtering variant: like the basic one, but each level works on the trains
// cut down to the windows of the current set (one frame per level). 0 or a
// negative result.
int vsp_filter(Miner* m);

// Repository variant: reports every frequent set, supersets before subsets
// and items in descending identifier order; closed and maximal sets are
// filtered by the reporter's own repository or, with RepoList, by a
// list/array repository after the search. 0 or a negative result.
int vsp_cmrepo(Miner* m);

// Hands the reporter's current pattern to the miner's list/array repository
// when its size lies in [zmin, xmax] of the reporter; maxext is not used.
// The result of cmf_add, or 0.
int report2cmf(Miner* m, int maxext);
