// The pattern-spectrum side of the installed library, seen from outside
// the project: reads a train file and writes the pattern spectrum of 20
// dithered surrogates (seed 1, two worker threads) of its closed item sets,
// as `vsppsp -tc -gd -c20 -S1 -Z2 infile -` does with its other defaults.
#include <climits>
#include <cstdio>
#include <limits>

#include "read_trains.h"
#include "velspar/data/train.h"
#include "velspar/engine/patspec.h"
#include "velspar/engine/velspar.h"
#include "velspar/foundation/tabwrite.h"
#include "velspar/spectrum/generate.h"
#include "velspar/spectrum/random.h"
#include "velspar/spectrum/surrogates.h"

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
  tns_sort(trnset, TnsAscending);

  const long count = 20;
  const double inf = std::numeric_limits<double>::infinity();
  PatSpec* psp = vsp_genpsp(trnset, TargetItemSets | TargetClosed, 2, INT_MAX, VariantRepository,
                            MinerSortTrains | MinerPrunePex, 0.003, 2, -inf, inf, 0.005, 0.03,
                            count, SurDither, DensityRect, 1, 2, nullptr, nullptr);
  TabWrite* out = psp ? twr_create() : nullptr;
  if (!out || twr_open(out, nullptr, "") != 0 || psp_report(psp, out, 1.0 / count) != 0 ||
      twr_delete(out, TwrCloseStream) != 0) {
    std::fprintf(stderr, "generating the spectrum failed\n");
    return 1;
  }
  psp_delete(psp);
  tns_delete(trnset, TnsDeleteBase);
  return 0;
}
