// A synthetic recording for benchmarks: independent Poisson spike trains
// with a few injected synchronous assemblies, the kind of data the miner is
// run on. The same parameters and seed always give the same recording.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

struct RecordingParams {
  int trains = 100;        // number of neurons
  double rate = 10.0;      // background events per second per neuron
  double duration = 10.0;  // seconds
  int assemblies = 3;      // injected synchronous groups
  int assembly_size = 5;   // neurons per group (disjoint groups)
  int occurrences = 8;     // synchronous firings of each group
  double jitter = 0.001;   // spread of one synchronous firing, seconds
  std::uint64_t seed = 1;
};

// Event times per neuron (unsorted: background first, then the injected
// events); times are rounded to 0.1 ms, as a recording system would.
inline std::vector<std::vector<double>> make_recording(const RecordingParams& p) {
  std::mt19937_64 rng(p.seed);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  auto round = [](double t) { return double(std::int64_t(t * 10000.0 + 0.5)) / 10000.0; };
  std::vector<std::vector<double>> trains(p.trains);
  for (auto& train : trains) {
    std::exponential_distribution<double> gap(p.rate);
    for (double t = gap(rng); t < p.duration; t += gap(rng)) train.push_back(round(t));
  }
  int next = 0;
  for (int a = 0; a < p.assemblies && next + p.assembly_size <= p.trains; ++a) {
    for (int o = 0; o < p.occurrences; ++o) {
      double t = uni(rng) * (p.duration - p.jitter);
      for (int i = 0; i < p.assembly_size; ++i)
        trains[next + i].push_back(round(t + uni(rng) * p.jitter));
    }
    next += p.assembly_size;
  }
  return trains;
}

inline std::string neuron_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "n%d", i);
  return name;
}

// Writes the recording in the miner's default layout: one "item time" pair
// per record.
inline void write_recording(std::FILE* out, const std::vector<std::vector<double>>& trains) {
  for (size_t i = 0; i < trains.size(); ++i)
    for (double t : trains[i]) std::fprintf(out, "%s %.4f\n", neuron_name(int(i)).c_str(), t);
}
