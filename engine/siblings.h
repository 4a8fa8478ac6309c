// Sibling lists of the two prefix-tree repositories (closed/maximal item sets
// and ordered patterns). A list is linked through each node's `sibling` and
// sorted by `item` in a direction D: +1 ascending, -1 descending. Both trees
// draw their nodes from a MemSys in blocks of kNodesPerBlock.
#pragma once

#include <cstddef>

namespace siblings {

constexpr size_t kNodesPerBlock = 4095;

// True when item a comes before item b in direction D.
template <int D>
constexpr bool before(int a, int b) {
  return D > 0 ? a < b : a > b;
}

// The link to the first node of a sibling list that is not before item.
template <int D, class Link>
Link seek(Link link, int item) {
  while (*link && before<D>((*link)->item, item)) link = &(*link)->sibling;
  return link;
}

}  // namespace siblings
