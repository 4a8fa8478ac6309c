// The program layer (see program.h for its invariants).
#include "program/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/patspec.h"
#include "foundation/cputime.h"
#include "foundation/outfile.h"
#include "foundation/tabwrite.h"

namespace {

const char* prgname = "";      // prefix of every error message
PrgErrmsg messages = nullptr;  // the program's message table
int unknown_code = 0;          // lowest code reported as it is, 0: all

// Gives every closed standard descriptor a stand-in, so that the first file
// the run opens cannot take its number and receive what is meant for the
// stream. /dev/null opened against the stream's direction keeps every read
// or write on it failing as it would on the closed descriptor.
void guard_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd: those below it are open by now.
    if (open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) != fd)
      prg_error(PrgErrFileOpen, "/dev/null");
  }
}

// What an output name stands for, so that two names of one file are
// recognised: the regular file it names, or, for a name that no file has
// yet, the path where it will be made. Devices, pipes and names that do not
// resolve hold no file that another output could replace.
struct OutputFile {
  enum Kind { None, Existing, New } kind = None;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string path;  // New: the resolved folder, a slash and the name
};

bool same_output(const OutputFile& a, const OutputFile& b) {
  if (a.kind == OutputFile::None || a.kind != b.kind) return false;
  if (a.kind == OutputFile::Existing) return a.dev == b.dev && a.ino == b.ino;
  return a.path == b.path;
}

// The path a name that does not exist will be made at: symbolic links are
// followed to the name they lead to, whose folder must exist.
OutputFile new_output(const char* name) {
  OutputFile file;
  std::string path = name;
  for (int hop = 0;; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) break;
    if (!S_ISLNK(st.st_mode) || hop >= 40) return file;  // the kernel's own limit on links
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n < 0) return file;
    link[n] = '\0';
    const size_t k = path.rfind('/');
    path = (link[0] == '/' || k == std::string::npos) ? link : path.substr(0, k + 1) + link;
  }
  const size_t k = path.rfind('/');
  const std::string folder = (k == std::string::npos) ? "." : (k == 0) ? "/" : path.substr(0, k);
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return file;
  file.kind = OutputFile::New;
  file.path = std::string(real) + "/" + path.substr(k == std::string::npos ? 0 : k + 1);
  std::free(real);
  return file;
}

// An output by its name; the empty name is standard output.
OutputFile output_file(const char* name) {
  OutputFile file;
  struct stat st;
  if ((*name ? stat(name, &st) : fstat(STDOUT_FILENO, &st)) == 0) {
    if (S_ISREG(st.st_mode)) {
      file.kind = OutputFile::Existing;
      file.dev = st.st_dev;
      file.ino = st.st_ino;
    }
    return file;
  }
  return (*name && errno == ENOENT) ? new_output(name) : file;
}

const char* shown(const char* name) { return *name ? name : "<stdout>"; }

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
  FILE* file = ofl_open(fname);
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
      if (ofl_samefile(in, out)) prg_error(code, *out ? out : "<stdout>", *in ? in : "<stdin>");
}

void prg_refuse_same_outputs(std::initializer_list<const char*> outputs, int code) {
  std::vector<const char*> names;
  std::vector<OutputFile> files;
  for (const char* name : outputs) {
    if (!name) continue;
    const OutputFile file = output_file(name);
    for (size_t i = 0; i < names.size(); ++i) {
      // Standard output named twice is one stream written in turn.
      if (!*name && !*names[i]) continue;
      if (!same_output(files[i], file)) continue;
      // The text outlives the call, which does not return.
      static std::string text;
      text = std::string("output file ") + shown(name) + " would overwrite output file " +
             shown(names[i]);
      prg_error(-code, text.c_str());
    }
    names.push_back(name);
    files.push_back(file);
  }
}

void prg_write_spectrum(const PatSpec* psp, const char* fname, double scale) {
  const std::clock_t start = std::clock();
  TabWritePtr twrite(twr_create());
  if (!twrite) prg_error(PrgErrNoMemory);
  if (twr_open(twrite.get(), prg_open_output(fname), fname) != 0)
    prg_error(PrgErrFileOpen, twrite->name);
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
