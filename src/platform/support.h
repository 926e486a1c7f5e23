// Host file primitives and environment lookup.
//
// Every file access of the resource library and of the programs goes through the five
// primitives below (open, close, read, write, seek), a read at a position, plus delete, rename,
// exists, a copy from file to file inside the host, the two flushes a durable save needs, and what
// a save needs to be safe beside other programs: the target of a symbolic link, advisory locks on a
// file or its directory, whether two names are one file, the stamp that shows another program's
// change of an open file, whether a file may be written, and a rename that never replaces a file.
// Each returns 0 on success and otherwise a positive error number (the copy may also answer that it
// is unsupported); callers map any non-zero result to their own codes. A test can make the N-th
// call of a kind fail or transfer fewer bytes, or record what the calls did (see
// support_faults.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Open modes: the low two bits choose the access, bit 0x100 creates (or empties) the file first.
inline constexpr uint16_t kOpenRead = 0;
inline constexpr uint16_t kOpenWrite = 1;
inline constexpr uint16_t kOpenReadWrite = 2;
inline constexpr uint16_t kOpenCreate = 0x100;
// With kOpenCreate: the file must not exist yet, and a symbolic link at path is not followed
// (the open fails instead).
inline constexpr uint16_t kOpenExclusive = 0x200;
// A read open (without kOpenCreate) never waits and opens regular files only: a FIFO, a device
// or a socket is refused at once with one of the numbers below, a directory with the host's
// own number for it, as every open does. With kOpenAnyKind such a read open takes the path as it
// is (a FIFO then waits for its writer), for input the user names on purpose, such as
// /dev/stdin.
inline constexpr uint16_t kOpenAnyKind = 0x400;

// The refusals of a read open for what is not a regular file; they lie beyond the host's own
// error numbers, and HostErrorText and FileKindName know them.
inline constexpr int kFileIsFifo = 0x7001;
inline constexpr int kFileIsCharDevice = 0x7002;
inline constexpr int kFileIsBlockDevice = 0x7003;
inline constexpr int kFileIsSocket = 0x7004;

// The largest count one read may ask for; a larger count is refused without reading (EINVAL).
inline constexpr uint16_t kMaxReadCount = 30000;

// The handle of the program's standard input, open from the start; FileRead reads it. It is
// not closed.
inline constexpr int kStdInputHandle = 0;

// The longest path this host accepts, in characters, without the terminator.
inline constexpr size_t kMaxPathLength = 4095;

// A write that a file-size limit of the host refuses fails with an error (the process is not
// stopped by the host's signal for it).
[[nodiscard]] int FileOpen(const char* path, uint16_t mode, int* handle);
int FileClose(int handle);
// Reads up to count bytes; fewer bytes (end of file) is not an error.
[[nodiscard]] int FileRead(int handle, void* buffer, uint16_t count, uint16_t* countRead);
// Reads up to count bytes (at most kMaxReadCount) at an absolute position of the file, in one
// call of the host, without moving the file's position. Fewer bytes (end of file) is not an
// error. A fault plan counts it as a read.
[[nodiscard]] int FileReadAt(int handle, uint32_t position, void* buffer, uint16_t count,
                             uint16_t* countRead);
// Writes up to count bytes; fewer bytes written is not an error here, callers compare counts.
[[nodiscard]] int FileWrite(int handle, const void* buffer, uint16_t count, uint16_t* written);
// One piece of a gathered write.
struct FilePiece {
  const void* bytes;
  uint32_t size;
};
// Writes the pieces one after the other at the file's position, in as few calls of the host as
// it allows. Fewer bytes written (a full disk) is not an error here; *written counts them. A
// fault plan counts it as a write.
[[nodiscard]] int FileWritePieces(int handle, const FilePiece* pieces, int count,
                                  uint32_t* written);
// Positions at an absolute offset from the start of the file; the host's error number when it
// cannot (EINVAL for a handle that cannot be positioned there).
[[nodiscard]] int FileSeek(int handle, uint32_t position);
int FileDelete(const char* path);
[[nodiscard]] int FileRename(const char* from, const char* to);
[[nodiscard]] bool FileExists(const char* path);
// Whether path names a directory (links followed).
[[nodiscard]] bool DirExists(const char* path);
// The owner and group of a file, by number and by name (the number when the host has no name
// for it).
struct FileOwner {
  uint32_t user = 0;
  uint32_t group = 0;
  std::string userName;
  std::string groupName;
  bool groupOnly = false;  // a refusal: the owner was given, the group could not be
};
// Gives the open file to what the open file from has: its owner and group, its extended
// attributes (user.*, the access ACL system.posix_acl_access, and security.* and trusted.*
// where the host lets the process set them), and its permission bits exactly; an access ACL
// that to got from its directory's default ACL goes when from has none. kFileOwnerRefused, with
// from's owner in *owner, when the process may not give to that owner or group (to's owner and
// group may have changed then, nothing else); the host's error number when an attribute cannot
// be read or set.
inline constexpr int kFileOwnerRefused = -3;
[[nodiscard]] int FileCopyRights(int from, int to, FileOwner* owner);
// The name that an account file of the passwd or group form (name:password:id:...) gives the
// id, or the id as a number when it gives none or cannot be read. The programs are linked
// statically and so read the files themselves; accounts of a directory service go by number.
[[nodiscard]] std::string AccountName(const char* file, unsigned id);
// The directory part of path, "." when it has none.
[[nodiscard]] std::string DirectoryOf(const std::string& path);
// The file that path names once symbolic links are followed: path itself when it is no link
// (or names nothing), otherwise the final target, which need not exist yet. A relative link
// is taken from the directory of the link. Nonzero for a loop of links.
[[nodiscard]] int FileResolveLink(const char* path, std::string* target);
// Waits for an exclusive advisory lock on the file at path and holds it in *lock until
// FileUnlock. The lock is taken on the file that has the name when the lock is granted, so a
// file renamed over path meanwhile is locked rather than the one it replaced. When path names
// nothing, *lock is -1 and the result 0. On a file system without advisory locks the file is
// held without one, and *unlocked (when given) is set; it is cleared otherwise.
[[nodiscard]] int FileLock(const char* path, int* lock, bool* unlocked = nullptr);
void FileUnlock(int lock);
// Whether the open file is the one the name path gives (a link at path is not followed).
[[nodiscard]] bool FileIsAt(int handle, const char* path);
// Whether the open file is the one the file name name in the directory dir gives (a link is
// not followed).
[[nodiscard]] bool FileIsAtIn(int handle, int dir, const char* name);
// Whether two paths name the same existing file (links followed).
[[nodiscard]] bool FileSamePath(const char* a, const char* b);
// Copies up to count bytes, read from position from of file in, to the current position of
// file out, inside the host: the bytes do not pass through the program. The position of in is
// left as it was; out's moves on by the bytes copied, which *copied counts also when the copy
// stops early. Fewer bytes (the end of in) is not an error here, callers compare counts.
// kFileCopyUnsupported when the host cannot copy between these two files this way (another
// file system, an old host): the caller copies the rest itself.
inline constexpr int kFileCopyUnsupported = -1;
[[nodiscard]] int FileCopyRange(int in, uint32_t from, int out, uint32_t count, uint32_t* copied);
// What tells an open file apart from another, or from itself once another program changed it:
// which file it is (device and inode), its size, and its modification and change times to the
// nanosecond. A rewrite in place of the same size within the host's timestamp granularity of
// the stamp being taken cannot be told.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of an open file. A fault plan counts it as a stat.
[[nodiscard]] int FileGetStamp(int handle, FileStamp* stamp);
// Whether the process may write the existing file at path (links followed), as the host
// decides when the file is opened for writing: *refusal 0 when it may (or nothing is at
// path), otherwise the host's reason (EACCES or EPERM, EROFS on a file system mounted
// read-only). Nonzero when the check cannot be made. A fault plan counts it as a stat.
[[nodiscard]] int FileMayWrite(const char* path, int* refusal);
// Whether a host error number of these calls says that the host had no memory for the call.
[[nodiscard]] bool HostErrorIsNoMemory(int error);
// Renames from to to when nothing is at to, and returns kFileExistsAlready when something is,
// so that of two processes that create one file, exactly one succeeds. On a file system that
// cannot rename this way the file is linked at to and from is removed (on one without links
// either, renamed when nothing is at to just before). A fault plan counts it as a rename.
inline constexpr int kFileExistsAlready = -2;
[[nodiscard]] int FileRenameNew(const char* from, const char* to);
// Deletes the file at path (a link itself, not its target); 0 also when nothing is there. A
// fault plan counts it as a delete.
[[nodiscard]] int FileDeleteIfThere(const char* path);
// Waits for an exclusive advisory lock on the directory that holds path (for a file that does
// not exist yet, whose own lock cannot be taken) and holds it in *lock until FileUnlock. On a
// file system without advisory locks, or in a directory the process may not read, the
// directory is held without one (*lock -1 when there is nothing to hold) and *unlocked (when
// given) is set; it is cleared otherwise. A fault plan counts it as a lock.
[[nodiscard]] int DirLock(const char* path, int* lock, bool* unlocked = nullptr);
// Flushes a file's data to the disk.
[[nodiscard]] int FileSync(int handle);
// Flushes the directory that holds path, so that a rename in it is durable.
[[nodiscard]] int DirSync(const char* path);

// ---- Work inside one directory, through a handle of it: the names are file names in that
// directory (no "/"), so that a path near the host's limit is worked on as well as a short one,
// and every name stays in the directory that was opened. A directory handle is closed with
// FileClose.

// Opens the directory that holds path, for reading (so that it can be listed and flushed). A
// directory the process may write but not read is held for its names only: DirNames finds no
// names in it and DirSyncOpen cannot flush it (and does nothing). A fault plan counts it as an
// open.
[[nodiscard]] int DirOpen(const char* path, int* dir);
// The most characters a file name in a directory may have.
inline constexpr size_t kMaxFileNameLength = 255;
// The characters FileCreateUnique appends, each a lower-case letter or a digit.
inline constexpr size_t kUniquePartLength = 8;
// Creates a new file in dir, named *name followed by kUniquePartLength characters chosen so
// that no file has that name yet (the host's exclusive create: no other process can have or
// take the file, and a symbolic link is never followed); *name becomes the whole name. The
// file is open for reading and writing, mode 0644 less the process's umask, and is held under
// an advisory lock of its own handle until FileLetGo or its close, so that a file being
// written is told from one whose writer has ended (FileDeleteIdleIn); on a file system
// without advisory locks it is held without one. A fault plan counts it as an open.
[[nodiscard]] int FileCreateUnique(int dir, std::string* name, int* handle);
// Gives up the lock of a file that FileCreateUnique made; the file stays open.
void FileLetGo(int handle);
// Renames from to to in dir, over a file at to. A fault plan counts it as a rename.
[[nodiscard]] int FileRenameIn(int dir, const char* from, const char* to);
// FileRenameNew inside dir. A fault plan counts it as a rename.
[[nodiscard]] int FileRenameNewIn(int dir, const char* from, const char* to);
// Deletes the file name in dir; 0 also when nothing is there. A fault plan counts it as a
// delete.
[[nodiscard]] int FileDeleteIn(int dir, const char* name);
// Deletes name in dir when it is a regular file that no process holds under the lock of
// FileCreateUnique. One in use, one of another kind, and any
// file on a file system without advisory locks (whose writer cannot be told) stay, without an
// error. A fault plan counts it as a delete.
[[nodiscard]] int FileDeleteIdleIn(int dir, const char* name);
// The names in dir, "." and ".." left out, in the host's order. A fault plan counts it as a
// stat.
[[nodiscard]] int DirNames(int dir, std::vector<std::string>* names);
// Flushes dir, so that a creation, rename or removal in it is durable. A fault plan counts it
// as a sync.
[[nodiscard]] int DirSyncOpen(int dir);

// The value of the first environment entry, in the process environment's order, whose name
// is name, the whole name (case-sensitive; an empty name matches nothing: KVT is not
// KVT_MACHINE). Blanks after the "=" are skipped. The value is kept whole, however long, in a
// buffer that the next lookup overwrites. Null when there is no such entry or an entry that
// begins with name has no "=".
[[nodiscard]] const char* GetEnvValue(const char* name);

// The host's text for one of its error numbers ("Permission denied"), also for the refusals
// above ("Is a FIFO").
[[nodiscard]] std::string HostErrorText(int error);
// What a path names when an open was refused because it is no regular file: "a FIFO",
// "a character device", "a block device", "a socket" or "a directory"; null for any other
// result.
[[nodiscard]] const char* FileKindName(int error);
// The length of an open file in bytes.
[[nodiscard]] int FileLength(int handle, uint64_t* length);

// The host's full path of the running program; empty when the host does not tell.
[[nodiscard]] std::string GetProgramPath();
