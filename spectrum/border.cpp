// The decision border a pattern spectrum induces (see border.h).
#include "spectrum/border.h"

#include <algorithm>
#include <climits>
#include <new>

#include "engine/patspec.h"

int vsppsp_border(const PatSpec* psp, int zmin, int supp, std::vector<int>& border) {
  if (zmin < 0 || psp->max < zmin || zmin > psp->cur) return 0;
  // A row without counters has min INT_MAX, above every top.
  const int t = psp->rows[zmin].min;
  int m = psp->max;
  while (m >= zmin && psp->rows[m].top < t) --m;
  if (m < zmin) return 0;
  try {
    border.assign(static_cast<size_t>(m) + 1, 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  border[m] = std::max(supp, psp->rows[m].top + 1);
  for (int k = m - 1; k >= zmin; --k) {
    const int top = psp->rows[k].top;
    border[k] = (top == INT_MIN) ? border[k + 1] : std::max(border[k + 1], top + 1);
  }
  return m;
}

void vsppsp_prborder(FILE* out, const std::vector<int>& border, int zmin, int m) {
  for (int k = zmin; k < m; ++k) std::fprintf(out, "%d:", border[k]);
  std::fprintf(out, "%d\n", border[m]);
}
