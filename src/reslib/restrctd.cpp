#include "reslib/restrctd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/findfile.h"
#include "platform/support.h"
#include "reslib/fileio.h"
#include "reslib/rescodes.h"

namespace {

// Bytes of the open file read ahead of what was asked, so that the entries of the maps and the
// names are read in few calls of the host. Fixed memory: this access obtains none.
struct RestrictedWindow {
  uint32_t start = 0;
  uint32_t size = 0;  // 0: empty
  uint8_t bytes[4096];
};

struct RestrictedState {
  ResFileHeader* open = nullptr;
  int16_t lastError = 0;
  char nameBuffer[kMaxNameLength + 1] = {};
  uint64_t fileLength = 0;  // of the open file when it was opened; 0: no read-ahead
  RestrictedWindow windows[2];
  int lastWindow = 0;  // the window used last; a new read replaces the other
};

RestrictedState g_restricted;

int16_t Fail(int16_t code) {
  return g_restricted.lastError = code;
}

void DropWindows() {
  for (RestrictedWindow& w : g_restricted.windows) w.size = 0;
}

// Reads exactly size bytes at position, as ReadAt does: from a window that holds them, or, for
// what lies within the file as it was opened and is small, by reading a window from position
// on; anything else as asked.
int16_t ReadThroughWindows(uint32_t position, void* buffer, size_t size) {
  RestrictedState& r = g_restricted;
  const uint64_t end = uint64_t{position} + size;
  for (int i = 0; i < 2; ++i) {
    const RestrictedWindow& w = r.windows[i];
    if (w.size != 0 && position >= w.start && end <= uint64_t{w.start} + w.size) {
      std::memcpy(buffer, w.bytes + (position - w.start), size);
      r.lastWindow = i;
      return 0;
    }
  }
  const int fh = r.open->fileHandle;
  if (size == 0 || size > sizeof(RestrictedWindow::bytes) / 2 || end > r.fileLength) {
    return ReadAt(fh, position, buffer, size);
  }
  const int i = 1 - r.lastWindow;
  RestrictedWindow& w = r.windows[i];
  w.size = 0;
  const auto want = static_cast<uint16_t>(
      std::min<uint64_t>(sizeof(RestrictedWindow::bytes), r.fileLength - position));
  uint16_t got = 0;
  if (FileReadAt(fh, position, w.bytes, want, &got) != 0 || got != want) return READ_ERROR;
  w.start = position;
  w.size = want;
  r.lastWindow = i;
  std::memcpy(buffer, w.bytes, size);
  return 0;
}

// Reads size bytes at base + offset. Offsets are 32-bit: a position past them is SEEK_ERROR,
// never a read from where the sum wraps to.
int16_t ReadAtOffset(uint32_t base, uint64_t offset, void* buffer, size_t size) {
  uint64_t position = uint64_t{base} + offset;
  if (position > UINT32_MAX) return SEEK_ERROR;
  return ReadThroughWindows(static_cast<uint32_t>(position), buffer, size);
}

// Reads the map entry of type and id from the open file.
int16_t FindEntry(const char* type, int16_t id, ResEntry* entry) {
  const ResFileHeader& h = *g_restricted.open;
  uint32_t code = StrToType(type);
  uint8_t raw[kResEntrySize];
  for (uint32_t t = 0; t < h.numTypes; ++t) {
    if (int16_t rc =
            ReadAtOffset(h.typeMapOffset, uint64_t{t} * kTypeEntrySize, raw, kTypeEntrySize)) {
      return rc;
    }
    TypeEntry typeEntry;
    DecodeTypeEntry(raw, &typeEntry);
    if (typeEntry.type != code) continue;
    for (uint32_t r = 0; r < typeEntry.count; ++r) {
      if (int16_t rc =
              ReadAtOffset(typeEntry.mapOffset, uint64_t{r} * kResEntrySize, raw, kResEntrySize)) {
        return rc;
      }
      DecodeResEntry(raw, entry);
      if (entry->id == id) return 0;
    }
    return RES_NOT_FOUND;
  }
  return TYPE_NOT_FOUND;
}

bool Usable(const void* buffer) {
  return g_restricted.open != nullptr && buffer != nullptr &&
         (g_restricted.open->flags & kFileReadOnly);
}

}  // namespace

int16_t RestrictedOpenResFile(const char* path, ResFileHeader* header) {
  if (g_restricted.open != nullptr) return Fail(BAD_ACCESS);
  int fh = -1;
  if (FileOpen(path, kOpenRead, &fh) != 0) {
    char dir[kMaxPathLength + 1];
    if (!findfile(path, dir, sizeof dir)) return Fail(NO_RES_FILE);
    std::strncat(dir, "/", sizeof dir - std::strlen(dir) - 1);
    std::strncat(dir, path, sizeof dir - std::strlen(dir) - 1);
    if (FileOpen(dir, kOpenRead, &fh) != 0) return Fail(NO_RES_FILE);
  }
  uint8_t raw[kHeaderSize];
  uint16_t got = 0;
  int16_t rc = 0;
  if (FileRead(fh, raw, kHeaderSize, &got) != 0 || got != kHeaderSize) {
    rc = READ_ERROR;
  } else {
    rc = CheckHeaderBytes(raw);
  }
  if (rc != 0) {
    (void)FileClose(fh);  // the failure that ended the open is the one reported
    return Fail(rc);
  }
  DecodeHeader(raw, header);
  std::strncpy(header->path, path, kMaxNameLength);
  header->path[kMaxNameLength] = '\0';
  header->fileHandle = fh;
  header->flags = kFileReadOnly;
  header->typeMap = nullptr;
  header->handle = 1;
  g_restricted.open = header;
  DropWindows();
  if (FileLength(fh, &g_restricted.fileLength) != 0) g_restricted.fileLength = 0;
  return 1;
}

uint8_t* RestrictedLoadRes(const char* type, int16_t id, uint8_t* buffer) {
  g_restricted.lastError = 0;
  if (!Usable(buffer)) {
    Fail(BAD_ACCESS);
    return nullptr;
  }
  ResEntry entry;
  int16_t rc = FindEntry(type, id, &entry);
  if (rc == 0) rc = ReadThroughWindows(entry.dataOffset, buffer, entry.size);
  if (rc != 0) {
    Fail(rc);
    return nullptr;
  }
  return buffer;
}

int16_t RestrictedGetResInfo(const char* type, int16_t id, ResEntry* entry) {
  g_restricted.lastError = 0;
  if (!Usable(entry)) return Fail(BAD_ACCESS);
  const ResFileHeader& h = *g_restricted.open;
  if (int16_t rc = FindEntry(type, id, entry)) return Fail(rc);
  entry->name = nullptr;
  if (entry->nameOffset == kNoName) return 0;
  // A name is read up to 65 bytes, but never past the end of the name list.
  size_t length = kMaxNameLength + 1;
  if (entry->nameOffset >= h.nameListSize) return 0;
  if (size_t{h.nameListSize} - entry->nameOffset < length) {
    length = h.nameListSize - entry->nameOffset;
  }
  std::memset(g_restricted.nameBuffer, 0, sizeof g_restricted.nameBuffer);
  if (int16_t rc =
          ReadAtOffset(h.nameListOffset, entry->nameOffset, g_restricted.nameBuffer, length)) {
    return Fail(rc);
  }
  g_restricted.nameBuffer[kMaxNameLength] = '\0';
  entry->name = g_restricted.nameBuffer;
  return 0;
}

void RestrictedCloseResFile() {
  if (g_restricted.open == nullptr || !(g_restricted.open->flags & kFileReadOnly)) {
    Fail(BAD_ACCESS);
    return;
  }
  // Closed whatever the host says; a failure it reports is kept as the last error.
  if (FileClose(g_restricted.open->fileHandle) != 0) Fail(WRITE_ERROR);
  g_restricted.open = nullptr;
  DropWindows();
}

int16_t RestrictedResError() {
  return g_restricted.lastError;
}

void ResetRestricted() {
  if (g_restricted.open != nullptr) (void)FileClose(g_restricted.open->fileHandle);
  g_restricted = RestrictedState{};
}
