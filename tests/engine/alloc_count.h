// Counting heap allocations, to show that hot paths allocate nothing, and
// failing them, to show how code under test handles short memory.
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

// Makes every heap allocation fail while it lives. Only where this file
// replaces the allocation functions, which a sanitizer build does not:
// available() tells.
class AllocFail {
 public:
  AllocFail();
  ~AllocFail();
  AllocFail(const AllocFail&) = delete;
  AllocFail& operator=(const AllocFail&) = delete;
  static bool available();
};
