// Mining ordered patterns from trains built in the test: named items, their
// events, and one run of a sequence search that writes its pattern lines to
// a temporary file.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/tract.h"
#include "data/train.h"
#include "engine/report.h"
#include "engine/velspar.h"
#include "file_text.h"
#include "pattern_lines.h"

struct SeqRun {
  int target;   // pattern kind | subtype
  int variant;  // VariantBasic, VariantFilter or VariantRepository
  int mode;     // repository kind bits
  double width;
  int supp;
  int zmin = 1;
  int zmax = INT_MAX;
  int room = 0;  // reporter capacity; 0: as the miner program sizes it
};

struct SeqResult {
  int status;         // the search's result
  std::string lines;  // the pattern lines in the order written
  size_t repcnt;      // the reporter's count of reported patterns
  int depth;          // the reporter's current pattern size afterwards
};

class SeqData {
 public:
  // One train per name; an empty event list leaves the slot empty.
  SeqData(const std::vector<std::string>& names, const std::vector<std::vector<double>>& events)
      : base_(ib_create(0, 0)), tns_(tns_create(base_)) {
    for (const std::string& name : names) ib_add(base_, name.c_str());
    for (size_t i = 0; i < events.size(); ++i)
      if (!events[i].empty())
        tns_add(tns_.get(), trn_create(int(i), events[i].data(), int(events[i].size())));
  }

  TrainSet* trains() const { return tns_.get(); }

  // Mines once with a fresh miner and reporter, as the miner program does.
  SeqResult mine(const SeqRun& run) {
    SeqResult res{-1, "", 0, -1};
    MinerPtr miner(
        vsp_create(run.target, run.zmin, run.zmax, run.variant, run.mode, run.width, run.supp));
    Miner* m = miner.get();
    vsp_data(m, tns_.get(), MinerRecodeItems);
    int room = tns_->cnt;
    if (run.target & TargetSequences) room = tns_maxseq(tns_.get(), std::fabs(run.width)) + 1;
    if (run.room > 0) room = run.room;
    // Deleting the reporter closes the file.
    ItemSetReporterPtr reporter(isr_createx(base_, room));
    ItemSetReporter* r = reporter.get();
    vsp_report(m, r);
    FILE* out = std::tmpfile();
    isr_open(r, out, "test");
    isr_setup(r);
    res.status = vsp_mine(m);
    res.repcnt = r->repcnt;
    res.depth = r->cnt;
    isr_flush(r);
    res.lines = stream_text(out);
    return res;
  }

 private:
  ItemBase* base_;  // owned by the train set
  TrainSetPtr tns_;
};

// The lines sorted, so that runs that write the same patterns in another
// order compare equal.
inline std::string sorted_lines(const std::string& text) {
  std::vector<std::string> lines = split_lines(text);
  std::sort(lines.begin(), lines.end());
  std::string s;
  for (const auto& line : lines) s += line + "\n";
  return s;
}

// Every search variant and repository kind.
struct SeqVariant {
  const char* name;
  int variant;
  int mode;
};

inline const std::vector<SeqVariant>& seq_variants() {
  static const std::vector<SeqVariant> all = {
      {"basic", VariantBasic, 0},
      {"filter", VariantFilter, 0},
      {"chain", VariantRepository, RepoTreeChain},
      {"tree", VariantRepository, RepoSingleTree},
      {"default", VariantRepository, 0},
      {"list", VariantRepository, RepoList},
  };
  return all;
}
