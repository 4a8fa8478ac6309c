// Fuzz target: velspar mining a small fuzzed train file with fuzzed
// options, run in-process along the program's road (reading, miner,
// reporter with border, spectrum, formats and output, mining, statistics,
// spectrum file), with every object freed at the end.
//
// Input: a flag byte (bits 0-3: the number of option arguments; bit 4: an
// item selection follows the options; bits 5-7: the variant and repository
// to compare with, below), the option arguments, each ended by
// a NUL, the selection text ended by a NUL, then the train file. The
// program's arguments are the options, then the train file's name and the
// output's name. Inputs that the command line or the readers reject end
// there (their targets check those paths); so do train sets beyond the
// bounds below, which keep a run short.
//
// Checks:
// - the run as the program makes it writes one line per counted pattern,
//   and with the information " (%a)" or " (%d)" exactly the lines of the
//   patterns it counts;
// - the same run with the patterns collected (the general output path)
//   writes the same text, and counting only (no output file) reports the
//   same patterns, statistics and spectrum;
// - every pattern lies within the size range, the minimum support and the
//   border; an item set or permutation holds no item twice; no pattern is
//   reported twice; statistics and spectrum count exactly the patterns;
// - the support of a pattern is the support of its trains (restated from
//   the counting rules below), except for item sets whose perfect
//   extensions are reported with the support of the set they extend;
// - another variant or repository finds the same patterns (where that must
//   hold, below).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/tract.h"
#include "data/train.h"
#include "engine/patspec.h"
#include "engine/report.h"
#include "engine/velspar.h"
#include "foundation/tabread.h"
#include "foundation/tabwrite.h"
#include "fuzz/fuzz_util.h"
#include "miner/cli.h"

namespace {

constexpr int kMaxTrains = 8;       // train slots of a run
constexpr size_t kMaxEvents = 128;  // events of a run
constexpr int kMaxSeqSize = 4;      // longest general sequence searched
constexpr int kMaxPermSize = 5;     // longest partial permutation searched
constexpr size_t kMaxText = 2048;   // bytes of the train file

// ---- support counting, restated ----

bool finite(const double* e) { return *e <= DBL_MAX; }

// Moves a read position one event on, or past every event at most x.
void step(const double*& p) { ++p; }
void past(const double*& p, double x) {
  do ++p;
  while (finite(p) && *p <= x);
}

// A train as its events, ended by +inf.
using Events = std::vector<double>;

// Support of the item set of k trains, in this order.
int ref_support(const std::vector<const Events*>& ts, double w) {
  const size_t k = ts.size();
  if (k < 2) return static_cast<int>(ts[0]->size()) - 1;
  const double a = std::fabs(w);
  const bool mis = !(w < 0);
  std::vector<const double*> it(k);
  for (size_t i = 0; i < k; ++i) it[i] = ts[i]->data();
  int n = 0;
  if (k == 2) {
    if (!finite(it[0])) return 0;
    for (;;) {
      if (!finite(it[1])) return n;
      const double d = *it[0] - *it[1];
      if (std::fabs(d) > a) {
        step(it[d > 0 ? 1 : 0]);
      } else {
        ++n;
        if (mis) {
          step(it[0]);
          step(it[1]);
        } else {
          const int e = d <= 0 ? 0 : 1;
          past(it[e], *it[1 - e]);
          step(it[1 - e]);
        }
      }
      if (!finite(it[0])) return n;
    }
  }
  double M = *it[0];
  for (size_t i = 1; i < k; ++i) M = std::max(M, *it[i]);
  if (!(M <= DBL_MAX)) return 0;
  for (;;) {
    size_t j = 0;
    for (size_t i = 1; i < k; ++i)
      if (*it[i] < *it[j]) j = i;
    if (M - *it[j] > a) {
      step(it[j]);
      M = std::max(M, *it[j]);
    } else {
      ++n;
      const double old = M;
      for (size_t i = 0; i < k; ++i) {
        if (mis)
          step(it[i]);
        else
          past(it[i], old);
        M = std::max(M, *it[i]);
      }
    }
    if (!(M <= DBL_MAX)) return n;
  }
}

// Support of the ordered pattern of k trains.
int ref_seqsupp(const std::vector<const Events*>& ts, double w) {
  const size_t k = ts.size();
  if (k < 2) return static_cast<int>(ts[0]->size()) - 1;
  const double a = std::fabs(w);
  const bool mis = !(w < 0);
  std::vector<const double*> it(k);
  for (size_t i = 0; i < k; ++i) it[i] = ts[i]->data();
  if (!finite(it[0])) return 0;
  int n = 0;
  if (k == 2) {
    for (;;) {
      if (!finite(it[1])) return n;
      const double d = *it[1] - *it[0];
      if (d > 0) {
        if (d <= a) {
          ++n;
          const double b = *it[1];
          step(it[1]);
          if (mis)
            step(it[0]);
          else
            past(it[0], b);
        } else {
          step(it[0]);
        }
      } else {
        step(it[1]);
      }
      if (!finite(it[0])) return n;
    }
  }
  for (;;) {
    size_t i = 1;
    for (; i < k; ++i) {
      while (finite(it[i]) && *it[i] <= *it[i - 1]) ++it[i];
      if (!finite(it[i])) break;
    }
    if (i < k) return n;
    if (*it[k - 1] - *it[0] <= a) {
      ++n;
      const double last = *it[k - 1];
      for (size_t j = 0; j < k; ++j) {
        if (mis)
          step(it[j]);
        else
          past(it[j], last);
      }
    } else {
      step(it[0]);
    }
    if (!finite(it[0])) return n;
  }
}

// ---- one run ----

// A reported pattern by its item names (the repository variant renumbers
// the items each time it prepares the trains).
struct Pattern {
  std::vector<std::string> items;
  int supp;
  bool operator<(const Pattern& o) const {
    return items != o.items ? items < o.items : supp < o.supp;
  }
  bool operator==(const Pattern& o) const { return items == o.items && supp == o.supp; }
};

struct Collected {
  ItemBase* base;
  std::vector<Pattern> patterns;
};

void collect(ItemSetReporter* r, void* data) {
  auto* c = static_cast<Collected*>(data);
  Pattern p{{}, r->supps[r->cnt]};
  for (int k = 0; k < r->cnt; ++k) p.items.push_back(ib_xname(c->base, r->iset[k]));
  c->patterns.push_back(std::move(p));
}

struct Outcome {
  int status = 0;                        // the result of vsp_mine
  std::vector<std::string> names;        // item names by identifier while mining
  std::map<std::string, Events> trains;  // the prepared trains by item name
  std::vector<Pattern> patterns;         // with collecting only
  std::string text, stats, spectrum;
  size_t repcnt = 0;
};

// The input as the program reads it (the reader's streams are in memory):
// the item base and the train set, or false when the readers reject the
// input or the trains are beyond the bounds.
bool read_input(const VelsparOptions& o, const std::string& sel, const std::string& text,
                ItemBase** pbase, TrainSet** ptns) {
  ItemBase* base = ib_create(0, 0);
  TabRead* trd = trd_create();
  FUZZ_CHECK(base && trd, "ib_create, trd_create");
  trd_allchs(trd, o.recseps, o.fldseps, o.blanks, "", o.comment);
  TrainSet* tns = nullptr;
  bool ok = true;
  if (o.fn_sel) {
    FUZZ_CHECK(trd_open(trd, input_stream(sel), o.fn_sel) == 0, "trd_open");
    ok = ib_readsel(base, trd) >= 0;
    trd_close(trd);
  }
  if (ok) {
    tns = tns_create(base);
    FUZZ_CHECK(tns, "tns_create");
    FUZZ_CHECK(trd_open(trd, input_stream(text), o.fn_inp) == 0, "trd_open");
    ok = tns_read(tns, trd, o.rdmode) >= 0 && tns->cnt >= 1 && tns->total > 0 &&
         tns->cnt <= kMaxTrains && tns->total <= kMaxEvents;
  }
  trd_delete(trd, TrdCloseStream);
  if (!ok) {
    if (tns)
      tns_delete(tns, TnsDeleteBase);
    else
      ib_delete(base);
    return false;
  }
  *pbase = base;
  *ptns = tns;
  return true;
}

// One run of the program on the input, as it mines: with output to memory
// (or none) and, with `with_patterns`, the reported patterns collected.
Outcome mine(const VelsparOptions& o, const std::string& sel, const std::string& text, int algo,
             int mode, bool with_output, bool with_patterns) {
  Outcome out;
  ItemBase* base;
  TrainSet* tns;
  FUZZ_CHECK(read_input(o, sel, text, &base, &tns), "the input reads differently");
  Miner* m = vsp_create(o.target, o.zmin, o.zmax, algo, mode, o.width, o.supp);
  FUZZ_CHECK(m, "vsp_create");
  FUZZ_CHECK(vsp_data(m, tns, MinerRecodeItems) == 0, "vsp_data");
  for (size_t i = 0; i < base->idmap->cnt; ++i)
    out.names.push_back(ib_xname(base, static_cast<int>(i)));
  for (int i = 0; i < tns->cnt; ++i)
    if (const Train* t = tns->trns[i])
      out.trains[ib_xname(base, i)] = Events(t->evts, t->evts + t->cnt + 1);
  int room = tns->cnt;
  if (o.target & TargetSequences) {
    const int k = tns_maxseq(tns, std::fabs(o.width));
    FUZZ_CHECK(k >= 0, "tns_maxseq");
    room = k + 1;
  }
  ItemSetReporter* r = isr_createx(base, room);
  FUZZ_CHECK(r, "isr_createx");
  FUZZ_CHECK(vsp_report(m, r) == 0, "vsp_report");
  FUZZ_CHECK(cli_setborder(r, o) == 0, "cli_setborder");
  FUZZ_CHECK(isr_addpsp(r, nullptr) == 0, "isr_addpsp");
  FUZZ_CHECK(isr_setfmtx(r, 0, o.hdr, o.sep, nullptr, o.info, nullptr) == 0, "isr_setfmtx");
  Collected c{base, {}};
  if (with_patterns) isr_setrepo(r, collect, &c);
  const int opened = with_output ? isr_open(r, output_stream(&out.text), "out")
                                 : isr_open(r, nullptr, nullptr);  // patterns only counted
  FUZZ_CHECK(opened == 0, "isr_open");
  FUZZ_CHECK(isr_setup(r) >= 0, "isr_setup");
  out.status = vsp_mine(m);
  FILE* st = output_stream(&out.stats);
  isr_prstats(r, st, 0);
  std::fclose(st);
  FUZZ_CHECK(isr_close(r) == 0, "isr_close");
  out.repcnt = r->repcnt;
  out.patterns = std::move(c.patterns);
  TabWrite* tw = twr_create();
  FUZZ_CHECK(tw && twr_open(tw, output_stream(&out.spectrum), "spectrum") == 0, "twr_open");
  FUZZ_CHECK(psp_report(r->pspec, tw, 1.0) == 0, "psp_report");
  FUZZ_CHECK(twr_delete(tw, TwrCloseStream) == 0, "twr_delete");
  vsp_delete(m, MinerDeleteData);  // with the reporter and the train set, which takes the item base
  return out;
}

// An item set as a sorted list, a sequence as it is.
std::vector<std::string> key_of(const std::vector<std::string>& items, bool ordered) {
  std::vector<std::string> k = items;
  if (!ordered) std::sort(k.begin(), k.end());
  return k;
}

void check_patterns(const Outcome& out, const VelsparOptions& o) {
  const int kind = o.target & ~0xff;
  const bool ordered = kind != TargetItemSets;
  const bool pex =
      kind == TargetItemSets && o.algo != VariantRepository && (o.mode & MinerPrunePex);
  std::set<std::vector<std::string>> seen;
  std::map<int, size_t> per_size;
  std::map<std::pair<int, int>, size_t> cells;
  for (const Pattern& p : out.patterns) {
    const int z = static_cast<int>(p.items.size());
    FUZZ_CHECK(z >= o.zmin && z <= o.zmax, "pattern of size %d outside %d..%d", z, o.zmin, o.zmax);
    FUZZ_CHECK(p.supp >= o.supp, "pattern of support %d below %d", p.supp, o.supp);
    const int k = z - o.zmin;
    if (k < o.bdrcnt)
      FUZZ_CHECK(p.supp >= abs_clamped(o.border[k]), "support %d below the border %d of size %d",
                 p.supp, abs_clamped(o.border[k]), z);
    std::vector<const Events*> ts;
    for (const std::string& name : p.items) {
      auto it = out.trains.find(name);
      FUZZ_CHECK(it != out.trains.end(), "item %s has no train", name.c_str());
      ts.push_back(&it->second);
    }
    const std::vector<std::string> key = key_of(p.items, ordered);
    if (kind != TargetSequences)
      FUZZ_CHECK(std::set<std::string>(key.begin(), key.end()).size() == key.size(),
                 "an item twice in a pattern of size %d", z);
    FUZZ_CHECK(seen.insert(key).second, "a pattern of size %d reported twice", z);
    ++per_size[z];
    ++cells[{z, p.supp}];
    if (pex) continue;
    int s;
    if (ordered) {
      s = ref_seqsupp(ts, o.width);
    } else {
      s = ref_support(ts, o.width);
      if (s != p.supp && o.width < 0 && z == 2) {  // on a tie the first train moves on
        std::swap(ts[0], ts[1]);
        s = ref_support(ts, o.width);
      }
    }
    FUZZ_CHECK(s == p.supp, "pattern of size %d reported with support %d, its trains give %d", z,
               p.supp, s);
  }
  FUZZ_CHECK(out.repcnt == out.patterns.size(), "repcnt %zu for %zu patterns", out.repcnt,
             out.patterns.size());
  std::string stats = "all: " + std::to_string(out.patterns.size()) + "\n";
  const int top = per_size.empty() ? -1 : per_size.rbegin()->first;
  for (int z = 0; z <= top; ++z) {
    char line[64];
    std::snprintf(line, sizeof line, "%3d: %zu\n", z, per_size[z]);
    stats += line;
  }
  FUZZ_CHECK(out.stats == stats, "statistics\n%s\nexpected\n%s", out.stats.c_str(), stats.c_str());
  std::string want;
  for (const auto& [cell, n] : cells) {
    char line[96];
    std::snprintf(line, sizeof line, "%d %d %g\n", cell.first, cell.second, static_cast<double>(n));
    want += line;
  }
  FUZZ_CHECK(out.spectrum == want, "spectrum\n%s\nexpected\n%s", out.spectrum.c_str(),
             want.c_str());
}

// The patterns as sorted keys with their supports.
std::vector<Pattern> normalized(const std::vector<Pattern>& ps, bool ordered) {
  std::vector<Pattern> n;
  for (const Pattern& p : ps) n.push_back({key_of(p.items, ordered), p.supp});
  std::sort(n.begin(), n.end());
  return n;
}

bool has_newline(const char* s) { return std::strchr(s, '\n') != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int flags = in.byte();
  std::string opts_text;
  for (int k = 0; k < (flags & 15); ++k) {
    opts_text += in.part(0, 64);
    opts_text += '\0';
  }
  const bool with_sel = flags & 16;
  const std::string sel = with_sel ? in.part(0, 256) : std::string();
  const std::string text = in.rest();
  if (text.size() > kMaxText) return 0;

  opts_text += std::string("trains.txt") + '\0' + "out";
  ArgVector args("velspar", opts_text, 32);
  VelsparOptions o;
  CliResult cr = cli_scan(o, args.argc(), args.argv());
  if (cr.help || cr.code != cli::ErrNone) return 0;
  if (cli_check(o).code != cli::ErrNone) return 0;
  if (!o.fn_sel && with_sel) return 0;  // one input, one meaning

  ItemBase* base;
  TrainSet* tns;
  if (!read_input(o, sel, text, &base, &tns)) return 0;
  tns_delete(tns, TnsDeleteBase);

  const int kind = o.target & ~0xff;
  if (kind == TargetSequences) o.zmax = std::min(o.zmax, kMaxSeqSize);
  if (kind == TargetPermutations) o.zmax = std::min(o.zmax, kMaxPermSize);
  // The run as the program makes it; the same with the patterns collected
  // (which takes the general output path); the same counting only.
  const Outcome run = mine(o, sel, text, o.algo, o.mode, true, false);
  const Outcome seen = mine(o, sel, text, o.algo, o.mode, true, true);
  const Outcome count = mine(o, sel, text, o.algo, o.mode, false, true);
  FUZZ_CHECK(run.status == 0 && seen.status == 0 && count.status == 0, "vsp_mine gave %d, %d, %d",
             run.status, seen.status, count.status);
  for (const Outcome* other : {&seen, &count})
    FUZZ_CHECK(
        run.repcnt == other->repcnt && run.stats == other->stats && run.spectrum == other->spectrum,
        "%s differs from writing: %zu and %zu patterns,\n%s%s\nand\n%s%s",
        other == &seen ? "collecting" : "counting", run.repcnt, other->repcnt, run.stats.c_str(),
        run.spectrum.c_str(), other->stats.c_str(), other->spectrum.c_str());
  check_patterns(count, o);
  FUZZ_CHECK(run.names == seen.names && seen.names == count.names,
             "the same input numbers the items differently");
  FUZZ_CHECK(seen.patterns == count.patterns, "writing and counting report other patterns");
  FUZZ_CHECK(run.text == seen.text, "the fast and the general output differ");

  bool plain_names = true;
  for (const std::string& n : seen.names) plain_names = plain_names && n.find('\n') == n.npos;
  if (plain_names && !has_newline(o.hdr) && !has_newline(o.sep) && !has_newline(o.info)) {
    const size_t lines = static_cast<size_t>(std::count(run.text.begin(), run.text.end(), '\n'));
    FUZZ_CHECK(lines == run.repcnt, "%zu lines for %zu patterns", lines, run.repcnt);
    if (std::strcmp(o.info, " (%a)") == 0 || std::strcmp(o.info, " (%d)") == 0) {
      std::string want;
      for (const Pattern& p : seen.patterns) {
        want += o.hdr;
        for (size_t k = 0; k < p.items.size(); ++k) {
          if (k > 0) want += o.sep;
          want += p.items[k];
        }
        want += " (" + std::to_string(p.supp) + ")\n";
      }
      FUZZ_CHECK(seen.text == want, "pattern lines\n%s\nexpected\n%s", seen.text.c_str(),
                 want.c_str());
    }
  }

  // Another variant or repository (chosen by the flag byte) finds the same
  // patterns. Not compared: frequent item sets with perfect extensions,
  // which are reported with the support of the set they extend; item sets
  // under the non-overlapping windows support, where the support of a pair
  // with coinciding events depends on which train the search takes first
  // (and the variants order the trains differently); and inputs on which
  // the item-set windows drop events (see FINDINGS.md).
  const bool no_pex =
      kind != TargetItemSets || o.algo == VariantRepository || !(o.mode & MinerPrunePex);
  const bool closed = (o.target & 0xff) != TargetFrequent;
  const bool symmetric = kind != TargetItemSets || !(o.width < 0);
  if ((no_pex || closed) && symmetric) {
    constexpr int kOthers[5][2] = {{VariantBasic, 0},
                                   {VariantFilter, 0},
                                   {VariantRepository, RepoTreeChain},
                                   {VariantRepository, RepoSingleTree},
                                   {VariantRepository, RepoList}};
    const int* other_cfg = kOthers[(flags >> 5) % 5];
    const int repos = RepoList | RepoSingleTree | RepoTreeChain;
    const int mode = (o.mode & ~(MinerPrunePex | repos)) | other_cfg[1];
    const Outcome other = mine(o, sel, text, other_cfg[0], mode, false, true);
    FUZZ_CHECK(other.status == 0, "vsp_mine in variant %d gave %d", other_cfg[0], other.status);
    const bool ordered = kind != TargetItemSets;
    FUZZ_CHECK(normalized(other.patterns, ordered) == normalized(count.patterns, ordered),
               "variant %d with mode %#x finds %zu patterns, variant %d with mode %#x %zu",
               other_cfg[0], mode, other.patterns.size(), o.algo, o.mode, count.patterns.size());
  }
  return 0;
}
