// velspar: mines patterns of coincident events in parallel event trains.
//
// The run goes step by step: program and version lines, scanning and
// checking the command line, then reading, mining and writing. Every error
// ends the process at once through error(); nothing is torn down before the
// process exits.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "miner/cli.h"

namespace {

const char* prgname = "velspar";  // prefix of every error message

// Ends the process. A positive code comes with one argument, a ready message
// text (or null for none), and is the exit status. Code 0 exits silently
// with status 0. A negative code selects its message from the table, which is
// formatted with the remaining arguments; the exit status is minus the code
// (codes below the table's end count as "unknown error").
[[noreturn]] void error(int code, ...) {
  va_list args;
  va_start(args, code);
  if (code > 0) {
    const char* text = va_arg(args, const char*);
    if (text) std::fprintf(stderr, "\n%s: %s\n", prgname, text);
  } else if (code < 0) {
    if (code < cli::ErrUnknown) code = cli::ErrUnknown;
    std::fprintf(stderr, "\n%s: ", prgname);
    std::vfprintf(stderr, cli_errmsg(code), args);
    std::fputc('\n', stderr);
    code = -code;
  }
  va_end(args);
  std::exit(code);
}

// Reading the trains, mining and writing the patterns, once the command line
// has been accepted.
[[noreturn]] void run(const VelsparOptions&) {
  error(-cli::ErrUnknown, "cannot read trains: this build of velspar has no train reader yet");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 0 && argv[0]) prgname = argv[0];
  if (argc <= 1) {
    cli_usage(stdout, prgname);
    return 0;
  }
  std::fprintf(stderr, "%s - %s\n", prgname, velspar_description);
  std::fputs(velspar_version, stderr);  // its line end follows the checks

  VelsparOptions opts;
  CliResult r = cli_scan(opts, argc, argv);
  if (r.help) {
    std::fputc('\n', stderr);
    cli_extrahelp(stdout);
    return 0;
  }
  if (r.code == cli::ErrNone) r = cli_check(opts);
  if (r.code != cli::ErrNone) error(r.code, r.arg);
  std::fputc('\n', stderr);
  run(opts);
}
