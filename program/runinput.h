// Reading the input of a run as both programs do it: the item base and the
// table reader with the options' character classes, the optional item
// selection, then the train file, each with its reading line on standard
// error ("reading %s ... ", the counts, " done [%.2fs].").
#pragma once

struct ItemBase;
struct TabRead;
struct TrainSet;

// What the options say about the input. Null character classes keep the
// reader's defaults; the null-value characters are always empty.
struct RunInput {
  const char* recseps;  // record separators (escaped)
  const char* fldseps;  // field separators (escaped)
  const char* blanks;   // blank characters (escaped)
  const char* comment;  // comment characters (escaped)
  const char* fn_sel;   // item selection file, or null for none
  const char* fn_inp;   // train file; empty: standard input
  int rdmode;           // record layout of the train file
};

// Why reading stopped: code 0 on success; -1 when memory is short; -2 when
// a file cannot be opened, `arg` its name as the reader shows it; -15 when
// there is no train or no event (the reading line is then written without
// its line end); a positive code, the absolute value of a reader's error,
// with `arg` the reader's ready message.
struct RunInputResult {
  int code = 0;
  const char* arg = nullptr;
};

// Creates `ibase`, `tread` and `trnset` (the program's handles, which it
// keeps) and reads into them. Once the trains are read the reader is
// deleted and `tread` is null again.
RunInputResult read_run_input(const RunInput& in, ItemBase*& ibase, TabRead*& tread,
                              TrainSet*& trnset);
