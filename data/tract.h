// Item base and transactions: the items of a run, mapped from their names to
// dense identifiers, with the item selection and the base's own readers.
//
// ItemBase invariants:
//  - idmap numbers the items 0, 1, 2, ... without gaps; the data area of
//    each entry is its Item record (id first, written by the map) and the
//    entry's key is the item's name;
//  - app and pen are the defaults every new item starts with (3 and 0.0
//    after create; reading an item selection sets app to 0, so that items
//    outside the selection count as not selected);
//  - tbuf has room for `size` items, a terminator item and the end marker;
//    its `size` field counts the items of the transaction being built;
//  - err and trd describe the last read through the base; trd is borrowed
//    and valid only while the caller keeps the reader.
//
// Transaction invariants: items[size] is TransactionEnd, and every walk
// stops at the first TransactionEnd, so free slots left by packing (which
// come last before `size`) end it early; a negative entry other than
// TransactionEnd packs items 0..30 as bits. A WeightedTransaction ends with
// WTA_END and is never packed.
#pragma once

#include <climits>
#include <cstddef>
#include <memory>

#include "velspar/foundation/symtab.h"

struct TabRead;

// ---- transaction records ----

constexpr int TransactionEnd = INT_MIN;

struct Transaction {
  int wgt;      // how often the transaction occurs
  int size;     // item slots in use, free slots of a packed transaction included
  int mark;     // marker of the bag operations
  int items[];  // size entries, then TransactionEnd
};

struct WeightedItem {
  int id;     // item identifier; negative ends a list
  float wgt;  // weight of the item in its transaction
};

constexpr WeightedItem WTA_END{-1, 0.0f};  // ends every pair list
constexpr WeightedItem WTA_TERM{0, 0.0f};  // the terminator item of the record reader

struct WeightedTransaction {
  int wgt;               // weight of the transaction
  int size;              // number of pairs
  int mark;              // marker of the bag operations
  WeightedItem items[];  // size pairs, then WTA_END
};

// ---- items ----

// What role an item plays: none (ignored or not selected), input, output,
// both.
enum Appearance { AppNone = 0, AppInput = 1, AppOutput = 2, AppBoth = 3 };

// Flags of ib_create.
enum ItemBaseMode {
  IbWeights = 0x20,   // weighted items: the buffer is a WeightedTransaction
  IbObjNames = 0x40,  // names are 8-byte caller keys, hashed and compared by the caller
  IbIntNames = 0x80,  // names are integers (with the 0x40 key rules), shown in decimal
};

// Error codes of the item base's readers; -1 to -8 and -15 are shared by
// every message table of the system.
enum ItemBaseError {
  IbErrNone = 0,
  IbErrNoMemory = -1,
  IbErrFileOpen = -2,
  IbErrFileRead = -3,
  IbErrFileWrite = -4,
  IbErrNameTooLong = -31,  // a name beyond the reader's field limit
  IbErrNulByte = -33,      // a NUL byte in a name
  IbErrNoItems = -15,
  IbErrItemExpected = -16,
  IbErrItemWeight = -17,
  IbErrDuplicateItem = -18,
  IbErrItemNotInt = -19,
  IbErrTransWeightExpected = -20,
  IbErrTransWeight = -21,
  IbErrFieldCount = -22,
  IbErrAppExpected = -23,
  IbErrUnknownApp = -24,
  IbErrPenaltyExpected = -25,
  IbErrPenalty = -26,
};

// Flags of ib_read (and of the bag reader built on it). Without
// TrmKeepDups and TrmDupError a duplicate item is dropped silently.
enum TransactionReadMode {
  TrmWeight = 0x01,      // the last field of every record is the transaction weight
  TrmKeepDups = 0x02,    // an item may occur several times in a transaction
  TrmDupError = 0x04,    // a duplicate item is an error (before TrmKeepDups)
  TrmTerminator = 0x10,  // append the terminator item 0 to every transaction
};

struct Item {
  int id;      // item identifier, written by the map
  int app;     // Appearance
  double pen;  // insertion penalty
  int frq;     // frequency (the event count of the item's train before recoding)
  int xfq;     // extended frequency
  int idx;     // index of the last transaction that held the item
};

struct ItemBase {
  IdMap* idmap;  // the items by name; its cnt and ids are read directly
  int wgt;       // total weight of the finished transactions
  int max;       // largest item frequency
  int mode;      // ItemBaseMode flags
  int app;       // default appearance of new items
  double pen;    // default insertion penalty of new items
  int idx;       // index of the current transaction
  int size;      // capacity of the transaction buffer in items
  void* tbuf;    // Transaction, or WeightedTransaction with IbWeights
  int err;       // error code of the last read
  TabRead* trd;  // reader of the last read, borrowed
};

// A new item base; a size of 0 or less means a buffer of 1024 items. With
// IbObjNames or IbIntNames the names are keyed through hash, cmp, data and
// delfn. Null when memory is short.
ItemBase* ib_create(int mode, int size, SymHashFunc hash = nullptr, SymCmpFunc cmp = nullptr,
                    void* data = nullptr, ObjDelFunc delfn = nullptr);
// Frees the buffer, every item with its name, and the record.
void ib_delete(ItemBase* base);

// Owns a ItemBase through std::unique_ptr: deletes it.
struct ItemBaseDeleter {
  void operator()(ItemBase* p) const { ib_delete(p); }
};
using ItemBasePtr = std::unique_ptr<ItemBase, ItemBaseDeleter>;

// Adds an item with the default appearance and penalty. Its identifier, -1
// when memory is short, -2 when the name exists (nothing changes then).
int ib_add(ItemBase* base, const void* name);
// The name of an item. In string mode the stored name itself; in the
// integer and object modes a text in a module buffer that the next such
// call overwrites.
const char* ib_xname(ItemBase* base, int id);
// The appearance of an item, or the default one for an identifier below 0.
int ib_getapp(const ItemBase* base, int id);
// Sets the appearance of an item, or the default one for an identifier
// below 0; returns the appearance.
int ib_setapp(ItemBase* base, int id, int app);
// The number of items whose frequency is at least min.
int ib_frqcnt(const ItemBase* base, int min);

// Reads an item selection: every field is an item name; names read before
// are skipped, a byte-order mark at the start of the input too, and a name
// longer than the reader keeps or holding a NUL byte is an error.
// Afterwards new items count as not selected. Returns the number of items
// in the base, or a negative ItemBaseError (also in err).
int ib_readsel(ItemBase* base, TabRead* reader);
// Reads an appearance file (a default keyword, then name/keyword records).
// 0 or a negative ItemBaseError (also in err).
int ib_readapp(ItemBase* base, TabRead* reader);
// Reads an insertion penalty file (a default penalty, then name/penalty
// records). 0 or a negative ItemBaseError (also in err).
int ib_readpen(ItemBase* base, TabRead* reader);
// The message of err, positioned for input errors, written into buf of size
// bytes (without buf into a module buffer overwritten by the next call).
// Returns the buffer.
const char* ib_errmsg(ItemBase* base, char* buf, size_t size);

// Gives appearance 0 to the items whose frequency lies outside [min, max]
// (max < 0: no bound), sorts the items (dir 2: xfq ascending, 1: frq
// ascending, 0: as they are, -1: frq descending, -2: xfq descending; items
// of appearance 0 last), keeps the first min(cnt, number of items of other
// appearance) of them (cnt < 0: no limit) and, with map, stores
// map[old identifier] = new identifier or -1 and renumbers the transaction
// buffer. Returns the new number of items.
int ib_recode(ItemBase* base, int min, int max, int cnt, int dir, int* map);
// Keeps the items with identifiers below n, also in the transaction buffer.
void ib_trunc(ItemBase* base, int n);

// ---- the transaction buffer ----
//
// tbuf is assembled by hand (ib_clear, ib_add2ta, ib_finta) or from one
// record of a transaction file (ib_read). A finished transaction stays in
// tbuf, owned by the base, until the next ib_clear or ib_read; callers copy
// it. Finishing adds the weight w to wgt and, for every entry with n the
// item count, w to the item's frq and w * n to its xfq (saturating at the
// int range), and raises max to the largest frq.

// Starts a transaction: no items, a new transaction number. Returns tbuf.
void* ib_clear(ItemBase* base);
// Adds the named item (created if unknown) to the transaction being built;
// a duplicate is not added. The buffer's item count afterwards, or -1 when
// memory is short. For item bases without weighted items.
int ib_add2ta(ItemBase* base, const void* name);
// Finishes the transaction with weight wgt: end marker and statistics. For
// item bases without weighted items.
void ib_finta(ItemBase* base, int wgt);
// Reads one record of a transaction file into tbuf and finishes it (mode:
// TransactionReadMode flags). 0 when a transaction was read, 1 at the end
// of the input, or a negative ItemBaseError; the result is also stored in
// err and the reader (borrowed) in trd, for ib_errmsg. After an error tbuf
// holds a partial transaction and the statistics are unchanged.
int ib_read(ItemBase* base, TabRead* reader, int mode);
