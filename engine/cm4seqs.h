// Closed/maximal repositories for ordered patterns (general sequences and
// partial permutations): a prefix tree of candidate patterns (SeqTree) and a
// chain of such trees, one per depth of the search (SeqTreeChain).
//
// SeqTreeNode: a stored pattern is the path of its items from the root, in
// the pattern's own order (time order); patterns sharing a prefix share its
// nodes. Siblings carry distinct items ordered in the tree direction
// (strictly ascending for +1, strictly descending for -1); the direction
// orders siblings only, never the items along a path. `supp` is the largest
// support of the stored patterns through the node; `len` is the number of
// nodes on the longest stored path starting at the node (the node included),
// an upper bound once patterns were pruned, since pruning never lowers it.
//
// SeqTree: nodes are 32 bytes from `mem` (4095 per block). The embedded root
// has item -1; its `supp` is the largest support ever stored or merged into
// the tree (0 when empty, never lowered by pruning) and its `len` the longest
// stored pattern plus one (0 when empty). `target` is 1 closed or 2 maximal
// (only bit 2 is tested), ORed with 0x100 (partial permutations: no item
// twice on a path) or 0x200 (general sequences). `item` is the item the tree
// is a projection on (-1 for none). `map` has `cnt` entries, all -1 except
// during a prune. Item codes lie in 0..cnt-1.
//
// SeqTreeChain: `levels` has `size` slots (the maximum number of levels plus
// one). Levels 0..nlev-1 are in use: level 0 is the repository, level k >= 1
// the projection of level k-1 on the k-th item added. A slot at or above
// nlev holds a cleared tree kept for reuse, or none; the slots after the
// first none are none too. Every loop over the slots stops at `size` as well
// as at the first none, and a level beyond the last slot is refused.
#pragma once

#include <memory>

struct MemSys;
struct ItemSetReporter;

struct SeqTreeNode {
  int supp;               // largest support of the stored patterns through the node
  int item;               // item code
  int len;                // nodes on the longest stored path from here (upper bound)
  SeqTreeNode* sibling;   // next node of the same parent
  SeqTreeNode* children;  // first child
};

struct SeqTree {
  MemSys* mem;           // source of the nodes
  int target;            // 1 closed / 2 maximal | 0x100 permutations / 0x200 sequences
  int dir;               // sibling order, +1 or -1
  int cnt;               // number of item codes
  int item;              // item of the projection, -1 for none
  ItemSetReporter* isr;  // reporter of the running report walk
  SeqTreeNode root;      // item -1; supp: largest support stored; len: longest + 1
  int* map;              // cnt entries: -1, or the item's position during a prune
};

struct SeqTreeChain {
  int target;        // target of the trees
  int dir;           // sibling order as passed at creation
  int cnt;           // number of item codes
  int nlev;          // number of levels in use, at least 1
  SeqTree** levels;  // `size` slots; level 0 always present
  int size;          // number of level slots: the maximum number of levels + 1
};

// --- sequence prefix tree ---

// A new empty tree for items 0..cnt-1 with the given target and direction
// (negative: -1, else +1). Its nodes come from mem, or from an own MemSys
// when mem is none. None when memory is short (nothing stays allocated).
// The caller owns the tree; a given mem stays the caller's.
SeqTree* cms_createx(MemSys* mem, int cnt, int target, int dir);

// Releases all nodes (keeping the MemSys blocks) and empties the tree.
void cms_clear(SeqTree* t);

// What cms_delete does with the tree's MemSys.
inline constexpr int CmsDeleteMemSys = 1;   // deleted with the tree
inline constexpr int CmsReleaseMemSys = 0;  // its objects released, its blocks kept
inline constexpr int CmsKeepMemSys = -1;    // left alone, for its owner

// Frees the tree. flag > 0 also deletes its MemSys, flag 0 releases all the
// MemSys objects keeping its blocks, flag < 0 leaves the MemSys alone.
void cms_delete(SeqTree* t, int flag);

// Owns a SeqTree through std::unique_ptr: deletes it with its MemSys, unless
// the deleter is made with another flag of cms_delete.
struct SeqTreeDeleter {
  int flag = CmsDeleteMemSys;
  void operator()(SeqTree* p) const { cms_delete(p, flag); }
};
using SeqTreePtr = std::unique_ptr<SeqTree, SeqTreeDeleter>;

// Stores items[0..n-1] with support supp as a path, raising the supports and
// lengths along it. 0, or -1 when memory is short (the nodes linked so far
// stay, with correct maxima).
int cms_add(SeqTree* t, const int* items, int n, int supp);

// The support stored at the end of the exact path items[0..n-1] (the root's
// for n <= 0), or -1 when the path is missing.
int cms_get(const SeqTree* t, const int* items, int n);

// -1 when a stored pattern with support >= supp contains items[0..n-1] as a
// subsequence (for n <= 0: when the root's support is >= supp), else 0.
int cms_super(const SeqTree* t, const int* items, int n, int supp);

// Removes the stored patterns that items[0..n-1] with support supp makes
// non-closed (closed target: subsequences with support <= supp) or
// non-maximal (maximal target: all subsequences).
void cms_prune(SeqTree* t, const int* items, int n, int supp);

// Checks and stores a candidate: 1 when a stored pattern subsumes it (it is
// dropped), 0 when it was stored after pruning, -1 when memory is short.
int cms_update(SeqTree* t, const int* items, int n, int supp);

// Reports the surviving patterns through the reporter, each extending the
// reporter's current pattern. 0, or the negative result of the reporter.
int cms_report(SeqTree* t, ItemSetReporter* isr);

// Projection of src on item: for every stored pattern containing the item,
// the part after its first occurrence, merged below the root of dst. dst
// must be cleared or none; without dst a new tree (with an own MemSys) is
// made. Returns dst or the new tree; none when memory is short (a tree made
// here is deleted again; a given dst may then hold part of the projection).
SeqTree* cms_project(SeqTree* dst, const SeqTree* src, int item);

// --- sequence prefix tree chain ---

// A new chain for items 0..cnt-1 with room for maxlev items added (maxlev
// + 1 level slots), with an empty level 0. None when memory is short. The
// caller owns it.
SeqTreeChain* cmx_create(int cnt, int maxlev, int target, int dir);

// Frees every tree of the chain with its MemSys, then the chain.
void cmx_delete(SeqTreeChain* c);

// Owns a SeqTreeChain through std::unique_ptr: deletes it.
struct SeqTreeChainDeleter {
  void operator()(SeqTreeChain* p) const { cmx_delete(p); }
};
using SeqTreeChainPtr = std::unique_ptr<SeqTreeChain, SeqTreeChainDeleter>;

// The root support of the deepest level in use: the largest support of a
// stored pattern that contains the current pattern; 0 when none does.
int cmx_supp(const SeqTreeChain* c);

// Adds item to the current pattern by projecting the deepest level on it
// into the next level. 0, or -1 when memory is short or no level slot is
// left (the chain then keeps its depth).
int cmx_add(SeqTreeChain* c, int item);

// Removes the last n items of the current pattern; level 0 always stays.
void cmx_remove(SeqTreeChain* c, int n);

// Checks and stores a candidate level by level, from the deepest level up to
// level 0: 1 when some level subsumes it (dropped), 0 stored, -1 when memory
// is short.
int cmx_update(SeqTreeChain* c, const int* items, int n, int supp);
