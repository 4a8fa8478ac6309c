// Fuzz target: the transaction record reader, plain and with item weights,
// under every combination of its mode flags and with random classes.
//
// Input: a flag byte (bits 0, 1, 2 and 4: the read mode; bit 3: an item
// base with weighted items; bit 5: class strings follow; bit 6: the stream
// reports a read error after a number of bytes, the next byte; bit 7: an
// item selection, ended by a NUL, is read first), a byte whose low three
// bits give the initial buffer size (0: the default), with bit 5 the
// record separators, field separators, blanks, comment characters and item
// weight separators, each ended by a NUL (an empty one keeps the default;
// by default ":" separates fields and item weights); then the transactions.
//
// Every record's result and message, every finished transaction and, at
// the end, the items with their statistics and the total weight are
// compared with the reading rules restated over the reader's fields.
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fuzz/reader_model.h"

namespace {

// A field with the character that ended it.
struct TaField {
  int r;
  std::string text;
  size_t rec, fld;
  int delim;
  int last;
};

struct Classes {
  ReaderClasses base;
  const char* weightseps = ":";
};

TabRead* open_trd(const Classes& c, const std::string& text, size_t errpos) {
  TabRead* trd = open_reader(c.base, text, errpos);
  trd_chars(trd, TrdWeightSep, c.weightseps);
  if (!c.base.fldseps) trd_chars(trd, TrdFieldSep | TrdAddChars, c.weightseps);
  return trd;
}

std::vector<TaField> fields_of(const Classes& c, const std::string& text, size_t errpos) {
  TabRead* trd = open_trd(c, text, errpos);
  std::vector<TaField> fs;
  for (;;) {
    const int r = trd_read(trd);
    fs.push_back({r, std::string(trd->field, trd->len), trd->rec, trd->fld, trd->delim, trd->last});
    if (r < 0) break;
  }
  trd_delete(trd, TrdCloseStream);
  return fs;
}

long long clamp(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v; }

struct Entry {
  int id;
  float wgt;
};

// The reading rules: what a sequence of ib_read calls must give.
struct TaModel {
  bool weighted = false;
  int mode = 0;
  std::vector<bool> weightsep;  // per byte value
  std::vector<std::string> names;
  std::map<std::string, int> ids;
  bool add_new = true;
  std::vector<long long> frq, xfq;
  long long wgt = 0, max = 0;
  // The last record: result, message, entries and weight.
  int result = 0;
  std::string message;
  std::vector<Entry> entries;
  int twgt = 1;

  static std::string name_of(const std::string& text) { return std::string(text.c_str()); }

  int fail(int code, const TaField& f) {
    result = code;
    if (code == -3) {
      message = std::string("read error on file ") + kStreamName;
      return code;
    }
    const char* text = "";
    switch (code) {
      case -16:
        text = "item expected";
        break;
      case -17:
        text = "invalid item weight %s";
        break;
      case -18:
        text = "duplicate item '%s'";
        break;
      case -20:
        text = "transaction weight expected";
        break;
      case -21:
        text = "invalid transaction weight %s";
        break;
      default:
        FUZZ_CHECK(false, "no message for code %d", code);
    }
    const size_t rec = f.delim == TrdRecord ? f.rec - 1 : f.rec;
    message =
        std::string(kStreamName) + ":" + std::to_string(rec) + "(" + std::to_string(f.fld) + "): ";
    for (const char* p = text; *p; ++p) {
      if (p[0] == '%' && p[1] == 's') {
        message += name_of(f.text);
        ++p;
      } else {
        message += *p;
      }
    }
    return code;
  }

  // A transaction weight: an int in strtol's notation, bare or in one of
  // the bracket pairs, nothing else in the field.
  static bool trans_weight(const std::string& s, int* w) {
    std::string inner = s;
    const char open = s.empty() ? 0 : s[0];
    const char close = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}' : 0;
    if (close) {
      if (s.size() < 2 || s.back() != close) return false;
      inner = s.substr(1, s.size() - 2);
    }
    if (inner.empty()) return false;
    char* end;
    errno = 0;
    const long long v = std::strtoll(inner.c_str(), &end, 0);
    if (end != inner.c_str() + inner.size() || end == inner.c_str()) return false;
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *w = static_cast<int>(v);
    return true;
  }

  static bool item_weight(const std::string& s, float* w) {
    if (s.empty()) return false;
    char* end;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return false;
    *w = v > FLT_MAX ? HUGE_VALF : v < -FLT_MAX ? -HUGE_VALF : static_cast<float>(v);
    return true;
  }

  int item(const std::string& name) {
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    if (!add_new) return -1;
    const int id = static_cast<int>(names.size());
    names.push_back(name);
    ids[name] = id;
    frq.push_back(0);
    xfq.push_back(0);
    return id;
  }

  bool has(int id) const {
    for (const Entry& e : entries)
      if (e.id == id) return true;
    return false;
  }

  // One ib_read over the fields from k on.
  int read(const std::vector<TaField>& fs, size_t& k) {
    entries.clear();
    twgt = 1;
    auto next = [&]() -> TaField {
      TaField f = fs[std::min(k++, fs.size() - 1)];
      return f;
    };
    bool begun = false;
    for (;;) {
      TaField f = next();
      if (f.r == TrdError) return fail(-3, f);
      if (f.r == TrdEnd) {
        if (!begun) {
          result = 1;
          message = "no error";
          return 1;
        }
        f.r = TrdRecord;  // an empty last field
      }
      begun = true;
      if (f.r == TrdRecord && (mode & TrmWeight)) {
        if (f.text.empty()) return fail(-20, f);
        if (!trans_weight(f.text, &twgt)) return fail(-21, f);
        break;
      }
      if (f.text.empty()) {
        if (f.r == TrdRecord) break;
        return fail(-16, f);
      }
      const bool has_weight = weighted && f.last >= 0 && weightsep[f.last];
      const int id = item(name_of(f.text));
      int r = f.r;
      if (id < 0) {
        if (has_weight) {
          const TaField w = next();
          if (w.r == TrdError) return fail(-3, w);
          r = w.r == TrdEnd ? TrdRecord : w.r;
        }
      } else {
        const bool dup = has(id);
        if (dup && (mode & TrmDupError)) return fail(-18, f);
        const bool add = !dup || (mode & TrmKeepDups);
        if (add) entries.push_back({id, 1.0f});
        if (has_weight) {
          const TaField w = next();
          if (w.r == TrdError) return fail(-3, w);
          r = w.r == TrdEnd ? TrdRecord : w.r;
          float x;
          if (!item_weight(w.text, &x)) return fail(-17, w);
          if (add) entries.back().wgt = x;
        }
      }
      if (r == TrdRecord) break;
    }
    if (mode & TrmTerminator) entries.push_back({0, 0.0f});
    const long long n = static_cast<long long>(entries.size());
    wgt = clamp(wgt + twgt);
    for (const Entry& e : entries) {
      if (e.id >= static_cast<int>(names.size())) continue;  // no item 0 yet
      frq[e.id] = clamp(frq[e.id] + twgt);
      xfq[e.id] = clamp(xfq[e.id] + twgt * n);
      if (frq[e.id] > max) max = frq[e.id];
    }
    result = 0;
    message = "no error";
    return 0;
  }

  void check_buffer(ItemBase* base) const {
    if (weighted) {
      const auto* t = static_cast<const WeightedTransaction*>(base->tbuf);
      FUZZ_CHECK(t->size == static_cast<int>(entries.size()), "size %d, expected %zu", t->size,
                 entries.size());
      FUZZ_CHECK(t->wgt == twgt, "weight %d, expected %d", t->wgt, twgt);
      for (int i = 0; i < t->size; ++i) {
        const WeightedItem& p = t->items[i];
        const Entry& e = entries[i];
        FUZZ_CHECK(p.id == e.id && (p.wgt == e.wgt || (std::isnan(p.wgt) && std::isnan(e.wgt))),
                   "pair %d is %d:%g, expected %d:%g", i, p.id, p.wgt, e.id, e.wgt);
      }
      FUZZ_CHECK(t->items[t->size].id == WTA_END.id && t->items[t->size].wgt == 0.0f,
                 "no end marker");
      return;
    }
    const auto* t = static_cast<const Transaction*>(base->tbuf);
    FUZZ_CHECK(t->size == static_cast<int>(entries.size()), "size %d, expected %zu", t->size,
               entries.size());
    FUZZ_CHECK(t->wgt == twgt, "weight %d, expected %d", t->wgt, twgt);
    for (int i = 0; i < t->size; ++i)
      FUZZ_CHECK(t->items[i] == entries[i].id, "item %d is %d, expected %d", i, t->items[i],
                 entries[i].id);
    FUZZ_CHECK(t->items[t->size] == TransactionEnd, "no end marker");
  }

  void check_items(ItemBase* base) const {
    FUZZ_CHECK(base->idmap->cnt == names.size(), "%zu items, expected %zu", base->idmap->cnt,
               names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      const auto* it = static_cast<const Item*>(base->idmap->ids[i]);
      FUZZ_CHECK(names[i] == ib_xname(base, static_cast<int>(i)), "item %zu is \"%s\"", i,
                 ib_xname(base, static_cast<int>(i)));
      FUZZ_CHECK(it->frq == frq[i] && it->xfq == xfq[i],
                 "item %zu: frq %d xfq %d, expected %lld %lld", i, it->frq, it->xfq, frq[i],
                 xfq[i]);
    }
    FUZZ_CHECK(base->wgt == wgt && base->max == max, "wgt %d max %d, expected %lld %lld", base->wgt,
               base->max, wgt, max);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int flags = in.byte();
  const int bufsize = in.byte() & 7;
  std::string strs[5];
  Classes classes;
  if (flags & 0x20) {
    for (std::string& s : strs) s = in.part(0, 32);
    const char** dst[5] = {&classes.base.recseps, &classes.base.fldseps, &classes.base.blanks,
                           &classes.base.comment, &classes.weightseps};
    for (int k = 0; k < 5; ++k)
      if (!strs[k].empty()) *dst[k] = strs[k].c_str();
  }
  const size_t errpos = (flags & 0x40) ? in.byte() : SIZE_MAX;
  const std::string selection = (flags & 0x80) ? in.part(0) : std::string();
  const std::string text = in.rest();

  const bool weighted = flags & 0x08;
  ItemBase* base = ib_create(weighted ? IbWeights : 0, bufsize);
  FUZZ_CHECK(base, "ib_create");
  TaModel model;
  model.weighted = weighted;
  model.mode = flags & 0x17;
  model.weightsep.assign(256, false);
  if (flags & 0x80) {
    TabRead* sel = open_reader(classes.base, selection, SIZE_MAX);
    const int r = ib_readsel(base, sel);
    trd_delete(sel, TrdCloseStream);
    if (r < 0) {
      ib_delete(base);
      return 0;
    }
    for (int i = 0; i < r; ++i) model.item(ib_xname(base, i));
    model.add_new = false;
  }

  TabRead* trd = open_trd(classes, text, errpos);
  for (int c = 0; c < 256; ++c) model.weightsep[c] = trd->cflags[c] & TrdWeightSep;
  const std::vector<TaField> fs = fields_of(classes, text, errpos);
  size_t k = 0;
  const size_t small = 1 + (size % 61);
  for (;;) {
    const int r = ib_read(base, trd, model.mode);
    const int want = model.read(fs, k);
    FUZZ_CHECK(r == want && base->err == r, "ib_read gave %d (err %d), expected %d", r, base->err,
               want);
    check_message([&](char* b, size_t sz) { return ib_errmsg(base, b, sz); }, model.message, small);
    if (r != 0) break;
    model.check_buffer(base);
  }
  model.check_items(base);
  trd_delete(trd, TrdCloseStream);
  ib_delete(base);
  return 0;
}
