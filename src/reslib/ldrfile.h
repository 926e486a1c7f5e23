// Opening, loading and releasing resources: the reading half of the resource library.
//
// Open libraries form a list whose front is the current library. Operations addressed by
// handle find their library in the list; GetResInfo and DetachRes look only at the current
// library; LoadRes and UnloadRes search every library from the front. Data is read lazily:
// opening reads the header, the maps, the name list and the resources marked for preloading;
// everything else is read on first use and kept until unloaded, detached or closed.
//
// Operations return 0, a count or a handle, or a negative code of rescodes.h; the ones that
// return data return null and leave the code in the last-error value read by ResError.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/support.h"
#include "reslib/format.h"
#include "reslib/shape.h"

struct IdOrder;

// An open library: its header record, the full path it was opened under, the stamp of its file
// when it was opened or last saved, what finds its types and ids, and its place in the list of
// open libraries.
struct ResFile {
  ResFileHeader header;
  char* fullPath = nullptr;
  FileStamp stamp;
  FileShape shape;                // of the file as it was opened or last saved (reslib/shape.h)
  uint16_t* typeIndex = nullptr;  // memory: type-map positions sorted by code, or null (lookup.h)
  int32_t lastType = -1;          // the place FindType found last, or -1 (lookup.h)
  IdOrder* orders = nullptr;      // memory: each type's lookup order, or null (lookup.h)
  // memory: the maps as the open decoded them, one after the other in one block, or null. A map
  // in it (TypeEntry::sharedMap) is never resized or released by itself: ResizeMap moves it to a
  // block of its own first, and the block is released with the library.
  ResEntry* maps = nullptr;
  ResFile* previous = nullptr;
  ResFile* next = nullptr;
};

// BAD_PATH when the path does not open, also at once when it names no regular file (a FIFO,
// a device, a socket, a directory); ResHostError then tells why (FileKindName, HostErrorText).
// The file's stamp is taken when it is opened (READ_ERROR when it cannot be).
[[nodiscard]] int16_t LoadResFile(const char* path);
// Whether the library at path opens: the same steps, checks and calls of the host as
// LoadResFile, with its result (0 where it gives a handle) and its ResHostError, but nothing is
// kept: no library is left open, no map decoded, no data loaded, and no memory is taken, so
// that a want of memory LoadResFile would meet (NO_MEMORY) is never met here.
[[nodiscard]] int16_t CheckResFile(const char* path);
// A new, empty library that the first save creates; FILE_EXHISTS when path already opens or
// names something that is no regular file.
[[nodiscard]] int16_t NewResFile(const char* path);
// The library is closed and released whatever happens; WRITE_ERROR when the host reports a
// failure closing its file (ResHostError tells why).
[[nodiscard]] int16_t CloseResFile(int16_t handle);
[[nodiscard]] int16_t SetResFile(int16_t handle);
// The handle of the current library, or 0 when none is open.
[[nodiscard]] int16_t CurResFile();
// The full path the library with the handle was opened under, or null for no open library.
[[nodiscard]] const char* ResFilePath(int16_t handle);

// With a null buffer the library reads the data into memory it owns and keeps it loaded; a
// caller buffer (large enough for the data) is filled and not recorded. Null on failure. Every
// read from the file first looks at the file (one stat): a library whose file another program
// rewrote in place since it was opened is not read from the old offsets, the load fails with
// RES_CHANGED (READ_ERROR when the file's state cannot be had).
[[nodiscard]] uint8_t* LoadRes(const char* type, int16_t id, uint8_t* buffer);
// Loads every resource of the type in the library with the handle that is not loaded yet, in map
// order, into memory the library owns, as LoadRes of each one's id would if the library came
// first: a resource whose id an earlier resource of the type has is left as it is (LoadRes
// reaches the earlier one). The file is looked at (one stat) once, before the first read, with
// LoadRes's results (RES_CHANGED, READ_ERROR). 0, or the code of the first load that failed
// (also in ResError): the resources before it stay loaded, it and those after it are left as
// they were. *loaded counts the resources this call loaded. BAD_RES_REF without such a
// library, TYPE_NOT_FOUND without the type, RES_NOT_FOUND for a library without a file yet.
[[nodiscard]] int16_t LoadTypeRes(int16_t handle, const char* type, uint16_t* loaded);
void UnloadRes(const char* type, int16_t id);
// Reads one entry's data from its library's file (entry.size bytes, at most 30000, at its data
// offset) into buffer, as LoadRes reads it, but records nothing and does not look at the file's
// stamp: for a caller that walks the maps itself. 0, or READ_ERROR (ResHostError tells why).
[[nodiscard]] int16_t ReadEntryData(ResFile* lib, const ResEntry& entry, uint8_t* buffer);
// Hands a loaded resource's data to the caller, who owns it from then on; the entry becomes
// not loaded. Null on failure, with the code (NO_RES_FILE, TYPE_NOT_FOUND, RES_NOT_FOUND or
// NOT_LOADED) in ResError; a loaded resource without data also gives null, with ResError 0.
[[nodiscard]] uint8_t* DetachRes(const char* type, int16_t id);
// Copies the current library's entry. A name is copied into a library buffer that the next
// call overwrites; entry->name points there (null without a name).
[[nodiscard]] int16_t GetResInfo(const char* type, int16_t id, ResEntry* entry);
[[nodiscard]] int16_t CountTypes(int16_t handle);
[[nodiscard]] int16_t CountRes(int16_t handle, const char* type);

// Iteration callbacks get a copy of the entry and the library; 1 continues, anything else
// ends the iteration (which still returns 0). A callback may load, detach, attach and unload
// data, but must not add or delete resources in the library being iterated.
using TypeCallback = std::function<int16_t(const TypeEntry&, ResFile&)>;
using ResCallback = std::function<int16_t(const ResEntry&, ResFile&)>;
[[nodiscard]] int16_t IterateTypes(int16_t handle, const TypeCallback& callback);
[[nodiscard]] int16_t IterateRes(int16_t handle, const char* type, const ResCallback& callback);

// The four characters of a type code, low byte first, as a value of the caller's.
struct TypeText {
  explicit TypeText(uint32_t type) {
    for (size_t i = 0; i < kMaxTypeLength; ++i) chars[i] = static_cast<char>(type >> (8 * i));
  }
  // Up to the first zero byte, as TypeToStr gives it.
  [[nodiscard]] const char* c_str() const { return chars; }
  // All four characters, zero bytes included.
  [[nodiscard]] std::string str() const { return std::string(chars, kMaxTypeLength); }

  char chars[kMaxTypeLength + 1] = {};
};
// The same text in a library buffer that the next call overwrites.
[[nodiscard]] const char* TypeToStr(uint32_t type);
[[nodiscard]] int16_t ResError();
// The host's error number behind the last failed file call of an operation (for a message
// that gives the host's reason), or 0 when the last failure had none. LoadResFile,
// NewResFile, CloseResFile and every operation that clears ResError clear it first.
[[nodiscard]] int ResHostError();

// Closes every open library and clears the library's state, for tests.
void ResetResLib();
