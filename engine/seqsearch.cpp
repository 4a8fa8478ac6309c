// Search for partial permutations and general sequences. Invariants of the
// search state: see seqsearch.h.
//
// Work memory: the basic variant uses one block for the whole search (the
// candidates, the pattern, the closedness copy and the read positions); the
// filtering and repository variants use one block per recursion level, with
// the level's windows, the pattern's cut-down trains, the cut-down
// candidates and the packed events of both. A level never packs more bytes
// than its parent did, with one exception: closed and maximal general
// sequences in the filtering variant keep the events that an insertion in
// front of the pattern needs, so a candidate that is also the new element is
// packed twice, and its level gets room for one more train.
#include "engine/seqsearch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "data/isect.h"
#include "data/train.h"
#include "engine/cm4seqs.h"
#include "engine/report.h"
#include "engine/support.h"
#include "engine/velspar.h"
#if VSP_POLL_INTERRUPT
#include "foundation/sigint.h"
#endif

namespace {

#if VSP_POLL_INTERRUPT
bool interrupted() { return sig_aborted() != 0; }
#else
constexpr bool interrupted() { return false; }
#endif

bool permutations(const Miner* m) { return (m->target & TargetPermutations) != 0; }
bool maximal(const Miner* m) { return (m->target & TargetMaximal) != 0; }
bool clomax(const Miner* m) { return (m->target & (TargetClosed | TargetMaximal)) != 0; }
double abs_width(const Miner* m) { return std::fabs(m->width); }

// --- work memory ---

// Room for the longest pattern any search step tests, plus one (see
// seqsearch.h); -1 when the window maximum cannot be computed.
int pattern_room(Miner* m) {
  int n = m->tns->cnt;
  if (permutations(m)) return n;
  int wmax = tns_maxseq(m->tns, abs_width(m));
  if (wmax < 0) return -1;
  return std::max(n, wmax) + 1;
}

// The state of one recursion level of the filtering and repository
// searches, at the start of its block.
struct ProjFrame {
  Train** trains;  // the pattern's trains cut down to its windows, one slot more
  Train** cands;   // the candidates of this level, cut down to the windows
  void* mem;       // where the cut-down trains are packed (none at the root)
  size_t memsize;  // bytes packed in mem (at the root: a bound for all trains)
  Interval* ivs;   // the pattern's windows, ended by [+inf, +inf]
};

struct FrameRoom {
  size_t intervals;  // window list, end included
  size_t trains;     // pattern trains
  size_t cands;      // candidates
  size_t words;      // further pointer-sized words behind the candidates
  size_t mem;        // bytes for packed trains
};

// One block with the frame and its parts; none when memory is short. The
// words behind the candidates start at cands + room.cands.
ProjFrame* frame_create(const FrameRoom& room) {
  size_t bytes = sizeof(ProjFrame) + room.intervals * sizeof(Interval) +
                 (room.trains + room.cands + room.words) * sizeof(void*) + room.mem;
  auto* f = static_cast<ProjFrame*>(std::malloc(bytes));
  if (!f) return nullptr;
  f->ivs = reinterpret_cast<Interval*>(f + 1);
  f->trains = reinterpret_cast<Train**>(f->ivs + room.intervals);
  f->cands = f->trains + room.trains;
  Train** words_end = f->cands + room.cands + room.words;
  f->mem = room.mem ? static_cast<void*>(words_end) : nullptr;
  f->memsize = 0;
  return f;
}

void frame_delete(ProjFrame* f) { std::free(f); }

// The read positions of support counting in words of a work block.
const double** read_positions(Train** words) { return static_cast<const double**>(static_cast<void*>(words)); }

// The block of the level below a frame whose pattern has d elements and
// ncands candidates.
ProjFrame* child_create(const Miner* m, const ProjFrame* parent, int d, int ncands, bool twice) {
  size_t extra = twice ? trn_bytes(m->maxcnt) : 0;
  return frame_create({size_t(m->maxcnt) + 1, size_t(d) + 2, size_t(ncands), 0,
                       parent->memsize + extra});
}

// The root frame: the whole time line as its windows, one pattern slot, the
// candidates (collected here, setting the miner's maxcnt) and `words`
// pointer-sized words for the caller. Returns none when memory is short;
// *ncands receives the number of candidates.
ProjFrame* root_create(Miner* m, size_t words, int* ncands) {
  const TrainSet* tns = m->tns;
  ProjFrame* f = frame_create({2, 1, size_t(tns->cnt), words, 0});
  if (!f) return nullptr;
  f->ivs[0] = {-HUGE_VAL, HUGE_VAL};
  f->ivs[1] = {HUGE_VAL, HUGE_VAL};
  f->memsize = (4 * size_t(tns->cnt) + tns->total) * sizeof(double);
  int b = 0;
  m->maxcnt = 0;
  for (int i = 0; i < tns->cnt; ++i) {
    Train* t = tns->trns[i];
    if (!t || t->cnt < m->supp) continue;
    f->cands[b++] = t;
    m->maxcnt = std::max(m->maxcnt, t->cnt);
  }
  *ncands = b;
  return f;
}

// The first-position map of general sequences, all -1; none when memory is
// short. Permutations need no map: *ok stays true and the result is none.
int* first_create(const Miner* m, bool* ok) {
  *ok = true;
  if (permutations(m)) return nullptr;
  int n = m->tns->cnt;
  int* first = static_cast<int*>(std::malloc(size_t(n) * sizeof(int)));
  if (!first) *ok = false;
  else std::fill_n(first, n, -1);
  return first;
}

// Clears the per-search state of the miner once its memory is freed.
void miner_reset(Miner* m) {
  m->iters = nullptr;
  m->xstack = nullptr;
  m->first = nullptr;
  m->callback = nullptr;
  m->cmf = nullptr;
  m->cmx = nullptr;
}

// --- closedness and maximality by insertion ---

// 0 when an extension at the end (maxext) or an item inserted before any
// element of pattern[0..d-1] keeps the pattern from being closed (support s)
// or maximal; -1 when it is closed or maximal. Insertion candidates are the
// non-none entries of cands; the test copies the pattern into xstack.
int seqclomax(Miner* m, Train* const* pattern, int d, Train* const* cands, int ncands, int s,
              int maxext) {
  const int bar = maximal(m) ? m->supp : s;
  if (maxext >= bar) return 0;
  if (m->target & TargetAppendOnly) return -1;
  Train** x = m->xstack;
  for (int j = 0; j < ncands; ++j) {
    if (!cands[j]) continue;
    std::copy(pattern, pattern + d, x);
    x[d] = cands[j];
    // Each swap moves the candidate one place to the front.
    for (int pos = d - 1; pos >= 0; --pos) {
      std::swap(x[pos], x[pos + 1]);
      if (seqsupp(x, d + 1, m->iters, m->width) >= bar) return 0;
    }
  }
  return -1;
}

// --- basic variant ---

int rec_seqbasic(Miner* m, Train** pattern, int d, Train** cands, int ncands, int s) {
  if (interrupted()) return -1;
  ItemSetReporter* r = m->reporter;
  int maxext = 0, res = 0;
  if (ncands > 0 && r->cnt < r->xmax) {
    for (int j = 0; j < ncands; ++j) {
      Train* c = cands[j];
      if (!c) continue;
      pattern[d] = c;
      int t = seqsupp(pattern, d + 1, m->iters, m->width);
      if (t < m->supp) continue;
      res = isr_addnc(r, c->item, t);
      if (res < 0) return res;
      if (permutations(m)) cands[j] = nullptr;
      res = rec_seqbasic(m, pattern, d + 1, cands, ncands, t);
      cands[j] = c;
      isr_remove(r, 1);
      if (res < 0) return res;
      maxext = std::max(maxext, t);
    }
  }
  if (clomax(m) && seqclomax(m, pattern, d, cands, ncands, s, maxext) == 0) return res;
  return isr_report(r);
}

// --- filtering variant ---

// One candidate extension of a filtering or repository level: the windows of
// the extended pattern and its cut-down trains in the child block, and its
// support; false when it cannot be frequent.
bool extend(Miner* m, ProjFrame* f, ProjFrame* child, int d, Train* c, void** mem, int* supp) {
  const double w = abs_width(m);
  if (trn_seqisect(child->ivs, f->ivs, c, w) < m->supp) return false;
  f->trains[d] = c;
  *mem = child->mem;
  int kept = m->first ? tna_seqfiltx(child->trains, f->trains, d + 1, child->ivs, m->supp, m->first, w, mem)
                      : tna_seqfilt(child->trains, f->trains, d + 1, child->ivs, m->supp, mem, w);
  if (kept <= d) return false;
  *supp = seqsupp(child->trains, d + 1, m->iters, m->width);
  return *supp >= m->supp;
}

void set_memsize(ProjFrame* child, void* mem) {
  child->memsize = size_t(static_cast<char*>(mem) - static_cast<char*>(child->mem));
}

int rec_seqfilter(Miner* m, ProjFrame* f, int d, int ncands, int s) {
  if (interrupted()) return -1;
  ItemSetReporter* r = m->reporter;
  const double w = abs_width(m);
  int maxext = 0, res = 0;
  if (ncands > 0 && r->cnt < r->xmax) {
    ProjFrame* child = child_create(m, f, d, ncands, clomax(m));
    if (!child) return -1;
    for (int i = 0; i < ncands; ++i) {
      Train* c = f->cands[i];
      void* mem;
      int t;
      if (!extend(m, f, child, d, c, &mem, &t)) continue;
      res = isr_addnc(r, c->item, t);
      if (res < 0) break;
      int old = m->first[c->item];
      if (old < 0) m->first[c->item] = d;
      int n = clomax(m) ? tna_seqred(child->cands, f->cands, ncands, child->ivs, m->supp, 1, w, &mem)
                        : tna_seqredx(child->cands, f->cands, ncands, child->ivs, m->supp, m->first,
                                      w, child->trains, &mem);
      set_memsize(child, mem);
      res = rec_seqfilter(m, child, d + 1, n, t);
      isr_remove(r, 1);
      m->first[c->item] = old;
      if (res < 0) break;
      maxext = std::max(maxext, t);
    }
    frame_delete(child);
    if (res < 0) return res;
  }
  if (clomax(m) && seqclomax(m, f->trains, d, f->cands, ncands, s, maxext) == 0) return res;
  return isr_report(r);
}

int rec_pmtfilter(Miner* m, ProjFrame* f, int d, int ncands, int s) {
  if (interrupted()) return -1;
  ItemSetReporter* r = m->reporter;
  const double w = abs_width(m);
  int maxext = 0, res = 0;
  if (ncands > 0 && r->cnt < r->xmax) {
    ProjFrame* child = child_create(m, f, d, ncands, false);
    if (!child) return -1;
    for (int i = 0; i < ncands; ++i) {
      Train* c = f->cands[i];
      void* mem;
      int t;
      if (!extend(m, f, child, d, c, &mem, &t)) continue;
      res = isr_addnc(r, c->item, t);
      if (res < 0) break;
      f->cands[i] = nullptr;
      int n = tna_seqred(child->cands, f->cands, ncands, child->ivs, m->supp, clomax(m), w, &mem);
      set_memsize(child, mem);
      res = rec_pmtfilter(m, child, d + 1, n, t);
      f->cands[i] = c;
      isr_remove(r, 1);
      if (res < 0) break;
      maxext = std::max(maxext, t);
    }
    frame_delete(child);
    if (res < 0) return res;
  }
  if (clomax(m) && seqclomax(m, f->trains, d, f->cands, ncands, s, maxext) == 0) return res;
  return isr_report(r);
}

// --- repository variant ---

// The pattern goes to the repository (closed and maximal targets) or
// straight to the reporter.
int hand_on(Miner* m, int maxext) {
  return m->callback ? m->callback(m, maxext) : isr_report(m->reporter);
}

// With the prefix tree chain every level projects the repository on its
// item; a single tree is never projected.
bool projecting(const Miner* m) { return m->cmx && !(m->mode & RepoSingleTree); }

int rec_seqrepo(Miner* m, ProjFrame* f, int d, int ncands) {
  if (interrupted()) return -1;
  ItemSetReporter* r = m->reporter;
  const double w = abs_width(m);
  int maxext = 0, res = 0;
  if (ncands > 0 && r->cnt < r->xmax) {
    ProjFrame* child = child_create(m, f, d, ncands, false);
    if (!child) return -1;
    for (int i = 0; i < ncands; ++i) {
      Train* c = f->cands[i];
      void* mem;
      int t;
      if (!extend(m, f, child, d, c, &mem, &t)) continue;
      maxext = std::max(maxext, t);
      res = isr_addnc(r, c->item, t);
      if (res < 0) break;
      if (projecting(m) && (res = cmx_add(m->cmx, c->item)) < 0) {
        isr_remove(r, 1);
        break;
      }
      int old = m->first[c->item];
      if (old < 0) m->first[c->item] = d;
      int n = tna_seqredx(child->cands, f->cands, ncands, child->ivs, m->supp, m->first, w,
                          child->trains, &mem);
      set_memsize(child, mem);
      res = rec_seqrepo(m, child, d + 1, n);
      isr_remove(r, 1);
      if (projecting(m)) cmx_remove(m->cmx, 1);
      m->first[c->item] = old;
      if (res < 0) break;
    }
    frame_delete(child);
    if (res < 0) return res;
  }
  return hand_on(m, maxext);
}

int rec_pmtrepo(Miner* m, ProjFrame* f, int d, int ncands) {
  if (interrupted()) return -1;
  ItemSetReporter* r = m->reporter;
  const double w = abs_width(m);
  int maxext = 0, res = 0;
  if (ncands > 0 && r->cnt < r->xmax) {
    ProjFrame* child = child_create(m, f, d, ncands, false);
    if (!child) return -1;
    for (int i = 0; i < ncands; ++i) {
      Train* c = f->cands[i];
      void* mem;
      int t;
      if (!extend(m, f, child, d, c, &mem, &t)) continue;
      maxext = std::max(maxext, t);
      res = isr_addnc(r, c->item, t);
      if (res < 0) break;
      if (projecting(m) && (res = cmx_add(m->cmx, c->item)) < 0) {
        isr_remove(r, 1);
        break;
      }
      f->cands[i] = nullptr;
      int n = tna_seqred(child->cands, f->cands, ncands, child->ivs, m->supp, clomax(m), w, &mem);
      set_memsize(child, mem);
      res = rec_pmtrepo(m, child, d + 1, n);
      f->cands[i] = c;
      isr_remove(r, 1);
      if (projecting(m)) cmx_remove(m->cmx, 1);
      if (res < 0) break;
    }
    frame_delete(child);
    if (res < 0) return res;
  }
  return hand_on(m, maxext);
}

// True when no train can hold a frequent pattern, so a driver has nothing
// to do.
bool nothing_to_mine(const Miner* m) { return m->tns->max < m->supp || m->tns->cnt <= 0; }

}  // namespace

int vsp_seqbasic(Miner* m) {
  if (nothing_to_mine(m)) return 0;
  const TrainSet* tns = m->tns;
  const int n = tns->cnt;
  const int L = pattern_room(m);
  if (L < 0) return -1;
  // One block: the candidates, the pattern, the closedness copy and the read
  // positions, the last three for L elements.
  void** block = static_cast<void**>(std::malloc((size_t(n) + 3 * size_t(L)) * sizeof(void*)));
  if (!block) return -1;
  Train** cands = reinterpret_cast<Train**>(block);
  Train** pattern = cands + n;
  m->xstack = pattern + L;
  m->iters = read_positions(m->xstack + L);
  int b = 0;
  for (int i = 0; i < n; ++i)
    if (tns->trns[i] && tns->trns[i]->cnt >= m->supp) cands[b++] = tns->trns[i];
  int res = 0;
  if (b > 0 && interrupted()) res = -1;
  if (b > 0 && res == 0) {
    ItemSetReporter* r = m->reporter;
    int c = 0;
    if (r->cnt < r->xmax) {
      for (int j = 0; j < b; ++j) {
        Train* t = cands[j];
        pattern[0] = t;
        res = isr_addnc(r, t->item, t->cnt);
        if (res < 0) break;
        if (permutations(m)) cands[j] = nullptr;
        res = rec_seqbasic(m, pattern, 1, cands, b, t->cnt);
        cands[j] = t;
        isr_remove(r, 1);
        if (res < 0) break;
        c = std::max(c, t->cnt);
      }
    }
    // The empty pattern: closed unless some single train has INT_MAX events,
    // maximal only when no single train is frequent.
    const int bar = maximal(m) ? m->supp : INT_MAX;
    if (res >= 0 && (!clomax(m) || c < bar)) res = isr_report(r);
  }
  std::free(block);
  miner_reset(m);
  return res < 0 ? res : 0;
}

int vsp_seqfilter(Miner* m) {
  if (nothing_to_mine(m)) return 0;
  const int L = pattern_room(m);
  if (L < 0) return -1;
  bool ok;
  m->first = first_create(m, &ok);
  if (!ok) return -1;
  int b;
  ProjFrame* root = root_create(m, 2 * size_t(L), &b);
  int res = -1;
  if (root) {
    m->xstack = root->cands + m->tns->cnt;
    m->iters = read_positions(m->xstack + L);
    res = 0;
    if (b > 0)
      res = m->first ? rec_seqfilter(m, root, 0, b, INT_MAX) : rec_pmtfilter(m, root, 0, b, INT_MAX);
  }
  frame_delete(root);
  std::free(m->first);
  miner_reset(m);
  return res < 0 ? res : 0;
}

int vsp_seqrepo(Miner* m) {
  if (nothing_to_mine(m)) return 0;
  const int L = pattern_room(m);
  if (L < 0) return -1;
  miner_reset(m);
  bool ok;
  m->first = first_create(m, &ok);
  if (!ok) return -1;
  int res = 0;
  if (clomax(m)) {
    int target = (maximal(m) ? TargetMaximal : TargetClosed) | (m->target & (TargetPermutations | TargetSequences));
    m->cmx = cmx_create(m->tns->cnt, L, target, -1);
    m->callback = report2cmx;
    if (!m->cmx) res = -1;
  }
  int b = 0;
  ProjFrame* root = nullptr;
  if (res == 0) {
    root = root_create(m, size_t(L), &b);
    if (!root) res = -1;
  }
  if (root) {
    m->iters = read_positions(root->cands + m->tns->cnt);
    if (b > 0) res = permutations(m) ? rec_pmtrepo(m, root, 0, b) : rec_seqrepo(m, root, 0, b);
    if (res >= 0 && m->cmx) res = cms_report(m->cmx->levels[0], m->reporter);
  }
  frame_delete(root);
  std::free(m->first);
  if (m->cmx) cmx_delete(m->cmx);
  miner_reset(m);
  return res < 0 ? res : 0;
}

int report2cmx(Miner* m, int maxext) {
  (void)maxext;
  const ItemSetReporter* r = m->reporter;
  if (r->cnt < r->zmin || r->cnt > r->xmax) return 0;
  return cmx_update(m->cmx, r->iset, r->cnt, r->supps[r->cnt]);
}
