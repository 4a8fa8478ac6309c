#include "engine/clomax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "foundation/memsys.h"

namespace {

TEST(ClomaxRepo, NewRepositoryAcceptsEverything) {
  ClomaxRepoPtr r(cm_create(-1, 4));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dir, -1);
  EXPECT_EQ(cm_supp(r.get()), 0);
  const int set[] = {2};
  EXPECT_EQ(cm_update(r.get(), set, 1, 9), 0);  // depth 0 stores nothing
  EXPECT_EQ(cm_supp(r.get()), 0);
  EXPECT_EQ(cm_add(r.get(), 3, 1), 1);
  EXPECT_EQ(r->depth, 1);
  EXPECT_EQ(r->levels[0]->supp, -1);  // no stored set holds 3
  EXPECT_EQ(cm_supp(r.get()), -1);
  EXPECT_EQ(cm_tail(r.get(), nullptr, 0), 1);
  cm_remove(r.get(), 5);  // more than the depth
  EXPECT_EQ(r->depth, 0);
  EXPECT_EQ(r->levels[0]->item, 3);  // level 0 is never cleared
  EXPECT_EQ(cm_tail(r.get(), set, 1), 0);
  EXPECT_EQ(ClomaxRepoPtr(cm_create(7, 0))->dir, 1);
}

// The same scenario in both item orders: item codes of the descending run
// map to 8 - code in the ascending one.
TEST(ClomaxRepo, StoredSupersetVetoesInBothOrders) {
  for (int dir : {-1, +1}) {
    auto code = [dir](int item) { return dir < 0 ? item : 8 - item; };
    ClomaxRepoPtr r(cm_create(dir, 9));
    ASSERT_TRUE(r);
    EXPECT_EQ(cm_add(r.get(), code(5), 1), 1);
    EXPECT_EQ(cm_add(r.get(), code(3), 1), 1);
    EXPECT_EQ(r->depth, 2);
    const int set[] = {code(5), code(3)};
    EXPECT_EQ(cm_supp(r.get()), -1);
    ASSERT_EQ(cm_update(r.get(), set, 2, 4), 0);
    cm_remove(r.get(), 1);
    EXPECT_EQ(cm_supp(r.get()), 4) << "dir " << dir;
    cm_remove(r.get(), 1);
    EXPECT_EQ(cm_add(r.get(), code(4), 1), 1);
    cm_remove(r.get(), 1);
    EXPECT_EQ(cm_add(r.get(), code(3), 4), 0) << "dir " << dir;
    EXPECT_EQ(r->depth, 0);
    EXPECT_EQ(cm_add(r.get(), code(3), 5), 1) << "dir " << dir;
    EXPECT_EQ(cm_supp(r.get()), 4);
  }
}

TEST(ClomaxTree, AddGetAndPruneMergeSharedPaths) {
  ClomaxTreePtr t(cmt_create(nullptr, +1, 6));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->item, -2);
  const int a[] = {1, 2, 4}, b[] = {1, 3}, c[] = {2, 3}, d[] = {2, 4};
  ASSERT_EQ(cmt_add(t.get(), a, 3, 3), 0);
  ASSERT_EQ(cmt_add(t.get(), b, 2, 1), 0);
  ASSERT_EQ(cmt_add(t.get(), c, 2, 2), 0);
  EXPECT_EQ(t->mem->used, 6u);
  EXPECT_EQ(cmt_get(t.get(), nullptr, 0), 3);
  EXPECT_EQ(cmt_get(t.get(), a, 2), 3);
  EXPECT_EQ(cmt_get(t.get(), b, 1), 3);
  EXPECT_EQ(cmt_get(t.get(), d, 2), -1);

  // Dropping item 1 merges {2,4}:3 and {3}:1 into the top list beside
  // {2,3}:2: one node per item, with the larger maximum.
  cmt_prune(t.get(), 2);
  EXPECT_EQ(t->item, 2);
  EXPECT_EQ(t->supp, 3);
  EXPECT_EQ(cmt_get(t.get(), b, 1), -1);
  EXPECT_EQ(cmt_get(t.get(), c, 1), 3);
  EXPECT_EQ(cmt_get(t.get(), c, 2), 2);
  EXPECT_EQ(cmt_get(t.get(), d, 2), 3);
  EXPECT_EQ(cmt_get(t.get(), c + 1, 1), 1);
  EXPECT_EQ(t->mem->used, 4u);
  cmt_prune(t.get(), 5);
  EXPECT_EQ(t->supp, -1);
  EXPECT_EQ(t->root.children, nullptr);
  EXPECT_EQ(t->mem->used, 0u);

  cmt_clear(t.get());
  EXPECT_EQ(t->item, -2);
  EXPECT_EQ(t->supp, -2);
  EXPECT_EQ(cmt_get(t.get(), nullptr, 0), 0);
}

TEST(ClomaxTree, ProjectionsCopyOneSubtreeAndDropTheItem) {
  ClomaxTreePtr src(cmt_create(nullptr, -1, 6));
  const int a[] = {5, 3, 1}, b[] = {5, 2}, c[] = {4, 3};
  ASSERT_EQ(cmt_add(src.get(), a, 3, 2), 0);
  ASSERT_EQ(cmt_add(src.get(), b, 2, 7), 0);
  ASSERT_EQ(cmt_add(src.get(), c, 2, 4), 0);

  ClomaxTreePtr dst(cmt_project(nullptr, src.get(), 5));
  ASSERT_TRUE(dst);
  EXPECT_EQ(dst->cnt, 5);
  EXPECT_EQ(dst->nmarks, 6);
  EXPECT_EQ(dst->item, -1);
  EXPECT_EQ(dst->supp, -1);
  EXPECT_EQ(src->supp, 7);
  EXPECT_EQ(dst->root.max, 7);
  EXPECT_EQ(cmt_get(dst.get(), a + 1, 2), 2);
  EXPECT_EQ(cmt_get(dst.get(), b + 1, 1), 7);
  // The source lost item 5; its subsets merged into the top list.
  EXPECT_EQ(cmt_get(src.get(), a, 1), -1);
  EXPECT_EQ(cmt_get(src.get(), c, 2), 4);
  EXPECT_EQ(cmt_get(src.get(), a + 1, 2), 2);
  EXPECT_EQ(cmt_get(src.get(), a + 1, 1), 2);
  EXPECT_EQ(cmt_get(src.get(), b + 1, 1), 7);

  // Filtered: only item 1 is kept, so {3,1} becomes {1} and {3} disappears.
  ClomaxTreePtr src2(cmt_create(nullptr, -1, 6));
  ASSERT_EQ(cmt_add(src2.get(), a, 3, 2), 0);
  ASSERT_EQ(cmt_add(src2.get(), c, 2, 4), 0);
  const int keep[] = {1};
  cmt_clear(dst.get());
  ASSERT_EQ(cmt_xproj(dst.get(), src2.get(), 5, keep, 1), dst.get());
  EXPECT_EQ(cmt_get(dst.get(), keep, 1), 2);
  EXPECT_EQ(cmt_get(dst.get(), a + 1, 1), -1);
  EXPECT_TRUE(std::all_of(dst->marks, dst->marks + dst->nmarks, [](int m) { return m == 0; }));

  // Projecting on an item that no stored set holds gives an empty tree.
  ASSERT_EQ(cmt_project(dst.get(), src2.get(), 0), dst.get());
  EXPECT_EQ(dst->root.children, nullptr);
  EXPECT_EQ(src2->supp, -1);
}

// The tail support looks into the sets stored in earlier branches. The
// marks of the deep projection it builds are indexed by item codes of the
// whole repository, not by the shrinking item count of the projection.
TEST(ClomaxRepo, TailSupportThroughAFilteredProjection) {
  const int n = 6;
  ClomaxRepoPtr r(cm_create(+1, n));
  ASSERT_EQ(cm_addnc(r.get(), 0), 1);
  ASSERT_EQ(cm_addnc(r.get(), 1), 1);
  const int stored[] = {0, 1, 2, 5};
  ASSERT_EQ(cm_update(r.get(), stored, 4, 3), 0);
  cm_remove(r.get(), 1);
  ASSERT_EQ(cm_add(r.get(), 2, 4), 1);  // {0,2} with support 4 beats 3
  EXPECT_EQ(cm_supp(r.get()), 3);
  const int tail[] = {5}, missing[] = {4};
  EXPECT_EQ(cm_tail(r.get(), tail, 1), 3);
  ClomaxTree* level = r->levels[2];
  ASSERT_TRUE(level);
  EXPECT_EQ(level->cnt, n - 2);
  EXPECT_EQ(level->nmarks, n);
  cm_remove(r.get(), 1);
  ASSERT_EQ(cm_addnc(r.get(), 3), 1);
  EXPECT_EQ(cm_tail(r.get(), missing, 1), 0);
  EXPECT_EQ(cm_tail(r.get(), tail, -1), 0);
}

// A depth-first search over random transactions in the repository's item
// order, checked against a brute-force scan of the sets stored so far.
class BruteForce {
 public:
  BruteForce(int dir, int items, unsigned seed) : dir_(dir), items_(items) {
    std::mt19937 gen(seed);
    std::bernoulli_distribution bit(0.45);
    for (int t = 0; t < 40; t++) {
      unsigned mask = 0;
      for (int i = 0; i < items; i++)
        if (bit(gen)) mask |= 1u << i;
      trans_.push_back(mask);
    }
  }

  void run(ClomaxRepo* r) {
    repo_ = r;
    search(0, dir_ < 0 ? items_ - 1 : 0);
  }
  int stored() const { return static_cast<int>(stored_.size()); }

 private:
  int support(unsigned set) const {
    return static_cast<int>(std::count_if(trans_.begin(), trans_.end(),
                                          [set](unsigned t) { return (t & set) == set; }));
  }
  int best_superset(unsigned set) const {
    int best = -1;
    for (auto [s, supp] : stored_)
      if ((s & set) == set) best = std::max(best, supp);
    return best;
  }

  void search(unsigned set, int first) {
    for (int i = first; i >= 0 && i < items_; i += dir_) {
      const unsigned ext = set | 1u << i;
      const int s = support(ext);
      if (s < 2) continue;
      const int vetoed = best_superset(ext) >= s;
      const int rc = cm_add(repo_, i, s);
      ASSERT_EQ(rc, vetoed ? 0 : 1) << "set " << ext;
      if (!rc) continue;
      list_.push_back(i);
      search(ext, i + dir_);
      ASSERT_EQ(cm_supp(repo_), best_superset(ext)) << "set " << ext;
      if (s > cm_supp(repo_)) {
        ASSERT_EQ(cm_update(repo_, list_.data(), static_cast<int>(list_.size()), s), 0);
        stored_.push_back({ext, s});
      }
      list_.pop_back();
      cm_remove(repo_, 1);
    }
  }

  int dir_, items_;
  std::vector<unsigned> trans_;
  std::vector<std::pair<unsigned, int>> stored_;
  std::vector<int> list_;
  ClomaxRepo* repo_ = nullptr;
};

TEST(ClomaxRepo, AnswersMatchBruteForceOverRandomSearches) {
  for (int dir : {-1, +1})
    for (unsigned seed = 1; seed <= 20; seed++) {
      BruteForce bf(dir, 9, seed);
      ClomaxRepoPtr r(cm_create(dir, 9));
      ASSERT_TRUE(r);
      bf.run(r.get());
      EXPECT_GT(bf.stored(), 3);
      EXPECT_EQ(r->depth, 0);
    }
}

}  // namespace
