#include "platform/findfile.h"

#include <cstring>

#include "platform/support.h"

int SearchDirList(const char* name, char* result, size_t resultSize, const char* dirList) {
  const char* p = dirList;
  size_t nameLength = std::strlen(name);
  while (*p != '\0') {
    if (*p == ':') ++p;
    const char* end = std::strchr(p, ':');
    size_t dirLength = end ? static_cast<size_t>(end - p) : std::strlen(p);
    size_t kept = dirLength;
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
  return 0;
}

int findfile(const char* name, char* result, size_t resultSize) {
  if (SearchDirList(name, result, resultSize, ".")) return 1;
  if (const char* kvt = GetEnvValue("KVT")) return SearchDirList(name, result, resultSize, kvt);
  if (const char* path = GetEnvValue("PATH")) return SearchDirList(name, result, resultSize, path);
  return 0;
}
