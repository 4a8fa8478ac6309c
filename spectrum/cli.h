// The command line of the pattern-spectrum program: usage text, option
// scanning, the checks, and the program's message table.
//
// Scanning and checking never print and never end the process: they report
// what stopped them, so that the program's error routine (or a test) decides
// what happens next. Every text option points into the argument vector,
// which must outlive the options.
//
// Invariants of PspOptions:
// - a text option is null when it was not given; an empty name of the input
//   or output file ("-") stands for standard input or output;
// - target, algo, method and density are valid only after psp_cli_check
//   succeeded, which also makes supp positive, samples non-negative and,
//   for the identity method, cnt 1;
// - real numbers are finite: the real-number reader never yields infinity
//   or NaN, and the event range bounds keep their infinite defaults only
//   when not given.
#pragma once

#include <climits>
#include <cstdio>
#include <limits>

#include "velspar/engine/velspar.h"
#include "velspar/spectrum/surrogates.h"

// Error codes of the program; the message of code c is psp_cli_errmsg(c).
// They live in a namespace of their own because the library modules name
// some of the same codes.
namespace pspcli {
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
  ErrSurrogateCount = -14,
  ErrNoItems = -15,
  ErrSameFile = -32,
  ErrBlockSize = -34,
  ErrDispersion = -35,
  ErrRange = -26,
  ErrMethod = -27,
  ErrDensity = -28,
  ErrAborted = -29,
  ErrUnknown = -30,
};
}  // namespace pspcli

struct PspOptions {
  char ttype = 'i';                            // -T target type character
  char stype = 's';                            // -t subtype character
  int zmin = 2;                                // -m minimum pattern size
  int zmax = INT_MAX;                          // -n maximum pattern size
  double width = 0.003;                        // -w window width
  int supp = 2;                                // -s minimum support
  char variant = 0;                            // -A variant character, 0: default by kind
  int mode = MinerSortTrains | MinerPrunePex;  // -0 -1 -p -x
  double tmin = -std::numeric_limits<double>::infinity();  // -a event range start
  double tmax = std::numeric_limits<double>::infinity();   // -z event range end
  char mthchr = 'e';                                       // -g surrogate method character
  char denchr = 'r';                                       // -d displacement density character
  long cnt = 1000;                                         // -c number of surrogate data sets
  double dens = 0.005;                                     // -j density parameter
  double blksz = 0.03;                                     // -B block size of blocked permutations
  double factor = 0.5;                                     // -e probability dispersion factor
  long samples = 1000;                                     // -i item set samples per size
  long seed = 0;                                           // -S seed; the program presets the time
  int cpus = 0;                                            // -Z worker count, <= 0: all processors
  int border = 0;                                          // -D print the decision border (-1)
  int rdmode = 2;                 // -l -y train file layout: item-time pairs
  const char* fn_sel = nullptr;   // -R item selection file
  const char* recseps = nullptr;  // -r record separators (escaped)
  const char* fldseps = nullptr;  // -f field separators (escaped)
  const char* blanks = nullptr;   // -b blank characters (escaped)
  const char* comment = nullptr;  // -C comment characters (escaped)
  const char* fn_inp = nullptr;   // input file
  const char* fn_out = nullptr;   // output file
  bool text_missing = false;      // a text option ended the arguments
  int target = 0;                 // pattern target word, set by the checks
  int algo = 0;                   // search variant, set by the checks
  int method = SurEstimate;       // SurMethod code, set by the checks
  int density = DensityRect;      // RandomFunctionType, set by the checks
};

// What stopped scanning or checking. `code` is pspcli::ErrNone or a negative
// error code. Its message takes at most one argument: `arg` for a
// character or int (-6, -9, -10, -11, -13, -27, -28), `larg` for the
// surrogate count (-14), `darg` for the window width (-12). `help` tells
// that the scan reached -! (then code is ErrNone).
struct PspCliResult {
  int code = pspcli::ErrNone;
  int arg = 0;
  long larg = 0;
  double darg = 0.0;
  bool help = false;
};

// Scans argv[1..argc-1] into `opts` (which starts from its defaults), left
// to right. Stops at -! (help set), at an unknown option (ErrUnknownOption)
// and at a third file argument (ErrArgCount); otherwise returns ErrNone.
PspCliResult psp_cli_scan(PspOptions& opts, int argc, const char* const* argv);

// Checks scanned options in the program's order: a text option missing its
// argument, the file arguments, width, support, sizes, surrogate count,
// target type and subtype, variant, method, density. On success drops the
// support's sign (clamped at INT_MAX), takes a negative sample count as 0,
// sets cnt to 1 for the identity method, and sets target, algo, method and
// density.
PspCliResult psp_cli_check(PspOptions& opts);

// The message format of an error code (a positive code names the same
// message as its negative): a code without text or beyond the table gives
// "unknown error". Never null.
const char* psp_cli_errmsg(int code);

// The message of a result that stopped scanning or checking, formatted
// with its argument into buf (size bytes, cut to fit) as the program writes
// it; a letter option left without its letter (-g, -d) shows an empty pair
// of quotes. Returns buf.
const char* psp_cli_message(const PspCliResult& r, char* buf, size_t size);

// Writes the usage text, with `prgname` in its first line.
void psp_cli_usage(FILE* out, const char* prgname);

// Writes the extra option help of -!.
void psp_cli_extrahelp(FILE* out);

// The program's one-line description and version line (without line end).
extern const char* const vsppsp_description;
extern const char* const vsppsp_version;
