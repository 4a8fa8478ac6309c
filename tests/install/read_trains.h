// Reading a train file through the installed library, as the programs read
// one with their default options: item-time pairs, the reader's default
// character classes and no null-value characters.
#pragma once

#include "velspar/data/tract.h"
#include "velspar/data/train.h"
#include "velspar/foundation/tabread.h"

// The trains of `fname` with their item base, or null when the file cannot
// be read or holds no event. The caller frees them with tns_delete(set, TnsDeleteBase).
inline TrainSet* read_trains(const char* fname) {
  ItemBase* ibase = ib_create(0, 0);
  TabRead* tread = ibase ? trd_create() : nullptr;
  TrainSet* trnset = tread ? tns_create(ibase) : nullptr;
  if (!trnset) {
    if (tread) trd_delete(tread, TrdCloseStream);
    if (ibase) ib_delete(ibase);
    return nullptr;
  }
  trd_allchs(tread, nullptr, nullptr, nullptr, "", nullptr);
  const bool ok = trd_open(tread, nullptr, fname) == 0 && tns_read(trnset, tread, 2) >= 0;
  trd_delete(tread, TrdCloseStream);
  if (!ok || trnset->cnt < 1 || trnset->total == 0) {
    tns_delete(trnset, TnsDeleteBase);
    return nullptr;
  }
  return trnset;
}
