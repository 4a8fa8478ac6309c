// The reading rules of the item selection and the train file, restated
// over the fields of a table reader, for the fuzz targets of both readers.
//
// A Model reads the same text as the code under test, field by field with
// a reader of its own (the fields themselves are checked by the table
// reader's target), and keeps what the reads should leave: the item names
// in identifier order, the default appearance, the trains by slot, and the
// result and message of the last read.
//
// Invariants: names[i] is the name of item i and ids maps it back; a slot
// of `slots` holds a train (its events in file order) or nothing; slots
// has exactly as many entries as the slots in use.
#pragma once

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/tract.h"
#include "data/train.h"
#include "foundation/tabread.h"
#include "fuzz/fuzz_util.h"

// The name under which the targets open their streams.
inline constexpr const char* kStreamName = "fuzz-input";

// One field as a reader delivers it, with the reader's state afterwards.
struct Field {
  int r;
  std::string text;  // len bytes, NUL bytes included
  size_t rec, fld;
  int delim;
  int cut;  // the field was longer than the reader keeps
};

// The class strings that both programs give the reader.
struct ReaderClasses {
  const char* recseps = nullptr;
  const char* fldseps = nullptr;
  const char* blanks = nullptr;
  const char* comment = nullptr;
};

// A reader with the programs' classes (no null-value characters) on a
// stream over text; null when the stream cannot be made.
inline TabRead* open_reader(const ReaderClasses& c, const std::string& text, size_t errpos) {
  TabRead* trd = trd_create();
  FUZZ_CHECK(trd, "trd_create");
  trd_allchs(trd, c.recseps, c.fldseps, c.blanks, "", c.comment);
  FILE* f = input_stream(text, errpos);
  FUZZ_CHECK(f, "input stream");
  FUZZ_CHECK(trd_open(trd, f, kStreamName) == 0, "trd_open");
  return trd;
}

// Every field of text up to and including the end of the input or the
// first read error, as both readers see it: a byte-order mark that the
// stream delivers whole at its start is no part of the text.
inline std::vector<Field> read_fields(const ReaderClasses& c, std::string text, size_t errpos) {
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0 && errpos >= 3) {
    text.erase(0, 3);
    if (errpos != SIZE_MAX) errpos -= 3;
  }
  TabRead* trd = open_reader(c, text, errpos);
  std::vector<Field> fields;
  for (;;) {
    const int r = trd_read(trd);
    fields.push_back(
        {r, std::string(trd->field, trd->len), trd->rec, trd->fld, trd->delim, trd->cut});
    if (r < 0) break;
  }
  trd_delete(trd, TrdCloseStream);
  return fields;
}

struct Model {
  std::vector<std::string> names;
  std::map<std::string, int> ids;
  int app = AppBoth;  // default appearance of new items
  std::vector<std::optional<std::vector<double>>> slots;
  int result = 0;
  std::string message;

  // Identifier of a name, adding it while new items count as selected; -1
  // for a name that is not selected.
  int item(const std::string& name, bool add) {
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    if (!add) return -1;
    const int id = static_cast<int>(names.size());
    names.push_back(name);
    ids[name] = id;
    return id;
  }

  // Whether a field holds a NUL byte, which no name or time may hold.
  static bool has_nul(const Field& f) { return f.text.find('\0') != std::string::npos; }

  // The error of a field as an item name, or 0.
  static int name_error(const Field& f) {
    if (f.cut) return -31;
    if (has_nul(f)) return -33;
    return f.text.empty() ? -16 : 0;
  }

  // The result of a read, with its message: the stream name for a read
  // error, the position and the field text (or `arg`) for an input error.
  int fail(int code, const Field& f, const std::string* arg = nullptr) {
    result = code;
    if (code == -3) {
      message = std::string("read error on file ") + kStreamName;
      return code;
    }
    const char* text = "";
    switch (code) {
      case -31:
        text = "item name too long (more than 1024 characters)";
        break;
      case -33:
        text = "NUL byte in field";
        break;
      case -16:
        text = "item expected";
        break;
      case -18:
        text = "duplicate item '%s'";
        break;
      case -20:
        text = "(floating point) number expected";
        break;
      case -22:
        text = "too many fields/columns";
        break;
      default:
        FUZZ_CHECK(false, "no message for code %d in the model", code);
    }
    const size_t rec = f.delim == TrdRecord ? f.rec - 1 : f.rec;
    message =
        std::string(kStreamName) + ":" + std::to_string(rec) + "(" + std::to_string(f.fld) + "): ";
    const std::string value = arg ? *arg : f.text;
    for (const char* p = text; *p; ++p) {
      if (p[0] == '%' && p[1] == 's') {
        message += value;
        ++p;
      } else {
        message += *p;
      }
    }
    return code;
  }

  int succeed(int r) {
    result = r;
    message = "no error";
    return r;
  }

  // ib_readsel: every field one name; names read before are skipped.
  int read_selection(const std::vector<Field>& fs) {
    app = AppNone;
    for (const Field& f : fs) {
      if (f.r == TrdEnd) break;
      if (f.r == TrdError) return fail(-3, f);
      if (int e = name_error(f)) return fail(e, f);
      item(f.text, true);
    }
    return succeed(static_cast<int>(names.size()));
  }

  // A field that converts completely into a finite time: 0, or the error of
  // one that does not. A cut field is only a prefix of its number; a NUL
  // byte has its own message.
  static int time_of(const Field& f, double* t) {
    if (!f.text.empty() && !f.cut) {
      char* end;
      *t = std::strtod(f.text.c_str(), &end);
      if (end == f.text.c_str() + f.text.size() && std::isfinite(*t)) return 0;
    }
    return has_nul(f) ? -33 : -20;
  }

  void store(int i, double t) {
    if (i >= static_cast<int>(slots.size())) slots.resize(i + 1);
    if (!slots[i]) slots[i].emplace();
    slots[i]->push_back(t);
  }

  bool has_train(int i) const { return i >= 0 && i < static_cast<int>(slots.size()) && slots[i]; }

  // tns_read in one of the four layouts. Afterwards, also after an error,
  // every item has a slot, an empty one where it has no events.
  int read_trains(const std::vector<Field>& fs, int mode) {
    const int r = read_records(fs, mode);
    if (slots.size() < names.size()) slots.resize(names.size());
    return r;
  }

  int read_records(const std::vector<Field>& fs, int mode) {
    size_t k = 0;
    auto next = [&]() -> const Field& { return fs[std::min(k++, fs.size() - 1)]; };
    const bool add = app != AppNone;
    if (mode == TrainReadItemTime || mode == TrainReadTimeItem) {
      for (;;) {
        const Field& a = next();
        if (a.r == TrdEnd) return succeed(0);
        if (a.r == TrdError) return fail(-3, a);
        double t;
        int id;
        if (mode == TrainReadItemTime) {
          if (int e = name_error(a)) return fail(e, a);
          id = item(a.text, add);
          if (a.r == TrdRecord) return fail(-20, a);
          const Field& b = next();
          if (b.r == TrdError) return fail(-3, b);
          if (b.r == TrdField) return fail(-22, b);
          if (int e = time_of(b, &t)) return fail(e, b);
        } else {
          if (int e = time_of(a, &t)) return fail(e, a);
          if (a.r == TrdRecord) return fail(-16, a);
          const Field& b = next();
          if (b.r == TrdError) return fail(-3, b);
          if (b.r == TrdField) return fail(-22, b);
          if (int e = name_error(b)) return fail(e, b);
          id = item(b.text, add);
        }
        if (id >= 0) store(id, t);
      }
    }
    const bool named = mode == TrainReadNamed;
    int number = static_cast<int>(slots.size());
    for (;;) {
      const Field& a = next();
      if (a.r == TrdEnd) return succeed(1);
      if (a.r == TrdError) return fail(-3, a);
      std::string name;
      if (named) {
        if (int e = name_error(a)) return fail(e, a);
        name = a.text;
      } else {
        name = std::to_string(++number);
      }
      const int id = item(name, add);
      if (has_train(id)) return fail(-18, a, &name);
      std::vector<double> evts;
      const Field* f = &a;
      if (named && a.r == TrdField) f = &next();
      if (!named || a.r == TrdField) {
        for (;;) {
          if (f->r == TrdError) return fail(-3, *f);
          if (f->r == TrdEnd) return fail(-20, *f);
          double t;
          if (f->text.empty()) {
            if (f->r != TrdRecord) return fail(-20, *f);
          } else {
            if (int e = time_of(*f, &t)) return fail(e, *f);
            evts.push_back(t);
          }
          if (f->r == TrdRecord) break;
          f = &next();
        }
      }
      if (id >= 0) {
        if (id >= static_cast<int>(slots.size())) slots.resize(id + 1);
        slots[id] = std::move(evts);
      }
    }
  }

  // Checks an item base against the model's names and default appearance.
  void check_items(ItemBase* base) const {
    FUZZ_CHECK(base->idmap->cnt == names.size(), "%zu items, expected %zu", base->idmap->cnt,
               names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      const char* n = ib_xname(base, static_cast<int>(i));
      FUZZ_CHECK(n && names[i] == n, "item %zu is \"%s\", expected \"%s\"", i, n ? n : "(none)",
                 names[i].c_str());
    }
    FUZZ_CHECK(ib_getapp(base, -1) == app, "default appearance %d, expected %d",
               ib_getapp(base, -1), app);
  }

  // Checks a train set against the model's trains.
  void check_trains(const TrainSet* set) const {
    FUZZ_CHECK(set->cnt == static_cast<int>(slots.size()), "%d slots in use, expected %zu",
               set->cnt, slots.size());
    FUZZ_CHECK(set->cnt <= set->size, "%d slots in use of %d", set->cnt, set->size);
    size_t total = 0;
    int max = 0;
    for (int i = 0; i < set->cnt; ++i) {
      const Train* t = set->trns[i];
      FUZZ_CHECK(!t == !slots[i], "slot %d %s", i, t ? "holds a train" : "is empty");
      if (!t) continue;
      const std::vector<double>& e = *slots[i];
      FUZZ_CHECK(t->item == i, "train of item %d in slot %d", t->item, i);
      FUZZ_CHECK(t->cnt == static_cast<int>(e.size()) && t->size == t->cnt,
                 "train %d: %d events with room for %d, expected %zu", i, t->cnt, t->size,
                 e.size());
      FUZZ_CHECK(e.empty() || std::memcmp(t->evts, e.data(), e.size() * sizeof(double)) == 0,
                 "train %d: other events", i);
      FUZZ_CHECK(std::isinf(t->evts[t->cnt]) && t->evts[t->cnt] > 0, "train %d: no sentinel", i);
      total += e.size();
      max = std::max(max, t->cnt);
    }
    FUZZ_CHECK(set->total == total && set->max == max, "total %zu and max %d, expected %zu and %d",
               set->total, set->max, total, max);
  }
};

// Checks a message function against the model's message, in a buffer of
// the full size and in one of `small` bytes, which must hold its prefix.
template <class MsgFn>
void check_message(MsgFn msgfn, const std::string& want, size_t small) {
  const char* full = msgfn(nullptr, 0);
  FUZZ_CHECK(full && want == full, "message \"%s\", expected \"%s\"", full ? full : "(none)",
             want.c_str());
  char* buf = new char[small];
  const char* cut = msgfn(buf, small);
  FUZZ_CHECK(cut == buf && std::strlen(buf) < small &&
                 want.compare(0, std::strlen(buf), buf) == 0 &&
                 (std::strlen(buf) == want.size() || std::strlen(buf) == small - 1),
             "message in %zu bytes: \"%s\"", small, buf);
  delete[] buf;
}
