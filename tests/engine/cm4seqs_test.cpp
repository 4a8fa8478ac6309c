/*
 * Checks a tree of item sequences, in which each node carries a support, then the walk that
 * reports its patterns, and last a chain of such trees for a growing prefix. The small structs
 * create and delete the objects under test, and the tree contents are flattened to strings and
 * compared with lists worked out by hand. The report tests send a tree through a reporter and
 * compare the text. In the chain tests level 0 holds whole patterns, and each item added to the
 * prefix opens a level with what follows it, so candidates must begin with the current prefix.
 */
#include "engine/cm4seqs.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/memsys.h"
#include "report_fixture.h"

namespace {

// The codes double as offsets from 'a' in dump and as positions in the item names of the report
// tests, so their order must stay.
constexpr int a = 0, b = 1, c = 2, d = 3;
constexpr int Closed = 1, Maximal = 2, Perms = 0x100, Seqs = 0x200;

using Items = std::vector<int>;

// Every node of the tree as "path:supp" (items as letters), in walk order:
// the structure and the maxima at once.
void dump(const SeqTreeNode* list, std::string path, std::vector<std::string>& out) {
  for (; list; list = list->sibling) {
    // Each sibling extends its own copy of the path, and a node is written before its children:
    // (b, c):3 alone gives b:3, bc:3.
    std::string p = path + char('a' + list->item);
    out.push_back(p + ":" + std::to_string(list->supp));
    dump(list->children, p, out);
  }
}

std::vector<std::string> nodes(const SeqTree* t) {
  std::vector<std::string> out;
  dump(t->root.children, "", out);
  return out;
}

using Nodes = std::vector<std::string>;

// Owns the tree and, as no memory system is passed in, also the one created with it; the
// destructor deletes both.
struct Tree {
  SeqTree* t;
  Tree(int target, int dir = -1, int cnt = 4) : t(cms_createx(nullptr, cnt, target, dir)) {}
  ~Tree() { cms_delete(t, CmsDeleteMemSys); }
  int add(const Items& p, int s) { return cms_add(t, p.data(), int(p.size()), s); }
  // Unlike add, update filters: it returns 1 if a stored pattern makes the new one superfluous,
  // and 0 if it was stored.
  int update(const Items& p, int s) { return cms_update(t, p.data(), int(p.size()), s); }
  int super(const Items& p, int s) { return cms_super(t, p.data(), int(p.size()), s); }
  int get(const Items& p) { return cms_get(t, p.data(), int(p.size())); }
};

TEST(SeqTree, AddSharesPrefixesAndOrdersSiblingsByDirection) {
  for (int dir : {-1, +1}) {
    Tree t(Seqs | Closed, dir);
    ASSERT_EQ(t.add({b, c}, 3), 0);
    ASSERT_EQ(t.add({b, a, d}, 5), 0);
    ASSERT_EQ(t.add({c}, 2), 0);
    if (dir < 0)
      EXPECT_EQ(nodes(t.t), (Nodes{"c:2", "b:5", "bc:3", "ba:5", "bad:5"}));
    else
      EXPECT_EQ(nodes(t.t), (Nodes{"b:5", "ba:5", "bad:5", "bc:3", "c:2"}));
    EXPECT_EQ(t.t->root.supp, 5);
    // len counts the nodes on the longest path, the node itself included: the root plus b, a, d
    // makes 4, and b alone has 3.
    EXPECT_EQ(t.t->root.len, 4);
    const SeqTreeNode* top_b = dir < 0 ? t.t->root.children->sibling : t.t->root.children;
    EXPECT_EQ(top_b->len, 3);
    EXPECT_EQ(t.get({b, a}), 5);
    EXPECT_EQ(t.get({b, c}), 3);
    EXPECT_EQ(t.get({}), 5);
    EXPECT_EQ(t.get({a}), -1);
    EXPECT_EQ(t.get({b, c, d}), -1);
    // The three patterns have six items but share b, which leaves five nodes; the root is part of
    // the tree and not counted.
    EXPECT_EQ(t.t->mem->used, 5u);
  }
}

struct SuperCase {
  Items q;
  int s;
  // -1 if one stored pattern contains q, gaps allowed, with a support of at least s, otherwise 0.
  // So (a, a) is found in (a, b, a), but (a, d) is not, because its items lie in different
  // patterns.
  int found;
};

TEST(SeqTree, SubsequenceTestHonoursOrderSupportAndRepeats) {
  Tree t(Seqs | Closed);
  t.add({a, b, a}, 4);
  t.add({c, d}, 7);
  const SuperCase cases[] = {
      {{a, a}, 4, -1},   {{a, b, a}, 4, -1}, {{b, a}, 4, -1}, {{a, a}, 5, 0},
      {{a, a, a}, 1, 0}, {{b, b}, 1, 0},     {{d, c}, 1, 0},  {{d}, 7, -1},
      {{c, d}, 8, 0},    {{}, 7, -1},        {{}, 8, 0},      {{a, d}, 1, 0},
  };
  for (const auto& k : cases)
    EXPECT_EQ(t.super(k.q, k.s), k.found) << ::testing::PrintToString(k.q);
}

TEST(SeqTree, MaximalUpdateDropsSubsequencesAndPrunesThem) {
  Tree t(Perms | Maximal);
  ASSERT_EQ(t.update({a, b, c}, 3), 0);
  // A maximal filter ignores the support: 9 against 3 does not save (a, b).
  EXPECT_EQ(t.update({a, b}, 9), 1);
  EXPECT_EQ(t.update({a, c}, 9), 1);

  Tree u(Perms | Maximal);
  ASSERT_EQ(u.update({a, b}, 4), 0);
  ASSERT_EQ(u.update({c, b}, 4), 0);
  ASSERT_EQ(u.update({a, b, c}, 2), 0);
  // (a, b) is contained in (a, b, c) and goes, so its nodes show 2 instead of the old 4. (c, b)
  // has the other order and stays.
  EXPECT_EQ(nodes(u.t), (Nodes{"c:4", "cb:4", "a:2", "ab:2", "abc:2"}));
  EXPECT_EQ(u.t->mem->used, 5u);
}

TEST(SeqTree, ClosedUpdateKeepsStrongerSubsequences) {
  {
    Tree t(Seqs | Closed);
    t.update({a, b}, 5);
    ASSERT_EQ(t.update({a, b, c}, 5), 0);
    EXPECT_EQ(nodes(t.t), (Nodes{"a:5", "ab:5", "abc:5"}));
    EXPECT_EQ(t.t->mem->used, 3u);  // (a, b) went, its nodes were stored anew
  }
  {
    Tree t(Seqs | Closed);
    t.update({a, b}, 5);
    // With 4 against 5 the longer pattern does not replace (a, b); it adds one node below, and the
    // shared nodes keep the larger support.
    ASSERT_EQ(t.update({a, b, c}, 4), 0);
    EXPECT_EQ(nodes(t.t), (Nodes{"a:5", "ab:5", "abc:4"}));
  }
  {
    Tree t(Seqs | Closed);
    t.update({a, b}, 5);
    // (b) is contained in (a, b), so an equal support is refused and a larger one is stored.
    EXPECT_EQ(t.update({b}, 5), 1);
    EXPECT_EQ(t.update({b}, 6), 0);
    EXPECT_EQ(nodes(t.t), (Nodes{"b:6", "a:5", "ab:5"}));
  }
}

TEST(SeqTree, PruningMatchesRepeatedItemsAtTheirFirstLaterOccurrence) {
  Tree t(Seqs | Maximal);
  t.update({a, a}, 3);
  t.update({b, a}, 3);
  t.update({a, d}, 3);
  ASSERT_EQ(t.update({a, b, a}, 2), 0);
  // (a, a) and (b, a) are subsequences of (a, b, a) and go; (a, d) stays.
  EXPECT_EQ(nodes(t.t), (Nodes{"a:3", "ad:3", "ab:2", "aba:2"}));
  // Five nodes stood before the last update: a, aa, ad, b and ba. Those of aa and ba went, while
  // ab and aba came.
  EXPECT_EQ(t.t->mem->used, 4u);
  // The map is scratch space of the pruning and has to be back at -1 after an update.
  for (int i = 0; i < t.t->cnt; ++i) EXPECT_EQ(t.t->map[i], -1);
}

TEST(SeqTree, EmptyPatternOnlyRaisesTheRoot) {
  for (int target : {Seqs | Closed, Seqs | Maximal}) {
    Tree t(target);
    EXPECT_EQ(t.update({}, 3), 0);
    EXPECT_EQ(t.t->root.supp, 3);
    EXPECT_EQ(t.t->root.len, 1);
    EXPECT_EQ(t.t->root.children, nullptr);
    EXPECT_EQ(t.update({}, 2), 1);
    // A closed filter accepts the empty pattern again with a larger support, a maximal one does
    // not.
    EXPECT_EQ(t.update({}, 4), target & Maximal ? 1 : 0);
  }
}

TEST(SeqTree, ProjectionHoldsThePartsAfterTheFirstOccurrence) {
  for (int dir : {-1, +1}) {
    Tree t(Seqs | Closed, dir);
    t.add({a, b, c}, 4);
    t.add({b, a}, 6);
    t.add({c, a, b, a, d}, 2);
    t.add({d, c}, 9);
    SeqTree* p = cms_project(nullptr, t.t, a);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->item, a);
    EXPECT_EQ(p->root.supp, 6);  // (b, a) leaves the empty remainder
    EXPECT_EQ(p->root.len, 4);
    EXPECT_EQ(cms_get(p, Items{b, c}.data(), 2), 4);
    EXPECT_EQ(cms_get(p, Items{b, a, d}.data(), 3), 2);
    EXPECT_EQ(cms_get(p, Items{b}.data(), 1), 4);
    // The first a in (c, a, b, a, d) decides, leaving (b, a, d); cutting at the second would have
    // left (d).
    EXPECT_EQ(cms_get(p, Items{d}.data(), 1), -1);
    EXPECT_EQ(p->mem->used, 4u);
    // The source is left as it was.
    EXPECT_EQ(t.get({c, a, b, a, d}), 2);
    // A cleared tree is reused as destination.
    cms_clear(p);
    // (c, a, b, a, d) leaves the empty remainder with 2 and (d, c) leaves (c) with 9, so the root
    // gets 9.
    EXPECT_EQ(cms_project(p, t.t, d), p);
    EXPECT_EQ(nodes(p), (Nodes{"c:9"}));
    EXPECT_EQ(p->root.supp, 9);
    cms_delete(p, CmsDeleteMemSys);
  }
}

TEST(SeqTree, SharedMemSysAndDeleteFlags) {
  MemSys* ms = ms_create(sizeof(SeqTreeNode), 16);
  SeqTree* t = cms_createx(ms, 4, Seqs | Closed, 1);
  ASSERT_NE(t, nullptr);
  cms_add(t, Items{a, b}.data(), 2, 1);
  EXPECT_EQ(ms->used, 2u);
  // Release empties the shared memory system but leaves it usable for the next tree; Keep does not
  // even take back the nodes, and the test deletes the system itself.
  cms_delete(t, CmsReleaseMemSys);
  EXPECT_EQ(ms->used, 0u);
  t = cms_createx(ms, 4, Seqs | Closed, 1);
  cms_add(t, Items{a}.data(), 1, 1);
  cms_delete(t, CmsKeepMemSys);
  EXPECT_EQ(ms->used, 1u);
  ms_delete(ms);
}

// The lines that the report walk of a tree writes through a reporter set up
// as the sequence searches set it up (the search filters, nothing expands).
std::string walk(SeqTree* t, int zmax = INT_MAX, int* result = nullptr) {
  TestItems items({"a", "b", "c", "d"});
  TestReporter r(items, 8);
  isr_settarg(r.get(), t->target, ReportModeNoFilter | ReportModeSequences, -1);
  isr_setsize(r.get(), 1, zmax);
  EXPECT_EQ(isr_setup(r.get()), 0);
  int res = cms_report(t, r.get());
  if (result) *result = res;
  // The walk has to take back every item it added to the reporter.
  EXPECT_EQ(r->cnt, 0);
  return r.text();
}

TEST(SeqTreeReport, ClosedWalkReportsPatternsWithoutAnEqualExtension) {
  Tree t(Seqs | Closed);
  t.update({a, b}, 5);
  t.update({a, b, c}, 4);
  t.update({a, d}, 5);  // makes (a) non-closed: a path below it has support 5
  // Longer patterns are written before their prefixes. (a, b) is reported because its child has 4,
  // below its own 5.
  EXPECT_EQ(walk(t.t), "a d (5)\na b c (4)\na b (5)\n");
}

TEST(SeqTreeReport, MaximalWalkReportsTheLeaves) {
  Tree t(Seqs | Maximal);
  t.update({a, b, c}, 2);
  t.update({b, b}, 3);
  t.update({a, b}, 7);  // dropped: (a, b, c) holds it
  EXPECT_EQ(walk(t.t), "b b (3)\na b c (2)\n");
}

TEST(SeqTreeReport, EmptyTreeReportsTheCurrentPatternOnce) {
  for (int target : {Seqs | Closed, Seqs | Maximal}) {
    Tree t(target);
    TestItems items({"a", "b"});
    TestReporter r(items, 4);
    isr_settarg(r.get(), target, ReportModeNoFilter | ReportModeSequences, -1);
    ASSERT_EQ(isr_setup(r.get()), 0);
    isr_addnc(r.get(), b, 3);
    // Nothing in the tree extends the reporter's current pattern (b), so that pattern itself is
    // reported.
    EXPECT_EQ(cms_report(t.t, r.get()), 0);
    EXPECT_EQ(r.text(), "b (3)\n");
    EXPECT_EQ(r->repcnt, 1u);
    isr_remove(r.get(), 1);
  }
}

TEST(SeqTreeReport, ExtensionLimitStopsTheWalk) {
  // A maximum size of 2 lets the search look at 3 items; the walk does not
  // enter nodes beyond that, and judges closedness by the nodes it sees.
  Tree t(Seqs | Closed);
  t.update({a, b, c, d}, 2);
  t.update({a, b}, 3);
  // (a, b, c) is seen but too long to report; its 2 is below 3, so (a, b) counts as closed.
  EXPECT_EQ(walk(t.t, 2), "a b (3)\n");
  Tree u(Seqs | Maximal);
  u.update({a, b, c, d}, 2);
  // Here the same node (a, b, c) keeps (a, b) from being a leaf and is itself too long, so nothing
  // is left to report.
  EXPECT_EQ(walk(u.t, 2), "");
}

// --- chain ---

struct Chain {
  SeqTreeChain* c;
  // The arguments are in a different order from cmx_create, which takes the item count first.
  Chain(int target, int maxlev = 4, int cnt = 4) : c(cmx_create(cnt, maxlev, target, -1)) {}
  ~Chain() { cmx_delete(c); }
  int update(const Items& p, int s) { return cmx_update(c, p.data(), int(p.size()), s); }
  SeqTree* level(int k) { return c->levels[k]; }
};

TEST(SeqTreeChain, NewChainStoresInLevelZero) {
  Chain ch(Seqs | Closed);
  EXPECT_EQ(ch.c->nlev, 1);
  EXPECT_EQ(cmx_supp(ch.c), 0);
  EXPECT_EQ(ch.update({b, a}, 3), 0);
  EXPECT_EQ(nodes(ch.level(0)), (Nodes{"b:3", "ba:3"}));
  EXPECT_EQ(cmx_supp(ch.c), 3);
  EXPECT_EQ(ch.level(1), nullptr);
}

TEST(SeqTreeChain, ClosedCandidateIsCheckedFromTheDeepestLevel) {
  for (int supp : {5, 6}) {
    Chain ch(Seqs | Closed);
    ASSERT_EQ(ch.update({a, b, d}, 5), 0);
    ASSERT_EQ(cmx_add(ch.c, a), 0);
    ASSERT_EQ(cmx_add(ch.c, b), 0);
    EXPECT_EQ(nodes(ch.level(1)), (Nodes{"b:5", "bd:5"}));
    EXPECT_EQ(nodes(ch.level(2)), (Nodes{"d:5"}));
    EXPECT_EQ(cmx_supp(ch.c), 5);
    if (supp == 5) {
      // After the prefix (a, b) the remainder is empty, and level 2 already has support 5 for it;
      // the candidate is refused and no level changes.
      EXPECT_EQ(ch.update({a, b}, 5), 1);
      EXPECT_EQ(nodes(ch.level(1)), (Nodes{"b:5", "bd:5"}));
      EXPECT_EQ(nodes(ch.level(0)), (Nodes{"a:5", "ab:5", "abd:5"}));
    } else {
      EXPECT_EQ(ch.update({a, b}, 6), 0);
      // Support 6 passes, and each level stores its own remainder: empty in level 2, (b) in level
      // 1, (a, b) in level 0.
      EXPECT_EQ(ch.level(2)->root.supp, 6);
      EXPECT_EQ(nodes(ch.level(1)), (Nodes{"b:6", "bd:5"}));
      EXPECT_EQ(nodes(ch.level(0)), (Nodes{"a:6", "ab:6", "abd:5"}));
      cmx_remove(ch.c, 2);
      EXPECT_EQ(walk(ch.level(0)), "a b d (5)\na b (6)\n");
    }
  }
}

TEST(SeqTreeChain, LongerCandidateStartsAtTheDeepestLevelInUse) {
  Chain ch(Seqs | Maximal);
  ASSERT_EQ(cmx_add(ch.c, c), 0);
  ASSERT_EQ(ch.update({c, a, b}, 2), 0);
  EXPECT_EQ(nodes(ch.level(1)), (Nodes{"a:2", "ab:2"}));
  EXPECT_EQ(nodes(ch.level(0)), (Nodes{"c:2", "ca:2", "cab:2"}));
  // Level 1 is asked for (b), which its (a, b) contains.
  EXPECT_EQ(ch.update({c, b}, 2), 1);  // dropped in level 1, level 0 untouched
}

TEST(SeqTreeChain, RemoveClearsTheDroppedLevelsAndKeepsLevelZero) {
  Chain ch(Seqs | Closed);
  ch.update({a, b, c}, 2);
  ASSERT_EQ(cmx_add(ch.c, a), 0);
  ASSERT_EQ(cmx_add(ch.c, b), 0);
  SeqTree* kept = ch.level(2);
  cmx_remove(ch.c, 1);
  EXPECT_EQ(ch.c->nlev, 2);
  // A dropped level keeps its tree object for reuse, but emptied and with the item reset.
  EXPECT_EQ(ch.level(2), kept);
  EXPECT_EQ(kept->root.children, nullptr);
  EXPECT_EQ(kept->root.supp, 0);
  EXPECT_EQ(kept->item, -1);
  ASSERT_EQ(cmx_add(ch.c, c), 0);  // the kept tree is reused
  EXPECT_EQ(ch.level(2), kept);
  // Level 1 holds (b, c) with 2; projecting it on c leaves the empty remainder, which sets the
  // root.
  EXPECT_EQ(kept->root.supp, 2);
  // Removing more items than the prefix has stops at level 0, whose patterns survive.
  cmx_remove(ch.c, 7);
  EXPECT_EQ(ch.c->nlev, 1);
  EXPECT_EQ(ch.level(1)->root.children, nullptr);
  EXPECT_EQ(nodes(ch.level(0)), (Nodes{"a:2", "ab:2", "abc:2"}));
}

// A permutation that uses every item fills the last level slot; the chain
// refuses a level beyond it and deletes cleanly.
TEST(SeqTreeChain, EveryLevelSlotCanBeUsedAndNoneBeyond) {
  // Three items need four levels, 0 to 3, as level 0 belongs to the empty prefix.
  Chain ch(Perms | Maximal, 3, 3);
  ASSERT_EQ(ch.update({a, b, c}, 1), 0);
  ASSERT_EQ(cmx_add(ch.c, a), 0);
  ASSERT_EQ(cmx_add(ch.c, b), 0);
  ASSERT_EQ(cmx_add(ch.c, c), 0);
  EXPECT_EQ(ch.c->nlev, 4);
  EXPECT_EQ(ch.level(3)->root.supp, 1);
  // The refused call returns -1 and must leave the chain usable, which the update below relies on.
  EXPECT_EQ(cmx_add(ch.c, a), -1);
  EXPECT_EQ(ch.c->nlev, 4);
  EXPECT_EQ(ch.update({a, b, c}, 1), 1);
}

}  // namespace
