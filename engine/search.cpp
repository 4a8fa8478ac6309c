// Projection frames and the shared steps of the search drivers (see
// search.h for the invariants of a frame).
#include "engine/search.h"

#include <cmath>
#include <cstdlib>

#include "engine/cm4seqs.h"
#include "engine/cmfilter.h"
#include "engine/velspar.h"

namespace {

// Rounds up to the next multiple of 8 and leaves multiples alone: 13 gives 16, 16 stays 16.
constexpr size_t align8(size_t n) { return (n + 7) & ~size_t{7}; }

thread_local bool use_reference = false;

}  // namespace

ProjFrame* frame_create(const FrameRoom& room) {
  // Intervals and packed trains hold doubles; every part starts on an
  // 8-byte boundary.
  size_t off_ivs = align8(sizeof(ProjFrame));
  size_t off_trains = off_ivs + room.nivs * sizeof(Interval);
  size_t off_cands = off_trains + room.ntrains * sizeof(Train*);
  size_t off_excl = off_cands + room.ncands * sizeof(Train*);
  // The extra entries directly follow the excl entries with no gap, which is what lets frame_extra
  // find them at excl + nexcl.
  size_t off_mem = align8(off_excl + (room.nexcl + room.nextra) * sizeof(Train*));
  auto* base = static_cast<unsigned char*>(std::malloc(off_mem + room.nmem));
  if (!base) return nullptr;
  auto* f = reinterpret_cast<ProjFrame*>(base);
  f->ivs = reinterpret_cast<Interval*>(base + off_ivs);
  f->trains = reinterpret_cast<Train**>(base + off_trains);
  f->cands = reinterpret_cast<Train**>(base + off_cands);
  f->excl = reinterpret_cast<Train**>(base + off_excl);
  f->mem = room.nmem ? base + off_mem : nullptr;
  f->memsize = 0;
  f->nwords = 0;
  f->groups = nullptr;
  return f;
}

void frame_delete(ProjFrame* frame) { std::free(frame); }

namespace {

// Only drops the pointers and frees nothing, so the destructor must release what they own before
// calling this.
void clear_call(Miner* m) {
  m->iters = nullptr;
  m->pex = nullptr;
  m->xstack = nullptr;
  m->first = nullptr;
  m->callback = nullptr;
  m->cmf = nullptr;
  m->cmx = nullptr;
}

}  // namespace

SearchScope::SearchScope(Miner* m) : m_(m) { clear_call(m); }

SearchScope::~SearchScope() {
  // Released with free, so a driver must take first from malloc or its relatives; null is fine
  // here, while the repositories are tested before deletion.
  std::free(m_->first);
  if (m_->cmx) cmx_delete(m_->cmx);
  if (m_->cmf) cmf_delete(m_->cmf);
  clear_call(m_);
}

void frame_timeline(ProjFrame* frame) {
  // Writes two entries, so the frame needs nivs of at least 2.
  frame->ivs[0] = {-HUGE_VAL, HUGE_VAL};
  frame->ivs[1] = {HUGE_VAL, HUGE_VAL};
}

size_t frame_rootmem(const TrainSet* tns) {
  // With cnt 3 and total 10 this gives (12 + 10) * 8 = 176 bytes; the cast keeps the product out
  // of int range.
  return (4 * static_cast<size_t>(tns->cnt) + tns->total) * sizeof(double);
}

// cands needs room for tns->cnt entries, since every slot may qualify.
int collect_cands(const TrainSet* tns, int supp, Train** cands, int* maxcnt) {
  int n = 0, max = 0;
  for (int i = 0; i < tns->cnt; ++i) {
    Train* t = tns->trns[i];
    if (!t || t->cnt < supp) continue;
    cands[n++] = t;
    if (t->cnt > max) max = t->cnt;
  }
  *maxcnt = max;
  return n;
}

bool nothing_to_mine(const Miner* m) { return m->tns->cnt <= 0 || m->tns->max < m->supp; }

void search_set_reference(bool on) { use_reference = on; }

bool search_reference() { return use_reference; }
