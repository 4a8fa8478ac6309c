// Trains and train sets. Invariants kept here:
//  - a train record has room for `size` events plus the sentinel, and
//    evts[cnt] is always +inf;
//  - slots 0..cnt-1 of a set are valid (null = empty), cnt <= size, a
//    non-empty slot i holds the train of item i, and the slots from cnt to
//    size-1 are null;
//  - total is the sum and max an upper bound of the event counts;
//  - whatever changes the events drops tmin, tmax, the window maximum and the
//    pooled events; sorting does not, as it keeps the same events.
#include "data/train.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "data/errmsg.h"
#include "data/isect.h"
#include "data/testing.h"
#include "data/tract.h"
#include "foundation/arrays.h"
#include "foundation/tabread.h"

namespace {

constexpr double kInf = HUGE_VAL;

// Growth of the slot array: a fixed step while small, then half.
constexpr int kGrowStep = 256;
constexpr int grown(int size) { return size <= kGrowStep ? size + kGrowStep : size + size / 2; }

// Makes the slot array hold at least slot i; new slots are empty.
bool reserve_slot(TrainSet* set, int i) {
  if (i < set->size) return true;
  int n = grown(set->size);
  if (n <= i) n = i + 1;
  auto* trns =
      static_cast<Train**>(std::realloc(set->trns, static_cast<size_t>(n) * sizeof(Train*)));
  if (!trns) return false;
  for (int k = set->size; k < n; ++k) trns[k] = nullptr;
  set->trns = trns;
  set->size = n;
  return true;
}

TrainSet* new_set(ItemBase* base) {
  auto* set = static_cast<TrainSet*>(std::malloc(sizeof(TrainSet)));
  if (!set) return nullptr;
  *set = TrainSet{base, 0, 0, kInf, -kInf, 0, 0, 0, 0, nullptr, nullptr, nullptr, 0, nullptr};
  return set;
}

// Min-heap of event pointers keyed by the event they point at; advancing a
// pointer and sifting it down is one step of a sweep over several trains.
struct EventHeap {
  const double** a;
  int n;

  void sift(int i) const {
    const double* t = a[i];
    for (int j; (j = 2 * i + 1) < n; i = j) {
      if (j + 1 < n && *a[j + 1] < *a[j]) ++j;
      if (*t <= *a[j]) break;
      a[i] = a[j];
    }
    a[i] = t;
  }
  void build() const {
    for (int i = n / 2; --i >= 0;) sift(i);
  }
  double top() const { return *a[0]; }
  void advance_top() const {
    ++a[0];
    sift(0);
  }
};

}  // namespace

// ---- trains ----

Train* trn_create(int item, const double* evts, int n) {
  if (n < 0) n = 0;
  auto* t = static_cast<Train*>(std::malloc(trn_bytes(n)));
  if (!t) return nullptr;
  t->item = item;
  t->size = n;
  t->cnt = evts ? n : 0;
  if (evts) std::memcpy(t->evts, evts, static_cast<size_t>(n) * sizeof(double));
  t->evts[t->cnt] = kInf;
  return t;
}

void trn_delete(Train* train) { std::free(train); }

Train* trn_resize(Train* train, int n) {
  if (n < 0) n = 0;
  if (n == train->size) return train;
  auto* t = static_cast<Train*>(std::realloc(train, trn_bytes(n)));
  if (!t) return nullptr;
  t->size = n;
  if (t->cnt > n) t->cnt = n;
  t->evts[t->cnt] = kInf;
  return t;
}

Train* trn_clone(const Train* train) { return trn_create(train->item, train->evts, train->cnt); }

void trn_copy(Train* dst, const Train* src) {
  dst->item = src->item;
  dst->cnt = src->cnt;
  std::memcpy(dst->evts, src->evts, (static_cast<size_t>(src->cnt) + 1) * sizeof(double));
}

int trn_add(Train* train, double t) {
  if (train->cnt >= train->size) return -1;
  train->evts[train->cnt++] = t;
  train->evts[train->cnt] = kInf;
  return 0;
}

int trn_cmp(const void* a, const void* b, void*) {
  const int x = a ? static_cast<const Train*>(a)->item : INT_MAX;
  const int y = b ? static_cast<const Train*>(b)->item : INT_MAX;
  return (x > y) - (x < y);
}

int trn_cmpsz(const void* a, const void* b, void*) {
  const int x = a ? static_cast<const Train*>(a)->cnt : -1;
  const int y = b ? static_cast<const Train*>(b)->cnt : -1;
  return (x > y) - (x < y);
}

// ---- train sets ----

TrainSet* tns_create(ItemBase* base) {
  ItemBase* own = nullptr;
  if (!base) {
    own = base = ib_create(0, 0);
    if (!base) return nullptr;
  }
  TrainSet* set = new_set(base);
  if (!set && own) ib_delete(own);
  return set;
}

void tns_delete(TrainSet* set, int flag) {
  if (!set) return;
  std::free(set->cursors);
  std::free(set->points);
  for (int i = 0; i < set->cnt; ++i) std::free(set->trns[i]);
  std::free(set->trns);
  if (flag) ib_delete(set->base);
  std::free(set);
}

TrainSet* clone(const TrainSet* src) {
  TrainSet* set = new_set(src->base);
  if (!set) return nullptr;
  set->max = src->max;
  set->total = src->total;
  if (src->cnt > 0) {
    set->trns = static_cast<Train**>(std::calloc(static_cast<size_t>(src->cnt), sizeof(Train*)));
    if (!set->trns) {
      tns_delete(set, TnsKeepBase);
      return nullptr;
    }
    set->cnt = set->size = src->cnt;
  }
  for (int i = 0; i < src->cnt; ++i) {
    const Train* s = src->trns[i];
    if (!s) continue;
    Train* t = trn_create(s->item, nullptr, s->cnt);
    if (!t) {
      tns_delete(set, TnsKeepBase);
      return nullptr;
    }
    t->evts[t->size] = kInf;  // a generator may fill it up to the capacity
    set->trns[i] = t;
  }
  return set;
}

TrainSet* tns_clone(const TrainSet* src) {
  TrainSet* set = clone(src);
  if (!set) return nullptr;
  for (int i = 0; i < src->cnt; ++i)
    if (src->trns[i]) trn_copy(set->trns[i], src->trns[i]);
  set->tmin = src->tmin;
  set->tmax = src->tmax;
  return set;
}

TrainSet* tns_copy(TrainSet* dst, const TrainSet* src) {
  std::free(dst->points);
  dst->points = nullptr;
  for (int i = 0; i < src->cnt && i < dst->cnt; ++i)
    if (src->trns[i] && dst->trns[i]) trn_copy(dst->trns[i], src->trns[i]);
  dst->tmin = src->tmin;
  dst->tmax = src->tmax;
  dst->seqwidth = 0;
  return dst;
}

double tns_min(TrainSet* set, int force) {
  if (std::isinf(set->tmin) || force) {
    double m = kInf;
    for (int i = 0; i < set->cnt; ++i) {
      const Train* t = set->trns[i];
      if (!t) continue;
      for (const double* e = t->evts; *e <= DBL_MAX; ++e)
        if (*e < m) m = *e;
    }
    set->tmin = m;
  }
  return set->tmin;
}

double tns_max(TrainSet* set, int force) {
  if (std::isinf(set->tmax) || force) {
    double m = -kInf;
    for (int i = 0; i < set->cnt; ++i) {
      const Train* t = set->trns[i];
      if (!t) continue;
      for (const double* e = t->evts; *e <= DBL_MAX; ++e)
        if (*e > m) m = *e;
    }
    set->tmax = m;
  }
  return set->tmax;
}

int tns_maxseq(TrainSet* set, double w) {
  if (w > 0 && w == set->seqwidth) return set->seqmax;
  w = std::fabs(w);
  if (w == 0) return set->cnt;  // not a window maximum: never cached
  int max = 0;
  if (set->cnt > 0) {
    // Sweep with two heaps of per-train cursors: `next` holds the earliest
    // event not yet started from, `lead` the earliest event not yet counted.
    // The count is the number of events in [t, t + w] for the window start t.
    const size_t n = static_cast<size_t>(set->cnt);
    std::unique_ptr<const double*[]> work(new (std::nothrow) const double*[2 * n]);
    if (!work) return -1;
    int k = 0;
    for (int i = 0; i < set->cnt; ++i)
      if (set->trns[i] && set->trns[i]->cnt > 0) work[k++] = set->trns[i]->evts;
    std::memcpy(&work[n], &work[0], static_cast<size_t>(k) * sizeof(const double*));
    const EventHeap next{&work[0], k}, lead{&work[n], k};
    next.build();
    lead.build();
    int count = 0;
    for (double t; k > 0 && (t = next.top()) <= DBL_MAX;) {
      while (lead.top() <= DBL_MAX && lead.top() - t <= w) {
        ++count;
        lead.advance_top();
      }
      if (count > max) max = count;
      next.advance_top();
      --count;
    }
  }
  set->seqwidth = w;
  set->seqmax = max;
  return max;
}

int tns_add(TrainSet* set, Train* train) {
  const int i = train->item;
  if (i < 0 || !reserve_slot(set, i)) return -1;
  if (i < set->cnt) {
    if (set->trns[i]) return -2;
  } else {
    set->cnt = i + 1;
  }
  set->trns[i] = train;
  if (train->cnt > set->max) set->max = train->cnt;
  set->total += static_cast<size_t>(train->cnt);
  tns_dropcache(set);
  return 0;
}

void tns_sort(TrainSet* set, int dir) {
  for (int i = 0; i < set->cnt; ++i)
    if (Train* t = set->trns[i]) dbl_qsort(t->evts, static_cast<size_t>(t->cnt), dir);
}

void tns_filter(TrainSet* set, double begin, double end) {
  size_t total = 0;
  for (int i = 0; i < set->cnt; ++i)
    if (Train* t = set->trns[i]) total += static_cast<size_t>(trn_filter(t, begin, end));
  set->total = total;
  tns_dropcache(set);
}

void tns_dropcache(TrainSet* set) {
  set->tmin = kInf;
  set->tmax = -kInf;
  set->seqwidth = 0;
  std::free(set->points);
  set->points = nullptr;
}

int tns_recode(TrainSet* set, int dir) {
  ItemBase* base = set->base;
  const int items = static_cast<int>(base->idmap->cnt);
  for (int id = 0; id < items; ++id) {
    Item* item = static_cast<Item*>(base->idmap->ids[id]);
    const Train* t = id < set->cnt ? set->trns[id] : nullptr;
    item->frq = item->xfq = t ? t->cnt : (dir <= 0 ? -1 : INT_MAX);
  }
  const size_t slots = static_cast<size_t>(set->cnt > 0 ? set->cnt : 1);
  auto* trns = static_cast<Train**>(std::calloc(slots, sizeof(Train*)));
  auto* map =
      static_cast<int*>(std::malloc(static_cast<size_t>(items > 0 ? items : 1) * sizeof(int)));
  if (!trns || !map) {
    std::free(trns);
    std::free(map);
    return -1;
  }
  ib_recode(base, 0, -1, -1, dir, map);
  for (int i = 0; i < set->cnt; ++i) {
    Train* t = set->trns[i];
    if (!t) continue;
    const int id = i < items ? map[i] : -1;
    if (id < 0 || id >= set->cnt) {  // its item was removed: so are its events
      set->total -= static_cast<size_t>(t->cnt);
      std::free(t);
      continue;
    }
    t->item = id;
    trns[id] = t;
  }
  std::free(map);
  std::free(set->trns);
  set->trns = trns;
  set->size = set->cnt;  // the new array holds exactly cnt slots
  return 0;
}

double* tns_points(TrainSet* set) {
  if (set->points) return set->points;
  auto* p = static_cast<double*>(std::malloc((set->total + 1) * sizeof(double)));
  if (!p) return nullptr;
  double* out = p;
  for (int i = 0; i < set->cnt; ++i) {
    const Train* t = set->trns[i];
    if (!t) continue;
    std::memcpy(out, t->evts, static_cast<size_t>(t->cnt) * sizeof(double));
    out += t->cnt;
  }
  *out = kInf;
  set->points = p;
  return p;
}

// ---- train file reader ----

bool tns_reftimes = false;

// An infinite or undefined time would break the sorts and the sentinel, so
// only finite values count.
bool tns_time_ref(const char* text, size_t len, double* t) {
  if (len == 0) return false;
  char* end;
  *t = std::strtod(text, &end);
  return end == text + len && std::isfinite(*t);
}

// from_chars reads the plain decimal notation (digits, point, exponent, a
// leading minus) with the same correctly rounded value as strtod, and reads
// nothing that strtod would read otherwise. What it does not take whole (a
// plus sign, leading white space, hexadecimal, a value that underflows or
// overflows) goes to strtod, which then decides as it always did.
bool tns_time(const char* text, size_t len, double* t) {
  double v;
  const auto [end, ec] = std::from_chars(text, text + len, v);
  if (ec == std::errc() && end == text + len && len > 0) {
    *t = v;
    return std::isfinite(v);
  }
  return tns_time_ref(text, len, t);
}

namespace {

// Messages of the train set's reader, indexed by minus the code.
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
    "unkown random displacement function '%c'",         //  -9
    "unkown surrogate dat generation method '%c'",      // -10
    nullptr,                                            // -11
    nullptr,                                            // -12
    nullptr,                                            // -13
    nullptr,                                            // -14
    "no (frequent) items found",                        // -15
    "#item expected",                                   // -16
    nullptr,                                            // -17
    "#duplicate item '%s'",                             // -18
    nullptr,                                            // -19
    "#(floating point) number expected",                // -20
    nullptr,                                            // -21
    "#too many fields/columns",                         // -22
    "unknown error",                                    // -23
    nullptr,                                            // -24
    nullptr,                                            // -25
    nullptr,                                            // -26
    nullptr,                                            // -27
    nullptr,                                            // -28
    nullptr,                                            // -29
    nullptr,                                            // -30
    "#item name too long (more than 1024 characters)",  // -31
    nullptr,                                            // -32
    "#NUL byte in field",                               // -33
};

char msgbuf[2112];  // tns_errmsg without a caller buffer

// A train begins with room for one event and grows geometrically, so that
// many short trains cost little more than their events while a long one
// is reallocated only a logarithmic number of times.
constexpr int kFirstCapacity = 1;
constexpr int grown_train(int size) {
  return size <= (INT_MAX - 1) / 3 * 2 ? size + size / 2 + 1 : INT_MAX;
}

static_assert(TrdMaxField == 1024, "the message of TrnErrNameTooLong names the limit");

// The current field as an event time: 0, or the error of a field that is
// no number. A field cut at the reader's limit is none; a NUL byte, which
// no number holds, gets its own message.
int field_time(const TabRead* trd, double* t) {
  if (!trd->cut &&  // else the reader kept only a prefix of the number
      (tns_reftimes ? tns_time_ref(trd->field, trd->len, t) : tns_time(trd->field, trd->len, t)))
    return 0;
  return trd_hasnul(trd) ? TrnErrNulByte : TrnErrNumberExpected;
}

// The error of the current field as an item name, or 0. A cut name would
// merge with every name that shares its beginning, and one with a NUL byte
// with every name that shares the part before it.
int name_error(const TabRead* trd) {
  if (trd->cut) return TrnErrNameTooLong;
  if (trd_hasnul(trd)) return TrnErrNulByte;
  return trd->len == 0 ? TrnErrItemExpected : 0;
}

// Appends an event, growing a full train; false when memory is short.
bool append(Train** slot, double t) {
  Train* train = *slot;
  if (train->cnt >= train->size) {
    if (train->size == INT_MAX) return false;  // a count beyond int: no room
    Train* bigger = trn_resize(train, grown_train(train->size));
    if (!bigger) return false;
    *slot = train = bigger;
  }
  train->evts[train->cnt++] = t;
  train->evts[train->cnt] = kInf;
  return true;
}

struct Reader {
  TrainSet* set;
  TabRead* trd;
  ItemBase* base;

  // The identifier of the current field's name, adding it while new items
  // count as selected: -1 for a name that is not selected, -2 when memory is
  // short.
  int item(const char* name) const {
    const int id = idm_getid(base->idmap, name);
    if (id >= 0 || ib_getapp(base, -1) == AppNone) return id;
    const int added = ib_add(base, name);
    return added >= 0 ? added : -2;
  }

  // Stores one event of item i (pair layouts).
  int store(int i, double t) const {
    if (!reserve_slot(set, i)) return TrnErrNoMemory;
    Train*& slot = set->trns[i];
    if (!slot) {
      slot = trn_create(i, nullptr, kFirstCapacity);
      if (!slot) return TrnErrNoMemory;
    }
    if (i >= set->cnt) set->cnt = i + 1;
    return append(&slot, t) ? 0 : TrnErrNoMemory;
  }

  int item_time() const {
    for (;;) {
      int r = trd_read(trd);
      if (r == TrdEnd) return 0;
      if (r == TrdError) return TrnErrFileRead;
      if (int e = name_error(trd)) return e;
      const int id = item(trd->field);
      if (id == -2) return TrnErrNoMemory;
      if (r == TrdRecord) return TrnErrNumberExpected;
      r = trd_read(trd);  // the end of the input here leaves an empty time
      if (r == TrdError) return TrnErrFileRead;
      if (r == TrdField) return TrnErrFieldCount;
      double t;
      if (int e = field_time(trd, &t)) return e;
      if (id >= 0)
        if (int e = store(id, t)) return e;
    }
  }

  int time_item() const {
    for (;;) {
      int r = trd_read(trd);
      if (r == TrdEnd) return 0;
      if (r == TrdError) return TrnErrFileRead;
      double t;
      if (int e = field_time(trd, &t)) return e;
      if (r == TrdRecord) return TrnErrItemExpected;
      r = trd_read(trd);
      if (r == TrdError) return TrnErrFileRead;
      if (r == TrdField) return TrnErrFieldCount;
      if (int e = name_error(trd)) return e;
      const int id = item(trd->field);
      if (id == -2) return TrnErrNoMemory;
      if (id >= 0)
        if (int e = store(id, t)) return e;
    }
  }

  // One train per record. Unnamed trains are numbered by their record,
  // counting on from the slots in use when the read begins, so that the
  // numbers do not depend on which of them an item selection keeps.
  int trains(bool named) const {
    int number = set->cnt;
    for (;;) {
      int r = trd_read(trd);
      if (r == TrdEnd) return 1;
      if (r == TrdError) return TrnErrFileRead;
      char numbuf[16];
      const char* name = trd->field;
      if (named) {
        if (int e = name_error(trd)) return e;
      } else {
        std::snprintf(numbuf, sizeof numbuf, "%d", ++number);
        name = numbuf;
      }
      const int id = item(name);
      if (id == -2) return TrnErrNoMemory;
      if (id >= 0 && id < set->cnt && set->trns[id]) {
        if (!named) {  // the message quotes the name, not the time field
          std::snprintf(trd->field, sizeof trd->field, "%s", name);
          trd->len = std::strlen(trd->field);
        }
        return TrnErrDuplicateItem;
      }
      Train* train = nullptr;
      if (id >= 0 && !(train = trn_create(id, nullptr, kFirstCapacity))) return TrnErrNoMemory;
      const int e = times(named ? -1 : r, &train);
      if (e == 0 && train) {
        Train* shrunk = trn_resize(train, train->cnt);
        if (shrunk) train = shrunk;
        if (tns_add(set, train) == 0) continue;
        trn_delete(train);
        return TrnErrNoMemory;
      }
      trn_delete(train);
      if (e) return e;
    }
  }

  // Reads the time fields of a train record into *train (none: validated
  // only). first is the result of reading the first time field when it has
  // been read already, -1 when the record's next field is yet to come.
  int times(int first, Train** train) const {
    int r = first;
    if (r < 0) {
      if (trd->delim != TrdField) return 0;  // the name ended the record
      r = trd_read(trd);
    }
    for (;;) {
      if (r == TrdError) return TrnErrFileRead;
      if (r == TrdEnd) return TrnErrNumberExpected;  // after a field separator
      double t;
      if (trd->len == 0) {
        if (r != TrdRecord) return TrnErrNumberExpected;  // an empty last field is a line end
      } else {
        if (int e = field_time(trd, &t)) return e;
        if (*train && !append(train, t)) return TrnErrNoMemory;
      }
      if (r == TrdRecord) return 0;
      r = trd_read(trd);
    }
  }

  // Makes total, max and the capacities consistent, also after an error.
  void finish() const {
    set->total = 0;
    set->max = 0;
    for (int i = 0; i < set->cnt; ++i) {
      Train* t = set->trns[i];
      if (!t) continue;
      set->total += static_cast<size_t>(t->cnt);
      if (t->cnt > set->max) set->max = t->cnt;
      if (t->size != t->cnt)
        if (Train* shrunk = trn_resize(t, t->cnt)) set->trns[i] = shrunk;
    }
  }

  // Gives every item of the base a slot, an empty one where the item has no
  // events, so that an item of a selection counts as a train wherever the
  // selection lists it: the number of trains is then the same for the
  // selection in any order. 0, or the error of a slot array that cannot grow.
  int slot_every_item() const {
    const int items = static_cast<int>(base->idmap->cnt);
    if (items <= set->cnt) return 0;
    if (!reserve_slot(set, items - 1)) return TrnErrNoMemory;
    set->cnt = items;  // the slots beyond the old count are empty already
    return 0;
  }
};

}  // namespace

int tns_read(TrainSet* set, TabRead* trd, int mode) {
  set->err = 0;
  set->trd = trd;
  tns_dropcache(set);
  trd_skipbom(trd);
  const Reader rd{set, trd, set->base};
  int r;
  switch (mode) {
    case TrainReadNamed:
      r = rd.trains(true);
      break;
    case TrainReadUnnamed:
      r = rd.trains(false);
      break;
    case TrainReadTimeItem:
      r = rd.time_item();
      break;
    default:
      r = rd.item_time();
      break;
  }
  rd.finish();
  if (const int e = rd.slot_every_item(); e && r >= 0) r = e;
  return set->err = r;
}

const char* tns_errmsg(TrainSet* set, char* buf, size_t size) {
  if (!buf) {
    buf = msgbuf;
    size = sizeof msgbuf;
  }
  return fmt_errmsg(buf, size, kMessages, std::size(kMessages), set->err, set->trd);
}
