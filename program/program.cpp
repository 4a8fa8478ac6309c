// The program layer (see program.h for its invariants).
#include "program/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/patspec.h"
#include "foundation/cputime.h"
#include "foundation/fdname.h"
#include "foundation/outfile.h"
#include "foundation/tabwrite.h"

namespace {

const char* prgname = "";      // prefix of every error message
PrgErrmsg messages = nullptr;  // the program's message table
int unknown_code = 0;          // lowest code reported as it is, 0: all

// Gives every closed standard descriptor a stand-in, so that the first file
// the run opens cannot take its number and receive what is meant for the
// stream. /dev/null opened for no reading or writing at all (else against
// the stream's direction) keeps every read or write on it failing as it
// would on the closed descriptor, also through a name such as /dev/stdin
// given as an output.
void guard_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
#ifdef O_PATH
    const int flags = O_PATH;
#else
    const int flags = fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
#endif
    // The lowest free number is fd: those below it are open by now.
    if (open("/dev/null", flags) != fd) prg_error(PrgErrFileOpen, "/dev/null");
  }
}

const char* shown(const char* name) { return *name ? name : "<stdout>"; }

// Whether the output `name` (none: no file) is standard output: the empty
// name, or one that stands for descriptor 1. Such a name is written through
// the process's own stream, so that what goes there keeps its order.
bool standard_output(const char* name) {
  return name && (!*name || fdn_number(name) == STDOUT_FILENO);
}

}  // namespace

const char* prg_init(int argc, char* argv[], const char* fallback, PrgErrmsg errmsg, int unknown) {
  prgname = (argc > 0 && argv[0]) ? argv[0] : fallback;
  messages = errmsg;
  unknown_code = unknown;
  guard_standard_descriptors();
  return prgname;
}

void prg_error(int code, ...) {
  va_list args;
  va_start(args, code);
  if (code > 0) {
    const char* text = va_arg(args, const char*);
    if (text) std::fprintf(stderr, "\n%s: %s\n", prgname, text);
  } else if (code < 0) {
    if (unknown_code && code < unknown_code) code = unknown_code;
    std::fprintf(stderr, "\n%s: ", prgname);
    std::vfprintf(stderr, messages(code), args);
    std::fputc('\n', stderr);
    code = -code;
  }
  va_end(args);
  std::exit(code);
}

void prg_finish() {
  if (ofl_closeout() != 0) prg_error(PrgErrFileWrite, "<stdout>");
  const char* failed = nullptr;
  if (ofl_commit(&failed) != 0) prg_error(PrgErrFileWrite, failed);
  std::exit(0);
}

FILE* prg_open_output(const char* fname) {
  if (!fname || !*fname) return nullptr;
  FILE* file = nullptr;
  if (!standard_output(fname))
    file = ofl_open(fname);
  else if (fdn_opento(STDOUT_FILENO, FdnWrite))
    file = stdout;
  if (!file) prg_error(PrgErrFileOpen, fname);
  return file;
}

void prg_keep_output(const char* fname) {
  if (fname && *fname && ofl_keep(fname) != 0) prg_error(PrgErrFileWrite, fname);
}

void prg_refuse_same_files(std::initializer_list<const char*> inputs,
                           std::initializer_list<const char*> outputs, int code) {
  for (const char* out : outputs)
    for (const char* in : inputs)
      if (ofl_samefile(in, standard_output(out) ? "" : out))
        prg_error(code, shown(out), *in ? in : "<stdin>");
}

void prg_refuse_same_outputs(std::initializer_list<const char*> outputs, int code) {
  std::vector<const char*> earlier;
  for (const char* name : outputs) {
    if (!name) continue;
    for (const char* other : earlier) {
      // Standard output named twice, by any name, is one stream written in
      // turn.
      if (standard_output(name) && standard_output(other)) continue;
      if (!ofl_sameoutput(name, other)) continue;
      // The text outlives the call, which does not return.
      static std::string text;
      text = std::string("output file ") + shown(name) + " would overwrite output file " +
             shown(other);
      prg_error(-code, text.c_str());
    }
    earlier.push_back(name);
  }
}

void prg_write_spectrum(const PatSpec* psp, FILE* out, const char* fname, double scale) {
  const std::clock_t start = std::clock();
  TabWritePtr twrite(twr_create());
  if (!twrite) prg_error(PrgErrNoMemory);
  if (twr_open(twrite.get(), out, fname) != 0) prg_error(PrgErrFileOpen, twrite->name);
  // The writer borrows the name; it outlives the writer.
  const char* name = twrite->name;
  std::fprintf(stderr, "writing %s ... ", name);
  if (psp_report(psp, twrite.get(), scale) != 0) prg_error(PrgErrFileWrite, name);
  // Buffered records may fail only when the file is closed; that is a
  // write error too, not a success.
  if (twr_delete(twrite.release(), TwrCloseStream) != 0) prg_error(PrgErrFileWrite, name);
  prg_keep_output(fname);
  std::fprintf(stderr, "[%zu signature(s)]", psp->sigcnt);
  std::fprintf(stderr, " done [%.2fs].\n", cpu_seconds_since(start));
}
