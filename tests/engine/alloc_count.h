// Counting heap allocations, to show that hot paths allocate nothing.
#pragma once

#include <cstddef>

// Counts every heap allocation of the process (malloc and its kin, and
// everything built on them such as operator new) from its construction on.
class AllocCount {
 public:
  AllocCount();
  // Allocations since construction.
  size_t count() const;

 private:
  size_t start_;
};
