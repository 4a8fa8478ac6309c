// Mining small train sets end to end through the engine and the reporter,
// and a brute-force reference that finds the same patterns by enumerating
// every item set.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/tract.h"
#include "data/train.h"
#include "engine/report.h"
#include "engine/velspar.h"

// One found pattern: item names in ascending order and the support.
struct Found {
  std::vector<std::string> items;
  int supp = 0;
  bool operator<(const Found& o) const {
    return items != o.items ? items < o.items : supp < o.supp;
  }
  bool operator==(const Found& o) const { return items == o.items && supp == o.supp; }
};

// Trains by item name; item i of the item base is names[i].
struct TrainData {
  std::vector<std::string> names;
  std::vector<std::vector<double>> events;
};

// What to mine.
struct MineParams {
  int target = TargetClosed;
  int variant = VariantFilter;
  int mode = MinerPrunePex | MinerSortTrains;
  double width = 0.003;
  int supp = 2;
  int zmin = 1;
  int zmax = 0x7fffffff;
};

// The item base, train set, miner and reporter of one run, all freed by the
// destructor (through vsp_delete with its flag).
class MiningRun {
 public:
  explicit MiningRun(const TrainData& data, const MineParams& p);
  ~MiningRun();
  MiningRun(const MiningRun&) = delete;
  MiningRun& operator=(const MiningRun&) = delete;

  // vsp_data (flag 0), the reporter sized by the train slots, vsp_report,
  // output into memory, isr_setup. False if any step failed.
  bool prepare(int data_flags = 0);
  // vsp_mine; then closes the output. The result of vsp_mine.
  int mine();
  // The lines written, in order (valid after mine()).
  const std::vector<std::string>& lines() const { return lines_; }
  // The lines parsed into patterns, sorted.
  std::vector<Found> found() const;

  ItemBase* base = nullptr;
  TrainSet* tns = nullptr;
  Miner* miner = nullptr;
  ItemSetReporter* reporter = nullptr;

 private:
  char* buf_ = nullptr;
  size_t len_ = 0;
  std::FILE* out_ = nullptr;
  std::vector<std::string> lines_;
};

// Parses lines "name name ... (supp)" into sorted patterns.
std::vector<Found> parse_patterns(const std::vector<std::string>& lines);

// Every pattern of the target (frequent, closed or maximal item sets with
// sizes in [zmin, zmax]) by enumerating all subsets of at most 16 trains and
// counting each one's support on the sorted trains.
std::vector<Found> brute_force(const TrainData& data, const MineParams& p);

// Mines and returns the sorted patterns; fails the calling test through
// ADD_FAILURE when a step fails.
std::vector<Found> mine_patterns(const TrainData& data, const MineParams& p);
