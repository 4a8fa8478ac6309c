// Output files replaced on success (see outfile.h for the invariants).
#include "foundation/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One temporary file waiting to be renamed over its target.
struct Pending {
  char* tmp;         // the temporary file (owned)
  char* target;      // the file it replaces, links followed (owned)
  const char* name;  // the output's name as the caller gave it (borrowed)
};

// A run has at most a few outputs; more are simply written in place. The
// count is raised only once an entry is complete, so that the signal
// handler sees whole entries only.
constexpr int kMaxPending = 16;
Pending pending[kMaxPending];
volatile sig_atomic_t npending = 0;
bool cleanup_installed = false;  // atexit and signal handlers are set

// Signals that end the process by default while an output is being
// written: the temporary files go with it, then the signal takes its
// course.
constexpr int kFatalSignals[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGXFSZ};

extern "C" void remove_on_signal(int sig) {
  for (int i = 0; i < npending; ++i) unlink(pending[i].tmp);
  raise(sig);  // delivered with the default action once the handler returns
}

// Registers the removal at exit and on the fatal signals that still have
// their default action (one the caller ignores stays ignored).
void install_cleanup() {
  if (cleanup_installed) return;
  cleanup_installed = true;
  std::atexit(ofl_discard);
  for (int sig : kFatalSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction act = {};
    act.sa_handler = remove_on_signal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESETHAND;
    sigaction(sig, &act, nullptr);
  }
}

// Frees the entries and empties the list.
void clear_pending() {
  const int n = npending;
  npending = 0;
  for (int i = 0; i < n; ++i) {
    std::free(pending[i].tmp);
    std::free(pending[i].target);
  }
}

// The folder of a path: everything before its last slash.
std::string folder_of(const std::string& path) {
  const size_t k = path.rfind('/');
  if (k == std::string::npos) return ".";
  return k == 0 ? "/" : path.substr(0, k);
}

bool within(const char* path, const char* root) {
  const size_t n = std::strlen(root);
  return std::strncmp(path, root, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

// Names under /dev and /proc stand for streams the process already has
// (/dev/stdout, /proc/self/fd/1) or for devices: replacing them by a new
// file would redirect nothing and lose the output. A folder that does not
// resolve counts too, so that opening fails as it always did.
bool system_name(const std::string& path) {
  if (within(path.c_str(), "/dev") || within(path.c_str(), "/proc")) return true;
  char* real = realpath(folder_of(path).c_str(), nullptr);
  if (!real) return true;
  const bool system = within(real, "/dev") || within(real, "/proc");
  std::free(real);
  return system;
}

// Follows the symbolic links of `name` to the file they lead to, so that
// the link stays and the file it names is replaced. False when the output
// is to be opened directly.
bool resolve(const char* name, std::string& path) {
  path = name;
  for (int hop = 0; hop < 40; ++hop) {  // the kernel's own limit on links
    if (system_name(path)) return false;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n < 0) return false;
    link[n] = '\0';
    const size_t k = path.rfind('/');
    if (link[0] == '/' || k == std::string::npos)
      path = link;
    else
      path = path.substr(0, k + 1) + link;
  }
  return false;
}

// A temporary file beside `target`, with the permissions the target has or,
// for a new file, would get; none when the target is something else than a
// regular file, is not writable, or its folder takes no new file.
FILE* open_temp(const char* name, const std::string& target) {
  mode_t mode;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    // A file the user may not write stays protected: opening it fails.
    if (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0) return nullptr;
    mode = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  } else {
    return nullptr;
  }
  if (npending >= kMaxPending) return nullptr;
  Pending& p = pending[npending];
  p.tmp = strdup((target + ".tmpXXXXXX").c_str());
  p.target = strdup(target.c_str());
  p.name = name;
  const int fd = (p.tmp && p.target) ? mkstemp(p.tmp) : -1;
  FILE* file = nullptr;
  if (fd >= 0) {
    file = (fchmod(fd, mode) == 0) ? fdopen(fd, "w") : nullptr;
    if (!file) {
      close(fd);
      unlink(p.tmp);
    }
  }
  if (!file) {
    std::free(p.tmp);
    std::free(p.target);
    return nullptr;
  }
  install_cleanup();
  npending = npending + 1;
  return file;
}

// Whether a name (empty: the standard stream `fd`) is a regular file.
bool regular_file(const char* name, int fd, struct stat& st) {
  const int rc = *name ? stat(name, &st) : fstat(fd, &st);
  return rc == 0 && S_ISREG(st.st_mode);
}

}  // namespace

FILE* ofl_open(const char* name) {
  std::string target;
  if (resolve(name, target))
    if (FILE* file = open_temp(name, target)) return file;
  return std::fopen(name, "w");
}

int ofl_commit(const char** failed) {
  int status = 0;
  for (int i = 0; i < npending; ++i) {
    const Pending& p = pending[i];
    if (status == 0 && std::rename(p.tmp, p.target) == 0) continue;
    if (status == 0 && failed) *failed = p.name;
    status = -1;
    unlink(p.tmp);
  }
  clear_pending();
  return status;
}

void ofl_discard() {
  for (int i = 0; i < npending; ++i) unlink(pending[i].tmp);
  clear_pending();
}

int ofl_samefile(const char* in, const char* out) {
  if (!in || !out) return 0;
  struct stat a, b;
  if (!regular_file(in, STDIN_FILENO, a) || !regular_file(out, STDOUT_FILENO, b)) return 0;
  return (a.st_dev == b.st_dev && a.st_ino == b.st_ino) ? 1 : 0;
}

int ofl_closeout() {
  int status = std::ferror(stdout);
  status |= std::fflush(stdout);
  errno = 0;
  // A standard output that was never open loses nothing when nothing was
  // written to it: the flush above would have failed otherwise.
  if (std::fclose(stdout) != 0 && errno != EBADF) status = 1;
  return status;
}
