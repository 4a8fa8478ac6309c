// Fuzz target: names that stand for a descriptor of the process.
//
// The first byte picks a start for the name (a descriptor folder, a folder
// that leads to one, a folder of /proc, none), the rest of the input is
// the text after it. fdn_number must give -1 or a descriptor number; a
// number of an open descriptor must name the very file that descriptor
// has open; and a descriptor folder followed by a number written as the
// kernel writes it must give that number.
#include "foundation/fdname.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "fuzz/fuzz_util.h"

namespace {

constexpr const char* kStarts[] = {
    "/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/", "/dev/", "/proc/self/", "/proc/", "",
    "/",
};
constexpr int kDescriptorFolders = 3;  // the first starts

// Whether `s` is a number as the kernel lists a descriptor, and fits.
bool canonical(const std::string& s, long& value) {
  if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= INT_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int start = in.byte() % (sizeof kStarts / sizeof *kStarts);
  const std::string tail = in.part(0, 200);
  const std::string name = kStarts[start] + tail;
  const int fd = fdn_number(name.c_str());
  FUZZ_CHECK(fd >= -1, "fdn_number(\"%s\") gave %d", name.c_str(), fd);
  struct stat by_name, by_fd;
  if (fd >= 0 && fstat(fd, &by_fd) == 0) {
    FUZZ_CHECK(stat(name.c_str(), &by_name) == 0, "\"%s\" gave the open descriptor %d, yet no file",
               name.c_str(), fd);
    FUZZ_CHECK(by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino,
               "\"%s\" gave descriptor %d, which has another file open", name.c_str(), fd);
  }
  long value;
  if (start < kDescriptorFolders && canonical(tail, value))
    FUZZ_CHECK(fd == value, "\"%s\" gave %d", name.c_str(), fd);
  return 0;
}
