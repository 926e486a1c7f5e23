#include "kvt_rlb/datafile.h"

#include <algorithm>

#include "platform/support.h"

namespace {

// The bytes one read or write transfers.
constexpr uint16_t kChunk = 16384;

// Reads from handle up to its end, refusing more than limit bytes.
DataRead ReadAll(int handle, size_t limit) {
  DataRead r;
  uint8_t buffer[kChunk];
  for (;;) {
    uint16_t got = 0;
    if (FileRead(handle, buffer, kChunk, &got) != 0) {
      r.bytes.clear();
      r.error = "cannot be read";
      return r;
    }
    if (got == 0) break;
    if (r.bytes.size() + got > limit) {
      r.tooLarge = true;
      r.error = "more than " + std::to_string(limit) + " bytes";
      r.bytes.clear();
      return r;
    }
    r.bytes.insert(r.bytes.end(), buffer, buffer + got);
  }
  r.ok = true;
  return r;
}

}  // namespace

DataRead ReadDataFile(const std::string& path, size_t limit) {
  if (path == "-") return ReadAll(kStdInputHandle, limit);
  DataRead r;
  if (DirExists(path.c_str())) {
    r.error = "is a directory";
    return r;
  }
  if (!FileExists(path.c_str())) {
    r.error = "no such file";
    return r;
  }
  // A data file the user names may be a pipe or a device (/dev/stdin): it is read as it is,
  // up to the limit.
  int handle = -1;
  if (FileOpen(path.c_str(), kOpenRead | kOpenAnyKind, &handle) != 0) {
    r.error = "cannot be opened";
    return r;
  }
  r = ReadAll(handle, limit);
  FileClose(handle);
  return r;
}

std::string WriteDataFile(const std::string& path, const uint8_t* bytes, size_t size) {
  int handle = -1;
  if (FileOpen(path.c_str(), kOpenWrite | kOpenCreate, &handle) != 0) return "cannot be created";
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    const uint16_t count = static_cast<uint16_t>(std::min<size_t>(size - done, kChunk));
    uint16_t written = 0;
    ok = FileWrite(handle, bytes + done, count, &written) == 0 && written == count;
    done += count;
  }
  if (FileClose(handle) != 0) ok = false;
  return ok ? std::string() : "cannot be written";
}
