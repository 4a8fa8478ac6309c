// Fixed-size object allocator: blocks, free list, clears, saved positions.
#include "foundation/memsys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

// Counts from the newest block back to the oldest: word 0 of a block points to the block before
// it.
size_t block_count(const MemSys* ms) {
  size_t n = 0;
  for (void** b = ms->list; b; b = static_cast<void**>(b[0])) ++n;
  return n;
}

// Object sizes are rounded up to words of 8 bytes, so 20 bytes take 3 words. A block also has two
// link words in front: 10 objects of one word need 10 + 2 = 12.
TEST(MemSys, SizesInWords) {
  struct Case {
    size_t bytes, cnt, size, mbsz;
  } cases[] = {
      {24, 4095, 3, 3 * 4095 + 2}, {20, 4095, 3, 3 * 4095 + 2}, {1, 10, 1, 12}, {8, 1, 1, 3}};
  for (const Case& c : cases) {
    MemSysPtr ms(ms_create(c.bytes, c.cnt));
    ASSERT_TRUE(ms);
    EXPECT_EQ(ms->size, c.size) << c.bytes;
    EXPECT_EQ(ms->mbsz, c.mbsz) << c.bytes;
    EXPECT_EQ(ms->list, nullptr);  // no block before the first allocation
    EXPECT_EQ(ms->used, 0u);
  }
}

TEST(MemSys, BlocksFillInOrderAndObjectsAreDistinct) {
  MemSysPtr ms(ms_create(20, 4095));
  std::set<void*> seen;
  for (int i = 0; i < 4095; ++i) {
    void* p = ms_alloc(ms.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    std::memset(p, 0xab, 20);  // the whole object is writable
    seen.insert(p);
  }
  EXPECT_EQ(block_count(ms.get()), 1u);
  EXPECT_EQ(ms->next, nullptr);  // the block is used up
  // Kept to check the links after the second block has become the head of the list.
  void** first = ms->list;
  void* p = ms_alloc(ms.get());  // the 4096th allocation starts a second block
  seen.insert(p);
  EXPECT_EQ(block_count(ms.get()), 2u);
  EXPECT_EQ(ms->list[0], first);
  // Word 1 links the older block to the newer one, which lets a cleared allocator walk the chain
  // forwards.
  EXPECT_EQ(first[1], ms->list);
  // Objects begin after the two link words.
  EXPECT_EQ(p, ms->list + 2);
  EXPECT_EQ(seen.size(), 4096u);
  EXPECT_EQ(ms->used, 4096u);
  EXPECT_EQ(ms->umax, 4096u);
}

// Releasing a and c brings used from 3 to 1. The most recently released c comes back first, then
// a, and only then is a fresh slot taken. umax records the peak, which the last allocation raises
// from 3 to 4.
TEST(MemSys, FreeListIsLastReleasedFirstReused) {
  MemSysPtr ms(ms_create(16, 8));
  void* a = ms_alloc(ms.get());
  void* b = ms_alloc(ms.get());
  void* c = ms_alloc(ms.get());
  ms_free(ms.get(), a);
  ms_free(ms.get(), c);
  EXPECT_EQ(ms->used, 1u);
  EXPECT_EQ(ms_alloc(ms.get()), c);
  EXPECT_EQ(ms_alloc(ms.get()), a);
  void* d = ms_alloc(ms.get());  // free list empty: the next fresh slot
  EXPECT_NE(d, a);
  EXPECT_NE(d, b);
  EXPECT_NE(d, c);
  EXPECT_EQ(ms->used, 4u);
  EXPECT_EQ(ms->umax, 4u);
}

TEST(MemSys, ClearKeepsBlocksAndReusesThemInChainOrder) {
  MemSysPtr ms(ms_create(8, 4));
  std::vector<void*> first_round;
  for (int i = 0; i < 10; ++i) first_round.push_back(ms_alloc(ms.get()));  // 3 blocks
  ASSERT_EQ(block_count(ms.get()), 3u);
  // The released slot must leave the free list on clearing; otherwise it would be handed out ahead
  // of its turn and again when the blocks are refilled.
  ms_free(ms.get(), first_round[5]);
  ms_clear(ms.get(), MsKeepBlocks);
  EXPECT_EQ(ms->used, 0u);
  EXPECT_EQ(ms->umax, 0u);
  EXPECT_EQ(ms->free, nullptr);
  // The same slots come back in the same order, block after block, and a
  // fourth block appears only once all twelve kept slots are used.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ms_alloc(ms.get()), first_round[i]) << i;
  // Allocations 11 and 12 fill the third block of four slots; the thirteenth needs a new one.
  ms_alloc(ms.get());
  ms_alloc(ms.get());
  EXPECT_EQ(block_count(ms.get()), 3u);
  ms_alloc(ms.get());
  EXPECT_EQ(block_count(ms.get()), 4u);

  ms_clear(ms.get(), MsShrinkBlocks);  // only the oldest block remains
  EXPECT_EQ(block_count(ms.get()), 1u);
  // With the newer blocks gone, the remaining block must not keep a forward link to one of them.
  EXPECT_EQ(ms->list[1], nullptr);
  EXPECT_EQ(ms_alloc(ms.get()), first_round[0]);
}

// Clearing must cope with an empty chain and leave the allocator able to create its first block
// later.
TEST(MemSys, ClearBeforeAnyAllocation) {
  MemSysPtr ms(ms_create(8, 4));
  ms_clear(ms.get(), MsKeepBlocks);
  ms_clear(ms.get(), 1);
  EXPECT_EQ(ms->list, nullptr);
  EXPECT_EQ(ms->curr, nullptr);
  EXPECT_EQ(ms->next, nullptr);
  EXPECT_NE(ms_alloc(ms.get()), nullptr);
  EXPECT_EQ(block_count(ms.get()), 1u);
}

// ms_push returns the new depth and ms_pop the depth that remains, or -1 if nothing was saved.
// used goes 1, then 8 at the second push, then 9; the pops bring it back to 8 and to 1.
TEST(MemSys, PushAndPop) {
  MemSysPtr ms(ms_create(8, 4));
  EXPECT_EQ(ms_pop(ms.get()), -1);
  ms_alloc(ms.get());
  EXPECT_EQ(ms_push(ms.get()), 1);
  void* after_push = ms_alloc(ms.get());
  for (int i = 0; i < 6; ++i) ms_alloc(ms.get());  // into a second block
  EXPECT_EQ(ms_push(ms.get()), 2);
  ms_alloc(ms.get());
  EXPECT_EQ(ms_pop(ms.get()), 1);
  EXPECT_EQ(ms->used, 8u);
  EXPECT_EQ(ms_pop(ms.get()), 0);
  EXPECT_EQ(ms->used, 1u);
  EXPECT_EQ(ms->umax, 9u);  // untouched by pops
  EXPECT_EQ(ms_alloc(ms.get()), after_push);
  EXPECT_EQ(ms_pop(ms.get()), -1);
  // The blocks allocated meanwhile are reused, not added again.
  size_t blocks = block_count(ms.get());
  // One object plus after_push plus these six make 8, which fits into the three blocks that the
  // nine earlier allocations created.
  for (int i = 0; i < 6; ++i) ms_alloc(ms.get());
  EXPECT_EQ(block_count(ms.get()), blocks);
}

// The first push happens before any block exists, so the saved position has no block to return to.
// If a pop then lost track of the existing block, each round would add another one.
TEST(MemSys, PopToPositionBeforeFirstBlockReusesIt) {
  MemSysPtr ms(ms_create(8, 4));
  for (int round = 0; round < 100; ++round) {
    ASSERT_EQ(ms_push(ms.get()), 1);
    void* p = ms_alloc(ms.get());
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(ms_pop(ms.get()), 0);
  }
  EXPECT_EQ(block_count(ms.get()), 1u);
  EXPECT_EQ(ms->used, 0u);
}

// Capacity grows by 32 or by half, whichever is more: 32, 64 and 96 come from steps of 32, then 96
// + 48 = 144 and 144 + 72 = 216. The 145th push is the first that needs 216.
TEST(MemSys, StackGrowsAndClearEmptiesIt) {
  MemSysPtr ms(ms_create(8, 4));
  std::vector<size_t> capacities;
  for (int i = 1; i <= 145; ++i) {
    ASSERT_EQ(ms_push(ms.get()), i);
    if (capacities.empty() || capacities.back() != ms->ssize) capacities.push_back(ms->ssize);
  }
  EXPECT_EQ(capacities, (std::vector<size_t>{32, 64, 96, 144, 216}));
  ms_clear(ms.get(), MsKeepBlocks);
  EXPECT_EQ(ms->scnt, 0u);
  EXPECT_EQ(ms_pop(ms.get()), -1);
}

}  // namespace
