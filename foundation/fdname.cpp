// Names that stand for a descriptor of the process (see fdname.h).
#include "foundation/fdname.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The canonical path of a folder, or empty when it does not resolve.
std::string real_path(const std::string& folder) {
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return {};
  std::string path = real;
  std::free(real);
  return path;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether the canonical path `folder` is a descriptor folder of the process:
// <self>/fd or <self>/task/<tid>/fd, where <self> is what /proc/self leads to
// (the process's folder, whichever pid namespace /proc shows).
bool descriptor_folder(std::string_view folder, std::string_view self) {
  if (self.empty() || folder.substr(0, self.size()) != self) return false;
  std::string_view rest = folder.substr(self.size());
  if (rest == "/fd") return true;
  constexpr std::string_view kTask = "/task/", kFd = "/fd";
  if (rest.size() <= kTask.size() + kFd.size() || rest.substr(0, kTask.size()) != kTask ||
      rest.substr(rest.size() - kFd.size()) != kFd)
    return false;
  return all_digits(rest.substr(kTask.size(), rest.size() - kTask.size() - kFd.size()));
}

// The descriptor number an entry of a descriptor folder names, written as
// the kernel lists it (decimal, no leading zero), or -1.
int entry_number(std::string_view entry) {
  if (!all_digits(entry) || (entry.size() > 1 && entry[0] == '0')) return -1;
  long n = 0;
  for (char c : entry) {
    n = n * 10 + (c - '0');
    if (n > INT_MAX) return -1;
  }
  return static_cast<int>(n);
}

// The folder of a path: everything before its last slash.
std::string folder_of(const std::string& path) {
  const size_t k = path.rfind('/');
  return k == std::string::npos ? "." : k == 0 ? "/" : path.substr(0, k);
}

// Whether the link `st` in `folder` is one the kernel's rule on shared
// folders forbids to follow (fs.protected_symlinks, applied whatever the
// setting): planted there for whoever follows it.
bool shared_sticky_refuses(const std::string& folder, const struct stat& st) {
  struct stat dir;
  return stat(folder.c_str(), &dir) == 0 && fdn_planted(dir, st.st_uid);
}

}  // namespace

int fdn_number(const char* name) {
  const std::string self = real_path("/proc/self");
  std::string path = name;
  for (int hop = 0; hop <= 40; ++hop) {  // the kernel's own limit on links
    if (fdn_refused(path)) return -1;
    const size_t k = path.rfind('/');
    // The entry itself is not followed: its link text is no path to the file.
    if (descriptor_folder(real_path(folder_of(path)), self))
      return entry_number(k == std::string::npos ? path : std::string_view(path).substr(k + 1));
    if (fdn_nextlink(path) <= 0) return -1;
  }
  return -1;
}

bool fdn_planted(const struct stat& folder, uid_t owner) {
  const mode_t shared = S_ISVTX | S_IWOTH;
  return (folder.st_mode & shared) == shared && owner != geteuid() && owner != folder.st_uid;
}

bool fdn_refused(const std::string& path) {
  // Every folder on the way, which the kernel follows under the same rule,
  // then the path itself.
  for (size_t k = path.find('/', 1);; k = path.find('/', k + 1)) {
    const std::string step = path.substr(0, k);
    struct stat st;
    if (lstat(step.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        shared_sticky_refuses(folder_of(step), st))
      return true;
    if (k == std::string::npos) return false;
  }
}

int fdn_nextlink(std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
  char link[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
  if (n <= 0) return -1;
  link[n] = '\0';
  const size_t k = path.rfind('/');
  if (link[0] == '/' || k == std::string::npos)
    path = link;
  else
    path = path.substr(0, k + 1) + link;
  return 1;
}

bool fdn_opento(int fd, int direction) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
#ifdef O_PATH
  // A descriptor for the path alone (a closed standard stream's stand-in)
  // reads and writes nothing, whatever its access mode says.
  if (flags & O_PATH) return false;
#endif
  const int mode = flags & O_ACCMODE;
  return mode == O_RDWR || mode == (direction == FdnWrite ? O_WRONLY : O_RDONLY);
}

FILE* fdn_stream(int fd, int direction) {
  if (!fdn_opento(fd, direction)) return nullptr;
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  FILE* file = fdopen(copy, direction == FdnWrite ? "w" : "rb");
  if (!file) close(copy);
  return file;
}
