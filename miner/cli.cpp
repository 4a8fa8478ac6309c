// The miner program's command line (see cli.h for the option invariants).
#include "miner/cli.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "foundation/cmdline.h"
#include "foundation/realnum.h"

// Turns the argument vector into option values, judges them, and supplies the error message
// formats and help texts. cli_scan stores what it reads in the VelsparOptions without judging
// ranges. cli_check, meant to run after a scan that gave ErrNone, rejects unusable values and
// derives the target and algorithm codes from the option letters. The support border travels in
// the same options object until cli_setborder hands it to a reporter, which relies on the support
// that cli_check has made positive. Error codes are negative and their negation indexes the
// message table.
const char* const velspar_description = "find patterns of coincident events in parallel trains";
const char* const velspar_version = "version 2.33 (2016.11.21)";

namespace {

// Messages indexed by minus the error code.
constexpr const char* kErrMsgs[] = {
    "no error",                                      //   0
    "not enough memory",                             //  -1
    "cannot open file %s",                           //  -2
    "read error on file %s",                         //  -3
    "write error on file %s",                        //  -4
    "double assignment of standard input",           //  -5
    "unknown option -%c",                            //  -6
    "missing option argument",                       //  -7
    "wrong number of arguments",                     //  -8
    "invalid target pattern type '%c'",              //  -9
    "invalid item set size %d",                      // -10
    "invalid minimum support %d",                    // -11
    "invalid window width/maximum distance %g",      // -12
    "invalid velspar variant '%c'",                  // -13
    "output file %s would overwrite input file %s",  // -14
    "no (frequent) items found",                     // -15
    "unknown error",                                 // -16
};
// The 17 entries fix ErrUnknown at -16. A new code needs its message at the matching position, or
// the lookup in cli_errmsg gives the wrong text.
static_assert(sizeof kErrMsgs / sizeof kErrMsgs[0] == 1 - cli::ErrUnknown);

// The support border list of -F, starting right after the letter. Room is
// made for one more entry than there are colons in the rest of the
// argument; when that fails the entries are still read past, so that
// scanning goes on after them, and the count becomes -1.
void scan_border(VelsparOptions& opts, const char*& s) {
  // "5:4:3" has two colons and so gets room for three entries. Colons further on in the argument
  // may make this too large, which the final resize corrects.
  size_t room = 1;
  for (const char* p = s; *p; ++p) room += (*p == ':');
  std::vector<int> list;
  bool stored = true;
  try {
    list.resize(room);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  size_t cnt = 0;
  for (;;) {
    const char* entry = s;
    int v = cmd_int(s);
    // The index stays below the room made above, because each pass after the first has consumed
    // one of the counted colons.
    if (stored) list[cnt] = v;
    ++cnt;
    // For "5:4x" the loop ends with two entries and s at the "x", which scan_cluster then reads as
    // the next option letter.
    if (s == entry || *s != ':') break;  // no digits, or the list ends here
    ++s;
  }
  if (stored) {
    list.resize(cnt);  // shrinking keeps the storage: it cannot fail
    opts.border = std::move(list);
    // Assigning the whole list means that a repeated -F replaces the earlier border instead of
    // extending it.
    opts.bdrcnt = static_cast<int>(cnt);
  } else {
    opts.border.clear();
    // The negative count is the signal for cli_check to return ErrNoMemory. Reporting it there
    // lets an error found later in the scan take precedence.
    opts.bdrcnt = -1;
  }
}

// The text option of a letter, or null if the letter takes no text.
const char** text_option(VelsparOptions& opts, char letter) {
  // The address of the option field is returned, not its value, so that the walk can fill it in. A
  // new text option needs its letter here only, since scan_cluster sends letters it does not know
  // to this function.
  switch (letter) {
    case 'R':
      return &opts.fn_sel;
    case 'P':
      return &opts.fn_psp;
    case 'h':
      return &opts.hdr;
    case 'k':
      return &opts.sep;
    case 'v':
      return &opts.info;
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
CliResult scan_cluster(VelsparOptions& opts, CmdWalk& walk, const char* s) {
  // Letters may be joined in one argument, so each case must leave s right after the value it
  // used: "m3n5Z" sets zmin to 3, zmax to 5 and then the statistics flag.
  while (*s) {
    char c = *s++;
    switch (c) {
      case '!':
        return {cli::ErrNone, 0, true};
      case 'T':
        // The test for the end of the argument keeps s from stepping over the terminating NUL.
        // Whatever character follows is taken as the type, so "Tm3" stores "m" and leaves "3" as
        // the next option letter.
        opts.ttype = *s ? *s++ : 's';
        break;
      case 't':
        opts.stype = *s ? *s++ : 's';
        break;
      case 'A':
        // Unlike -T and -t there is no fallback letter here: a missing one is stored as 0 and left
        // to vsp_variant_letter in cli_check.
        opts.variant = *s ? *s++ : 0;
        break;
      case 'm':
        opts.zmin = cmd_int(s);
        break;
      case 'n':
        opts.zmax = cmd_int(s);
        break;
      case 's':
        opts.supp = cmd_int(s);
        break;
      case 'w':
        opts.width = real_scan(s, &s);
        break;
      case '0':
        opts.mode |= RepoList;
        break;
      case '1':
        opts.mode |= RepoSingleTree;
        break;
      case '2':
        opts.mode |= RepoTreeChain;
        break;
      case 'p':
        opts.mode &= ~MinerSortTrains;
        break;
      case 'x':
        opts.mode &= ~MinerPrunePex;
        break;
      case 'l':
        // -l and -y change different bits, so their order does not matter: a mode of 2 becomes 0
        // with -l, 3 with -y and 1 with both.
        opts.rdmode &= ~2;
        break;
      case 'y':
        opts.rdmode |= 1;
        break;
      case 'Z':
        opts.stats = 1;
        break;
      case 'F':
        scan_border(opts, s);
        break;
      default: {
        const char** text = text_option(opts, c);
        // The cast keeps the reported character in 0..255. Where char is signed, byte 0xE9 would
        // otherwise be passed on as -23 instead of 233.
        if (!text) return {cli::ErrUnknownOption, static_cast<unsigned char>(c)};
        walk.text(text, s);
        // A text option ends the cluster, as the characters after its letter are text and must not
        // be read as further options.
        return {};
      }
    }
  }
  return {};
}

}  // namespace

CliResult cli_scan(VelsparOptions& opts, int argc, const char* const* argv) {
  CmdWalk walk;
  CliResult r = cmd_walk<CliResult>(
      walk, argc, argv, [&](const char* cluster) { return scan_cluster(opts, walk, cluster); },
      [&](int number, const char* name) -> CliResult {
        switch (number) {
          case 0:
            opts.fn_inp = name;
            return {};
          case 1:
            opts.fn_out = name;
            return {};
          default:
            return {cli::ErrArgCount};
        }
      });
  // Whether a text option still waits for its argument is known only once the walk is over. It is
  // recorded rather than returned, so r keeps the walk's own result.
  opts.text_missing = (walk.pending != nullptr);
  return r;
}

CliResult cli_check(VelsparOptions& opts) {
  // The order of the checks decides which error is reported when several apply.
  if (opts.text_missing) return {cli::ErrMissingOptArg};
  if (!opts.fn_inp) return {cli::ErrArgCount};
  if (opts.supp == 0) return {cli::ErrMinSupport, 0};
  // A negative support counts by its size, so -5 becomes 5. INT_MIN has no positive int
  // counterpart, hence the clamped form instead of a plain abs.
  opts.supp = abs_clamped(opts.supp);
  if (opts.zmin <= 0) return {cli::ErrSetSize, opts.zmin};
  if (opts.zmax <= 0) return {cli::ErrSetSize, opts.zmax};
  if (opts.bdrcnt < 0) return {cli::ErrNoMemory};
  const int kind = vsp_kind_letter(opts.ttype);
  if (kind < 0) return {cli::ErrTargetType, static_cast<unsigned char>(opts.ttype)};
  const int subtype = vsp_subtype_letter(opts.stype);
  if (subtype < 0) return {cli::ErrTargetType, static_cast<unsigned char>(opts.stype)};
  // The kind must be known first, because the variant letter is judged together with it.
  const int algo = vsp_variant_letter(opts.variant, kind);
  if (algo < 0) return {cli::ErrVariant, static_cast<unsigned char>(opts.variant)};
  // The kind lies above the low byte and the subtype within it, so the two can be separated again
  // with a mask of 0xff. Both results are stored only after every check has passed.
  opts.target = kind | subtype;
  opts.algo = algo;
  return {};
}

int cli_setborder(ItemSetReporter* r, const VelsparOptions& opts) {
  if (opts.bdrcnt <= 0) return 0;
  // From the largest size down, so that the border is allocated once.
  const long long given = static_cast<long long>(opts.zmin) + opts.bdrcnt;
  // Sizes above the given list get the general support. With zmin 2, three entries and a limit of
  // 6, this loop sets sizes 6 and 5, and the next one sets 4, 3 and 2. The sum is formed in long
  // long because zmin alone may be close to INT_MAX.
  for (long long size = std::min(opts.zmax, r->size); size >= given; --size)
    if (isr_setbdr(r, static_cast<int>(size), opts.supp) < 0) return -1;
  // Sizes beyond an int cannot occur and are not set.
  for (int k = opts.bdrcnt - 1; k >= 0; --k) {
    const long long size = static_cast<long long>(opts.zmin) + k;
    // This skips rather than stops, since k counts down and smaller sizes may still fit: with zmin
    // 2147483646 and three entries, the last is passed over and the other two are set.
    if (size > 0x7fffffff) continue;
    // The entries are made non-negative here because cli_check does so only for opts.supp. After a
    // failure the larger sizes stay set.
    if (isr_setbdr(r, static_cast<int>(size), abs_clamped(opts.border[k])) < 0) return -1;
  }
  return 0;
}

const char* cli_errmsg(int code) {
  // Either sign is accepted: 2 and -2 give the same message. Codes below the table, such as -40,
  // become ErrUnknown. The result is a printf format, so the caller must pass arguments that fit
  // its conversions.
  if (code > 0) code = -code;
  if (code < cli::ErrUnknown) code = cli::ErrUnknown;
  const char* msg = kErrMsgs[-code];
  return msg ? msg : kErrMsgs[-cli::ErrUnknown];
}

void cli_usage(FILE* out, const char* prgname) {
  std::fprintf(out, "usage: %s [options] infile [outfile]\n", prgname);
  std::fprintf(out, "%s\n", velspar_description);
  std::fprintf(out, "%s\n", velspar_version);
  // The defaults shown in this help are literals, not read from VelsparOptions, so a changed
  // default must be changed here too.
  std::fprintf(out, "-T#      target pattern type                      (default: %c)\n", 'i');
  std::fprintf(out, "         (i: item sets, p: partial permutations (without repetition),\n");
  std::fprintf(out, "          s: general sequences (with & without repetition))\n");
  std::fprintf(out, "-t#      target pattern subtype                   (default: %c)\n", 'c');
  std::fprintf(out, "         (s/f: frequent, c: closed, m: maximal patterns,\n");
  std::fprintf(out, "          b: closed  w.r.t. appending items,\n");
  std::fprintf(out, "          l: maximal w.r.t. appending items)\n");
  std::fprintf(out, "-m#      minimum number of items per item set     (default: %d)\n", 2);
  std::fprintf(out, "-n#      maximum number of items per item set     (default: no limit)\n");
  std::fprintf(out, "-w#      width of time window/maximum distance    (default: %g)\n", 0.003);
  std::fprintf(out, "         (positive: maximum independent set support,\n");
  std::fprintf(out, "          negative: non-overlapping minimal windows support)\n");
  std::fprintf(out, "-s#      minimum support of an item set           (default: %d)\n", 2);
  std::fprintf(out, "-A#      variant of the algorithm to use          (default: r/f)\n");
  std::fprintf(out, "         (default is r with option -Ti and f with options -Tp/-Ts)\n");
  std::fprintf(out, "-0       list/array for the repository            (default: tree chain)\n");
  std::fprintf(out, "-1       single prefix tree for the repository    (default: tree chain)\n");
  std::fprintf(out, "         (only for partial permutations and sequences)\n");
  std::fprintf(out, "-2       prefix tree chain for the repository     (default: tree chain)\n");
  std::fprintf(out, "-p       do not sort trains by their length       (default: sort)\n");
  std::fprintf(out, "-x       do not prune with perfect extensions     (default: prune)\n");
  std::fprintf(out, "-l       one train per record (item + events)     (default: id/time pairs)\n");
  std::fprintf(out, "-y       no item (with -l) or item after time     (default: item first)\n");
  std::fprintf(out, "-F#:#..  support border for filtering item sets   (default: none)\n");
  std::fprintf(out, "         (list of minimum support values, one per item set size,\n");
  std::fprintf(out, "         starting at the minimum size, as given with option -m#)\n");
  std::fprintf(out, "-R#      read an item selection from a file       (default: use all items)\n");
  std::fprintf(out, "-P#      write a pattern spectrum to a file\n");
  std::fprintf(out, "-Z       print item set statistics (number of item sets per size)\n");
  std::fprintf(out, "-h#      record header  for output                (default: \"%s\")\n", "");
  std::fprintf(out, "-k#      item separator for output                (default: \"%s\")\n", " ");
  // The default format is passed as an argument because fprintf would take its "%a" as a
  // conversion if it stood in the format string.
  std::fprintf(out, "-v#      output format for item set information   (default: \"%s\")\n",
               " (%a)");
  std::fprintf(out, "-r#      record/transaction separators            (default: \"\\n\")\n");
  std::fprintf(out, "-f#      field /item        separators            (default: \" \\t,\")\n");
  std::fprintf(out, "-b#      blank   characters                       (default: \" \\t\\r\")\n");
  std::fprintf(out, "-C#      comment characters                       (default: \"#\")\n");
  std::fprintf(out, "-!       print additional option information\n");
  std::fprintf(out, "infile   file to read trains from                 [required]\n");
}

void cli_extrahelp(FILE* out) {
  std::fprintf(out, "velspar algorithm variants (option -A#, default: -Ar/f)\n");
  std::fprintf(out, "  b   basic version with linear memory consumption\n");
  std::fprintf(out, "  f   refined version with event and train filtering\n");
  std::fprintf(out, "  r   closed/maximal patterns filtered with a repository\n");
  std::fprintf(out, "      (equivalent to variant 'f' for frequent patterns)\n");
  std::fprintf(out, "(default is 'f' with options -Tp/s, otherwise it is 'r')\n");
  std::fprintf(out, "information output format characters (option -v#)\n");
  // Four percent signs print as two, which is what the user types in the -v format to get one.
  std::fprintf(out, "  %%%%  a percent sign\n");
  std::fprintf(out, "  %%i  number of items (item set size)\n");
  std::fprintf(out, "  %%a  (absolute) item set support\n");
}
