// Fuzz target: the train file reader in all four layouts, with random
// character classes, an optional item selection read first, and a second
// train file read into the same set.
//
// Input: a flag byte (bits 0-1: the layout; bit 2: class strings follow;
// bit 3: an item selection follows; bit 4: the train file is two files,
// separated by a NUL byte, read one after the other; bit 5: the first train
// file reports a read error after a number of bytes, the next byte); with
// bit 2 the record separators, field separators, blanks and comment
// characters, each ended by a NUL (an empty one keeps the default); with
// bit 3 the selection text, ended by a NUL; then the train file text.
//
// The reads are run as the programs run them (one reader, the selection
// first, the reader's null-value characters empty), and after each read
// the result, the message, the items and every train are compared with
// what the reading rules give (reader_model.h).
#include <string>

#include "fuzz/reader_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int flags = in.byte();
  const int mode = flags & 3;
  std::string strs[4];
  ReaderClasses classes;
  if (flags & 4) {
    for (std::string& s : strs) s = in.part(0, 32);
    const char** dst[4] = {&classes.recseps, &classes.fldseps, &classes.blanks, &classes.comment};
    for (int k = 0; k < 4; ++k)
      if (!strs[k].empty()) *dst[k] = strs[k].c_str();
  }
  std::string sel;
  const bool with_sel = flags & 8;
  if (with_sel) sel = in.part(0);
  const size_t errpos = (flags & 0x20) ? in.byte() : SIZE_MAX;
  std::string files[2];
  const int nfiles = (flags & 0x10) ? 2 : 1;
  files[0] = nfiles == 2 ? in.part(0) : in.rest();
  if (nfiles == 2) files[1] = in.rest();

  ItemBase* base = ib_create(0, 0);
  FUZZ_CHECK(base, "ib_create");
  Model model;
  TabRead* trd = trd_create();
  FUZZ_CHECK(trd, "trd_create");
  trd_allchs(trd, classes.recseps, classes.fldseps, classes.blanks, "", classes.comment);
  const size_t small = 1 + (size % 61);

  if (with_sel) {
    FUZZ_CHECK(trd_open(trd, input_stream(sel), kStreamName) == 0, "trd_open");
    const int r = ib_readsel(base, trd);
    model.read_selection(read_fields(classes, sel, SIZE_MAX));
    FUZZ_CHECK(r == model.result, "ib_readsel gave %d, expected %d", r, model.result);
    check_message([&](char* b, size_t n) { return ib_errmsg(base, b, n); }, model.message, small);
    model.check_items(base);
    trd_close(trd);
    if (r < 0) {
      trd_delete(trd, TrdCloseStream);
      ib_delete(base);
      return 0;
    }
  }

  TrainSet* set = tns_create(base);
  FUZZ_CHECK(set, "tns_create");
  for (int k = 0; k < nfiles; ++k) {
    const size_t fail_at = k == 0 ? errpos : SIZE_MAX;
    FUZZ_CHECK(trd_open(trd, input_stream(files[k], fail_at), kStreamName) == 0, "trd_open");
    const int r = tns_read(set, trd, mode);
    model.read_trains(read_fields(classes, files[k], fail_at), mode);
    FUZZ_CHECK(r == model.result && set->err == r, "tns_read %d gave %d, expected %d", k, r,
               model.result);
    check_message([&](char* b, size_t n) { return tns_errmsg(set, b, n); }, model.message, small);
    model.check_items(base);
    model.check_trains(set);
    trd_close(trd);
    if (r < 0) break;
  }
  trd_delete(trd, TrdCloseStream);
  tns_delete(set, TnsDeleteBase);
  return 0;
}
