// Fuzz target: the table reader with random character classes.
//
// Input: a flag byte, then the escaped class strings for record
// separators, field separators, blanks, null-value characters and comment
// characters, each ended by a NUL (flag bits 0 to 4 say which of them are
// given; the others keep the defaults), then the stream text.
// Flag bit 5: the stream text is preceded by a filler run of one byte (the
//   next byte) so long that the reader's 64 KiB buffer is refilled just
//   before the text (a second byte sets the distance), which moves every
//   separator, comment and blank of the text across a buffer boundary.
// Flag bit 6: the stream reports a read error after a number of bytes (a
//   byte of the input) instead of ending.
//
// Every trd_read is compared with a reference reader written from the
// reading rules, character by character over the whole text: the result,
// the field text and length, whether it was cut, the record and field
// numbers and the last character. The class table is compared with the classes the strings give.
#include "foundation/tabread.h"

#include <span>
#include <string>

#include "foundation/escape.h"
#include "fuzz/fuzz_util.h"

namespace {

// The reference runs over every byte of the filler too; without
// instrumentation of its own it costs a fraction of the reader's time.
#define REF_FAST __attribute__((no_sanitize("address", "undefined", "coverage")))

// The reading rules over a byte string, one step per field.
struct RefReader {
  const char* s;
  size_t size;
  size_t errpos;  // reading at or past this position fails
  const int* cls;
  size_t i = 0;
  int last = -1, delim = -1;
  size_t rec = 1, fld = 0;
  std::string field;
  int cut = 0;  // a character other than a blank was dropped from the field

  REF_FAST int getc() {
    if (i >= errpos) return -2;
    if (i >= size) return -1;
    return static_cast<unsigned char>(s[i++]);
  }
  REF_FAST bool is(int c, int bit) const { return c >= 0 && (cls[c] & bit); }

  int done(int r) {
    if (r == TrdRecord) ++rec;
    return delim = r;
  }
  // The input ended (c == -1) or failed (c == -2).
  int stop(int c, int at_end) {
    last = -1;
    return done(c == -1 ? at_end : TrdError);
  }

  REF_FAST int read() {
    const bool start = delim != TrdField;
    fld = start ? 1 : fld + 1;
    field.clear();
    cut = 0;
    int c = getc();
    if (c < 0) return stop(c, TrdEnd);
    if (start) {
      while (is(c, TrdComment)) {
        if (!is(c, TrdRecordSep)) {
          do c = getc();
          while (c >= 0 && !is(c, TrdRecordSep));
          if (c < 0) return stop(c, TrdEnd);
        }
        ++rec;
        c = getc();
        if (c < 0) return stop(c, TrdEnd);
      }
    }
    while (is(c, TrdBlank)) {
      c = getc();
      if (c < 0) return stop(c, TrdRecord);
    }
    if (is(c, TrdFieldSep | TrdRecordSep)) {
      last = c;
      return done(is(c, TrdFieldSep) ? TrdField : TrdRecord);
    }
    std::string text;
    while (c >= 0 && !is(c, TrdFieldSep | TrdRecordSep)) {
      if (text.size() < TrdMaxField)
        text.push_back(static_cast<char>(c));
      else if (!is(c, TrdBlank))
        cut = 1;
      c = getc();
    }
    last = c;
    while (!text.empty() && is(static_cast<unsigned char>(text.back()), TrdBlank)) text.pop_back();
    bool nulls = true;
    for (char t : text) nulls = nulls && is(static_cast<unsigned char>(t), TrdNullChar);
    field = nulls ? std::string() : text;
    if (c == -2) return done(TrdError);
    if (c == -1) return done(TrdRecord);
    if (!is(c, TrdFieldSep)) return done(TrdRecord);
    while (is(c, TrdBlank)) {
      last = c;
      c = getc();
      if (c < 0) return stop(c, TrdRecord);
    }
    if (is(c, TrdRecordSep)) {
      last = c;
      return done(TrdRecord);
    }
    if (is(c, TrdFieldSep)) {
      last = c;
      return done(TrdField);
    }
    --i;  // pushed back: read first by the next call
    return done(TrdField);
  }
};

// The class table that the strings give over the defaults.
void expected_classes(int* cls, const std::string* strs, int given) {
  for (int b = 0; b < 256; ++b) cls[b] = 0;
  auto set = [cls](const char* chars, int bits) {
    for (const char* c = chars; *c; ++c) cls[static_cast<unsigned char>(*c)] = bits;
  };
  set("\n", TrdRecordSep);
  set(" \t", TrdFieldSep | TrdBlank);
  set(",", TrdFieldSep);
  set("\r", TrdBlank);
  set("?*", TrdNullChar);
  set("#", TrdComment);
  const int bits[5] = {TrdRecordSep, TrdFieldSep, TrdBlank, TrdNullChar, TrdComment};
  for (int k = 0; k < 5; ++k) {
    if (!(given & (1 << k))) continue;
    for (int& f : std::span(cls, 256)) f &= ~bits[k];
    for (const char* p = strs[k].c_str(); *p;) {
      const char* end = nullptr;
      const int c = esc_decode(p, &end);
      cls[c] |= bits[k];
      p = end;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int flags = in.byte();
  std::string strs[5];
  for (int k = 0; k < 5; ++k)
    if (flags & (1 << k)) strs[k] = in.part(0, 64);
  std::string text;
  if (flags & 0x20) {
    const char fill = static_cast<char>(in.byte());
    const size_t before = in.byte();
    text.assign(TrdBufSize - before, fill);
  }
  size_t errpos = SIZE_MAX;
  if (flags & 0x40) errpos = text.size() + in.byte();
  text += in.rest();

  TabRead* trd = trd_create();
  FUZZ_CHECK(trd, "trd_create");
  auto str = [&](int k) { return (flags & (1 << k)) ? strs[k].c_str() : nullptr; };
  trd_allchs(trd, str(0), str(1), str(2), str(3), str(4));
  int cls[256];
  expected_classes(cls, strs, flags & 0x1f);
  for (int b = 0; b < 256; ++b)
    FUZZ_CHECK(trd->cflags[b] == cls[b], "class of byte %d is %d, expected %d", b, trd->cflags[b],
               cls[b]);

  FILE* f = input_stream(text, errpos);
  FUZZ_CHECK(f, "input stream");
  FUZZ_CHECK(trd_open(trd, f, "fuzz") == 0, "trd_open");
  RefReader ref{text.data(), text.size(), errpos, cls, 0, -1, -1, 1, 0, {}};
  for (size_t calls = 0, after_end = 0; after_end < 2; ++calls) {
    FUZZ_CHECK(calls <= text.size() + 2, "more fields than bytes: the reader does not advance");
    const int r = trd_read(trd);
    const int e = ref.read();
    FUZZ_CHECK(r == e, "read %zu: result %d, expected %d", calls, r, e);
    FUZZ_CHECK(trd->delim == r, "delim %d, result %d", trd->delim, r);
    FUZZ_CHECK(trd->len == ref.field.size() && trd->len <= TrdMaxField &&
                   std::memcmp(trd->field, ref.field.data(), trd->len) == 0 &&
                   trd->field[trd->len] == 0,
               "read %zu: field of %zu bytes, expected %zu", calls, trd->len, ref.field.size());
    FUZZ_CHECK(trd->cut == ref.cut, "read %zu: cut %d, expected %d", calls, trd->cut, ref.cut);
    FUZZ_CHECK(trd->rec == ref.rec && trd->fld == ref.fld,
               "read %zu: position %zu(%zu), expected %zu(%zu)", calls, trd->rec, trd->fld, ref.rec,
               ref.fld);
    FUZZ_CHECK(ref.last >= 0 ? trd->last == ref.last : trd->last < 0,
               "read %zu: last %d, expected %d", calls, trd->last, ref.last);
    if (r < 0) ++after_end;  // the end (or error) must repeat
  }
  const bool failed = errpos <= text.size();
  FUZZ_CHECK((trd_delete(trd, TrdCloseStream) != 0) == failed, "close status after %s",
             failed ? "a read error" : "a clean read");
  return 0;
}
