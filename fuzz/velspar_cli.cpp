// Fuzz target: the miner program's command-line scanning and checks, run
// in-process on a generated argument vector.
//
// The input is the arguments after the program name, separated by NUL
// bytes. Scanning and checking must end in an accepted command line or in
// one of the program's own errors whose message takes the argument the
// error routine passes; an accepted command line must hold only values the
// run can use.
#include <string>

#include "fuzz/fuzz_util.h"
#include "miner/cli.h"

namespace {

bool is_scan_or_check_code(int code) {
  switch (code) {
    case cli::ErrNone:
    case cli::ErrNoMemory:
    case cli::ErrUnknownOption:
    case cli::ErrMissingOptArg:
    case cli::ErrArgCount:
    case cli::ErrTargetType:
    case cli::ErrSetSize:
    case cli::ErrMinSupport:
    case cli::ErrVariant:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArgVector args("velspar", std::string_view(reinterpret_cast<const char*>(data), size), 64);
  VelsparOptions opts;
  CliResult r = cli_scan(opts, args.argc(), args.argv());
  if (r.help) {
    FUZZ_CHECK(r.code == cli::ErrNone, "help with error code %d", r.code);
    return 0;
  }
  if (r.code == cli::ErrNone) r = cli_check(opts);
  FUZZ_CHECK(is_scan_or_check_code(r.code), "unexpected error code %d", r.code);

  // The error routine formats the message with the one int argument.
  const char* msg = cli_errmsg(r.code);
  FUZZ_CHECK(msg, "no message for code %d", r.code);
  const std::string convs = conversions(msg);
  FUZZ_CHECK(convs.empty() || convs == "c" || convs == "d",
             "message \"%s\" does not take an int argument", msg);
  char text[256];
  std::snprintf(text, sizeof text, msg, r.arg);
  if (r.code != cli::ErrNone) return 0;

  // An accepted command line.
  FUZZ_CHECK(opts.fn_inp, "accepted without input file");
  FUZZ_CHECK(opts.supp >= 1, "support %d", opts.supp);
  FUZZ_CHECK(opts.zmin >= 1 && opts.zmax >= 1, "sizes %d..%d", opts.zmin, opts.zmax);
  const int kind = opts.target & ~0xff, sub = opts.target & 0xff;
  FUZZ_CHECK(kind == TargetItemSets || kind == TargetPermutations || kind == TargetSequences,
             "target kind %#x", kind);
  FUZZ_CHECK(sub == 0 || sub == 1 || sub == 2 || sub == 5 || sub == 6, "subtype %d", sub);
  FUZZ_CHECK(opts.algo >= VariantBasic && opts.algo <= VariantRepository, "variant %d", opts.algo);
  FUZZ_CHECK(opts.rdmode >= 0 && opts.rdmode <= 3, "read mode %d", opts.rdmode);
  FUZZ_CHECK(opts.bdrcnt >= 0 && static_cast<size_t>(opts.bdrcnt) == opts.border.size(),
             "border count %d with %zu entries", opts.bdrcnt, opts.border.size());
  const char* const texts[] = {opts.fn_sel, opts.fn_psp,  opts.recseps, opts.fldseps,
                               opts.blanks, opts.comment, opts.fn_out};
  for (const char* t : texts)
    FUZZ_CHECK(!t || !*t || args.points_into(t), "a text option points outside the arguments");
  const VelsparOptions defaults;
  const char* const outs[] = {opts.hdr, opts.sep, opts.info};
  const char* const douts[] = {defaults.hdr, defaults.sep, defaults.info};
  for (int k = 0; k < 3; ++k)
    FUZZ_CHECK(outs[k] == douts[k] || args.points_into(outs[k]), "an output string points nowhere");
  return 0;
}
