// Fuzz target: the item selection reader, with random character classes.
//
// Input: a flag byte (bit 0: class strings follow; bit 1: the stream
// reports a read error after a number of bytes, the next byte; bit 2: the
// item base holds the names of a first selection already, given before the
// second and ended by a NUL); with bit 0 the record separators, field
// separators, blanks and comment characters, each ended by a NUL (an empty
// one keeps the default); then the selection text.
//
// Result, message (also cut to a small buffer) and the items of the base
// are compared with what the reading rules give (reader_model.h).
#include <string>

#include "fuzz/reader_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int flags = in.byte();
  std::string strs[4];
  ReaderClasses classes;
  if (flags & 1) {
    for (std::string& s : strs) s = in.part(0, 32);
    const char** dst[4] = {&classes.recseps, &classes.fldseps, &classes.blanks, &classes.comment};
    for (int k = 0; k < 4; ++k)
      if (!strs[k].empty()) *dst[k] = strs[k].c_str();
  }
  const size_t errpos = (flags & 2) ? in.byte() : SIZE_MAX;
  std::string texts[2];
  const int n = (flags & 4) ? 2 : 1;
  if (n == 2) texts[0] = in.part(0);
  texts[n - 1] = in.rest();

  ItemBase* base = ib_create(0, 0);
  FUZZ_CHECK(base, "ib_create");
  Model model;
  const size_t small = 1 + (size % 61);
  for (int k = 0; k < n; ++k) {
    const size_t fail_at = k == n - 1 ? errpos : SIZE_MAX;
    TabRead* trd = open_reader(classes, texts[k], fail_at);
    const int r = ib_readsel(base, trd);
    model.read_selection(read_fields(classes, texts[k], fail_at));
    FUZZ_CHECK(r == model.result && base->err == std::min(r, 0), "ib_readsel gave %d, expected %d",
               r, model.result);
    check_message([&](char* b, size_t sz) { return ib_errmsg(base, b, sz); }, model.message, small);
    model.check_items(base);
    for (size_t i = 0; i < model.names.size(); ++i) {
      FUZZ_CHECK(ib_getapp(base, static_cast<int>(i)) == AppBoth, "item %zu not selected", i);
      FUZZ_CHECK(idm_getid(base->idmap, model.names[i].c_str()) == static_cast<int>(i),
                 "name of item %zu not found", i);
    }
    trd_delete(trd, TrdCloseStream);
    if (r < 0) break;
  }
  ib_delete(base);
  return 0;
}
