// Table writer.
#include "foundation/tabwrite.h"

#include <new>

#include "foundation/escape.h"

namespace {

// Standard output and error are only flushed: other output of the program
// follows on them.
int finish_stream(FILE* stream) {
  int status = std::ferror(stream);
  if (stream == stdout || stream == stderr)
    status |= std::fflush(stream);
  else
    status |= std::fclose(stream);
  return status;
}

// The entry of ochr for an index, without ever leaving the table.
int& ochr_at(TabWrite* twr, int index) { return twr->ochr[static_cast<unsigned>(index) % 32u]; }

}  // namespace

TabWrite* twr_create() {
  TabWrite* twr = new (std::nothrow) TabWrite;
  if (!twr) return nullptr;
  twr->stream = nullptr;
  twr->name = nullptr;
  twr->recsep = '\n';
  twr->fldsep = ' ';
  twr->blank = ' ';
  twr->null = '?';
  for (int& c : twr->ochr) c = 0;
  for (char& c : twr->nullstr) c = 0;
  twr->nullstr[0] = '?';
  return twr;
}

int twr_delete(TabWrite* twr, int close) {
  int status = (close && twr->stream) ? finish_stream(twr->stream) : 0;
  delete twr;
  return status;
}

int twr_open(TabWrite* twr, FILE* stream, const char* name) {
  if (stream) {
    twr->name = name               ? name
                : stream == stdout ? "<stdout>"
                : stream == stderr ? "<stderr>"
                                   : "<unknown>";
  } else if (!name) {
    twr->name = "<null>";  // no output at all
  } else if (!*name) {
    stream = stdout;
    twr->name = "<stdout>";
  } else {
    twr->name = name;  // set first, so that the caller's message names the file
    stream = std::fopen(name, "wb");
    if (!stream) return -2;
  }
  twr->stream = stream;
  return 0;
}

int twr_close(TabWrite* twr) {
  if (!twr->stream) return 0;
  int status = finish_stream(twr->stream);
  twr->stream = nullptr;
  return status;
}

void twr_chars(TabWrite* twr, int recsep, int fldsep, int blank, int null) {
  if (recsep > 0) twr->recsep = recsep;
  if (fldsep > 0) twr->fldsep = fldsep;
  if (blank > 0) twr->blank = blank;
  if (null > 0) twr->null = null;
}

void twr_xchars(TabWrite* twr, const char* recsep, const char* fldsep, const char* blank,
                const char* null) {
  // An empty string decodes to no character (-1), which would be no output
  // character at all; the current one is kept instead.
  auto set = [](int& target, const char* s) {
    if (!s) return;
    int c = esc_decode(s, nullptr);
    if (c >= 0) target = c;
  };
  set(twr->recsep, recsep);
  set(twr->fldsep, fldsep);
  set(twr->blank, blank);
  set(twr->null, null);
}

void twr_ochr(TabWrite* twr, int index, int c) { ochr_at(twr, index) = c; }

int twr_xochr(TabWrite* twr, int index, const char* s) {
  int c = esc_decode(s, nullptr);
  if (c >= 0) ochr_at(twr, index) = c;
  return c;
}

void twr_pad(TabWrite* twr, size_t n) {
  if (!twr->stream) return;
  while (n-- > 0) std::fputc(twr->fldsep, twr->stream);
}
