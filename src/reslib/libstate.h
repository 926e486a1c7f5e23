// The resource library's state and what its two halves share. Internal to reslib.
#pragma once

#include <cstdint>
#include <string>

#include "platform/support.h"
#include "reslib/ldrfile.h"
#include "reslib/lookup.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"

// Bytes of a library's file read ahead of what was asked, so that the maps, the names and the
// data that lie together in the file are read in few calls of the host. The bytes are those of
// the file whose stamp the library holds; a window of another stamp is not used. A window's
// bytes lie apart from it (ResLibState::windowBytes), so that what every start of a program
// writes of the state lies together.
struct ReadWindow {
  const ResFile* lib = nullptr;  // null: the window is empty
  FileStamp stamp;
  uint32_t start = 0;
  uint32_t size = 0;
};

struct ResLibState {
  ResFile* front = nullptr;  // the current library
  ResFile* back = nullptr;
  int count = 0;
  int16_t lastError = 0;
  int hostError = 0;       // the host's error number behind the last failure, 0 when none told
  std::string tempLeft;    // the temporary file the last failed save could not remove
  int tempLeftError = 0;   // and the host's reason
  ResSaveNotes saveNotes;  // what the last save has to tell besides its result
  char nameBuffer[kMaxNameLength + 1] = {};
  char typeBuffer[kMaxTypeLength + 1] = {};
  ReadWindow windows[2];
  int lastWindow = 0;  // the window used last; a new read replaces the other
  // The bytes of each window, touched only by reads; then an open's scratch: what a check that
  // keeps nothing copies out of the windows (the type map, then a map), and what it reads beside
  // them. The copies come first, on the page the window bytes before them end in.
  uint8_t windowBytes[2][kMaxReadCount];
  uint8_t copies[2 * kMaxReadCount];
  uint8_t spare[kMaxReadCount];
};

ResLibState& ResLib();

// Sets the last-error value; clearing it (as every operation that sets it does first) also
// clears the host's error number.
inline int16_t SetResError(int16_t code) {
  if (code == 0) ResLib().hostError = 0;
  return ResLib().lastError = code;
}

// Returns code, a failure that the host's error number error (0: none told) lies behind; a
// host that had no memory for the call is the library's NO_MEMORY.
inline int16_t HostFailure(int16_t code, int error) {
  ResLib().hostError = error;
  return HostErrorIsNoMemory(error) ? NO_MEMORY : code;
}

// Whether the library's file is still as it was when it was opened (or last saved): 0, or
// RES_CHANGED when another program renamed over it or rewrote it in place (another file, size
// or modification time), or failure when its state cannot be had. A change of the change time
// alone (metadata: mode, owner, a new link; or a rewrite that put the modification time back)
// is looked into: the header and the maps are read again and compared with those the library
// read, and the new stamp is taken when they are the same.
[[nodiscard]] int16_t CheckUnchanged(ResFile* lib, int16_t failure);
// The same, with the header and the maps read again and compared whatever the stamp says, for
// a host whose clock is too coarse to show a rewrite: what a save checks before it replaces the
// file.
[[nodiscard]] int16_t CheckShapeUnchanged(ResFile* lib, int16_t failure);

// Reads exactly size bytes of the library's file at position, as ReadAt does (0 or
// READ_ERROR, the host's error number in the state), through the read windows: bytes already
// read are copied, otherwise up to 30000 bytes from position on, as far as the file's stamp
// reaches, are read in one call and kept. The caller has checked the stamp where it must.
[[nodiscard]] int16_t LibReadAt(ResFile* lib, uint32_t position, void* buffer, size_t size);
// The same reads, without the copy where it can be spared: *bytes points at the bytes in a read
// window, or at spare (at least size bytes) where they were read straight into it. A window's
// bytes stay there until the next read through the windows. spare may be a window's bytes,
// which the window then no longer holds.
[[nodiscard]] int16_t LibView(ResFile* lib, uint32_t position, size_t size, uint8_t* spare,
                              const uint8_t** bytes);
// Forgets the windows that hold bytes of lib.
void WindowsDrop(const ResFile* lib);

[[nodiscard]] ResFile* FindLib(int16_t handle);
// The name of an entry of lib, or null when it has none or its offset lies outside the name
// list (which always ends in a terminator of its own, so every name found is terminated).
[[nodiscard]] const char* EntryName(const ResFile* lib, const ResEntry& entry);
// Recomputes every entry's name location from its name offset.
void FixNames(ResFile* lib);
// Gives the type's map room for entries entries (at least its count), in a block of its own:
// false without memory, the map then as it was.
[[nodiscard]] bool ResizeMap(TypeEntry* type, size_t entries);
// Releases the type's map unless it lies in the library's block of maps.
void ReleaseMap(TypeEntry* type);
