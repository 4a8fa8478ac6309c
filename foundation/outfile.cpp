// Output files replaced once written whole (see outfile.h for the rules).
#include "foundation/outfile.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/fdname.h"
#include "foundation/outfile_pending.h"
#include "foundation/outfile_rights.h"

namespace {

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

// Where the walk of an output's links ends.
enum class Walk {
  kFile,     // at the file, or the name no file has yet, in `path`
  kDirect,   // nowhere to replace: the output is opened by its name
  kRefused,  // at a link that is not to be followed (see fdn_refused)
};

// Follows the symbolic links of `name` to the file they lead to, so that
// the link stays and the file it names is replaced. As many links as the
// kernel follows (40) lead somewhere; one more is opened by its name, and
// fails as the kernel fails it.
Walk resolve(const char* name, std::string& path) {
  path = name;
  for (int hop = 0; hop <= 40; ++hop) {
    if (fdn_refused(path)) return Walk::kRefused;
    if (proc_folder(folder_of(path))) return Walk::kDirect;
    const int step = fdn_nextlink(path);
    if (step == 0) return Walk::kFile;
    if (step < 0) return Walk::kDirect;  // a link that cannot be read
  }
  return Walk::kDirect;
}

// Whether the process may rename over files of other users in a sticky
// folder: CAP_FOWNER in its effective set.
bool may_override_owner() {
  __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &head, data) != 0) return false;
  return (data[CAP_FOWNER / 32].effective >> (CAP_FOWNER % 32)) & 1U;
}

// Whether the sticky folder `folder` keeps its file `st` from being
// replaced: only the file's owner, the folder's owner or a process that may
// override owners can rename over it there.
bool sticky_refuses(const struct stat& folder, const struct stat& st) {
  const uid_t me = geteuid();
  return (folder.st_mode & S_ISVTX) && st.st_uid != me && folder.st_uid != me &&
         !may_override_owner();
}

// What statx tells of a file beyond its status: its inode flags and mount.
struct Marks {
  bool append = false;      // append-only: no rename over it, no truncation
  bool immutable = false;   // no change at all
  bool mount_root = false;  // the root of a mount: the rename cannot replace it
};

// The inode flags of the file `base` in `dir` (a regular file or a folder)
// by ioctl, for file systems whose statx does not report them.
unsigned inode_flags(int dir, const char* base, bool folder) {
  const int fd = openat(
      dir, base,
      O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return 0;
  unsigned flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = 0;
  close(fd);
  return flags;
}

// The marks of `base` in `dir` ("" for the folder itself), whose mount is
// told apart from the folder's mount `folder_mnt` (0: not known).
Marks marks_of(int dir, const char* base, bool folder, uint64_t* mnt, uint64_t folder_mnt,
               dev_t folder_dev) {
  Marks m;
  struct statx sx;
  const int flags = *base ? 0 : AT_EMPTY_PATH;
  if (statx(dir, base, flags, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0) return m;
  if (sx.stx_attributes_mask & STATX_ATTR_APPEND) {
    m.append = sx.stx_attributes & STATX_ATTR_APPEND;
    m.immutable = sx.stx_attributes & STATX_ATTR_IMMUTABLE;
  } else {
    const unsigned f = inode_flags(dir, *base ? base : ".", folder);
    m.append = f & FS_APPEND_FL;
    m.immutable = f & FS_IMMUTABLE_FL;
  }
  if (mnt) *mnt = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
  if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
    m.mount_root = sx.stx_attributes & STATX_ATTR_MOUNT_ROOT;
  else if (folder_mnt && (sx.stx_mask & STATX_MNT_ID))
    m.mount_root = sx.stx_mnt_id != folder_mnt;
  else
    m.mount_root = makedev(sx.stx_dev_major, sx.stx_dev_minor) != folder_dev;
  return m;
}

// How an output is opened: the one decision of this module.
enum class Way {
  kDescriptor,  // through a duplicate of the process's descriptor `fd`
  kReplace,     // to the temporary file `fd`, entered in the pending list
  kCreate,      // in place by its name, made where missing, as a shell's redirection does
  kExisting,    // in place, the file `target` that is there, never made
  kRefuse,      // not at all, for the reason `err`
};

struct Plan {
  Way way;
  int fd = -1;
  int err = 0;
  std::string target;
};

Plan refuse(int err) { return {Way::kRefuse, -1, err, {}}; }
Plan in_place() { return {Way::kCreate, -1, 0, {}}; }

// What a step that failed with `err` leaves: the folder's or the file's
// lasting refusal (no right to add a name or to set what the old file has,
// no temporary name that fits) leaves the target to be written in place,
// as a shell's redirection would write it; anything else (no descriptor,
// space, inode or memory left, an I/O error, a read-only file system) is a
// failure to open it, and the target stays as it was.
Plan after_failure(int err) {
  if (err == EACCES || err == EPERM || err == ENAMETOOLONG || err == ENOTSUP) return in_place();
  return refuse(err);
}

// Decides how the output `name` is opened, trying the steps of a
// replacement (the temporary file, what it takes over) as far as they go.
// The rules in outfile.h, in their order.
Plan decide(const char* name) {
  // A name of one of the process's descriptors, opened anew, would lose the
  // descriptor's mode and position.
  if (const int fd = fdn_number(name); fd >= 0) return {Way::kDescriptor, fd, 0, {}};
  std::string target;
  const Walk walk = resolve(name, target);
  if (walk == Walk::kRefused) return refuse(EACCES);
  if (walk == Walk::kDirect) return in_place();
  const std::string base = base_of(target);
  if (base.empty() || base == "." || base == ".." || base.size() > NAME_MAX) return in_place();
#ifdef O_PATH
  const int dir = open(folder_of(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
  const int dir = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
  if (dir < 0) return after_failure(errno);
  // Closes the folder on every way out but the temporary file's, which
  // takes it over.
  struct Folder {
    int fd;
    ~Folder() {
      if (fd >= 0) close(fd);
    }
  } held{dir};
  struct stat folder, st;
  if (fstat(dir, &folder) != 0) return after_failure(errno);
  const bool exists = fstatat(dir, base.c_str(), &st, 0) == 0;
  if (!exists && errno != ENOENT) return in_place();
  uint64_t folder_mnt = 0;
  const Marks folder_marks = marks_of(dir, "", true, &folder_mnt, 0, folder.st_dev);
  if (exists) {
    // A file planted in a shared folder reads no one's output, root's neither.
    if (S_ISREG(st.st_mode) && fdn_planted(folder, st.st_uid)) return refuse(EACCES);
    // A file the user may not write stays protected: opening it fails.
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1 || faccessat(dir, base.c_str(), W_OK, 0) != 0)
      return in_place();
    const Marks marks = marks_of(dir, base.c_str(), false, nullptr, folder_mnt, folder.st_dev);
    // A shell's redirection truncates, which these refuse.
    if (marks.append || marks.immutable) return refuse(EPERM);
    // The rename would be refused at the end, after the whole run: a file
    // mounted over its name, one in a folder where names stay (append-only)
    // or where another user's file may not be renamed over.
    if (marks.mount_root || folder_marks.append || sticky_refuses(folder, st))
      return {Way::kExisting, -1, 0, target};
  } else if (folder_marks.append) {
    return in_place();
  }
  if (!ofp_room()) return refuse(EMFILE);
  // A new output gets what a shell's redirection would give it; the copy
  // of a file is the process's alone until it has the old one's rights.
  held.fd = -1;
  const size_t slash = target.rfind('/');
  const std::string shown = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const int fd = ofp_create(dir, shown.c_str(), base.c_str(), name, exists ? 0600 : 0666);
  if (fd < 0) return after_failure(errno);
  if (!exists) return {Way::kReplace, fd, 0, {}};
  // A new file of another owner or group would take the old owner's
  // rights, or give the process rights it did not have.
  if (!ofr_keep_owner(fd, st)) {
    close(fd);
    ofp_drop_last();
    return {Way::kExisting, -1, 0, target};
  }
  if (!ofr_take_over(fd, target, st)) {
    const int err = errno;
    close(fd);
    ofp_drop_last();
    return after_failure(err);
  }
  return {Way::kReplace, fd, 0, {}};
}

// A stream over the descriptor `fd`, which it takes over; none when no
// stream can be made, the descriptor then closed.
FILE* stream_of(int fd) {
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "w");
  if (!file) close(fd);
  return file;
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
  if (!*name || errno != ENOENT || resolve(name, target) != Walk::kFile) return false;
  char* real = realpath(folder_of(target).c_str(), nullptr);
  if (!real) return false;
  at.path = std::string(real) + "/" + base_of(target);
  std::free(real);
  return true;
}

}  // namespace

FILE* ofl_open(const char* name) {
  Plan plan = decide(name);
  switch (plan.way) {
    case Way::kDescriptor:
      return fdn_stream(plan.fd, FdnWrite);
    case Way::kReplace: {
      FILE* file = fdopen(plan.fd, "w");
      if (!file) {
        close(plan.fd);
        ofp_drop_last();
      }
      return file;
    }
    case Way::kCreate:
      return std::fopen(name, "w");
    case Way::kExisting:
      // Without O_CREAT: a sticky folder may refuse creating even an
      // existing file of another user (fs.protected_regular).
      return stream_of(open(plan.target.c_str(), O_WRONLY | O_TRUNC));
    case Way::kRefuse:
      errno = plan.err;
      break;
  }
  return nullptr;
}

int ofl_keep(const char* name) { return ofp_keep(name); }

int ofl_commit(const char** failed) { return ofp_commit(failed); }

void ofl_discard() { ofp_discard(); }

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
