// The pattern-spectrum program's command line (see cli.h for the option
// invariants).
#include "spectrum/cli.h"

#include <cstring>

#include "foundation/cmdline.h"
#include "foundation/realnum.h"

// Turns the argument vector into a checked option set in two passes and holds the texts the
// program shows about it. The scan stores raw letters, numbers and pointers in PspOptions with
// almost no judgement, and psp_cli_check then validates them and derives the target, variant,
// method and density codes. The check must follow the scan, because it reads both the raw letters
// and the text_missing flag the scan leaves. What stops either pass travels as a PspCliResult,
// which psp_cli_message pairs with a format from the message table.
const char* const vsppsp_description = "generate or estimate a pattern spectrum (Velspar)";
// A const object at namespace scope has internal linkage unless declared extern, so both strings
// are visible to other modules only through the extern declarations in cli.h.
const char* const vsppsp_version = "version 1.8 (2016.11.21)";

namespace {

// Messages indexed by minus the error code. Codes -16 to -25, -31 and -33
// are the readers' own (their messages come from the readers), so they have
// no text here, and a refusal of the program keeps a status no reader
// shares. The values that -26, -34 and -35 refuse come as texts of
// snum_format, so that a refused value never shows as an accepted one.
constexpr const char* kErrMsgs[] = {
    "no error",                                  //   0
    "not enough memory",                         //  -1
    "cannot open file %s",                       //  -2
    "read error on file %s",                     //  -3
    "write error on file %s",                    //  -4
    "double assignment of standard input",       //  -5
    "unknown option -%c",                        //  -6
    "missing option argument",                   //  -7
    "wrong number of arguments",                 //  -8
    "invalid target type '%c'",                  //  -9
    "invalid item set size %d",                  // -10
    "invalid minimum support %d",                // -11
    "invalid window width/maximum distance %g",  // -12
    "invalid velspar variant '%c'",              // -13
    "invalid number of surrogates %ld",          // -14
    "no (frequent) items found",                 // -15
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,  // -16 .. -20
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,                                          // -21 .. -25
    "invalid event range [%s, %s] (%s)",              // -26
    "invalid surrogate data generation method '%c'",  // -27
    "invalid random function type '%c'",              // -28
    "processing aborted by user",                     // -29
    "unknown error",                                  // -30
    nullptr,                                          // -31
    "output file %s would overwrite input file %s",   // -32
    nullptr,                                          // -33
    "invalid block size %s (%s)",                     // -34
    // -35
    "invalid dispersion factor %s (train %s would get probability %.3g)",
};
// The table is positional: codes 0 to -35 need 36 slots, and an entry added or dropped in the
// middle would shift every later message.
static_assert(sizeof kErrMsgs / sizeof kErrMsgs[0] == 36);
// psp_cli_errmsg falls back to this slot, so it must keep a text and not become null.
static_assert(-pspcli::ErrUnknown == 30);

// The text option of a letter, or null if the letter takes no text.
const char** text_option(PspOptions& opts, char letter) {
  // Returns the address of the field rather than its value, so that the walk can fill it later.
  // The null result doubles as scan_cluster's test for an unknown letter.
  switch (letter) {
    case 'R':
      return &opts.fn_sel;
    case 'r':
      return &opts.recseps;
    case 'f':
      return &opts.fldseps;
    case 'b':
      return &opts.blanks;
    case 'C':
      return &opts.comment;
    default:
      return nullptr;
  }
}

// Reads one option cluster (the text after the "-").
PspCliResult scan_cluster(PspOptions& opts, CmdWalk& walk, const char* s) {
  // Letters can be run together, each option consuming its own argument from s: in "-Tpx", T takes
  // 'p' and x is then read as an option of its own.
  while (*s) {
    char c = *s++;
    switch (c) {
      // Returns at once, so options already scanned stay set and the rest of the cluster is not
      // read. The code stays ErrNone, so a caller has to look at help as well.
      case '!': {
        PspCliResult r;
        r.help = true;
        return r;
      }
      case 'T':
        // Testing *s before advancing keeps s on the terminator when the letter is missing. A bare
        // -T selects 's', whereas leaving the option out keeps the preset 'i'.
        opts.ttype = *s ? *s++ : 's';
        break;
      case 't':
        opts.stype = *s ? *s++ : 's';
        break;
      case 'A':
        // A missing letter stores 0, the same value as when the option is not given.
        opts.variant = *s ? *s++ : 0;
        break;
      case 'g':
        // A missing letter stores 0, which no case in psp_cli_check matches, so a bare -g is
        // refused there with an argument of 0; a bare -d fares the same.
        opts.mthchr = *s ? *s++ : 0;
        break;
      case 'd':
        opts.denchr = *s ? *s++ : 0;
        break;
      case 'm':
        // Numbers are stored here without a range test; psp_cli_check refuses sizes of 0 or less.
        opts.zmin = cmd_int(s);
        break;
      case 'n':
        opts.zmax = cmd_int(s);
        break;
      case 's':
        opts.supp = cmd_int(s);
        break;
      case 'Z':
        opts.cpus = cmd_int(s);
        break;
      case 'c':
        opts.cnt = cmd_long(s);
        break;
      case 'i':
        opts.samples = cmd_long(s);
        break;
      case 'S':
        opts.seed = cmd_long(s);
        break;
      case 'w':
        // s is both the start and the end pointer, so scanning goes on right behind the number.
        opts.width = real_scan(s, &s);
        break;
      case 'a':
        opts.tmin = real_scan(s, &s);
        break;
      case 'z':
        opts.tmax = real_scan(s, &s);
        break;
      case 'j':
        opts.dens = real_scan(s, &s);
        break;
      case 'B':
        opts.blksz = real_scan(s, &s);
        break;
      case 'e':
        opts.factor = real_scan(s, &s);
        break;
      case '0':
        // Only adds a bit, so the sorting and pruning flags survive, and -0 and -1 given together
        // set both repository bits.
        opts.mode |= RepoList;
        break;
      case '1':
        opts.mode |= RepoSingleTree;
        break;
      case 'p':
        // Clears a bit that the defaults preset, so repeating the option changes nothing.
        opts.mode &= ~MinerSortTrains;
        break;
      case 'x':
        opts.mode &= ~MinerPrunePex;
        break;
      case 'D':
        opts.border = -1;
        break;
      case 'l':
        // The two layout options touch different bits, so their order does not matter: rdmode is 2
        // by default, 0 with -l, 3 with -y and 1 with both.
        opts.rdmode &= ~2;
        break;
      case 'y':
        opts.rdmode |= 1;
        break;
      default: {
        const char** text = text_option(opts, c);
        if (!text) {
          PspCliResult r;
          r.code = pspcli::ErrUnknownOption;
          // Without the cast, a byte above 127 would become a negative int where char is signed.
          r.arg = static_cast<unsigned char>(c);
          return r;
        }
        // A text option takes the rest of the cluster as its text, so no further letters can
        // follow: in "-Dr;" the D is an option, but the ";" belongs to r.
        walk.text(text, s);
        return {};
      }
    }
  }
  return {};
}

// Covers the codes whose message takes an int, a character or nothing; for a long or double
// argument the caller fills larg or darg afterwards.
PspCliResult fail(int code, int arg = 0) {
  PspCliResult r;
  r.code = code;
  r.arg = arg;
  return r;
}

}  // namespace

// Hands cmd_walk one callback for option clusters and one for file arguments, both writing into
// opts by reference. The walk object is also passed to scan_cluster, which registers text options
// with it.
PspCliResult psp_cli_scan(PspOptions& opts, int argc, const char* const* argv) {
  CmdWalk walk;
  PspCliResult r = cmd_walk<PspCliResult>(
      walk, argc, argv, [&](const char* cluster) { return scan_cluster(opts, walk, cluster); },
      [&](int number, const char* name) {
        // File arguments are numbered from 0 regardless of the options between them, so number 2
        // is the third name and is refused.
        switch (number) {
          case 0:
            opts.fn_inp = name;
            return PspCliResult{};
          case 1:
            opts.fn_out = name;
            return PspCliResult{};
          default:
            return fail(pspcli::ErrArgCount);
        }
      });
  // A text option still waiting for its argument is only recorded here; psp_cli_check turns it
  // into an error before any other test.
  opts.text_missing = (walk.pending != nullptr);
  return r;
}

// The order of the tests decides which of several mistakes is reported. The derived fields are
// assigned only after the last test, but supp may already have lost its sign when a later test
// fails.
PspCliResult psp_cli_check(PspOptions& opts) {
  if (opts.text_missing) return fail(pspcli::ErrMissingOptArg);
  // Tests the pointers, not the texts, because an empty name is valid and stands for a standard
  // stream.
  if (!opts.fn_inp || !opts.fn_out) return fail(pspcli::ErrArgCount);
  if (!(opts.width > 0)) {  // NaN fails too
    PspCliResult r = fail(pspcli::ErrWindowWidth);
    r.darg = opts.width;
    return r;
  }
  // Zero is refused before the sign is dropped, so -3 becomes 3, and INT_MIN, which has no
  // positive counterpart, becomes INT_MAX.
  if (opts.supp == 0) return fail(pspcli::ErrMinSupport, 0);
  opts.supp = abs_clamped(opts.supp);
  if (opts.zmin <= 0) return fail(pspcli::ErrSetSize, opts.zmin);
  if (opts.zmax <= 0) return fail(pspcli::ErrSetSize, opts.zmax);
  if (opts.cnt <= 0) {
    // The count is a long and its format uses %ld, so it goes into larg rather than through the
    // int argument of fail.
    PspCliResult r = fail(pspcli::ErrSurrogateCount);
    r.larg = opts.cnt;
    return r;
  }
  // The kind must be known before the variant is looked up, since the same variant letter is
  // judged per kind.
  const int kind = vsp_kind_letter(opts.ttype);
  if (kind < 0) return fail(pspcli::ErrTargetType, static_cast<unsigned char>(opts.ttype));
  // The append-only subtypes are the miner's only.
  const int subtype = vsp_subtype_letter(opts.stype);
  // Shares its error code with the target type; only the letter in arg shows which of the two
  // options was refused.
  if (subtype < 0 || (subtype & TargetAppendOnly))
    return fail(pspcli::ErrTargetType, static_cast<unsigned char>(opts.stype));
  const int algo = vsp_variant_letter(opts.variant, kind);
  if (algo < 0) return fail(pspcli::ErrVariant, static_cast<unsigned char>(opts.variant));
  int method;
  // The codes stay in locals until the density has passed too, so a failed check leaves the
  // derived fields untouched.
  switch (opts.mthchr) {
    case 'e':
      method = SurEstimate;
      break;
    case 'i':
      method = SurIdent;
      break;
    case 'r':
      method = SurRandom;
      break;
    case 'd':
      method = SurDither;
      break;
    case 's':
      method = SurShift;
      break;
    case 'k':
      method = SurKernest;
      break;
    case 'p':
      method = SurPermute;
      break;
    case 'b':
      method = SurPermblk;
      break;
    default:
      return fail(pspcli::ErrMethod, static_cast<unsigned char>(opts.mthchr));
  }
  int density;
  switch (opts.denchr) {
    case 'r':
    case 'u':
      density = DensityRect;
      break;
    case 't':
      density = DensityTriang;
      break;
    case 'g':
    case 'n':
      density = DensityNormal;
      break;
    default:
      return fail(pspcli::ErrDensity, static_cast<unsigned char>(opts.denchr));
  }
  // Comes after the test of cnt, so a count of 0 or less is refused even for the identity method.
  if (method == SurIdent) opts.cnt = 1;  // the data itself is the one data set
  // vsp_estpsp takes its sample number unsigned, where a negative value would turn into a huge
  // one.
  if (opts.samples < 0) opts.samples = 0;
  // Kind and subtype occupy separate bits of one word; vsp_estpsp masks the permutation and
  // sequence bits out of its target again.
  opts.target = kind | subtype;
  opts.algo = algo;
  opts.method = method;
  opts.density = density;
  return {};
}

// The argument passed must match the conversion in the format, or the snprintf call is undefined.
// Codes whose text contains %s must therefore not come here, as the last branch passes an int.
const char* psp_cli_message(const PspCliResult& r, char* buf, size_t size) {
  const char* fmt = psp_cli_errmsg(r.code);
  // Printing a NUL through %c would end the string in the middle of the message. For a bare -g the
  // text is instead joined from the parts before and after the two characters of "%c", ending in
  // ''.
  const char* letter = std::strstr(fmt, "%c");
  if (r.code == pspcli::ErrSurrogateCount)
    std::snprintf(buf, size, fmt, r.larg);
  else if (r.code == pspcli::ErrWindowWidth)
    std::snprintf(buf, size, fmt, r.darg);
  else if (letter && r.arg == 0)  // a NUL byte is no character of a message
    std::snprintf(buf, size, "%.*s%s", static_cast<int>(letter - fmt), fmt, letter + 2);
  else
    std::snprintf(buf, size, fmt, r.arg);
  return buf;
}

const char* psp_cli_errmsg(int code) {
  // Positive codes are made negative and not the reverse, because negating INT_MIN would overflow.
  if (code > 0) code = -code;
  const int slots = static_cast<int>(sizeof kErrMsgs / sizeof kErrMsgs[0]);
  // With 36 slots, -35 is the last code looked up. Code -36 is out of range and -16 has a null
  // entry, so both end at the fallback text.
  const char* msg = (code > -slots) ? kErrMsgs[-code] : nullptr;
  return msg ? msg : kErrMsgs[-pspcli::ErrUnknown];
}

// The defaults shown are literals that repeat the initializers of PspOptions, so a changed default
// has to be changed in both places.
void psp_cli_usage(FILE* out, const char* prgname) {
  std::fprintf(out, "usage: %s [options] infile outfile\n", prgname);
  std::fprintf(out, "%s\n", vsppsp_description);
  std::fprintf(out, "%s\n", vsppsp_version);
  std::fprintf(out, "-T#      target pattern type                      (default: %c)\n", 'i');
  std::fprintf(out, "         (i: item sets, p: partial permutations (without repetition),\n");
  std::fprintf(out, "          s: general sequences (with & without repetition))\n");
  std::fprintf(out, "-t#      target pattern subtype                   (default: %c)\n", 's');
  std::fprintf(out, "         (s/f: frequent, c: closed, m: maximal patterns)\n");
  std::fprintf(out, "-m#      minimum number of items per item set     (default: %d)\n", 2);
  std::fprintf(out, "-n#      maximum number of items per item set     (default: no limit)\n");
  std::fprintf(out, "-w#      width of time window/maximum distance    (default: %g)\n", 0.003);
  std::fprintf(out, "-s#      minimum support of an item set           (default: %d)\n", 2);
  // Shows two letters because the default depends on the target type, as psp_cli_extrahelp spells
  // out.
  std::fprintf(out, "-A#      variant of the algorithm to use          (default: r/f)\n");
  std::fprintf(out, "-0       list/array for the repository            (default: tree chain)\n");
  std::fprintf(out, "-1       single prefix tree for the repository    (default: tree chain)\n");
  std::fprintf(out, "         (only for partial permutations and sequences)\n");
  std::fprintf(out, "-p       do not sort trains by their length       (default: sort)\n");
  std::fprintf(out, "-x       do not prune with perfect extensions     (default: prune)\n");
  std::fprintf(out, "-a#      beginning of event/spike range           (default: -oo)\n");
  std::fprintf(out, "-z#      end       of event/spike range           (default: +oo)\n");
  std::fprintf(out, "-g#      surrogate generation method              (default: %c)\n", 'e');
  // The L suffix is required, since %ld reads a long from the variable arguments.
  std::fprintf(out, "-c#      number of surrogate data sets            (default: %ld)\n", 1000L);
  std::fprintf(out, "-d#      random function type for displacements   (default: %c)\n", 'r');
  std::fprintf(out, "-j#      parameter for random function density    (default: %g)\n", 0.005);
  std::fprintf(out, "         (standard deviation or half base width of rectangle/triangle)\n");
  std::fprintf(out, "-B#      block size for block permutations        (default: %g)\n", 0.03);
  std::fprintf(out, "         (only used with option -gb: block permutations)\n");
  std::fprintf(out, "-e#      probability dispersion factor            (default: %g)\n", 0.5);
  std::fprintf(out, "-i#      number of item set samples per size      (default: %ld)\n", 1000L);
  std::fprintf(out, "-S#      seed for random numbers                  (default: time)\n");
  std::fprintf(out, "-Z#      number of cpus/processor cores to use    (default: %d)\n", 0);
  std::fprintf(out, "         (a value <= 0 means all cpus reported as available)\n");
  std::fprintf(out, "-D       print induced decision border\n");
  std::fprintf(out, "-l       one train per record (item + events)     (default: id/time pairs)\n");
  std::fprintf(out, "-y       no item (with -l) or item after time     (default: item first)\n");
  std::fprintf(out, "-R#      read an item selection from a file       (default: use all items)\n");
  // The doubled backslashes print the escape sequence as the user would type it, not an actual
  // line break or tab.
  std::fprintf(out, "-r#      record/transaction separators            (default: \"\\n\")\n");
  std::fprintf(out, "-f#      field /item        separators            (default: \" \\t,\")\n");
  std::fprintf(out, "-b#      blank   characters                       (default: \" \\t\\r\")\n");
  std::fprintf(out, "-C#      comment characters                       (default: \"#\")\n");
  std::fprintf(out, "-!       print additional option information\n");
  std::fprintf(out, "infile   file to read trains from                 [required]\n");
  std::fprintf(out, "outfile  file to write pattern spectrum to        [required]\n");
}

// The letters listed here mirror the switches in psp_cli_check, so a new method or density needs a
// case there and a line here.
void psp_cli_extrahelp(FILE* out) {
  std::fprintf(out, "velspar algorithm variants (option -A#, default: -Ar/f)\n");
  std::fprintf(out, "  b   basic version with linear memory consumption\n");
  std::fprintf(out, "  f   refined version with event and train filtering\n");
  std::fprintf(out, "  r   closed/maximal patterns filtered with a repository\n");
  std::fprintf(out, "      (equivalent to variant 'f' for frequent patterns)\n");
  std::fprintf(out, "(default is 'f' with options -Tp/s, otherwise it is 'r')\n");
  std::fprintf(out, "surrogate data generation methods (option -g#, default: -ge)\n");
  std::fprintf(out, "  e    estimate a pattern spectrum (no surrogates)\n");
  std::fprintf(out, "  i    identity (keep original data)\n");
  std::fprintf(out, "  r    event/spike time randomization\n");
  std::fprintf(out, "  d    event/spike dithering/displacement\n");
  std::fprintf(out, "  s    train shifting/dithering\n");
  std::fprintf(out, "  k    sampling from a kernel estimate\n");
  std::fprintf(out, "  p    dithered item permutation\n");
  std::fprintf(out, "  b    dithered blocked item permutations\n");
  std::fprintf(out, "random function types for displacements (option -d#, default: -dr)\n");
  // Both letters lead to DensityRect, just as g and n both lead to DensityNormal.
  std::fprintf(out, "  u/r  uniform/rectangular density\n");
  std::fprintf(out, "  t    symmetric triangular density\n");
  std::fprintf(out, "  g/n  Gaussian/normal density\n");
}
