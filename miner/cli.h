// The command line of the miner program: usage text, option scanning, the
// checks, the program's message table, and the support border that -F sets
// on the reporter.
//
// Scanning and checking never print and never end the process: they report
// what stopped them, so that the program's error routine (or a test) decides
// what happens next. Every text option points into the argument vector,
// which must outlive the options.
//
// Invariants of VelsparOptions:
// - a text option is null when it was not given; an empty name of the input
//   or output file ("-") stands for standard input or output;
// - bdrcnt is the number of support border entries in `border` (border has
//   exactly that size), or -1 when the room for the list could not be
//   allocated; entry k is the minimum support for size zmin + k, its
//   absolute value counts;
// - target and algo are valid only after cli_check succeeded, which also
//   makes supp positive.
#pragma once

#include <climits>
#include <cstdio>
#include <vector>

#include "engine/report.h"
#include "engine/velspar.h"
#include "foundation/cmdline.h"

// Error codes of the program; the message of code c is cli_errmsg(c). They
// live in a namespace of their own because the library modules name some of
// the same codes.
namespace cli {
enum ErrorCode : int {
  ErrNone = 0,
  ErrNoMemory = -1,
  ErrFileOpen = -2,
  ErrFileRead = -3,
  ErrFileWrite = -4,
  ErrStdinTwice = -5,
  ErrUnknownOption = -6,
  ErrMissingOptArg = -7,
  ErrArgCount = -8,
  ErrTargetType = -9,
  ErrSetSize = -10,
  ErrMinSupport = -11,
  ErrWindowWidth = -12,
  ErrVariant = -13,
  ErrSameFile = -14,
  ErrNoItems = -15,
  ErrUnknown = -16,
};
}  // namespace cli

struct VelsparOptions {
  char ttype = 'i';                            // -T target type character
  char stype = 'c';                            // -t subtype character
  int zmin = 2;                                // -m minimum pattern size
  int zmax = INT_MAX;                          // -n maximum pattern size
  double width = 0.003;                        // -w signed window width
  int supp = 2;                                // -s minimum support
  char variant = 0;                            // -A variant character, 0: default by kind
  int mode = MinerSortTrains | MinerPrunePex;  // -0 -1 -2 -p -x
  int rdmode = 2;                              // -l -y train file layout: item-time pairs
  std::vector<int> border;                     // -F support border entries
  int bdrcnt = 0;                              // entries in border, -1: no room
  int stats = 0;                               // -Z
  const char* fn_sel = nullptr;                // -R item selection file
  const char* fn_psp = nullptr;                // -P pattern spectrum file
  const char* recseps = nullptr;               // -r record separators (escaped)
  const char* fldseps = nullptr;               // -f field separators (escaped)
  const char* blanks = nullptr;                // -b blank characters (escaped)
  const char* comment = nullptr;               // -C comment characters (escaped)
  const char* hdr = "";                        // -h record header (verbatim)
  const char* sep = " ";                       // -k item separator (verbatim)
  const char* info = " (%a)";                  // -v information format (verbatim)
  const char* fn_inp = nullptr;                // input file
  const char* fn_out = nullptr;                // output file
  bool text_missing = false;                   // a text option ended the arguments
  int target = 0;                              // pattern target word, set by cli_check
  int algo = 0;                                // search variant, set by cli_check
};

// What stopped scanning or checking. `code` is cli::ErrNone or a negative error
// code; `arg` is the one argument of its message (the option, target or
// variant character, the size or the support), 0 for messages without one.
// `help` tells that the scan reached -! (then code is ErrNone).
struct CliResult {
  int code = cli::ErrNone;
  int arg = 0;
  bool help = false;
};

// Scans argv[1..argc-1] into `opts` (which starts from its defaults), left to
// right. Stops at -! (help set), at an unknown option (ErrUnknownOption) and
// at a third file argument (ErrArgCount); otherwise returns ErrNone.
CliResult cli_scan(VelsparOptions& opts, int argc, const char* const* argv);

// Checks scanned options in the program's order: a string option missing its
// argument, a missing input file, support 0, sizes, the border room, target
// type and subtype, variant. On success drops the support's sign (clamped at
// INT_MAX) and sets `target` and `algo`.
CliResult cli_check(VelsparOptions& opts);

// Sets the border of checked options on the reporter (after vsp_report):
// entry k, by its absolute value, is the minimum support of size zmin + k,
// and every larger size up to zmax that the reporter can hold gets the plain
// minimum support. Those sizes need entries of their own because the
// patterns that the list/array repository reports as explicit lists pass
// only the sizes the border covers; so every variant reports the same
// patterns. Without -F nothing is set. 0, or -1 when memory is short.
int cli_setborder(ItemSetReporter* r, const VelsparOptions& opts);

// The message format of an error code (a positive code names the same
// message as its negative): codes below ErrUnknown count as ErrUnknown, a
// code without text gives "unknown error". Never null.
const char* cli_errmsg(int code);

// Writes the usage text, with `prgname` in its first line.
void cli_usage(FILE* out, const char* prgname);

// Writes the extra option help of -!.
void cli_extrahelp(FILE* out);

// The program's one-line description and version line (without line end).
extern const char* const velspar_description;
extern const char* const velspar_version;
