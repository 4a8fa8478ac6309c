// The transaction record reader: transaction weights, duplicates, item
// weights, the terminator item, buffer growth, unselected names, the
// statistics of finished transactions and the assembly by hand.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "data/tract.h"
#include "input.h"

namespace {

// Owns one item base for the length of a test and stands in for it wherever an ib_ function takes
// an ItemBase*. It has to stay an uncopied local, because the destructor deletes the base. item()
// indexes the identifier array directly, so the id must be below count().
struct Base {
  ItemBase* b;
  explicit Base(int mode = 0) : b(ib_create(mode, 0)) {}
  ~Base() { ib_delete(b); }
  operator ItemBase*() const { return b; }
  ItemBase* operator->() const { return b; }
  Item* item(int id) const { return static_cast<Item*>(b->idmap->ids[id]); }
  int count() const { return static_cast<int>(b->idmap->cnt); }
};

// The buffer as "name name|weight" (weighted: "name:weight ...|weight"),
// checked to end at its end marker.
std::string shown(ItemBase* b) {
  std::string s;
  // Room enough for a colon and a float in %g form, which has at most six significant digits and a
  // short exponent.
  char num[32];
  // tbuf is untyped and the mode bit decides its layout, so the cast has to follow the same bit
  // the base was created with.
  if (b->mode & IbWeights) {
    const auto* t = static_cast<const WeightedTransaction*>(b->tbuf);
    EXPECT_EQ(t->items[t->size].id, WTA_END.id);
    for (int i = 0; i < t->size; ++i) {
      std::snprintf(num, sizeof num, ":%g", t->items[i].wgt);
      if (i) s += ' ';
      s += ib_xname(b, t->items[i].id);
      s += num;
    }
    s += '|';
    // The transaction weight comes after the bar, so an empty transaction still shows as "|1" and
    // differs from the "end" line.
    return s += std::to_string(t->wgt);
  }
  const auto* t = static_cast<const Transaction*>(b->tbuf);
  EXPECT_EQ(t->items[t->size], TransactionEnd);
  for (int i = 0; i < t->size; ++i) {
    if (i) s += ' ';
    s += ib_xname(b, t->items[i]);
  }
  s += '|';
  return s += std::to_string(t->wgt);
}

// Every record of the text: a shown transaction per record, then "end", or
// the message of the error that stopped the reading.
std::vector<std::string> read_all(ItemBase* b, TabRead* trd, int mode) {
  std::vector<std::string> out;
  for (;;) {
    // The result is 0 for a transaction, 1 at the end of the input and negative for an error; the
    // base keeps the same value in err.
    const int r = ib_read(b, trd, mode);
    EXPECT_EQ(b->err, r);
    if (r == 1) {
      out.push_back("end");
      return out;
    }
    // An error line is the code, a space and the message, as in "-18 t.txt:1(3): duplicate item
    // 'a'". No "end" follows it, so the expected lists show where the reading stopped.
    if (r < 0) {
      std::string line = std::to_string(r);
      line += ' ';
      line += ib_errmsg(b, nullptr, 0);
      out.push_back(line);
      return out;
    }
    out.push_back(shown(b));
  }
}

// A new base per text keeps identifiers and statistics of one case out of the next. Without a name
// for the input, messages call it t.txt.
std::vector<std::string> read_text(const char* text, int mode) {
  Base b;
  Input in(text);
  return read_all(b, in.trd, mode);
}

using Lines = std::vector<std::string>;

// Without TrmWeight a record weighs 1. Positions are record(field), so 1(3) is the third field of
// the first record. An empty line is an empty transaction, but an empty text is the end at once.
// TrmDupError wins when it is combined with TrmKeepDups.
TEST(TransactionRead, PlainRecords) {
  struct Case {
    const char* text;
    int mode;
    Lines expected;
  } cases[] = {
      {"a b a\n", 0, {"a b|1", "end"}},
      {"a b a\n", TrmKeepDups, {"a b a|1", "end"}},
      {"a b a\n", TrmDupError, {"-18 t.txt:1(3): duplicate item 'a'"}},
      {"a b a\n", TrmKeepDups | TrmDupError, {"-18 t.txt:1(3): duplicate item 'a'"}},
      {"\n", 0, {"|1", "end"}},
      {"", 0, {"end"}},
      {"a b\nc\n", 0, {"a b|1", "c|1", "end"}},
      {"a,,b\n", 0, {"-16 t.txt:1(2): item expected"}},
      {"a b\n\nc", 0, {"a b|1", "|1", "c|1", "end"}},
      // A record that ends in a field separator at the end of the input.
      {"a b,", 0, {"a b|1", "end"}},
      {"a\tb\t", 0, {"a b|1", "end"}},
      {"a 3,", TrmWeight, {"-20 t.txt:1(3): transaction weight expected"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_text(c.text, c.mode), c.expected) << c.text;
}

// The last field is the weight, bare or in one matching pair of brackets. It is read as an integer
// with C prefixes, so 0x10 is 16 and 010 is 8, and a value outside int is refused rather than
// wrapped. A record holding just "2" is an empty transaction of weight 2, while an empty record
// lacks its weight and fails.
TEST(TransactionRead, TransactionWeights) {
  struct Case {
    const char* text;
    Lines expected;
  } cases[] = {
      {"a b [3]\n", {"a b|3", "end"}},
      {"a b 3\n", {"a b|3", "end"}},
      {"a b (3)\n", {"a b|3", "end"}},
      {"a b {-7}\n", {"a b|-7", "end"}},
      {"a 0x10\n", {"a|16", "end"}},
      {"a 010\n", {"a|8", "end"}},
      {"2\n", {"|2", "end"}},
      {"a -2147483648\n", {"a|-2147483648", "end"}},
      {"a b (3\n", {"-21 t.txt:1(3): invalid transaction weight (3"}},
      {"a b 3)\n", {"-21 t.txt:1(3): invalid transaction weight 3)"}},
      {"a b\n", {"-21 t.txt:1(2): invalid transaction weight b"}},
      {"a [3]x\n", {"-21 t.txt:1(2): invalid transaction weight [3]x"}},
      {"a [3)\n", {"-21 t.txt:1(2): invalid transaction weight [3)"}},
      {"a ()\n", {"-21 t.txt:1(2): invalid transaction weight ()"}},
      {"a [0x]\n", {"-21 t.txt:1(2): invalid transaction weight [0x]"}},
      {"a 3000000000\n", {"-21 t.txt:1(2): invalid transaction weight 3000000000"}},
      {"a [-2147483649]\n", {"-21 t.txt:1(2): invalid transaction weight [-2147483649]"}},
      {"\n", {"-20 t.txt:1(1): transaction weight expected"}},
      {"a 1\nb\n", {"a|1", "-21 t.txt:2(1): invalid transaction weight b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_text(c.text, TrmWeight), c.expected) << c.text;
}

// An item without a weight gets 1, and a weight too large for a float becomes inf. Of two equal
// items the first keeps its weight unless duplicates are kept.
TEST(TransactionRead, ItemWeights) {
  struct Case {
    const char* text;
    int mode;
    Lines expected;
  } cases[] = {
      {"a:0.5 b\n", 0, {"a:0.5 b:1|1", "end"}},
      {"a:0x1p-2 b:-2e1\n", 0, {"a:0.25 b:-20|1", "end"}},
      {"a:x\n", 0, {"-17 t.txt:1(2): invalid item weight x"}},
      {"a:0.5x\n", 0, {"-17 t.txt:1(2): invalid item weight 0.5x"}},
      {"a:\n", 0, {"-17 t.txt:1(2): invalid item weight "}},
      {"a:", 0, {"-17 t.txt:1(2): invalid item weight "}},
      {"a:1e300\n", 0, {"a:inf|1", "end"}},
      {"a:0.5 a:0.75\n", 0, {"a:0.5|1", "end"}},
      {"a:0.5 a:y\n", 0, {"-17 t.txt:1(4): invalid item weight y"}},  // dropped, still checked
      {"a:0.5 a:0.75\n", TrmKeepDups, {"a:0.5 a:0.75|1", "end"}},
      {"a:0.5 b:2 [4]\n", TrmWeight, {"a:0.5 b:2|4", "end"}},
      {"a:0.5 b\nc:3\n", 0, {"a:0.5 b:1|1", "c:3|1", "end"}},
  };
  for (const Case& c : cases) {
    Base b(IbWeights);
    Input in(c.text);
    // The colon ends the name and announces a weight, while blanks still separate items. The
    // weight counts as a field of its own, which is why the bad weight in "a:0.5 a:y" is reported
    // at field 4.
    trd_chars(in.trd, TrdFieldSep | TrdWeightSep | TrdAddChars, ":");
    EXPECT_EQ(read_all(b, in.trd, c.mode), c.expected) << c.text;
  }
}

TEST(TransactionRead, TerminatorItem) {
  Base b;
  ib_add(b, "x");  // item 0, the terminator
  // The last field of the first record, b, is taken as its weight and stops the reading. The sums
  // checked further down show that this record left no trace in the statistics.
  Input in("a b\n\nc 3\n");
  EXPECT_EQ(read_all(b, in.trd, TrmTerminator | TrmWeight),
            (Lines{"-21 t.txt:1(2): invalid transaction weight b"}));
  // The same base goes on with a new input, so x is still item 0.
  Input again("a 1\n2\nc 3\n");
  EXPECT_EQ(read_all(b, again.trd, TrmTerminator | TrmWeight),
            (Lines{"a x|1", "x|2", "c x|3", "end"}));
  // 1 + 2 + 3 from the three records of the second input.
  EXPECT_EQ(b.item(0)->frq, 6);  // every transaction's weight
  // Weight times size, with the terminator included in the size: 1*2 for "a x", 2*1 for "x" and
  // 3*2 for "c x".
  EXPECT_EQ(b.item(0)->xfq, 2 + 2 + 6);

  Base w(IbWeights);
  ib_add(w, "x");
  Input win("a:0.5\n");
  trd_chars(win.trd, TrdFieldSep | TrdWeightSep | TrdAddChars, ":");
  // In a weighted transaction the terminator carries weight 0, not the 1 of an item given without
  // a weight.
  EXPECT_EQ(read_all(w, win.trd, TrmTerminator), (Lines{"a:0.5 x:0|1", "end"}));

  // Without any item the terminator is still appended but counts nowhere.
  Base e;
  // No item 0 exists here, so shown() could not look up its name and the buffer is inspected
  // directly.
  Input empty("\n");
  EXPECT_EQ(ib_read(e, empty.trd, TrmTerminator), 0);
  const auto* t = static_cast<const Transaction*>(e->tbuf);
  EXPECT_EQ(t->size, 1);
  EXPECT_EQ(t->items[0], 0);
  EXPECT_EQ(t->items[1], TransactionEnd);
  EXPECT_EQ(e->wgt, 1);
  EXPECT_EQ(e->max, 0);
}

TEST(TransactionRead, Statistics) {
  Base b;
  Input in("a b\na\nb c\n");
  EXPECT_EQ(read_all(b, in.trd, 0), (Lines{"a b|1", "a|1", "b c|1", "end"}));
  EXPECT_EQ(b->err, 1);
  // frq sums the weights of the transactions with the item, xfq sums weight times size. For a that
  // is 1 + 1 = 2 and 1*2 + 1*1 = 3; for b it is 2 and 2 + 2 = 4.
  struct {
    int frq, xfq;
  } expected[] = {{2, 3}, {2, 4}, {1, 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.item(i)->frq, expected[i].frq) << i;
    EXPECT_EQ(b.item(i)->xfq, expected[i].xfq) << i;
  }
  EXPECT_EQ(b->wgt, 3);
  // max is the largest frq of an item, here 2 for a and b, and not a transaction size.
  EXPECT_EQ(b->max, 2);
  EXPECT_EQ(ib_read(b, in.trd, 0), 1);  // the end stays the end

  // Kept duplicates count once per occurrence; a failed record counts not.
  Base d;
  Input dup("a a 2\nb x\n");
  EXPECT_EQ(read_all(d, dup.trd, TrmKeepDups | TrmWeight),
            (Lines{"a a|2", "-21 t.txt:2(2): invalid transaction weight x"}));
  // Both occurrences of a add the weight 2, giving 4, and both add 2*2 to xfq, giving 8.
  EXPECT_EQ(d.item(0)->frq, 4);
  EXPECT_EQ(d.item(0)->xfq, 8);
  // b became item 1 before the weight x failed, so it exists with a frequency of 0.
  EXPECT_EQ(d.item(1)->frq, 0);
  EXPECT_EQ(d->wgt, 2);
  EXPECT_EQ(d->max, 4);
}

TEST(TransactionRead, StatisticsSaturate) {
  Base b;
  // Two weights of 2000000000 pass INT_MAX for a. For b one record is enough to saturate xfq,
  // since 2000000000*2 does not fit either. The two negative weights of c take it past INT_MIN.
  Input in("a b 2000000000\na 2000000000\nc -2147483648\nc -5\n");
  EXPECT_EQ(read_all(b, in.trd, TrmWeight).back(), "end");
  EXPECT_EQ(b.item(0)->frq, INT_MAX);
  EXPECT_EQ(b.item(0)->xfq, INT_MAX);
  EXPECT_EQ(b.item(1)->frq, 2000000000);
  EXPECT_EQ(b.item(1)->xfq, INT_MAX);
  EXPECT_EQ(b.item(2)->frq, INT_MIN);
  EXPECT_EQ(b->max, INT_MAX);
  // Sums are clamped at each step, so the order of the records matters: 2147483647 - 2147483648 is
  // -1, and -1 - 5 is -6.
  EXPECT_EQ(b->wgt, -6);  // stopped at INT_MAX after two records, then -2147483648 and -5
}

TEST(TransactionRead, LongRecordGrowsTheBuffer) {
  Base b;
  std::string text;
  // The names are all different, so none is dropped as a duplicate and identifiers equal
  // positions.
  for (int i = 0; i < 3000; ++i) {
    text += 'i';
    text += std::to_string(i);
    text += ' ';
  }
  text += "[7]\nz\n";
  Input in(text);
  EXPECT_EQ(ib_read(b, in.trd, TrmWeight), 0);
  const auto* t = static_cast<const Transaction*>(b->tbuf);
  EXPECT_EQ(t->size, 3000);
  EXPECT_EQ(t->wgt, 7);
  EXPECT_EQ(t->items[2999], 2999);
  // The end marker needs a place after the 3000 items, and the buffer has to grow for it as well.
  EXPECT_EQ(t->items[3000], TransactionEnd);
  EXPECT_EQ(b->size, 3072);  // 1024, 2048, then by half
  EXPECT_EQ(b.item(2999)->frq, 7);
  EXPECT_EQ(ib_read(b, in.trd, TrmWeight), IbErrTransWeight);  // z is taken as the weight
}

TEST(TransactionRead, UnselectedNamesAreSkipped) {
  Base b;
  Input sel("a\n");
  // After a selection has been read, other names are neither added to the base nor put into
  // transactions.
  ASSERT_EQ(ib_readsel(b, sel.trd), 1);
  Input in("b a c a\nd\n");
  // Skipped names still count as fields, so the second a is reported at field 4 although it would
  // be only the second item.
  EXPECT_EQ(read_all(b, in.trd, TrmDupError), (Lines{"-18 t.txt:1(4): duplicate item 'a'"}));
  Input again("b a c\nd\n");
  // The record "d" loses its only name but remains an empty transaction of weight 1.
  EXPECT_EQ(read_all(b, again.trd, 0), (Lines{"a|1", "|1", "end"}));
  EXPECT_EQ(b.count(), 1);

  Base w(IbWeights);
  Input wsel("a\n");
  ASSERT_EQ(ib_readsel(w, wsel.trd), 1);
  // For a selected item both "b:x" and "c:" would give error -17.
  Input win("b:x a:0.5 c:\n");  // the weights of skipped names are not checked
  trd_chars(win.trd, TrdFieldSep | TrdWeightSep | TrdAddChars, ":");
  EXPECT_EQ(read_all(w, win.trd, 0), (Lines{"a:0.5|1", "end"}));
  EXPECT_EQ(w.count(), 1);
}

TEST(TransactionRead, ReadError) {
  Base b;
  TabRead* trd = trd_create();
  FILE* dir = std::fopen("/", "rb");  // opens, but every read fails
  ASSERT_NE(dir, nullptr);
  trd_open(trd, dir, "somedir");
  EXPECT_EQ(ib_read(b, trd, 0), IbErrFileRead);
  // The message names the stream as given to trd_open and has no record position.
  EXPECT_STREQ(ib_errmsg(b, nullptr, 0), "read error on file somedir");
  trd_delete(trd, TrdCloseStream);
}

TEST(TransactionAssembly, ByHand) {
  Base b;
  // The order of calls is ib_clear, then ib_add2ta for each name, then ib_finta with the weight.
  // ib_add2ta returns the size after the call, so an unchanged size signals a duplicate. The
  // statistics are updated by ib_finta.
  EXPECT_EQ(ib_clear(b), b->tbuf);
  EXPECT_EQ(ib_add2ta(b, "x"), 1);
  EXPECT_EQ(ib_add2ta(b, "y"), 2);
  EXPECT_EQ(ib_add2ta(b, "x"), 2);  // a duplicate is not added
  ib_finta(b, 4);
  EXPECT_EQ(shown(b), "x y|4");
  EXPECT_EQ(b.item(0)->frq, 4);
  EXPECT_EQ(b.item(0)->xfq, 8);
  EXPECT_EQ(b->wgt, 4);
  // Clearing empties the transaction but leaves items and statistics, so frq of x goes from 4 to 5
  // below.
  ib_clear(b);
  EXPECT_EQ(ib_add2ta(b, "x"), 1);  // a new transaction takes x again
  ib_finta(b, 1);
  EXPECT_EQ(shown(b), "x|1");
  EXPECT_EQ(b.item(0)->frq, 5);
  EXPECT_EQ(b->max, 5);

  Base big;
  ib_clear(big);
  for (int i = 0; i < 1500; ++i) {
    const std::string name = std::to_string(i);
    ASSERT_EQ(ib_add2ta(big, name.c_str()), i + 1);
  }
  ib_finta(big, 1);
  // 1500 items pass the first size of 1024, and one doubling is enough.
  EXPECT_EQ(big->size, 2048);
  EXPECT_EQ(static_cast<const Transaction*>(big->tbuf)->items[1500], TransactionEnd);
}

}  // namespace

namespace {

// An item base keyed by 8-byte values is not meant for reading names, but
// a short name must not make the keys reach past what was stored.
TEST(TransactionRead, ValueKeyedBaseReadsShortNamesSafely) {
  ItemBase* b = ib_create(IbIntNames, 0, st_lnghash, st_lngcmp);
  ASSERT_NE(b, nullptr);
  // Names of one or two characters are shorter than an 8-byte key. The rest of the key must come
  // out the same at every reading, or the second a and the later bc would become new items.
  Input in("a bc a\nbc\n");
  EXPECT_EQ(ib_read(b, in.trd, 0), 0);
  EXPECT_EQ(static_cast<const Transaction*>(b->tbuf)->size, 2);
  EXPECT_EQ(ib_read(b, in.trd, 0), 0);
  EXPECT_EQ(static_cast<const Transaction*>(b->tbuf)->items[0], 1);  // bc again
  EXPECT_EQ(b->idmap->cnt, 2u);
  ib_delete(b);
}

}  // namespace
