// Item set reporter: the sink of every search. A search builds the current
// pattern item by item, hands over perfect extensions and asks for the
// pattern to be reported; the reporter filters it (size, support, border,
// evaluation, closed/maximal/generator filters of its own), expands perfect
// extensions into all their subsets, counts it per size and into an
// attached spectrum, and writes it as one text line through a 64 KiB buffer.
//
// Invariants of an ItemSetReporter (n = number of items of the item base at
// creation, size = the room, at least n):
// - The current pattern is iset[0..cnt-1] in the order added; supps[k] and
//   wgts[k] are support and weight of its first k items, supps[0] and
//   wgts[0] those of the empty pattern. cnt never exceeds size.
// - One int block of 3*size+2 entries holds pxpp (from entry 0), the
//   perfect-extension stack and iset (from entry n+1+size). Bit 31 of
//   pxpp[i] marks item i as used by the current pattern (member or perfect
//   extension); bits 0..30 of pxpp[k] count the perfect extensions added
//   while the pattern had k items. The stack grows down from iset, pexs
//   pointing at the newest entry, so pexs..iset is one contiguous item list.
//   Items and perfect extensions of an item set are distinct items, and
//   patterns that repeat items (sequences) hold no perfect extensions, so
//   the parts never overlap.
// - The text of the first pfx items (header, names, separators) stands in
//   the line buffer `out`; pos[k] ends the text of the first k items.
// - inames[i] is the name of item i, borrowed from the item base; entries
//   from n on are none. nmax and nsum are the longest and total name length.
// - fast is recomputed by every setter that changes one of its inputs:
//   -1 no output file (patterns are only counted), 0 general output, 1 fast
//   output (zmin <= 1, no zmax, no border, evaluation, repository function
//   or transaction-id file, empty header, separator " ", information " (%a)"
//   or " (%d)").
// - The output buffer buf..end is written to `file` whenever next reaches
//   end; nothing is written to the stream otherwise.
// - The reporter owns its formats, border, buffers, repository, generator
//   table and an attached spectrum (until isr_rempsp hands it out); it
//   borrows the item base, the names and the output name.
// - The scan flag is stored only: names are always written as the item base
//   gives them.
// - The transaction-id buffer tidbuf..tidend is written to `tidfile` in the
//   same way. tids is set only during one isr_reportx or isr_reporto call
//   (occs only during isr_reporto); a transaction-id line is written after
//   every pattern line while both tidfile and tids are set. The line lists
//   tids[0..tidcnt-1] (reversed for a negative tidcnt) or, for tidcnt 0,
//   the transactions 0..tracnt-1 whose count in occs is high enough.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

struct ItemBase;
struct ClomaxRepo;
struct SymTab;
struct PatSpec;
struct ItemSetReporter;

// ReportTarget: what the reporter reports (8 is kept as given and acts as 0).
constexpr int ReportTargetAll = 0;
constexpr int ReportTargetClosed = 1;
constexpr int ReportTargetMaximal = 2;
constexpr int ReportTargetGenerators = 4;

// ReportMode flags.
constexpr int ReportModeNoFilter = 0x10;   // the caller filters closed/maximal patterns
constexpr int ReportModeNoExpand = 0x20;   // report perfect extensions unexpanded
constexpr int ReportModeSortKeys = 0x40;   // sort generator keys in direction dir
constexpr int ReportModeSequences = 0x80;  // patterns may repeat items

using ReportEvalFunc = double (*)(ItemSetReporter* r, void* data);
using ReportRepoFunc = void (*)(ItemSetReporter* r, void* data);
using ReportRuleFunc = void (*)(ItemSetReporter* r, void* data, int head, int body, int hsupp);

struct ItemSetReporter {
  ItemBase* base;         // item base of the reported items (borrowed)
  int target;             // ReportTarget
  int mode;               // ReportMode flags
  int zmin;               // minimum size to report
  int zmax;               // maximum size to report
  int xmax;               // size limit of extensions, read by the engine
  int size;               // room: the longest pattern the reporter can hold
  int smin;               // minimum support to report
  int smax;               // maximum support to report
  int* bdr;               // support border: minimum support per size, or none
  int bdrcnt;             // sizes covered by the border (largest set + 1)
  int bdrsize;            // capacity of bdr
  int cnt;                // number of items of the current pattern
  int pfx;                // items whose text stands in the line buffer
  int* pxpp;              // item marks and perfect-extension counts per level
  int* pexs;              // top of the perfect-extension stack
  int* iset;              // items of the current pattern
  int* supps;             // support per prefix length (size+1)
  double* wgts;           // weight per prefix length (size+1)
  double* ldps;           // per item: log2 frequency minus log2 base weight
  ClomaxRepo* filter;     // own closed/maximal repository, or none
  SymTab* gentab;         // own generator table, or none
  int sto;                // a stored superset with support >= sto rejects
  int dir;                // item order of the repository and sorted keys
  int* keys;              // work buffer for item lists and keys (size+1)
  ReportEvalFunc evalfn;  // evaluation function, or none
  void* evaldat;          // its data
  int evaldir;            // +1: keep values >= threshold; -1: <=
  double evalthh;         // threshold times evaldir
  double eval;            // value of the last evaluation
  ReportRepoFunc repofn;  // called for every reported pattern, or none
  void* repodat;          // its data
  ReportRuleFunc rulefn;  // called for every reported rule, or none
  void* ruledat;          // its data
  int scan;               // name formatting flag (stored only)
  char* str;              // owned copies of the five format strings, or none
  const char* hdr;        // record header
  const char* sep;        // item separator
  const char* imp;        // implication sign of rules
  const char* iwf;        // item weight format
  const char* info;       // information format
  const char** inames;    // name of each item (size+1)
  size_t nmax;            // length of the longest name
  size_t nsum;            // sum of the lengths of all names
  size_t repcnt;          // number of reported patterns
  size_t* stats;          // reported patterns per size (size+1)
  PatSpec* pspec;         // attached spectrum, or none
  char** ints;            // texts of the integers imin..imax, or none
  int imin;               // lowest preformatted integer
  int imax;               // highest preformatted integer
  FILE* file;             // output stream, or none
  const char* name;       // output name for messages (borrowed)
  char* buf;              // output buffer (65536 bytes), or none
  char* next;             // write position in buf
  char* end;              // end of buf
  FILE* tidfile;          // transaction-id stream, or none
  const char* tidname;    // its name
  char* tidbuf;           // its buffer, or none
  char* tidnxt;           // write position in tidbuf
  char* tidend;           // end of tidbuf
  const int* occs;        // occurrences per transaction (borrowed for one report)
  const int* tids;        // transaction ids (borrowed for one report)
  int tidcnt;             // entries of tids; negative: listed in reverse order
  int tracnt;             // transactions covered by occs
  int miscnt;             // items a listed transaction may miss
  int fast;               // -1 count only, 0 general, 1 fast output
  int finfolen;           // length of finfo
  char finfo[64];         // support text of the fast output path
  char* out;              // line buffer: header, names and separators
  char** pos;             // pos[k]: end of the text of the first k items (size+1)
};

// --- record, set-up and output files ---

// A new reporter for the items of base with room for the larger of size and
// the number of items; null when memory is short or an item has no name.
// The caller owns it; the item base stays the caller's.
ItemSetReporter* isr_createx(ItemBase* base, int size);

// The base flag of isr_delete.
inline constexpr int IsrKeepBase = 0;    // the item base stays with its owner
inline constexpr int IsrDeleteBase = 1;  // the item base goes with the reporter

// Frees the reporter with everything it owns, closing its output files
// (standard streams are only flushed); with delbase non-zero also deletes
// the item base. Non-zero when writing or closing the pattern output
// failed, else when the transaction-id output did.
int isr_delete(ItemSetReporter* r, int delbase);

// Owns a ItemSetReporter through std::unique_ptr: deletes it keeping the item
// base, unless the deleter is made with IsrDeleteBase.
struct ItemSetReporterDeleter {
  int flag = IsrKeepBase;
  void operator()(ItemSetReporter* p) const { isr_delete(p, flag); }
};
using ItemSetReporterPtr = std::unique_ptr<ItemSetReporter, ItemSetReporterDeleter>;

// Sets the target (the first of the bits 8, 4, 2, 1 of target), the mode
// and the item order direction, and builds the reporter's own repository or
// generator table unless mode has ReportModeNoFilter. 0, or -1 when memory
// is short.
int isr_settarg(ItemSetReporter* r, int target, int mode, int dir);

// Sets the range of supports to report.
void isr_setsupp(ItemSetReporter* r, int smin, int smax);

// Sets the range of sizes to report.
void isr_setsize(ItemSetReporter* r, int zmin, int zmax);

// Sets the minimum support of patterns of the given size. Sizes below 0 or
// above the room are ignored. The support, or -1 when memory is short.
int isr_setbdr(ItemSetReporter* r, int size, int supp);

// Removes the support border.
void isr_clrbdr(ItemSetReporter* r);

// Sets the scan flag and the five format strings (copied; none stands for
// ""). The strings are data: they are written or interpreted by the
// reporter's own formatter, never passed to a printf-style function.
// 0, or -1 when memory is short (the old formats stay).
int isr_setfmtx(ItemSetReporter* r, int scan, const char* hdr, const char* sep, const char* imp,
                const char* info, const char* iwf);

// Sets the evaluation function, its data, direction and threshold.
void isr_seteval(ItemSetReporter* r, ReportEvalFunc fn, void* data, int dir, double thresh);

// Sets the function called for every reported pattern.
void isr_setrepo(ItemSetReporter* r, ReportRepoFunc fn, void* data);

// Sets the function called for every reported rule.
void isr_setrule(ItemSetReporter* r, ReportRuleFunc fn, void* data);

// Preformats the decimal texts of the integers lo..hi (lo below 0 counts as
// 0; hi below 0 or below lo builds no table). 0, or -1 when memory is short.
int isr_prefmt(ItemSetReporter* r, int lo, int hi);

// Opens the output: a given stream is used as it is; without a stream no
// name means no output ("<null>"), an empty name standard output
// ("<stdout>"), any other name a file. 0, -1 memory short, -2 the file
// cannot be opened. The name is borrowed.
int isr_open(ItemSetReporter* r, FILE* file, const char* name);

// Writes the buffered output and closes the file (standard streams are only
// flushed). 0, or non-zero when writing or closing failed.
int isr_close(ItemSetReporter* r);

// Builds the line buffer and the extension limit; must follow every change
// of the header, separator, sizes or target. 0, or -1 when memory is short.
int isr_setup(ItemSetReporter* r);

// --- current pattern and reporting ---

// Adds item with support supp to the current pattern unless the reporter's
// own filter vetoes it: 1 added, 0 vetoed, -1 memory short, or the item is
// no item of the reporter, already a member or perfect extension of the
// pattern (unless the reporter reports sequences), or the pattern is full.
int isr_add(ItemSetReporter* r, int item, int supp);

// Adds item with support supp without a veto: 1, or -1 as isr_add.
int isr_addnc(ItemSetReporter* r, int item, int supp);

// As isr_add, also setting the weight of the extended pattern.
int isr_addwgt(ItemSetReporter* r, int item, int supp, double wgt);

// As isr_addnc, also setting the weight of the extended pattern.
int isr_addncw(ItemSetReporter* r, int item, int supp, double wgt);

// Adds item as a perfect extension of the current pattern: 0, or -1 when it
// is already used, no item of the reporter, or the target is generators.
int isr_addpex(ItemSetReporter* r, int item);

// Adds every item i of 0..30 whose bit is set in items as a perfect
// extension, skipping refused ones.
void isr_addpexpk(ItemSetReporter* r, int items);

// Removes the last n items with the perfect extensions added after them.
void isr_remove(ItemSetReporter* r, int n);

// Reports the current pattern with all subsets of its perfect extensions:
// 0, or -1 on a memory or spectrum error.
int isr_report(ItemSetReporter* r);

// Sets eval to value, then reports the current pattern as isr_report.
int isr_reportv(ItemSetReporter* r, double value);

// Reports the pattern items[0..n-1] with support supp, weight wgt and
// evaluation eval (size, support and border tests only; a pattern larger
// than the room or with an item outside the reporter is neither counted
// nor written). 0, or -1 when the spectrum count fails.
int isr_iset(ItemSetReporter* r, const int* items, int n, int supp, double wgt, double eval);

// As isr_iset with one weight per item, written after each name in the item
// weight format.
int isr_isetx(ItemSetReporter* r, const int* items, int n, const double* iwgts, int supp,
              double wgt, double eval);

// Prints "all: N" and the number of patterns per size from lo up to the
// largest size with a pattern.
void isr_prstats(const ItemSetReporter* r, FILE* out, int lo);

// Attaches p, or a new spectrum over the reporter's size and support
// ranges when p is null. 1 when a spectrum is attached already (p stays the
// caller's), 0 attached (the reporter owns it), -1 memory short.
int isr_addpsp(ItemSetReporter* r, PatSpec* p);

// The flag of isr_rempsp.
inline constexpr int IsrGiveSpectrum = 0;    // the caller takes the spectrum
inline constexpr int IsrDeleteSpectrum = 1;  // the spectrum is deleted

// Detaches the spectrum: deletes it and gives null when del is non-zero,
// else gives it to the caller, who then owns it.
PatSpec* isr_rempsp(ItemSetReporter* r, int del);

// --- information and number formats ---

// Writes the information format for support supp, weight wgt and
// evaluation eval. The number of characters written; 0 without format or
// output file.
int isr_sinfo(ItemSetReporter* r, int supp, double wgt, double eval);

// Writes num in decimal (from the preformatted table when it covers num).
// The number of characters written. Needs an output file.
int isr_intout(ItemSetReporter* r, long long num);

// Writes num like %g with prec significant digits (clamped into 0..32).
// The number of characters written. Needs an output file.
int isr_numout(ItemSetReporter* r, int prec, double num);

// Writes the item weight format for support supp and weight wgt. The number
// of characters written; 0 without format or output file.
int isr_wgtout(ItemSetReporter* r, int supp, double wgt);

// --- rules, transaction ids and evaluations ---

// Rule writers. Each tests the rule's support against smin..smax and its
// size (body and head together) against zmin..zmax and the room, counts it
// per size and in repcnt, sets eval and calls the rule function (not
// isr_extrule), and with an output file writes one line: header, the
// head's or the body's names, the implication sign, the rest, the rule
// information, "\n". While the line is written cnt holds the rule's size.
// 0, also for a rejected rule (neither counted nor written); -1 when the
// spectrum count fails (the rule is then not written).

// The current pattern as a rule with the given head item (the other items
// are the body; head first in the line). Support supps[cnt], size cnt;
// counted into the spectrum.
int isr_reprule(ItemSetReporter* r, int head, int body, int hsupp, double eval);

// The rule items[0] <- items[1..n-1]. Not counted into the spectrum; 0.
int isr_rule(ItemSetReporter* r, const int* items, int n, int supp, int body, int hsupp,
             double eval);

// The rule body <- head with the body items[0..n-1], or the current pattern
// when items is null. Size n+1; counted into the spectrum.
int isr_sxrule(ItemSetReporter* r, const int* items, int n, int head, int supp, int body,
               double eval, int hsupp);

// The sequence rule items[0..n-2] <- items[n-1], or the current pattern with
// its last item as head when items is null. Size n; counted into the
// spectrum.
int isr_seqrule(ItemSetReporter* r, const int* items, int n, int supp, int body, int hsupp,
                double eval);

// The rule body <- head, followed by the separator and the extension item,
// with the body items[0..n-1] or the current pattern when items is null,
// and the extended rule information of isr_xinfo(c7, supp, c8 .. c11).
// Size n+1; not counted into the spectrum, no rule function; 0.
int isr_extrule(ItemSetReporter* r, const int* items, int n, int head, int ext, int supp, int c7,
                int c8, int c9, int c10, int c11);

// Writes the information format as rule information for support supp,
// body support body, head support hsupp and evaluation eval. The number of
// characters written; 0 without format or output file.
int isr_rinfo(ItemSetReporter* r, int supp, int body, int hsupp, double eval);

// Writes the information format as extended rule information of the six
// counts a..f. The number of characters written; 0 without format or
// output file.
int isr_xinfo(ItemSetReporter* r, int a, int b, int c, int d, int e, int f);

// Stores into vals[k] the value of letters[k] for the current pattern (the
// letters of the information format; 0 for any other character).
void isr_getinfo(const ItemSetReporter* r, const char* letters, double* vals);

// Opens the transaction-id output as isr_open does the pattern output; a
// given stream without a name is named "<stdout>", "<stderr>" or
// "<unknown>". Fast output is off while it is open. 0, -1 memory short, -2
// the file cannot be opened. The name is borrowed.
int isr_tidopen(ItemSetReporter* r, FILE* file, const char* name);

// Writes the buffered transaction ids and closes their file (standard
// streams are only flushed). 0, or non-zero when writing or closing failed.
int isr_tidclose(ItemSetReporter* r);

// Sets the number of transactions an occurrence line covers and the number
// of items a listed transaction may miss.
void isr_tidcfg(ItemSetReporter* r, int tracnt, int miscnt);

// Reports the current pattern as isr_report, writing the one-based ids
// tids[0..cnt-1] (for a negative cnt the -cnt entries in reverse order;
// for 0 none) as the transaction-id line of every pattern line. The ids
// are borrowed for the call.
int isr_reportx(ItemSetReporter* r, const int* tids, int cnt);

// Reports the current pattern as isr_report, writing as transaction-id line
// the one-based transactions t < tracnt with occs[t] >= cnt - miscnt (each
// with ":" and its count when miscnt > 0). The count argument is ignored:
// the transactions covered come from isr_tidcfg. occs is borrowed for the
// call.
int isr_reporto(ItemSetReporter* r, const int* occs, int cnt);

// Writes num in decimal into the transaction-id buffer (from the
// preformatted table when it covers num). The number of characters
// written. Needs a transaction-id file.
int isr_tidout(ItemSetReporter* r, long long num);

// Evaluations of the current pattern, usable as ReportEvalFunc (data is
// ignored): the base-2 logarithm of the support over the support expected
// for independent items (0 below 2 items), the same per item (NaN for the
// empty pattern), size times weight, weight per item (0 for the empty
// pattern) and weight per support (0 without support).
double isr_logrto(ItemSetReporter* r, void* data = nullptr);
double isr_lrsize(ItemSetReporter* r, void* data = nullptr);
double isr_sizewgt(ItemSetReporter* r, void* data = nullptr);
double isr_wgtsize(ItemSetReporter* r, void* data = nullptr);
double isr_wgtsupp(ItemSetReporter* r, void* data = nullptr);

// Clears the counts: repcnt, the statistics per size and an attached
// spectrum. The current pattern, the filters and the files stay.
void isr_reset(ItemSetReporter* r);

// --- buffered output ---

// Writes the buffered bytes to the file and restarts the buffer.
void isr_flush(ItemSetReporter* r);

// Appends n bytes of s to the output buffer.
void isr_putsn(ItemSetReporter* r, const char* s, size_t n);

// Appends one character to the output buffer.
inline void isr_putc(ItemSetReporter* r, char c) {
  *r->next++ = c;
  if (r->next >= r->end) isr_flush(r);
}

// Writes the buffered transaction ids to their file and restarts the buffer.
void isr_tidflush(ItemSetReporter* r);

// Appends n bytes of s to the transaction-id buffer.
void isr_tidputsn(ItemSetReporter* r, const char* s, size_t n);

// Appends one character to the transaction-id buffer.
inline void isr_tidputc(ItemSetReporter* r, char c) {
  *r->tidnxt++ = c;
  if (r->tidnxt >= r->tidend) isr_tidflush(r);
}
