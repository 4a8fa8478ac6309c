// Item base: names and identifiers, the item selection, the appearance and
// penalty files, messages, recoding and the transaction buffer.
#include "data/tract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input.h"

namespace {

// Runs ib_add, the file readers, ib_recode and ib_errmsg against a fresh item base and checks what
// each leaves in the items, the defaults and the error code. Base creates and deletes that base
// and converts to its pointer, so a test passes it straight to the ib_ functions. The readers take
// text through an Input, store their result in err, and ib_errmsg turns err into text with stream
// name, record and field. Tests that need integer names or a transaction buffer call ib_create
// themselves and must delete the result.
struct Base {
  ItemBase* b = ib_create(0, 0);
  ~Base() { ib_delete(b); }
  ItemBase* operator->() const { return b; }
  operator ItemBase*() const { return b; }
  // The id is used as a plain index into ids, with no range check. ib_recode can move items, so
  // the same id may name another item afterwards.
  Item* item(int id) const { return static_cast<Item*>(b->idmap->ids[id]); }
  int count() const { return static_cast<int>(b->idmap->cnt); }
};

// Copied into a std::string so that EXPECT_EQ compares the text and not a pointer.
std::string message(ItemBase* b) { return ib_errmsg(b, nullptr, 0); }

TEST(ItemBase, AddNamesItemsInOrder) {
  Base b;
  EXPECT_EQ(b->app, AppBoth);
  EXPECT_EQ(ib_add(b, "x"), 0);
  EXPECT_EQ(ib_add(b, "y"), 1);
  ib_setapp(b, 0, AppInput);
  b.item(0)->pen = 0.5;
  EXPECT_EQ(ib_add(b, "x"), -2);  // the item keeps its values
  EXPECT_EQ(b.count(), 2);
  EXPECT_EQ(ib_getapp(b, 0), AppInput);
  EXPECT_EQ(b.item(0)->pen, 0.5);
  EXPECT_STREQ(ib_xname(b, 1), "y");
  EXPECT_EQ(b.item(1)->frq, 0);
  // The id -1 addresses the default of the base instead of an item; the items already added keep
  // their own appearance.
  EXPECT_EQ(ib_setapp(b, -1, AppOutput), AppOutput);
  EXPECT_EQ(ib_getapp(b, -1), AppOutput);
  EXPECT_EQ(b.item(ib_add(b, "z"))->app, AppOutput);  // new items take the default
}

TEST(ItemBase, IntegerNamesShowInDecimal) {
  // The hash and compare functions work on long long keys, so ib_add gets pointers to numbers
  // here, not strings.
  ItemBase* b = ib_create(IbIntNames, 0, st_lnghash, st_lngcmp);
  ASSERT_NE(b, nullptr);
  const long long keys[] = {42, -7};
  EXPECT_EQ(ib_add(b, &keys[0]), 0);
  EXPECT_EQ(ib_add(b, &keys[1]), 1);
  EXPECT_EQ(ib_add(b, &keys[0]), -2);
  EXPECT_STREQ(ib_xname(b, 0), "42");
  EXPECT_STREQ(ib_xname(b, 1), "-7");
  ib_delete(b);
}

TEST(ItemSelection, ReadsDistinctNames) {
  Base b;
  Input in("a b\na\n");
  // The a of the second record is a repeat: it is accepted without an error and not counted again.
  EXPECT_EQ(ib_readsel(b, in.trd), 2);
  EXPECT_EQ(b->err, 0);
  EXPECT_EQ(b.item(0)->app, AppBoth);
  EXPECT_EQ(b.item(1)->app, AppBoth);
  EXPECT_EQ(b->app, AppNone);  // items added later count as not selected
  EXPECT_EQ(b.item(ib_add(b, "c"))->app, AppNone);
}

TEST(ItemSelection, CountsItemsKnownBefore) {
  Base b;
  ib_add(b, "q");
  Input in("q # r\n#s\n");  // a comment record, and # inside a record is a name
  // The three are q, which counts although it was added before the read, then # and r. The record
  // #s is skipped because it begins with the comment character.
  EXPECT_EQ(ib_readsel(b, in.trd), 3);
  EXPECT_STREQ(ib_xname(b, 1), "#");
  EXPECT_EQ(b.item(0)->app, AppBoth);
}

TEST(ItemSelection, NameBeyondTheFieldLimitIsAnError) {
  // Two names that differ only after the limit must not become one item.
  const std::string stem(TrdMaxField, 'n');
  Base b;
  Input in("a " + stem + "\n" + stem + "x\n", "sel.txt");
  // Record 1 holds the stem at exactly the limit and passes; record 2 is one character longer and
  // fails in its first field, hence 2(1). A cut name would pass as a repeat of the stem, which a
  // selection accepts silently.
  EXPECT_EQ(ib_readsel(b, in.trd), IbErrNameTooLong);
  EXPECT_EQ(message(b), "sel.txt:2(1): item name too long (more than 1024 characters)");
  EXPECT_EQ(b->idmap->cnt, 2u);  // the names before it stay, the limit itself is allowed
}

TEST(ItemSelection, NulByteInANameIsAnError) {
  // Cut at its NUL byte, a\0x would select a, and a lone NUL byte an empty
  // name.
  using namespace std::string_literals;
  struct Case {
    // A std::string built with the s suffix keeps the NUL bytes; a plain literal converted from
    // const char* would end at the first one.
    std::string text;
    const char* msg;
    size_t kept;  // names read before the error
  } cases[] = {
      {"a\0x\n"s, "sel.txt:1(1): NUL byte in field", 0},
      {"a b\nc \0\n"s, "sel.txt:2(2): NUL byte in field", 3},
      {"a\n\0"s, "sel.txt:2(1): NUL byte in field", 1},
  };
  // In the second case a, b and c are already in the base when field 2 of record 2 fails, so three
  // names are kept. The third case ends with the NUL byte and no line end, and is still reported.
  for (const Case& c : cases) {
    Base b;
    Input in(c.text, "sel.txt");
    EXPECT_EQ(ib_readsel(b, in.trd), IbErrNulByte) << c.msg;
    EXPECT_EQ(message(b), c.msg);
    EXPECT_EQ(b->idmap->cnt, c.kept) << c.msg;
  }
}

TEST(ItemSelection, SkipsAByteOrderMarkAtTheStart) {
  Base b;
  // The mark has to go before the comment test. Otherwise the first record would not begin with #
  // and would be read as a name, giving two items instead of one.
  Input in("\xEF\xBB\xBF#comment\na\n");
  EXPECT_EQ(ib_readsel(b, in.trd), 1);
  EXPECT_STREQ(ib_xname(b, 0), "a");
}

TEST(ItemSelection, EmptyFileSelectsNothing) {
  Base b;
  Input in("");
  EXPECT_EQ(ib_readsel(b, in.trd), 0);
  EXPECT_EQ(b->app, AppNone);
}

TEST(ItemSelection, EmptyFieldIsAnError) {
  struct Case {
    const char* text;
    const char* msg;
  } cases[] = {
      {"a\n\nb\n", "sel.txt:2(1): item expected"},
      {"a,,b\n", "sel.txt:1(2): item expected"},
      {"a\nb ?\n", "sel.txt:2(2): item expected"},
  };
  // Three ways to an empty field: a blank line, which is a record with one empty field, two commas
  // in a row, and a lone question mark. The position names the empty field itself, so a,,b fails
  // at 1(2).
  for (const auto& c : cases) {
    Base b;
    Input in(c.text, "sel.txt");
    EXPECT_EQ(ib_readsel(b, in.trd), IbErrItemExpected) << c.text;
    EXPECT_EQ(message(b), c.msg);
  }
}

TEST(Appearances, KeywordsAndTheirBeginnings) {
  struct Case {
    const char* key;
    int code;  // -1: not recognised
  } cases[] = {
      {"input", 1},   {"inp", 1}, {"inpu", 1}, {"x", 3},     {"xy", -1},
      {"bot", 3},     {"bo", 1},  {"ante", 1}, {"antec", 1}, {"-", 0},
      {"neither", 0}, {"c&a", 3}, {"head", 2}, {"h&b", 3},   {"zz", -1},
  };
  // A beginning of a keyword is enough, and one more letter can change the result: bo gives 1 but
  // bot gives 3. Text that runs past a keyword is refused, so x gives 3 and xy is unknown.
  for (const auto& c : cases) {
    Base b;
    // The first record sets the default appearance, so the item stands in record 2 and its keyword
    // in field 2. That is where the 2(2) of the message comes from.
    Input in(std::string("none\nitem ") + c.key + "\n");
    const int r = ib_readapp(b, in.trd);
    if (c.code < 0) {
      EXPECT_EQ(r, IbErrUnknownApp) << c.key;
      EXPECT_EQ(message(b),
                std::string("t.txt:2(2): unknown appearance indicator '") + c.key + "'");
    } else {
      ASSERT_EQ(r, 0) << c.key;
      EXPECT_EQ(b.item(0)->app, c.code) << c.key;
    }
  }
}

TEST(Appearances, DefaultAndEmptyKeyword) {
  Base b;
  // The comma after b opens an empty field, which counts as a keyword. The tab after c at the end
  // of the input opens none, so the keyword is missing.
  Input in("in\na out\nb,\nc\t");
  EXPECT_EQ(ib_readapp(b, in.trd), IbErrAppExpected);  // c has no keyword
  EXPECT_EQ(b->app, AppInput);
  EXPECT_EQ(b.item(0)->app, AppOutput);
  EXPECT_EQ(b.item(1)->app, AppNone);  // the empty keyword means none
  Base e;
  Input end("both\nz,");  // the input ends after the separator: empty keyword
  EXPECT_EQ(ib_readapp(e, end.trd), 0);
  EXPECT_EQ(e.item(0)->app, AppNone);
}

TEST(Appearances, MalformedFiles) {
  struct Case {
    const char* text;
    int code;
    const char* msg;
  } cases[] = {
      {"in out\n", IbErrFieldCount, "a.app:1(1): too many fields/columns"},
      {"in\na out x\n", IbErrFieldCount, "a.app:2(2): too many fields/columns"},
      {"in\na out\na in\n", IbErrDuplicateItem, "a.app:3(1): duplicate item 'a'"},
      {"in\n,out\n", IbErrItemExpected, "a.app:2(1): item expected"},
      {"in\nb x7\n", IbErrUnknownApp, "a.app:2(2): unknown appearance indicator 'x7'"},
      {"", IbErrAppExpected, nullptr},
  };
  // A surplus field is reported at the last field the record may have: field 1 in the default
  // record, field 2 in an item record. A repeated item is an error here, unlike in a selection.
  // The empty file is checked by its code alone, as its msg is null.
  for (const auto& c : cases) {
    Base b;
    Input in(c.text, "a.app");
    EXPECT_EQ(ib_readapp(b, in.trd), c.code) << c.text;
    if (c.msg) {
      EXPECT_EQ(message(b), c.msg);
    }
  }
}

TEST(Penalties, DefaultsAndItems) {
  Base b;
  Input in("0.25\na -0.5\nb 1\nc 0x1p-2\nd -inf\n");
  // A negative penalty deselects the item and is stored as 0, so a and d end with AppNone. Values
  // from 0 to 1 are kept, with 1 included, and hexadecimal notation is read too: 0x1p-2 is 1/4.
  ASSERT_EQ(ib_readpen(b, in.trd), 0);
  EXPECT_EQ(b->app, AppBoth);
  EXPECT_EQ(b->pen, 0.25);
  EXPECT_EQ(b.item(0)->app, AppNone);
  EXPECT_EQ(b.item(0)->pen, 0.0);
  EXPECT_EQ(b.item(1)->pen, 1.0);
  EXPECT_EQ(b.item(2)->pen, 0.25);
  EXPECT_EQ(b.item(3)->app, AppNone);  // any negative value, however large

  Base n;
  Input neg("-0.5\n");
  // The sign rule holds for the default record as well: the base itself gets AppNone and penalty
  // 0.
  ASSERT_EQ(ib_readpen(n, neg.trd), 0);
  EXPECT_EQ(n->app, AppNone);
  EXPECT_EQ(n->pen, 0.0);
}

TEST(Penalties, InvalidValues) {
  struct Case {
    const char* text;
    int code;
    const char* msg;
  } cases[] = {
      {"1.5\n", IbErrPenalty, "p:1(1): invalid insertion penalty 1.5"},
      {"nan\n", IbErrPenalty, "p:1(1): invalid insertion penalty nan"},
      {"inf\n", IbErrPenalty, "p:1(1): invalid insertion penalty inf"},
      {"0\na nan\n", IbErrPenalty, "p:2(2): invalid insertion penalty nan"},
      {"0\na 0.5x\n", IbErrPenalty, "p:2(2): invalid insertion penalty 0.5x"},
      {"0\na\n", IbErrPenaltyExpected, "p:2(1): insertion penalty expected"},
      {"0\na 0.5 1\n", IbErrFieldCount, "p:2(2): too many fields/columns"},
      {"0\na 0.5\na 0.2\n", IbErrDuplicateItem, "p:3(1): duplicate item 'a'"},
      {"", IbErrPenaltyExpected, nullptr},
  };
  // A nan compares false with both bounds, so a test for below 0 or above 1 alone would let it
  // through. The message quotes the field as written, which keeps the trailing x of 0.5x visible.
  for (const auto& c : cases) {
    Base b;
    Input in(c.text, "p");
    EXPECT_EQ(ib_readpen(b, in.trd), c.code) << c.text;
    if (c.msg) {
      EXPECT_EQ(message(b), c.msg);
    }
  }
}

TEST(Messages, BoundedAndNeverFormattedFromInput) {
  Base b;
  Input in("x7\n%s%n%d\n", "input.sel");
  ASSERT_EQ(ib_readapp(b, in.trd), IbErrUnknownApp);
  EXPECT_EQ(message(b), "input.sel:1(1): unknown appearance indicator 'x7'");
  // The first read stopped at record 1 and added no item, so the name with the percent signs is
  // new here and the reader gets as far as its keyword.
  Input in2("-\n%s%n%d %n%s\n", "input.sel");
  ASSERT_EQ(ib_readapp(b, in2.trd), IbErrUnknownApp);
  EXPECT_EQ(message(b), "input.sel:2(2): unknown appearance indicator '%n%s'");

  // Eight bytes hold seven characters and the terminator; with the single byte below only the
  // terminator fits, and it replaces the z.
  char small[8];
  EXPECT_STREQ(ib_errmsg(b, small, sizeof small), "input.s");  // the prefix, cut
  char tiny[1] = {'z'};
  EXPECT_STREQ(ib_errmsg(b, tiny, 1), "");

  // Setting err by hand keeps the stream name of the last read, which this text needs.
  b->err = IbErrFileRead;  // plain texts name the stream
  EXPECT_EQ(message(b), "read error on file input.sel");
  b->err = 0;
  EXPECT_EQ(message(b), "no error");
  for (int code : {-10, -27, -28, -1000}) {
    b->err = code;
    EXPECT_EQ(message(b), "unknown error") << code;
  }
  b->err = -6;  // a driver's text with a %c: never formatted with a string
  EXPECT_EQ(message(b), "unknown option -%c");
}

TEST(Recode, SortsFiltersAndMaps) {
  Base b;
  for (const char* n : {"p", "q", "r", "s"}) ib_add(b, n);
  const int frq[] = {5, 9, 5, 1};
  for (int i = 0; i < 4; ++i) b.item(i)->frq = b.item(i)->xfq = frq[i];
  ib_setapp(b, 2, AppNone);
  int map[4];
  // The map leads from old to new identifiers, with -1 for a removed item. Direction -1 sorts by
  // falling frequency, so q with 9 becomes 0 and p with 5 becomes 1. r goes although its 5 is
  // above the minimum of 2.
  EXPECT_EQ(ib_recode(b, 2, -1, -1, -1, map), 2);  // s is below the minimum, r not selected
  EXPECT_EQ(b.count(), 2);
  EXPECT_STREQ(ib_xname(b, 0), "q");
  EXPECT_STREQ(ib_xname(b, 1), "p");
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[1], 0);
  EXPECT_EQ(map[2], -1);
  EXPECT_EQ(map[3], -1);
  EXPECT_EQ(b.item(0)->id, 0);
}

TEST(Recode, DirectionsAndCount) {
  struct Case {
    int dir;
    int cnt;
    std::vector<std::string> order;
  } cases[] = {
      {-1, -1, {"b", "c", "a"}}, {1, -1, {"a", "c", "b"}},  {0, -1, {"a", "b", "c"}},
      {2, -1, {"b", "c", "a"}},  {-2, -1, {"a", "c", "b"}}, {-1, 1, {"b"}},
  };
  for (const auto& c : cases) {
    Base b;
    // The two frequencies order the items in opposite ways, which tells the directions apart: 1
    // and -1 sort by frq, 2 and -2 by xfq. Rising xfq gives b 10, c 20, a 30. Direction 0 keeps
    // the order of adding, and a count of 1 keeps the first item after sorting.
    const int frq[] = {1, 9, 5}, xfq[] = {30, 10, 20};
    for (int i = 0; i < 3; ++i) {
      ib_add(b, std::string(1, static_cast<char>('a' + i)).c_str());
      b.item(i)->frq = frq[i];
      b.item(i)->xfq = xfq[i];
    }
    EXPECT_EQ(ib_recode(b, 0, -1, c.cnt, c.dir, nullptr), static_cast<int>(c.order.size()));
    std::vector<std::string> got;
    for (int i = 0; i < b.count(); ++i) got.emplace_back(ib_xname(b, i));
    EXPECT_EQ(got, c.order) << "dir " << c.dir << " cnt " << c.cnt;
  }
}

TEST(Recode, RenumbersTheTransactionBuffer) {
  for (bool weighted : {false, true}) {
    ItemBase* b = ib_create(weighted ? IbWeights : 0, 4);
    for (const char* n : {"a", "b", "c"}) ib_add(b, n);
    const int frq[] = {1, 9, 5};
    for (int i = 0; i < 3; ++i) static_cast<Item*>(b->idmap->ids[i])->frq = frq[i];
    const int ids[] = {0, 2, 1};
    if (weighted) {
      auto* t = static_cast<WeightedTransaction*>(b->tbuf);
      EXPECT_EQ(t->items[0].id, WTA_END.id);
      EXPECT_EQ(t->items[5].id, WTA_END.id);
      // The buffer holds a, c, b with weights 0.5, 1.5 and 2.5. Distinct weights show whether each
      // one moves along with its item.
      for (int i = 0; i < 3; ++i) t->items[i] = WeightedItem{ids[i], 0.5f + static_cast<float>(i)};
      t->size = 3;
    } else {
      auto* t = static_cast<Transaction*>(b->tbuf);
      EXPECT_EQ(t->items[0], TransactionEnd);
      EXPECT_EQ(t->items[5], TransactionEnd);
      for (int i = 0; i < 3; ++i) t->items[i] = ids[i];
      t->size = 3;
    }
    int map[3];
    // Only a is below the minimum of 2. The remaining entries close up and keep their places
    // relative to each other, so c, b becomes 1, 0 and is not sorted again. The end marker then
    // follows at index 2.
    EXPECT_EQ(ib_recode(b, 2, -1, -1, -1, map), 2);  // a goes: b -> 0, c -> 1
    if (weighted) {
      auto* t = static_cast<WeightedTransaction*>(b->tbuf);
      ASSERT_EQ(t->size, 2);
      EXPECT_EQ(t->items[0].id, 1);
      EXPECT_EQ(t->items[0].wgt, 1.5f);
      EXPECT_EQ(t->items[1].id, 0);
      EXPECT_EQ(t->items[1].wgt, 2.5f);
      EXPECT_EQ(t->items[2].id, -1);
    } else {
      auto* t = static_cast<Transaction*>(b->tbuf);
      ASSERT_EQ(t->size, 2);
      EXPECT_EQ(t->items[0], 1);
      EXPECT_EQ(t->items[1], 0);
      EXPECT_EQ(t->items[2], TransactionEnd);
    }
    // Truncating to one item removes c, now identifier 1, from the base and from the buffer too,
    // so no entry refers to a missing item.
    ib_trunc(b, 1);
    EXPECT_EQ(b->idmap->cnt, 1u);
    EXPECT_STREQ(ib_xname(b, 0), "b");
    if (weighted) {
      auto* t = static_cast<WeightedTransaction*>(b->tbuf);
      ASSERT_EQ(t->size, 1);
      EXPECT_EQ(t->items[0].id, 0);
      EXPECT_EQ(t->items[0].wgt, 2.5f);
    } else {
      auto* t = static_cast<Transaction*>(b->tbuf);
      ASSERT_EQ(t->size, 1);
      EXPECT_EQ(t->items[0], 0);
      EXPECT_EQ(t->items[1], TransactionEnd);
    }
    ib_delete(b);
  }
}

TEST(ItemBase, FrequencyCount) {
  Base b;
  for (const char* n : {"a", "b", "c"}) ib_add(b, n);
  b.item(0)->frq = 3;
  b.item(2)->frq = 1;
  // Counts the items with at least the given frequency. With 3, 0 and 1 a minimum of 1 finds two,
  // and 0 also takes in b, whose frequency was never set.
  EXPECT_EQ(ib_frqcnt(b, 1), 2);
  EXPECT_EQ(ib_frqcnt(b, 0), 3);
  EXPECT_EQ(ib_frqcnt(b, 4), 0);
}

}  // namespace
