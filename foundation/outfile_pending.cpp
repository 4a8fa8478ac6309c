// The pending replacements of the output files (see outfile_pending.h for
// the invariants).
#include "foundation/outfile_pending.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One temporary file waiting to be renamed over its target. The names are
// held in the entry and the folder by a descriptor, so that the signal
// handler needs no allocation and a folder renamed meanwhile keeps its file.
struct Pending {
  int dir;                    // the folder of the target and the temporary file
  char tmp[NAME_MAX + 1];     // the temporary file's name in that folder
  char target[NAME_MAX + 1];  // the name there of the file it replaces
  const char* name;           // the output's name as the caller gave it (borrowed)
  dev_t dev;                  // the temporary file, so that it is the one synced
  ino_t ino;
  volatile sig_atomic_t live;  // the temporary file exists and is ours
};

Pending pending[OfpMax];
volatile sig_atomic_t npending = 0;  // entries used so far
bool cleanup_installed = false;      // atexit and signal handlers are set

// The temporary files left where a rename failed, by their paths as the
// outputs were named, shown as the process exits.
std::vector<std::string> kept;
std::string folders[OfpMax];  // the folder of each entry as its output was named, "" for none

// Holds back every signal while the list changes, so that the handler sees
// each entry either before or after the change.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Removes the temporary file of an entry and closes its folder.
void drop(Pending& p) {
  SignalsHeld held;
  unlinkat(p.dir, p.tmp, 0);
  p.live = 0;
  close(p.dir);
}

// Whether a failed sync says only that there is nothing to sync there.
bool no_sync_there(int err) { return err == EINVAL || err == EROFS || err == ENOTSUP; }

// Writes the temporary file of an entry to the disk, so that a crash after
// the rename cannot leave the target empty. Reopened through its folder
// (its stream is closed by now) for writing, which a file the process may
// replace allows, or else for reading (a new file of a umask that leaves
// its owner only that), and checked to be the file made.
bool sync_file(const Pending& p) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = openat(p.dir, p.tmp, O_WRONLY | kFlags);
  if (fd < 0 && errno == EACCES) fd = openat(p.dir, p.tmp, O_RDONLY | kFlags);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && st.st_dev == p.dev && st.st_ino == p.ino;
  if (ok && fsync(fd) != 0) ok = no_sync_there(errno);
  close(fd);
  return ok;
}

// Writes the folder of an entry to the disk, so that the new name lasts; a
// folder the process may not read cannot be synced and is left to the
// file system.
bool sync_folder(const Pending& p) {
  const int fd = openat(p.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES;
  const bool ok = fsync(fd) == 0 || no_sync_there(errno);
  close(fd);
  return ok;
}

// Renames the temporary file of an entry over its target, synced before
// and its folder after. A file that cannot be synced is removed, the
// target as it was; one whose rename fails is kept, a finished result, and
// named as the process exits. Returns 0 or -1.
int put_in_place(Pending& p) {
  if (!sync_file(p)) {
    drop(p);
    return -1;
  }
  int rc;
  {
    SignalsHeld held;
    rc = renameat(p.dir, p.tmp, p.dir, p.target);
    p.live = 0;
    if (rc != 0) kept.push_back(folders[&p - pending] + p.tmp);
  }
  if (rc == 0 && !sync_folder(p)) rc = -1;
  close(p.dir);
  return rc == 0 ? 0 : -1;
}

// The signals whose default action ends the process (SIGKILL cannot be
// caught); the real-time signals are added at run time.
constexpr int kFatalSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGXFSZ, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Removes the temporary files, then lets the signal take its default
// course: raised again, it is delivered as soon as the handler returns.
// The other signals are blocked meanwhile, and a second one of the same
// kind waits, so that nothing ends the process halfway through.
extern "C" void remove_on_signal(int sig) {
  for (int i = 0; i < npending; ++i)
    if (pending[i].live) unlinkat(pending[i].dir, pending[i].tmp, 0);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

// Sets the removal on `sig` when it still has its default action.
void catch_signal(int sig) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
  struct sigaction act = {};
  act.sa_handler = remove_on_signal;
  sigfillset(&act.sa_mask);
  act.sa_flags = 0;
  sigaction(sig, &act, nullptr);
}

// At exit: the temporary files not renamed are removed, and the ones kept
// where a rename failed named, after whatever message the process gave.
void at_exit() {
  ofp_discard();
  for (const std::string& path : kept)
    std::fprintf(stderr, "the result is kept in %s\n", path.c_str());
}

// Registers the removal at exit and on the fatal signals that still have
// their default action (one the caller ignores or handles stays so).
void install_cleanup() {
  if (cleanup_installed) return;
  cleanup_installed = true;
  std::atexit(at_exit);
  for (int sig : kFatalSignals) catch_signal(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catch_signal(sig);
}

// Six characters for a temporary name, different in every call and process.
void random_tag(char* out) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long long state = 0;
  if (state == 0) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    state = (static_cast<unsigned long long>(ts.tv_sec) << 30) ^
            static_cast<unsigned long long>(ts.tv_nsec) ^
            (static_cast<unsigned long long>(getpid()) << 40);
  }
  state += 0x9e3779b97f4a7c15ULL;  // splitmix64
  unsigned long long z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  for (int i = 0; i < 6; ++i, z /= 62) out[i] = kChars[z % 62];
}

// Creates the temporary file of `p` in its folder with the permissions
// `mode`: the target's name and ".tmpXXXXXX", the name cut short (at a
// character's start) where the whole would be longer than the folder
// allows. Returns the descriptor, or -1 with errno set.
int make_temp(Pending& p, mode_t mode) {
  constexpr size_t kSuffix = sizeof ".tmpXXXXXX" - 1;
  long limit = fpathconf(p.dir, _PC_NAME_MAX);
  if (limit <= 0 || limit > NAME_MAX) limit = NAME_MAX;
  if (static_cast<size_t>(limit) <= kSuffix) {
    errno = ENAMETOOLONG;
    return -1;
  }
  size_t keep = std::strlen(p.target);
  if (keep > static_cast<size_t>(limit) - kSuffix) {
    keep = static_cast<size_t>(limit) - kSuffix;
    while (keep > 0 && (static_cast<unsigned char>(p.target[keep]) & 0xc0) == 0x80) --keep;
  }
  std::memcpy(p.tmp, p.target, keep);
  std::memcpy(p.tmp + keep, ".tmp", 4);
  p.tmp[keep + kSuffix] = '\0';
  for (int attempt = 0; attempt < 100; ++attempt) {
    random_tag(p.tmp + keep + 4);
    const int fd = openat(p.dir, p.tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool ofp_room() { return npending < OfpMax; }

int ofp_create(int dir, const char* folder, const char* base, const char* name, mode_t mode) {
  install_cleanup();
  folders[npending] = folder;
  SignalsHeld held;
  Pending& p = pending[npending];
  p.dir = dir;
  std::memcpy(p.target, base, std::strlen(base) + 1);
  p.name = name;
  const int fd = make_temp(p, mode);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    const int err = errno;
    if (fd >= 0) {
      unlinkat(dir, p.tmp, 0);
      close(fd);
    }
    close(dir);
    errno = err;
    return -1;
  }
  p.dev = st.st_dev;
  p.ino = st.st_ino;
  p.live = 1;
  npending = npending + 1;
  return fd;
}

void ofp_drop_last() {
  const int err = errno;
  drop(pending[npending - 1]);
  errno = err;
}

int ofp_keep(const char* name) {
  for (int i = 0; i < npending; ++i) {
    Pending& p = pending[i];
    if (p.live && std::strcmp(p.name, name) == 0) return put_in_place(p);
  }
  return 0;
}

int ofp_commit(const char** failed) {
  int status = 0;
  for (int i = 0; i < npending; ++i) {
    Pending& p = pending[i];
    if (!p.live) continue;
    if (status != 0) {
      drop(p);
    } else if (put_in_place(p) != 0) {
      status = -1;
      if (failed) *failed = p.name;
    }
  }
  npending = 0;
  return status;
}

void ofp_discard() {
  for (int i = 0; i < npending; ++i)
    if (pending[i].live) drop(pending[i]);
  npending = 0;
}
