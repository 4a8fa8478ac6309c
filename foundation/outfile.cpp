// Output files replaced once written whole (see outfile.h for the
// invariants).
#include "foundation/outfile.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fdname.h"

namespace {

// One temporary file waiting to be renamed over its target. The names are
// held in the entry and the folder by a descriptor, so that the signal
// handler needs no allocation and a folder renamed meanwhile keeps its file.
struct Pending {
  int dir;                     // the folder of the target and the temporary file
  char tmp[NAME_MAX + 1];      // the temporary file's name in that folder
  char target[NAME_MAX + 1];   // the name there of the file it replaces
  const char* name;            // the output's name as the caller gave it (borrowed)
  volatile sig_atomic_t live;  // the temporary file exists and is ours
};

// A run has at most a few outputs; more are simply written in place.
// Entries are never reused, so that their order is the opening order.
constexpr int kMaxPending = 16;
Pending pending[kMaxPending];
volatile sig_atomic_t npending = 0;  // entries used so far
bool cleanup_installed = false;      // atexit and signal handlers are set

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

// Renames the temporary file of an entry over its target; on failure the
// temporary file is removed. Returns 0 or -1.
int put_in_place(Pending& p) {
  SignalsHeld held;
  const int rc = renameat(p.dir, p.tmp, p.dir, p.target);
  if (rc != 0) unlinkat(p.dir, p.tmp, 0);
  p.live = 0;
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

// Registers the removal at exit and on the fatal signals that still have
// their default action (one the caller ignores or handles stays so).
void install_cleanup() {
  if (cleanup_installed) return;
  cleanup_installed = true;
  std::atexit(ofl_discard);
  for (int sig : kFatalSignals) catch_signal(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catch_signal(sig);
}

// The folder of a path: everything before its last slash.
std::string folder_of(const std::string& path) {
  const size_t k = path.rfind('/');
  if (k == std::string::npos) return ".";
  return k == 0 ? "/" : path.substr(0, k);
}

// The last component of a path.
std::string base_of(const std::string& path) {
  const size_t k = path.rfind('/');
  return k == std::string::npos ? path : path.substr(k + 1);
}

// Whether a folder lies on the file system of /proc, whose folders hold
// the descriptors of the processes (/dev/fd and /dev/stdout lead there) and
// the kernel's own files: a new file there would redirect nothing and lose
// the output. A folder that cannot be reached counts too, so that opening
// fails as it always did.
bool proc_folder(const std::string& folder) {
  struct stat st, proc;
  if (stat(folder.c_str(), &st) != 0) return true;
  return stat("/proc/self/fd", &proc) == 0 && st.st_dev == proc.st_dev;
}

// Follows the symbolic links of `name` to the file they lead to, so that
// the link stays and the file it names is replaced. False when the output
// is to be opened directly.
bool resolve(const char* name, std::string& path) {
  path = name;
  for (int hop = 0; hop < 40; ++hop) {  // the kernel's own limit on links
    if (proc_folder(folder_of(path))) return false;
    const int step = fdn_nextlink(path);
    if (step <= 0) return step == 0;  // the file itself, or a link that cannot be read
  }
  return false;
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
// `mode` (the umask and a default ACL of the folder applied): the target's
// name and ".tmpXXXXXX", the name cut short (at a character's start) where
// the whole would be longer than the folder allows. Returns the descriptor,
// or -1 with errno set.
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

// Whether a failure to make a file in a folder is the folder's lasting
// refusal (no right to add a name, a read-only file system, no temporary
// name that fits), so that the target is written in place. Anything else
// (no descriptor, space or inode left, an I/O error) is a failure to open.
bool refused_for_good(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG;
}

// Whether a failure is for want of space, memory or descriptors, or an I/O
// error: nothing about the file, so no reason to write the target in place.
bool short_of_room(int err) {
  return err == ENOSPC || err == EDQUOT || err == ENOMEM || err == EIO || err == EMFILE ||
         err == ENFILE;
}

// Whether the process may rename over files of other users in a sticky
// folder: CAP_FOWNER in its effective set.
bool may_override_owner() {
  __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &head, data) != 0) return false;
  return (data[CAP_FOWNER / 32].effective >> (CAP_FOWNER % 32)) & 1U;
}

// Whether the folder `dir` is sticky and its file `st` would refuse to be
// replaced: only the file's owner, the folder's owner or a process that may
// override owners can rename over it there.
bool sticky_refuses(int dir, const struct stat& st) {
  struct stat folder;
  if (fstat(dir, &folder) != 0 || !(folder.st_mode & S_ISVTX)) return false;
  const uid_t me = geteuid();
  return st.st_uid != me && folder.st_uid != me && !may_override_owner();
}

// Reads a list of attribute names or a value through `get` (buffer and its
// size in, length out), growing the buffer until the whole fits. Returns
// whether it did.
template <class Get>
bool read_attribute(Get get, std::vector<char>& buf) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    ssize_t n = get(nullptr, 0);
    if (n < 0) return false;
    buf.resize(static_cast<size_t>(n));
    if (n == 0) return true;
    n = get(buf.data(), buf.size());
    if (n >= 0) {
      buf.resize(static_cast<size_t>(n));
      return true;
    }
    if (errno != ERANGE) return false;  // it grew meanwhile: read again
  }
  return false;
}

// The names in an attribute list (each ended by a null character); a file
// system without attributes has none.
template <class List>
bool attribute_names(List list, std::vector<std::string>& names) {
  std::vector<char> buf;
  if (!read_attribute(list, buf)) return errno == ENOTSUP;
  for (size_t k = 0; k < buf.size(); k += std::strlen(buf.data() + k) + 1)
    names.emplace_back(buf.data() + k);
  return true;
}

// File capabilities are never carried over to a new file, like the set-ID
// bits.
constexpr const char* kCapability = "security.capability";

// Gives the temporary file `fd` the extended attributes of the file
// `target` it replaces, its access ACL included, and no other: one the new
// file got from its folder (a default ACL) is removed. Returns whether every
// attribute is as the old file's.
bool keep_attributes(int fd, const std::string& target) {
  std::vector<std::string> old_names, new_names;
  if (!attribute_names([&](char* b, size_t n) { return llistxattr(target.c_str(), b, n); },
                       old_names) ||
      !attribute_names([&](char* b, size_t n) { return flistxattr(fd, b, n); }, new_names))
    return false;
  std::erase(old_names, kCapability);
  auto has = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const std::string& name : new_names)
    if (!has(old_names, name) && fremovexattr(fd, name.c_str()) != 0) return false;
  std::vector<char> value, present;
  for (const std::string& name : old_names) {
    if (!read_attribute(
            [&](char* b, size_t n) { return lgetxattr(target.c_str(), name.c_str(), b, n); },
            value))
      return false;
    // One the new file has already (a security label) needs no setting,
    // which the process may not be allowed.
    if (has(new_names, name) &&
        read_attribute([&](char* b, size_t n) { return fgetxattr(fd, name.c_str(), b, n); },
                       present) &&
        present == value)
      continue;
    if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// Gives the new file the owner and group of the file it replaces, or the
// group alone where the process may not give a file away. Returns whether
// it did; otherwise the file stays the process's own, which is no error.
bool keep_owner(int fd, const struct stat& st) {
  return fchown(fd, st.st_uid, st.st_gid) == 0 ||
         fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
}

// Gives the temporary file `fd`, made for the process alone, what the file
// `target` (`st`) it replaces has: owner and group where the process may
// set them, extended attributes and permissions, never a set-ID bit or a
// file capability. The permissions come last, so that the file never gives
// anyone more than the old one did: set after the access ACL they leave it
// as it was (the ACL's mask is the group bits). Returns whether it could.
bool take_over(int fd, const std::string& target, const struct stat& st) {
  keep_owner(fd, st);
  return keep_attributes(fd, target) &&
         fchmod(fd, st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID)) == 0;
}

// How an output that gets no temporary file is opened.
enum class Direct {
  kCreate,    // in place, made where missing, as a shell's redirection does
  kExisting,  // in place, the file that is there (a sticky folder's)
  kNone,      // not at all: the output cannot be opened
};

// A temporary file beside `target`, with the owner, permissions and
// attributes the target has (no set-ID bit, no file capability) or, for a
// new file, the permissions a new file gets in its folder; none when the
// target is something else than a regular file, has more than one link, is
// not writable, cannot be replaced in its sticky folder, cannot be given
// what it has, or its folder takes no new file, and `direct` then says how
// the output is opened instead.
FILE* open_temp(const char* name, const std::string& target, Direct& direct) {
  direct = Direct::kCreate;
  const std::string base = base_of(target);
  if (npending >= kMaxPending || base.empty() || base == "." || base == ".." ||
      base.size() > NAME_MAX)
    return nullptr;
#ifdef O_PATH
  const int dir = open(folder_of(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
  const int dir = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
  if (dir < 0) {
    direct = Direct::kNone;
    return nullptr;
  }
  struct stat st;
  const bool exists = fstatat(dir, base.c_str(), &st, 0) == 0;
  if (exists) {
    // A file the user may not write stays protected: opening it fails.
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1 || faccessat(dir, base.c_str(), W_OK, 0) != 0) {
      close(dir);
      return nullptr;
    }
    if (sticky_refuses(dir, st)) {
      close(dir);
      direct = Direct::kExisting;
      return nullptr;
    }
  } else if (errno != ENOENT) {
    close(dir);
    return nullptr;
  }
  install_cleanup();
  SignalsHeld held;
  Pending& p = pending[npending];
  p.dir = dir;
  std::memcpy(p.target, base.c_str(), base.size() + 1);
  p.name = name;
  // A new output gets what a shell's redirection would give it; the copy
  // of a file is the process's alone until it has the old one's rights.
  const int fd = make_temp(p, exists ? 0600 : 0666);
  if (fd < 0) {
    if (!refused_for_good(errno)) direct = Direct::kNone;
    close(dir);
    return nullptr;
  }
  p.live = 1;
  npending = npending + 1;
  if (exists && !take_over(fd, target, st)) {
    // No room for an attribute is as much a failure to make the file as no
    // room for the file; a refused one leaves the target to write in place.
    if (short_of_room(errno)) direct = Direct::kNone;
    close(fd);
    drop(p);
    return nullptr;
  }
  FILE* file = fdopen(fd, "w");
  if (!file) {
    close(fd);
    drop(p);
    direct = Direct::kNone;
  }
  return file;
}

// Opens an output in place as `direct` says.
FILE* open_direct(const char* name, const std::string& target, Direct direct) {
  switch (direct) {
    case Direct::kCreate:
      return std::fopen(name, "w");
    case Direct::kExisting: {
      // Without O_CREAT: a sticky folder may refuse creating even an
      // existing file of another user (fs.protected_regular).
      const int fd = open(target.c_str(), O_WRONLY | O_TRUNC);
      if (fd < 0) return nullptr;
      FILE* file = fdopen(fd, "w");
      if (!file) close(fd);
      return file;
    }
    case Direct::kNone:
      break;
  }
  return nullptr;
}

// Whether a name (empty: the standard stream `fd`) is a regular file.
bool regular_file(const char* name, int fd, struct stat& st) {
  const int rc = *name ? stat(name, &st) : fstat(fd, &st);
  return rc == 0 && S_ISREG(st.st_mode);
}

// Where the output `name` (empty: standard output) lands: the regular file
// it is, or, for a name that no file has yet, the path where it would be
// made (its links followed, its folder resolved). False for anything else:
// a device, a pipe, a name that does not resolve.
struct Landing {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string path;  // empty for a file that exists
};

bool landing_of(const char* name, Landing& at) {
  struct stat st;
  if ((*name ? stat(name, &st) : fstat(STDOUT_FILENO, &st)) == 0) {
    at.dev = st.st_dev;
    at.ino = st.st_ino;
    return S_ISREG(st.st_mode);
  }
  std::string target;
  if (!*name || errno != ENOENT || !resolve(name, target)) return false;
  char* real = realpath(folder_of(target).c_str(), nullptr);
  if (!real) return false;
  at.path = std::string(real) + "/" + base_of(target);
  std::free(real);
  return true;
}

}  // namespace

FILE* ofl_open(const char* name) {
  // A name of one of the process's descriptors, opened anew, would lose the
  // descriptor's mode and position.
  const int fd = fdn_number(name);
  if (fd >= 0) return fdn_stream(fd, FdnWrite);
  std::string target;
  Direct direct = Direct::kCreate;
  if (resolve(name, target))
    if (FILE* file = open_temp(name, target, direct)) return file;
  return open_direct(name, target, direct);
}

int ofl_keep(const char* name) {
  for (int i = 0; i < npending; ++i) {
    Pending& p = pending[i];
    if (p.live && std::strcmp(p.name, name) == 0) return put_in_place(p);
  }
  return 0;
}

int ofl_commit(const char** failed) {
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

void ofl_discard() {
  for (int i = 0; i < npending; ++i)
    if (pending[i].live) drop(pending[i]);
  npending = 0;
}

int ofl_samefile(const char* in, const char* out) {
  if (!in || !out) return 0;
  struct stat a, b;
  if (!regular_file(in, STDIN_FILENO, a) || !regular_file(out, STDOUT_FILENO, b)) return 0;
  return (a.st_dev == b.st_dev && a.st_ino == b.st_ino) ? 1 : 0;
}

int ofl_sameoutput(const char* a, const char* b) {
  Landing x, y;
  if (!landing_of(a, x) || !landing_of(b, y)) return 0;
  if (x.path.empty() != y.path.empty()) return 0;
  if (x.path.empty()) return (x.dev == y.dev && x.ino == y.ino) ? 1 : 0;
  return x.path == y.path ? 1 : 0;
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
