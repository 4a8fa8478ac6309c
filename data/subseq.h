// The subset scans shared by plain and weighted transactions: where the
// entries of one list occur in another, as an ordered subsequence or as a
// run of consecutive slots. A list is read through `id(list, slot)` and
// ends at the first slot where `end(value)` holds.
#pragma once

namespace subseq {

// The first slot s >= offset of b at which a's entries begin as an ordered
// subsequence of b's (gaps allowed, or none with Consecutive); 0 if a is
// empty; -1 if there is none or the sizes rule it out.
template <bool Consecutive, class List, class Id, class End>
int find(const List* a, const List* b, int offset, Id id, End end) {
  if (b->size < offset || a->size > b->size - offset) return -1;
  if (end(id(a, 0))) return 0;
  const auto first = id(a, 0);
  for (int s = offset; !end(id(b, s)); ++s) {
    if (id(b, s) != first) continue;
    int i = 1, j = s + 1;
    if constexpr (Consecutive) {
      while (!end(id(a, i)) && id(a, i) == id(b, j)) ++i, ++j;
      if (end(id(a, i))) return s;
    } else {
      for (; !end(id(a, i)); ++i, ++j) {
        while (!end(id(b, j)) && id(b, j) != id(a, i)) ++j;
        if (end(id(b, j))) return -1;  // no later start can match more
      }
      return s;
    }
  }
  return -1;
}

}  // namespace subseq
