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
#include "engine/cmfilter.h"
#include "engine/isetsearch.h"
#include "engine/report.h"
#include "engine/search.h"
#include "engine/support.h"
#include "engine/velspar.h"
#include "engine/winindex.h"

namespace {

bool permutations(const Miner* m) { return (m->target & TargetPermutations) != 0; }
bool maximal(const Miner* m) { return (m->target & TargetMaximal) != 0; }
bool clomax(const Miner* m) { return (m->target & (TargetClosed | TargetMaximal)) != 0; }
bool append_only(const Miner* m) { return (m->target & TargetAppendOnly) != 0; }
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

// The read positions of support counting in words of a work block.
const double** read_positions(void** words) {
  return static_cast<const double**>(static_cast<void*>(words));
}

// How a level cuts its trains down to the occurrences of one extension: by
// the merge walks of isect.h (the reference) or through the window index.
struct LevelCut {
  bool indexed;
  WinCut win;    // indexed: the cut of the current extension
  size_t bytes;  // indexed: bytes of the train records packed so far
};

// The block of the level below a frame whose pattern has d elements and
// ncands candidates; with the index also its room and scratch, and the cut
// set up for it.
ProjFrame* child_create(const Miner* m, const ProjFrame* parent, int d, int ncands, bool twice,
                        LevelCut* cut) {
  size_t extra = twice ? trn_bytes(m->maxcnt) : 0;
  FrameRoom room{size_t(m->maxcnt) + 1,  size_t(d) + 2, size_t(ncands), 0, 0,
                 parent->memsize + extra};
  cut->indexed = !search_reference();
  if (!cut->indexed) return frame_create(room);
  const size_t ints = scut_scratch_ints(m->maxcnt), words = scut_scratch_words(m->maxcnt);
  room.nmem = wix_room(room.nmem, size_t(d) + 2 + size_t(ncands), wix_words(m->maxcnt), m->maxcnt);
  room.nextra = words + (ints * sizeof(int) + sizeof(void*) - 1) / sizeof(void*);
  ProjFrame* child = frame_create(room);
  if (child) {
    void** extra_words = frame_extra(child, room);
    scut_init(&cut->win, reinterpret_cast<int*>(extra_words + words),
              reinterpret_cast<uint64_t*>(extra_words), m->maxcnt);
    child->groups = scut_groups(&cut->win);
  }
  return child;
}

// The root frame: the whole time line as its windows, one pattern slot, the
// candidates (collected here, setting the miner's maxcnt) and `words`
// pointer-sized words for the caller, returned in *extra. None when memory
// is short; *ncands receives the number of candidates.
ProjFrame* root_create(Miner* m, size_t words, void*** extra, int* ncands) {
  const TrainSet* tns = m->tns;
  const FrameRoom room{2, 1, size_t(tns->cnt), 0, words, 0};
  ProjFrame* f = frame_create(room);
  if (!f) return nullptr;
  frame_timeline(f);
  f->memsize = frame_rootmem(tns);
  *ncands = collect_cands(tns, m->supp, f->cands, &m->maxcnt);
  *extra = frame_extra(f, room);
  return f;
}

// The first-position map of general sequences, all -1; none when memory is
// short. Permutations need no map: *ok stays true and the result is none.
int* first_create(const Miner* m, bool* ok) {
  *ok = true;
  if (permutations(m)) return nullptr;
  int n = m->tns->cnt;
  int* first = static_cast<int*>(std::malloc(size_t(n) * sizeof(int)));
  if (!first)
    *ok = false;
  else
    std::fill_n(first, n, -1);
  return first;
}

// --- closedness and maximality by insertion ---

// The support at which an extension or an inserted item keeps a pattern of
// support s from being closed (s) or maximal (the minimum support).
int clomax_bar(const Miner* m, int s) { return maximal(m) ? m->supp : s; }

// 0 when an extension at the end (maxext) or an item inserted before any
// element of pattern[0..d-1] keeps the pattern from being closed (support s)
// or maximal; -1 when it is closed or maximal. Insertion candidates are the
// non-none entries of cands; the test copies the pattern into xstack. An
// append-only target skips the insertions.
int seqclomax(Miner* m, Train* const* pattern, int d, Train* const* cands, int ncands, int s,
              int maxext) {
  const int bar = clomax_bar(m, s);
  if (maxext >= bar) return 0;
  if (append_only(m)) return -1;
  Train** x = m->xstack;
  for (int j = 0; j < ncands; ++j) {
    // Every occurrence takes an event of each element's train, so a
    // candidate with fewer events than the bar cannot reach it anywhere.
    if (!cands[j] || cands[j]->cnt < bar) continue;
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
  if (search_aborted()) return -1;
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

// --- filtering and repository variants ---

// One candidate extension of a filtering or repository level: the windows of
// the extended pattern and its cut-down trains in the child block, and its
// support; false when it cannot be frequent.
bool extend(Miner* m, ProjFrame* f, ProjFrame* child, int d, Train* c, LevelCut* cut, void** mem,
            int* supp) {
  const double w = abs_width(m);
  int kept;
  *mem = child->mem;
  if (cut->indexed) {
    cut->win.from = {f->ivs, f->nwords};
    cut->win.ivs = child->ivs;
    if (scut_windows(&cut->win, c, f->groups, w) < m->supp) return false;
    child->nwords = cut->win.nwords;
    f->trains[d] = c;
    cut->bytes = 0;
    kept = scut_filter(&cut->win, child->trains, f->trains, d + 1, m->supp, m->first, w, mem,
                       &cut->bytes);
  } else {
    if (trn_seqisect(child->ivs, f->ivs, c, w) < m->supp) return false;
    f->trains[d] = c;
    kept = m->first ? tna_seqfiltx(child->trains, f->trains, d + 1, child->ivs, m->supp, m->first,
                                   w, mem)
                    : tna_seqfilt(child->trains, f->trains, d + 1, child->ivs, m->supp, mem, w);
  }
  if (kept <= d) return false;
  *supp = seqsupp(child->trains, d + 1, m->iters, m->width);
  return *supp >= m->supp;
}

// The bytes of train records in the child block (mem: where its packing
// ended); with the index, that block also holds the index.
void set_memsize(ProjFrame* child, const LevelCut* cut, void* mem) {
  child->memsize =
      cut->indexed ? cut->bytes : size_t(static_cast<char*>(mem) - static_cast<char*>(child->mem));
}

// The two kinds of ordered patterns, and the two variants that cut the
// trains down level by level.
enum class Kind { Sequence, Permutation };
enum class Search { Filtering, Repository };

// Marks candidate c (index i) as the pattern's new element at position d
// for the search below it: a partial permutation takes it out of the
// level's candidates, a general sequence records the item's first position
// when the item is new to the pattern. Returns what give_back needs.
template <Kind K>
int take(Miner* m, ProjFrame* f, int i, Train* c, int d) {
  if constexpr (K == Kind::Permutation) {
    f->cands[i] = nullptr;
    return 0;
  } else {
    const int old = m->first[c->item];
    if (old < 0) m->first[c->item] = d;
    return old;
  }
}

// Undoes take for candidate c (index i); old is take's result.
template <Kind K>
void give_back(Miner* m, ProjFrame* f, int i, Train* c, int old) {
  if constexpr (K == Kind::Permutation)
    f->cands[i] = c;
  else
    m->first[c->item] = old;
}

// The candidates of the child level cut down to its windows, packed at *mem
// (advanced). With by_first a candidate whose item is already in the pattern
// shares the pattern's cut-down train (the first-position map says which);
// else every candidate is cut down on its own, by the before-start rule for
// closed and maximal targets.
int reduce(Miner* m, ProjFrame* f, ProjFrame* child, LevelCut* cut, int ncands, bool by_first,
           void** mem) {
  const double w = abs_width(m);
  if (cut->indexed)
    return scut_reduce(&cut->win, child->cands, f->cands, ncands, m->supp, clomax(m),
                       by_first ? m->first : nullptr, child->trains, w, mem, &cut->bytes);
  return by_first
             ? tna_seqredx(child->cands, f->cands, ncands, child->ivs, m->supp, m->first, w,
                           child->trains, mem)
             : tna_seqred(child->cands, f->cands, ncands, child->ivs, m->supp, clomax(m), w, mem);
}

// With the prefix tree chain every level projects the repository on its
// item; a single tree is never projected.
bool projecting(const Miner* m) { return m->cmx && !(m->mode & RepoSingleTree); }

constexpr size_t kRepoListBlock = 0x100000;  // bytes per block of the list/array repository

// One level of the filtering or the repository variant (s: the pattern's
// support). The filtering variant tests closedness and maximality itself;
// the repository variant hands every closed or maximal candidate to its
// repository, except for an append-only target, which needs none: its
// extensions at the end, all searched right here, decide.
template <Kind K, Search S>
int rec_project(Miner* m, ProjFrame* f, int d, int ncands, int s) {
  constexpr bool perm = K == Kind::Permutation;
  constexpr bool repo = S == Search::Repository;
  if (search_aborted()) return -1;
  ItemSetReporter* r = m->reporter;
  // Closed and maximal general sequences in the filtering variant keep the
  // events that an insertion in front of the pattern needs: their candidates
  // are cut down on their own, and the child has room for one more train.
  const bool front = !perm && !repo && clomax(m);
  const bool by_first = !perm && !front;
  const bool project = repo && projecting(m);
  int maxext = 0, res = 0;
  if (ncands > 0 && r->cnt < r->xmax) {
    LevelCut cut;
    ProjFramePtr owned(child_create(m, f, d, ncands, front, &cut));
    if (!owned) return -1;
    ProjFrame* child = owned.get();
    for (int i = 0; i < ncands; ++i) {
      Train* c = f->cands[i];
      void* mem;
      int t;
      if (!extend(m, f, child, d, c, &cut, &mem, &t)) continue;
      res = isr_addnc(r, c->item, t);
      if (res < 0) break;
      if (project && (res = cmx_add(m->cmx, c->item)) < 0) {
        isr_remove(r, 1);
        break;
      }
      const int old = take<K>(m, f, i, c, d);
      int n = reduce(m, f, child, &cut, ncands, by_first, &mem);
      set_memsize(child, &cut, mem);
      res = rec_project<K, S>(m, child, d + 1, n, t);
      isr_remove(r, 1);
      if (project) cmx_remove(m->cmx, 1);
      give_back<K>(m, f, i, c, old);
      if (res < 0) break;
      maxext = std::max(maxext, t);
    }
    if (res < 0) return res;
  }
  if constexpr (repo) {
    if (m->callback) return m->callback(m, maxext);
    if (clomax(m) && maxext >= clomax_bar(m, s)) return res;
  } else {
    if (clomax(m) && seqclomax(m, f->trains, d, f->cands, ncands, s, maxext) == 0) return res;
  }
  return isr_report(r);
}

// The search from the root frame and its ncands candidates, for the miner's
// kind of pattern.
template <Search S>
int rec_root(Miner* m, ProjFrame* root, int ncands) {
  return permutations(m) ? rec_project<Kind::Permutation, S>(m, root, 0, ncands, INT_MAX)
                         : rec_project<Kind::Sequence, S>(m, root, 0, ncands, INT_MAX);
}

}  // namespace

int vsp_seqbasic(Miner* m) {
  if (nothing_to_mine(m)) return 0;
  const TrainSet* tns = m->tns;
  const int n = tns->cnt;
  const int L = pattern_room(m);
  if (L < 0) return -1;
  SearchScope scope(m);
  // One block: the candidates, the pattern, the closedness copy and the read
  // positions, the last three for L elements.
  void** block = static_cast<void**>(std::malloc((size_t(n) + 3 * size_t(L)) * sizeof(void*)));
  if (!block) return -1;
  Train** cands = reinterpret_cast<Train**>(block);
  Train** pattern = cands + n;
  m->xstack = pattern + L;
  m->iters = read_positions(block + n + 2 * size_t(L));
  int b = collect_cands(tns, m->supp, cands, &m->maxcnt);
  int res = 0;
  if (b > 0 && search_aborted()) res = -1;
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
  return res < 0 ? res : 0;
}

int vsp_seqfilter(Miner* m) {
  if (nothing_to_mine(m)) return 0;
  const int L = pattern_room(m);
  if (L < 0) return -1;
  SearchScope scope(m);
  bool ok;
  m->first = first_create(m, &ok);
  if (!ok) return -1;
  int b;
  void** extra;
  ProjFramePtr root(root_create(m, 2 * size_t(L), &extra, &b));
  if (!root) return -1;
  m->xstack = reinterpret_cast<Train**>(extra);
  m->iters = read_positions(extra + L);
  int res = b > 0 ? rec_root<Search::Filtering>(m, root.get(), b) : 0;
  return res < 0 ? res : 0;
}

int vsp_seqrepo(Miner* m) {
  if (nothing_to_mine(m)) return 0;
  const int L = pattern_room(m);
  if (L < 0) return -1;
  SearchScope scope(m);
  bool ok;
  m->first = first_create(m, &ok);
  if (!ok) return -1;
  // Frequent and append-only targets are reported during the search.
  const bool repository = clomax(m) && !append_only(m);
  if (repository && (m->mode & RepoList)) {
    m->cmf = cmf_create(kRepoListBlock);
    m->callback = report2cmf;
    if (!m->cmf) return -1;
  } else if (repository) {
    int target = (maximal(m) ? TargetMaximal : TargetClosed) |
                 (m->target & (TargetPermutations | TargetSequences));
    m->cmx = cmx_create(m->tns->cnt, L, target, -1);
    m->callback = report2cmx;
    if (!m->cmx) return -1;
  }
  int b = 0;
  void** extra;
  ProjFramePtr root(root_create(m, size_t(L), &extra, &b));
  if (!root) return -1;
  m->iters = read_positions(extra);
  int res = b > 0 ? rec_root<Search::Repository>(m, root.get(), b) : 0;
  root.reset();  // the search's memory goes before the repository reports
  if (res >= 0 && m->cmx) res = cms_report(m->cmx->levels[0], m->reporter);
  if (res >= 0 && m->cmf)
    res = maximal(m) ? cmf_maximal(m->cmf, m->reporter) : cmf_closed(m->cmf, m->reporter);
  return res < 0 ? res : 0;
}

int report2cmx(Miner* m, int maxext) {
  (void)maxext;
  const ItemSetReporter* r = m->reporter;
  if (r->cnt < r->zmin || r->cnt > r->xmax) return 0;
  return cmx_update(m->cmx, r->iset, r->cnt, r->supps[r->cnt]);
}
