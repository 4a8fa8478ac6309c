// The array library against a second, independent statement of each of its
// algorithms: the steps written out plainly on tagged records (keys with
// many ties, so every equal key can be told apart), with a copied pivot and
// a copied sifted or inserted element. The families must leave equal keys in
// exactly the reference's places, call their comparators with the same
// arguments in the same order, draw the same random numbers for the same
// exchanges, and find the same positions. The order of equal keys decides
// item numbering and output line order elsewhere, and the draw order decides
// spectra, so "sorted" is not enough here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/arrays.h"
#include "tests/foundation/arrays_test_util.h"

namespace {

using Log = std::vector<std::pair<int, int>>;  // comparator calls: tags of both arguments

// ---------------------------------------------------------------------------
// The reference

struct Ref {
  explicit Ref(std::vector<Tagged> start) : v(std::move(start)) {}

  std::vector<Tagged> v;
  // Grows by one entry per comparison, in call order, and is never cleared by the methods here. A
  // test that is interested in one step alone has to clear it first.
  Log log;
  // The run skipping at the meeting point compares (x, a[l]) rather than
  // (a[l], x): the object and index families put the pivot first there.
  bool pivot_first_in_skip = false;
  bool ran_off = false;  // the unbounded insertion pass would have left the array

  // All comparisons go through here, so the log shows both the number of calls and which argument
  // came first. Keys that are searched for carry the tag -1 and can be told from array elements.
  int cmp(const Tagged& a, const Tagged& b) {
    log.emplace_back(a.tag, b.tag);
    return (a.key > b.key) - (a.key < b.key);
  }
  // The callers only ask whether the result is nonzero, so the argument order changes the log but
  // not where records end up.
  int skip_cmp(const Tagged& el, const Tagged& x) {
    return pivot_first_in_skip ? cmp(x, el) : cmp(el, x);
  }

  // End swap, median of three, scans until they meet or cross, on the part
  // of m records from base; l and r in part positions.
  void partition(size_t base, size_t m, size_t& l, size_t& r) {
    Tagged* a = v.data() + base;
    // Afterwards a[0] is not above a[m - 1], and the clamp below keeps the pivot between them. The
    // upward scan therefore stops at m - 1 at the latest and the downward scan at 0, without a
    // bounds test. The part needs at least two records.
    if (cmp(a[0], a[m - 1]) > 0) std::swap(a[0], a[m - 1]);
    // The pivot is a copy, so its value holds when the exchanges move the record it came from.
    // Keys 3 1 2 become 2 1 3 after the end swap, and the middle key 1 is then raised to 2.
    Tagged x = a[m / 2];
    if (cmp(x, a[0]) < 0)
      x = a[0];
    else if (cmp(x, a[m - 1]) > 0)
      x = a[m - 1];
    // Kept for qrec, which needs the same pivot to skip the run of equal keys.
    pivot = x;
    l = 0;
    r = m - 1;
    for (;;) {
      // Both indexes step before they are compared, so a pair just exchanged is not looked at
      // again.
      ++l;
      while (cmp(a[l], x) < 0) ++l;
      --r;
      while (cmp(a[r], x) > 0) --r;
      // If the scans stop on the same record, it is neither below nor above the pivot and thus
      // equal to it. Otherwise they have crossed and l is r + 1.
      if (l < r)
        std::swap(a[l], a[r]);
      else
        break;
    }
  }
  Tagged pivot{};

  // Sorts n >= 2 records from base. It recurses into the smaller part and loops on the larger one,
  // which limits the depth to about log2(n) even when the splits are uneven.
  void qrec(size_t base, size_t n) {
    for (;;) {
      size_t l, r;
      partition(base, n, l, r);
      const Tagged x = pivot;
      Tagged* a = v.data() + base;
      // The record where the scans met is in its final place. Equal neighbours on both sides are
      // passed over as well, so that five equal keys leave two parts of one record each and need
      // no further partition.
      if (l == r) {
        while (l < n - 1) {
          ++l;
          if (skip_cmp(a[l], x) != 0) break;
        }
        while (r > 0) {
          --r;
          if (skip_cmp(a[r], x) != 0) break;
        }
      }
      // The left part is 0 to r and the right part l to n - 1. Since l is at least 1 and r at most
      // n - 2, both are shorter than n and the loop makes progress.
      size_t nl = r + 1, nr = n - l;
      // When both parts have the same length, the left one is sorted first. The order matters
      // because it decides the sequence of logged calls.
      if (nr < nl) {
        if (nr >= 2) qrec(base + l, nr);
        n = nl;
      } else {
        if (nl >= 2) qrec(base, nl);
        base += l;
        n = nr;
      }
      if (n < 2) return;
    }
  }

  void reverse() {
    size_t n = v.size();
    // The test for n > 0 comes first because n - 1 would wrap around for an empty array.
    for (size_t i = 0; n > 0 && i < n - 1 - i; ++i) std::swap(v[i], v[n - 1 - i]);
  }

  void qsort(int dir) {
    size_t n = v.size();
    if (n < 2) return;
    qrec(0, n);
    // qrec splits down to single records, so this pass has nothing left to move and makes n - 1
    // calls. They still belong to the log that the library must match.
    for (size_t i = 1; i < n; ++i) {
      Tagged t = v[i];
      size_t j = i;
      while (cmp(v[j - 1], t) > 0) {
        v[j] = v[j - 1];
        // With a consistent order the smallest key is already at 0 and stops the loop. Getting
        // here would mean that the same loop without a bound had read in front of the array, which
        // check_sort treats as a failure.
        if (--j == 0) {
          ran_off = true;
          break;
        }
      }
      v[j] = t;
    }
    // Descending order is the ascending result turned round, so equal keys are reversed too: tags
    // 3 1 2 0 become 0 2 1 3.
    if (dir < 0) reverse();
  }

  // Restores the heap below i, with last as the inclusive end. The sifted record is held aside
  // while larger children move up, and it is written once at the end.
  void sift(size_t i, size_t last) {
    Tagged t = v[i];
    for (;;) {
      size_t j = 2 * i + 1;
      if (j > last) break;
      // Of two equal children the left one is followed, and a record equal to its larger child
      // stays where it is. Both choices decide where ties end up.
      if (j < last && cmp(v[j], v[j + 1]) < 0) ++j;
      if (cmp(t, v[j]) >= 0) break;
      v[i] = v[j];
      i = j;
    }
    v[i] = t;
  }

  void heapsort(int dir) {
    size_t n = v.size();
    if (n < 2) return;
    // Starts at the last record that has a child and works back to the root. Counting one above
    // the index lets the unsigned loop end at 0.
    for (size_t i = n / 2; i > 0; --i) sift(i - 1, n - 1);
    std::swap(v[0], v[n - 1]);
    // The first exchange has already put the largest key at the end. The loop stops at k = 1, and
    // for n = 2 it does not run at all.
    for (size_t k = n - 2; k >= 1; --k) {
      sift(0, k);
      std::swap(v[0], v[k]);
    }
    if (dir < 0) reverse();
  }

  // The range from s to e always contains k and shrinks until one record is left. Needs k <
  // v.size().
  Tagged quantile(size_t k) {
    size_t s = 0, e = v.size();
    while (e - s >= 2) {
      size_t l, r;
      partition(s, e - s, l, r);
      if (l == r) {
        // A record on which both scans met is final, so if it has the wanted rank the search can
        // stop early. If not, it is left out of both sides.
        if (s + l == k) return v[k];
        ++l;
        --r;
      }
      // Places up to s + r belong to the left side, so a larger k lies on the right. Unlike qrec,
      // no run of equal keys is skipped here.
      if (s + r < k)
        s += l;
      else
        e = s + r + 1;
    }
    return v[k];
  }

  // Returns the number of draws.
  size_t select(size_t k, const std::vector<double>& draws) {
    size_t n = v.size(), used = 0;
    if (n < 2) return 0;
    // The last record has nothing left to be exchanged with, so n - 1 draws are the maximum.
    if (k > n - 1) k = n - 1;
    for (size_t i = 0; i < k; ++i) {
      // A script shorter than the number of draws starts again from its first value.
      double rnd = draws[used++ % draws.size()];
      auto j = static_cast<std::uint64_t>(rnd * static_cast<double>(n - i));
      // Keeps the offset among the records that remain: with four left, a draw of 1.0 would give 4
      // and is cut to 3.
      if (j > n - i - 1) j = n - i - 1;
      std::swap(v[i], v[i + j]);
    }
    return used;
  }

  // Returns the first midpoint that matches, not the first or last of a run. For key 2 in 1 2 2 2
  // 3 that is 2.
  std::ptrdiff_t bsearch(const Tagged& key) {
    size_t l = 0, r = v.size();
    while (l < r) {
      size_t m = (l + r) / 2;
      int c = cmp(key, v[m]);
      if (c > 0)
        l = m + 1;
      else if (c < 0)
        r = m;
      else
        return static_cast<std::ptrdiff_t>(m);
    }
    return -1;
  }

  // past_run: the index families' bisection, which returns the position
  // behind the run of equal keys instead of its last position.
  size_t bisect(const Tagged& key, bool past_run) {
    // What lies before l is below the key and what lies from r on is above it, so a run of equal
    // keys cannot reach past r.
    size_t l = 0, r = v.size();
    while (l < r) {
      size_t m = (l + r) / 2;
      int c = cmp(key, v[m]);
      if (c > 0) {
        l = m + 1;
      } else if (c < 0) {
        r = m;
      } else if (past_run) {
        // For key 10 in 10 10 20 30 the match is at 1 and the result 2, where the other mode
        // returns 1.
        size_t p = m + 1;
        while (p < r && cmp(key, v[p]) >= 0) ++p;
        return p;
      } else {
        while (m + 1 < r && cmp(key, v[m + 1]) >= 0) ++m;
        return m;
      }
    }
    // A key that is absent gives its insertion position, in both modes alike.
    return l;
  }

  // Each record is compared with the last one kept, the new one as first argument. Places behind
  // the returned count are left as they were: 1 1 2 2 2 3 becomes 1 2 3 followed by 2 2 3. dropped
  // may be null.
  size_t unique(std::vector<int>* dropped) {
    size_t n = v.size();
    if (n < 2) return n;
    size_t kept = 0;
    for (size_t i = 1; i < n; ++i) {
      if (cmp(v[i], v[kept]) != 0)
        v[++kept] = v[i];
      else if (dropped)
        dropped->push_back(v[i].tag);
    }
    return kept + 1;
  }

  void move(size_t off, size_t n, size_t pos) {
    // A target within the block leaves the array alone. An empty block passes this test but then
    // moves nothing.
    if (off <= pos && pos < off + n) return;
    size_t s1, n1, n2;  // the first part starts at s1; the second follows it
    if (pos < off) {
      s1 = pos;
      n1 = off - pos;
      n2 = n;
    } else {
      s1 = off;
      n1 = n;
      // pos is where the last record of the block lands, hence the + 1: off 1, n 2, pos 4 gives 4
      // - 1 - 2 + 1 = 2 records to pull forward.
      n2 = pos - off - n + 1;
    }
    Tagged* a = v.data() + s1;
    // Only the shorter part is copied out. The longer one shifts over its own old place, which is
    // why it needs memmove.
    if (n2 <= n1) {  // copy out the second part, shift the first up
      std::vector<Tagged> c(a + n1, a + n1 + n2);
      std::memmove(a + n2, a, n1 * sizeof(Tagged));
      std::copy(c.begin(), c.end(), a);
    } else {  // copy out the first part, shift the second down
      std::vector<Tagged> c(a, a + n1);
      std::memmove(a, a + n1, n2 * sizeof(Tagged));
      std::copy(c.begin(), c.end(), a + n2);
    }
  }

  void merge(Tagged* l, size_t nl, Tagged* r, size_t nr, Tagged* out) {
    while (nl > 0 && nr > 0) {
      // On a tie the left run goes first, which keeps the merge stable.
      if (cmp(*l, *r) <= 0)
        *out++ = *l++, --nl;
      else
        *out++ = *r++, --nr;
    }
    while (nl > 0) *out++ = *l++, --nl;
    while (nr > 0) *out++ = *r++, --nr;
  }

  // Sorts a in place, with buf offering room for n records. Each recursive call gets the slice of
  // buf that matches its slice of a.
  void mrgsort(Tagged* a, Tagged* buf, size_t n) {
    if (n <= 8) {
      for (size_t i = 1; i < n; ++i) {
        Tagged t = a[i];
        size_t j = i;
        while (j > 0 && cmp(a[j - 1], t) > 0) a[j] = a[j - 1], --j;
        a[j] = t;
      }
      return;
    }
    // Nine records give h = 4, q = 2 and m = 6, so the runs have 2, 2, 2 and 3 records. Two merges
    // fill buf and the third brings the result back to a, so each level ends in the array it
    // started from.
    size_t h = n / 2, q = n / 4, m = h + (n - h) / 2;
    mrgsort(a, buf, q);
    mrgsort(a + q, buf + q, h - q);
    mrgsort(a + h, buf + h, m - h);
    mrgsort(a + m, buf + m, n - m);
    merge(a, q, a + q, h - q, buf);
    merge(a + h, m - h, a + m, n - m, buf + h);
    merge(buf, h, buf + h, n - h, a);
  }

  void mrgsort(int dir) {
    if (v.size() < 2) return;
    std::vector<Tagged> buf(v.size());
    mrgsort(v.data(), buf.data(), v.size());
    if (dir < 0) reverse();
  }

  std::vector<int> tags() const { return tags_of(v); }
};

// Records with the given keys, tagged by the given starting order.
Ref ref_over(const std::vector<int>& keys, const std::vector<int>& order) {
  std::vector<Tagged> r;
  // order may repeat or leave out tags: {2, 2, 0} over keys 5 9 1 yields records with keys 1 1 5.
  for (int e : order) r.push_back({keys[e], e});
  return Ref(r);
}

std::vector<int> keys_of(const Ref& r) {
  std::vector<int> k;
  for (const auto& t : r.v) k.push_back(t.key);
  return k;
}

// The reference itself reproduces the library's worked examples, so what
// the comparisons below hold the families to is the intended behaviour.
TEST(ArraysAgainstReference, ReferenceReproducesWorkedExamples) {
  // In the first quicksort the end swap exchanges tags 0 and 3, giving 10 10 20 30, and the scans
  // meet on the 20. The two tens that remain are not exchanged, so tag 3 stays ahead of tag 1.
  const std::vector<int> k4 = {30, 10, 20, 10}, id4 = {0, 1, 2, 3};
  Ref q = ref_over(k4, id4);
  q.qsort(0);
  EXPECT_EQ(q.tags(), (std::vector<int>{3, 1, 2, 0}));
  q = ref_over(k4, id4);
  q.qsort(-1);
  EXPECT_EQ(q.tags(), (std::vector<int>{0, 2, 1, 3}));
  q = ref_over(k4, id4);
  q.heapsort(0);
  // Heapsort ends with the tens the other way round, tag 1 before tag 3, from the same input.
  EXPECT_EQ(q.tags(), (std::vector<int>{1, 3, 2, 0}));
  q = ref_over(k4, id4);
  // The scans of the first partition meet at position 2, the wanted rank, so the array stays as
  // that one partition left it.
  EXPECT_EQ(q.quantile(2).key, 20);
  EXPECT_EQ(q.tags(), (std::vector<int>{3, 1, 2, 0}));
  q = ref_over(k4, id4);
  EXPECT_EQ(q.quantile(0).key, 10);
  // The upward scan stops on the 3 at position 1 and the downward scan on the 1 at position 4.
  // After their exchange both meet at 3, the rank asked for.
  q = ref_over({0, 3, 0, 1, 1, 2, 3}, {0, 1, 2, 3, 4, 5, 6});
  EXPECT_EQ(q.quantile(3).key, 1);
  EXPECT_EQ(q.tags(), (std::vector<int>{0, 4, 2, 3, 1, 5, 6}));
  q = ref_over({5, 9, 1}, {2, 2, 0});
  q.qsort(0);
  EXPECT_EQ(q.tags(), (std::vector<int>{2, 2, 0}));
  q = ref_over({3, 7, 0, 5}, {0, 1, 3, 2});
  q.heapsort(0);
  EXPECT_EQ(q.tags(), (std::vector<int>{2, 0, 3, 1}));
  q = ref_over({3, 4, 4, 0, 1}, {0, 1, 2, 3, 4});
  q.qsort(0);
  EXPECT_EQ(q.tags(), (std::vector<int>{3, 4, 0, 1, 2}));
  q = ref_over({5, 1, 4, 2, 3}, {0, 1, 2, 3, 4});
  EXPECT_EQ(q.quantile(2).key, 3);
  EXPECT_EQ(keys_of(q), (std::vector<int>{2, 1, 3, 4, 5}));
  q = ref_over({3, 1, 2, 1}, {0, 1, 2, 3});
  q.qsort(-1);
  EXPECT_EQ(keys_of(q), (std::vector<int>{3, 2, 1, 1}));

  q = ref_over({1, 2, 3, 4}, {0, 1, 2, 3});
  EXPECT_EQ(q.select(2, {0.999}), 2u);
  EXPECT_EQ(keys_of(q), (std::vector<int>{4, 1, 3, 2}));
  q = ref_over({1, 2, 3, 4}, {0, 1, 2, 3});
  EXPECT_EQ(q.select(9, {0.0}), 3u);
  EXPECT_EQ(keys_of(q), (std::vector<int>{1, 2, 3, 4}));

  const std::vector<int> s = {1, 2, 2, 2, 3}, ids = {0, 1, 2, 3, 4};
  EXPECT_EQ(ref_over(s, ids).bsearch({2, -1}), 2);
  EXPECT_EQ(ref_over(s, ids).bsearch({4, -1}), -1);
  EXPECT_EQ(ref_over(s, ids).bisect({2, -1}, false), 3u);
  EXPECT_EQ(ref_over(s, ids).bisect({0, -1}, false), 0u);
  EXPECT_EQ(ref_over(s, ids).bisect({4, -1}, false), 5u);
  const std::vector<int> asc = {1, 3, 2, 0};  // ascending index over k4
  // Seen through asc the keys are 10 10 20 30. Key 10 gives 2, behind both tens, and the absent
  // key 15 gives 2 as well.
  const std::vector<std::pair<int, size_t>> ibis = {{5, 0},  {10, 2}, {15, 2},
                                                    {20, 3}, {30, 4}, {40, 4}};
  for (auto [key, want] : ibis) EXPECT_EQ(ref_over(k4, asc).bisect({key, -1}, true), want) << key;
  EXPECT_EQ(ref_over(k4, asc).bsearch({10, -1}), 1);
  EXPECT_EQ(ref_over(k4, asc).bsearch({30, -1}), 3);

  q = ref_over({1, 1, 2, 2, 2, 3}, {0, 1, 2, 3, 4, 5});
  std::vector<int> dropped;
  EXPECT_EQ(q.unique(&dropped), 3u);
  EXPECT_EQ(keys_of(q), (std::vector<int>{1, 2, 3, 2, 2, 3}));
  EXPECT_EQ(dropped, (std::vector<int>{1, 3, 4}));

  const std::vector<int> six = {0, 1, 2, 3, 4, 5};
  // Moving records 3 and 4 to the front of 1 and 2, or 1 and 2 behind 3 and 4, is the same
  // exchange described from either side.
  for (auto [off, n, pos] : std::vector<std::array<size_t, 3>>{{3, 2, 1}, {1, 2, 4}}) {
    q = ref_over(six, six);
    q.move(off, n, pos);
    EXPECT_EQ(q.tags(), (std::vector<int>{0, 3, 4, 1, 2, 5}));
  }
  q = ref_over(six, six);
  q.move(1, 2, 2);
  EXPECT_EQ(q.tags(), six);
}

// ---------------------------------------------------------------------------
// The library side: logging comparators for every family

int cmp_logged(const void* a, const void* b, void* data) {
  auto* x = static_cast<const Tagged*>(a);
  auto* y = static_cast<const Tagged*>(b);
  // data has to point to a Log, since it is used without a null check.
  static_cast<Log*>(data)->emplace_back(x->tag, y->tag);
  return (x->key > y->key) - (x->key < y->key);
}

// An index comparator sees entries, which are the tags themselves.
struct EntryKeys {
  const std::vector<int>* keys;
  Log* log;
};
template <class I>
int cmp_entries_logged(I a, I b, void* data) {
  // keys is indexed by the entry itself, so the entries must be valid positions in it.
  auto* d = static_cast<EntryKeys*>(data);
  d->log->emplace_back(static_cast<int>(a), static_cast<int>(b));
  int x = (*d->keys)[a], y = (*d->keys)[b];
  return (x > y) - (x < y);
}

// Test inputs: keys with many ties in several shapes, and an index array
// that is a random permutation, so an entry's value (its tag) differs from
// its starting position.
struct Input {
  std::vector<int> keys;  // keys[e]: the key of tag e
  // Since this is shuffled, code that confuses an entry with its position gives a wrong result.
  std::vector<int> perm;  // starting order of the tags
  std::string what;

  // The reference's starting records.
  std::vector<Tagged> records() const {
    std::vector<Tagged> r;
    for (int e : perm) r.push_back({keys[e], e});
    return r;
  }
};

// One repetition yields 35 sizes * 6 ranges * 5 shapes = 1050 inputs, among them empty and
// single-record arrays. Range 1 makes all keys equal. Different seeds give the tests different
// data.
std::vector<Input> inputs(unsigned seed, size_t reps) {
  std::mt19937 gen(seed);
  std::vector<Input> out;
  const std::vector<size_t> sizes = {0,  1,  2,  3,  4,  5,   6,   7,   8,   9,    10,  11,
                                     12, 13, 14, 15, 16, 17,  18,  19,  20,  23,   25,  31,
                                     32, 33, 47, 64, 65, 100, 127, 200, 333, 1000, 4097};
  for (size_t rep = 0; rep < reps; ++rep) {
    for (size_t n : sizes) {
      for (int range : {1, 2, 3, 5, 9, 1000}) {
        for (int shape = 0; shape < 5; ++shape) {
          Input in;
          in.keys.resize(n);
          for (size_t i = 0; i < n; ++i) {
            int k = static_cast<int>(gen() % range);
            switch (shape) {
              case 1:
                // Stays below range because i is less than n + 1: n = 4 and range = 2 give 0 0 0
                // 1. The descending shape mirrors the idea with 1 1 0 0.
                k = static_cast<int>(i * range / (n + 1));
                break;  // ascending
              case 2:
                k = static_cast<int>((n - i) * range / (n + 1));
                break;  // descending
              case 3:
                // Rises to the middle and falls again, as in 0 1 2 1 0 for five keys, and wraps at
                // range.
                k = static_cast<int>(std::min(i, n - 1 - i) % range);
                break;  // organ pipe
              case 4:
                k = (i % 2) ? k : 0;
                break;  // half zeros
              default:
                break;
            }
            in.keys[i] = k;
          }
          in.perm.resize(n);
          std::iota(in.perm.begin(), in.perm.end(), 0);
          // The shapes are in starting order: place the tags so that the
          // record at position i carries key keys'[i].
          std::vector<int> shaped = in.keys;
          std::shuffle(in.perm.begin(), in.perm.end(), gen);
          // Reads from the copy because keys is overwritten on the way. With shaped keys 5 6 7 and
          // perm 2 0 1, tag 2 gets 5, tag 0 gets 6 and tag 1 gets 7, so records() again runs 5 6
          // 7.
          for (size_t i = 0; i < n; ++i) in.keys[in.perm[i]] = shaped[i];
          in.what = "n=" + std::to_string(n) + " range=" + std::to_string(range) +
                    " shape=" + std::to_string(shape) + " rep=" + std::to_string(rep);
          out.push_back(std::move(in));
        }
      }
    }
  }
  return out;
}

// Pointer array over records whose tag equals their position, so index
// entries, tags and pointer positions coincide.
struct Objects {
  std::vector<Tagged> recs;
  // These point into recs, so a copy of the struct would still refer to the records of its source.
  std::vector<void*> ptrs;
  explicit Objects(const std::vector<int>& keys) {
    for (size_t e = 0; e < keys.size(); ++e) recs.push_back({keys[e], static_cast<int>(e)});
    // Addresses are taken only once recs is complete, because growing the vector may move its
    // records.
    for (auto& r : recs) ptrs.push_back(&r);
  }
};

std::vector<void*> ptrs_in_order(Objects& o, const std::vector<int>& perm) {
  std::vector<void*> p;
  for (int e : perm) p.push_back(o.ptrs[e]);
  return p;
}

template <class I>
std::vector<int> as_tags(const std::vector<I>& v) {
  return std::vector<int>(v.begin(), v.end());
}

// Floating-point elements can only tell equal keys apart by the sign of
// zero: key 0 becomes -0.0 for odd tags and 0.0 for even ones.
template <class F>
F float_of(const Tagged& t) {
  // The two zeros compare equal, so a sort treats them as ties, yet the sign bit tells odd tags
  // from even ones afterwards.
  if (t.key == 0) return (t.tag % 2) ? F(-0.0) : F(0.0);
  return static_cast<F>(t.key);
}

template <class F>
std::vector<F> floats_of(const std::vector<Tagged>& recs) {
  std::vector<F> r;
  for (const auto& t : recs) r.push_back(float_of<F>(t));
  return r;
}

// The sign needs its own test, because == alone would accept -0.0 in the place of 0.0.
template <class F>
bool same_bits(const std::vector<F>& a, const std::vector<F>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] || std::signbit(a[i]) != std::signbit(b[i])) return false;
  return true;
}

// A record of more than the 256 bytes of the exchange buffer.
struct Big {
  // Has to stay the first member: cmp_logged receives the address of the whole record and reads it
  // as a Tagged.
  Tagged t;
  unsigned char fill[300];
};

std::vector<Big> bigs_of(const std::vector<Tagged>& recs) {
  std::vector<Big> b(recs.size());
  for (size_t i = 0; i < recs.size(); ++i) {
    b[i].t = recs[i];
    std::memset(b[i].fill, recs[i].tag & 0xff, sizeof b[i].fill);
  }
  return b;
}

// Tags of big records, or -1 for a record whose bytes got mixed up.
std::vector<int> big_tags(const std::vector<Big>& big) {
  std::vector<int> t;
  for (const auto& b : big) {
    // Checks the first and last fill byte against the tag, which catches a record whose beginning
    // and end came from different sources.
    bool whole = b.fill[0] == (b.t.tag & 0xff) && b.fill[299] == (b.t.tag & 0xff);
    t.push_back(whole ? b.t.tag : -1);
  }
  return t;
}

enum class Sort { Quick, Heap };

// Runs one sort over every family and compares it with the reference.
void check_sort(const Input& in, Sort sort, int dir) {
  const size_t n = in.keys.size();
  const std::string what =
      in.what + (sort == Sort::Quick ? " qsort" : " heapsort") + " dir=" + std::to_string(dir);
  // Two references are needed because the families differ in the argument order of the run
  // skipping. Placement is the same in both, and heapsort does not use the flag, so its logs agree
  // too.
  auto reference = [&](bool pivot_first) {
    Ref r{in.records()};
    r.pivot_first_in_skip = pivot_first;
    if (sort == Sort::Quick)
      r.qsort(dir);
    else
      r.heapsort(dir);
    EXPECT_FALSE(r.ran_off) << what;
    return r;
  };
  const Ref ref_ptr = reference(false), ref_obj = reference(true);

  {  // pointer family: the run skipping puts the element first
    Objects o(in.keys);
    auto p = ptrs_in_order(o, in.perm);
    Log log;
    if (sort == Sort::Quick)
      ptr_qsort(p.data(), n, dir, cmp_logged, &log);
    else
      ptr_heapsort(p.data(), n, dir, cmp_logged, &log);
    // Placement is checked before the call logs, so a misplaced key is reported as such first.
    ASSERT_EQ(tags_of(p), ref_ptr.tags()) << "ptr " << what;
    ASSERT_EQ(log, ref_ptr.log) << "ptr calls " << what;
  }
  {  // object family
    auto recs = in.records();
    Log log;
    if (sort == Sort::Quick)
      obj_qsort(recs.data(), n, sizeof(Tagged), dir, cmp_logged, &log);
    else
      obj_heapsort(recs.data(), n, sizeof(Tagged), dir, cmp_logged, &log);
    ASSERT_EQ(tags_of(recs), ref_obj.tags()) << "obj " << what;
    ASSERT_EQ(log, ref_obj.log) << "obj calls " << what;
    // Records beyond the exchange buffer move in chunks, alike (the
    // smaller inputs suffice for that).
    if (n <= 333) {
      auto big = bigs_of(in.records());
      Log blog;
      if (sort == Sort::Quick)
        obj_qsort(big.data(), n, sizeof(Big), dir, cmp_logged, &blog);
      else
        obj_heapsort(big.data(), n, sizeof(Big), dir, cmp_logged, &blog);
      ASSERT_EQ(big_tags(big), ref_obj.tags()) << "obj big " << what;
      ASSERT_EQ(blog, ref_obj.log) << "obj big calls " << what;
    }
  }
  {  // index arrays over pointer keys, all three entry types
    Objects o(in.keys);
    std::vector<int> ii(in.perm.begin(), in.perm.end());
    std::vector<std::int64_t> ll(in.perm.begin(), in.perm.end());
    std::vector<std::ptrdiff_t> xx(in.perm.begin(), in.perm.end());
    Log li, ll_log, lx;
    if (sort == Sort::Quick) {
      // Only the entries are sorted and o.ptrs stays as it is. An entry equals the tag of the
      // record it selects, so the sorted entries can be compared with the reference tags directly.
      i2p_qsort(ii.data(), n, dir, o.ptrs.data(), cmp_logged, &li);
      l2p_qsort(ll.data(), n, dir, o.ptrs.data(), cmp_logged, &ll_log);
      x2p_qsort(xx.data(), n, dir, o.ptrs.data(), cmp_logged, &lx);
    } else {
      i2p_heapsort(ii.data(), n, dir, o.ptrs.data(), cmp_logged, &li);
      l2p_heapsort(ll.data(), n, dir, o.ptrs.data(), cmp_logged, &ll_log);
      x2p_heapsort(xx.data(), n, dir, o.ptrs.data(), cmp_logged, &lx);
    }
    ASSERT_EQ(ii, ref_obj.tags()) << "i2p " << what;
    ASSERT_EQ(as_tags(ll), ref_obj.tags()) << "l2p " << what;
    ASSERT_EQ(as_tags(xx), ref_obj.tags()) << "x2p " << what;
    ASSERT_EQ(li, ref_obj.log) << "i2p calls " << what;
    ASSERT_EQ(ll_log, ref_obj.log) << "l2p calls " << what;
    ASSERT_EQ(lx, ref_obj.log) << "x2p calls " << what;
  }
  {  // index comparators, all three entry types
    std::vector<int> ii(in.perm.begin(), in.perm.end());
    std::vector<std::int64_t> ll(in.perm.begin(), in.perm.end());
    std::vector<std::ptrdiff_t> xx(in.perm.begin(), in.perm.end());
    Log li, ll_log, lx;
    // Each run has its own log, so one entry type cannot hide a missing call of another.
    EntryKeys di{&in.keys, &li}, dl{&in.keys, &ll_log}, dx{&in.keys, &lx};
    if (sort == Sort::Quick) {
      i2c_qsort(ii.data(), n, dir, cmp_entries_logged<int>, &di);
      l2c_qsort(ll.data(), n, dir, cmp_entries_logged<std::int64_t>, &dl);
      x2c_qsort(xx.data(), n, dir, cmp_entries_logged<std::ptrdiff_t>, &dx);
    } else {
      i2c_heapsort(ii.data(), n, dir, cmp_entries_logged<int>, &di);
      l2c_heapsort(ll.data(), n, dir, cmp_entries_logged<std::int64_t>, &dl);
      x2c_heapsort(xx.data(), n, dir, cmp_entries_logged<std::ptrdiff_t>, &dx);
    }
    ASSERT_EQ(ii, ref_obj.tags()) << "i2c " << what;
    ASSERT_EQ(as_tags(ll), ref_obj.tags()) << "l2c " << what;
    ASSERT_EQ(as_tags(xx), ref_obj.tags()) << "x2c " << what;
    ASSERT_EQ(li, ref_obj.log) << "i2c calls " << what;
    ASSERT_EQ(ll_log, ref_obj.log) << "l2c calls " << what;
    ASSERT_EQ(lx, ref_obj.log) << "x2c calls " << what;
  }
  {  // index arrays over numeric keys: every kernel and a forwarding member
    std::vector<std::int64_t> lkeys(in.keys.begin(), in.keys.end());
    std::vector<std::size_t> zkeys(in.keys.begin(), in.keys.end());
    // The keys are integers from 0 to 999, so size_t, float and double hold them exactly and no
    // ties are made or lost by the conversion.
    std::vector<float> fkeys(in.keys.begin(), in.keys.end());
    std::vector<double> dkeys(in.keys.begin(), in.keys.end());
    // The first argument is an empty vector that only carries the entry type. A failed assertion
    // leaves just this lambda, so the remaining kernels still run and the caller has to check for
    // the failure.
    auto run = [&](auto idx0, auto fn, const char* name) {
      using I = typename decltype(idx0)::value_type;
      std::vector<I> idx(in.perm.begin(), in.perm.end());
      fn(idx.data());
      ASSERT_EQ(as_tags(idx), ref_obj.tags()) << name << " " << what;
    };
    const bool q = sort == Sort::Quick;
    using VI = std::vector<int>;
    using VL = std::vector<std::int64_t>;
    using VX = std::vector<std::ptrdiff_t>;
// Builds both function names from the pair prefix and uses the same prefix as the label in
// messages. It relies on n, dir, q and run from the enclosing scope.
#define IDX_SORT(Vec, pair, keyarr)           \
  run(                                        \
      Vec{},                                  \
      [&](auto* x) {                          \
        if (q)                                \
          pair##_qsort(x, n, dir, keyarr);    \
        else                                  \
          pair##_heapsort(x, n, dir, keyarr); \
      },                                      \
      #pair)
    IDX_SORT(VI, i2i, in.keys.data());
    IDX_SORT(VI, i2l, lkeys.data());
    IDX_SORT(VI, i2x, lkeys.data());
    IDX_SORT(VI, i2z, zkeys.data());
    IDX_SORT(VI, i2f, fkeys.data());
    IDX_SORT(VI, i2d, dkeys.data());
    IDX_SORT(VL, l2i, in.keys.data());
    IDX_SORT(VL, l2l, lkeys.data());
    IDX_SORT(VL, l2z, zkeys.data());
    IDX_SORT(VL, l2f, fkeys.data());
    IDX_SORT(VL, l2d, dkeys.data());
    IDX_SORT(VX, x2i, in.keys.data());
    IDX_SORT(VX, x2d, dkeys.data());
#undef IDX_SORT
  }
  {  // floating-point elements: the sign of zero shows where equal keys went
    const auto start = in.records();
    auto d = floats_of<double>(start);
    auto f = floats_of<float>(start);
    if (sort == Sort::Quick) {
      dbl_qsort(d.data(), n, dir);
      flt_qsort(f.data(), n, dir);
    } else {
      dbl_heapsort(d.data(), n, dir);
      flt_heapsort(f.data(), n, dir);
    }
    // Only key 0 shows its origin here, since other equal keys are identical as numbers.
    ASSERT_TRUE(same_bits(d, floats_of<double>(ref_ptr.v))) << "dbl " << what;
    ASSERT_TRUE(same_bits(f, floats_of<float>(ref_ptr.v))) << "flt " << what;
  }
}

TEST(ArraysAgainstReference, QuicksortMatchesReference) {
  for (const auto& in : inputs(101, 2))
    for (int dir : {0, -1}) {
      check_sort(in, Sort::Quick, dir);
      // A fatal assertion inside check_sort returns from that helper alone, so the loop is left
      // here to avoid repeating the failure for all later inputs.
      if (HasFatalFailure()) return;
    }
}

TEST(ArraysAgainstReference, HeapsortMatchesReference) {
  for (const auto& in : inputs(202, 1))
    for (int dir : {0, -1}) {
      check_sort(in, Sort::Heap, dir);
      if (HasFatalFailure()) return;
    }
}

TEST(ArraysAgainstReference, QuantileMatchesReference) {
  for (const auto& in : inputs(303, 2)) {
    const size_t n = in.keys.size();
    if (n == 0) continue;
    for (size_t k : {size_t{0}, size_t{1}, n / 3, n / 2, n - 2, n - 1}) {
      // Drops ranks that small arrays do not have. For n = 1 it also drops n - 2, which has
      // wrapped around to the largest size_t.
      if (k >= n) continue;
      const std::string what = in.what + " k=" + std::to_string(k);
      Ref ref_ptr{in.records()}, ref_obj{in.records()};
      const Tagged want = ref_ptr.quantile(k);
      ref_obj.quantile(k);

      Objects o(in.keys);
      auto p = ptrs_in_order(o, in.perm);
      Log log;
      auto* got = static_cast<Tagged*>(ptr_quantile(p.data(), n, k, cmp_logged, &log));
      // The tag shows which of several equal keys was returned, where the key alone would not.
      ASSERT_EQ(got->tag, want.tag) << "ptr " << what;
      ASSERT_EQ(tags_of(p), ref_ptr.tags()) << "ptr " << what;
      ASSERT_EQ(log, ref_ptr.log) << "ptr calls " << what;

      auto recs = in.records();
      Log olog;
      auto* orec =
          static_cast<Tagged*>(obj_quantile(recs.data(), n, k, sizeof(Tagged), cmp_logged, &olog));
      // The object family returns the address of the place k, while the pointer family returned
      // the stored element.
      ASSERT_EQ(orec, recs.data() + k) << what;
      ASSERT_EQ(tags_of(recs), ref_obj.tags()) << "obj " << what;
      ASSERT_EQ(olog, ref_obj.log) << "obj calls " << what;
      if (n <= 333) {  // records beyond the exchange buffer
        auto big = bigs_of(in.records());
        Log blog;
        obj_quantile(big.data(), n, k, sizeof(Big), cmp_logged, &blog);
        ASSERT_EQ(big_tags(big), ref_obj.tags()) << "obj big " << what;
        ASSERT_EQ(blog, ref_obj.log) << "obj big calls " << what;
      }

      std::vector<int> ii(in.perm.begin(), in.perm.end());
      // The index family returns the key at that rank, not the entry.
      ASSERT_EQ(i2i_quantile(ii.data(), n, k, in.keys.data()), want.key) << what;
      ASSERT_EQ(ii, ref_ptr.tags()) << "i2i " << what;
      std::vector<double> dkeys(in.keys.begin(), in.keys.end());
      std::vector<std::ptrdiff_t> xx(in.perm.begin(), in.perm.end());
      ASSERT_EQ(x2d_quantile(xx.data(), n, k, dkeys.data()), want.key) << what;
      ASSERT_EQ(as_tags(xx), ref_ptr.tags()) << "x2d " << what;

      auto d = floats_of<double>(in.records());
      double dv = dbl_quantile(d.data(), n, k);
      ASSERT_TRUE(same_bits(d, floats_of<double>(ref_ptr.v))) << "dbl " << what;
      // Wrapping the single values lets same_bits check the sign of a zero result too.
      ASSERT_TRUE(same_bits(std::vector<double>{dv}, std::vector<double>{float_of<double>(want)}))
          << what;
      std::vector<int> plain;
      for (const auto& t : in.records()) plain.push_back(t.key);
      ASSERT_EQ(int_quantile(plain.data(), n, k), want.key) << what;
      // Keys stay below 1000 and fit into 16 bits.
      std::vector<std::int16_t> sht(plain.begin(), plain.end());
      ASSERT_EQ(sht_quantile(sht.data(), n, k), want.key) << what;
    }
  }
}

// Draw scripts: uniform draws mixed with the edges (0, the largest double
// below 1, and values whose product with the count lands on an integer).
std::vector<double> draw_script(std::mt19937& gen, size_t len) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> s;
  for (size_t i = 0; i < len; ++i) {
    // Three of the six outcomes are edge cases, and the other three fall through to a uniform
    // draw.
    switch (gen() % 6) {
      case 0:
        s.push_back(0.0);
        break;
      case 1:
        s.push_back(std::nextafter(1.0, 0.0));
        break;
      case 2:
        s.push_back(static_cast<double>(gen() % 7) / 7.0);
        break;
      default:
        s.push_back(u(gen));
        break;
    }
  }
  return s;
}

TEST(ArraysAgainstReference, SelectAndShuffleMatchReference) {
  std::mt19937 gen(404);
  for (const auto& in : inputs(405, 1)) {
    const size_t n = in.keys.size();
    for (size_t k : {size_t{0}, size_t{1}, size_t{2}, n / 2, n - 1, n, n + 5}) {
      if (k > n + 5) continue;  // n - 1 wrapped for n = 0
      // A shuffle can replace only the last, oversized k, which is cut to n - 1 draws in a
      // selection anyway.
      const bool shuffle = k == n + 5 && (gen() % 2);
      auto script = draw_script(gen, 1 + gen() % 40);
      const std::string what = in.what + " k=" + std::to_string(k) + (shuffle ? " shuffle" : "");
      Ref ref{in.records()};
      // A shuffle is a selection of n - 1 elements, so the same reference covers it. The inner
      // test keeps n - 1 from wrapping for an empty array.
      const size_t draws = ref.select(shuffle ? (n ? n - 1 : 0) : k, script);
      const auto want = ref.tags();

      auto check = [&](const std::vector<int>& got, const char* fam) {
        ASSERT_EQ(got, want) << fam << " " << what;
        // Counting the draws matters beyond the order: one draw too many would leave this array
        // right and shift the random numbers of whatever follows.
        ASSERT_EQ(Draws::calls, draws) << fam << " " << what;
      };
      auto start = in.records();
      {
        std::vector<int> a;
        for (auto& t : start) a.push_back(t.tag);
        // Restarts the script, so each family sees the same draws from the beginning and its count
        // starts at 0.
        Draws::play(script);
        if (shuffle)
          int_shuffle(a.data(), n, Draws::next);
        else
          int_select(a.data(), n, k, Draws::next);
        check(a, "int");
      }
      {
        std::vector<double> a;
        for (auto& t : start) a.push_back(t.tag);
        Draws::play(script);
        if (shuffle)
          dbl_shuffle(a.data(), n, Draws::next);
        else
          dbl_select(a.data(), n, k, Draws::next);
        check(as_tags(a), "dbl");
      }
      {
        std::vector<std::int16_t> a;
        for (auto& t : start) a.push_back(static_cast<std::int16_t>(t.tag));
        Draws::play(script);
        if (shuffle)
          sht_shuffle(a.data(), n, Draws::next);
        else
          sht_select(a.data(), n, k, Draws::next);
        check(as_tags(a), "sht");
      }
      {
        std::vector<std::size_t> a;
        for (auto& t : start) a.push_back(static_cast<std::size_t>(t.tag));
        Draws::play(script);
        if (shuffle)
          siz_shuffle(a.data(), n, Draws::next);
        else
          siz_select(a.data(), n, k, Draws::next);
        check(as_tags(a), "siz");
      }
      {
        Objects o(in.keys);
        auto p = ptrs_in_order(o, in.perm);
        Draws::play(script);
        if (shuffle)
          ptr_shuffle(p.data(), n, Draws::next);
        else
          ptr_select(p.data(), n, k, Draws::next);
        check(tags_of(p), "ptr");
      }
      {
        auto recs = start;
        Draws::play(script);
        if (shuffle)
          obj_shuffle(recs.data(), n, sizeof(Tagged), Draws::next);
        else
          obj_select(recs.data(), n, sizeof(Tagged), k, Draws::next);
        check(tags_of(recs), "obj");
      }
      {
        auto big = bigs_of(start);
        Draws::play(script);
        if (shuffle)
          obj_shuffle(big.data(), n, sizeof(Big), Draws::next);
        else
          obj_select(big.data(), n, sizeof(Big), k, Draws::next);
        check(big_tags(big), "obj big");
      }
    }
  }
}

TEST(ArraysAgainstReference, SearchesMatchReference) {
  for (const auto& in : inputs(505, 1)) {
    const size_t n = in.keys.size();
    // Sort the records by key with the reference, then search every key
    // around the range.
    Ref sorted{in.records()};
    // The searches need ascending keys. Sorting with the reference keeps a fault in a library sort
    // from showing up here as a search failure.
    sorted.qsort(0);
    const auto recs = sorted.v;
    std::vector<int> keys, idx;
    for (const auto& t : recs) keys.push_back(t.key), idx.push_back(t.tag);
    std::vector<double> dkeys(keys.begin(), keys.end());
    Objects o(in.keys);
    std::vector<void*> ptrs;
    for (int e : idx) ptrs.push_back(o.ptrs[e]);
    // Goes past the largest key, and the loop starts at -1 below the smallest, so insertion at
    // both ends is covered, as are gaps in between.
    const int hi = keys.empty() ? 1 : keys.back() + 2;
    for (int key = -1; key <= hi; ++key) {
      const std::string what = in.what + " key=" + std::to_string(key);
      const Tagged kt{key, -1};
      // One copy per search keeps the logs apart.
      Ref rb{recs}, rs{recs}, ri{recs};
      const auto want_b = rb.bsearch(kt);
      const auto want_s = rs.bisect(kt, false);
      const auto want_i = ri.bisect(kt, true);

      ASSERT_EQ(int_bsearch(key, keys.data(), n), want_b) << what;
      ASSERT_EQ(int_bisect(key, keys.data(), n), want_s) << what;
      ASSERT_EQ(dbl_bsearch(key, dkeys.data(), n), want_b) << what;
      ASSERT_EQ(dbl_bisect(key + 0.0, dkeys.data(), n), want_s) << what;
      // No element equals key + 0.5: the number of those not above key.
      ASSERT_EQ(dbl_bisect(key + 0.5, dkeys.data(), n), want_i) << what;

      Log lb, ls;
      ASSERT_EQ(ptr_bsearch(&kt, ptrs.data(), n, cmp_logged, &lb), want_b) << what;
      ASSERT_EQ(ptr_bisect(&kt, ptrs.data(), n, cmp_logged, &ls), want_s) << what;
      ASSERT_EQ(lb, rb.log) << "ptr bsearch calls " << what;
      ASSERT_EQ(ls, rs.log) << "ptr bisect calls " << what;
      Log ob, os;
      ASSERT_EQ(obj_bsearch(&kt, recs.data(), n, sizeof(Tagged), cmp_logged, &ob), want_b) << what;
      ASSERT_EQ(obj_bisect(&kt, recs.data(), n, sizeof(Tagged), cmp_logged, &os), want_s) << what;
      ASSERT_EQ(ob, rb.log) << "obj bsearch calls " << what;
      ASSERT_EQ(os, rs.log) << "obj bisect calls " << what;

      ASSERT_EQ(i2i_bsearch(key, idx.data(), n, in.keys.data()), want_b) << what;
      // Index bisection returns the place behind the equal run, so it is held to want_i, while the
      // direct families above are held to want_s.
      ASSERT_EQ(i2i_bisect(key, idx.data(), n, in.keys.data()), want_i) << what;
      std::vector<double> dk(in.keys.begin(), in.keys.end());
      std::vector<std::ptrdiff_t> xidx(idx.begin(), idx.end());
      ASSERT_EQ(x2d_bsearch(key, xidx.data(), n, dk.data()), want_b) << what;
      ASSERT_EQ(x2d_bisect(key, xidx.data(), n, dk.data()), want_i) << what;
      Log pb, ps;
      Ref rpi{recs};
      ASSERT_EQ(i2p_bsearch(&kt, idx.data(), n, o.ptrs.data(), cmp_logged, &pb), want_b) << what;
      // The temporary vector lives until the end of the whole comparison, so the pointer from
      // data() stays valid during the call.
      ASSERT_EQ(l2p_bisect(&kt, std::vector<std::int64_t>(idx.begin(), idx.end()).data(), n,
                           o.ptrs.data(), cmp_logged, &ps),
                rpi.bisect(kt, true))
          << what;
      ASSERT_EQ(pb, rb.log) << "i2p bsearch calls " << what;
      ASSERT_EQ(ps, rpi.log) << "l2p bisect calls " << what;
    }
  }
}

std::vector<void*> g_deleted;
void record_delete(void* p) { g_deleted.push_back(p); }

TEST(ArraysAgainstReference, UniqueMatchesReference) {
  for (const auto& in : inputs(606, 1)) {
    const size_t n = in.keys.size();
    for (bool sorted : {false, true}) {
      Ref ref{in.records()};
      if (sorted) ref.qsort(0);
      const auto start = ref.v;
      // Discards the calls of the sort, leaving only those of the duplicate removal to be
      // compared.
      ref.log.clear();
      std::vector<int> dropped;
      const size_t want = ref.unique(&dropped);
      const std::string what = in.what + (sorted ? " sorted" : "");

      Objects o(in.keys);
      std::vector<void*> p;
      // Tags equal positions in o.ptrs, so this rebuilds the same starting order as pointers.
      for (const auto& t : start) p.push_back(o.ptrs[t.tag]);
      Log log;
      g_deleted.clear();
      ASSERT_EQ(ptr_unique(p.data(), n, cmp_logged, &log, record_delete), want) << what;
      ASSERT_EQ(tags_of(p), ref.tags()) << what;  // the tail keeps what it held
      ASSERT_EQ(log, ref.log) << what;
      std::vector<int> deleted;
      // record_delete only notes the pointers, so the dropped records can still be read here.
      for (void* d : g_deleted) deleted.push_back(static_cast<Tagged*>(d)->tag);
      ASSERT_EQ(deleted, dropped) << what;

      auto recs = start;
      Log olog;
      ASSERT_EQ(obj_unique(recs.data(), n, sizeof(Tagged), cmp_logged, &olog), want) << what;
      ASSERT_EQ(tags_of(recs), ref.tags()) << what;
      ASSERT_EQ(olog, ref.log) << what;

      auto d = floats_of<double>(start);
      ASSERT_EQ(dbl_unique(d.data(), n), want) << what;
      ASSERT_TRUE(same_bits(d, floats_of<double>(ref.v))) << what;
    }
  }
}

TEST(ArraysAgainstReference, MoveMatchesReference) {
  std::mt19937 gen(707);
  for (size_t trial = 0; trial < 4000; ++trial) {
    // One trial in ten uses 1000 to 3999 elements, so that long blocks occur as well. The others
    // have fewer than 40, where empty blocks and targets at the edges are frequent.
    const size_t len = (trial % 10 == 0) ? 1000 + gen() % 3000 : gen() % 40;
    if (len == 0) continue;
    const size_t off = gen() % len;
    // The block may be empty or reach exactly to the end, but not beyond it.
    const size_t n = gen() % (len - off + 1);
    const size_t pos = gen() % len;
    if (pos >= off + n && pos >= len) continue;
    std::vector<Tagged> start(len);
    for (size_t i = 0; i < len; ++i) start[i] = {0, static_cast<int>(i)};
    Ref ref{start};
    ref.move(off, n, pos);
    const auto want = ref.tags();
    const std::string what = "len=" + std::to_string(len) + " off=" + std::to_string(off) +
                             " n=" + std::to_string(n) + " pos=" + std::to_string(pos);

    std::vector<int> a(len);
    std::iota(a.begin(), a.end(), 0);
    int_move(a.data(), off, n, pos);
    ASSERT_EQ(a, want) << what;
    std::vector<std::ptrdiff_t> x(len);
    std::iota(x.begin(), x.end(), 0);
    dif_move(x.data(), off, n, pos);
    ASSERT_EQ(as_tags(x), want) << what;
    std::vector<void*> p;
    for (auto& t : start) p.push_back(&t);
    ptr_move(p.data(), off, n, pos);
    ASSERT_EQ(tags_of(p), want) << what;
    auto recs = start;
    obj_move(recs.data(), off, n, pos, sizeof(Tagged));
    ASSERT_EQ(tags_of(recs), want) << what;
  }
}

TEST(ArraysAgainstReference, MergeSortMatchesReference) {
  for (const auto& in : inputs(808, 2)) {
    const size_t n = in.keys.size();
    for (int dir : {0, -1}) {
      Ref ref{in.records()};
      ref.mrgsort(dir);
      // Order and calls must not depend on whether the caller supplies the buffer or passes null.
      for (bool own : {false, true}) {
        Objects o(in.keys);
        auto p = ptrs_in_order(o, in.perm);
        std::vector<void*> buf(n);
        Log log;
        ASSERT_EQ(ptr_mrgsort(p.data(), n, dir, cmp_logged, &log, own ? nullptr : buf.data()), 0);
        ASSERT_EQ(tags_of(p), ref.tags()) << in.what << " dir=" << dir;
        ASSERT_EQ(log, ref.log) << in.what << " dir=" << dir;
      }
    }
  }
}

}  // namespace
