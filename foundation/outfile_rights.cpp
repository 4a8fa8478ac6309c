// What a replacing output file takes over (see outfile_rights.h).
#include "foundation/outfile_rights.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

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

}  // namespace

bool ofr_keep_owner(int fd, const struct stat& st) { return fchown(fd, st.st_uid, st.st_gid) == 0; }

bool ofr_take_over(int fd, const std::string& target, const struct stat& st) {
  return keep_attributes(fd, target) &&
         fchmod(fd, st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID)) == 0;
}
