// The train file reader in its four layouts, with and without an item
// selection, and its positioned messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/tract.h"
#include "data/train.h"
#include "input.h"

namespace {

using Trains = std::map<std::string, std::vector<double>>;

// Reads short train files with tns_read in each of its four layouts and checks the trains, the
// counters and the positioned message. Read does one complete run in its constructor: it creates a
// set, loads the selection into the item base if there is one, reads the text, and keeps result
// and message for the test. The order matters, because a selection only restricts items that are
// added after it. Tests that read several times into one set, or from a stream that fails, manage
// the set themselves.
struct Read {
  TrainSet* set = tns_create(nullptr);
  int result = 0;
  std::string msg;

  // A null selection means that every item is taken, while an empty string is a selection that
  // names nothing, so no item is.
  Read(const std::string& text, int mode, const char* selection = nullptr) {
    if (selection) {
      Input sel(selection, "sel");
      // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be
      // used in a constructor.
      EXPECT_GE(ib_readsel(set->base, sel.trd), 0);
    }
    Input in(text, "f.txt");
    result = tns_read(set, in.trd, mode);
    // Fetched while the input still exists: it ends with the constructor, and the message carries
    // its name and position.
    msg = tns_errmsg(set, nullptr, 0);
  }
  ~Read() { tns_delete(set, TnsDeleteBase); }

  // The trains by item name, checking each train against its slot.
  Trains trains() const {
    Trains t;
    for (int i = 0; i < set->cnt; ++i) {
      const Train* tr = set->trns[i];
      // An item without a train has a null slot and is left out of the map. A train without events
      // appears with an empty vector, so the two cases stay distinguishable.
      if (!tr) continue;
      EXPECT_EQ(tr->item, i);
      EXPECT_EQ(tr->size, tr->cnt);  // shrunk to its events
      // Each train ends in a HUGE_VAL sentinel behind its last event, so the event array is one
      // longer than cnt.
      EXPECT_EQ(tr->evts[tr->cnt], HUGE_VAL);
      t[ib_xname(set->base, i)] = std::vector<double>(tr->evts, tr->evts + tr->cnt);
    }
    return t;
  }
};

TEST(TrainRead, Layouts) {
  struct Case {
    int mode;
    const char* text;
    int result;
    Trains trains;
  } cases[] = {
      {TrainReadItemTime, "a 1.5\nb 0.5\na 0.7\n", 0, {{"a", {1.5, 0.7}}, {"b", {0.5}}}},
      {TrainReadTimeItem, "1.5 a\n0.5,b\n0.7\ta\n", 0, {{"a", {1.5, 0.7}}, {"b", {0.5}}}},
      {TrainReadNamed, "a 1 2 3\nb 4\n", 1, {{"a", {1, 2, 3}}, {"b", {4}}}},
      {TrainReadNamed, "a,\nb\nc 1,\n", 1, {{"a", {}}, {"b", {}}, {"c", {1}}}},
      {TrainReadUnnamed, "1 2\n\n3\n", 1, {{"1", {1, 2}}, {"2", {}}, {"3", {3}}}},
      // Comments, CR LF line ends and a last line without its end.
      {TrainReadItemTime, "# item time\r\na 1\r\n#x\r\nb 2\r\na 3", 0, {{"a", {1, 3}}, {"b", {2}}}},
      {TrainReadNamed, "a 1e-3 -2 0x10\n", 1, {{"a", {1e-3, -2, 16}}}},
      {TrainReadItemTime, "", 0, {}},
      {TrainReadNamed, "", 1, {}},
  };
  // The pair layouts return 0 and the layouts with one train per record return 1, even for empty
  // input, so 1 is no error. Events keep the order of the file: a stays 1.5, 0.7. In a named
  // record an empty last field before the line end adds no event. Without names the record number
  // becomes the name, and a blank line is an empty train.
  for (const auto& c : cases) {
    Read r(c.text, c.mode);
    EXPECT_EQ(r.result, c.result) << c.text;
    EXPECT_EQ(r.set->err, c.result);
    EXPECT_EQ(r.trains(), c.trains) << c.text;
  }
}

TEST(TrainRead, CountsAndIdentifiers) {
  Read r("a 1.5\nb 0.5\na 0.7\n", TrainReadItemTime);
  // total counts the events of all trains, max is the length of the longest one, and cnt is the
  // number of slots. Here a has two events and b one, which gives 3, 2 and 2.
  EXPECT_EQ(r.set->total, 3u);
  EXPECT_EQ(r.set->max, 2);
  EXPECT_EQ(r.set->cnt, 2);
  EXPECT_EQ(idm_getid(r.set->base->idmap, "a"), 0);
  EXPECT_EQ(idm_getid(r.set->base->idmap, "b"), 1);
  EXPECT_EQ(r.msg, "no error");
}

TEST(TrainRead, TrainsGrowAndShrink) {
  std::string text;
  // One event per record makes the train grow in the middle of the read many times over; at the
  // end its size must be cut back to the 300 events.
  for (int i = 0; i < 300; ++i) text.append("a ").append(std::to_string(i)).append("\n");
  Read r(text, TrainReadItemTime);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.set->trns[0]->cnt, 300);
  EXPECT_EQ(r.set->trns[0]->size, 300);
  EXPECT_EQ(r.set->trns[0]->evts[299], 299);
  // The same for a train that arrives in a single record, with 1000 events behind its name.
  std::string line = "a";
  for (int i = 0; i < 1000; ++i) line.append(" ").append(std::to_string(i));
  Read t(line + "\n", TrainReadNamed);
  ASSERT_EQ(t.result, 1);
  EXPECT_EQ(t.set->trns[0]->size, 1000);
  EXPECT_EQ(t.set->trns[0]->evts[999], 999);
}

TEST(TrainRead, PairsAppendAcrossReads) {
  TrainSet* set = tns_create(nullptr);
  // In the pair layouts an item that already has a train gets the new event appended, even from a
  // later input. In the layouts with one train per record it would be a duplicate.
  for (const char* text : {"a 1\nb 2\n", "a 3\n"}) {
    Input in(text);
    ASSERT_EQ(tns_read(set, in.trd, TrainReadItemTime), 0);
  }
  EXPECT_EQ(set->trns[0]->cnt, 2);
  EXPECT_EQ(set->trns[0]->evts[1], 3);
  EXPECT_EQ(set->total, 3u);
  tns_delete(set, TnsDeleteBase);
}

TEST(TrainRead, Errors) {
  struct Case {
    int mode;
    const char* text;
    int result;
    const char* msg;
  } cases[] = {
      {TrainReadItemTime, "a 1\nb\n", TrnErrNumberExpected,
       "f.txt:2(1): (floating point) number expected"},
      {TrainReadItemTime, "a 1 2\n", TrnErrFieldCount, "f.txt:1(2): too many fields/columns"},
      {TrainReadItemTime, "a x1\n", TrnErrNumberExpected,
       "f.txt:1(2): (floating point) number expected"},
      {TrainReadItemTime, "a 1.5s\n", TrnErrNumberExpected,
       "f.txt:1(2): (floating point) number expected"},
      {TrainReadItemTime, "a ?\n", TrnErrNumberExpected,
       "f.txt:1(2): (floating point) number expected"},
      {TrainReadItemTime, "a,", TrnErrNumberExpected,
       "f.txt:1(2): (floating point) number expected"},
      {TrainReadItemTime, "a 1\n\n", TrnErrItemExpected, "f.txt:2(1): item expected"},
      {TrainReadItemTime, ",1\n", TrnErrItemExpected, "f.txt:1(1): item expected"},
      {TrainReadTimeItem, "1.5\n", TrnErrItemExpected, "f.txt:1(1): item expected"},
      {TrainReadTimeItem, "1.5 a b\n", TrnErrFieldCount, "f.txt:1(2): too many fields/columns"},
      {TrainReadTimeItem, "1.5,", TrnErrItemExpected, "f.txt:1(2): item expected"},
      {TrainReadTimeItem, "q a\n", TrnErrNumberExpected,
       "f.txt:1(1): (floating point) number expected"},
      {TrainReadNamed, "a 1 2 3\nb 1\na 4\n", TrnErrDuplicateItem,
       "f.txt:3(1): duplicate item 'a'"},
      {TrainReadNamed, "a 1 x\n", TrnErrNumberExpected,
       "f.txt:1(3): (floating point) number expected"},
      {TrainReadNamed, "a 1,,2\n", TrnErrNumberExpected,
       "f.txt:1(3): (floating point) number expected"},
      {TrainReadNamed, "a 1,", TrnErrNumberExpected,
       "f.txt:1(3): (floating point) number expected"},
      {TrainReadNamed, ",1\n", TrnErrItemExpected, "f.txt:1(1): item expected"},
      {TrainReadUnnamed, "1 2\n3 z\n", TrnErrNumberExpected,
       "f.txt:2(2): (floating point) number expected"},
  };
  // Positions are record(field). A field that is missing altogether is reported at the last one
  // present, so b alone gives 2(1). An empty field after a comma has its own number: a, at the end
  // of the input gives 1(2). A surplus field is reported at the last one allowed.
  for (const auto& c : cases) {
    Read r(c.text, c.mode);
    EXPECT_EQ(r.result, c.result) << c.text;
    EXPECT_EQ(r.msg, c.msg) << c.text;
  }
}

TEST(TrainRead, NameBeyondTheFieldLimitIsAnError) {
  // Cut to the limit, the two names would be one train.
  const std::string stem(TrdMaxField, 'n');
  const char* msg = "item name too long (more than 1024 characters)";
  struct Case {
    int mode;
    std::string text;
    std::string pos;
  } cases[] = {
      {TrainReadItemTime, stem + " 1\n" + stem + "x 2\n", "f.txt:2(1): "},
      {TrainReadTimeItem, "1 " + stem + "\n2 " + stem + "x\n", "f.txt:2(2): "},
      {TrainReadNamed, stem + " 1\n" + stem + "x 2\n", "f.txt:2(1): "},
  };
  // The name at exactly the limit is accepted in record 1, and the one a character longer fails in
  // record 2. The field number follows the layout: the name is field 2 when the time comes first.
  for (const Case& c : cases) {
    Read r(c.text, c.mode);
    EXPECT_EQ(r.result, TrnErrNameTooLong) << c.mode;
    EXPECT_EQ(r.msg, c.pos + msg) << c.mode;
    EXPECT_EQ(r.set->total, 1u);  // the train of the name at the limit stays
  }
}

TEST(TrainRead, NulByteInAFieldIsAnError) {
  // Cut at its NUL byte, a\0x and a\0y would be one train a, and a name of a
  // NUL byte alone an empty item; a time holds no NUL byte either.
  using namespace std::string_literals;
  const char* msg = "NUL byte in field";
  struct Case {
    int mode;
    std::string text;
    std::string pos;
    size_t kept;  // events read before the error
  } cases[] = {
      {TrainReadItemTime, "a\0x 1\na\0y 2\n"s, "f.txt:1(1): ", 0},
      {TrainReadItemTime, "b 1\n\0 2\n"s, "f.txt:2(1): ", 1},
      {TrainReadItemTime, "b 1\nb 2\0\n"s, "f.txt:2(2): ", 1},
      {TrainReadItemTime, "b 1\nb 2\0"s, "f.txt:2(2): ", 1},  // at the end of the input
      {TrainReadTimeItem, "1 b\n2 a\0y\n"s, "f.txt:2(2): ", 1},
      {TrainReadTimeItem, "1 b\n\0 2 b\n"s, "f.txt:2(1): ", 1},
      {TrainReadNamed, "b 1\na\0x 2\n"s, "f.txt:2(1): ", 1},
      {TrainReadNamed, "b 1 2\0 3\n"s, "f.txt:1(3): ", 0},
      {TrainReadUnnamed, "1\n2 \0\n"s, "f.txt:2(2): ", 1},
      {TrainReadUnnamed, "1\n\0\n"s, "f.txt:2(1): ", 1},
  };
  // Pairs count one by one, but a named or unnamed train counts only once its record is complete.
  // So b 1 with a NUL byte in the next field keeps 0 events, although the 1 was read without an
  // error. In the unnamed case 1, then 2 with a bad second field, only the first record counts.
  for (const Case& c : cases) {
    Read r(c.text, c.mode);
    EXPECT_EQ(r.result, TrnErrNulByte) << c.mode << " " << c.pos;
    EXPECT_EQ(r.msg, c.pos + msg) << c.mode;
    EXPECT_EQ(r.set->total, c.kept) << c.mode << " " << c.pos;
  }
  // A record of a name outside the selection is checked all the same.
  Read unselected("a\0x 1\n"s, TrainReadItemTime, "b\n");
  EXPECT_EQ(unselected.result, TrnErrNulByte);
  EXPECT_EQ(unselected.msg, "f.txt:1(1): NUL byte in field");
}

TEST(TrainRead, TimeBeyondTheFieldLimitIsNoNumber) {
  // Cut to the limit, "0.000...01" would read as 0.
  const std::string at_limit = "1." + std::string(TrdMaxField - 2, '0');
  Read kept("a " + at_limit + "\n", TrainReadItemTime);
  EXPECT_EQ(kept.trains(), (Trains{{"a", {1}}}));
  Read cut("a 1\na 0." + std::string(2000, '0') + "1\n", TrainReadItemTime);
  EXPECT_EQ(cut.result, TrnErrNumberExpected);
  EXPECT_EQ(cut.msg, "f.txt:2(2): (floating point) number expected");
  // The named layout reads its times in a loop over the record, and the limit holds there as well.
  Read train("a 1 0." + std::string(2000, '0') + "1\n", TrainReadNamed);
  EXPECT_EQ(train.result, TrnErrNumberExpected);
}

TEST(TrainRead, SkipsAByteOrderMarkAtTheStart) {
  // Kept in a string of its own because a hexadecimal escape takes every hex digit that follows:
  // written directly before an a, the last escape would swallow that letter.
  const std::string bom = "\xEF\xBB\xBF";
  Read pairs(bom + "a 1\nb 2\n", TrainReadItemTime);
  EXPECT_EQ(pairs.trains(), (Trains{{"a", {1}}, {"b", {2}}}));
  Read comment(bom + "# item time\na 1\n", TrainReadItemTime);
  EXPECT_EQ(comment.trains(), (Trains{{"a", {1}}}));
  Read unnamed(bom + "1 2\n", TrainReadUnnamed);
  EXPECT_EQ(unnamed.trains(), (Trains{{"1", {1, 2}}}));
  // Later in the input the three bytes are ordinary text and become part of the name, so this
  // record starts a second train.
  Read inside("a 1\n" + bom + "a 2\n", TrainReadItemTime);  // only at the very start
  EXPECT_EQ(inside.trains(), (Trains{{"a", {1}}, {bom + "a", {2}}}));
}

TEST(TrainRead, FastTimesEqualStrtodBitForBit) {
  // Every notation strtod takes over the whole field, and the edges of the
  // fast path: what it takes is checked against strtod, what it leaves must
  // still reach strtod.
  const char* texts[] = {
      "0",
      "-0",
      "+0",
      "1.5",
      "+1.5",
      "-2.25e-3",
      ".5",
      "5.",
      "1e5",
      "1E+05",
      "0x10",
      "0X1.8p1",
      "-0x1p-1074",
      "00012.5000",
      "1e-320",
      "2.4703282292062327e-324",
      "4.9e-324",
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "9007199254740993",
      "0.1000000000000000055511151231257827021181583404541015625",
      "123456789012345678901234567890e-20",
      "1e-400",
      "1e400",
      "inf",
      "-inf",
      "nan",
      "nan(1)",
      "INFINITY",
      "1e",
      "1e+",
      "1.5s",
      "--1",
      "+-1",
      "0x",
      ".",
      "",
      " 1",
      "\t1",
      "1 ",
      "\v2",
  };
  // Among the texts are values where rounding is easy to get wrong: 9007199254740993 is 2^53 + 1
  // and lies halfway between two doubles, and 4.9e-324 rounds to the smallest subnormal.
  for (const char* text : texts) {
    // No text in the list yields -7, so a time reported as read but not stored differs from the
    // reference.
    double fast = -7, ref = -7;
    const bool ok_fast = tns_time(text, std::strlen(text), &fast);
    const bool ok_ref = tns_time_ref(text, std::strlen(text), &ref);
    EXPECT_EQ(ok_fast, ok_ref) << text;
    if (ok_ref) {
      // Compared as bytes because == takes -0 and 0 for equal, and the sign must survive.
      EXPECT_EQ(std::memcmp(&fast, &ref, sizeof fast), 0) << text;
    }
  }
  double t;
  EXPECT_TRUE(tns_time("+1.5", 4, &t));  // what strtod takes is still taken
  EXPECT_EQ(t, 1.5);
  EXPECT_TRUE(tns_time("0x1.8p1", 7, &t));
  EXPECT_EQ(t, 3.0);
  EXPECT_FALSE(tns_time("1e400", 5, &t));  // and what is not finite still refused
  // The escape is written with three octal digits so that the 2 stays a character of its own; with
  // fewer zeros it would be drawn into the escape. The field is 1, NUL, 2 with length 3. strtod
  // stops at the NUL byte and would read 1, so the end of the number has to be compared with the
  // length.
  const char nul[] = "1\0002";             // a NUL byte inside the field
  EXPECT_FALSE(tns_time(nul, 3, &t));
}

TEST(TrainRead, TimesMustBeFinite) {
  // An infinite event could not be told from the HUGE_VAL that ends each train, and a nan has no
  // place in any order of times. 1e999 is written as a number but overflows to infinity.
  for (const char* t : {"nan", "inf", "-inf", "1e999", "-1e999", "NAN", "infinity"}) {
    for (int mode : {TrainReadItemTime, TrainReadTimeItem, TrainReadNamed}) {
      const std::string text =
          mode == TrainReadTimeItem ? std::string(t) + " a\n" : std::string("a ") + t + "\n";
      Read r(text, mode);
      EXPECT_EQ(r.result, TrnErrNumberExpected) << text << " mode " << mode;
      // Only the text is searched for, since the field in the position differs: the time is field
      // 1 in one layout and field 2 in the others.
      EXPECT_NE(r.msg.find("(floating point) number expected"), std::string::npos);
    }
  }
  // strtod may report a range error for a subnormal result, so that report alone must not lead to
  // a refusal.
  Read tiny("a 1e-320\n", TrainReadItemTime);  // subnormal, but finite
  EXPECT_EQ(tiny.result, 0);
}

TEST(TrainRead, EverythingReadBeforeAnErrorStays) {
  // The fourth record fails, yet max is set, and trains() finds each train shrunk and closed by
  // its sentinel. The finishing steps must therefore run on the error path too.
  Read r("a 1\nb 2\na 3\nc\n", TrainReadItemTime);
  EXPECT_EQ(r.result, TrnErrNumberExpected);
  EXPECT_EQ(r.set->total, 3u);
  EXPECT_EQ(r.set->max, 2);
  EXPECT_EQ(r.trains(), (Trains{{"a", {1, 3}}, {"b", {2}}}));
}

TEST(TrainRead, SelectionOfPairs) {
  // a is not selected: its records are validated but leave nothing.
  Read r("a 1\nc 2\na 3\nc 4\n", TrainReadItemTime, "b c\n");
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.set->cnt, 2);
  EXPECT_EQ(r.set->trns[0], nullptr);  // b has no events
  EXPECT_EQ(r.trains(), (Trains{{"c", {2, 4}}}));
  EXPECT_EQ(idm_getid(r.set->base->idmap, "a"), -1);
  EXPECT_EQ(r.set->total, 2u);

  Read bad("a 1\na x\n", TrainReadItemTime, "b c\n");
  EXPECT_EQ(bad.result, TrnErrNumberExpected);
  EXPECT_EQ(bad.msg, "f.txt:2(2): (floating point) number expected");

  // The text has the item first but is read with the time first, so a fails as a number. With
  // nothing selected the fields are still checked.
  Read none("a 1\n", TrainReadTimeItem, "");  // nothing selected at all
  EXPECT_EQ(none.result, TrnErrNumberExpected);
  Read nothing("1 a\n", TrainReadTimeItem, "");
  EXPECT_EQ(nothing.result, 0);
  EXPECT_EQ(nothing.set->cnt, 0);
}

TEST(TrainRead, SelectionOfNamedTrains) {
  // Slots follow the selection and not the file: c is 0 and b is 1. The two events of a are left
  // out of total, which is 1 + 3, and b with three events sets max.
  Read r("a 1 2\nc 3\nb 4 5 6\n", TrainReadNamed, "c b\n");
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.trains(), (Trains{{"b", {4, 5, 6}}, {"c", {3}}}));
  EXPECT_EQ(r.set->total, 4u);
  EXPECT_EQ(r.set->max, 3);
  Read bad("a 1 q\n", TrainReadNamed, "c b\n");  // validated, though not selected
  EXPECT_EQ(bad.result, TrnErrNumberExpected);
}

TEST(TrainRead, SelectionOfUnnamedTrainsNumbersByRecord) {
  // Numbers follow the records whatever the selection keeps, so no train of
  // the selection is lost or taken for a duplicate.
  Read r("1\n2\n3\n4\n", TrainReadUnnamed, "4 2\n");
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.trains(), (Trains{{"2", {2}}, {"4", {4}}}));
  EXPECT_EQ(r.set->cnt, 2);
  // Slots fill out of order here: record 1 goes to slot 1 and record 3 to slot 0. A number derived
  // from the slots filled so far would go wrong after the first record.
  Read s("1\n2\n3\n4\n", TrainReadUnnamed, "3 1\n");
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.trains(), (Trains{{"1", {1}}, {"3", {3}}}));
}

TEST(TrainRead, DuplicateUnnamedTrainQuotesItsName) {
  TrainSet* set = tns_create(nullptr);
  {
    Input sel("2\n");
    ASSERT_EQ(ib_readsel(set->base, sel.trd), 1);
  }
  Input first("7\n8\n");  // train "2" lands in slot 0
  // Record 7 is train 1, which is not selected, and record 8 is train 2, the only one kept. That
  // leaves cnt at 1, so the first record of the next input gets the number 1 + 1 = 2.
  ASSERT_EQ(tns_read(set, first.trd, TrainReadUnnamed), 1);
  ASSERT_EQ(set->cnt, 1);
  Input second("9\n", "g.txt");  // numbering goes on from the slots in use: "2" again
  EXPECT_EQ(tns_read(set, second.trd, TrainReadUnnamed), TrnErrDuplicateItem);
  // The quoted 2 is the generated name and occurs nowhere in this input, whose only record holds
  // 9.
  EXPECT_STREQ(tns_errmsg(set, nullptr, 0), "g.txt:1(1): duplicate item '2'");
  tns_delete(set, TnsDeleteBase);
}

TEST(TrainRead, SelectedItemWithoutTrainKeepsAnEmptySlot) {
  Read r("z 1\ny 2\n", TrainReadItemTime, "x y z\n");
  ASSERT_EQ(r.result, 0);
  // x has no record, but its slot counts: y is 1 and z is 2, and slot 0 must exist for the index
  // to equal the item identifier.
  EXPECT_EQ(r.set->cnt, 3);
  EXPECT_EQ(r.set->trns[0], nullptr);
  EXPECT_EQ(r.trains(), (Trains{{"y", {2}}, {"z", {1}}}));
}

TEST(TrainRead, EveryItemOfTheBaseHasASlotWhereverTheSelectionListsIt) {
  // c has no events: it counts as an empty train in any position of the
  // selection, so the number of slots does not depend on the order.
  struct Case {
    int mode;
    const char* text;
    const char* selection;
    int result;
    int cnt;
    Trains trains;
  } cases[] = {
      {TrainReadItemTime, "a 1\nb 2\na 3\n", "a b c\n", 0, 3, {{"a", {1, 3}}, {"b", {2}}}},
      {TrainReadItemTime, "a 1\nb 2\na 3\n", "c a b\n", 0, 3, {{"a", {1, 3}}, {"b", {2}}}},
      {TrainReadItemTime, "a 1\nb 2\na 3\n", "b c a\n", 0, 3, {{"a", {1, 3}}, {"b", {2}}}},
      {TrainReadTimeItem, "1 a\n2 z\n", "a x y\n", 0, 3, {{"a", {1}}}},
      {TrainReadNamed, "a 1 2\nb\n", "a b c\n", 1, 3, {{"a", {1, 2}}, {"b", {}}}},
      {TrainReadUnnamed, "1\n2\n", "1 9 2 8\n", 1, 4, {{"1", {1}}, {"2", {2}}}},
      {TrainReadItemTime, "z 1\n", "x y\n", 0, 2, {}},  // nothing of the file selected
      {TrainReadItemTime, "a 1\nc x\n", "a b c\n", TrnErrNumberExpected, 3, {{"a", {1}}}},
      {TrainReadItemTime, "a 1\nb 2\n", nullptr, 0, 2, {{"a", {1}}, {"b", {2}}}},  // stays
  };
  // With a selection cnt is the number of selected names, also when the read fails: a 1 followed
  // by c x still leaves three slots. Without one it grows with the items found in the file.
  for (const Case& c : cases) {
    Read r(c.text, c.mode, c.selection);
    const std::string where = std::string(c.text) + " / " + (c.selection ? c.selection : "-");
    EXPECT_EQ(r.result, c.result) << where;
    EXPECT_EQ(r.set->cnt, c.cnt) << where;
    // The rule behind all cases: there is one slot for each item in the base, so an item
    // identifier is always a valid index below cnt.
    EXPECT_EQ(r.set->cnt, static_cast<int>(r.set->base->idmap->cnt)) << where;
    EXPECT_EQ(r.trains(), c.trains) << where;
  }
}

TEST(TrainRead, ReadingDropsTheCaches) {
  TrainSet* set = tns_create(nullptr);
  Input a("a 1\n");
  tns_read(set, a.trd, TrainReadItemTime);
  // These two calls fill the caches, the smallest time in tmin and the window width in seqwidth.
  // Without them the second read would have nothing to drop.
  EXPECT_EQ(tns_min(set, 0), 1);
  EXPECT_EQ(tns_maxseq(set, 1.0), 1);
  Input b("a 0.5\n");
  tns_read(set, b.trd, TrainReadItemTime);
  // HUGE_VAL and 0 mark the caches as unset. A minimum of 1 left over from the first read would
  // hide the new event at 0.5.
  EXPECT_EQ(set->tmin, HUGE_VAL);
  EXPECT_EQ(set->seqwidth, 0);
  EXPECT_EQ(tns_min(set, 0), 0.5);
  tns_delete(set, TnsDeleteBase);
}

TEST(TrainRead, ReadErrorNamesTheFile) {
  TrainSet* set = tns_create(nullptr);
  TabRead* trd = trd_create();
  // On Linux a directory can be opened for reading, and the error comes with the first read. The
  // reader is set up by hand because Input supplies text, which cannot fail this way.
  FILE* dir = std::fopen("/", "rb");  // opens, but every read fails
  ASSERT_NE(dir, nullptr);
  trd_open(trd, dir, "somedir");
  EXPECT_EQ(tns_read(set, trd, TrainReadNamed), TrnErrFileRead);
  EXPECT_STREQ(tns_errmsg(set, nullptr, 0), "read error on file somedir");
  // Ten bytes hold nine characters and the terminator, so the text is cut after erro.
  char small[10];
  EXPECT_STREQ(tns_errmsg(set, small, sizeof small), "read erro");
  // TrdCloseStream hands the closing of dir to the reader, so there is no fclose here.
  trd_delete(trd, TrdCloseStream);
  tns_delete(set, TnsDeleteBase);
}

}  // namespace
