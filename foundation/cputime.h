// Processor time of the progress lines ("done [%.2fs]."): the seconds of
// processor time the process used since a clock reading, summed over all
// its threads, as std::clock counts them.
#pragma once

#include <ctime>

// Processor seconds since `start`, a value of std::clock().
inline double cpu_seconds_since(std::clock_t start) {
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}
