// Changing and saving a library: the writing half of the resource library.
//
// Every change is made in memory on the current library and reaches the disk only through
// SaveResFile, which writes the whole library to a temporary file beside it, flushes it, and
// renames it over the library. A failed save leaves the stored library as it was and the open
// library reading its old file.
//
// A save through a symbolic link writes the link's target and keeps the link. The new file is
// created exclusively beside the library under a name of its own (ResTempStem, then a unique
// part), worked on through the handle that created it, and gets the old file's owner, group,
// extended attributes, access ACL and exact mode before any data is written; where this user
// cannot give it the old owner or group the save is refused (NO_WRITE_ACCESS, the owner in
// ResSaveNotesOf), with nothing changed. The library gets a new file: other hard links to the
// old one keep the old bytes. Saves of one library are serialised by an advisory lock on the
// library file (on its directory while there is no file yet): a second save waits for the
// first; holding it, a save removes the temporary files of this library that earlier saves
// left and no one writes any more. On a file system without advisory locks the save goes on
// without one and says so in ResSaveNotesOf, and leaves every temporary file it did not make.
// Under the lock a save is refused, with the file left as it is, when it would undo another:
// RES_CHANGED when the library's file was renamed over or rewritten in place since the
// library was opened or last saved (another file, another size or modification time, or a
// header or map whose bytes differ from those read; a change of metadata alone is none),
// looked at again once the new file is on the disk, just before the rename; and for a library
// started by NewResFile FILE_EXHISTS when the file has been created meanwhile (two saves that
// create one file: exactly one succeeds). A program that takes no lock and rewrites the file
// after that last look loses its rewrite. NO_WRITE_ACCESS refuses a file this user may not
// write (the save would replace it by a file of the user's own); a new file is not affected.
// A save whose directory cannot be flushed after the rename returns WRITE_ERROR although the
// new library is in place and open (ResSaveNotesOf says so; ResHostError gives the reason).
// A save that the library could not open again is refused before the disk is touched:
// NO_TYPES_LEFT for more than kMaxOpenTypes types, NO_RESOURCES_LEFT for more than
// kMaxOpenResPerType resources in a type, STRING_TO_BIG for a name list or a preloaded
// resource of more than kMaxReadCount bytes, WRITE_ERROR for a file larger than
// kMaxLibrarySize, which the offsets cannot address. ResHostError gives the host's reason
// behind a failed host call.
//
// Data blocks: AddRes and SetResInfo keep the caller's block without copying or owning it (it
// must stay valid until the library is saved and closed or the data replaced); AttachRes hands
// the block, which must come from the memory service, to the library; ChangeResData copies
// the bytes, into the resource's block when the size is the same and otherwise into a new
// block of the library's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/support.h"
#include "reslib/format.h"

// What LoadResFile reads in one piece bounds what a library may hold.
inline constexpr size_t kMaxOpenTypes = kMaxReadCount / kTypeEntrySize;
inline constexpr size_t kMaxOpenResPerType = kMaxReadCount / kResEntrySize;
// The format's offsets are 32-bit: no saved file is larger.
inline constexpr uint64_t kMaxLibrarySize = 0xFFFFFFFFu;

// id -1 asks for the smallest free id >= 0 of the type.
[[nodiscard]] int16_t AddRes(const char* type, int16_t id, const char* name, uint8_t* data,
                             uint16_t size);
[[nodiscard]] int16_t DelRes(const char* type, int16_t id);
[[nodiscard]] int16_t ChangeResData(const char* type, int16_t id, const uint8_t* data,
                                    uint16_t size);
[[nodiscard]] int16_t MarkResChanged(const char* type, int16_t id);
[[nodiscard]] int16_t AttachRes(const char* type, int16_t id, uint8_t* data, uint16_t size);
// Takes id, size, data location and name from entry; its attributes and offsets are ignored.
// A new size without new data (a null location or the current one): a loaded resource whose
// data is in the file becomes not loaded (its block is dropped, released when the library's)
// and the next load or save reads the new size from its data offset; data added since the
// last save, which exists only in memory, moves into a block of the library's of the new size,
// cut or filled with zeros (NO_MEMORY, with nothing changed, when there is no such block).
[[nodiscard]] int16_t SetResInfo(const char* type, int16_t id, const ResEntry* entry);
// Where no two resources of the type share an id, in the library with the handle: gives each
// resource of the type, in map order, the id delta above its own (modulo 65536), as SetResInfo
// of its entry with that id would one resource after the other, so that a resource whose new
// id another one has at that moment keeps its own. Each resource renumbered is marked changed;
// names, sizes and data stay. 0; BAD_RES_REF without such a library, TYPE_NOT_FOUND without
// the type, ID_IN_USE, with nothing changed, where two of its resources share an id.
[[nodiscard]] int16_t ShiftResIds(int16_t handle, const char* type, uint16_t delta);
// Sets or clears the preload attribute that the next save writes.
[[nodiscard]] int16_t SetResPreload(const char* type, int16_t id, bool preload);
[[nodiscard]] int16_t SaveResFile(int16_t handle);
// What keeps a save from writing the library: LoadResFile could not read it back (more types
// or more resources in a type than it opens, a name list or a preloaded resource larger than
// one read), or the file would pass what the format's 32-bit offsets address. SaveResFile
// refuses such a library with the code; a tool words the reason from the rest.
struct ReopenProblem {
  enum class Kind : uint8_t { kNone, kTypes, kResourcesInType, kPreload, kNames, kFileSize };
  Kind kind = Kind::kNone;
  // 0, NO_TYPES_LEFT, NO_RESOURCES_LEFT, STRING_TO_BIG (names, preload) or WRITE_ERROR (file
  // size); BAD_RES_REF without a library of the handle.
  int16_t code = 0;
  uint32_t type = 0;    // kResourcesInType, kPreload: the type
  int16_t id = 0;       // kPreload: the resource
  uint64_t amount = 0;  // how many types or resources, or how many bytes
};
[[nodiscard]] ReopenProblem CheckReopenable(int16_t handle);
// The temporary file that the last save wrote, failed, and could not remove again, with the
// host's reason; an empty path when it left none. Every save clears it first. The save's own
// result stays the failure that stopped it.
struct ResTempLeft {
  std::string path;
  int hostError = 0;
};
[[nodiscard]] ResTempLeft ResTempLeftBehind();
// What the last save has to tell besides its result; every save clears it first.
struct ResSaveNotes {
  // Saved (or refused) without a lock: the file system has no advisory locks, so another
  // save at the same time was not kept out.
  bool unlocked = false;
  // WRITE_ERROR after the rename: the new library is in place (and open), but its directory's
  // flush failed, so the disk has not confirmed it; ResHostError tells why.
  bool notFlushed = false;
  // NO_WRITE_ACCESS because the new file could not be given the old one's owner or group:
  // the file's owner and group, by name.
  bool otherOwner = false;
  bool groupOnly = false;  // the owner could be given, the group not
  std::string owner;
  std::string group;
};
[[nodiscard]] ResSaveNotes ResSaveNotesOf();
// What ResSaveNotesOf tells of the last save of the library at path, in words, a sentence
// each, for the programs to print with the save's own report (on standard error for a save
// that succeeded); none when it tells nothing.
[[nodiscard]] std::vector<std::string> ResSaveNoteLines(const std::string& path);
// The name a save's temporary file begins with, for a library whose file name (the last part
// of its path, links not followed) is name: the whole name followed by ".&'!", and then a
// unique part of kUniquePartLength letters and digits. A name too long for that keeps its
// beginning and ends in "~" and eight hexadecimal digits of the whole name's digest instead.
[[nodiscard]] std::string ResTempStem(const std::string& name);
// Whether the file name is that of a temporary file of a save of the library named library
// (file names both).
[[nodiscard]] bool ResIsTempName(const std::string& name, const std::string& library);
