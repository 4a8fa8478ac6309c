// Symbol table and identifier map.
//
// A SymTab is a hash table of symbols. A symbol is identified by its key (a
// run of bytes that the table copies) and an int type, and owns a data area
// of a size the caller chooses at insertion. Invariants:
// - The bucket of a symbol is hash(key, type) mod size. Every chain is in
//   descending order of the symbols' levels, so the first match in a chain
//   is the innermost visible symbol.
// - At one level a (type, key) pair occurs at most once; a symbol with the
//   same type and key at a lower level is shadowed, not replaced.
// - Every symbol's level is at most the table's level.
// - Callers hold data areas, never entries; a data area begins right after
//   its SymTabEntry header, so st_key, st_name and st_type reach the key and
//   type of the symbol that owns a data area.
//
// An IdMap is a SymTab that also numbers its symbols 0 .. cnt-1 without
// gaps in insertion order: ids[i] is the data area of identifier i, and the
// first int of every data area holds its identifier (written by the map, so
// a data area is at least 4 bytes and its first int is left to the map).
// Its symbols have type 0. A plain SymTab has idsize = SIZE_MAX.
//
// A table is changed by one thread at a time; lookups change nothing, so
// several threads may read a table that no thread changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "velspar/foundation/arrays.h"

// Hash of a key and a type; the bucket is the result mod the bucket count.
using SymHashFunc = size_t (*)(const void* key, int type);
// Equality of a searched key and a stored key copy: 0 for equal keys.
using SymCmpFunc = int (*)(const void* key, const void* stored, void* data);
// Called with a symbol's data area just before the symbol is freed.
using ObjDelFunc = void (*)(void* data);

// What st_insert returns when the type and key exist at the current level.
inline void* const SymExists = reinterpret_cast<void*>(~std::uintptr_t{0});

// Header of one symbol; the data area (padded to a multiple of 4 bytes) and
// then the key copy follow it in the same allocation.
struct SymTabEntry {
  SymTabEntry* succ;  // next symbol in the same bucket chain
  const void* key;    // the key copy behind the data area
  int type;           // symbol type
  size_t level;       // the table's level when the symbol was inserted
};

struct SymTab {
  size_t cnt;          // number of symbols (in an IdMap: of identifiers)
  size_t level;        // current visibility level; 0 at creation
  size_t size;         // number of buckets
  size_t max;          // largest number of buckets that rehashing may reach
  SymHashFunc hash;    // hash of a key
  SymCmpFunc cmp;      // equality test of two keys
  void* data;          // third argument of every cmp call
  ObjDelFunc delfn;    // called on each data area before its symbol is freed, or none
  SymTabEntry** bvec;  // size bucket chains
  size_t idsize;       // capacity of ids; SIZE_MAX in a plain SymTab
  void** ids;          // IdMap: data area of each identifier, or none
};

using IdMap = SymTab;

// Key, key as a string, and type of the symbol that owns a data area.
inline const void* st_key(const void* data) {
  return (static_cast<const SymTabEntry*>(data) - 1)->key;
}
inline const char* st_name(const void* data) { return static_cast<const char*>(st_key(data)); }
inline int st_type(const void* data) { return (static_cast<const SymTabEntry*>(data) - 1)->type; }

// Returns a new table with init buckets (0: 32767) that may grow up to max
// buckets (0: 4194303); no hash function means st_strhash, no compare
// function st_strcmp. None when memory is short. The caller owns it.
SymTab* st_create(size_t init, size_t max, SymHashFunc hash, SymCmpFunc cmp, void* data,
                  ObjDelFunc delfn);

// As st_create, for an identifier map (ids is allocated by the first insert).
IdMap* idm_create(size_t init, size_t max, SymHashFunc hash, SymCmpFunc cmp, void* data,
                  ObjDelFunc delfn);

// Calls delfn on every data area, then frees every symbol and the table.
void st_delete(SymTab* tab);

// Owns a SymTab through std::unique_ptr: deletes it.
struct SymTabDeleter {
  void operator()(SymTab* p) const { st_delete(p); }
};
using SymTabPtr = std::unique_ptr<SymTab, SymTabDeleter>;

// Adds a symbol with a copy of keysize bytes of key and a data area of
// datasize bytes (not zeroed) and returns the data area, which the table
// owns; SymExists when type and key exist at the current level; none when
// memory is short (nothing changed). In an IdMap the new symbol gets the
// identifier cnt, written into the first int of its data area.
void* st_insert(SymTab* tab, const void* key, int type, size_t keysize, size_t datasize);

// With a key: removes the innermost symbol with this type and key and
// returns 0; -1 if there is none. In an IdMap a single symbol is removed only
// if it holds the highest identifier (else -1, nothing changed), so that the
// identifiers stay without gaps. Without a key: removes every symbol, resets
// the level to 0 and (in an IdMap) the numbering; returns 0.
int st_remove(SymTab* tab, const void* key, int type);

// Returns the data area of the innermost symbol with this type and key, or
// none.
void* st_lookup(SymTab* tab, const void* key, int type);

// Opens a block: symbols inserted from now on shadow those of outer blocks.
void st_begblk(SymTab* tab);

// Closes the innermost block, removing its symbols; nothing at level 0.
// Returns 0, or -1 (nothing changed) for an IdMap whose block symbols do not
// hold the highest identifiers, so that the identifiers stay without gaps.
int st_endblk(SymTab* tab);

// Returns the identifier of the type-0 symbol with this key, -1 if absent.
int idm_getid(IdMap* idm, const void* key);

// Sorts the identifiers by cmp (called with two data areas and data) with
// ptr_qsort, always ascending, and renumbers the symbols in that order. If
// map is given, dir >= 0 sets map[old identifier] = new identifier and
// dir < 0 sets map[new identifier] = old identifier; map needs cnt entries.
void idm_sort(IdMap* idm, ArrayCmpFunc cmp, void* data, int* map, int dir);

// Removes the symbols with the highest identifiers until at most n remain.
void idm_trunc(IdMap* idm, size_t n);

// Key functions for string keys ending in a NUL byte: size (length + 1),
// equality (0 equal, -1 otherwise) and hash (h = type, then h = h*251 + byte).
size_t st_strsize(const void* key);
int st_strcmp(const void* key, const void* stored, void* data);
size_t st_strhash(const void* key, int type);

// Key functions for keys that are one value of a type, by code: int 32-bit
// int, lng 64-bit signed, siz size_t, dif ptrdiff_t, ptr a pointer value.
// The size function gives the key size for st_insert, the compare function
// 0 for equal values and -1 otherwise, the hash function type XOR value
// (for int computed in 32 bits and sign-extended).
#define ST_VALUE_KEYS(X) \
  X(int, int32_t) X(lng, int64_t) X(siz, size_t) X(dif, ptrdiff_t) X(ptr, void*)
#define ST_DECLARE_KEY(code, T)                                        \
  size_t st_##code##size(const void* key);                             \
  int st_##code##cmp(const void* key, const void* stored, void* data); \
  size_t st_##code##hash(const void* key, int type);
ST_VALUE_KEYS(ST_DECLARE_KEY)
#undef ST_DECLARE_KEY
