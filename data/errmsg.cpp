// Message formatting for the readers. The argument texts come from input
// files (a field's text) or from the command line (a file name), so they are
// only ever copied, and every write is bounded by the caller's buffer.
#include "data/errmsg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "foundation/tabread.h"

namespace {

// Appends to a fixed buffer, cutting what does not fit.
struct Out {
  char* buf;
  size_t size;
  size_t len = 0;

  void put(std::string_view s) {
    if (len + 1 >= size) return;
    const size_t n = std::min(s.size(), size - 1 - len);
    std::memcpy(buf + len, s.data(), n);
    len += n;
  }
};

}  // namespace

char* fmt_errmsg(char* buf, size_t size, const char* const* table, size_t entries, int err,
                 const TabRead* trd) {
  if (!buf || size == 0) return buf;
  const char* text = "no error";
  if (err < 0) {
    const size_t i = static_cast<size_t>(-static_cast<long long>(err));
    text = (i < entries && table[i] && *table[i]) ? table[i] : "unknown error";
  }
  Out out{buf, size};
  const char* arg = "";
  if (*text == '#') {
    ++text;
    if (trd) {
      const size_t rec = trd->delim == TrdRecord ? trd->rec - 1 : trd->rec;
      char pos[64];
      std::snprintf(pos, sizeof pos, ":%zu(%zu): ", rec, trd->fld);
      out.put(trd->name ? trd->name : "");
      out.put(pos);
      arg = trd->field;
    }
  } else if (trd && trd->name) {
    arg = trd->name;
  }
  for (const char* p = text; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out.put(arg);
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out.put("%");
      ++p;
    } else {
      out.put(std::string_view(p, 1));
    }
  }
  buf[out.len] = '\0';
  return buf;
}
