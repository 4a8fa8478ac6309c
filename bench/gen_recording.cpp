// Writes the synthetic benchmark recording as a train file, so that the
// miner program can be timed on the same data as bench_mining:
//   bench_gen_recording [trains [rate [duration [seed [assemblies]]]]] > rec.txt
//   velspar -s3 -w0.003 rec.txt out.txt
#include <cstdio>
#include <cstdlib>

#include "recording.h"

int main(int argc, char* argv[]) {
  RecordingParams p;
  if (argc > 1) p.trains = std::atoi(argv[1]);
  if (argc > 2) p.rate = std::atof(argv[2]);
  if (argc > 3) p.duration = std::atof(argv[3]);
  if (argc > 4) p.seed = std::strtoull(argv[4], nullptr, 10);
  if (argc > 5) p.assemblies = std::atoi(argv[5]);
  if (p.trains < 1 || !(p.rate > 0) || !(p.duration > 0) || p.assemblies < 0) {
    std::fprintf(stderr, "usage: %s [trains [rate [duration [seed [assemblies]]]]]\n", argv[0]);
    return 1;
  }
  write_recording(stdout, make_recording(p));
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
