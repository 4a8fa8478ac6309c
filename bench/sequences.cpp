// Mining closed partial permutations and closed general sequences on the
// synthetic recording of the item-set benchmark (recording.h: 100 trains at
// 10 events/s over 10 s with three injected synchronous assemblies of five
// neurons), minimum support 3, every pattern only counted (no output file).
// The width is chosen per kind so that one run takes about a second. One
// benchmark per kind and per variant and repository kind. Counters: patterns
// found and events of the recording.
//
// The "appendonly/" benchmarks mine the same kinds closed with respect to
// appending items (-tb) in the filtering and repository variants: the
// repository variant judges them during its search, without a repository;
// its time against "closed/" of the same repository kind (what -tb cost
// when the repository filtered it as closed) and against
// "appendonly/<kind>/filter" is the ratio to read.
//
// The "index/" benchmarks compare the filtering and repository searches
// with their window index against the same searches with the reference cut
// (the merge walks of isect.h), side by side on the regimes of mine_run.h;
// the ratio of a pair's times is the speed-up.
#include <string>

#include "engine/search.h"
#include "mine_run.h"

namespace {

const MineVariant kVariants[] = {
    {"basic", VariantBasic, 0},
    {"filter", VariantFilter, 0},
    {"repository-chain", VariantRepository, RepoTreeChain},
    {"repository-tree", VariantRepository, RepoSingleTree},
    {"repository-list", VariantRepository, RepoList},
};

struct Kind {
  const char* name;
  MineTarget target;
};

const Kind kKinds[] = {
    {"permutations", {TargetPermutations | TargetClosed, 0.012}},
    {"sequences", {TargetSequences | TargetClosed, 0.012}},
};

void BM_MineClosed(benchmark::State& state, Kind k, MineVariant v) {
  Recording rec = load_recording(RecordingParams{});
  time_mining(state, rec, k.target, v);
}

void BM_IndexClosed(benchmark::State& state, int kind, MineVariant v, Regime g, bool reference) {
  const MineTarget k{kind | TargetClosed, g.width, g.supp};
  Recording rec = load_recording(g.rec);
  search_set_reference(reference);
  time_mining(state, rec, k, v);
  search_set_reference(false);
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& k : kKinds)
    for (const auto& v : kVariants)
      benchmark::RegisterBenchmark((std::string("closed/") + k.name + "/" + v.name).c_str(),
                                   BM_MineClosed, k, v)
          ->Unit(benchmark::kMillisecond);
  for (const auto& k : kKinds)
    for (const auto& v : kVariants) {
      if (v.variant == VariantBasic) continue;
      const Kind append{k.name, {k.target.target | TargetAppendOnly, k.target.width}};
      benchmark::RegisterBenchmark((std::string("appendonly/") + k.name + "/" + v.name).c_str(),
                                   BM_MineClosed, append, v)
          ->Unit(benchmark::kMillisecond);
    }
  for (const auto& k : kKinds)
    for (const auto& g : regimes())
      for (const auto& v : kVariants) {
        // The repositories spend their time in the prefix trees or the final
        // filtering once patterns abound: one regime shows them.
        if (v.variant == VariantBasic ||
            (v.variant == VariantRepository && g.name != regimes()[0].name))
          continue;
        for (bool reference : {false, true})
          benchmark::RegisterBenchmark((std::string("index/closed/") + k.name + "/" + v.name + "/" +
                                        g.name + (reference ? "/reference" : "/indexed"))
                                           .c_str(),
                                       BM_IndexClosed, k.target.target & ~TargetClosed, v, g,
                                       reference)
              ->Unit(benchmark::kMillisecond);
      }
  return run_benchmarks(argc, argv);
}
