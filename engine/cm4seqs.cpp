// Closed/maximal repositories for ordered patterns. Invariants of the
// records: see cm4seqs.h.
//
// The tree direction orders siblings only, so every sibling list is a sorted
// list that a walk can stop in early, while the items along a path keep the
// order of the pattern. Walks recurse along paths; their depth is bounded by
// the longest stored pattern, which the search bounds by its extension limit.
#include "engine/cm4seqs.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/siblings.h"
#include "foundation/memsys.h"

namespace {

using siblings::kNodesPerBlock;
using siblings::seek;
constexpr int kMaximalBit = 2;
constexpr int kPermutationsBit = 0x100;

static_assert(sizeof(SeqTreeNode) == 32, "nodes are 32 bytes");

bool maximal(const SeqTree* t) { return (t->target & kMaximalBit) != 0; }

SeqTreeNode* new_node(MemSys* mem, int item, int supp, int len) {
  auto* node = static_cast<SeqTreeNode*>(ms_alloc(mem));
  if (node) *node = SeqTreeNode{supp, item, len, nullptr, nullptr};
  return node;
}

// Gives a node and its whole subtree back to mem.
void release(MemSys* mem, SeqTreeNode* node) {
  for (SeqTreeNode* c = node->children; c;) {
    SeqTreeNode* next = c->sibling;
    release(mem, c);
    c = next;
  }
  ms_free(mem, node);
}

void reset(SeqTree* t) {
  t->item = -1;
  t->root = SeqTreeNode{0, -1, 0, nullptr, nullptr};
}

// --- storing and looking up ---

template <int D>
int add(SeqTree* t, const int* items, int n, int supp) {
  SeqTreeNode* node = &t->root;
  node->supp = std::max(node->supp, supp);
  node->len = std::max(node->len, n + 1);
  int i = 0;
  for (; i < n; ++i) {
    SeqTreeNode** link = seek<D>(&node->children, items[i]);
    if (!*link || (*link)->item != items[i]) {
      // The rest of the pattern hangs below a new node as a chain.
      SeqTreeNode* head = new_node(t->mem, items[i], supp, n - i);
      if (!head) return -1;
      head->sibling = *link;
      *link = head;
      for (node = head; ++i < n; node = node->children) {
        node->children = new_node(t->mem, items[i], supp, n - i);
        if (!node->children) return -1;
      }
      return 0;
    }
    node = *link;
    node->supp = std::max(node->supp, supp);
    node->len = std::max(node->len, n - i);
  }
  return 0;
}

template <int D>
int get(const SeqTree* t, const int* items, int n) {
  const SeqTreeNode* node = &t->root;
  for (int i = 0; i < n; ++i) {
    const SeqTreeNode* const* link = seek<D>(&node->children, items[i]);
    node = *link;
    if (!node || node->item != items[i] || node->len < n - i) return -1;
  }
  return node->supp;
}

// True when a path starting in the sibling list holds q[0..m-1] as a
// subsequence with nodes of support at least s. A node that matches q[0] is
// not also tried as a gap: matching the earliest occurrence never loses.
bool super(const SeqTreeNode* list, const int* q, int m, int s) {
  for (; list; list = list->sibling) {
    if (list->supp < s) continue;
    if (list->item == q[0]) {
      if (m == 1) return true;
      if (list->len >= m && super(list->children, q + 1, m - 1, s)) return true;
    } else if (list->len > m && super(list->children, q, m, s)) {
      return true;
    }
  }
  return false;
}

// --- pruning ---

struct Pruning {
  SeqTree* tree;
  const int* items;  // the new pattern
  int n;             // its length
  int supp;          // its support
  bool maximal;
  bool permutations;

  // The position in the new pattern that a node with this item matches below
  // a node matched at ppos, or -1. For permutations the map holds the only
  // position; for sequences it holds the last one, so a scan finds the first
  // one after ppos only when there is one.
  int match(int item, int ppos) const {
    int last = tree->map[item];
    if (last <= ppos) return -1;
    if (permutations) return last;
    int k = ppos + 1;
    while (items[k] != item) ++k;
    return k;
  }

  void prune(SeqTreeNode** link, int ppos) const {
    while (SeqTreeNode* node = *link) {
      int pos = match(node->item, ppos);
      if (pos < 0) {
        link = &node->sibling;
        continue;
      }
      prune(&node->children, pos);
      if (!maximal && node->supp > supp) {
        link = &node->sibling;
        continue;
      }
      if (!node->children) {
        *link = node->sibling;
        ms_free(tree->mem, node);
        continue;
      }
      int best = 0;
      for (const SeqTreeNode* c = node->children; c; c = c->sibling) best = std::max(best, c->supp);
      node->supp = best;
      link = &node->sibling;
    }
  }
};

// --- projection ---

// Deep copy of a node with its subtree (not its siblings); none when memory
// is short, with the partial copy given back.
SeqTreeNode* clone(MemSys* mem, const SeqTreeNode* src) {
  SeqTreeNode* node = new_node(mem, src->item, src->supp, src->len);
  if (!node) return nullptr;
  SeqTreeNode** link = &node->children;
  for (const SeqTreeNode* c = src->children; c; c = c->sibling) {
    *link = clone(mem, c);
    if (!*link) {
      release(mem, node);
      return nullptr;
    }
    link = &(*link)->sibling;
  }
  return node;
}

// Merges the children of src into those of dst, both in sibling order D;
// src is not changed. The maxima of dst are raised first, so that they stay
// upper bounds of its children even when a copy fails half way (false).
template <int D>
bool merge(MemSys* mem, SeqTreeNode* dst, const SeqTreeNode* src) {
  dst->len = std::max(dst->len, src->len);
  dst->supp = std::max(dst->supp, src->supp);
  SeqTreeNode** link = &dst->children;
  for (const SeqTreeNode* c = src->children; c; c = c->sibling) {
    link = seek<D>(link, c->item);
    if (*link && (*link)->item == c->item) {
      if (!merge<D>(mem, *link, c)) return false;
    } else {
      SeqTreeNode* copy = clone(mem, c);
      if (!copy) return false;
      copy->sibling = *link;
      *link = copy;
    }
    link = &(*link)->sibling;
  }
  return true;
}

// Merges every first occurrence of item in the subtree of node (node
// included) into the root of dst.
template <int D>
bool project_below(SeqTree* dst, const SeqTreeNode* node, int item) {
  if (node->item == item) return merge<D>(dst->mem, &dst->root, node);
  for (const SeqTreeNode* c = node->children; c; c = c->sibling)
    if (!project_below<D>(dst, c, item)) return false;
  return true;
}

template <int D>
bool project(SeqTree* dst, const SeqTree* src, int item) {
  for (const SeqTreeNode* top = src->root.children; top; top = top->sibling)
    if (!project_below<D>(dst, top, item)) return false;
  return true;
}

}  // namespace

// --- sequence prefix tree ---

SeqTree* cms_createx(MemSys* mem, int cnt, int target, int dir) {
  if (cnt < 0) cnt = 0;
  auto* t = static_cast<SeqTree*>(std::malloc(sizeof(SeqTree) + size_t(cnt) * sizeof(int)));
  if (!t) return nullptr;
  *t = SeqTree{};
  t->mem = mem ? mem : ms_create(sizeof(SeqTreeNode), kNodesPerBlock);
  if (!t->mem) {
    std::free(t);
    return nullptr;
  }
  t->target = target;
  t->dir = dir < 0 ? -1 : +1;
  t->cnt = cnt;
  t->map = reinterpret_cast<int*>(t + 1);
  std::fill_n(t->map, cnt, -1);
  reset(t);
  return t;
}

void cms_clear(SeqTree* t) {
  ms_clear(t->mem, MsKeepBlocks);
  reset(t);
}

void cms_delete(SeqTree* t, int flag) {
  if (flag > 0)
    ms_delete(t->mem);
  else if (flag == 0)
    ms_clear(t->mem, MsKeepBlocks);
  std::free(t);
}

int cms_add(SeqTree* t, const int* items, int n, int supp) {
  n = std::max(n, 0);
  return t->dir < 0 ? add<-1>(t, items, n, supp) : add<+1>(t, items, n, supp);
}

int cms_get(const SeqTree* t, const int* items, int n) {
  if (n <= 0) return t->root.supp;
  return t->dir < 0 ? get<-1>(t, items, n) : get<+1>(t, items, n);
}

int cms_super(const SeqTree* t, const int* items, int n, int supp) {
  bool found = n > 0 ? super(t->root.children, items, n, supp) : t->root.supp >= supp;
  return found ? -1 : 0;
}

void cms_prune(SeqTree* t, const int* items, int n, int supp) {
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) t->map[items[i]] = i;
  Pruning p{t, items, n, supp, maximal(t), (t->target & kPermutationsBit) != 0};
  p.prune(&t->root.children, -1);
  for (int i = 0; i < n; ++i) t->map[items[i]] = -1;
}

int cms_update(SeqTree* t, const int* items, int n, int supp) {
  n = std::max(n, 0);
  int bar = maximal(t) ? 1 : supp;
  if (cms_super(t, items, n, bar) < 0) return 1;
  cms_prune(t, items, n, supp);
  return cms_add(t, items, n, supp);
}

SeqTree* cms_project(SeqTree* dst, const SeqTree* src, int item) {
  bool made = !dst;
  if (made) {
    dst = cms_createx(nullptr, src->cnt, src->target, src->dir);
    if (!dst) return nullptr;
  }
  dst->item = item;
  dst->root.supp = 0;
  bool ok = src->dir < 0 ? project<-1>(dst, src, item) : project<+1>(dst, src, item);
  if (ok) return dst;
  if (made) cms_delete(dst, CmsDeleteMemSys);
  return nullptr;
}

// --- sequence prefix tree chain ---

SeqTreeChain* cmx_create(int cnt, int maxlev, int target, int dir) {
  auto* c = new (std::nothrow) SeqTreeChain{};
  if (!c) return nullptr;
  c->size = std::max(maxlev, 0) + 1;
  c->levels = new (std::nothrow) SeqTree* [size_t(c->size)] {};
  if (c->levels) c->levels[0] = cms_createx(nullptr, cnt, target, dir);
  if (!c->levels || !c->levels[0]) {
    delete[] c->levels;
    delete c;
    return nullptr;
  }
  c->target = target;
  c->dir = dir;
  c->cnt = std::max(cnt, 0);
  c->nlev = 1;
  return c;
}

void cmx_delete(SeqTreeChain* c) {
  for (int k = 0; k < c->size && c->levels[k]; ++k) cms_delete(c->levels[k], CmsDeleteMemSys);
  delete[] c->levels;
  delete c;
}

int cmx_supp(const SeqTreeChain* c) { return c->levels[c->nlev < 1 ? 0 : c->nlev - 1]->root.supp; }

int cmx_add(SeqTreeChain* c, int item) {
  int k = c->nlev;
  if (k >= c->size) return -1;
  SeqTree* t = cms_project(c->levels[k], c->levels[k - 1], item);
  if (!t) return -1;
  c->levels[k] = t;
  c->nlev = k + 1;
  return 0;
}

void cmx_remove(SeqTreeChain* c, int n) {
  if (n <= 0) return;
  int keep = n >= c->nlev ? 1 : c->nlev - n;
  while (c->nlev > keep) {
    --c->nlev;
    if (c->levels[c->nlev]) cms_clear(c->levels[c->nlev]);
  }
}

int cmx_update(SeqTreeChain* c, const int* items, int n, int supp) {
  n = std::max(n, 0);
  for (int k = std::min(c->nlev, n + 1) - 1; k >= 0; --k) {
    SeqTree* t = c->levels[k];
    const int* part = items + k;
    int len = n - k;
    int bar = maximal(t) ? 1 : supp;
    if (cms_super(t, part, len, bar) < 0) return 1;
    cms_prune(t, part, len, supp);
    if (cms_add(t, part, len, supp) < 0) return -1;
  }
  return 0;
}
