/*
 * Finds a file by building one candidate path per directory and probing it. FindFilePath tries the
 * current directory and leaves the rest to FindPastCurrent, which uses SearchEnvList for the two
 * variables; findfile then cuts the name off the path found. SearchDirList stands apart: it walks
 * a list given by its caller and builds each path in the caller's buffer.
 */
#include "platform/findfile.h"

#include <cstring>

#include "platform/support.h"

int SearchDirList(const char* name, char* result, size_t resultSize, const char* dirList) {
  const char* p = dirList;
  size_t nameLength = std::strlen(name);
  while (*p != '\0') {
    // After the first pass p rests on the ":" that ended the last element. In "/a::/b" the second
    // pass skips one ":" and finds length 0, so it tries "/name".
    if (*p == ':') ++p;
    const char* end = std::strchr(p, ':');
    size_t dirLength = end ? static_cast<size_t>(end - p) : std::strlen(p);
    size_t kept = dirLength;
    // One "/" is put back below, so "/a/" gives "/a/name" and "/" gives "/name".
    if (kept > 0 && p[kept - 1] == '/') --kept;
    // directory, "/", name and the terminator must fit
    if (kept + 1 + nameLength + 1 <= resultSize) {
      std::memcpy(result, p, kept);
      result[kept] = '/';
      std::memcpy(result + kept + 1, name, nameLength + 1);
      int handle = -1;
      if (FileOpen(result, kOpenRead, &handle) == 0) {
        FileClose(handle);
        result[kept] = '\0';
        return 1;
      }
    }
    p += dirLength;
  }
  // By now result may hold the last path tried; only the return value tells.
  return 0;
}

std::string SearchEnvList(std::string_view variable, std::string_view name) {
  const char* found = GetEnvValue(std::string(variable).c_str());
  if (found == nullptr) return {};
  const std::string_view value = found;
  size_t start = 0;
  // After the last entry start becomes size + 1, which ends the loop.
  while (start <= value.size()) {
    size_t end = value.find(':', start);
    if (end == std::string_view::npos) end = value.size();
    if (end > start) {
      std::string candidate(value.substr(start, end - start));
      candidate += '/';
      candidate += name;
      if (FileExists(candidate.c_str())) return candidate;
    }
    start = end + 1;
  }
  return {};
}

namespace {

// FindFilePath past the current directory: the program's directory, KVT, then PATH.
std::string FindPastCurrent(std::string_view name, std::string_view programPath) {
  const size_t slash = programPath.rfind('/');
  if (slash != std::string_view::npos) {
    std::string candidate = std::string(programPath.substr(0, slash + 1)) + std::string(name);
    if (FileExists(candidate.c_str())) return candidate;
  }
  for (const char* variable : {"KVT", "PATH"}) {
    std::string candidate = SearchEnvList(variable, name);
    if (!candidate.empty()) return candidate;
  }
  return {};
}

}  // namespace

std::string FindFilePath(std::string_view name, std::string_view programPath) {
  std::string candidate = "./" + std::string(name);
  if (FileExists(candidate.c_str())) return candidate;
  return FindPastCurrent(name, programPath);
}

std::string FindFilePath(std::string_view name, std::string (*programPath)()) {
  std::string candidate = "./" + std::string(name);
  if (FileExists(candidate.c_str())) return candidate;
  return FindPastCurrent(name, programPath());
}

int findfile(const char* name, char* result, size_t resultSize) {
  const std::string path = FindFilePath(name, GetProgramPath);
  if (path.empty()) return 0;
  std::string_view directory(path);
  // Each path FindFilePath returns ends in name, so "./KVT.RLB" leaves "./", then ".".
  directory.remove_suffix(std::strlen(name));
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  if (directory.size() + 1 > resultSize) return 0;
  std::memcpy(result, directory.data(), directory.size());
  result[directory.size()] = '\0';
  return 1;
}
