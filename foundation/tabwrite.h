// Table writer: one output stream with its name and the characters that
// separate the records and fields of a text table.
//
// Invariants of a TabWrite:
// - stream is the output, or none: after create, after close, and for the
//   no-output name (name "<null>"); users write nothing while it is none.
// - Standard output and standard error are never closed, only flushed.
// - recsep, fldsep, blank and null are the output characters; ochr holds 32
//   further characters indexed modulo 32; nullstr is a short spare text.
// - name is borrowed: the caller keeps the name it passed to twr_open alive
//   while the writer is in use.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

struct TabWrite {
  FILE* stream;      // output, or none
  const char* name;  // name for messages, or none (borrowed)
  int recsep;        // record separator (newline after create)
  int fldsep;        // field separator (blank after create)
  int blank;         // blank character (blank after create)
  int null;          // null-value character ("?" after create)
  int ochr[32];      // further output characters (0 after create)
  char nullstr[8];   // "?" after create
};

// Returns a new writer with the default characters and no output; none
// when memory is short. The caller owns it.
TabWrite* twr_create();

// The close flag of twr_delete.
inline constexpr int TwrKeepStream = 0;   // the stream stays open and unflushed
inline constexpr int TwrCloseStream = 1;  // flushed or closed, its errors reported

// Frees the writer. With a nonzero close flag and a stream, flushes standard
// output or error, or closes any other stream, and returns the stream's error
// state ORed with that result (nonzero: a write error); otherwise 0.
int twr_delete(TabWrite* twr, int close);

// Owns a TabWrite through std::unique_ptr: deletes it with its stream closed;
// whoever needs the result of closing calls twr_delete itself.
struct TabWriteDeleter {
  void operator()(TabWrite* p) const { twr_delete(p, TwrCloseStream); }
};
using TabWritePtr = std::unique_ptr<TabWrite, TabWriteDeleter>;

// Attaches an output. A given stream is used as it is; without a stream a
// missing name means no output ("<null>"), an empty name standard output,
// any other name a file opened for writing. Returns 0, or -2 if the file
// cannot be created (name is then already set). A stream attached before is
// not closed; the separator characters do not change.
int twr_open(TabWrite* twr, FILE* stream, const char* name);

// Detaches the stream after flushing or closing it as twr_delete does;
// returns the same status (0 without a stream).
int twr_close(TabWrite* twr);

// Sets the output characters; each value above 0 replaces the current one.
void twr_chars(TabWrite* twr, int recsep, int fldsep, int blank, int null);

// Sets the output characters from escaped strings (their first character or
// escape sequence); none or an empty string keeps the current character.
void twr_xchars(TabWrite* twr, const char* recsep, const char* fldsep, const char* blank,
                const char* null);

// Sets ochr[index mod 32] (the index taken as an unsigned value) to c.
void twr_ochr(TabWrite* twr, int index, int c);

// Sets ochr[index mod 32] to the first character or escape sequence of s and
// returns it; an empty string keeps the entry and returns -1.
int twr_xochr(TabWrite* twr, int index, const char* s);

// Writes n field separators; nothing without a stream.
void twr_pad(TabWrite* twr, size_t n);
