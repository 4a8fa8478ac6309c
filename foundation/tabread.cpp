// Table reader. Every character goes through one inline fetch from the
// reader's buffer and one lookup in the class table; the field text loop
// scans the buffer directly, so reading allocates nothing.
#include "foundation/tabread.h"

#include <cstring>
#include <new>

#include "foundation/escape.h"
#include "foundation/fdname.h"

namespace {

constexpr int Separators = TrdFieldSep | TrdRecordSep;

// Refills the buffer once it is used up: the next byte, or -1 / -2.
int refill(TabRead* trd) {
  if (!trd->stream) return -1;
  size_t n = std::fread(trd->buf, 1, TrdBufSize, trd->stream);
  if (n == 0) return std::ferror(trd->stream) ? -2 : -1;
  trd->next = trd->buf;
  trd->end = trd->buf + n;
  return *trd->next++;
}

inline int next_char(TabRead* trd) {
  if (trd->next < trd->end) return *trd->next++;
  return refill(trd);
}

// Ends a read: stores the result, and counts the record it ended.
inline int finish(TabRead* trd, int result) {
  if (result == TrdRecord) ++trd->rec;
  return trd->delim = result;
}

// Ends a read at the end of the input (c == -1) or on a read error (-2).
inline int finish_at(TabRead* trd, int c, int at_end) {
  trd->last = -1;
  return finish(trd, c == -1 ? at_end : TrdError);
}

// Closes a stream unless it is standard input: the error state ORed with
// the result of fclose.
int close_stream(FILE* stream) {
  int status = std::ferror(stream);
  if (stream != stdin) status |= std::fclose(stream);
  return status;
}

void reset_position(TabRead* trd) {
  trd->last = trd->delim = -1;
  trd->len = 0;
  trd->cut = 0;
  trd->field[0] = 0;
  trd->rec = 1;
  trd->fld = 0;
  trd->next = trd->end = trd->buf;
}

}  // namespace

TabRead* trd_create() {
  TabRead* trd = new (std::nothrow) TabRead;
  if (!trd) return nullptr;
  trd->stream = nullptr;
  trd->name = nullptr;
  reset_position(trd);
  for (int& f : trd->cflags) f = 0;
  trd->cflags['\n'] = TrdRecordSep;
  trd->cflags[' '] = trd->cflags['\t'] = TrdFieldSep | TrdBlank;
  trd->cflags[','] = TrdFieldSep;
  trd->cflags['\r'] = TrdBlank;
  trd->cflags['?'] = trd->cflags['*'] = TrdNullChar;
  trd->cflags['#'] = TrdComment;
  return trd;
}

int trd_delete(TabRead* trd, int close) {
  int status = (close && trd->stream) ? close_stream(trd->stream) : 0;
  delete trd;
  return status;
}

int trd_open(TabRead* trd, FILE* stream, const char* name) {
  if (stream) {
    trd->name = name ? name : (stream == stdin) ? "<stdin>" : "<unknown>";
  } else if (!name || !*name) {
    stream = stdin;
    trd->name = "<stdin>";
  } else {
    trd->name = name;  // set first, so that the caller's message names the file
    const int fd = fdn_number(name);
    stream = fd >= 0 ? fdn_stream(fd, FdnRead) : std::fopen(name, "rb");
    if (!stream) return -2;
  }
  trd->stream = stream;
  reset_position(trd);
  return 0;
}

int trd_close(TabRead* trd) {
  if (!trd->stream) return 0;
  int status = close_stream(trd->stream);
  trd->stream = nullptr;
  return status;
}

void trd_chars(TabRead* trd, int type, const char* chars) {
  if (!chars) return;
  int bits = type & ~TrdAddChars;
  if (!(type & TrdAddChars))
    for (int& f : trd->cflags) f &= ~bits;
  for (int c; (c = esc_decode(chars, &chars)) >= 0;) trd->cflags[c] |= bits;
}

void trd_allchs(TabRead* trd, const char* recseps, const char* fldseps, const char* blanks,
                const char* nullchs, const char* comment) {
  trd_chars(trd, TrdRecordSep, recseps);
  trd_chars(trd, TrdFieldSep, fldseps);
  trd_chars(trd, TrdBlank, blanks);
  trd_chars(trd, TrdNullChar, nullchs);
  trd_chars(trd, TrdComment, comment);
}

int trd_getc(TabRead* trd) { return next_char(trd); }

void trd_skipbom(TabRead* trd) {
  static constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
  const bool at_start =
      trd->rec == 1 && trd->delim == -1 && trd->next == trd->buf && trd->end == trd->buf;
  if (!at_start || next_char(trd) < 0) return;
  // The first refill holds the whole mark whenever the input has one: a
  // stream delivers a full buffer unless it ends sooner.
  trd->next = trd->buf;
  if (trd->end - trd->buf >= 3 && std::memcmp(trd->buf, kBom, 3) == 0) trd->next += 3;
}

int trd_ungetc(TabRead* trd, int c) {
  if (trd->next <= trd->buf) return -1;
  *--trd->next = static_cast<unsigned char>(c);
  return c;
}

int trd_read(TabRead* trd) {
  const int* cls = trd->cflags;
  bool record_start = trd->delim != TrdField;
  trd->fld = record_start ? 1 : trd->fld + 1;
  trd->len = 0;
  trd->cut = 0;
  trd->field[0] = 0;

  int c = next_char(trd);
  if (c < 0) return finish_at(trd, c, TrdEnd);

  // Comment records count only where a record starts.
  if (record_start) {
    while (cls[c] & TrdComment) {
      if (!(cls[c] & TrdRecordSep)) {
        do c = next_char(trd);
        while (c >= 0 && !(cls[c] & TrdRecordSep));
        if (c < 0) return finish_at(trd, c, TrdEnd);
      }
      ++trd->rec;
      c = next_char(trd);
      if (c < 0) return finish_at(trd, c, TrdEnd);
    }
  }

  while (cls[c] & TrdBlank) {
    c = next_char(trd);
    if (c < 0) return finish_at(trd, c, TrdRecord);
  }

  if (cls[c] & Separators) {  // an empty field
    trd->last = c;
    return finish(trd, (cls[c] & TrdFieldSep) ? TrdField : TrdRecord);
  }

  // Field text: scan the buffer up to the next separator, keeping at most
  // TrdMaxField characters and dropping the rest of the field. Only a
  // dropped character that is no blank makes the field too long: trailing
  // blanks are trimmed anyway.
  char* field = trd->field;
  size_t n = 0;
  field[n++] = static_cast<char>(c);
  for (;;) {
    unsigned char* p = trd->next;
    unsigned char* e = trd->end;
    while (p < e && !(cls[*p] & Separators)) {
      if (n < TrdMaxField)
        field[n++] = static_cast<char>(*p);
      else if (!(cls[*p] & TrdBlank))
        trd->cut = 1;
      ++p;
    }
    if (p < e) {
      c = *p;
      trd->next = p + 1;
      break;
    }
    trd->next = p;
    c = refill(trd);
    if (c < 0 || (cls[c] & Separators)) break;
    if (n < TrdMaxField)
      field[n++] = static_cast<char>(c);
    else if (!(cls[c] & TrdBlank))
      trd->cut = 1;
  }
  trd->last = c;

  while (cls[static_cast<unsigned char>(field[n - 1])] & TrdBlank) --n;  // field[0] is no blank
  size_t k = 0;
  while (k < n && (cls[static_cast<unsigned char>(field[k])] & TrdNullChar)) ++k;
  if (k == n) n = 0;
  field[n] = 0;
  trd->len = n;

  if (c == -2) return finish(trd, TrdError);
  if (c == -1 || !(cls[c] & TrdFieldSep)) return finish(trd, TrdRecord);

  // The field ended at a field separator: blanks merge with what follows,
  // a record separator after them ends the record, and a non-blank field
  // separator after them is taken as the same separator.
  while (cls[c] & TrdBlank) {
    trd->last = c;
    c = next_char(trd);
    if (c < 0) return finish_at(trd, c, TrdRecord);
  }
  if (cls[c] & TrdRecordSep) {
    trd->last = c;
    return finish(trd, TrdRecord);
  }
  if (cls[c] & TrdFieldSep) {
    trd->last = c;
    return finish(trd, TrdField);
  }
  trd_ungetc(trd, c);
  return finish(trd, TrdField);
}
