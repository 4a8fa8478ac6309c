// Table reader: splits one input stream into records and fields by five
// configurable character classes.
//
// Invariants of a TabRead:
// - cflags[b] holds the TrdCharClass bits of byte value b; a byte may be in
//   several classes. The table survives open and close.
// - field holds the text of the field read last, len bytes (at most
//   TrdMaxField; the rest of a longer field is dropped) and a NUL. It may
//   contain NUL bytes of the input. cut is nonzero when that field, without
//   its trailing blanks, was longer than TrdMaxField, so that field holds
//   only its beginning.
// - buf[next - buf, end - buf) are the bytes read from the stream but not yet
//   consumed; next == end means the buffer is used up.
// - rec is the number of the current record (from 1), fld the number of the
//   field read last within its record (0 before the first read). The field
//   read last lies in record rec - 1 when delim is TrdRecord, else in rec.
// - last is the last character consumed (as a rule the separator that ended
//   the field read last), negative after the end of input or a read error.
// - name is borrowed: the caller keeps the name it passed to trd_open alive
//   while the reader is in use.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

// Result of trd_read.
enum TrdResult : int {
  TrdError = -2,  // read error
  TrdEnd = -1,    // the input ended before a field began
  TrdField = 0,   // the field ended at a field separator
  TrdRecord = 1,  // the field ended its record (record separator or end of input)
};

// Character class bits of a byte value.
enum TrdCharClass : int {
  TrdRecordSep = 0x01,   // record separator
  TrdFieldSep = 0x02,    // field separator
  TrdBlank = 0x04,       // skipped before a field, trimmed after it
  TrdNullChar = 0x08,    // a field made only of such characters is empty
  TrdComment = 0x10,     // a record whose first character is one is skipped
  TrdWeightSep = 0x20,   // item weight separator; trd_read ignores it
  TrdAddChars = 0x8000,  // trd_chars flag: add to the classes without clearing
};

inline constexpr size_t TrdMaxField = 1024;  // characters kept of one field
inline constexpr size_t TrdBufSize = 65536;  // bytes read from the stream at once

struct TabRead {
  FILE* stream;                   // attached input, or none
  const char* name;               // stream name for messages, or none (borrowed)
  int last;                       // last character consumed; negative at end/error
  int delim;                      // TrdResult of the last trd_read; -1 after create/open
  size_t len;                     // length of the text in field
  int cut;                        // the field read last was longer than TrdMaxField
  size_t rec;                     // current record number
  size_t fld;                     // number of the field read last within its record
  unsigned char* next;            // next byte to read in buf
  unsigned char* end;             // end of the valid bytes in buf
  int cflags[256];                // TrdCharClass bits per unsigned byte value
  char field[TrdMaxField + 1];    // text of the current field and a NUL
  unsigned char buf[TrdBufSize];  // read buffer
};

// Returns a new reader with the default classes (newline: record separator;
// blank and tab: field separator and blank; ",": field separator; carriage
// return: blank; "?" and "*": null-value characters; "#": comment), no
// stream and no name; none when memory is short. The caller owns it.
TabRead* trd_create();

// The close flag of trd_delete.
inline constexpr int TrdKeepStream = 0;   // the stream stays open
inline constexpr int TrdCloseStream = 1;  // the stream is closed (standard input is not)

// Frees the reader. With a nonzero close flag and a stream attached, closes
// the stream (standard input is left open) and returns its error state ORed
// with the result of fclose; otherwise returns 0.
int trd_delete(TabRead* trd, int close);

// Owns a TabRead through std::unique_ptr: deletes it with its stream closed.
struct TabReadDeleter {
  void operator()(TabRead* p) const { trd_delete(p, TrdCloseStream); }
};
using TabReadPtr = std::unique_ptr<TabRead, TabReadDeleter>;

// Attaches an input and starts at record 1. A given stream is used as it is;
// without a stream an empty or missing name means standard input, any other
// name is opened as a file (a name of one of the process's descriptors is
// read through that descriptor, see fdname.h). Returns 0, or -2 if the file cannot be opened
// (name is then already set; the previous stream stays attached). A stream
// attached before is not closed.
int trd_open(TabRead* trd, FILE* stream, const char* name);

// Detaches the stream; closes it unless it is standard input. Returns 0
// without a stream, else the stream's error state ORed with fclose's result.
int trd_close(TabRead* trd);

// Decodes the escaped string chars and gives each of its characters the
// class bits of type. Unless type holds TrdAddChars those bits are first
// cleared for every byte value. No string: nothing changes.
void trd_chars(TabRead* trd, int type, const char* chars);

// Sets the five classes from escaped strings, in this order; a given string
// replaces its class (an empty one empties it), none leaves it unchanged.
void trd_allchs(TabRead* trd, const char* recseps, const char* fldseps, const char* blanks,
                const char* nullchs, const char* comment);

// Returns the next byte (0..255), -1 at the end of the input (also without a
// stream), -2 on a read error.
int trd_getc(TabRead* trd);

// Steps the read position back and stores c there; returns c, or -1 (nothing
// stored) when the position is at the start of the buffer.
int trd_ungetc(TabRead* trd, int c);

// Reads the next field into field and len (and cut); returns a TrdResult,
// also stored in delim. Without a stream it reports the end of the input.
int trd_read(TabRead* trd);

// Whether the field read last holds a NUL byte of the input (in the part
// that field keeps). No name or number holds one, so the readers built on
// this one refuse such a field.
inline bool trd_hasnul(const TabRead* trd) {
  return std::memchr(trd->field, '\0', trd->len) != nullptr;
}

// At the very start of the input (nothing read since trd_open), skips a
// UTF-8 byte-order mark (EF BB BF), which editors put before the text and
// which is no part of the first field. Anywhere else it does nothing.
void trd_skipbom(TabRead* trd);
