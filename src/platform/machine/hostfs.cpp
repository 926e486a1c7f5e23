/*
 * Reads small facts about the host system: attribute texts, directory listings, link targets and
 * device numbers. Paths pass through Full, which puts the root from KVT_HOST_ROOT in front, looked
 * up anew on each call. Failure is reported only as false or an empty list.
 */
#include "platform/machine/hostfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// Plain joining, so path must begin with "/".
std::string Full(const std::string& path) {
  return HostRoot() + path;
}

}  // namespace

std::string HostRoot() {
  const char* root = std::getenv("KVT_HOST_ROOT");
  std::string r = root != nullptr ? root : "";
  while (!r.empty() && r.back() == '/') r.pop_back();
  return r;
}

bool HostReadAttribute(const std::string& path, std::string* text) {
  text->clear();
  // O_NONBLOCK keeps the open from waiting on a FIFO; the fstat below then refuses whatever is not
  // a regular file.
  const int fd = ::open(Full(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st = {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[kHostAttributeMax];
  size_t have = 0;
  // A read may return less than asked, hence the loop. A file longer than the buffer is cut and
  // still succeeds.
  while (ok && have < sizeof buffer) {
    const ssize_t n = ::read(fd, buffer + have, sizeof buffer - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  if (ok) text->assign(buffer, have);
  return ok;
}

std::vector<std::string> HostListDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(Full(path).c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // Byte order, not numeric: "nst10" comes before "nst2".
  std::sort(names.begin(), names.end());
  return names;
}

bool HostIsDirectory(const std::string& path) {
  struct stat st = {};
  return ::stat(Full(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostReadLink(const std::string& path, std::string* text) {
  text->clear();
  char buffer[kHostAttributeMax];
  const ssize_t n = ::readlink(Full(path).c_str(), buffer, sizeof buffer);
  // readlink adds no terminator, so n alone gives the length.
  if (n <= 0) return false;
  text->assign(buffer, static_cast<size_t>(n));
  return true;
}

bool HostCharacterDevice(const std::string& path, uint64_t* device) {
  struct stat st = {};
  // stat follows links, so a link to a device node counts as that device.
  if (::stat(Full(path).c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  *device = static_cast<uint64_t>(st.st_rdev);
  return true;
}

bool HostParseDeviceNumber(const std::string& text, uint64_t* device) {
  unsigned long long number[2] = {};
  int part = 0;
  bool digits = false;
  size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;
  for (size_t i = 0; i < end; ++i) {
    const char c = text[i];
    if (c == ':' && part == 0 && digits) {
      part = 1;
      digits = false;
    } else if (c >= '0' && c <= '9' && number[part] < 0xFFFFFFFFull) {
      number[part] = number[part] * 10 + static_cast<unsigned>(c - '0');
      digits = true;
    } else {
      return false;
    }
  }
  // The loop tests the limit before adding a digit, so 4294967294 can still grow to 42949672940;
  // that is refused here, as is "9:".
  if (part != 1 || !digits || number[0] > 0xFFFFFFFFull || number[1] > 0xFFFFFFFFull) return false;
  *device = static_cast<uint64_t>(
      makedev(static_cast<unsigned>(number[0]), static_cast<unsigned>(number[1])));
  return true;
}
