// Fuzz target: the pattern-spectrum program's command-line scanning and
// checks, run in-process on a generated argument vector.
//
// The input is the arguments after the program name, separated by NUL
// bytes. Scanning and checking must end in an accepted command line or in
// one of the program's own errors, whose message takes the one argument of
// the type the error routine passes for it and is written without a NUL
// byte; an accepted command line must hold only values the run can use.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "spectrum/cli.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArgVector args("vsppsp", std::string_view(reinterpret_cast<const char*>(data), size), 64);
  PspOptions opts;
  PspCliResult r = psp_cli_scan(opts, args.argc(), args.argv());
  if (r.help) {
    FUZZ_CHECK(r.code == pspcli::ErrNone, "help with error code %d", r.code);
    return 0;
  }
  if (r.code == pspcli::ErrNone) r = psp_cli_check(opts);

  // The error routine formats the message with the argument of its type.
  const char* msg = psp_cli_errmsg(r.code);
  FUZZ_CHECK(msg, "no message for code %d", r.code);
  const std::string convs = conversions(msg);
  char text[512];
  switch (r.code) {
    case pspcli::ErrNone:
    case pspcli::ErrNoMemory:
    case pspcli::ErrMissingOptArg:
    case pspcli::ErrArgCount:
      FUZZ_CHECK(convs.empty(), "message \"%s\" of code %d takes an argument", msg, r.code);
      std::snprintf(text, sizeof text, "%s", msg);
      break;
    case pspcli::ErrUnknownOption:
    case pspcli::ErrTargetType:
    case pspcli::ErrVariant:
    case pspcli::ErrMethod:
    case pspcli::ErrDensity:
      FUZZ_CHECK(convs == "c", "message \"%s\" of code %d", msg, r.code);
      std::snprintf(text, sizeof text, msg, r.arg);
      break;
    case pspcli::ErrSetSize:
    case pspcli::ErrMinSupport:
      FUZZ_CHECK(convs == "d", "message \"%s\" of code %d", msg, r.code);
      std::snprintf(text, sizeof text, msg, r.arg);
      break;
    case pspcli::ErrSurrogateCount:
      FUZZ_CHECK(convs == "d" && std::strstr(msg, "%ld"), "message \"%s\" of code %d", msg, r.code);
      std::snprintf(text, sizeof text, msg, r.larg);
      FUZZ_CHECK(r.larg <= 0, "surrogate count %ld rejected", r.larg);
      break;
    case pspcli::ErrWindowWidth:
      FUZZ_CHECK(convs == "g", "message \"%s\" of code %d", msg, r.code);
      std::snprintf(text, sizeof text, msg, r.darg);
      FUZZ_CHECK(!(r.darg > 0), "window width %g rejected", r.darg);
      break;
    default:
      FUZZ_CHECK(false, "unexpected error code %d", r.code);
  }
  if (r.code != pspcli::ErrNone) {
    // The message as the program writes it: the same text, except that a
    // letter option without its letter shows empty quotes, never a NUL byte.
    char written[512];
    const std::string_view got = psp_cli_message(r, written, sizeof written);
    const bool noletter = convs == "c" && r.arg == 0;
    FUZZ_CHECK(noletter || got == text, "message \"%s\", formatted \"%s\"", written, text);
    FUZZ_CHECK(!noletter || (std::strstr(written, "''") && got.size() + 2 == std::strlen(msg)),
               "message without its letter \"%s\"", written);
    return 0;
  }

  // An accepted command line.
  FUZZ_CHECK(opts.fn_inp && opts.fn_out, "accepted without both file arguments");
  FUZZ_CHECK(opts.width > 0 && std::isfinite(opts.width), "width %g", opts.width);
  FUZZ_CHECK(opts.supp >= 1, "support %d", opts.supp);
  FUZZ_CHECK(opts.zmin >= 1 && opts.zmax >= 1, "sizes %d..%d", opts.zmin, opts.zmax);
  FUZZ_CHECK(opts.cnt >= 1 && opts.samples >= 0, "count %ld, samples %ld", opts.cnt, opts.samples);
  const int kind = opts.target & ~0xff, sub = opts.target & 0xff;
  FUZZ_CHECK(kind == TargetItemSets || kind == TargetPermutations || kind == TargetSequences,
             "target kind %#x", kind);
  FUZZ_CHECK(sub >= TargetFrequent && sub <= TargetMaximal, "subtype %d", sub);
  FUZZ_CHECK(opts.algo >= VariantBasic && opts.algo <= VariantRepository, "variant %d", opts.algo);
  FUZZ_CHECK(opts.method >= SurEstimate && opts.method <= SurPermblk, "method %d", opts.method);
  FUZZ_CHECK(opts.method != SurIdent || opts.cnt == 1, "identity with %ld data sets", opts.cnt);
  FUZZ_CHECK(opts.density >= DensityRect && opts.density <= DensityNormal, "density %d",
             opts.density);
  FUZZ_CHECK(opts.rdmode >= 0 && opts.rdmode <= 3, "read mode %d", opts.rdmode);
  FUZZ_CHECK(!std::isnan(opts.tmin) && !std::isnan(opts.tmax), "event range");
  for (double v : {opts.dens, opts.blksz, opts.factor})
    FUZZ_CHECK(std::isfinite(v), "a real option is %g", v);
  const char* const texts[] = {opts.fn_sel,  opts.recseps, opts.fldseps, opts.blanks,
                               opts.comment, opts.fn_inp,  opts.fn_out};
  for (const char* t : texts)
    FUZZ_CHECK(!t || !*t || args.points_into(t), "a text option points outside the arguments");
  return 0;
}
