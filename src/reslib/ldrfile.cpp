#include "reslib/ldrfile.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "platform/support.h"
#include "reslib/fileio.h"
#include "reslib/libstate.h"
#include "reslib/rescodes.h"

namespace {

ResLibState g_resLib;

void CopyPath(ResFileHeader* header, const char* path) {
  // strncpy writes no terminator when path has 64 characters or more, hence the explicit zero; the
  // uncut path is in fullPath.
  std::strncpy(header->path, path, kMaxNameLength);
  header->path[kMaxNameLength] = '\0';
}

// Releases everything the library holds, including the record; the file stays open.
void ReleaseLib(ResFile* lib) {
  ResFileHeader& h = lib->header;
  WindowsDrop(lib);
  TypeIndexDrop(lib);
  OrdersDrop(lib);
  if (h.typeMap != nullptr) {
    for (uint16_t t = 0; t < h.numTypes; ++t) {
      TypeEntry& type = h.typeMap[t];
      if (type.map == nullptr) continue;
      for (uint16_t r = 0; r < type.count; ++r) {
        if (type.map[r].attributes & kResOwned) MemFree(type.map[r].data);
      }
      ReleaseMap(&type);
    }
    MemFree(h.typeMap);
  }
  MemFree(lib->maps);
  MemFree(h.nameList);
  MemFree(lib->fullPath);
  lib->~ResFile();
  MemFree(lib);
}

// A fresh record holding a copy of path, or null.
ResFile* NewRecord(const char* path) {
  void* raw = MemAlloc(sizeof(ResFile));
  if (raw == nullptr) return nullptr;
  ResFile* lib = new (raw) ResFile{};
  size_t length = std::strlen(path);
  lib->fullPath = static_cast<char*>(MemAlloc(length + 1));
  if (lib->fullPath == nullptr) {
    ReleaseLib(lib);
    return nullptr;
  }
  std::memcpy(lib->fullPath, path, length + 1);
  CopyPath(&lib->header, path);
  return lib;
}

// The record must not be in the list already; SetResFile unlinks it first.
void PushFront(ResFile* lib) {
  lib->previous = nullptr;
  lib->next = g_resLib.front;
  if (g_resLib.front != nullptr) g_resLib.front->previous = lib;
  g_resLib.front = lib;
  if (g_resLib.back == nullptr) g_resLib.back = lib;
  ++g_resLib.count;
}

// Puts lib at the front with the smallest free handle and returns that handle.
int16_t LinkAtFront(ResFile* lib) {
  // Handles start at 1 because CurResFile returns 0 when no library is open. With 1 and 3 in use,
  // the next one is 2.
  int16_t handle = 1;
  while (FindLib(handle) != nullptr) ++handle;
  lib->header.handle = static_cast<uint16_t>(handle);
  PushFront(lib);
  return handle;
}

// A missing neighbour means that lib stood at an end, so the list's front or back takes the link
// instead. The record stays alive, for ReleaseLib or for PushFront.
void Unlink(ResFile* lib) {
  (lib->previous ? lib->previous->next : g_resLib.front) = lib->next;
  (lib->next ? lib->next->previous : g_resLib.back) = lib->previous;
  lib->previous = lib->next = nullptr;
  --g_resLib.count;
}

// What an open keeps of the library: everything (LoadResFile), or nothing but its answer
// (CheckResFile). Both make the same calls of the host and the same checks in the same order;
// only the memory they take differs.
enum class OpenMode { Keep, Check };

// Takes one block for the maps of every type of the library's decoded type map, when the maps
// can all be read: each lies within the file as stamped and within one read, and together they
// take no more than the file, so that the block is never larger than a few times the file.
// Otherwise each map is given a block of its own as it is read, and a map that cannot be read
// fails as it would have. 0 or NO_MEMORY.
int16_t AllocateMaps(ResFile* lib) {
  const ResFileHeader& h = lib->header;
  size_t entries = 0;
  uint64_t bytes = 0;
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    const TypeEntry& type = h.typeMap[t];
    const size_t mapBytes = size_t{type.count} * kResEntrySize;
    bytes += mapBytes;
    if (mapBytes > kMaxReadCount || type.mapOffset + uint64_t{mapBytes} > lib->stamp.size ||
        bytes > lib->stamp.size)
      return 0;
    entries += type.count;
  }
  if (entries == 0) return 0;
  lib->maps = static_cast<ResEntry*>(MemAlloc(entries * sizeof(ResEntry)));
  return lib->maps != nullptr ? 0 : NO_MEMORY;
}

// Reads the maps, the preloaded data and the name list of a library whose header is read.
int16_t ReadMaps(ResFile* lib, OpenMode mode) {
  const bool keep = mode == OpenMode::Keep;
  ResFileHeader& h = lib->header;
  uint8_t* const spare = g_resLib.spare;  // what the read windows do not hold
  // When nothing is kept, the type map's bytes are copied here, and after them a map's while
  // its preloaded data is read (which may replace the window that held it).
  uint8_t* const copies = g_resLib.copies;
  uint8_t* const typeCopy = copies;

  const size_t typeBytes = size_t{h.numTypes} * kTypeEntrySize;
  if (keep) {
    h.typeMap = static_cast<TypeEntry*>(MemAlloc(h.numTypes * sizeof(TypeEntry)));
    if (h.typeMap == nullptr) {
      h.numTypes = 0;  // nothing to release
      return NO_MEMORY;
    }
    for (uint16_t t = 0; t < h.numTypes; ++t) new (&h.typeMap[t]) TypeEntry{};
  }
  const uint8_t* raw = nullptr;
  if (int16_t rc = LibView(lib, h.typeMapOffset, typeBytes, spare, &raw)) return rc;
  if (WordSum(raw, typeBytes) != h.typeMapChecksum) return FILE_DAMAGED;
  if (keep) {
    ShapeAdd(&lib->shape.types, raw, typeBytes);
    for (uint16_t t = 0; t < h.numTypes; ++t)
      DecodeTypeEntry(raw + t * kTypeEntrySize, &h.typeMap[t]);
  } else {
    std::memcpy(typeCopy, raw, typeBytes);  // one read's worth at most: the view succeeded
  }
  if (keep) {
    if (int16_t rc = AllocateMaps(lib)) return rc;
  }

  size_t placed = 0;  // entries of the block of maps given to the types so far
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    TypeEntry checked;
    if (!keep) DecodeTypeEntry(typeCopy + t * kTypeEntrySize, &checked);
    TypeEntry& type = keep ? h.typeMap[t] : checked;
    ResEntry* map = nullptr;
    if (keep && lib->maps != nullptr) {
      map = lib->maps + placed;
      placed += type.count;
    } else if (keep) {
      map = static_cast<ResEntry*>(MemAlloc(type.count * sizeof(ResEntry)));
      if (map == nullptr) return NO_MEMORY;
    }
    // The map is the type's only once its entries are decoded: until then what is released
    // must not look at them.
    const size_t mapBytes = size_t{type.count} * kResEntrySize;
    int16_t rc = LibView(lib, type.mapOffset, mapBytes, spare, &raw);
    if (rc == 0 && WordSum(raw, mapBytes) != type.checksum) rc = FILE_DAMAGED;
    if (rc != 0) {
      if (lib->maps == nullptr) MemFree(map);
      return rc;
    }
    if (!keep) {
      // The preloaded data is read as it would be loaded, and looked at no further.
      uint8_t* const mapCopy = copies + typeBytes;
      std::memcpy(mapCopy, raw, mapBytes);
      for (uint16_t r = 0; r < type.count; ++r) {
        const uint8_t* entry = mapCopy + r * kResEntrySize;
        if (!(GetU16(entry + kResEntryAttributes) & kResPreload)) continue;
        const uint8_t* data = nullptr;
        if (int16_t read = LibView(lib, GetU32(entry + kResEntryDataOffset),
                                   GetU16(entry + kResEntrySizeField), spare, &data))
          return read;
      }
      continue;
    }
    ShapeAdd(&lib->shape.maps, raw, mapBytes);
    DecodeResEntries(raw, type.count, map);
    type.map = map;
    type.sharedMap = lib->maps != nullptr;
    for (uint16_t r = 0; r < type.count; ++r) {
      ResEntry& e = map[r];
      e.attributes &= kResPreload;
      if (!(e.attributes & kResPreload)) continue;
      uint8_t* block = static_cast<uint8_t*>(MemAlloc(e.size));
      if (block == nullptr) return NO_MEMORY;
      if (int16_t read = LibReadAt(lib, e.dataOffset, block, e.size)) {
        MemFree(block);
        return read;
      }
      e.data = block;
      e.attributes |= kResLoaded | kResOwned;
    }
  }

  if (h.nameListSize != 0) {
    // The last read of a check: what it reads is looked at no further, and the window the
    // next read would replace takes what is not read into a window.
    if (!keep) {
      uint8_t* const next = g_resLib.windowBytes[1 - g_resLib.lastWindow];
      return LibView(lib, h.nameListOffset, h.nameListSize, next, &raw);
    }
    h.nameList = static_cast<char*>(MemAlloc(size_t{h.nameListSize} + 1));
    if (h.nameList == nullptr) return NO_MEMORY;
    if (int16_t rc = LibReadAt(lib, h.nameListOffset, h.nameList, h.nameListSize)) return rc;
    ShapeAdd(&lib->shape.names, h.nameList, h.nameListSize);
    h.nameList[h.nameListSize] = '\0';
    FixNames(lib);
  }
  return 0;
}

// Takes the stamp of the library's file fh, opened from path, reads its header into lib, a
// fresh record, and the rest as ReadMaps does: 0 or the failure that ends the open.
int16_t ReadLibrary(ResFile* lib, int fh, const char* path, OpenMode mode) {
  uint8_t raw[kHeaderSize];
  uint16_t got = 0;
  // The stamp comes first: a change while the rest is read shows at the next load or save.
  if (int error = FileGetStamp(fh, &lib->stamp)) return HostFailure(READ_ERROR, error);
  if (int error = FileRead(fh, raw, kHeaderSize, &got); error != 0 || got != kHeaderSize)
    return HostFailure(READ_ERROR, error);
  if (int16_t rc = CheckHeaderBytes(raw)) return rc;
  if (mode == OpenMode::Keep) ShapeAdd(&lib->shape.header, raw, kHeaderSize);
  DecodeHeader(raw, &lib->header);
  lib->header.flags = 0;  // changed and read-only are states of memory, not of the file
  CopyPath(&lib->header, path);
  lib->header.fileHandle = fh;
  if (lib->header.numTypes == 0) {
    lib->header.nameListSize = 0;  // without types no name list is read
    return 0;
  }
  return ReadMaps(lib, mode);
}

// Reads the entry's data from the library's file into a block of the library's, which the entry
// then holds: 0, NO_MEMORY or READ_ERROR. The caller has looked at the file's stamp.
int16_t LoadEntry(ResFile* lib, ResEntry* e) {
  auto* block = static_cast<uint8_t*>(MemAlloc(e->size));
  if (block == nullptr) return NO_MEMORY;
  if (int16_t rc = LibReadAt(lib, e->dataOffset, block, e->size)) {
    MemFree(block);
    return rc;
  }
  // The entry changes only after the whole read succeeded; after a failure it is still unloaded
  // and can be tried again.
  e->data = block;
  e->attributes |= kResLoaded | kResOwned;
  return 0;
}

}  // namespace

ResLibState& ResLib() {
  return g_resLib;
}

namespace {

// Whether two stamps are of the same file with the same bytes as far as a stamp shows: the
// change time is left out, which moves with the file's metadata alone (its mode, owner, a new
// link) and with nothing the library reads.
bool SameContent(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

// Whether the header and the maps in the library's file are the bytes the library read (or
// wrote).
int16_t CompareShape(const ResFile* lib) {
  FileShape now;
  int error = 0;
  if (int16_t rc = ReadShape(lib->header.fileHandle, lib->stamp.size, &now, &error))
    return HostFailure(rc, error);
  return now == lib->shape ? 0 : RES_CHANGED;
}

}  // namespace

int16_t CheckUnchanged(ResFile* lib, int16_t failure) {
  FileStamp now;
  if (int error = FileGetStamp(lib->header.fileHandle, &now)) return HostFailure(failure, error);
  if (!SameContent(now, lib->stamp)) return RES_CHANGED;
  if (now == lib->stamp) return 0;
  // Only the change time moved: a change of metadata, or a rewrite that put the modification
  // time back, which the header and the maps show where it matters.
  if (int16_t rc = CompareShape(lib)) return rc;
  lib->stamp = now;
  return 0;
}

int16_t CheckShapeUnchanged(ResFile* lib, int16_t failure) {
  FileStamp now;
  if (int error = FileGetStamp(lib->header.fileHandle, &now)) return HostFailure(failure, error);
  if (!SameContent(now, lib->stamp)) return RES_CHANGED;
  if (int16_t rc = CompareShape(lib)) return rc;
  lib->stamp = now;
  return 0;
}

// LinkAtFront gives out no 0, so 0 finds nothing.
ResFile* FindLib(int16_t handle) {
  for (ResFile* lib = g_resLib.front; lib != nullptr; lib = lib->next) {
    if (lib->header.handle == static_cast<uint16_t>(handle)) return lib;
  }
  return nullptr;
}

namespace {

// LibView of bytes no window holds: read into a window, or as asked.
[[gnu::noinline]] int16_t ViewRead(ResFile* lib, uint32_t position, size_t size, uint8_t* spare,
                                   const uint8_t** bytes) {
  // What does not fit a window well, or lies beyond the file as stamped, is read as asked.
  const int fh = lib->header.fileHandle;
  if (size > kMaxReadCount / 2 || uint64_t{position} + size > lib->stamp.size) {
    for (int i = 0; i < 2; ++i) {
      if (spare == g_resLib.windowBytes[i]) g_resLib.windows[i].lib = nullptr;  // overwritten
    }
    return ReadAt(fh, position, spare, size, &g_resLib.hostError);
  }
  const int i = 1 - g_resLib.lastWindow;
  ReadWindow& w = g_resLib.windows[i];
  w.lib = nullptr;
  const auto want =
      static_cast<uint16_t>(std::min<uint64_t>(kMaxReadCount, lib->stamp.size - position));
  uint16_t got = 0;
  uint8_t* const into = g_resLib.windowBytes[i];
  if (int error = FileReadAt(fh, position, into, want, &got); error != 0 || got != want) {
    g_resLib.hostError = error;
    return READ_ERROR;
  }
  w.lib = lib;
  w.stamp = lib->stamp;
  w.start = position;
  w.size = want;
  g_resLib.lastWindow = i;
  *bytes = into;
  return 0;
}

}  // namespace

int16_t LibView(ResFile* lib, uint32_t position, size_t size, uint8_t* spare,
                const uint8_t** bytes) {
  g_resLib.hostError = 0;
  *bytes = spare;
  if (size > kMaxReadCount) return READ_ERROR;
  if (size == 0) return 0;
  const uint64_t end = uint64_t{position} + size;
  for (int i = 0; i < 2; ++i) {
    const ReadWindow& w = g_resLib.windows[i];
    if (w.lib == lib && position >= w.start && end <= uint64_t{w.start} + w.size &&
        w.stamp == lib->stamp) {
      *bytes = g_resLib.windowBytes[i] + (position - w.start);
      g_resLib.lastWindow = i;
      return 0;
    }
  }
  return ViewRead(lib, position, size, spare, bytes);
}

int16_t LibReadAt(ResFile* lib, uint32_t position, void* buffer, size_t size) {
  auto* into = static_cast<uint8_t*>(buffer);
  const uint8_t* bytes = nullptr;
  const int16_t rc = LibView(lib, position, size, into, &bytes);
  if (rc == 0 && bytes != into) std::memcpy(into, bytes, size);
  return rc;
}

// Later reads of lib go to the file again.
void WindowsDrop(const ResFile* lib) {
  for (ReadWindow& w : g_resLib.windows) {
    if (w.lib == lib) w.lib = nullptr;
  }
}

// The offset comes from the file, so it is checked against the list's size. The zero that ReadMaps
// puts behind the list ends a name that starts as late as its last byte.
const char* EntryName(const ResFile* lib, const ResEntry& entry) {
  const ResFileHeader& h = lib->header;
  if (entry.nameOffset == kNoName || h.nameList == nullptr || entry.nameOffset >= h.nameListSize) {
    return nullptr;
  }
  return h.nameList + entry.nameOffset;
}

void FixNames(ResFile* lib) {
  ResFileHeader& h = lib->header;
  // As EntryName finds each: an offset inside the list names the text there, and no name's
  // offset (0xFFFF) is ever inside it.
  const char* const list = h.nameList;
  const uint16_t size = list != nullptr ? h.nameListSize : 0;
  static_assert(kNoName == UINT16_MAX);
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    TypeEntry& type = h.typeMap[t];
    if (type.map == nullptr) continue;
    for (uint16_t r = 0; r < type.count; ++r) {
      ResEntry& e = type.map[r];
      e.name = e.nameOffset < size ? list + e.nameOffset : nullptr;
    }
  }
}

bool ResizeMap(TypeEntry* type, size_t entries) {
  if (!type->sharedMap) {
    void* grown = MemResize(type->map, entries * sizeof(ResEntry));
    if (grown == nullptr) return false;
    type->map = static_cast<ResEntry*>(grown);
    return true;
  }
  auto* own = static_cast<ResEntry*>(MemAlloc(entries * sizeof(ResEntry)));
  if (own == nullptr) return false;
  std::memcpy(static_cast<void*>(own), type->map, size_t{type->count} * sizeof(ResEntry));
  type->map = own;
  type->sharedMap = false;
  return true;
}

void ReleaseMap(TypeEntry* type) {
  if (!type->sharedMap) MemFree(type->map);
  type->map = nullptr;
  type->sharedMap = false;
}

int16_t LoadResFile(const char* path) {
  g_resLib.hostError = 0;
  int fh = -1;
  if (int error = FileOpen(path, kOpenRead, &fh)) return HostFailure(BAD_PATH, error);
  ResFile* lib = NewRecord(path);
  if (lib == nullptr) {
    (void)FileClose(fh);
    return NO_MEMORY;
  }
  if (int16_t rc = ReadLibrary(lib, fh, path, OpenMode::Keep)) {
    ReleaseLib(lib);
    (void)FileClose(fh);  // the failure that ended the open is the one reported
    return rc;
  }
  return LinkAtFront(lib);
}

int16_t CheckResFile(const char* path) {
  g_resLib.hostError = 0;
  int fh = -1;
  if (int error = FileOpen(path, kOpenRead, &fh)) return HostFailure(BAD_PATH, error);
  ResFile lib;  // never linked: nothing of it outlives the call
  const int16_t rc = ReadLibrary(&lib, fh, path, OpenMode::Check);
  WindowsDrop(&lib);
  (void)FileClose(fh);  // as for LoadResFile, the answer is the open's
  return rc;
}

int16_t NewResFile(const char* path) {
  g_resLib.hostError = 0;
  int fh = -1;
  // Opened only to learn whether the path is taken. Nothing is created on disk here: the new
  // library lives in memory, with -1 as its file handle.
  const int opened = FileOpen(path, kOpenRead, &fh);
  if (opened == 0) (void)FileClose(fh);
  // What is there but no regular file (a FIFO, a device) exists all the same.
  if (opened == 0 || FileKindName(opened) != nullptr) return FILE_EXHISTS;
  ResFile* lib = NewRecord(path);
  if (lib == nullptr) return NO_MEMORY;
  ResFileHeader& h = lib->header;
  std::memcpy(h.signature, kSignature, kSignatureSize);
  h.format = kFormatWord;
  h.flags = kFileChanged;
  h.fileHandle = -1;
  return LinkAtFront(lib);
}

// Nothing is saved here, so changes held only in memory are lost, and pointers to data the library
// owned become invalid. The library is gone even when closing the file fails, and its handle may
// be given out again.
int16_t CloseResFile(int16_t handle) {
  g_resLib.hostError = 0;
  ResFile* lib = FindLib(handle);
  if (lib == nullptr) return BAD_RES_REF;
  Unlink(lib);
  // Taken out now, because ReleaseLib frees the record that holds it.
  int fh = lib->header.fileHandle;
  ReleaseLib(lib);
  if (fh == -1) return 0;
  if (int error = FileClose(fh)) return HostFailure(WRITE_ERROR, error);
  return 0;
}

// Moving the library to the front makes it the current one and also changes the search order: from
// 3, 2, 1, selecting 1 gives 1, 3, 2.
int16_t SetResFile(int16_t handle) {
  ResFile* lib = FindLib(handle);
  if (lib == nullptr) return BAD_RES_REF;
  Unlink(lib);
  PushFront(lib);
  return 0;
}

int16_t CurResFile() {
  return g_resLib.front ? static_cast<int16_t>(g_resLib.front->header.handle) : 0;
}

// The pointer is the library's own and lasts until the library is closed.
const char* ResFilePath(int16_t handle) {
  const ResFile* lib = FindLib(handle);
  return lib != nullptr ? lib->fullPath : nullptr;
}

uint8_t* LoadRes(const char* type, int16_t id, uint8_t* buffer) {
  SetResError(0);
  if (g_resLib.front == nullptr) {
    SetResError(NO_RES_FILE);
    return nullptr;
  }
  uint32_t code = StrToType(type);
  for (ResFile* lib = g_resLib.front; lib != nullptr; lib = lib->next) {
    TypeEntry* t = FindType(lib, code);
    ResEntry* e = t ? FindResId(lib, t, id) : nullptr;
    if (e == nullptr) continue;
    if (e->attributes & kResLoaded) return e->data;
    if (lib->header.fileHandle == -1) {
      SetResError(RES_NOT_FOUND);
      return nullptr;
    }
    // Offsets of the file as it was opened are no use in a file rewritten since.
    if (int16_t rc = CheckUnchanged(lib, READ_ERROR)) {
      SetResError(rc);
      return nullptr;
    }
    if (buffer == nullptr) {
      if (int16_t rc = LoadEntry(lib, e)) {
        SetResError(rc);
        return nullptr;
      }
      return e->data;
    }
    if (int16_t rc = LibReadAt(lib, e->dataOffset, buffer, e->size)) {
      SetResError(rc);
      return nullptr;
    }
    return buffer;
  }
  SetResError(RES_NOT_FOUND);
  return nullptr;
}

int16_t LoadTypeRes(int16_t handle, const char* type, uint16_t* loaded) {
  SetResError(0);
  *loaded = 0;
  ResFile* lib = FindLib(handle);
  if (lib == nullptr) return SetResError(BAD_RES_REF);
  TypeEntry* t = FindType(lib, StrToType(type));
  if (t == nullptr) return SetResError(TYPE_NOT_FOUND);
  // A LoadRes of an entry's id reaches the entry when no earlier one has that id; ids that rise
  // in map order, as a saved library holds them, are all different and need no lookup.
  bool rising = true;
  for (uint16_t r = 1; rising && r < t->count; ++r) rising = t->map[r - 1].id < t->map[r].id;
  bool looked = false;
  for (uint16_t r = 0; r < t->count; ++r) {
    ResEntry* e = &t->map[r];
    if ((e->attributes & kResLoaded) || (!rising && FindResId(lib, t, e->id) != e)) continue;
    if (lib->header.fileHandle == -1) return SetResError(RES_NOT_FOUND);
    if (!looked) {
      if (int16_t rc = CheckUnchanged(lib, READ_ERROR)) return SetResError(rc);
      looked = true;
    }
    if (int16_t rc = LoadEntry(lib, e)) return SetResError(rc);
    ++*loaded;
  }
  return 0;
}

// Leaves the entry's state alone and does not compare the file's stamp; a caller that needs this
// calls CheckUnchanged first.
int16_t ReadEntryData(ResFile* lib, const ResEntry& entry, uint8_t* buffer) {
  if (lib->header.fileHandle == -1) return READ_ERROR;
  return LibReadAt(lib, entry.dataOffset, buffer, entry.size);
}

void UnloadRes(const char* type, int16_t id) {
  SetResError(0);
  if (g_resLib.front == nullptr) {
    SetResError(NO_RES_FILE);
    return;
  }
  uint32_t code = StrToType(type);
  for (ResFile* lib = g_resLib.front; lib != nullptr; lib = lib->next) {
    TypeEntry* t = FindType(lib, code);
    ResEntry* e = t ? FindResId(lib, t, id) : nullptr;
    if (e == nullptr || !(e->attributes & kResLoaded)) continue;
    if (e->attributes & kResOwned) MemFree(e->data);
    e->attributes &= static_cast<uint16_t>(~(kResLoaded | kResOwned));
    e->data = nullptr;
    return;
  }
  SetResError(RES_NOT_FOUND);
}

uint8_t* DetachRes(const char* type, int16_t id) {
  SetResError(0);
  ResFile* lib = g_resLib.front;
  if (lib == nullptr) {
    SetResError(NO_RES_FILE);
    return nullptr;
  }
  TypeEntry* t = FindType(lib, StrToType(type));
  if (t == nullptr) {
    SetResError(TYPE_NOT_FOUND);
    return nullptr;
  }
  ResEntry* e = FindResId(lib, t, id);
  if (e == nullptr) {
    SetResError(RES_NOT_FOUND);
    return nullptr;
  }
  if (!(e->attributes & kResLoaded)) {
    SetResError(NOT_LOADED);
    return nullptr;
  }
  uint8_t* data = e->data;
  e->attributes &= static_cast<uint16_t>(~(kResLoaded | kResOwned));
  e->data = nullptr;
  return data;
}

int16_t GetResInfo(const char* type, int16_t id, ResEntry* entry) {
  SetResError(0);
  ResFile* lib = g_resLib.front;
  if (lib == nullptr) return NO_RES_FILE;
  TypeEntry* t = FindType(lib, StrToType(type));
  if (t == nullptr) return TYPE_NOT_FOUND;
  ResEntry* e = FindResId(lib, t, id);
  if (e == nullptr) return RES_NOT_FOUND;
  *entry = *e;
  entry->name = nullptr;
  if (const char* name = EntryName(lib, *e)) {
    std::strncpy(g_resLib.nameBuffer, name, kMaxNameLength);
    g_resLib.nameBuffer[kMaxNameLength] = '\0';
    entry->name = g_resLib.nameBuffer;
  }
  return 0;
}

int16_t CountTypes(int16_t handle) {
  SetResError(0);
  ResFile* lib = FindLib(handle);
  if (lib == nullptr) return BAD_RES_REF;
  return static_cast<int16_t>(lib->header.numTypes);
}

int16_t CountRes(int16_t handle, const char* type) {
  SetResError(0);
  ResFile* lib = FindLib(handle);
  if (lib == nullptr) return BAD_RES_REF;
  TypeEntry* t = FindType(lib, StrToType(type));
  if (t == nullptr) return TYPE_NOT_FOUND;
  return static_cast<int16_t>(t->count);
}

int16_t IterateTypes(int16_t handle, const TypeCallback& callback) {
  ResFile* lib = FindLib(handle);
  if (lib == nullptr) return BAD_RES_REF;
  if (lib->header.flags & kFileReadOnly) return BAD_ACCESS;
  for (uint16_t t = 0; t < lib->header.numTypes; ++t) {
    // The callback gets a copy, so it cannot change the entry itself, though the copy's map
    // pointer leads to the live map. It must not close the library, which is used again after it
    // returns.
    TypeEntry copy = lib->header.typeMap[t];
    // An answer other than 1 ends the walk early, and the result is still 0.
    if (callback(copy, *lib) != 1) break;
  }
  return 0;
}

int16_t IterateRes(int16_t handle, const char* type, const ResCallback& callback) {
  ResFile* lib = FindLib(handle);
  if (lib == nullptr) return BAD_RES_REF;
  uint32_t code = StrToType(type);
  TypeEntry* t = FindType(lib, code);
  if (t == nullptr) return TYPE_NOT_FOUND;
  // Taken once, so entries that callbacks append are not visited; the test against t->count below
  // covers a map that has become shorter.
  uint16_t count = t->count;
  for (uint16_t r = 0; r < count; ++r) {
    // The map may move while callbacks change other entries; look the type up again.
    t = FindType(lib, code);
    if (t == nullptr || r >= t->count) break;
    ResEntry copy = t->map[r];
    if (callback(copy, *lib) != 1) break;
  }
  return 0;
}

const char* TypeToStr(uint32_t type) {
  const TypeText text(type);
  std::memcpy(g_resLib.typeBuffer, text.chars, sizeof text.chars);
  return g_resLib.typeBuffer;
}

int16_t ResError() {
  return g_resLib.lastError;
}

// Also 0 after a read served from a window, since LibReadAt clears the number first.
int ResHostError() {
  return g_resLib.hostError;
}

void ResetResLib() {
  // Each close takes the front library off the list, so the loop ends even when closing a file
  // fails.
  while (g_resLib.front != nullptr) {
    (void)CloseResFile(static_cast<int16_t>(g_resLib.front->header.handle));
  }
  g_resLib = ResLibState{};
}
