// Item set reporter: record, set-up, output files, the current pattern and
// reporting. Invariants of the record: see report.h.
//
// Reporting is on the search's inner path: the line buffer keeps the text of
// the pattern's prefix, so a line costs only its new items; perfect
// extensions are expanded by recursion without copying, and only counted
// by binomial coefficients when there is no output file.
#include "engine/report.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "data/tract.h"
#include "engine/clomax.h"
#include "engine/patspec.h"
#include "foundation/arrays.h"
#include "foundation/symtab.h"

namespace {

constexpr size_t kBufSize = 65536;       // output buffer
constexpr size_t kGenBuckets = 1048575;  // initial buckets of the generator table
constexpr int kMark = INT_MIN;           // bit 31 of pxpp: item used by the pattern

constexpr const char* kInfoAll = " (%a)";
constexpr const char* kInfoSupp = " (%d)";

// Number of items named at creation; recovered from the int block layout
// (iset begins at entry n + 1 + size).
int item_count(const ItemSetReporter* r) {
  return static_cast<int>(r->iset - r->pxpp) - 1 - r->size;
}

size_t sat_add(size_t a, size_t b) {
  size_t s;
  return __builtin_add_overflow(a, b, &s) ? SIZE_MAX : s;
}

int fast_state(const ItemSetReporter* r) {
  if (r->bdr || r->evalfn || r->repofn || r->tidfile) return 0;
  if (!r->file) return -1;
  const bool plain_info =
      std::strcmp(r->info, kInfoAll) == 0 || std::strcmp(r->info, kInfoSupp) == 0;
  return (r->zmin <= 1 && r->zmax == INT_MAX && plain_info && r->hdr[0] == '\0' &&
          std::strcmp(r->sep, " ") == 0)
             ? 1
             : 0;
}

// Writes the buffered bytes and closes the stream (standard streams are only
// flushed). The stream's error state combined with the close result.
int close_stream(FILE*& file, char* buf, char*& next) {
  if (!file) return 0;
  if (next > buf) std::fwrite(buf, 1, static_cast<size_t>(next - buf), file);
  next = buf;
  const int err = std::ferror(file);
  const int rc = (file == stdout || file == stderr) ? std::fflush(file) : std::fclose(file);
  file = nullptr;
  return err | rc;
}

// Name of item i as the item base stores it.
const char* stored_name(const ItemBase* base, int i) { return st_name(base->idmap->ids[i]); }

// Frees everything the record owns except the output streams and buffers.
void free_parts(ItemSetReporter* r) {
  std::free(r->out);
  cm_delete(r->filter);
  if (r->gentab) st_delete(r->gentab);
  psp_delete(r->pspec);
  std::free(r->str);
  std::free(r->bdr);
  if (r->pxpp) {
    const int n = item_count(r);
    for (int i = 0; i < n && r->inames[i]; i++)
      if (r->inames[i] != stored_name(r->base, i)) std::free(const_cast<char*>(r->inames[i]));
  }
  std::free(r->ints);
  std::free(r->stats);
  std::free(r->wgts);
  std::free(r->supps);
  std::free(r->keys);
  std::free(r->pxpp);
}

// --- generator table keys: a count followed by that many items ---

size_t is_hash(const void* key, int) {
  const int* k = static_cast<const int*>(key);
  uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(k[0]));
  for (int i = 1; i <= k[0]; i++) h = h * 251 + static_cast<uint64_t>(static_cast<int64_t>(k[i]));
  return h;
}

int is_cmp(const void* a, const void* b, void*) {
  const int* x = static_cast<const int*>(a);
  const int* y = static_cast<const int*>(b);
  if (x[0] != y[0]) return 1;
  return std::memcmp(x + 1, y + 1, static_cast<size_t>(x[0]) * sizeof(int)) != 0;
}

// The generator test for adding item x with support s: the extended
// pattern is a generator when every subset with one item less is a
// generator of higher support. 1 (key stored), 0 no generator, -1 memory.
int gen_test(ItemSetReporter* r, int x, int s) {
  const int k = r->cnt;
  // The subset without x is the current pattern itself, which the key
  // lookups below skip: an equal support makes x a perfect extension, and
  // the extended pattern no generator. (The empty pattern's support is a
  // base value, not a count, so it is not compared.)
  if (k > 0 && s == r->supps[k]) return 0;
  int* key = r->keys;
  int* items = key + 1;
  std::memcpy(items, r->iset, static_cast<size_t>(k) * sizeof(int));
  items[k] = x;
  if (r->mode & ReportModeSortKeys) int_qsort(items, static_cast<size_t>(k) + 1, r->dir);
  if (k > 0) {
    // items[0..k-1] is always the key without one position: rotating the
    // left-out item down keeps the others in their relative order.
    key[0] = k;
    int left_out = items[k];
    for (int i = k;;) {
      if (left_out != x) {
        const auto* supp = static_cast<const int*>(st_lookup(r->gentab, key, 0));
        if (!supp || *supp == s) return 0;
      }
      if (--i < 0) break;
      std::swap(left_out, items[i]);
    }
    std::memmove(items + 1, items, static_cast<size_t>(k) * sizeof(int));
    items[0] = left_out;
  }
  key[0] = k + 1;
  void* data =
      st_insert(r->gentab, key, 0, (static_cast<size_t>(k) + 2) * sizeof(int), sizeof(int));
  if (!data) return -1;
  if (data != SymExists) *static_cast<int*>(data) = s;
  return 1;
}

// Adds an item to the current pattern; wgt (if given) is the weight of the
// extended pattern, veto selects the filtering add.
int add_item(ItemSetReporter* r, int item, int supp, const double* wgt, bool veto) {
  if (static_cast<unsigned>(item) >= static_cast<unsigned>(item_count(r)) || r->cnt >= r->size)
    return -1;
  // The line buffer holds every name once unless patterns may repeat items:
  // a member or perfect extension added again would write past it.
  if (!(r->mode & ReportModeSequences) && (r->pxpp[item] & kMark)) return -1;
  if (r->filter) {
    const int rc = veto ? cm_add(r->filter, item, supp) : cm_addnc(r->filter, item);
    if (rc <= 0) return rc;
  } else if (veto && r->gentab) {
    const int rc = gen_test(r, item, supp);
    if (rc <= 0) return rc;
  }
  r->pxpp[item] |= kMark;
  r->iset[r->cnt++] = item;
  r->supps[r->cnt] = supp;
  r->pxpp[r->cnt] &= kMark;
  if (wgt) r->wgts[r->cnt] = *wgt;
  return 1;
}

// Counts one pattern of size z and support s: 0, or -1 when the spectrum
// count fails.
int count(ItemSetReporter* r, int z, int s) {
  r->stats[z]++;
  r->repcnt++;
  return r->pspec ? psp_incfrq(r->pspec, z, s, 1) : 0;
}

// Brings the line text up to the current pattern.
void extend_line(ItemSetReporter* r) {
  char* p = r->pos[r->pfx];
  while (r->pfx < r->cnt) {
    if (r->pfx > 0)
      for (const char* s = r->sep; *s;) *p++ = *s++;
    for (const char* s = r->inames[r->iset[r->pfx]]; *s;) *p++ = *s++;
    r->pos[++r->pfx] = p;
  }
}

// The transaction-id line of the current pattern: the borrowed ids, or for
// an id count of 0 the transactions whose occurrence count is high enough.
// Numbers are one-based.
void tid_line(ItemSetReporter* r) {
  const size_t seplen = std::strlen(r->sep);
  bool first = true;
  auto number = [&](long long num) {
    if (!first) {
      if (static_cast<size_t>(r->tidend - r->tidnxt) > seplen) {
        for (const char* s = r->sep; *s;) *r->tidnxt++ = *s++;
      } else {
        isr_tidputsn(r, r->sep, seplen);
      }
    }
    first = false;
    isr_tidout(r, num);
  };
  if (r->tidcnt > 0) {
    for (int i = 0; i < r->tidcnt; i++) number(r->tids[i] + 1LL);
  } else if (r->tidcnt < 0) {
    for (long long i = -static_cast<long long>(r->tidcnt) - 1; i >= 0; i--)
      number(r->tids[i] + 1LL);
  } else if (r->occs) {
    const long long need = static_cast<long long>(r->cnt) - r->miscnt;
    for (int t = 0; t < r->tracnt; t++) {
      if (r->occs[t] < need) continue;
      number(t + 1LL);
      if (r->miscnt > 0) {
        isr_tidputc(r, ':');
        isr_tidout(r, r->occs[t]);
      }
    }
  }
  isr_tidputc(r, '\n');
}

// Writes the current pattern: border, evaluation, counts, repository
// function, then the line (and its transaction ids).
void output(ItemSetReporter* r) {
  const int s = r->supps[r->cnt];
  if (r->bdr && r->cnt < r->bdrcnt && s < r->bdr[r->cnt]) return;
  if (r->evalfn) {
    r->eval = r->evalfn(r, r->evaldat);
    if (r->evalthh > r->eval * r->evaldir) return;
  }
  count(r, r->cnt, s);
  if (r->repofn) r->repofn(r, r->repodat);
  if (!r->file) return;
  extend_line(r);
  isr_putsn(r, r->out, static_cast<size_t>(r->pos[r->cnt] - r->out));
  isr_sinfo(r, s, r->wgts[r->cnt], r->eval);
  isr_putc(r, '\n');
  if (r->tidfile && r->tids) tid_line(r);
}

// Reports the current pattern with every subset of the perfect extensions
// pexs[0..j-1]; supersets come before their subsets.
void expand(ItemSetReporter* r, int j) {
  for (int i = j - 1; i >= 0; i--) {
    r->iset[r->cnt++] = r->pexs[i];
    if (i + r->cnt >= r->zmin && r->cnt <= r->zmax) expand(r, i);
    r->pfx = std::min(r->pfx, --r->cnt);
  }
  if (r->cnt >= r->zmin) output(r);
}

// The fast path of expand: no filters apply and the information text is the
// support, formatted once into finfo.
void fastout(ItemSetReporter* r, int j, int s) {
  const bool own = r->cnt >= r->zmin;  // only the empty pattern can fail
  if (own) count(r, r->cnt, s);
  extend_line(r);
  char* const e = r->pos[r->cnt];
  for (int i = j - 1; i >= 0; i--) {
    r->iset[r->cnt++] = r->pexs[i];
    fastout(r, i, s);
    r->pfx = --r->cnt;
  }
  if (!own) return;
  isr_putsn(r, r->out, static_cast<size_t>(e - r->out));
  isr_putsn(r, r->finfo, static_cast<size_t>(r->finfolen));
}

// Reports the pattern once with all its n perfect extensions.
int report_whole(ItemSetReporter* r, int n, int s) {
  if (r->cnt + n > r->zmax) return 0;
  r->supps[r->cnt + n] = s;
  r->wgts[r->cnt + n] = r->wgts[r->cnt];
  for (int i = 0; i < n; i++) r->iset[r->cnt + i] = r->pexs[n - 1 - i];
  r->cnt += n;
  if (r->fast > 0) {
    count(r, r->cnt, s);
    extend_line(r);
    isr_putsn(r, r->out, static_cast<size_t>(r->pos[r->cnt] - r->out));
    isr_putsn(r, r->finfo, static_cast<size_t>(r->finfolen));
  } else {
    output(r);
  }
  r->cnt -= n;
  r->pfx = std::min(r->pfx, r->cnt);  // the perfect extensions' text is stale now
  return 0;
}

// C(n, k) for 0 <= k <= n, SIZE_MAX when it does not fit.
size_t binomial(int n, int k) {
  k = std::min(k, n - k);
  unsigned __int128 c = 1;
  for (int i = 1; i <= k; i++) {
    c = c * static_cast<unsigned>(n - i + 1) / static_cast<unsigned>(i);
    if (c > SIZE_MAX) return SIZE_MAX;
  }
  return static_cast<size_t>(c);
}

// Counts the pattern and the expansions of its n perfect extensions
// without building them. C(n, k) is exact while it fits into 64 bits (the
// products are taken in 128 bits); larger counts and sums saturate.
int count_only(ItemSetReporter* r, int n, int s) {
  if (r->mode & ReportModeNoExpand) {
    if (r->cnt + n > r->zmax) return 0;
    return count(r, r->cnt + n, s);
  }
  size_t c = 1;  // C(n, k)
  bool exact = true;
  size_t total = 0;
  for (int k = 0; k <= n; k++) {
    const int z = r->cnt + k;
    if (z > r->zmax) break;
    if (k > 0) {
      if (exact) {
        const unsigned __int128 next = static_cast<unsigned __int128>(c) *
                                       static_cast<unsigned>(n - k + 1) / static_cast<unsigned>(k);
        exact = next <= SIZE_MAX;
        c = exact ? static_cast<size_t>(next) : SIZE_MAX;
      } else if (2 * k >= n) {
        // Past the middle the coefficients fall again and may fit.
        c = binomial(n, k);
        exact = c != SIZE_MAX;
      }
    }
    if (z < r->zmin) continue;
    r->stats[z] = sat_add(r->stats[z], c);
    total = sat_add(total, c);
    if (r->pspec && psp_incfrq(r->pspec, z, s, c) < 0) return -1;
  }
  r->repcnt = sat_add(r->repcnt, total);
  return 0;
}

}  // namespace

// --- record, set-up and output files ---

ItemSetReporter* isr_createx(ItemBase* base, int size) {
  const int n = static_cast<int>(base->idmap->cnt);
  size = std::max(size, n);
  const size_t room = static_cast<size_t>(size) + 1;
  // pos and the names live behind the record; the names from n on stay none.
  void* mem = std::calloc(1, sizeof(ItemSetReporter) + 2 * room * sizeof(char*));
  if (!mem) return nullptr;
  auto* r = new (mem) ItemSetReporter{};
  r->pos = reinterpret_cast<char**>(r + 1);
  r->inames = const_cast<const char**>(r->pos + room);
  r->base = base;
  r->size = size;
  r->pxpp = static_cast<int*>(std::calloc(3 * static_cast<size_t>(size) + 2, sizeof(int)));
  r->supps = static_cast<int*>(std::calloc(room, sizeof(int)));
  r->keys = static_cast<int*>(std::calloc(room, sizeof(int)));
  r->wgts = static_cast<double*>(std::calloc(room + static_cast<size_t>(n), sizeof(double)));
  r->stats = static_cast<size_t*>(std::calloc(room, sizeof(size_t)));
  if (!r->pxpp || !r->supps || !r->keys || !r->wgts || !r->stats) {
    std::free(r->pxpp);
    r->pxpp = nullptr;  // no names to free yet
    free_parts(r);
    std::free(r);
    return nullptr;
  }
  r->zmin = 1;
  r->zmax = r->xmax = INT_MAX;
  r->smin = 1;
  r->smax = INT_MAX;
  r->iset = r->pexs = r->pxpp + n + 1 + size;
  r->ldps = r->wgts + room;
  r->sto = INT_MAX;
  r->evaldir = 1;
  r->hdr = "";
  r->sep = " ";
  r->imp = " <- ";
  r->iwf = ":%w";
  r->info = kInfoAll;
  r->imax = -1;
  r->fast = -1;

  r->supps[0] = base->wgt;
  r->wgts[0] = base->wgt;
  const double b = base->wgt > 0 ? std::log2(base->wgt) : 0.0;
  for (int i = 0; i < n; i++) {
    const int frq = static_cast<const Item*>(base->idmap->ids[i])->frq;
    r->ldps[i] = frq > 0 ? std::log2(frq) - b : 0.0;
  }
  for (int i = 0; i < n; i++) {
    // A name formatted into a buffer of the item base (integer and object
    // names) is overwritten by the next call: keep a copy of it.
    const char* name = ib_xname(base, i);
    if (name && name != stored_name(base, i)) name = strdup(name);
    if (!name) {
      isr_delete(r, IsrKeepBase);
      return nullptr;
    }
    r->inames[i] = name;
    const size_t len = std::strlen(name);
    r->nsum += len;
    r->nmax = std::max(r->nmax, len);
  }
  return r;
}

int isr_delete(ItemSetReporter* r, int delbase) {
  if (!r) return 0;
  free_parts(r);
  if (delbase) ib_delete(r->base);
  const int rc = close_stream(r->file, r->buf, r->next);
  const int rt = close_stream(r->tidfile, r->tidbuf, r->tidnxt);
  std::free(r->buf);
  std::free(r->tidbuf);
  std::free(r);
  return rc ? rc : rt;
}

int isr_settarg(ItemSetReporter* r, int target, int mode, int dir) {
  if (target & 8) {
    target = 8;
  } else if (target & ReportTargetGenerators) {
    target = ReportTargetGenerators;
  } else if (target & ReportTargetMaximal) {
    target = ReportTargetMaximal;
    mode |= ReportModeNoExpand;
  } else if (target & ReportTargetClosed) {
    target = ReportTargetClosed;
    mode |= ReportModeNoExpand;
  } else {
    target = ReportTargetAll;
  }
  r->target = target;
  r->mode = mode;
  cm_delete(r->filter);
  r->filter = nullptr;
  if (r->gentab) st_delete(r->gentab);
  r->gentab = nullptr;
  if (target >= ReportTargetClosed && target <= ReportTargetGenerators &&
      !(mode & ReportModeNoFilter)) {
    if (target == ReportTargetGenerators) {
      r->gentab = st_create(kGenBuckets, 0, is_hash, is_cmp, nullptr, nullptr);
      if (!r->gentab) return -1;
    } else {
      r->filter = cm_create(dir, item_count(r));
      if (!r->filter) return -1;
    }
    r->sto = (target == ReportTargetMaximal) ? 0 : INT_MAX;
    r->dir = dir < 0 ? -1 : +1;
  }
  r->fast = fast_state(r);
  return 0;
}

void isr_setsupp(ItemSetReporter* r, int smin, int smax) {
  r->smin = smin;
  r->smax = smax;
}

void isr_setsize(ItemSetReporter* r, int zmin, int zmax) {
  r->zmin = zmin;
  r->zmax = zmax;
  r->fast = fast_state(r);
}

int isr_setbdr(ItemSetReporter* r, int size, int supp) {
  // A size no pattern of this reporter can have needs no entry; ignoring it
  // keeps huge sizes from allocating gigabytes.
  if (size < 0 || size > r->size || size == INT_MAX) return supp;
  if (size >= r->bdrsize) {
    int64_t cap = r->bdrsize;
    cap += (cap <= 32) ? 32 : cap / 2;
    cap = std::min<int64_t>(std::max<int64_t>(cap, int64_t{size} + 1), INT_MAX);
    auto* bdr = static_cast<int*>(std::realloc(r->bdr, static_cast<size_t>(cap) * sizeof(int)));
    if (!bdr) return -1;
    std::fill(bdr + r->bdrsize, bdr + cap, 0);
    r->bdr = bdr;
    r->bdrsize = static_cast<int>(cap);
  }
  r->bdrcnt = std::max(r->bdrcnt, size + 1);
  r->bdr[size] = supp;
  r->fast = fast_state(r);
  return supp;
}

void isr_clrbdr(ItemSetReporter* r) {
  std::free(r->bdr);
  r->bdr = nullptr;
  r->bdrcnt = r->bdrsize = 0;
  r->fast = fast_state(r);
}

int isr_setfmtx(ItemSetReporter* r, int scan, const char* hdr, const char* sep, const char* imp,
                const char* info, const char* iwf) {
  const char* parts[] = {hdr, sep, imp, info, iwf};
  size_t total = 0;
  for (const char*& s : parts) {
    if (!s) s = "";
    total += std::strlen(s) + 1;
  }
  char* str = static_cast<char*>(std::malloc(total));
  if (!str) return -1;
  const char* copies[5];
  char* p = str;
  for (int i = 0; i < 5; i++) {
    const size_t len = std::strlen(parts[i]) + 1;
    std::memcpy(p, parts[i], len);
    copies[i] = p;
    p += len;
  }
  std::free(r->str);
  r->str = str;
  r->scan = scan;
  r->hdr = copies[0];
  r->sep = copies[1];
  r->imp = copies[2];
  r->info = copies[3];
  r->iwf = copies[4];
  r->fast = fast_state(r);
  return 0;
}

void isr_seteval(ItemSetReporter* r, ReportEvalFunc fn, void* data, int dir, double thresh) {
  r->evalfn = fn;
  r->evaldat = data;
  r->evaldir = dir < 0 ? -1 : +1;
  r->evalthh = dir < 0 ? -thresh : thresh;
  r->fast = fast_state(r);
}

void isr_setrepo(ItemSetReporter* r, ReportRepoFunc fn, void* data) {
  r->repofn = fn;
  r->repodat = data;
  r->fast = fast_state(r);
}

void isr_setrule(ItemSetReporter* r, ReportRuleFunc fn, void* data) {
  r->rulefn = fn;
  r->ruledat = data;
}

int isr_prefmt(ItemSetReporter* r, int lo, int hi) {
  std::free(r->ints);
  r->ints = nullptr;
  if (hi < 0) return 0;
  lo = std::max(lo, 0);
  if (lo > hi) return 0;
  r->imin = lo;
  r->imax = hi;
  const size_t cnt = static_cast<size_t>(hi - lo) + 1;
  // Exact size of the texts: digits plus a terminator each.
  size_t chars = 0;
  int64_t first = lo;
  for (int64_t width = 1, bound = 10; first <= hi; width++, bound *= 10) {
    if (first >= bound) continue;
    const int64_t last = std::min<int64_t>(hi, bound - 1);
    chars += static_cast<size_t>(last - first + 1) * static_cast<size_t>(width + 1);
    first = last + 1;
  }
  void* block = std::malloc(cnt * sizeof(char*) + chars);
  if (!block) return -1;
  auto** texts = static_cast<char**>(block);
  char* p = reinterpret_cast<char*>(texts + cnt);
  // A decimal counter: start from the text of lo, then add one digit-wise.
  char digits[16];
  int len = std::snprintf(digits, sizeof digits, "%d", lo);
  for (size_t i = 0; i < cnt; i++) {
    texts[i] = p;
    std::memcpy(p, digits, static_cast<size_t>(len) + 1);
    p += len + 1;
    int k = len - 1;
    while (k >= 0 && digits[k] == '9') digits[k--] = '0';
    if (k >= 0) {
      digits[k]++;
    } else {
      std::memmove(digits + 1, digits, static_cast<size_t>(len) + 1);
      digits[0] = '1';
      len++;
    }
  }
  r->ints = texts;
  return 0;
}

int isr_open(ItemSetReporter* r, FILE* file, const char* name) {
  if (!r->buf) {
    r->buf = static_cast<char*>(std::malloc(kBufSize));
    if (!r->buf) return -1;
    r->next = r->buf;
    r->end = r->buf + kBufSize;
  }
  if (file) {
    r->name = name;
  } else if (!name) {
    r->name = "<null>";
  } else if (!*name) {
    file = stdout;
    r->name = "<stdout>";
  } else {
    r->name = name;
    file = std::fopen(name, "w");
    if (!file) return -2;
  }
  r->file = file;
  r->fast = fast_state(r);
  return 0;
}

int isr_close(ItemSetReporter* r) {
  if (!r->file) return 0;
  const int rc = close_stream(r->file, r->buf, r->next);
  r->fast = fast_state(r);
  return rc;
}

int isr_tidopen(ItemSetReporter* r, FILE* file, const char* name) {
  if (!r->tidbuf) {
    r->tidbuf = static_cast<char*>(std::malloc(kBufSize));
    if (!r->tidbuf) return -1;
    r->tidnxt = r->tidbuf;
    r->tidend = r->tidbuf + kBufSize;
  }
  if (file) {
    r->tidname = name               ? name
                 : (file == stdout) ? "<stdout>"
                 : (file == stderr) ? "<stderr>"
                                    : "<unknown>";
  } else if (!name) {
    r->tidname = "<null>";
  } else if (!*name) {
    file = stdout;
    r->tidname = "<stdout>";
  } else {
    r->tidname = name;
    file = std::fopen(name, "w");
    if (!file) return -2;
  }
  r->tidfile = file;
  r->fast = fast_state(r);
  return 0;
}

int isr_tidclose(ItemSetReporter* r) {
  if (!r->tidfile) return 0;
  const int rc = close_stream(r->tidfile, r->tidbuf, r->tidnxt);
  r->fast = fast_state(r);
  return rc;
}

void isr_tidcfg(ItemSetReporter* r, int tracnt, int miscnt) {
  r->tracnt = tracnt;
  r->miscnt = miscnt;
}

int isr_setup(ItemSetReporter* r) {
  const size_t hdrlen = std::strlen(r->hdr);
  const size_t names =
      (r->mode & ReportModeSequences) ? static_cast<size_t>(r->size) * r->nmax : r->nsum;
  const size_t seps = std::strlen(r->sep) * static_cast<size_t>(std::max(r->size - 1, 0));
  char* out = static_cast<char*>(std::malloc(hdrlen + names + seps + 1));
  if (!out) return -1;
  std::free(r->out);
  r->out = out;
  std::memcpy(r->out, r->hdr, hdrlen + 1);
  r->cnt = 0;
  r->pfx = 0;
  r->pos[0] = r->out + hdrlen;
  const bool clomax = r->target == ReportTargetClosed || r->target == ReportTargetMaximal;
  r->xmax = (clomax && r->zmax < INT_MAX) ? r->zmax + 1 : r->zmax;
  r->fast = fast_state(r);
  return 0;
}

// --- current pattern and reporting ---

int isr_add(ItemSetReporter* r, int item, int supp) {
  return add_item(r, item, supp, nullptr, true);
}

int isr_addnc(ItemSetReporter* r, int item, int supp) {
  return add_item(r, item, supp, nullptr, false);
}

int isr_addwgt(ItemSetReporter* r, int item, int supp, double wgt) {
  return add_item(r, item, supp, &wgt, true);
}

int isr_addncw(ItemSetReporter* r, int item, int supp, double wgt) {
  return add_item(r, item, supp, &wgt, false);
}

int isr_addpex(ItemSetReporter* r, int item) {
  if (static_cast<unsigned>(item) >= static_cast<unsigned>(item_count(r)) ||
      (r->pxpp[item] & kMark) || r->target == ReportTargetGenerators)
    return -1;
  r->pxpp[item] |= kMark;
  *--r->pexs = item;
  r->pxpp[r->cnt]++;
  return 0;
}

void isr_addpexpk(ItemSetReporter* r, int items) {
  for (int i = 0; i < 31; i++)
    if (items & (1 << i)) isr_addpex(r, i);
}

void isr_remove(ItemSetReporter* r, int n) {
  if (r->filter) cm_remove(r->filter, n);
  for (; n > 0 && r->cnt > 0; n--) {
    for (int k = r->pxpp[r->cnt] & ~kMark; k > 0; k--) r->pxpp[*r->pexs++] &= ~kMark;
    r->pxpp[r->cnt] &= kMark;
    r->pxpp[r->iset[--r->cnt]] &= ~kMark;
  }
  r->pfx = std::min(r->pfx, r->cnt);
}

int isr_report(ItemSetReporter* r) {
  const int n = static_cast<int>(r->iset - r->pexs);
  const int s = r->supps[r->cnt];
  if (r->filter) {
    const int m = cm_supp(r->filter);
    if (s <= m || r->sto <= m) return 0;
    // Stored before the tests below, so that smaller patterns are judged
    // against every frequent superset, reported or not.
    const int* list = r->iset;
    if (n > 0) {
      std::memcpy(r->keys, r->pexs, static_cast<size_t>(r->cnt + n) * sizeof(int));
      int_qsort(r->keys, static_cast<size_t>(r->cnt + n), r->dir);
      list = r->keys;
    }
    if (cm_update(r->filter, list, r->cnt + n, s) < 0) return -1;
  }
  if (s < r->smin || s > r->smax) return 0;
  if (r->cnt > r->zmax || r->cnt + n < r->zmin) return 0;
  if (r->fast < 0) return count_only(r, n, s);
  if (r->fast > 0) {
    char* p = r->finfo;
    *p++ = ' ';
    *p++ = '(';
    p = std::to_chars(p, r->finfo + sizeof r->finfo, s).ptr;
    *p++ = ')';
    *p++ = '\n';
    r->finfolen = static_cast<int>(p - r->finfo);
    if (r->mode & ReportModeNoExpand) return report_whole(r, n, s);
    fastout(r, n, s);
  } else {
    if (r->mode & ReportModeNoExpand) return report_whole(r, n, s);
    for (int i = 1; i <= n; i++) {
      r->supps[r->cnt + i] = s;
      r->wgts[r->cnt + i] = r->wgts[r->cnt];
    }
    expand(r, n);
  }
  return (r->pspec && r->pspec->err) ? -1 : 0;
}

int isr_reportv(ItemSetReporter* r, double value) {
  r->eval = value;
  return isr_report(r);
}

int isr_reportx(ItemSetReporter* r, const int* tids, int cnt) {
  // No occurrence counts: an empty id list gives an empty line, never one
  // from counts an earlier call lent.
  r->occs = nullptr;
  r->tids = tids;
  r->tidcnt = cnt;
  const int rc = isr_report(r);
  r->tids = nullptr;
  return rc;
}

int isr_reporto(ItemSetReporter* r, const int* occs, int) {
  static constexpr int kOccurrences = 0;  // marks the line as an occurrence line
  r->occs = occs;
  r->tids = &kOccurrences;
  r->tidcnt = 0;
  const int rc = isr_report(r);
  r->occs = nullptr;
  r->tids = nullptr;
  return rc;
}

namespace {

// Steps shared by the explicit-pattern reporters: the tests and the counts.
// 1 to go on, 0 rejected, -1 when the spectrum count fails.
int iset_count(ItemSetReporter* r, const int* items, int n, int s) {
  // A pattern beyond the room, or with an item the reporter does not know,
  // has no statistics cell or name to write.
  if (n > r->size || n < 0) return 0;
  for (int k = 0; k < n; k++)
    if (static_cast<unsigned>(items[k]) >= static_cast<unsigned>(item_count(r))) return 0;
  if (s < r->smin || s > r->smax || n < r->zmin || n > r->zmax) return 0;
  if (r->bdr && (n >= r->bdrcnt || r->bdr[n] > s)) return 0;
  r->stats[n]++;
  r->repcnt++;
  if (r->pspec && psp_incfrq(r->pspec, n, s, 1) < 0) return -1;
  return 1;
}

void put_str(ItemSetReporter* r, const char* s) { isr_putsn(r, s, std::strlen(s)); }

// The information text of an explicit pattern of n items, then the line end.
void iset_info(ItemSetReporter* r, int n, int s, double w, double e) {
  const int cnt = r->cnt;
  r->cnt = n;  // so that "%i" gives the pattern's size
  isr_sinfo(r, s, w, e);
  r->cnt = cnt;
  isr_putc(r, '\n');
}

}  // namespace

int isr_iset(ItemSetReporter* r, const int* items, int n, int supp, double wgt, double eval) {
  const int rc = iset_count(r, items, n, supp);
  if (rc <= 0) return rc;
  if (r->repofn) {
    isr_remove(r, r->cnt);
    for (int k = 0; k < n; k++) isr_addwgt(r, items[k], supp, wgt);
    r->repofn(r, r->repodat);
  }
  if (!r->file) return 0;
  put_str(r, r->hdr);
  for (int k = 0; k < n; k++) {
    if (k > 0) put_str(r, r->sep);
    put_str(r, r->inames[items[k]]);
  }
  iset_info(r, n, supp, wgt, eval);
  return 0;
}

int isr_isetx(ItemSetReporter* r, const int* items, int n, const double* iwgts, int supp,
              double wgt, double eval) {
  const int rc = iset_count(r, items, n, supp);
  if (rc <= 0) return rc;
  if (!r->file) return 0;
  put_str(r, r->hdr);
  for (int k = 0; k < n; k++) {
    if (k > 0) put_str(r, r->sep);
    put_str(r, r->inames[items[k]]);
    isr_wgtout(r, supp, iwgts[k]);
  }
  iset_info(r, n, supp, wgt, eval);
  return 0;
}

void isr_prstats(const ItemSetReporter* r, FILE* out, int lo) {
  std::fprintf(out, "all: %zu\n", r->repcnt);
  int top = r->size;
  while (top >= 0 && r->stats[top] == 0) top--;
  for (int z = std::max(lo, 0); z <= top; z++) std::fprintf(out, "%3d: %zu\n", z, r->stats[z]);
}

int isr_addpsp(ItemSetReporter* r, PatSpec* p) {
  if (r->pspec) return 1;
  if (!p) {
    p = psp_create(r->zmin, r->zmax, r->smin, r->smax);
    if (!p) return -1;
  }
  r->pspec = p;
  return 0;
}

PatSpec* isr_rempsp(ItemSetReporter* r, int del) {
  PatSpec* p = r->pspec;
  r->pspec = nullptr;
  if (del) {
    psp_delete(p);
    return nullptr;
  }
  return p;
}
