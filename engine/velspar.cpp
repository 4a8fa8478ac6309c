// The miner record and its interface (see velspar.h for its invariants).
#include "engine/velspar.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "data/train.h"
#include "engine/isetsearch.h"
#include "engine/report.h"
#include "engine/seqsearch.h"
#include "foundation/cputime.h"

namespace {

// The strongest subtype whose bit is set. The append-only bit stays with a
// closed or maximal partial permutation or general sequence, whose
// closedness test has a rule for it; item sets mine as closed and maximal.
int reduce_target(int target) {
  int subtype = (target & TargetMaximal)  ? TargetMaximal
                : (target & TargetClosed) ? TargetClosed
                                          : TargetFrequent;
  bool ordered = (target & (TargetPermutations | TargetSequences)) != 0;
  if (ordered && subtype != TargetFrequent) subtype |= target & TargetAppendOnly;
  return (target & ~0xff) | subtype;
}

// Truncating a double outside the int range (or NaN) is undefined, so the
// support is clamped first; NaN and everything below 1 give 1.
int clamp_support(double supp) {
  if (!(supp >= 1.0)) return 1;
  if (supp >= double(INT_MAX)) return INT_MAX;
  return int(supp);
}

bool verbose(const Miner* m) { return (m->mode & MinerVerbose) != 0; }

// An unknown variant has no search; mining with it fails.
int no_search(Miner*) { return -1; }

using SearchFunc = int (*)(Miner*);

// Search by variant (rows) and pattern kind (columns: item sets, ordered
// patterns).
constexpr SearchFunc kSearches[3][2] = {
    {vsp_basic, vsp_seqbasic},    // VariantBasic
    {vsp_filter, vsp_seqfilter},  // VariantFilter
    {vsp_cmrepo, vsp_seqrepo},    // VariantRepository
};

// The search for the miner's variant and kind; an unknown variant has none.
SearchFunc search_for(const Miner* m) {
  int kind = (m->target & (TargetPermutations | TargetSequences)) ? 1 : 0;
  if (m->algo < VariantBasic || m->algo > VariantRepository) return no_search;
  return kSearches[m->algo][kind];
}

}  // namespace

Miner* vsp_create(int target, int zmin, int zmax, int variant, int mode, double width,
                  double supp) {
  Miner* m = new (std::nothrow) Miner{};
  if (!m) return nullptr;
  m->target = reduce_target(target);
  m->width = width;
  m->supp = clamp_support(supp);
  m->zmin = zmin;
  m->zmax = zmax;
  m->algo = variant;
  m->mode = mode;
  return m;
}

void vsp_delete(Miner* m, int flag) {
  if (!m) return;
  if (flag) {
    // The reporter keeps the item base; the train set takes it along.
    if (m->reporter) isr_delete(m->reporter, IsrKeepBase);
    if (m->tns) tns_delete(m->tns, TnsDeleteBase);
  }
  delete m;
}

int vsp_data(Miner* m, TrainSet* tns, int flags) {
  m->tns = tns;
  std::clock_t start = std::clock();
  if (verbose(m)) std::fputs("sorting events in trains ... ", stderr);
  tns_sort(tns, TnsAscending);
  // A failed renumbering leaves the numbering as it was; the search runs on
  // it all the same.
  if (m->algo == VariantRepository && !(flags & MinerKeepItemCodes))
    tns_recode(tns, TnsRecodeDescending);
  if (verbose(m)) {
    std::fprintf(stderr, "[%d train(s), %zu event(s)]", tns->cnt, tns->total);
    std::fprintf(stderr, " done [%.2fs].\n", cpu_seconds_since(start));
  }
  return 0;
}

int vsp_report(Miner* m, ItemSetReporter* reporter) {
  m->reporter = reporter;
  isr_setsupp(reporter, m->supp, INT_MAX);
  isr_setsize(reporter, m->zmin, m->zmax);
  reporter->supps[0] = 1;
  reporter->wgts[0] = 1.0;
  int mode;
  if (m->target & TargetSequences)
    mode = ReportModeNoFilter | ReportModeSequences;
  else if ((m->target & TargetPermutations) || m->algo != VariantRepository)
    mode = ReportModeNoFilter;
  else
    mode = 0;  // item sets, repository variant: the reporter filters them itself
  // Bit 4 of a report target selects generators, so the append-only bit
  // stays with the miner.
  return isr_settarg(reporter, m->target & ~TargetAppendOnly, mode, -1) < 0 ? -1 : 0;
}

int vsp_mine(Miner* m) {
  std::clock_t start = std::clock();
  if (verbose(m)) {
    const char* name = m->reporter->name;
    std::fprintf(stderr, "writing %s ... ", name ? name : "<null>");
  }
  if (search_for(m)(m) < 0) return -1;
  if (verbose(m)) {
    std::fprintf(stderr, "[%zu pattern(s)]", m->reporter->repcnt);
    std::fprintf(stderr, " done [%.2fs].\n", cpu_seconds_since(start));
  }
  return 0;
}
