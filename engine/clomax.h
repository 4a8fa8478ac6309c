// Closed/maximal item-set repository: prefix trees of reported item sets
// with the largest support through each node, one tree per search depth.
//
// ClomaxNode: siblings are ordered by item in the tree direction (strictly
// ascending for +1, strictly descending for -1), and so are the items along
// every path. A path from a top node to any node stands for a stored set;
// `max` is the largest support of the stored sets through the node.
//
// ClomaxTree: `root` is embedded; its `max` is the largest support of all
// sets in the tree (0 when empty) and its children are the top nodes.
// `item` is the item last looked up at the top (-1 in a fresh base tree or
// projection, -2 in a cleared tree that must be rebuilt) and `supp` the `max`
// of the top node with that item (-1 when there is none, -2 when cleared).
// Nodes come from `mem`, released all at once by clearing. `marks` has one
// zero flag per item code of the repository (`nmarks` of them; a projection
// keeps the repository's count, not its own smaller `cnt`) and is non-zero
// only inside a filtered projection.
//
// ClomaxRepo: while the current set is i1..ik (in the order added), level d
// (0 <= d <= k) holds the stored sets containing i1..id, reduced to their
// items after id, minus the items the search at depth d has moved past.
// Level 0 always exists; level d >= 1 is built on first use and cleared when
// the search leaves depth d. `levels` has cnt + 1 slots; every loop over them
// stops at the slot count as well as at the first empty slot.
//
// The caller adds the items of a set in the tree direction and tries the
// extensions at each depth in that direction; item codes are 0..cnt-1.
#pragma once

#include <memory>

struct MemSys;

struct ClomaxNode {
  int item;              // item code
  int max;               // largest support of the stored sets through this node
  ClomaxNode* sibling;   // next node of the same parent
  ClomaxNode* children;  // first child
};

struct ClomaxTree {
  MemSys* mem;      // source of the tree's nodes
  int cnt;          // item count; a projection records one less than its source
  int dir;          // item order direction, +1 or -1
  int item;         // current item at the top (-1 fresh, -2 cleared)
  int supp;         // largest support of the sets containing `item` (-1 none, -2 cleared)
  ClomaxNode root;  // item -1; max = largest support in the tree
  int* marks;       // one flag per item code of the repository, all 0 between uses
  int nmarks;       // number of entries of `marks`
};

struct ClomaxRepo {
  int dir;              // item order direction, +1 or -1
  int cnt;              // number of items
  int depth;            // number of items of the current set
  ClomaxTree** levels;  // cnt + 1 slots; level 0 the base tree
};

// A new empty repository for items 0..cnt-1 in direction dir (negative: -1,
// else +1), with its base tree; null when memory is short. The caller owns it.
ClomaxRepo* cm_create(int dir, int cnt);

// Frees the repository with all its trees and their node allocators.
void cm_delete(ClomaxRepo* repo);

// Owns a ClomaxRepo through std::unique_ptr: deletes it.
struct ClomaxRepoDeleter {
  void operator()(ClomaxRepo* p) const { cm_delete(p); }
};
using ClomaxRepoPtr = std::unique_ptr<ClomaxRepo, ClomaxRepoDeleter>;

// Extends the current set by item unless a stored superset of the extended
// set has support >= supp: 1 extended, 0 vetoed, -1 memory short.
int cm_add(ClomaxRepo* repo, int item, int supp);

// Extends the current set by item without the veto: 1, or -1 memory short.
int cm_addnc(ClomaxRepo* repo, int item);

// The largest support of a stored set containing the current set, -1 when
// there is none; at depth 0 the largest support stored at all (0 when empty).
int cm_supp(const ClomaxRepo* repo);

// Stores a reported set: items holds the current set's items in the order
// added, possibly with further items, all in the tree direction. Nothing is
// stored at depth 0. 0, or -1 memory short.
int cm_update(ClomaxRepo* repo, const int* items, int n, int supp);

// Removes the last n items of the current set (at most all of them).
void cm_remove(ClomaxRepo* repo, int n);

// The largest support of a stored set that contains the current set and
// the n tail items (in the tree direction): 1 for n = 0, 0 at depth 0 or
// when there is none, -1 memory short.
int cm_tail(ClomaxRepo* repo, const int* items, int n);

// A new empty tree for items 0..cnt-1 (item and supp -2) taking its nodes
// from mem, or from an allocator of its own when mem is null; null when
// memory is short. The caller owns the tree.
ClomaxTree* cmt_create(MemSys* mem, int dir, int cnt);

// Releases all nodes at once; the tree is then cleared (item and supp -2).
void cmt_clear(ClomaxTree* tree);

// What cmt_delete does with the tree's allocator.
inline constexpr int CmtDeleteMemSys = 1;   // deleted with the tree
inline constexpr int CmtReleaseMemSys = 0;  // its objects released, one block kept
inline constexpr int CmtKeepMemSys = -1;    // left alone, for its owner

// Frees the tree. del > 0 deletes its allocator, del = 0 releases all its
// objects and all its blocks but one, del < 0 leaves the allocator alone.
void cmt_delete(ClomaxTree* tree, int del);

// Owns a ClomaxTree through std::unique_ptr: deletes it with its allocator,
// unless the deleter is made with another flag of cmt_delete.
struct ClomaxTreeDeleter {
  int flag = CmtDeleteMemSys;
  void operator()(ClomaxTree* p) const { cmt_delete(p, flag); }
};
using ClomaxTreePtr = std::unique_ptr<ClomaxTree, ClomaxTreeDeleter>;

// Adds the set items[0..n-1] (in the tree direction) with support supp as a
// path from the root. 0, or -1 memory short (a partial path remains, with
// correct maxima).
int cmt_add(ClomaxTree* tree, const int* items, int n, int supp);

// The max of the node reached by the path of items[0..n-1] (the root's for
// n = 0), -1 when the path is missing.
int cmt_get(const ClomaxTree* tree, const int* items, int n);

// Drops every top node before item in the tree direction, merging their
// subtrees into the top list, and sets `item` and `supp` for it.
void cmt_prune(ClomaxTree* tree, int item);

// Projects src on item: dst (created when null; else empty) receives the
// subtree below src's node for item, and src loses that item. The
// destination, or null when memory is short (a created destination is then
// deleted, a given one cleared).
ClomaxTree* cmt_project(ClomaxTree* dst, ClomaxTree* src, int item);

// As cmt_project, keeping only the items of keep[0..n-1] in the copy.
ClomaxTree* cmt_xproj(ClomaxTree* dst, ClomaxTree* src, int item, const int* keep, int n);
