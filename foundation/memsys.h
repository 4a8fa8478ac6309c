// Fixed-size object allocator: objects of one size handed out from large
// blocks, taken back through a free list, released all at once by a clear,
// or back to a saved allocation position by a pop.
//
// Invariants of a MemSys:
// - Sizes are counted in 8-byte words. An object is size words, 8-byte
//   aligned, without a header; a released object's first word holds the
//   free-list link.
// - A block is one allocation of mbsz words: word 0 points to the next older
//   block (none in the oldest), word 1 to the next newer one (none in the
//   newest), then the object slots. list is the newest block.
// - Allocation takes the free list first, then the slot at next in block
//   curr; next is none when curr is used up or no block exists. Blocks newer
//   than curr are reused before a new block is allocated.
// - used counts the objects handed out, umax its largest value since
//   creation or the last clear; err is -1 once an allocation failed.
// - stack holds scnt saved positions (capacity ssize).
// All objects die with their MemSys; a MemSys belongs to one thread.
#pragma once

#include <cstddef>
#include <memory>

// A saved allocation position.
struct MemSysState {
  void** next;  // first free slot
  void** curr;  // its block
  size_t used;  // objects handed out
};

struct MemSys {
  size_t size;         // object size in words
  size_t mbsz;         // block size in words: objects per block * size + 2
  size_t used;         // objects handed out
  size_t umax;         // largest value of used since creation or clear
  void* free;          // head of the free list, or none
  void** next;         // next slot of the current block, or none
  void** curr;         // current block, or none
  void** list;         // newest block, head of the block chain, or none
  int err;             // 0, or -1 once an allocation has failed
  size_t ssize;        // capacity of the state stack
  size_t scnt;         // number of saved states
  MemSysState* stack;  // saved allocation positions, or none
};

// Returns a new allocator for objects of objsize bytes (at least 1), cnt
// objects (at least 1) per block; none when memory is short. No block is
// allocated before the first ms_alloc. The caller owns it.
MemSys* ms_create(size_t objsize, size_t cnt);

// Frees every block, the state stack and the allocator.
void ms_delete(MemSys* ms);

// Owns a MemSys through std::unique_ptr: deletes it.
struct MemSysDeleter {
  void operator()(MemSys* p) const { ms_delete(p); }
};
using MemSysPtr = std::unique_ptr<MemSys, MemSysDeleter>;

// The shrink flag of ms_clear.
inline constexpr int MsKeepBlocks = 0;    // every block stays for reuse
inline constexpr int MsShrinkBlocks = 1;  // only the oldest block stays

// Releases all objects at once; allocation restarts at the oldest block and
// runs through the kept blocks before allocating new ones. A nonzero shrink
// flag also frees every block but the oldest. Empties the state stack and
// resets used, umax and err.
void ms_clear(MemSys* ms, int shrink);

// The block path of ms_alloc: called when the free list is empty and the
// current block is used up.
void* ms_alloc_block(MemSys* ms);

// Returns one object, the last released one first; none (and err = -1)
// when a new block is needed and cannot be allocated. The object stays
// owned by the allocator.
inline void* ms_alloc(MemSys* ms) {
  if (void** obj = static_cast<void**>(ms->free)) {
    ms->free = *obj;
    ++ms->used;
    return obj;
  }
  void** obj = ms->next;
  if (!obj) return ms_alloc_block(ms);
  ms->next = obj + ms->size;
  if (ms->next >= ms->curr + ms->mbsz) ms->next = nullptr;
  if (++ms->used > ms->umax) ms->umax = ms->used;
  return obj;
}

// Puts obj, handed out by this allocator, in front of the free list.
inline void ms_free(MemSys* ms, void* obj) {
  *static_cast<void**>(obj) = ms->free;
  ms->free = obj;
  --ms->used;
}

// Saves the allocation position; returns the number of saved states, or -1
// (nothing changed) when the stack cannot grow.
int ms_push(MemSys* ms);

// Restores the last saved position and drops it, releasing every object
// allocated from block slots since; returns the number of states left, or
// -1 when none is saved. The free list and umax stay. Between a push and its
// pop the caller must not ms_free an object allocated after the push.
int ms_pop(MemSys* ms);
