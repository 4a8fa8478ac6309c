// Fixed-size object allocator: the block chain and the saved positions.
#include "foundation/memsys.h"

#include <cstdlib>
#include <new>

namespace {

constexpr size_t Older = 0;  // word of a block that links to the older block
constexpr size_t Newer = 1;  // word that links to the newer block
constexpr size_t Slots = 2;  // first object slot

void** link(void** block, size_t which) { return static_cast<void**>(block[which]); }

void** oldest_block(const MemSys* ms) {
  void** b = ms->list;
  if (b)
    while (link(b, Older)) b = link(b, Older);
  return b;
}

// Makes the oldest block current, so that allocation runs through the whole
// chain again before it allocates a new block.
void restart_at_oldest(MemSys* ms) {
  ms->curr = oldest_block(ms);
  ms->next = ms->curr ? ms->curr + Slots : nullptr;
}

}  // namespace

MemSys* ms_create(size_t objsize, size_t cnt) {
  MemSys* ms = new (std::nothrow) MemSys{};
  if (!ms) return nullptr;
  ms->size = (objsize + 7) / 8;
  ms->mbsz = cnt * ms->size + Slots;
  return ms;
}

void ms_delete(MemSys* ms) {
  for (void** b = ms->list; b;) {
    void** older = link(b, Older);
    std::free(b);
    b = older;
  }
  std::free(ms->stack);
  delete ms;
}

void ms_clear(MemSys* ms, int shrink) {
  if (shrink && ms->list) {
    void** b = ms->list;
    while (link(b, Older)) {
      void** older = link(b, Older);
      std::free(b);
      b = older;
    }
    b[Newer] = nullptr;
    ms->list = b;
  }
  restart_at_oldest(ms);
  ms->free = nullptr;
  ms->used = ms->umax = 0;
  ms->err = 0;
  ms->scnt = 0;
}

void* ms_alloc_block(MemSys* ms) {
  if (ms->curr && link(ms->curr, Newer)) {
    ms->curr = link(ms->curr, Newer);  // reuse a block kept by a clear or pop
  } else {
    void** b = static_cast<void**>(std::malloc(ms->mbsz * sizeof(void*)));
    if (!b) {
      ms->err = -1;
      return nullptr;
    }
    b[Older] = ms->list;
    b[Newer] = nullptr;
    if (ms->list) ms->list[Newer] = b;
    ms->list = ms->curr = b;
  }
  ms->next = ms->curr + Slots;
  return ms_alloc(ms);
}

int ms_push(MemSys* ms) {
  if (ms->scnt >= ms->ssize) {
    size_t n = ms->ssize + (ms->ssize <= 32 ? 32 : ms->ssize / 2);
    void* p = std::realloc(ms->stack, n * sizeof(MemSysState));
    if (!p) return -1;
    ms->stack = static_cast<MemSysState*>(p);
    ms->ssize = n;
  }
  ms->stack[ms->scnt] = {ms->next, ms->curr, ms->used};
  return static_cast<int>(++ms->scnt);
}

int ms_pop(MemSys* ms) {
  if (ms->scnt == 0) return -1;
  const MemSysState& s = ms->stack[--ms->scnt];
  ms->next = s.next;
  ms->curr = s.curr;
  ms->used = s.used;
  // A position saved before the first block: resume at the oldest block, or
  // every push/alloc/pop cycle would add a block to the chain.
  if (!ms->curr) restart_at_oldest(ms);
  return static_cast<int>(ms->scnt);
}
