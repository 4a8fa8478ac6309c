// Symbol table and identifier map: chained hashing with one allocation per
// symbol (header, data area, key copy).
#include "foundation/symtab.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t DefaultSize = 32767;
constexpr size_t DefaultMax = 4194303;
constexpr size_t NoIds = SIZE_MAX;  // idsize of a table without identifiers

bool is_idmap(const SymTab* tab) { return tab->idsize != NoIds; }

void* data_of(SymTabEntry* e) { return e + 1; }
SymTabEntry* entry_of(void* data) { return static_cast<SymTabEntry*>(data) - 1; }
int id_of(SymTabEntry* e) { return *static_cast<int*>(data_of(e)); }

size_t bucket_of(const SymTab* tab, const void* key, int type) {
  return tab->hash(key, type) % tab->size;
}

void free_symbol(SymTab* tab, SymTabEntry* e) {
  if (tab->delfn) tab->delfn(data_of(e));
  std::free(e);
}

// The link that points to the first symbol with this type and key (the
// innermost visible one), or none.
SymTabEntry** find_link(SymTab* tab, const void* key, int type) {
  SymTabEntry** link = &tab->bvec[bucket_of(tab, key, type)];
  for (; *link; link = &(*link)->succ)
    if ((*link)->type == type && tab->cmp(key, (*link)->key, tab->data) == 0) return link;
  return nullptr;
}

// Stable merge sort of a chain into descending order of level.
SymTabEntry* sort_by_level(SymTabEntry* list) {
  if (!list || !list->succ) return list;
  SymTabEntry* slow = list;
  for (SymTabEntry* fast = list->succ; fast && fast->succ; fast = fast->succ->succ)
    slow = slow->succ;
  SymTabEntry* right = slow->succ;
  slow->succ = nullptr;
  SymTabEntry* a = sort_by_level(list);
  SymTabEntry* b = sort_by_level(right);
  SymTabEntry* head = nullptr;
  SymTabEntry** tail = &head;
  while (a && b) {
    SymTabEntry*& take = (a->level >= b->level) ? a : b;  // ties keep their order
    *tail = take;
    tail = &take->succ;
    take = take->succ;
  }
  *tail = a ? a : b;
  return head;
}

// Moves every symbol to a bucket vector of n buckets. A failed allocation
// is ignored: the chains just grow longer.
void rehash(SymTab* tab, size_t n) {
  auto* bvec = static_cast<SymTabEntry**>(std::calloc(n, sizeof(SymTabEntry*)));
  if (!bvec) return;
  for (size_t i = 0; i < tab->size; ++i) {
    for (SymTabEntry* e = tab->bvec[i]; e;) {
      SymTabEntry* succ = e->succ;
      SymTabEntry*& head = bvec[tab->hash(e->key, e->type) % n];
      e->succ = head;
      head = e;
      e = succ;
    }
  }
  std::free(tab->bvec);
  tab->bvec = bvec;
  tab->size = n;
  if (tab->level > 0)
    for (size_t i = 0; i < n; ++i) bvec[i] = sort_by_level(bvec[i]);
}

SymTab* create(size_t init, size_t max, SymHashFunc hash, SymCmpFunc cmp, void* data,
               ObjDelFunc delfn, size_t idsize) {
  SymTab* tab = new (std::nothrow) SymTab{};
  if (!tab) return nullptr;
  tab->size = init ? init : DefaultSize;
  tab->max = max ? max : DefaultMax;
  tab->hash = hash ? hash : st_strhash;
  tab->cmp = cmp ? cmp : st_strcmp;
  tab->data = data;
  tab->delfn = delfn;
  tab->idsize = idsize;
  tab->bvec = static_cast<SymTabEntry**>(std::calloc(tab->size, sizeof(SymTabEntry*)));
  if (!tab->bvec) {
    delete tab;
    return nullptr;
  }
  return tab;
}

// Unlinks and frees one symbol given by the link that points to it.
void remove_at(SymTab* tab, SymTabEntry** link) {
  SymTabEntry* e = *link;
  *link = e->succ;
  free_symbol(tab, e);
  --tab->cnt;
}

}  // namespace

SymTab* st_create(size_t init, size_t max, SymHashFunc hash, SymCmpFunc cmp, void* data,
                  ObjDelFunc delfn) {
  return create(init, max, hash, cmp, data, delfn, NoIds);
}

IdMap* idm_create(size_t init, size_t max, SymHashFunc hash, SymCmpFunc cmp, void* data,
                  ObjDelFunc delfn) {
  return create(init, max, hash, cmp, data, delfn, 0);
}

void st_delete(SymTab* tab) {
  for (size_t i = 0; i < tab->size; ++i) {
    for (SymTabEntry* e = tab->bvec[i]; e;) {
      SymTabEntry* succ = e->succ;
      free_symbol(tab, e);
      e = succ;
    }
  }
  std::free(tab->bvec);
  std::free(tab->ids);
  delete tab;
}

void* st_insert(SymTab* tab, const void* key, int type, size_t keysize, size_t datasize) {
  // The growth check counts the symbols before this insertion and runs even
  // when the insertion turns out to be a duplicate.
  if (tab->cnt > tab->size && tab->size < tab->max)
    rehash(tab, (tab->size <= (tab->max - 1) / 2) ? 2 * tab->size + 1 : tab->max);
  if (SymTabEntry** link = find_link(tab, key, type); link && (*link)->level == tab->level)
    return SymExists;
  if (is_idmap(tab) && tab->cnt >= tab->idsize) {
    size_t n = tab->idsize + (tab->idsize <= 4096 ? 4096 : tab->idsize / 2);
    void* ids = std::realloc(tab->ids, n * sizeof(void*));
    if (!ids) return nullptr;
    tab->ids = static_cast<void**>(ids);
    tab->idsize = n;
  }
  size_t padded = (datasize + 3) & ~size_t{3};
  auto* e = static_cast<SymTabEntry*>(std::malloc(sizeof(SymTabEntry) + padded + keysize));
  if (!e) return nullptr;
  char* copy = static_cast<char*>(data_of(e)) + padded;
  if (keysize) std::memcpy(copy, key, keysize);
  e->key = copy;
  e->type = type;
  e->level = tab->level;
  SymTabEntry*& head = tab->bvec[bucket_of(tab, copy, type)];
  e->succ = head;
  head = e;
  if (is_idmap(tab)) {
    tab->ids[tab->cnt] = data_of(e);
    *static_cast<int*>(data_of(e)) = static_cast<int>(tab->cnt);
  }
  ++tab->cnt;
  return data_of(e);
}

int st_remove(SymTab* tab, const void* key, int type) {
  if (!key) {
    for (size_t i = 0; i < tab->size; ++i) {
      for (SymTabEntry* e = tab->bvec[i]; e;) {
        SymTabEntry* succ = e->succ;
        free_symbol(tab, e);
        e = succ;
      }
      tab->bvec[i] = nullptr;
    }
    tab->cnt = 0;
    tab->level = 0;
    return 0;
  }
  SymTabEntry** link = find_link(tab, key, type);
  if (!link) return -1;
  // Removing any other identifier would leave a gap in the numbering and a
  // dangling entry in ids.
  if (is_idmap(tab) && static_cast<size_t>(id_of(*link)) + 1 != tab->cnt) return -1;
  remove_at(tab, link);
  return 0;
}

void* st_lookup(SymTab* tab, const void* key, int type) {
  SymTabEntry** link = find_link(tab, key, type);
  return link ? data_of(*link) : nullptr;
}

void st_begblk(SymTab* tab) { ++tab->level; }

int st_endblk(SymTab* tab) {
  if (tab->level == 0) return 0;
  if (is_idmap(tab)) {
    // The block's m symbols must hold exactly the m highest identifiers.
    size_t m = 0;
    for (size_t i = 0; i < tab->size; ++i)
      for (SymTabEntry* e = tab->bvec[i]; e && e->level >= tab->level; e = e->succ) ++m;
    bool top = true;
    for (size_t i = 0; i < tab->size && top; ++i)
      for (SymTabEntry* e = tab->bvec[i]; e && e->level >= tab->level; e = e->succ)
        if (static_cast<size_t>(id_of(e)) < tab->cnt - m) top = false;
    if (!top) return -1;
  }
  for (size_t i = 0; i < tab->size; ++i) {
    SymTabEntry** head = &tab->bvec[i];
    while (*head && (*head)->level >= tab->level) remove_at(tab, head);
  }
  --tab->level;
  return 0;
}

int idm_getid(IdMap* idm, const void* key) {
  void* data = st_lookup(idm, key, 0);
  return data ? *static_cast<int*>(data) : -1;
}

void idm_sort(IdMap* idm, ArrayCmpFunc cmp, void* data, int* map, int dir) {
  ptr_qsort(idm->ids, idm->cnt, +1, cmp, data);  // the direction only selects the map
  for (size_t i = idm->cnt; i-- > 0;) {
    int* id = static_cast<int*>(idm->ids[i]);
    if (map) {
      if (dir >= 0)
        map[*id] = static_cast<int>(i);
      else
        map[i] = *id;
    }
    *id = static_cast<int>(i);
  }
}

void idm_trunc(IdMap* idm, size_t n) {
  while (idm->cnt > n) {
    // Remove exactly the symbol of the highest identifier; stop should it
    // not be found, rather than loop.
    SymTabEntry* e = entry_of(idm->ids[idm->cnt - 1]);
    SymTabEntry** link = &idm->bvec[bucket_of(idm, e->key, e->type)];
    while (*link && *link != e) link = &(*link)->succ;
    if (!*link) return;
    remove_at(idm, link);
  }
}

size_t st_strsize(const void* key) { return std::strlen(static_cast<const char*>(key)) + 1; }

int st_strcmp(const void* key, const void* stored, void*) {
  return std::strcmp(static_cast<const char*>(key), static_cast<const char*>(stored)) == 0 ? 0 : -1;
}

size_t st_strhash(const void* key, int type) {
  size_t h = static_cast<size_t>(static_cast<int64_t>(type));
  for (const unsigned char* p = static_cast<const unsigned char*>(key); *p; ++p) h = h * 251 + *p;
  return h;
}

namespace {

// Key copies need not be aligned for their type: read them bytewise.
template <class T>
T load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
size_t value_size(const void*) {
  return sizeof(T);
}

template <class T>
int value_cmp(const void* key, const void* stored, void*) {
  return load<T>(key) == load<T>(stored) ? 0 : -1;
}

template <class T>
size_t value_hash(const void* key, int type) {
  if constexpr (sizeof(T) == 4) {
    return static_cast<size_t>(static_cast<int64_t>(static_cast<int32_t>(type ^ load<T>(key))));
  } else {
    T v = load<T>(key);
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return static_cast<size_t>(static_cast<uint64_t>(static_cast<int64_t>(type)) ^ bits);
  }
}

}  // namespace

#define ST_DEFINE_KEY(code, T)                                           \
  size_t st_##code##size(const void* key) { return value_size<T>(key); } \
  int st_##code##cmp(const void* key, const void* stored, void* data) {  \
    return value_cmp<T>(key, stored, data);                              \
  }                                                                      \
  size_t st_##code##hash(const void* key, int type) { return value_hash<T>(key, type); }
ST_VALUE_KEYS(ST_DEFINE_KEY)
#undef ST_DEFINE_KEY
