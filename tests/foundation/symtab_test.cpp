// Symbol table and identifier map.
#include "foundation/symtab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/arrays.h"

namespace {

// The key size includes the terminating zero, so the stored copy is a complete C string. The
// result is the new data area, or SymExists for a duplicate.
void* insert(SymTab* tab, const std::string& key, int type = 0, size_t datasize = 8) {
  return st_insert(tab, key.c_str(), type, key.size() + 1, datasize);
}
void* lookup(SymTab* tab, const std::string& key, int type = 0) {
  return st_lookup(tab, key.c_str(), type);
}
// Gives distinct keys by number: 7 becomes "n7".
std::string name(int i) {
  std::string s = std::to_string(i);
  s.insert(s.begin(), 'n');
  return s;
}

// Zero sizes and null functions select the defaults. A symbol is identified by its key and type
// together, and a duplicate insertion returns the marker SymExists, not the stored data, which has
// to be fetched with st_lookup.
TEST(SymTab, DefaultsAndDuplicates) {
  SymTabPtr tab(st_create(0, 0, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->size, 32767u);
  EXPECT_EQ(tab->max, 4194303u);
  // This value marks a plain symbol table; an identifier map starts with idsize 0 instead.
  EXPECT_EQ(tab->idsize, SIZE_MAX);
  EXPECT_EQ(tab->ids, nullptr);
  void* a = insert(tab.get(), "a");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a, SymExists);
  EXPECT_EQ(insert(tab.get(), "a"), SymExists);
  EXPECT_EQ(tab->cnt, 1u);
  void* a1 = insert(tab.get(), "a", 1);  // another type is another symbol
  ASSERT_NE(a1, SymExists);
  EXPECT_NE(a1, a);
  EXPECT_EQ(tab->cnt, 2u);
  EXPECT_EQ(lookup(tab.get(), "a"), a);
  EXPECT_EQ(lookup(tab.get(), "a", 1), a1);
  EXPECT_EQ(lookup(tab.get(), "b"), nullptr);
  // The key and type are reachable from the data area.
  EXPECT_STREQ(st_name(a), "a");
  EXPECT_EQ(st_type(a1), 1);
  EXPECT_NE(st_key(a), static_cast<const void*>("a"));  // a copy
  EXPECT_EQ(st_remove(tab.get(), "a", 0), 0);
  // The second removal finds no "a" of type 0 and must not fall back on the one of type 1.
  EXPECT_EQ(st_remove(tab.get(), "a", 0), -1);
  EXPECT_EQ(lookup(tab.get(), "a", 1), a1);
  EXPECT_EQ(tab->cnt, 1u);
}

// The size goes from n to 2n + 1, so 3, 7, 15, 31, 63, and the next step of 127 is cut to the
// maximum of 100. Data pointers stay valid throughout, since a rehash moves links and not the
// symbols.
TEST(SymTab, GrowthAndRehashKeepEverySymbolFindable) {
  SymTabPtr tab(st_create(3, 100, nullptr, nullptr, nullptr, nullptr));
  std::vector<void*> data;
  std::vector<size_t> sizes{tab->size};
  for (int i = 0; i < 1000; ++i) {
    void* d = insert(tab.get(), name(i));
    ASSERT_NE(d, nullptr);
    std::memcpy(d, &i, sizeof i);
    data.push_back(d);
    if (tab->size != sizes.back()) sizes.push_back(tab->size);
    // The load is checked before a symbol is added: the fourth insertion sees 3 symbols, which is
    // not more than 3, and the fifth sees 4.
    if (i == 3) {
      EXPECT_EQ(tab->size, 3u);  // 4 symbols stored, not yet more than 3
    } else if (i == 4) {
      EXPECT_EQ(tab->size, 7u);  // the insertion that finds 4 > 3 rehashes
    }
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{3, 7, 15, 31, 63, 100}));
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(lookup(tab.get(), name(i)), data[i]) << i;
  EXPECT_EQ(tab->cnt, 1000u);
}

// The check comes before the search for a duplicate, so even an insertion that adds nothing can
// enlarge the table and change its bucket order.
TEST(SymTab, GrowthCheckRunsOnDuplicates) {
  SymTabPtr tab(st_create(1, 0, nullptr, nullptr, nullptr, nullptr));
  insert(tab.get(), "a");
  insert(tab.get(), "b");
  EXPECT_EQ(tab->size, 1u);
  EXPECT_EQ(insert(tab.get(), "a"), SymExists);  // 2 > 1: rehashes anyway
  EXPECT_EQ(tab->size, 3u);
}

// One table starts at its maximum of 5 and the other above it with 9. Both keep their size, and
// the chains grow to about 200 / 5 = 40 symbols per bucket in the smaller one.
TEST(SymTab, AtOrAboveItsMaximumNeverRehashes) {
  for (size_t init : {5u, 9u}) {
    SymTabPtr tab(st_create(init, 5, nullptr, nullptr, nullptr, nullptr));
    for (int i = 0; i < 200; ++i) insert(tab.get(), name(i));
    EXPECT_EQ(tab->size, init);
    for (int i = 0; i < 200; ++i) EXPECT_NE(lookup(tab.get(), name(i)), nullptr);
  }
}

// Keys are passed by address, and the hash and compare functions look at the value stored there.
// Two variables with equal contents are therefore the same key.
TEST(SymTab, ValueKeys) {
  SymTabPtr tab(st_create(7, 0, st_ptrhash, st_ptrcmp, nullptr, nullptr));
  int x = 0, y = 0;
  void* px = &x;
  void* px2 = &x;  // another variable holding the same pointer value
  void* py = &y;
  ASSERT_NE(st_insert(tab.get(), &px, 0, st_ptrsize(&px), 4), SymExists);
  EXPECT_EQ(st_insert(tab.get(), &px2, 0, st_ptrsize(&px2), 4), SymExists);
  EXPECT_NE(st_lookup(tab.get(), &px2, 0), nullptr);
  EXPECT_EQ(st_lookup(tab.get(), &py, 0), nullptr);

  SymTabPtr ints(st_create(7, 0, st_inthash, st_intcmp, nullptr, nullptr));
  for (int32_t k = -50; k < 50; ++k) st_insert(ints.get(), &k, 0, st_intsize(&k), 3);
  for (int32_t k = -50; k < 50; ++k) EXPECT_NE(st_lookup(ints.get(), &k, 0), nullptr) << k;
  int32_t absent = 50;
  EXPECT_EQ(st_lookup(ints.get(), &absent, 0), nullptr);

  // The string hash starts from the seed and computes h * 251 + byte for each character, so "ab"
  // with seed 0 gives 97 * 251 + 98. A seed of -1 wraps to SIZE_MAX, and bytes count as unsigned,
  // so \xff adds 255.
  struct Case {
    size_t got, want;
  } cases[] = {
      {st_strsize("abc"), 4},
      {st_intsize(&x), 4},
      {st_lngsize(&x), 8},
      {st_sizsize(&x), 8},
      {st_difsize(&x), 8},
      {st_strhash("", 3), 3},
      {st_strhash("ab", 0), 'a' * 251u + 'b'},
      {st_strhash("a", -1), SIZE_MAX * 251 + 'a'},
      {st_strhash("\xff", 0), 255},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  int32_t i32 = -2;
  EXPECT_EQ(st_inthash(&i32, 1), static_cast<size_t>(-1));  // -2 ^ 1 = -1, sign-extended
  int64_t i64 = 6;
  EXPECT_EQ(st_lnghash(&i64, -1), ~size_t{6});
  size_t s = 6;
  // The number hashes combine value and seed by exclusive or: 6 ^ 3 = 5.
  EXPECT_EQ(st_sizhash(&s, 3), 5u);
  // The compare functions test for equality alone: unequal keys give -1 in either order, so they
  // cannot serve for sorting.
  EXPECT_EQ(st_strcmp("a", "a", nullptr), 0);
  EXPECT_EQ(st_strcmp("a", "b", nullptr), -1);
  EXPECT_EQ(st_strcmp("b", "a", nullptr), -1);
  int64_t j64 = 7;
  EXPECT_EQ(st_lngcmp(&i64, &i64, nullptr), 0);
  EXPECT_EQ(st_lngcmp(&j64, &i64, nullptr), -1);
}

// A key may be inserted again at a deeper level, where it hides the outer symbol until it is
// removed or its block is closed. The lookup takes the first match in a bucket, so a rehash has to
// keep inner symbols ahead of outer ones. Starting with one bucket forces several rehashes.
TEST(SymTab, BlocksShadowAndRehashKeepsTheOrder) {
  SymTabPtr tab(st_create(1, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(st_endblk(tab.get()), 0);  // level 0: nothing
  void* outer = insert(tab.get(), "x");
  insert(tab.get(), "y");
  st_begblk(tab.get());
  void* inner = insert(tab.get(), "x");
  ASSERT_NE(inner, SymExists);
  EXPECT_EQ(lookup(tab.get(), "x"), inner);
  for (int i = 0; i < 40; ++i) insert(tab.get(), name(i));  // several rehashes at level 1
  EXPECT_GT(tab->size, 1u);
  EXPECT_EQ(lookup(tab.get(), "x"), inner);
  EXPECT_EQ(st_remove(tab.get(), "x", 0), 0);
  EXPECT_EQ(lookup(tab.get(), "x"), outer);  // visible again
  // This new inner symbol has to disappear when the block is closed, along with the forty names,
  // leaving the two symbols of level 0.
  insert(tab.get(), "x");
  EXPECT_EQ(st_endblk(tab.get()), 0);
  EXPECT_EQ(tab->level, 0u);
  EXPECT_EQ(tab->cnt, 2u);
  EXPECT_EQ(lookup(tab.get(), "x"), outer);
  EXPECT_EQ(lookup(tab.get(), name(0)), nullptr);
}

// The delete function receives just the data pointer, so the record is kept in a global that the
// test clears first. The symbol's name must still be readable at the time of the call.
std::vector<std::string> deleted;
void record_delete(void* data) { deleted.push_back(st_name(data)); }

TEST(SymTab, DeleteFunctionSeesEverySymbol) {
  deleted.clear();
  // A raw pointer is used because the test calls st_delete itself; an owning pointer would delete
  // the table a second time.
  SymTab* tab = st_create(5, 0, nullptr, nullptr, nullptr, record_delete);
  for (int i = 0; i < 6; ++i) insert(tab, name(i));
  st_remove(tab, "n2", 0);
  EXPECT_EQ(deleted, std::vector<std::string>{"n2"});
  // A null key removes all symbols but keeps the table usable. The five that remain after n2 bring
  // the record to 6, and the two inserted later bring it to 8.
  st_remove(tab, nullptr, 0);
  EXPECT_EQ(deleted.size(), 6u);
  EXPECT_EQ(tab->cnt, 0u);
  EXPECT_EQ(lookup(tab, "n1"), nullptr);
  insert(tab, "a");
  insert(tab, "b");
  st_delete(tab);
  EXPECT_EQ(deleted.size(), 8u);
}

// The map stores the identifier as an int at the start of the data area, so each data area needs
// room for it.
int id(void* data) { return *static_cast<int*>(data); }

// The identifier array grows by 4096 entries at a time: the insertion of n4096 is number 4097 and
// raises it to 8192, and symbol 8193 raises it to 12288. A duplicate uses up no identifier.
TEST(IdMap, NumbersInInsertionOrder) {
  SymTabPtr idm(idm_create(31, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(idm->idsize, 0u);
  void* first = insert(idm.get(), name(0));
  EXPECT_EQ(id(first), 0);
  EXPECT_EQ(idm->idsize, 4096u);
  for (int i = 1; i < 4096; ++i) insert(idm.get(), name(i));
  EXPECT_EQ(idm->idsize, 4096u);
  void* d = insert(idm.get(), name(4096));
  EXPECT_EQ(id(d), 4096);
  EXPECT_EQ(idm->idsize, 8192u);
  for (int i = 4097; i <= 8192; ++i) insert(idm.get(), name(i));
  EXPECT_EQ(idm->idsize, 12288u);
  EXPECT_EQ(insert(idm.get(), name(7)), SymExists);
  EXPECT_EQ(idm->cnt, 8193u);
  for (int i = 0; i <= 8192; i += 97) {
    EXPECT_EQ(idm_getid(idm.get(), name(i).c_str()), i);
    EXPECT_EQ(id(idm->ids[i]), i);
    EXPECT_EQ(st_name(idm->ids[i]), name(i));
  }
  EXPECT_EQ(idm_getid(idm.get(), "absent"), -1);

  st_remove(idm.get(), nullptr, 0);  // numbering starts again at 0
  EXPECT_EQ(idm->cnt, 0u);
  EXPECT_EQ(id(insert(idm.get(), "again")), 0);
}

// idm_trunc(n) keeps the identifiers below n, so 10 and 20 change nothing for ten symbols, while 6
// removes n6 to n9.
TEST(IdMap, TruncateRemovesTheHighestIdentifiers) {
  SymTabPtr idm(idm_create(7, 0, nullptr, nullptr, nullptr, nullptr));
  for (int i = 0; i < 10; ++i) insert(idm.get(), name(i));
  idm_trunc(idm.get(), 10);
  idm_trunc(idm.get(), 20);
  EXPECT_EQ(idm->cnt, 10u);
  idm_trunc(idm.get(), 6);
  EXPECT_EQ(idm->cnt, 6u);
  EXPECT_EQ(idm_getid(idm.get(), "n5"), 5);
  EXPECT_EQ(idm_getid(idm.get(), "n6"), -1);
  EXPECT_EQ(id(insert(idm.get(), "n9")), 6);  // the name is gone, the number free
  idm_trunc(idm.get(), 0);
  EXPECT_EQ(idm->cnt, 0u);
  EXPECT_EQ(idm_getid(idm.get(), "n0"), -1);
}

// Two symbols share the name "a", so the one to remove is determined by its identifier. Removing 2
// makes the outer "a" visible again with its identifier 0, and removing 1 leaves it untouched.
TEST(IdMap, TruncateRemovesTheSymbolItselfNotAShadowingOne) {
  SymTabPtr idm(idm_create(7, 0, nullptr, nullptr, nullptr, nullptr));
  insert(idm.get(), "a");  // id 0, level 0
  st_begblk(idm.get());
  insert(idm.get(), "b");  // id 1
  insert(idm.get(), "a");  // id 2, shadows id 0
  idm_trunc(idm.get(), 2);
  EXPECT_EQ(idm->cnt, 2u);
  EXPECT_EQ(idm_getid(idm.get(), "a"), 0);
  idm_trunc(idm.get(), 1);
  EXPECT_EQ(idm_getid(idm.get(), "a"), 0);
  EXPECT_EQ(idm_getid(idm.get(), "b"), -1);
}

// ids[i] must hold the symbol with identifier i for each i below cnt. Removing n1 would leave a
// gap at 1, so it is refused and nothing changes; n3 is the last and can go, which frees the
// number 3.
TEST(IdMap, SingleRemovalKeepsTheNumberingWithoutGaps) {
  SymTabPtr idm(idm_create(7, 0, nullptr, nullptr, nullptr, nullptr));
  for (int i = 0; i < 4; ++i) insert(idm.get(), name(i));
  EXPECT_EQ(st_remove(idm.get(), "n1", 0), -1);  // refused: not the highest identifier
  EXPECT_EQ(idm->cnt, 4u);
  EXPECT_EQ(idm_getid(idm.get(), "n1"), 1);
  EXPECT_EQ(st_remove(idm.get(), "n3", 0), 0);
  EXPECT_EQ(idm->cnt, 3u);
  EXPECT_EQ(id(insert(idm.get(), "new")), 3);
  for (size_t i = 0; i < idm->cnt; ++i) EXPECT_EQ(id(idm->ids[i]), static_cast<int>(i));

  // Closing a block removes its symbols when they hold the highest numbers.
  st_begblk(idm.get());
  // x and y receive 4 and 5, the highest numbers, so closing the block leaves 0 to 3 without a gap
  // and z can take 4.
  insert(idm.get(), "x");
  insert(idm.get(), "y");
  EXPECT_EQ(st_endblk(idm.get()), 0);
  EXPECT_EQ(idm->cnt, 4u);
  EXPECT_EQ(idm->level, 0u);
  EXPECT_EQ(idm_getid(idm.get(), "x"), -1);
  EXPECT_EQ(id(insert(idm.get(), "z")), 4);
}

// Data area of the sort tests: the identifier the map writes, then a key.
struct Rec {
  // Must stay the first member, because the map writes the identifier to the start of the data
  // area.
  int id;
  int key;
};

// The difference of two comparisons gives -1, 0 or 1 without the overflow that x - y could cause.
int by_key(const void* a, const void* b, void*) {
  int x = static_cast<const Rec*>(a)->key, y = static_cast<const Rec*>(b)->key;
  return (x > y) - (x < y);
}

// An IdMap of the names k0, k1, ... with the given keys, in this order.
SymTabPtr keyed_map(const std::vector<int>& keys) {
  SymTabPtr idm(idm_create(7, 0, nullptr, nullptr, nullptr, nullptr));
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string key = std::to_string(i);
    key.insert(key.begin(), 'k');
    // The result is used directly, which works because the generated names are distinct and
    // SymExists cannot occur. Only the key is set; the identifier already written by the map is
    // left alone.
    static_cast<Rec*>(insert(idm.get(), key, 0, sizeof(Rec)))->key = keys[i];
  }
  return idm;
}

// dir affects the contents of the map and not the sort order. With 1 or 0 it is indexed by old
// identifier: 30 had 0 and moves to place 2, so map[0] = 2. With -1 it is indexed by new
// identifier: the smallest key, 10, had identifier 1, so map[0] = 1.
TEST(IdMap, SortRenumbersAndFillsTheMapInBothDirections) {
  const std::vector<int> keys{30, 10, 40, 20};  // old ids 0..3; new order 1, 3, 0, 2
  struct Case {
    int dir;
    std::vector<int> map;
  } cases[] = {
      {1, {2, 0, 3, 1}},  // map[old] = new
      {0, {2, 0, 3, 1}},
      {-1, {1, 3, 0, 2}},  // map[new] = old
  };
  for (const Case& c : cases) {
    SymTabPtr idm = keyed_map(keys);
    // The -7 is no valid identifier, so an entry that was not filled shows up.
    std::vector<int> map(keys.size(), -7);
    idm_sort(idm.get(), by_key, nullptr, map.data(), c.dir);
    EXPECT_EQ(map, c.map) << c.dir;
    // Ascending whatever the direction, and every symbol knows its new id.
    for (size_t i = 0; i < keys.size(); ++i) {
      const Rec* r = static_cast<const Rec*>(idm->ids[i]);
      EXPECT_EQ(r->id, static_cast<int>(i));
      EXPECT_EQ(r->key, 10 * static_cast<int>(i + 1));
      // The lookup by name has to find the new number too, so the table and the array must agree
      // after sorting.
      EXPECT_EQ(idm_getid(idm.get(), st_name(r)), static_cast<int>(i));
    }
  }
  SymTabPtr idm = keyed_map(keys);
  idm_sort(idm.get(), by_key, nullptr, nullptr, 1);  // no map: renumbering only
  EXPECT_EQ(idm_getid(idm.get(), "k1"), 0);
  EXPECT_EQ(idm_getid(idm.get(), "k2"), 3);
  // Identifiers now follow the keys, so 0 and 1 are k1 with 10 and k3 with 20, and these two stay.
  idm_trunc(idm.get(), 2);  // then truncation drops the two largest keys
  EXPECT_EQ(idm_getid(idm.get(), "k0"), -1);
  EXPECT_EQ(idm_getid(idm.get(), "k2"), -1);
  EXPECT_EQ(idm_getid(idm.get(), "k3"), 1);
}

// The 200 records have just five different keys, 40 of each, so the order of equal keys decides
// the result. It has to match ptr_qsort on a copy of the same array. The -1 passed to idm_sort
// concerns the map alone, so the expected order is ascending.
TEST(IdMap, SortUsesThePointerQuicksortOrderForEqualKeys) {
  std::vector<int> keys;
  for (int i = 0; i < 200; ++i) keys.push_back((i * 37) % 5);
  SymTabPtr idm = keyed_map(keys);
  std::vector<void*> expect(idm->ids, idm->ids + idm->cnt);
  ptr_qsort(expect.data(), expect.size(), 1, by_key, nullptr);
  idm_sort(idm.get(), by_key, nullptr, nullptr, -1);
  EXPECT_EQ(std::vector<void*>(idm->ids, idm->ids + idm->cnt), expect);
}

// Sorting gives the symbol of the open block identifier 0 and the outer k0 identifier 1. Removing
// the inner one would break the numbering without gaps, so st_endblk returns -1 and leaves level,
// count and both identifiers as they were.
TEST(IdMap, ClosingABlockWhoseSymbolsWereRenumberedIsRefused) {
  SymTabPtr idm = keyed_map({5});  // k0: level 0
  st_begblk(idm.get());
  static_cast<Rec*>(insert(idm.get(), "inner", 0, sizeof(Rec)))->key = 1;  // sorts first
  idm_sort(idm.get(), by_key, nullptr, nullptr, 1);
  ASSERT_EQ(idm_getid(idm.get(), "inner"), 0);
  EXPECT_EQ(st_endblk(idm.get()), -1);  // would leave identifier 0 dangling
  EXPECT_EQ(idm->level, 1u);
  EXPECT_EQ(idm->cnt, 2u);
  EXPECT_EQ(idm_getid(idm.get(), "inner"), 0);
  EXPECT_EQ(idm_getid(idm.get(), "k0"), 1);
}

}  // namespace
