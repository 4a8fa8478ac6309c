// Closed/maximal item-set repository. Invariants of the records: see clomax.h.
//
// Because the search tries the items of each depth in the tree direction, a
// tree can drop an item for good once the search has moved past it: pruning
// removes such nodes and merges their subtrees into what remains, so the
// trees shrink as the search advances. Pruning and merging only relink
// nodes; a projection copies the subtree of one top node.
#include "engine/clomax.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/siblings.h"
#include "foundation/memsys.h"

namespace {

using siblings::before;
using siblings::kNodesPerBlock;
using siblings::seek;

// Merges two sibling lists (both in direction D) into one. A node whose item
// is in both lists keeps the first list's node with the larger max and the
// merged children; the second list's node goes back to mem.
template <int D>
ClomaxNode* merge(ClomaxNode* a, ClomaxNode* b, MemSys* mem) {
  if (!a) return b;
  if (!b) return a;
  ClomaxNode* head = nullptr;
  ClomaxNode** end = &head;
  while (a && b) {
    if (before<D>(a->item, b->item)) {
      *end = a;
      end = &a->sibling;
      a = a->sibling;
    } else if (before<D>(b->item, a->item)) {
      *end = b;
      end = &b->sibling;
      b = b->sibling;
    } else {
      a->children = merge<D>(a->children, b->children, mem);
      a->max = std::max(a->max, b->max);
      *end = a;
      end = &a->sibling;
      a = a->sibling;
      ClomaxNode* next = b->sibling;
      ms_free(mem, b);
      b = next;
    }
  }
  *end = a ? a : b;
  return head;
}

// Drops every node before item x from the list and from the subtrees of the
// dropped nodes, keeping the stored sets minus those items.
template <int D>
ClomaxNode* prune(ClomaxNode* list, int x, MemSys* mem) {
  ClomaxNode* acc = nullptr;
  while (list && before<D>(list->item, x)) {
    ClomaxNode* node = list;
    list = list->sibling;
    acc = merge<D>(acc, prune<D>(node->children, x, mem), mem);
    ms_free(mem, node);
  }
  return list ? merge<D>(acc, list, mem) : acc;
}

// Deep copy of a sibling list into mem; false when memory is short (the
// nodes copied so far stay in mem, which the caller then clears).
bool copy(const ClomaxNode* src, MemSys* mem, ClomaxNode** out) {
  *out = nullptr;
  for (; src; src = src->sibling) {
    auto* node = static_cast<ClomaxNode*>(ms_alloc(mem));
    if (!node) return false;
    *node = ClomaxNode{src->item, src->max, nullptr, nullptr};
    *out = node;
    out = &node->sibling;
    if (!copy(src->children, mem, &node->children)) return false;
  }
  return true;
}

// Copy of a sibling list into mem that keeps only the marked items: the
// subtrees of unmarked nodes are merged into the list in their place.
template <int D>
bool xcopy(const ClomaxNode* src, MemSys* mem, const int* marks, ClomaxNode** out) {
  ClomaxNode* list = nullptr;
  ClomaxNode** end = &list;
  ClomaxNode* acc = nullptr;
  for (; src; src = src->sibling) {
    ClomaxNode* kids;
    if (!xcopy<D>(src->children, mem, marks, &kids)) return false;
    if (!marks[src->item]) {
      acc = merge<D>(acc, kids, mem);
      continue;
    }
    auto* node = static_cast<ClomaxNode*>(ms_alloc(mem));
    if (!node) return false;
    *node = ClomaxNode{src->item, src->max, nullptr, kids};
    *end = node;
    end = &node->sibling;
  }
  *out = merge<D>(list, acc, mem);
  return true;
}

template <class Link>
Link seek_link(int dir, Link link, int item) {
  return dir < 0 ? seek<-1>(link, item) : seek<+1>(link, item);
}

ClomaxNode* prune_dir(int dir, ClomaxNode* list, int x, MemSys* mem) {
  return dir < 0 ? prune<-1>(list, x, mem) : prune<+1>(list, x, mem);
}

bool xcopy_dir(int dir, const ClomaxNode* src, MemSys* mem, const int* marks, ClomaxNode** out) {
  return dir < 0 ? xcopy<-1>(src, mem, marks, out) : xcopy<+1>(src, mem, marks, out);
}

// A cleared tree over cnt items with nmarks mark flags, taking its nodes
// from mem or from an allocator of its own.
ClomaxTree* tree_new(MemSys* mem, int dir, int cnt, int nmarks) {
  auto* tree = new (std::nothrow) ClomaxTree{};
  if (!tree) return nullptr;
  tree->marks = new (std::nothrow) int[std::max(nmarks, 1)]();
  tree->mem = mem ? mem : ms_create(sizeof(ClomaxNode), kNodesPerBlock);
  if (!tree->marks || !tree->mem) {
    if (!mem && tree->mem) ms_delete(tree->mem);
    delete[] tree->marks;
    delete tree;
    return nullptr;
  }
  tree->cnt = cnt;
  tree->dir = dir < 0 ? -1 : +1;
  tree->item = tree->supp = -2;
  tree->root = ClomaxNode{-1, 0, nullptr, nullptr};
  tree->nmarks = std::max(nmarks, 0);
  return tree;
}

void tree_free(ClomaxTree* tree) {
  delete[] tree->marks;
  delete tree;
}

// The projection of src on item x into dst, keeping only the items of
// keep[0..n-1] when filtered.
ClomaxTree* project(ClomaxTree* dst, ClomaxTree* src, int x, bool filtered, const int* keep,
                    int n) {
  const bool created = !dst;
  if (created) {
    dst = tree_new(nullptr, src->dir, src->cnt - 1, src->nmarks);
    if (!dst) return nullptr;
  }
  src->item = x;
  dst->item = -1;
  src->supp = dst->supp = -1;
  dst->root.max = 0;
  dst->root.children = nullptr;
  if (!src->root.children) return dst;
  src->root.children = prune_dir(src->dir, src->root.children, x, src->mem);
  const ClomaxNode* top = src->root.children;
  if (!top || top->item != x) return dst;
  src->supp = dst->root.max = top->max;
  bool ok;
  if (filtered) {
    for (int i = 0; i < n; i++) dst->marks[keep[i]] = 1;
    ok = xcopy_dir(src->dir, top->children, dst->mem, dst->marks, &dst->root.children);
    for (int i = 0; i < n; i++) dst->marks[keep[i]] = 0;
  } else {
    ok = copy(top->children, dst->mem, &dst->root.children);
  }
  if (!ok) {
    if (created) {
      cmt_delete(dst, CmtDeleteMemSys);
    } else {
      cmt_clear(dst);
    }
    return nullptr;
  }
  // The search moves past x at this depth: drop it from the source as well.
  const int next = src->dir < 0 ? x - 1 : x + 1;
  src->root.children = prune_dir(src->dir, src->root.children, next, src->mem);
  return dst;
}

// Builds (if need be) and prunes the level of the current depth for item x.
// The level, or null when memory is short or no slot is left.
ClomaxTree* lookup(ClomaxRepo* repo, int x) {
  const int d = repo->depth;
  if (d > repo->cnt) return nullptr;
  ClomaxTree* tree = repo->levels[d];
  if (!tree || tree->item < -1) {
    ClomaxTree* parent = repo->levels[d - 1];  // level 0 always exists
    tree = cmt_project(tree, parent, parent->item);
    if (!tree) return nullptr;
    repo->levels[d] = tree;
  }
  cmt_prune(tree, x);
  return tree;
}

}  // namespace

ClomaxTree* cmt_create(MemSys* mem, int dir, int cnt) { return tree_new(mem, dir, cnt, cnt); }

void cmt_clear(ClomaxTree* tree) {
  ms_clear(tree->mem, MsKeepBlocks);
  tree->root.max = 0;
  tree->root.children = nullptr;
  tree->item = tree->supp = -2;
}

void cmt_delete(ClomaxTree* tree, int del) {
  if (!tree) return;
  if (del > 0) {
    ms_delete(tree->mem);
  } else if (del == 0) {
    ms_clear(tree->mem, MsShrinkBlocks);
  }
  tree_free(tree);
}

int cmt_add(ClomaxTree* tree, const int* items, int n, int supp) {
  tree->supp = std::max(tree->supp, supp);
  ClomaxNode* node = &tree->root;
  ClomaxNode** link;
  for (;; items++, n--) {
    node->max = std::max(node->max, supp);
    if (n <= 0) return 0;
    link = seek_link(tree->dir, &node->children, *items);
    if (!*link || (*link)->item != *items) break;
    node = *link;
  }
  // The rest of the set is new: one node in the sibling list, then a chain
  // of only children.
  ClomaxNode* next = *link;
  for (; n > 0; items++, n--) {
    auto* fresh = static_cast<ClomaxNode*>(ms_alloc(tree->mem));
    if (!fresh) return -1;
    *fresh = ClomaxNode{*items, supp, next, nullptr};
    *link = fresh;
    link = &fresh->children;
    next = nullptr;
  }
  return 0;
}

int cmt_get(const ClomaxTree* tree, const int* items, int n) {
  const ClomaxNode* node = &tree->root;
  for (int i = 0; i < n; i++) {
    ClomaxNode* const* link = seek_link(tree->dir, &node->children, items[i]);
    if (!*link || (*link)->item != items[i]) return -1;
    node = *link;
  }
  return node->max;
}

void cmt_prune(ClomaxTree* tree, int item) {
  tree->item = item;
  tree->root.children = prune_dir(tree->dir, tree->root.children, item, tree->mem);
  const ClomaxNode* top = tree->root.children;
  tree->supp = (top && top->item == item) ? top->max : -1;
}

ClomaxTree* cmt_project(ClomaxTree* dst, ClomaxTree* src, int item) {
  return project(dst, src, item, false, nullptr, 0);
}

ClomaxTree* cmt_xproj(ClomaxTree* dst, ClomaxTree* src, int item, const int* keep, int n) {
  return project(dst, src, item, true, keep, n);
}

ClomaxRepo* cm_create(int dir, int cnt) {
  cnt = std::max(cnt, 0);
  auto* repo = new (std::nothrow) ClomaxRepo{};
  if (!repo) return nullptr;
  repo->levels = new (std::nothrow) ClomaxTree*[static_cast<size_t>(cnt) + 1]();
  ClomaxTree* base = repo->levels ? tree_new(nullptr, dir, cnt, cnt) : nullptr;
  if (!base) {
    delete[] repo->levels;
    delete repo;
    return nullptr;
  }
  base->item = -1;
  base->supp = 0;
  repo->dir = base->dir;
  repo->cnt = cnt;
  repo->depth = 0;
  repo->levels[0] = base;
  return repo;
}

void cm_delete(ClomaxRepo* repo) {
  if (!repo) return;
  for (int d = 0; d <= repo->cnt && repo->levels[d]; d++)
    cmt_delete(repo->levels[d], CmtDeleteMemSys);
  delete[] repo->levels;
  delete repo;
}

int cm_add(ClomaxRepo* repo, int item, int supp) {
  const ClomaxTree* tree = lookup(repo, item);
  if (!tree) return -1;
  if (supp <= tree->supp) return 0;
  repo->depth++;
  return 1;
}

int cm_addnc(ClomaxRepo* repo, int item) {
  if (!lookup(repo, item)) return -1;
  repo->depth++;
  return 1;
}

int cm_supp(const ClomaxRepo* repo) {
  if (repo->depth <= 0) return repo->levels[0]->root.max;
  return repo->levels[repo->depth - 1]->supp;
}

int cm_update(ClomaxRepo* repo, const int* items, int n, int supp) {
  int i = 0;
  for (int d = 0; d < repo->depth; d++) {
    ClomaxTree* tree = repo->levels[d];
    while (i < n && items[i] != tree->item) i++;
    if (i >= n) break;  // the list lacks the current set: nothing more to store
    i++;
    if (cmt_add(tree, items + i, n - i, supp) < 0) return -1;
  }
  return 0;
}

void cm_remove(ClomaxRepo* repo, int n) {
  const int depth = static_cast<int>(std::clamp<int64_t>(int64_t{repo->depth} - n, 0, repo->depth));
  for (int d = std::min(repo->depth, repo->cnt); d > depth; d--)
    if (repo->levels[d]) cmt_clear(repo->levels[d]);
  repo->depth = depth;
}

int cm_tail(ClomaxRepo* repo, const int* items, int n) {
  if (n == 0) return 1;
  const int d = repo->depth;
  if (d <= 0) return 0;
  if (d > repo->cnt) return -1;
  ClomaxTree* tree = repo->levels[d];
  if (tree && tree->item >= -1) cmt_clear(tree);
  ClomaxTree* parent = repo->levels[d - 1];
  tree = cmt_xproj(tree, parent, parent->item, items, std::max(n, 0));
  if (!tree) return -1;
  repo->levels[d] = tree;
  if (n < 0) return 0;
  return std::max(cmt_get(tree, items, n), 0);
}
