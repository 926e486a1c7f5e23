// Writing a library: the whole file through a temporary file renamed over the library.
#include "reslib/saveresf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/support.h"
#include "reslib/libstate.h"
#include "reslib/rescodes.h"

namespace {

inline constexpr char kTempExtension[] = ".&'!";
inline constexpr size_t kLargestCopyBuffer = 16384;
inline constexpr size_t kSmallestCopyBuffer = 2048;
inline constexpr size_t kFixedCopyBuffer = 256;

// Output is gathered and written in pieces that end at multiples of this size in the file, so
// that the host writes large, aligned pieces whatever the sizes of the resources.
inline constexpr uint32_t kOutputPiece = 1u << 20;
// Bytes that do not stay put until the gathered output is written (entries, the header, the
// copy buffer's contents) are kept meanwhile in a staging block of this size.
inline constexpr size_t kStagingSize = 32768;
// The most pieces one gathered write takes.
inline constexpr int kMaxPieces = 256;

// The last part of path.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The open temporary file of a save, the copy buffer and the output being gathered.
struct SaveJob {
  ResFile* lib = nullptr;
  int dir = -1;          // the library's directory
  std::string name;      // the library's file name in it
  std::string tempName;  // the temporary file's, once created
  int out = -1;
  bool created = false;  // the temporary file is this save's own
  FileShape shape;       // of the new file, as written
  uint32_t position = 0;
  uint8_t* buffer = nullptr;
  size_t bufferSize = 0;
  bool bufferOwned = false;
  uint8_t* staging = nullptr;  // null: every write goes straight to the file
  size_t stagingSize = 0;
  FilePiece pieces[kMaxPieces] = {};  // the output gathered, in file order
  int pieceCount = 0;
  uint32_t gathered = 0;   // its size
  bool kernelCopy = true;  // old data is copied inside the host until it says it cannot
  uint32_t copyFrom = 0;   // old data waiting to be copied: its offset in the old file
  uint32_t copySize = 0;   // and its size
};

int16_t WriteOut(int out, const uint8_t* p, size_t size) {
  while (size > 0) {
    uint16_t piece = static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size);
    uint16_t written = 0;
    int error = FileWrite(out, p, piece, &written);
    if (error != 0 || written != piece) return HostFailure(WRITE_ERROR, error);
    p += piece;
    size -= piece;
  }
  return 0;
}

// Writes the output gathered so far.
int16_t Flush(SaveJob& job) {
  if (job.pieceCount == 0) return 0;
  uint32_t written = 0;
  const int error = FileWritePieces(job.out, job.pieces, job.pieceCount, &written);
  const bool ok = error == 0 && written == job.gathered;
  job.pieceCount = 0;
  job.gathered = 0;
  job.stagingSize = 0;
  return ok ? 0 : HostFailure(WRITE_ERROR, error);
}

// Adds size bytes to the output gathered. Bytes that are not stable (they change before the
// save ends) are copied to the staging block first; size is at most kStagingSize then.
int16_t Gather(SaveJob& job, const uint8_t* p, uint32_t size, bool stable) {
  if (!stable) {
    if (job.stagingSize + size > kStagingSize) {
      if (int16_t rc = Flush(job)) return rc;
    }
    std::memcpy(job.staging + job.stagingSize, p, size);
    p = job.staging + job.stagingSize;
    job.stagingSize += size;
  }
  job.pieces[job.pieceCount++] = {p, size};
  job.gathered += size;
  return job.pieceCount == kMaxPieces ? Flush(job) : 0;
}

int16_t FlushCopy(SaveJob& job);

// Writes size bytes after everything before them. Stable bytes stay as they are until the save
// ends (a resource's data, the name list), so they are written from where they are.
int16_t Write(SaveJob& job, const void* bytes, size_t size, bool stable = false) {
  if (int16_t rc = FlushCopy(job)) return rc;
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t at = job.position;
  job.position += static_cast<uint32_t>(size);
  if (job.staging == nullptr) return WriteOut(job.out, p, size);
  while (size > 0) {
    size_t n = std::min<size_t>(kOutputPiece - at % kOutputPiece, size);
    if (!stable) n = std::min(n, kStagingSize);
    if (int16_t rc = Gather(job, p, static_cast<uint32_t>(n), stable)) return rc;
    at += static_cast<uint32_t>(n);
    if (at % kOutputPiece == 0) {
      if (int16_t rc = Flush(job)) return rc;
    }
    p += n;
    size -= n;
  }
  return 0;
}

// Copies size bytes at offset of the library's file to the temporary file through the copy
// buffer.
int16_t CopyThroughBuffer(SaveJob& job, uint32_t offset, uint32_t size) {
  int in = job.lib->header.fileHandle;
  if (int error = FileSeek(in, offset)) return HostFailure(SEEK_ERROR, error);
  while (size > 0) {
    uint16_t piece = static_cast<uint16_t>(size < job.bufferSize ? size : job.bufferSize);
    uint16_t got = 0;
    int error = FileRead(in, job.buffer, piece, &got);
    if (error != 0 || got != piece) return HostFailure(READ_ERROR, error);
    if (int16_t rc = Write(job, job.buffer, piece)) return rc;
    size -= piece;
  }
  return 0;
}

// Copies the old data waiting to be copied (see CopyFromOld) at the file's position, after
// what was written before it. The host copies it from file to file where it can; whatever it
// leaves (it cannot copy between these files, the copy failed or stopped early) goes through
// the copy buffer, which reports a real fault of either file as the read or write error it is.
int16_t FlushCopy(SaveJob& job) {
  if (job.copySize == 0) return 0;
  const uint32_t offset = job.copyFrom;
  const uint32_t size = job.copySize;
  job.copySize = 0;
  if (int16_t rc = Flush(job)) return rc;
  uint32_t copied = 0;
  if (FileCopyRange(job.lib->header.fileHandle, offset, job.out, size, &copied) ==
      kFileCopyUnsupported) {
    job.kernelCopy = false;
  }
  job.position += copied;
  if (copied == size) return 0;
  return CopyThroughBuffer(job, offset + copied, size - copied);
}

// Copies size bytes at offset of the library's file to the temporary file. While the host
// copies from file to file, old data that lies back to back in the old file is copied in one
// go, when the next write needs the file or the data has all been written; otherwise each
// piece goes through the copy buffer at once.
int16_t CopyFromOld(SaveJob& job, uint32_t offset, uint16_t size) {
  if (!job.kernelCopy) return CopyThroughBuffer(job, offset, size);
  if (job.copySize != 0 && job.copyFrom + job.copySize != offset) {
    if (int16_t rc = FlushCopy(job)) return rc;
    if (!job.kernelCopy) return CopyThroughBuffer(job, offset, size);
  }
  if (job.copySize == 0) job.copyFrom = offset;
  job.copySize += size;
  return 0;
}

// Whether the save writes the entry's data from memory.
bool FromMemory(const ResEntry& e) {
  return (e.attributes & kResLoaded) && (e.attributes & kResChanged);
}

// The entry as the new file stores it at data offset dataOffset.
ResEntry Saved(const ResEntry& e, uint32_t dataOffset) {
  ResEntry s = e;
  s.dataOffset = dataOffset;
  if (FromMemory(e)) s.attributes &= static_cast<uint16_t>(~kResChanged);
  return s;
}

int16_t WriteData(SaveJob& job) {
  const ResFileHeader& h = job.lib->header;
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    const TypeEntry& type = h.typeMap[t];
    for (uint16_t r = 0; r < type.count; ++r) {
      const ResEntry& e = type.map[r];
      int16_t rc = 0;
      if (FromMemory(e) && e.data != nullptr) {
        rc = Write(job, e.data, e.size, true);
      } else if (FromMemory(e)) {
        // Added without data: the new file holds zeros. Old data before it is copied first,
        // since that may need the buffer.
        rc = FlushCopy(job);
        std::memset(job.buffer, 0, job.bufferSize);
        for (uint16_t left = e.size; left > 0 && rc == 0;) {
          uint16_t piece = static_cast<uint16_t>(left < job.bufferSize ? left : job.bufferSize);
          rc = Write(job, job.buffer, piece);
          left = static_cast<uint16_t>(left - piece);
        }
      } else {
        rc = CopyFromOld(job, e.dataOffset, e.size);
      }
      if (rc != 0) return rc;
    }
  }
  return FlushCopy(job);
}

// Writes the resource maps, the type map and the name list after the data, and fills in the
// header's offsets and checksum, and checksums[t], the checksum of type t's map as written.
int16_t WriteMaps(SaveJob& job, ResFileHeader* header, uint16_t* checksums) {
  const ResFileHeader& h = job.lib->header;
  header->firstMapOffset = job.position;
  static_assert(kResEntrySize % 2 == 0, "the maps' sums add whole words of each entry");
  uint32_t dataStart = kHeaderSize;
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    const TypeEntry& type = h.typeMap[t];
    uint32_t offset = dataStart;
    uint16_t checksum = 0;
    for (uint16_t r = 0; r < type.count; ++r) {
      // Entries are encoded into the copy buffer and go out from there, many at a time; an
      // entry's size is even, so the sum of the buffer's words is the sum of its entries',
      // and the digest takes the bytes in the same order either way.
      size_t used = (r % (job.bufferSize / kResEntrySize)) * kResEntrySize;
      EncodeResEntry(Saved(type.map[r], offset), job.buffer + used);
      offset += type.map[r].size;
      bool last = r + 1 == type.count || used + 2 * kResEntrySize > job.bufferSize;
      if (last) {
        checksum = static_cast<uint16_t>(checksum + WordSum(job.buffer, used + kResEntrySize));
        ShapeAdd(&job.shape.maps, job.buffer, used + kResEntrySize);
        if (int16_t rc = Write(job, job.buffer, used + kResEntrySize)) return rc;
      }
    }
    checksums[t] = checksum;
    dataStart = offset;
  }
  header->typeMapOffset = job.position;
  uint32_t mapOffset = header->firstMapOffset;
  uint16_t typeSum = 0;
  uint8_t typeBytes[kTypeEntrySize];
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    TypeEntry saved = h.typeMap[t];
    saved.mapOffset = mapOffset;
    saved.checksum = checksums[t];
    EncodeTypeEntry(saved, typeBytes);
    typeSum = static_cast<uint16_t>(typeSum + WordSum(typeBytes, kTypeEntrySize));
    ShapeAdd(&job.shape.types, typeBytes, kTypeEntrySize);
    if (int16_t rc = Write(job, typeBytes, kTypeEntrySize)) return rc;
    mapOffset += static_cast<uint32_t>(saved.count * kResEntrySize);
  }
  header->typeMapChecksum = typeSum;
  if (h.nameListSize != 0) {
    header->nameListOffset = job.position;
    ShapeAdd(&job.shape.names, h.nameList, h.nameListSize);
    if (int16_t rc = Write(job, h.nameList, h.nameListSize, true)) return rc;
  }
  return 0;
}

// Makes the open library describe the file just written: new offsets, the maps' checksums
// (checksums, as WriteMaps gave them) and changed bits cleared where the data came from memory.
void Adopt(ResFile* lib, const ResFileHeader& written, const uint16_t* checksums, int newHandle,
           const FileShape& shape) {
  ResFileHeader& h = lib->header;
  uint32_t dataStart = kHeaderSize;
  uint32_t mapOffset = written.firstMapOffset;
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    TypeEntry& type = h.typeMap[t];
    uint32_t offset = dataStart;
    for (uint16_t r = 0; r < type.count; ++r) {
      ResEntry& e = type.map[r];
      uint16_t size = e.size;
      e.attributes = Saved(e, offset).attributes;
      e.dataOffset = offset;
      offset += size;
    }
    type.mapOffset = mapOffset;
    type.checksum = checksums[t];
    dataStart = offset;
    mapOffset += static_cast<uint32_t>(type.count * kResEntrySize);
  }
  h.typeMapOffset = written.typeMapOffset;
  h.firstMapOffset = written.firstMapOffset;
  h.nameListOffset = written.nameListOffset;
  h.typeMapChecksum = written.typeMapChecksum;
  h.checkWord = written.checkWord;
  h.flags = written.flags;
  // The old file is done with; its close cannot undo the save.
  if (h.fileHandle != -1) (void)FileClose(h.fileHandle);
  h.fileHandle = newHandle;
  // The next save and load compare with the new file. A stamp that cannot be had matches no
  // file: they refuse with RES_CHANGED rather than trust a file they cannot look at.
  if (FileGetStamp(newHandle, &lib->stamp) != 0) lib->stamp = FileStamp{};
  lib->shape = shape;
}

// The code for a file found at target where a save expected none: a new library's file was
// created meanwhile, or an open library's file that had gone has come back as another one.
int16_t Appeared(const ResFile* lib) {
  return lib->header.fileHandle == -1 ? FILE_EXHISTS : RES_CHANGED;
}

// Gives the new file what the old one has (owner, group, attributes, ACL, mode); a library
// that is new keeps the defaults.
int16_t CopyRights(SaveJob& job, bool replace) {
  const int old = job.lib->header.fileHandle;
  if (!replace || old == -1) return 0;
  FileOwner owner;
  const int error = FileCopyRights(old, job.out, &owner);
  if (error == kFileOwnerRefused) {
    ResSaveNotes& notes = ResLib().saveNotes;
    notes.otherOwner = true;
    notes.groupOnly = owner.groupOnly;
    // Handed over, not copied: the temporary file exists, and its removal needs no memory.
    notes.owner.swap(owner.userName);
    notes.group.swap(owner.groupName);
    return HostFailure(NO_WRITE_ACCESS, EPERM);
  }
  return error != 0 ? HostFailure(NO_RES_FILE, error) : 0;
}

// Writes the library to a new temporary file in the library's directory and renames it to the
// library's name there: over the file there when replace, otherwise only while nothing is at
// that name.
int16_t WriteLibrary(SaveJob& job, bool replace) {
  ResFile* lib = job.lib;
  std::string temp = ResTempStem(job.name);
  if (int error = FileCreateUnique(job.dir, &temp, &job.out)) {
    return HostFailure(NO_RES_FILE, error);
  }
  job.created = true;
  // Handed over, not copied: from here on the save needs no memory it may not do without.
  job.tempName.swap(temp);
  if (int16_t rc = CopyRights(job, replace)) return rc;
  uint8_t headerBytes[kHeaderSize];
  EncodeHeader(lib->header, headerBytes);
  if (int error = FileSeek(job.out, 0)) return HostFailure(SEEK_ERROR, error);
  job.staging = static_cast<uint8_t*>(MemAlloc(kStagingSize));
  if (int16_t rc = Write(job, headerBytes, kHeaderSize)) return rc;

  // The largest copy buffer to be had, else the small fixed one the job starts with.
  for (size_t size = kLargestCopyBuffer; size >= kSmallestCopyBuffer; size -= 2048) {
    if (auto* block = static_cast<uint8_t*>(MemAlloc(size))) {
      job.buffer = block;
      job.bufferSize = size;
      job.bufferOwned = true;
      break;
    }
  }
  if (int16_t rc = WriteData(job)) return rc;

  ResFileHeader written = lib->header;
  // FindReopenProblem has refused more types.
  uint16_t checksums[kMaxOpenTypes];
  if (lib->header.numTypes != 0) {
    if (int16_t rc = WriteMaps(job, &written, checksums)) return rc;
  }
  written.flags &= static_cast<uint16_t>(~(kFileChanged | kFileReadOnly));
  written.checkWord = HeaderCheckWord(written);
  EncodeHeader(written, headerBytes);
  ShapeAdd(&job.shape.header, headerBytes, kHeaderSize);
  if (int16_t rc = Flush(job)) return rc;
  if (int error = FileSeek(job.out, 0)) return HostFailure(SEEK_ERROR, error);
  if (int16_t rc = WriteOut(job.out, headerBytes, kHeaderSize)) return rc;
  if (int error = FileSync(job.out)) return HostFailure(WRITE_ERROR, error);
  // The rights again, as the old file has them now: a chmod, chown or new attribute given to it
  // while the library was written is no change of the library, and is kept.
  if (int16_t rc = CopyRights(job, replace)) return rc;

  // The last look at the old file, as late as it can be: another program that rewrote it
  // while it was copied (it takes no lock) is not undone. One that rewrites it between this
  // look and the rename loses its rewrite; no save by rename can close that.
  int16_t rc = replace && lib->header.fileHandle != -1 ? CheckShapeUnchanged(lib, NO_RES_FILE) : 0;
  if (rc == 0) {
    int error = replace ? FileRenameIn(job.dir, job.tempName.c_str(), job.name.c_str())
                        : FileRenameNewIn(job.dir, job.tempName.c_str(), job.name.c_str());
    if (error == kFileExistsAlready) {
      rc = Appeared(lib);
    } else if (error != 0) {
      rc = HostFailure(NO_RES_FILE, error);
    }
  }
  if (rc != 0) return rc;
  // The new file has the library's name and cannot be taken back; the handle that wrote it
  // becomes the library's.
  job.created = false;
  const int out = job.out;
  job.out = -1;
  FileLetGo(out);
  Adopt(lib, written, checksums, out, job.shape);
  // Until the directory is flushed, a loss of power may still bring the old file back.
  if (int error = DirSyncOpen(job.dir)) {
    ResLib().saveNotes.notFlushed = true;
    return HostFailure(WRITE_ERROR, error);
  }
  return 0;
}

// The first problem of the library, in this order: types, names, each type's count and then
// its preloaded resources, the file's size.
ReopenProblem FindReopenProblem(const ResFile* lib) {
  using Kind = ReopenProblem::Kind;
  const ResFileHeader& h = lib->header;
  if (h.numTypes > kMaxOpenTypes) return {Kind::kTypes, NO_TYPES_LEFT, 0, 0, h.numTypes};
  if (h.nameListSize > kMaxReadCount) return {Kind::kNames, STRING_TO_BIG, 0, 0, h.nameListSize};
  uint64_t fileSize = kHeaderSize + uint64_t{h.numTypes} * kTypeEntrySize + h.nameListSize;
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    const TypeEntry& type = h.typeMap[t];
    if (type.count > kMaxOpenResPerType) {
      return {Kind::kResourcesInType, NO_RESOURCES_LEFT, type.type, 0, type.count};
    }
    fileSize += uint64_t{type.count} * kResEntrySize;
    for (uint16_t r = 0; r < type.count; ++r) {
      const ResEntry& e = type.map[r];
      if ((e.attributes & kResPreload) && e.size > kMaxReadCount) {
        return {Kind::kPreload, STRING_TO_BIG, type.type, e.id, e.size};
      }
      fileSize += e.size;
    }
  }
  if (fileSize > kMaxLibrarySize) return {Kind::kFileSize, WRITE_ERROR, 0, 0, fileSize};
  return {};
}

// Whether an open library reads from the file name in dir.
bool ReadByALibrary(int dir, const std::string& name) {
  for (const ResFile* lib = ResLib().front; lib != nullptr; lib = lib->next) {
    int fh = lib->header.fileHandle;
    if (fh != -1 && FileIsAtIn(fh, dir, name.c_str())) return true;
  }
  return false;
}

// Under the lock on the file at target: whether this save may replace it. Not when another
// save or program renamed a file over it or rewrote it since the library was opened
// (RES_CHANGED), when the library is new and the file was created meanwhile (FILE_EXHISTS),
// or when this user may not write the file, which the save would replace by a file of the
// user's own (NO_WRITE_ACCESS).
int16_t CheckReplaceable(ResFile* lib, const std::string& target) {
  int fh = lib->header.fileHandle;
  if (fh == -1) return FILE_EXHISTS;
  if (!FileIsAt(fh, target.c_str())) return RES_CHANGED;
  if (int16_t rc = CheckShapeUnchanged(lib, NO_RES_FILE)) return rc;
  int refusal = 0;
  if (int error = FileMayWrite(target.c_str(), &refusal)) return HostFailure(NO_RES_FILE, error);
  if (refusal != 0) return HostFailure(NO_WRITE_ACCESS, refusal);
  return 0;
}

// Whether name is stem (a library's ResTempStem) and then a unique part.
bool IsTempWithStem(const std::string& name, const std::string& stem) {
  if (name.size() != stem.size() + kUniquePartLength || name.compare(0, stem.size(), stem) != 0)
    return false;
  for (size_t i = stem.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// Holding the lock: removes the temporary files of this library that saves which ended left
// behind. One that a save still writes (it holds its own lock), one that a library reads and
// anything that is no regular file stay.
int16_t RemoveLeftovers(const SaveJob& job) {
  std::vector<std::string> names;
  if (int error = DirNames(job.dir, &names)) return HostFailure(NO_RES_FILE, error);
  const std::string stem = ResTempStem(job.name);
  for (const std::string& name : names) {
    if (!IsTempWithStem(name, stem) || ReadByALibrary(job.dir, name)) continue;
    if (int error = FileDeleteIdleIn(job.dir, name.c_str())) {
      return HostFailure(NO_RES_FILE, error);
    }
  }
  return 0;
}

// The work of a save under the lock on target's file (*lock; -1 when there is none, and then
// the lock on its directory is taken here): the checks, the leftovers, the new file.
int16_t SaveLocked(SaveJob& job, const std::string& target, int* lock, bool* unlocked) {
  const bool replace = *lock != -1;
  int16_t rc = 0;
  if (replace) {
    rc = CheckReplaceable(job.lib, target);
  } else if (int error = DirLock(target.c_str(), lock, unlocked)) {
    rc = HostFailure(NO_RES_FILE, error);
  } else if (FileExists(target.c_str())) {
    rc = Appeared(job.lib);
  }
  ResLib().saveNotes.unlocked = *unlocked;
  // Without a lock another save of this library may be writing a temporary file that looks
  // left over; they all stay.
  if (rc == 0 && *lock != -1 && !*unlocked) rc = RemoveLeftovers(job);
  if (rc == 0) rc = WriteLibrary(job, replace);
  return rc;
}

// Writes the library under a lock: on the file at target, or, when there is none (a new
// library, or an open one whose file has gone), on its directory, so that of two saves that
// create the file one does and the other finds it there. Memory that runs out for a name or a
// list of the directory fails the save as a refused block of the library's does (NO_MEMORY):
// the temporary file goes and the lock is given back.
int16_t LockedSave(SaveJob& job, const std::string& target) {
  int lock = -1;
  bool unlocked = false;
  if (int error = FileLock(target.c_str(), &lock, &unlocked))
    return HostFailure(NO_RES_FILE, error);
  int16_t rc = 0;
  try {
    rc = SaveLocked(job, target, &lock, &unlocked);
  } catch (const std::bad_alloc&) {
    rc = NO_MEMORY;
  }
  if (rc != 0) {
    if (job.out != -1) (void)FileClose(job.out);  // the failure is the one reported
    int error = job.created ? FileDeleteIn(job.dir, job.tempName.c_str()) : 0;
    if (error != 0) {
      ResLib().tempLeftError = error;
      try {
        ResLib().tempLeft = DirectoryOf(target) + "/" + job.tempName;
      } catch (const std::bad_alloc&) {
        ResLib().tempLeft = job.tempName;  // fits where the path did not
      }
    }
  }
  FileUnlock(lock);
  return rc;
}

}  // namespace

std::string ResTempStem(const std::string& name) {
  std::string stem = name;
  const size_t room = kMaxFileNameLength - kUniquePartLength - (sizeof kTempExtension - 1);
  if (stem.size() > room) {
    uint64_t digest = 0xcbf29ce484222325u;  // FNV-1a of the name
    for (const char c : name) digest = (digest ^ static_cast<uint8_t>(c)) * 0x100000001b3u;
    char tail[10];
    std::snprintf(tail, sizeof tail, "~%08x", static_cast<unsigned>(digest & 0xFFFFFFFFu));
    stem = name.substr(0, room - (sizeof tail - 1)) + tail;
  }
  return stem + kTempExtension;
}

bool ResIsTempName(const std::string& name, const std::string& library) {
  return IsTempWithStem(name, ResTempStem(library));
}

ResSaveNotes ResSaveNotesOf() {
  return ResLib().saveNotes;
}

std::vector<std::string> ResSaveNoteLines(const std::string& path) {
  const ResSaveNotes& notes = ResLib().saveNotes;
  std::vector<std::string> lines;
  if (notes.unlocked) {
    lines.push_back("Warning: " + path +
                    " was saved without a lock, which its file system does not offer: a save "
                    "by another program at the same time was not kept out.");
  }
  if (notes.notFlushed) {
    lines.push_back("The new " + path +
                    " is in place, but the disk has not confirmed it: a loss of power may "
                    "still bring back the old one.");
  }
  if (notes.otherOwner && notes.groupOnly) {
    lines.push_back(path + " belongs to the group " + notes.group +
                    ", which this user cannot give the new file; save it as a member of " +
                    notes.group + " (for example with sg " + notes.group + ").");
  } else if (notes.otherOwner) {
    lines.push_back(path + " belongs to " + notes.owner + " (group " + notes.group +
                    "), which this user cannot give the new file; save it as " + notes.owner +
                    " (for example with sudo -u " + notes.owner + ").");
  }
  return lines;
}

ResTempLeft ResTempLeftBehind() {
  const ResLibState& state = ResLib();
  return {state.tempLeft, state.tempLeftError};
}

int16_t SaveResFile(int16_t handle) {
  SetResError(0);
  ResLib().tempLeft.clear();
  ResLib().tempLeftError = 0;
  ResLib().saveNotes = ResSaveNotes{};
  ResFile* lib = FindLib(handle);
  if (lib == nullptr) return BAD_RES_REF;
  if (!(lib->header.flags & kFileChanged)) return 0;
  if (int16_t rc = FindReopenProblem(lib).code) return rc;
  std::string target;
  if (int error = FileResolveLink(lib->fullPath, &target)) return HostFailure(NO_RES_FILE, error);

  uint8_t fixed[kFixedCopyBuffer];
  SaveJob job;
  job.lib = lib;
  job.buffer = fixed;
  job.bufferSize = sizeof fixed;
  // The work is done in the library's directory by file name, so that no path grows past the
  // host's limit.
  int16_t rc = 0;
  try {
    job.name = FileNameOf(target);
    if (int error = DirOpen(target.c_str(), &job.dir)) {
      rc = HostFailure(NO_RES_FILE, error);
    } else {
      rc = LockedSave(job, target);
    }
  } catch (const std::bad_alloc&) {
    rc = NO_MEMORY;
  }
  if (job.dir != -1) (void)FileClose(job.dir);
  if (job.bufferOwned) MemFree(job.buffer);
  MemFree(job.staging);
  return rc;
}

ReopenProblem CheckReopenable(int16_t handle) {
  const ResFile* lib = FindLib(handle);
  if (lib == nullptr) return {ReopenProblem::Kind::kNone, BAD_RES_REF, 0, 0, 0};
  return FindReopenProblem(lib);
}
