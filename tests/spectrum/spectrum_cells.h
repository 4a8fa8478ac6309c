// The non-zero cells of a pattern spectrum, for comparing spectra whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "engine/patspec.h"

// Count per (size, support), only the cells that are not zero.
using Cells = std::map<std::pair<int, int>, size_t>;

inline Cells cells_of(const PatSpec* p) {
  Cells c;
  for (int k = std::max(p->minsize, 0); k <= p->cur; ++k)
    for (int s = p->rows[k].min; s <= p->rows[k].max && p->rows[k].frqs; ++s)
      if (size_t v = psp_getfrq(p, k, s)) c[{k, s}] = v;
  return c;
}
