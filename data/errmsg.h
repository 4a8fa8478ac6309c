// Formatting of the readers' messages, shared by the item base and the
// train set: each passes its own table of texts, indexed by minus the code.
// A text that begins with "#" concerns a place in an input file: it is
// written without the "#", after the position "name:record(field): " of the
// field read last, with the field's text for its "%s"; any other text gets
// the reader's stream name for its "%s".
#pragma once

#include <cstddef>

struct TabRead;

// Writes the message of err into buf (size bytes, the text cut to fit and
// always ended by a NUL when size > 0) and returns buf. err >= 0 gives
// "no error"; a code beyond the table or an entry without text gives
// "unknown error". The texts are never used as printf formats: "%s" is
// replaced by the argument and "%%" by "%", anything else is copied.
char* fmt_errmsg(char* buf, size_t size, const char* const* table, size_t entries, int err,
                 const TabRead* trd);
