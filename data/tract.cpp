// Item base: names to dense identifiers, the item selection, the appearance
// and penalty files, recoding, and the transaction buffer with its record
// reader and hand assembly. The items live in an IdMap whose data areas are
// Item records, so an item's identifier is both its position in the map and
// the first int of its record.
#include "data/tract.h"

#include <array>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "data/errmsg.h"
#include "foundation/arrays.h"
#include "foundation/tabread.h"

namespace {

constexpr int kDefaultBuffer = 1024;
constexpr size_t kBuckets = 8191;

// Messages of the module, indexed by minus the code.
constexpr const char* kMessages[] = {
    "no error",                                         //   0
    "not enough memory",                                //  -1
    "cannot open file %s",                              //  -2
    "read error on file %s",                            //  -3
    "write error on file %s",                           //  -4
    "double assignment of standard input",              //  -5
    "unknown option -%c",                               //  -6
    "missing option argument",                          //  -7
    "wrong number of arguments",                        //  -8
    "invalid number of items (must be <= 16)",          //  -9
    nullptr,                                            // -10
    nullptr,                                            // -11
    nullptr,                                            // -12
    nullptr,                                            // -13
    nullptr,                                            // -14
    "no (frequent) items found",                        // -15
    "#item expected",                                   // -16
    "#invalid item weight %s",                          // -17
    "#duplicate item '%s'",                             // -18
    "#invalid item '%s' (no integer)",                  // -19
    "#transaction weight expected",                     // -20
    "#invalid transaction weight %s",                   // -21
    "#too many fields/columns",                         // -22
    "#appearance indicator expected",                   // -23
    "#unknown appearance indicator '%s'",               // -24
    "#insertion penalty expected",                      // -25
    "#invalid insertion penalty %s",                    // -26
    "unknown error",                                    // -27
    nullptr,                                            // -28
    nullptr,                                            // -29
    nullptr,                                            // -30
    "#item name too long (more than 1024 characters)",  // -31
    nullptr,                                            // -32
    "#NUL byte in field",                               // -33
};

static_assert(TrdMaxField == 1024, "the message of IbErrNameTooLong names the limit");

char msgbuf[2112];  // ib_errmsg without a caller buffer
char namebuf[32];   // ib_xname in the integer and object modes

// ---- appearance keywords ----

struct AppKeyword {
  std::string_view word;
  int code;
};

// Sorted by keyword in byte order at compile time, so that a lookup needs no
// set-up and the table can be read by any thread.
constexpr auto kAppMap = [] {
  std::array<AppKeyword, 35> t{{
      {"-", 0},      {"n", 0},          {"none", 0}, {"neither", 0}, {"ignore", 0},
      {"i", 1},      {"in", 1},         {"inp", 1},  {"input", 1},   {"a", 1},
      {"ante", 1},   {"antecedent", 1}, {"b", 1},    {"body", 1},    {"o", 2},
      {"out", 2},    {"output", 2},     {"c", 2},    {"cons", 2},    {"consequent", 2},
      {"h", 2},      {"head", 2},       {"io", 3},   {"i&o", 3},     {"inout", 3},
      {"in&out", 3}, {"ac", 3},         {"a&c", 3},  {"c&a", 3},     {"canda", 3},
      {"bh", 3},     {"b&h", 3},        {"h&b", 3},  {"both", 3},    {"x", 3},
  }};
  for (size_t i = 1; i < t.size(); ++i)  // insertion sort; the words are distinct
    for (size_t j = i; j > 0 && t[j].word < t[j - 1].word; --j) std::swap(t[j], t[j - 1]);
  return t;
}();

static_assert([] {
  for (size_t i = 1; i < kAppMap.size(); ++i)
    if (!(kAppMap[i - 1].word < kAppMap[i].word)) return false;
  return kAppMap[0].word == "-";  // so the empty keyword means none
}());

// The code of a keyword or of an unambiguous beginning of one (a beginning
// shared by several gives the smallest of them in byte order); -1 if none.
int app_code(std::string_view key) {
  size_t lo = 0, hi = kAppMap.size();
  while (lo < hi) {  // the first entry not below the key
    const size_t m = lo + (hi - lo) / 2;
    if (kAppMap[m].word < key)
      lo = m + 1;
    else
      hi = m;
  }
  if (lo < kAppMap.size() && kAppMap[lo].word.substr(0, key.size()) == key) return kAppMap[lo].code;
  return -1;
}

// ---- items ----

Item* item_at(const ItemBase* base, int id) { return static_cast<Item*>(base->idmap->ids[id]); }

int items(const ItemBase* base) { return static_cast<int>(base->idmap->cnt); }

void init_item(const ItemBase* base, Item* item) {
  item->app = base->app;
  item->pen = base->pen;
  item->frq = item->xfq = item->idx = 0;
}

// Inserts a name as a new item. The item, or null when memory is short; the
// symbol table's SymExists when the name is there already.
void* insert(ItemBase* base, const void* key, size_t keysize) {
  void* p = st_insert(base->idmap, key, 0, keysize, sizeof(Item));
  if (p && p != SymExists) init_item(base, static_cast<Item*>(p));
  return p;
}

// The current field as a number: all of it converted. The callers' bound
// test !(v <= 1.0) also rejects NaN, which would pass any other test.
bool field_number(const TabRead* trd, double* value) {
  if (trd->len == 0) return false;
  char* end;
  *value = std::strtod(trd->field, &end);
  return end == trd->field + trd->len;
}

int fail(ItemBase* base, int code) { return base->err = code; }

// Reads the first record of an appearance or penalty file, which must be
// exactly one field. 0, or the error code.
int read_default(TabRead* trd, int empty_code) {
  const int r = trd_read(trd);
  if (r == TrdError) return IbErrFileRead;
  if (r == TrdEnd) return empty_code;
  if (r == TrdField) return IbErrFieldCount;
  return 0;
}

// Reads an appearance or penalty file: the default value alone on the first
// record, then records of a new item name and its value. `value(app, pen)`
// converts the current field into the appearance and penalty it points at
// (the default's or the item's) and gives 0 or an error code; `expected` is
// the code of a missing value. Items named before an error stay in the base.
template <class Value>
int read_named_values(ItemBase* base, TabRead* trd, int expected, Value value) {
  base->trd = trd;
  if (int e = read_default(trd, expected)) return fail(base, e);
  if (int e = value(&base->app, &base->pen)) return fail(base, e);
  for (;;) {
    int r = trd_read(trd);
    if (r == TrdEnd) break;
    if (r == TrdError) return fail(base, IbErrFileRead);
    if (trd->len == 0) return fail(base, IbErrItemExpected);
    void* p = insert(base, trd->field, trd->len + 1);
    if (!p) return fail(base, IbErrNoMemory);
    if (p == SymExists) return fail(base, IbErrDuplicateItem);
    if (r == TrdRecord) return fail(base, expected);
    r = trd_read(trd);
    if (r == TrdError) return fail(base, IbErrFileRead);
    if (r == TrdField) return fail(base, IbErrFieldCount);
    auto* item = static_cast<Item*>(p);
    if (int e = value(&item->app, &item->pen)) return fail(base, e);
    if (r == TrdEnd) break;
  }
  return base->err = 0;
}

// ---- transaction buffer ----

void* new_tbuf(int mode, int size) {
  const size_t slots = static_cast<size_t>(size) + 2;  // items, terminator, end
  if (mode & IbWeights) {
    auto* t = static_cast<WeightedTransaction*>(
        std::malloc(sizeof(WeightedTransaction) + slots * sizeof(WeightedItem)));
    if (!t) return nullptr;
    t->wgt = t->size = t->mark = 0;
    t->items[0] = t->items[slots - 1] = WTA_END;
    return t;
  }
  auto* t = static_cast<Transaction*>(std::malloc(sizeof(Transaction) + slots * sizeof(int)));
  if (!t) return nullptr;
  t->wgt = t->size = t->mark = 0;
  t->items[0] = t->items[slots - 1] = TransactionEnd;
  return t;
}

// Keeps, in order, the buffer's items that `keep` maps to an identifier
// (a negative result drops the item), and rewrites count and end marker.
template <class Keep>
void filter_tbuf(ItemBase* base, Keep keep) {
  if (base->mode & IbWeights) {
    auto* t = static_cast<WeightedTransaction*>(base->tbuf);
    int k = 0;
    for (int i = 0; i < t->size; ++i) {
      const int id = keep(t->items[i].id);
      if (id >= 0) t->items[k++] = WeightedItem{id, t->items[i].wgt};
    }
    t->size = k;
    t->items[k] = WTA_END;
  } else {
    auto* t = static_cast<Transaction*>(base->tbuf);
    int k = 0;
    for (int i = 0; i < t->size; ++i) {
      const int id = keep(t->items[i]);
      if (id >= 0) t->items[k++] = id;
    }
    t->size = k;
    t->items[k] = TransactionEnd;
  }
}

// ---- recoding comparators ----

// Items of appearance 0 go after all others; then the key decides, ties
// compare equal.
template <int Item::*Key, bool Ascending>
int keycmp(const void* a, const void* b, void*) {
  const auto* x = static_cast<const Item*>(a);
  const auto* y = static_cast<const Item*>(b);
  if ((x->app == AppNone) != (y->app == AppNone)) return x->app == AppNone ? 1 : -1;
  if (x->app == AppNone) return 0;
  const int u = x->*Key, v = y->*Key;
  const int c = (u > v) - (u < v);
  return Ascending ? c : -c;
}

int nocmp(const void* a, const void* b, void*) {
  const auto* x = static_cast<const Item*>(a);
  const auto* y = static_cast<const Item*>(b);
  if ((x->app == AppNone) != (y->app == AppNone)) return x->app == AppNone ? 1 : -1;
  if (x->app == AppNone) return 0;
  return (x->id > y->id) - (x->id < y->id);
}

constexpr ArrayCmpFunc asccmpx = keycmp<&Item::xfq, true>;
constexpr ArrayCmpFunc asccmp = keycmp<&Item::frq, true>;
constexpr ArrayCmpFunc descmp = keycmp<&Item::frq, false>;
constexpr ArrayCmpFunc descmpx = keycmp<&Item::xfq, false>;

// ---- assembling a transaction ----

bool weighted(const ItemBase* base) { return base->mode & IbWeights; }

Transaction* plain_buf(const ItemBase* base) { return static_cast<Transaction*>(base->tbuf); }

WeightedTransaction* pair_buf(const ItemBase* base) {
  return static_cast<WeightedTransaction*>(base->tbuf);
}

int& buf_size(const ItemBase* base) {
  return weighted(base) ? pair_buf(base)->size : plain_buf(base)->size;
}

int& buf_wgt(const ItemBase* base) {
  return weighted(base) ? pair_buf(base)->wgt : plain_buf(base)->wgt;
}

// Grows the buffer by 1024 items while it holds 1024 or fewer, else by
// half; false (the old buffer kept) when memory is short or the room would
// pass the int range.
bool grow_tbuf(ItemBase* base) {
  const long long grown = base->size + (base->size <= 1024 ? 1024LL : base->size / 2);
  if (grown > INT_MAX - 2) return false;
  const size_t slots = static_cast<size_t>(grown) + 2;  // items, terminator, end
  if (weighted(base)) {
    auto* t = static_cast<WeightedTransaction*>(
        std::realloc(base->tbuf, sizeof(WeightedTransaction) + slots * sizeof(WeightedItem)));
    if (!t) return false;
    t->items[slots - 1] = WTA_END;
    base->tbuf = t;
  } else {
    auto* t = static_cast<Transaction*>(
        std::realloc(base->tbuf, sizeof(Transaction) + slots * sizeof(int)));
    if (!t) return false;
    t->items[slots - 1] = TransactionEnd;
    base->tbuf = t;
  }
  base->size = static_cast<int>(grown);
  return true;
}

// Appends an item (weight 1.0 in weighted mode) unless it is in the
// transaction already and duplicates are not kept. 1 when added, 0 when
// not, -1 when the buffer cannot grow.
int add_item(ItemBase* base, Item* item, bool keep_dups) {
  if (item->idx == base->idx && !keep_dups) return 0;
  if (buf_size(base) >= base->size && !grow_tbuf(base)) return -1;
  item->idx = base->idx;
  if (weighted(base)) {
    WeightedTransaction* t = pair_buf(base);
    t->items[t->size++] = WeightedItem{item->id, 1.0f};
  } else {
    Transaction* t = plain_buf(base);
    t->items[t->size++] = item->id;
  }
  return 1;
}

int saturate(long long v) {
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Ends the transaction in the buffer (the terminator item first when asked)
// and adds it to the statistics. The sums run in 64 bits and stop at the
// int range, as weights times sizes pass it easily. An entry without an
// item (the terminator of a base without items) counts nowhere.
void finish_tbuf(ItemBase* base, bool terminator) {
  int* ids;
  int stride;  // ints from one entry's identifier to the next
  if (weighted(base)) {
    WeightedTransaction* t = pair_buf(base);
    if (terminator) t->items[t->size++] = WTA_TERM;
    t->items[t->size] = WTA_END;
    ids = &t->items[0].id;
    stride = sizeof(WeightedItem) / sizeof(int);
  } else {
    Transaction* t = plain_buf(base);
    if (terminator) t->items[t->size++] = 0;
    t->items[t->size] = TransactionEnd;
    ids = t->items;
    stride = 1;
  }
  const long long w = buf_wgt(base);
  const int n = buf_size(base);
  base->wgt = saturate(base->wgt + w);
  for (int i = 0; i < n; ++i) {
    const int id = ids[static_cast<size_t>(i) * stride];
    if (id < 0 || id >= items(base)) continue;
    Item* item = item_at(base, id);
    item->frq = saturate(item->frq + w);
    item->xfq = saturate(item->xfq + w * n);
    if (item->frq > base->max) base->max = item->frq;
  }
}

// The transaction weight in the current field: an integer in strtol's
// notation (base 0), bare or in (), [] or {}, filling the field, and within
// the int range.
bool transaction_weight(const TabRead* trd, int* wgt) {
  const char* s = trd->field;
  const char* e = s + trd->len;
  const char close = *s == '(' ? ')' : *s == '[' ? ']' : *s == '{' ? '}' : 0;
  if (close) ++s;
  char* end;
  errno = 0;
  const long v = std::strtol(s, &end, 0);
  if (end == s) return false;
  if (close ? (end + 1 != e || *end != close) : end != e) return false;
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *wgt = static_cast<int>(v);
  return true;
}

// The item weight in the current field: a number in strtod's notation
// filling the field. Beyond the float range it becomes an infinity, as the
// conversion would give, without relying on it.
bool item_weight(const TabRead* trd, float* wgt) {
  if (trd->len == 0) return false;
  char* end;
  const double v = std::strtod(trd->field, &end);
  if (end != trd->field + trd->len) return false;
  *wgt = v > FLT_MAX ? HUGE_VALF : v < -FLT_MAX ? -HUGE_VALF : static_cast<float>(v);
  return true;
}

// Whether the field read last ended at an item weight separator.
bool at_weight_sep(const TabRead* trd) {
  return trd->last >= 0 && (trd->cflags[trd->last] & TrdWeightSep);
}

// Reads the field after an item weight separator; the end of the input
// there reads as an empty field that ends the record.
int read_weight_field(TabRead* trd) {
  const int r = trd_read(trd);
  return r == TrdEnd ? TrdRecord : r;
}

}  // namespace

ItemBase* ib_create(int mode, int size, SymHashFunc hash, SymCmpFunc cmp, void* data,
                    ObjDelFunc delfn) {
  if (size <= 0) size = kDefaultBuffer;
  auto* base = static_cast<ItemBase*>(std::malloc(sizeof(ItemBase)));
  if (!base) return nullptr;
  const bool keyed = mode & (IbObjNames | IbIntNames);
  base->idmap = keyed ? idm_create(kBuckets, 0, hash, cmp, data, delfn)
                      : idm_create(kBuckets, 0, st_strhash, st_strcmp, nullptr, nullptr);
  base->tbuf = base->idmap ? new_tbuf(mode, size) : nullptr;
  if (!base->tbuf) {
    if (base->idmap) st_delete(base->idmap);
    std::free(base);
    return nullptr;
  }
  base->wgt = base->max = 0;
  base->mode = mode;
  base->app = AppBoth;
  base->pen = 0.0;
  base->idx = 1;
  base->size = size;
  base->err = 0;
  base->trd = nullptr;
  return base;
}

void ib_delete(ItemBase* base) {
  if (!base) return;
  std::free(base->tbuf);
  st_delete(base->idmap);
  std::free(base);
}

int ib_add(ItemBase* base, const void* name) {
  const size_t keysize = (base->mode & (IbObjNames | IbIntNames))
                             ? 8
                             : std::strlen(static_cast<const char*>(name)) + 1;
  void* p = insert(base, name, keysize);
  if (!p) return -1;
  if (p == SymExists) return -2;
  return static_cast<Item*>(p)->id;
}

const char* ib_xname(ItemBase* base, int id) {
  const void* key = st_key(item_at(base, id));
  if (base->mode & IbIntNames) {
    int v;
    std::memcpy(&v, key, sizeof v);
    std::snprintf(namebuf, sizeof namebuf, "%d", v);
    return namebuf;
  }
  if (base->mode & IbObjNames) {
    std::snprintf(namebuf, sizeof namebuf, "%p", key);
    return namebuf;
  }
  return static_cast<const char*>(key);
}

int ib_getapp(const ItemBase* base, int id) { return id < 0 ? base->app : item_at(base, id)->app; }

int ib_setapp(ItemBase* base, int id, int app) {
  if (id < 0)
    base->app = app;
  else
    item_at(base, id)->app = app;
  return app;
}

int ib_frqcnt(const ItemBase* base, int min) {
  int n = 0;
  for (int i = 0; i < items(base); ++i)
    if (item_at(base, i)->frq >= min) ++n;
  return n;
}

int ib_readsel(ItemBase* base, TabRead* trd) {
  base->trd = trd;
  base->app = AppNone;  // from now on, items outside the selection are not selected
  trd_skipbom(trd);
  for (;;) {
    const int r = trd_read(trd);
    if (r == TrdEnd) break;
    if (r == TrdError) return fail(base, IbErrFileRead);
    // A cut name would merge with every name that shares its beginning, and
    // one with a NUL byte with every name that shares the part before it.
    if (trd->cut) return fail(base, IbErrNameTooLong);
    if (trd_hasnul(trd)) return fail(base, IbErrNulByte);
    if (trd->len == 0) return fail(base, IbErrItemExpected);
    void* p = st_insert(base->idmap, trd->field, 0, trd->len + 1, sizeof(Item));
    if (!p) return fail(base, IbErrNoMemory);
    if (p == SymExists) continue;  // listed twice, or known already
    auto* item = static_cast<Item*>(p);
    init_item(base, item);
    item->app = AppBoth;
  }
  base->err = 0;
  return items(base);
}

int ib_readapp(ItemBase* base, TabRead* trd) {
  // The end of the input right after a name reads as an empty keyword.
  return read_named_values(base, trd, IbErrAppExpected, [trd](int* app, double*) -> int {
    const int code = app_code(std::string_view(trd->field, trd->len));
    if (code < 0) return IbErrUnknownApp;
    *app = code;
    return 0;
  });
}

int ib_readpen(ItemBase* base, TabRead* trd) {
  return read_named_values(base, trd, IbErrPenaltyExpected, [trd](int* app, double* pen) -> int {
    double v;
    if (!field_number(trd, &v) || !(v <= 1.0)) return IbErrPenalty;
    *app = v < 0 ? AppNone : AppBoth;
    *pen = v < 0 ? 0.0 : v;
    return 0;
  });
}

const char* ib_errmsg(ItemBase* base, char* buf, size_t size) {
  if (!buf) {
    buf = msgbuf;
    size = sizeof msgbuf;
  }
  return fmt_errmsg(buf, size, kMessages, std::size(kMessages), base->err, base->trd);
}

int ib_recode(ItemBase* base, int min, int max, int cnt, int dir, int* map) {
  if (max < 0) max = INT_MAX;
  const int n0 = items(base);
  for (int i = 0; i < n0; ++i) {
    Item* item = item_at(base, i);
    if (item->frq < min || item->frq > max) item->app = AppNone;
  }
  const ArrayCmpFunc cmp = dir >= 2    ? asccmpx
                           : dir == 1  ? asccmp
                           : dir == 0  ? nocmp
                           : dir == -1 ? descmp
                                       : descmpx;
  idm_sort(base->idmap, cmp, nullptr, map, 1);
  int k = 0;
  for (int i = 0; i < n0; ++i)
    if (item_at(base, i)->app != AppNone) ++k;
  const int n = (cnt >= 0 && cnt < k) ? cnt : k;
  idm_trunc(base->idmap, static_cast<size_t>(n));
  if (map) {
    for (int i = 0; i < n0; ++i)
      if (map[i] >= n) map[i] = -1;
    filter_tbuf(base, [map, n0](int id) { return id >= 0 && id < n0 ? map[id] : -1; });
  }
  return n;
}

void ib_trunc(ItemBase* base, int n) {
  idm_trunc(base->idmap, static_cast<size_t>(n < 0 ? 0 : n));
  filter_tbuf(base, [n](int id) { return id < n ? id : -1; });
}

void* ib_clear(ItemBase* base) {
  buf_size(base) = 0;
  ++base->idx;
  return base->tbuf;
}

int ib_add2ta(ItemBase* base, const void* name) {
  const bool keyed = base->mode & (IbObjNames | IbIntNames);
  void* p = st_lookup(base->idmap, name, 0);
  if (!p) {
    const size_t keysize = keyed ? 8 : std::strlen(static_cast<const char*>(name)) + 1;
    p = insert(base, name, keysize);
    if (!p) return -1;
  }
  if (add_item(base, static_cast<Item*>(p), false) < 0) return -1;
  return buf_size(base);
}

void ib_finta(ItemBase* base, int wgt) {
  buf_wgt(base) = wgt;
  finish_tbuf(base, false);
}

int ib_read(ItemBase* base, TabRead* trd, int mode) {
  base->trd = trd;
  ++base->idx;
  buf_wgt(base) = 1;
  buf_size(base) = 0;
  const bool keep_dups = (mode & TrmKeepDups) && !(mode & TrmDupError);
  bool begun = false;
  for (;;) {
    int r = trd_read(trd);
    if (r == TrdError) return fail(base, IbErrFileRead);
    if (r == TrdEnd) {
      if (!begun) return base->err = 1;
      // The record ended in a field separator at the end of the input: an
      // empty last field, as if a line end followed.
      r = TrdRecord;
    }
    begun = true;
    if (r == TrdRecord && (mode & TrmWeight)) {
      if (trd->len == 0) return fail(base, IbErrTransWeightExpected);
      if (!transaction_weight(trd, &buf_wgt(base))) return fail(base, IbErrTransWeight);
      break;
    }
    if (trd->len == 0) {
      if (r == TrdRecord) break;
      return fail(base, IbErrItemExpected);
    }
    const bool weight_follows = weighted(base) && at_weight_sep(trd);
    // Value-keyed bases read 8 key bytes: a shorter name is padded with
    // zeros, so that neither the lookup nor the stored copy is overrun.
    const char* key = trd->field;
    size_t keysize = trd->len + 1;
    char padded[8] = {};
    if ((base->mode & (IbObjNames | IbIntNames)) && keysize < sizeof padded) {
      std::memcpy(padded, trd->field, keysize);
      key = padded;
      keysize = sizeof padded;
    }
    void* p = st_lookup(base->idmap, key, 0);
    if (!p && base->app != AppNone) {
      p = insert(base, key, keysize);
      if (!p) return fail(base, IbErrNoMemory);
    }
    if (!p) {  // not selected: skipped, its weight field unchecked
      if (weight_follows && (r = read_weight_field(trd)) == TrdError)
        return fail(base, IbErrFileRead);
    } else {
      auto* item = static_cast<Item*>(p);
      if (item->idx == base->idx && (mode & TrmDupError)) return fail(base, IbErrDuplicateItem);
      const int added = add_item(base, item, keep_dups);
      if (added < 0) return fail(base, IbErrNoMemory);
      if (weight_follows) {
        if ((r = read_weight_field(trd)) == TrdError) return fail(base, IbErrFileRead);
        float w;
        if (!item_weight(trd, &w)) return fail(base, IbErrItemWeight);
        if (added) pair_buf(base)->items[pair_buf(base)->size - 1].wgt = w;
      }
    }
    if (r == TrdRecord) break;
  }
  finish_tbuf(base, mode & TrmTerminator);
  return base->err = 0;
}
