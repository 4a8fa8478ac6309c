// The decision border that a spectrum induces, and its printed line.
#include "spectrum/border.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/patspec.h"

namespace {

// The printed border of a spectrum with count 1 in every listed cell (size,
// support), or "" when nothing is to be printed.
std::string border_line(const std::vector<std::pair<int, int>>& cells, int zmin, int supp) {
  PatSpec* p = psp_create(zmin, 1000, 1, 1000);
  for (auto [size, s] : cells) EXPECT_EQ(psp_incfrq(p, size, s, 1), 0);
  std::vector<int> border;
  int m = vsppsp_border(p, zmin, supp, border);
  psp_delete(p);
  if (m <= 0) return "";
  EXPECT_EQ(border.size(), size_t(m) + 1);
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  vsppsp_prborder(f, border, zmin, m);
  std::fclose(f);
  std::string line(buf, len);
  std::free(buf);
  return line;
}

TEST(DecisionBorder, Lines) {
  struct Case {
    std::vector<std::pair<int, int>> cells;
    int zmin, supp;
    std::string line;
  };
  const Case cases[] = {
      // Highest supports 6, 4, 2 in sizes 2, 3, 4.
      {{{2, 6}, {2, 1}, {3, 4}, {4, 2}}, 2, 2, "7:5:3\n"},
      // Every entry is at least the minimum support.
      {{{2, 6}, {3, 4}, {4, 2}}, 2, 5, "7:5:5\n"},
      {{{2, 6}, {3, 4}, {4, 2}}, 2, 9, "9:9:9\n"},
      // A size without counts repeats the next larger size's entry.
      {{{2, 6}, {4, 3}}, 2, 2, "7:4:4\n"},
      // The border never rises with the size.
      {{{2, 2}, {3, 5}}, 2, 1, "6:6\n"},
      // Only the row of size zmin reaches the lowest support with a counter
      // of that row (100 - 32 here, the counters being allocated in blocks).
      {{{2, 100}, {3, 50}}, 2, 2, "101\n"},
      {{{2, 100}, {3, 68}}, 2, 2, "101:69\n"},
      // No count of size zmin, or no count at all: nothing.
      {{{3, 4}, {4, 2}}, 2, 2, ""},
      {{}, 2, 2, ""},
      // Counts only below zmin do not reach it.
      {{{1, 4}}, 2, 2, ""},
      // zmin 1 is a size like any other.
      {{{1, 9}, {2, 3}}, 1, 2, "10:4\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(border_line(c.cells, c.zmin, c.supp), c.line) << c.line;
}

}  // namespace
