// Shared helpers of the array library tests: tagged records, comparators
// that count their calls, and a random function that replays given draws.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// A key with a tag that tells equal keys apart.
struct Tagged {
  int key;
  int tag;
};

// Orders Tagged records by key only; data, when given, is an int call count.
inline int cmp_tagged(const void* a, const void* b, void* data) {
  if (data) ++*static_cast<int*>(data);
  int x = static_cast<const Tagged*>(a)->key, y = static_cast<const Tagged*>(b)->key;
  return (x > y) - (x < y);
}

// Orders pointers to int by the pointed-to value.
inline int cmp_int_ptr(const void* a, const void* b, void*) {
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return (x > y) - (x < y);
}

inline std::vector<Tagged> tagged(const std::vector<int>& keys) {
  std::vector<Tagged> r;
  for (size_t i = 0; i < keys.size(); ++i) r.push_back({keys[i], static_cast<int>(i)});
  return r;
}

inline std::vector<void*> pointers_to(std::vector<Tagged>& recs) {
  std::vector<void*> p;
  for (auto& r : recs) p.push_back(&r);
  return p;
}

inline std::vector<int> tags_of(const std::vector<void*>& ptrs) {
  std::vector<int> t;
  for (void* p : ptrs) t.push_back(static_cast<const Tagged*>(p)->tag);
  return t;
}

inline std::vector<int> tags_of(const std::vector<Tagged>& recs) {
  std::vector<int> t;
  for (const auto& r : recs) t.push_back(r.tag);
  return t;
}

// A RandFunc that replays a script of draws (cyclically) and counts calls.
struct Draws {
  static inline std::vector<double> script;
  static inline size_t calls = 0;
  static void play(std::vector<double> s) {
    script = std::move(s);
    calls = 0;
  }
  static double next() { return script[calls++ % script.size()]; }
};
