/*
 * Loads the optional item selection and then the trains through a single table reader, which is
 * reopened for the second file. The order matters: the item base is created first, filled from the
 * selection, and only then handed to the new train set. Each failure returns at once and frees
 * nothing, because the handles already sit in the caller's references.
 */
#include "program/runinput.h"

#include <cstdio>
#include <ctime>

#include "data/tract.h"
#include "data/train.h"
#include "foundation/cputime.h"
#include "foundation/tabread.h"

RunInputResult read_run_input(const RunInput& in, ItemBase*& ibase, TabRead*& tread,
                              TrainSet*& trnset) {
  ibase = ib_create(0, 0);
  if (!ibase) return {-1};
  tread = trd_create();
  if (!tread) return {-1};
  trd_allchs(tread, in.recseps, in.fldseps, in.blanks, "", in.comment);

  if (in.fn_sel) {
    const std::clock_t start = std::clock();
    if (trd_open(tread, nullptr, in.fn_sel) != 0) return {-2, tread->name};
    std::fprintf(stderr, "reading %s ... ", tread->name);
    const int items = ib_readsel(ibase, tread);
    // The reader's negative code is turned positive because prg_error prints a positive code's
    // argument as ready text.
    if (items < 0) return {-items, ib_errmsg(ibase, nullptr, 0)};
    trd_close(tread);
    std::fprintf(stderr, "[%d item(s)]", items);
    std::fprintf(stderr, " done [%.2fs].\n", cpu_seconds_since(start));
  }

  trnset = tns_create(ibase);
  if (!trnset) return {-1};
  const std::clock_t start = std::clock();
  if (trd_open(tread, nullptr, in.fn_inp) != 0) return {-2, tread->name};
  std::fprintf(stderr, "reading %s ... ", tread->name);
  const int r = tns_read(trnset, tread, in.rdmode);
  if (r < 0) return {-r, tns_errmsg(trnset, nullptr, 0)};
  trd_delete(tread, TrdCloseStream);
  tread = nullptr;
  std::fprintf(stderr, "[%d train(s), %zu event(s)]", trnset->cnt, trnset->total);
  std::fprintf(stderr, " done [%.2fs].", cpu_seconds_since(start));
  // Returning before the line end is harmless on screen: prg_error starts its message with one.
  if (trnset->cnt < 1 || trnset->total == 0) return {-15};
  std::fputc('\n', stderr);
  return {};
}
