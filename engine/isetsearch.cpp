// Item-set searches: basic, filtering and repository variants.
//
// All three extend the current set depth first, candidate by candidate from
// the last to the first, and report a set after all its extensions
// (post-order). Shared state along the current path (in the Miner):
// - pex[0..npex): perfect extensions collected by the node and its
//   ancestors: trains whose addition did not lower the support of the set
//   at the level that found them. A child gets its parent's current npex
//   and appends its own behind; the parent overwrites them afterwards.
// - xstack[0..nexc): excluded trains: frequent trains that an ancestor or an
//   earlier sibling searched already; the closedness and maximality tests
//   try them, since they are no candidates of the subtree.
// - pexsupp: support of the set with all perfect extensions, computed by the
//   node that starts a perfect-extension enumeration (pexcube).
// Every push onto the reporter is matched by exactly one isr_remove, on the
// failure paths as well.
#include "engine/isetsearch.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "data/isect.h"
#include "data/train.h"
#include "engine/cmfilter.h"
#include "engine/report.h"
#include "engine/search.h"
#include "engine/support.h"
#include "engine/velspar.h"
#include "engine/winindex.h"
#include "foundation/arrays.h"

namespace {

int subtype(const Miner* m) { return m->target & 0xff; }

// The support that an extension of a set of support s must reach for the
// set not to be closed (s) or maximal (the minimum support).
int closure_bar(const Miner* m, int s) { return subtype(m) == TargetMaximal ? m->supp : s; }

int count(const Miner* m, Train* const* trains, int k) {
  return support(trains, k, m->iters, m->width);
}

// Closedness/maximality test against the excluded trains xstack[0..nexc),
// each tried at position pos behind the set in `set`: true when one of them
// reaches the bar, that is, the set must not be reported.
bool extended_by_excluded(Miner* m, Train** set, int pos, int nexc, int bar) {
  for (int x = nexc - 1; x >= 0; --x) {
    set[pos] = m->xstack[x];
    if (count(m, set, pos + 1) >= bar) return true;
  }
  return false;
}

// Reports the current set unless the target is closed or maximal and it is
// not: e is the largest support of a searched extension.
int report_unless_extended(Miner* m, Train** set, int pos, int nexc, int s, int e) {
  if (subtype(m) != TargetFrequent) {
    int bar = closure_bar(m, s);
    if (e >= bar || extended_by_excluded(m, set, pos, nexc, bar)) return 0;
  }
  return isr_report(m->reporter);
}

void sort_by_count_desc(Train** trains, int n) {
  ptr_qsort(reinterpret_cast<void**>(trains), static_cast<size_t>(n), -1, trn_cmpsz, nullptr);
}

// Perfect extensions pex[0..npex) of the set set[0..k) (support s) that
// together lower its support: searched as the subtree of their own
// combinations. nexc excluded trains are tested; every searched entry
// becomes excluded for its later siblings.
int pexcube(Miner* m, Train** set, int k, int nexc, int npex, int s) {
  if (search_aborted()) return -1;
  ItemSetReporter* rep = m->reporter;
  if (m->pexsupp >= s) {
    // The remaining perfect extensions are perfect together for this node.
    for (int i = npex - 1; i >= 0; --i) {
      isr_addpex(rep, m->pex[i]->item);
      set[k + (npex - 1 - i)] = m->pex[i];
    }
    return report_unless_extended(m, set, k + npex, nexc, s, 0);
  }
  int e = 0, o = nexc;
  if (rep->cnt < rep->xmax) {
    for (int i = npex - 1; i >= 0; --i) {
      set[k] = m->pex[i];
      int t = count(m, set, k + 1);
      if (t < m->supp) continue;
      int r = isr_addnc(rep, m->pex[i]->item, t);
      if (r < 0) return r;
      r = pexcube(m, set, k + 1, o, i, t);
      isr_remove(rep, 1);
      if (r < 0) return r;
      m->xstack[o++] = m->pex[i];
      if (t > e) e = t;
    }
  }
  return report_unless_extended(m, set, k, nexc, s, e);
}

// After the candidates of a node are searched: its npex perfect extensions
// are placed behind the set set[0..k) (support s). When they are perfect
// together they are handed to the reporter (true, *nexc and *e updated for
// the node's own test); otherwise the node's result is the perfect-extension
// enumeration (false, *result set). nsearched is the excluded count after
// the node's searched extensions, e the largest support among them.
bool add_perfect_extensions(Miner* m, Train** set, int k, int npex, int* nexc, int nsearched,
                            int* e, int s, int* result) {
  for (int p = 0; p < npex; ++p) set[k + p] = m->pex[p];
  int f = count(m, set, k + npex);
  m->pexsupp = f;
  if (f < s) {
    // A searched sibling x cannot make a combination with perfect extensions
    // non-closed when f > e (its supersets stay below every combination's
    // support), but it can still extend one frequently: for maximal sets
    // every excluded train is tested.
    int nx = (subtype(m) == TargetMaximal || f <= *e) ? nsearched : *nexc;
    *result = pexcube(m, set, k, nx, npex, s);
    return false;
  }
  for (int p = 0; p < npex; ++p) isr_addpex(m->reporter, m->pex[p]->item);
  *e = 0;
  *nexc = nsearched;
  return true;
}

// ---- basic variant ----

int rec_basic(Miner* m, Train** set, int k, int npex, int nexc, Train** cands, int ncands, int s) {
  if (search_aborted()) return -1;
  ItemSetReporter* rep = m->reporter;
  int e = 0, i = nexc;
  if (ncands > 0 && rep->cnt < rep->xmax) {
    int g = (m->mode & MinerPrunePex) ? s : INT_MAX;
    for (int j = ncands - 1; j >= 0; --j) {
      set[k] = cands[j];
      int t = count(m, set, k + 1);
      if (t < m->supp) continue;
      if (t >= g) {
        m->pex[npex++] = cands[j];
        continue;
      }
      int r = isr_addnc(rep, cands[j]->item, t);
      if (r < 0) return r;
      r = rec_basic(m, set, k + 1, npex, i, cands, j, t);
      isr_remove(rep, 1);
      if (r < 0) return r;
      m->xstack[i++] = cands[j];
      if (t > e) e = t;
    }
  }
  if (npex > 0) {
    int r;
    if (!add_perfect_extensions(m, set, k, npex, &nexc, i, &e, s, &r)) return r;
  }
  return report_unless_extended(m, set, k + npex, nexc, s, e);
}

// ---- filtering and repository variants ----

// How a level cuts its trains down to the windows of one extension: by the
// merge walks of isect.h (the reference) or through the window index.
struct LevelCut {
  bool indexed;
  WinCut win;    // indexed: the cut of the current extension
  size_t bytes;  // indexed: bytes of the train records packed so far
};

// The child frame of a filtering or repository level, with room for the
// cut-down trains of ntrains trains of the level (and the window index and
// its scratch when indexed); the cut is set up for it. None when memory is
// short.
ProjFrame* child_create(const Miner* m, const ProjFrame* frame, FrameRoom room, size_t ntrains,
                        LevelCut* cut) {
  cut->indexed = !search_reference();
  if (!cut->indexed) {
    room.nmem = frame->memsize;
    return frame_create(room);
  }
  room.nmem = wix_room(frame->memsize, ntrains, wix_words(m->maxcnt), m->maxcnt);
  room.nextra = (wcut_scratch_ints(m->maxcnt) * sizeof(int) + sizeof(void*) - 1) / sizeof(void*);
  ProjFrame* child = frame_create(room);
  if (child) wcut_init(&cut->win, reinterpret_cast<int*>(frame_extra(child, room)), m->maxcnt);
  return child;
}

// One candidate extension of a filtering or repository level: the windows of
// the extended set and its cut-down trains, packed into the child block from
// its start on (*cursor: where the packing ended), and its support in
// *t; false when it cannot be frequent. w is the window width.
bool extend(Miner* m, ProjFrame* frame, ProjFrame* child, int k, Train* cand, double w,
            LevelCut* cut, void** cursor, int* t) {
  *cursor = child->mem;
  if (cut->indexed) {
    // Every event of a candidate lies in the level's windows.
    if (cand->cnt < m->supp) return false;
    cut->win.from = {frame->ivs, frame->nwords};
    cut->win.ivs = child->ivs;
    wcut_windows(&cut->win, cand, w);
    child->nwords = cut->win.nwords;
    frame->trains[k] = cand;
    cut->bytes = 0;
    if (wcut_filter(&cut->win, child->trains, frame->trains, k, m->supp, cursor, &cut->bytes) < 0)
      return false;
    child->trains[k] = static_cast<Train*>(*cursor);
    char* p = static_cast<char*>(*cursor);
    wcut_self(&cut->win, cand, &p, &cut->bytes);
    *cursor = p;
  } else {
    if (trn_isect(child->ivs, frame->ivs, cand, w) < m->supp) return false;
    frame->trains[k] = cand;
    if (tna_filter(child->trains, frame->trains, k + 1, child->ivs, m->supp, cursor) < 0)
      return false;
  }
  *t = count(m, child->trains, k + 1);
  return *t >= m->supp;
}

// The n trains of src cut down to the child's windows, those with fewer
// than the minimum support of events dropped, written to out.
int reduce(Miner* m, ProjFrame* child, LevelCut* cut, Train** out, Train* const* src, int n,
           void** cursor) {
  if (cut->indexed) return wcut_reduce(&cut->win, out, src, n, m->supp, cursor, &cut->bytes);
  return tna_reduce(out, src, n, child->ivs, m->supp, cursor);
}

// The bytes of train records in the child block (cursor: where its packing
// ended); with the index, that block also holds the index.
void set_memsize(ProjFrame* child, const LevelCut* cut, void* cursor) {
  child->memsize =
      cut->indexed
          ? cut->bytes
          : static_cast<size_t>(static_cast<char*>(cursor) - static_cast<char*>(child->mem));
}

// ---- filtering variant ----

int rec_filter(Miner* m, ProjFrame* frame, int k, int npex, int nexc, int ncands, int s) {
  if (search_aborted()) return -1;
  ItemSetReporter* rep = m->reporter;
  int e = 0, j = nexc;
  if (ncands > 0 && rep->cnt < rep->xmax) {
    // Room for the child's set, every perfect extension it can see (its
    // parent's at entry, those found here, its own) and one tested train;
    // and for every excluded train it can collect, the perfect extensions
    // that its enumeration turns into excluded ones included.
    FrameRoom room{};
    room.nivs = static_cast<size_t>(m->maxcnt) + 1;
    room.ntrains = static_cast<size_t>(k) + npex + ncands + 1;
    room.ncands = static_cast<size_t>(ncands) - 1;
    room.nexcl = static_cast<size_t>(nexc) + ncands + npex;
    LevelCut cut;
    ProjFramePtr owned(child_create(m, frame, room, size_t(k) + 1 + ncands + nexc, &cut));
    if (!owned) return -1;
    ProjFrame* child = owned.get();
    int g = (m->mode & MinerPrunePex) ? s : INT_MAX;
    if (ncands > 4 && (m->mode & MinerSortTrains)) sort_by_count_desc(frame->cands, ncands);
    double w = std::fabs(m->width);
    for (int i = ncands - 1; i >= 0; --i) {
      Train* cand = frame->cands[i];
      void* cursor;
      int t;
      if (!extend(m, frame, child, k, cand, w, &cut, &cursor, &t)) continue;
      if (t >= g) {
        m->pex[npex++] = cand;
        continue;
      }
      if (t > e) e = t;
      int r = isr_addnc(rep, cand->item, t);
      if (r < 0) return r;
      int nx = reduce(m, child, &cut, child->excl, frame->excl, j, &cursor);
      int nc = reduce(m, child, &cut, child->cands, frame->cands, i, &cursor);
      set_memsize(child, &cut, cursor);
      r = rec_filter(m, child, k + 1, npex, nx, nc, t);
      isr_remove(rep, 1);
      if (r < 0) return r;
      frame->excl[j++] = cand;
    }
  }
  m->xstack = frame->excl;
  if (npex > 0) {
    int r;
    if (!add_perfect_extensions(m, frame->trains, k, npex, &nexc, j, &e, s, &r)) return r;
  }
  return report_unless_extended(m, frame->trains, k + npex, nexc, s, e);
}

// ---- repository variant ----

int rec_cmrepo(Miner* m, ProjFrame* frame, int k, int ncands) {
  if (search_aborted()) return -1;
  ItemSetReporter* rep = m->reporter;
  FrameRoom room{};
  room.nivs = static_cast<size_t>(m->maxcnt) + 1;
  room.ntrains = static_cast<size_t>(k) + 2;
  room.ncands = static_cast<size_t>(ncands) - 1;
  LevelCut cut;
  ProjFramePtr owned(child_create(m, frame, room, size_t(k) + 1 + ncands, &cut));
  if (!owned) return -1;
  ProjFrame* child = owned.get();
  double w = std::fabs(m->width);
  int r = 0;
  // Candidates are tried from the last and a child only gets the earlier
  // ones, never re-sorted: items enter every set in descending identifier
  // order, which the reporter's own repository relies on.
  for (int i = ncands - 1; i >= 0; --i) {
    Train* cand = frame->cands[i];
    void* cursor;
    int t;
    if (!extend(m, frame, child, k, cand, w, &cut, &cursor, &t)) continue;
    r = isr_addnc(rep, cand->item, t);
    if (r < 0) break;
    if (rep->cnt < rep->xmax) {
      int nc = reduce(m, child, &cut, child->cands, frame->cands, i, &cursor);
      set_memsize(child, &cut, cursor);
      if (nc > 0) r = rec_cmrepo(m, child, k + 1, nc);
    }
    if (r >= 0) r = m->callback ? m->callback(m, -1) : isr_report(rep);
    isr_remove(rep, 1);
    if (r < 0) break;
  }
  return r;
}

}  // namespace

int vsp_basic(Miner* m) {
  if (nothing_to_mine(m)) return 0;
  SearchScope scope(m);
  size_t n = static_cast<size_t>(m->tns->cnt);
  // candidates | current set (at least n) | pex | xstack | iters
  auto** block = static_cast<Train**>(std::malloc(5 * n * sizeof(Train*)));
  if (!block) return -1;
  m->pex = block + 2 * n;
  m->xstack = block + 3 * n;
  m->iters = static_cast<const double**>(static_cast<void*>(block + 4 * n));
  Train** cands = block;
  int maxcnt;
  int nc = collect_cands(m->tns, m->supp, cands, &maxcnt);
  sort_by_count_desc(cands, nc);
  int r = nc > 0 ? rec_basic(m, cands + nc, 0, 0, 0, cands, nc, INT_MAX) : 0;
  std::free(block);
  return r < 0 ? r : 0;
}

int vsp_filter(Miner* m) {
  if (nothing_to_mine(m)) return 0;
  SearchScope scope(m);
  size_t n = static_cast<size_t>(m->tns->cnt);
  FrameRoom room{};
  room.nivs = 2;
  room.ntrains = n;
  room.ncands = n;
  room.nexcl = n;
  room.nextra = 2 * n;  // pex, iters
  ProjFramePtr root(frame_create(room));
  if (!root) return -1;
  frame_timeline(root.get());
  root->memsize = frame_rootmem(m->tns);
  void** extra = frame_extra(root.get(), room);
  m->pex = reinterpret_cast<Train**>(extra);
  m->iters = static_cast<const double**>(static_cast<void*>(extra + n));
  m->xstack = root->excl;
  int nc = collect_cands(m->tns, m->supp, root->cands, &m->maxcnt);
  int r = nc > 0 ? rec_filter(m, root.get(), 0, 0, 0, nc, INT_MAX) : 0;
  return r < 0 ? r : 0;
}

int vsp_cmrepo(Miner* m) {
  if (nothing_to_mine(m)) return 0;
  SearchScope scope(m);
  if ((m->mode & RepoList) && subtype(m) != TargetFrequent) {
    m->cmf = cmf_create(0x100000);
    if (!m->cmf) return -1;
    m->callback = report2cmf;
  }
  size_t n = static_cast<size_t>(m->tns->cnt);
  FrameRoom room{};
  room.nivs = 2;
  room.ntrains = n;
  room.ncands = n;
  room.nextra = n;  // iters
  ProjFramePtr root(frame_create(room));
  if (!root) return -1;
  frame_timeline(root.get());
  root->memsize = frame_rootmem(m->tns);
  m->iters = static_cast<const double**>(static_cast<void*>(frame_extra(root.get(), room)));
  int nc = collect_cands(m->tns, m->supp, root->cands, &m->maxcnt);
  int r = nc > 0 ? rec_cmrepo(m, root.get(), 0, nc) : 0;
  root.reset();  // the search's memory goes before the repository reports
  if (m->cmf && r >= 0)
    r = subtype(m) == TargetMaximal ? cmf_maximal(m->cmf, m->reporter)
                                    : cmf_closed(m->cmf, m->reporter);
  return r < 0 ? r : 0;
}

int report2cmf(Miner* m, int) {
  ItemSetReporter* rep = m->reporter;
  if (rep->cnt < rep->zmin || rep->cnt > rep->xmax) return 0;
  return cmf_add(m->cmf, rep->iset, rep->cnt, rep->supps[rep->cnt]);
}
