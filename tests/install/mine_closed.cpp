// A program outside the project that uses the installed library: it reads
// a train file and writes its closed item sets of at least two items with
// support at least 2 within windows of 3 ms, one line per pattern, as
// `velspar infile -` does with its defaults. It makes the calls the miner
// program makes, through the installed headers only.
#include <climits>
#include <cstdio>

#include "read_trains.h"
#include "velspar/data/train.h"
#include "velspar/engine/report.h"
#include "velspar/engine/velspar.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s trainfile\n", argv[0]);
    return 2;
  }
  TrainSet* trnset = read_trains(argv[1]);
  if (!trnset) {
    std::fprintf(stderr, "reading %s failed\n", argv[1]);
    return 1;
  }

  Miner* miner = vsp_create(TargetItemSets | TargetClosed, 2, INT_MAX, VariantRepository,
                            MinerSortTrains | MinerPrunePex, 0.003, 2);
  if (!miner) return 1;
  vsp_data(miner, trnset, MinerRecodeItems);
  ItemSetReporter* report = isr_createx(trnset->base, trnset->cnt);
  if (!report || vsp_report(miner, report) != 0 ||
      isr_setfmtx(report, 0, "", " ", nullptr, " (%a)", nullptr) != 0 ||
      isr_open(report, nullptr, "") != 0 || isr_setup(report) < 0 || vsp_mine(miner) != 0 ||
      isr_close(report) != 0) {
    std::fprintf(stderr, "mining failed\n");
    return 1;
  }
  // With its flag set the miner frees the reporter, the trains and the item
  // base as well.
  vsp_delete(miner, MinerDeleteData);
  return 0;
}
