#include "platform/support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/support_seam.h"

extern char** environ;

static_assert(kMaxPathLength + 1 == PATH_MAX, "the host's path limit");
static_assert(kStdInputHandle == STDIN_FILENO, "the host's standard input");

namespace {

struct SupportState {
  // The value of the last environment lookup, whole.
  std::string envValue;
};

SupportState g_support;

// The pieces one gathered write of the host takes; the host allows 1024 (IOV_MAX).
constexpr int kMaxVectors = 256;

// The host copies from file to file in pieces of this size; a large copy whose destination
// starts elsewhere than in the first page of such a piece takes it markedly longer to copy and
// to flush (see FileCopyRange), and is begun with a copy up to the next piece.
constexpr off_t kHostCopyPiece = 65536;
constexpr size_t kAlignedCopyFrom = 262144;

int ErrorNumber() {
  return errno > 0 ? errno : EIO;
}

// A write beyond the host's file-size limit would stop the process by a signal; with the
// signal ignored the write fails with EFBIG instead. A handler the program set is kept.
void IgnoreFileSizeSignal() {
  struct sigaction current;
  if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// DirectoryOf into *dir; ENOMEM when there is no memory for it.
int DirectoryInto(const char* path, std::string* dir) {
  try {
    *dir = DirectoryOf(path);
    return 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

int FileOpen(const char* path, uint16_t mode, int* handle) {
  if (SeamCall(FileCall::Open) != Injected::None) return EIO;
  int flags = O_CLOEXEC;
  switch (mode & 3) {
    case kOpenRead:
      flags |= O_RDONLY;
      break;
    case kOpenWrite:
      flags |= O_WRONLY;
      break;
    case kOpenReadWrite:
      flags |= O_RDWR;
      break;
    default:
      return EINVAL;
  }
  if ((mode & 3) != kOpenRead) IgnoreFileSizeSignal();
  // A read open that takes regular files only must not wait on a FIFO without a writer or on
  // a device; the flag is taken off again once the file is known to be regular.
  const bool regularOnly =
      (mode & 3) == kOpenRead && (mode & kOpenCreate) == 0 && (mode & kOpenAnyKind) == 0;
  int fd = -1;
  if ((mode & kOpenCreate) && (mode & kOpenExclusive)) {
    // The handle that created the file is the one handed back: nothing can come between.
    fd = ::open(path, flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  } else {
    if (mode & kOpenCreate) {
      int created = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (created < 0) return ErrorNumber();
      ::close(created);
    }
    fd = ::open(path, regularOnly ? flags | O_NONBLOCK : flags);
  }
  if (fd < 0) {
    const int error = ErrorNumber();
    // A socket does not open at all; say what it is.
    struct stat st;
    if (regularOnly && error == ENXIO && ::stat(path, &st) == 0 && S_ISSOCK(st.st_mode))
      return kFileIsSocket;
    return error;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int error = ErrorNumber();
    ::close(fd);
    return error;
  }
  // A directory opens on this host but is no file to read.
  int refused = S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (refused == 0 && regularOnly && !S_ISREG(st.st_mode)) {
    refused = S_ISFIFO(st.st_mode)  ? kFileIsFifo
              : S_ISCHR(st.st_mode) ? kFileIsCharDevice
              : S_ISBLK(st.st_mode) ? kFileIsBlockDevice
                                    : kFileIsSocket;
  }
  if (refused == 0 && regularOnly) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) refused = ErrorNumber();
  }
  if (refused != 0) {
    ::close(fd);
    return refused;
  }
  *handle = fd;
  SeamRecordOpen(path, mode, fd);
  return 0;
}

int FileClose(int handle) {
  SeamRecordClose(handle);
  if (SeamCall(FileCall::Close) != Injected::None) {
    ::close(handle);  // the handle is gone either way; only the result is injected
    return EIO;
  }
  return ::close(handle) == 0 ? 0 : ErrorNumber();
}

namespace {

// A read of up to count bytes, from the file's position or, with a position, from there (the
// file's position is then left as it was). A fault plan counts both as reads.
int ReadCounted(int handle, const uint32_t* position, void* buffer, uint16_t count,
                uint16_t* countRead) {
  Injected fault = SeamCall(FileCall::Read);
  *countRead = 0;
  if (count > kMaxReadCount) return EINVAL;
  if (fault == Injected::Fail) return EIO;
  size_t want = fault == Injected::Short ? count / 2u : count;
  size_t done = 0;
  while (done < want) {
    char* to = static_cast<char*>(buffer) + done;
    ssize_t n = position == nullptr
                    ? ::read(handle, to, want - done)
                    : ::pread(handle, to, want - done,
                              static_cast<off_t>(*position) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorNumber();
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  *countRead = static_cast<uint16_t>(done);
  return 0;
}

}  // namespace

int FileRead(int handle, void* buffer, uint16_t count, uint16_t* countRead) {
  return ReadCounted(handle, nullptr, buffer, count, countRead);
}

int FileReadAt(int handle, uint32_t position, void* buffer, uint16_t count, uint16_t* countRead) {
  return ReadCounted(handle, &position, buffer, count, countRead);
}

int FileWrite(int handle, const void* buffer, uint16_t count, uint16_t* written) {
  Injected fault = SeamCall(FileCall::Write);
  *written = 0;
  if (fault == Injected::Fail) return EIO;
  size_t want = fault == Injected::Short ? count / 2u : count;
  size_t done = 0;
  while (done < want) {
    ssize_t n = ::write(handle, static_cast<const char*>(buffer) + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A full disk shows as fewer bytes written.
      if (errno == ENOSPC && done > 0) break;
      return ErrorNumber();
    }
    done += static_cast<size_t>(n);
  }
  *written = static_cast<uint16_t>(done);
  SeamRecordWritten(handle, done);
  return 0;
}

int FileWritePieces(int handle, const FilePiece* pieces, int count, uint32_t* written) {
  Injected fault = SeamCall(FileCall::Write);
  *written = 0;
  if (fault == Injected::Fail) return EIO;
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += pieces[i].size;
  size_t want = fault == Injected::Short ? total / 2 : total;
  size_t done = 0;
  int first = 0;         // the first piece not written in full
  size_t firstDone = 0;  // the bytes of it written
  while (done < want) {
    struct iovec vectors[kMaxVectors];
    int n = 0;
    size_t asked = 0;
    for (int i = first; i < count && n < kMaxVectors && asked < want - done; ++i) {
      size_t skip = i == first ? firstDone : 0;
      size_t size = std::min(pieces[i].size - skip, want - done - asked);
      if (size == 0) continue;
      vectors[n].iov_base = const_cast<char*>(static_cast<const char*>(pieces[i].bytes) + skip);
      vectors[n].iov_len = size;
      asked += size;
      ++n;
    }
    ssize_t got = ::writev(handle, vectors, n);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) break;
    if (got < 0) {
      // A full disk shows as fewer bytes written.
      if (errno == ENOSPC && done > 0) break;
      return ErrorNumber();
    }
    done += static_cast<size_t>(got);
    // Moves past what was written.
    for (size_t left = static_cast<size_t>(got); left > 0 && first < count;) {
      size_t rest = pieces[first].size - firstDone;
      if (left < rest) {
        firstDone += left;
        left = 0;
      } else {
        left -= rest;
        ++first;
        firstDone = 0;
      }
    }
  }
  *written = static_cast<uint32_t>(done);
  SeamRecordWritten(handle, done);
  return 0;
}

int FileSeek(int handle, uint32_t position) {
  if (SeamCall(FileCall::Seek) != Injected::None) return EIO;
  off_t at = ::lseek(handle, static_cast<off_t>(position), SEEK_SET);
  if (at < 0) return ErrorNumber();
  return at == static_cast<off_t>(position) ? 0 : EINVAL;
}

int FileDelete(const char* path) {
  if (SeamCall(FileCall::Delete) != Injected::None) return EIO;
  if (::unlink(path) != 0) return ErrorNumber();
  SeamRecord(FileOpKind::Delete, path);
  return 0;
}

int FileRename(const char* from, const char* to) {
  if (SeamCall(FileCall::Rename) != Injected::None) return EIO;
  if (::rename(from, to) != 0) return ErrorNumber();
  SeamRecord(FileOpKind::Rename, from, to);
  return 0;
}

bool FileExists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirExists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

// The names of the extended attributes of an open file, or the host's error number.
int AttributeNames(int fd, std::vector<std::string>* names) {
  names->clear();
  for (int tries = 0; tries < 8; ++tries) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : ErrorNumber();
    if (size == 0) return 0;
    std::string list(static_cast<size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // grown meanwhile
    if (got < 0) return ErrorNumber();
    for (size_t at = 0; at < static_cast<size_t>(got);) {
      const size_t end = list.find('\0', at);
      if (end == std::string::npos || end == at) break;
      names->push_back(list.substr(at, end - at));
      at = end + 1;
    }
    return 0;
  }
  return ERANGE;
}

// Copies one extended attribute from from to to; 0 also when it went meanwhile.
int CopyAttribute(int from, int to, const std::string& name) {
  for (int tries = 0; tries < 8; ++tries) {
    const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0) return errno == ENODATA ? 0 : ErrorNumber();
    std::vector<char> value(static_cast<size_t>(size));
    const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return errno == ENODATA ? 0 : ErrorNumber();
    if (::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(got), 0) != 0) {
      // The host decides which security and trusted attributes a process may set; the others
      // stay as the host made them.
      const bool privileged = name.rfind("security.", 0) == 0 || name.rfind("trusted.", 0) == 0;
      if (privileged && (errno == EPERM || errno == EACCES || errno == ENOTSUP)) return 0;
      return ErrorNumber();
    }
    return 0;
  }
  return ERANGE;
}

int CopyRights(int from, int to, FileOwner* owner) {
  struct stat old, now;
  if (::fstat(from, &old) != 0 || ::fstat(to, &now) != 0) return ErrorNumber();
  // Owner and group first: a change of owner clears the set-id bits and may change what the
  // process may set.
  if (old.st_uid != now.st_uid || old.st_gid != now.st_gid) {
    if (::fchown(to, old.st_uid != now.st_uid ? old.st_uid : static_cast<uid_t>(-1),
                 old.st_gid != now.st_gid ? old.st_gid : static_cast<gid_t>(-1)) != 0) {
      if (errno != EPERM && errno != EINVAL) return ErrorNumber();
      owner->user = old.st_uid;
      owner->group = old.st_gid;
      owner->userName = AccountName("/etc/passwd", old.st_uid);
      owner->groupName = AccountName("/etc/group", old.st_gid);
      owner->groupOnly = old.st_uid == now.st_uid;
      return kFileOwnerRefused;
    }
  }
  std::vector<std::string> names;
  if (int error = AttributeNames(from, &names)) return error;
  bool acl = false;
  for (const std::string& name : names) {
    if (name == kAccessAcl) acl = true;
    if (int error = CopyAttribute(from, to, name)) return error;
  }
  if (!acl && ::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
    return ErrorNumber();
  return ::fchmod(to, old.st_mode & 07777) == 0 ? 0 : ErrorNumber();
}

}  // namespace

std::string AccountName(const char* file, unsigned id) {
  const std::string number = std::to_string(id);
  FILE* in = std::fopen(file, "re");
  if (in == nullptr) return number;
  // Nothing that needs memory while the file is open, so that a failure cannot leave it open.
  char line[1024];
  size_t nameLength = 0;
  bool lineStart = true;  // the piece read begins a line; the rest of a long line is no record
  while (std::fgets(line, sizeof line, in) != nullptr) {
    const bool piece = !lineStart;
    lineStart = std::strchr(line, '\n') != nullptr;
    if (piece) continue;
    const char* name_end = std::strchr(line, ':');
    const char* password_end = name_end ? std::strchr(name_end + 1, ':') : nullptr;
    if (password_end == nullptr) continue;
    const char* id_end = std::strchr(password_end + 1, ':');
    if (id_end == nullptr) continue;
    const std::string_view field(password_end + 1, static_cast<size_t>(id_end - password_end - 1));
    if (field == number && name_end != line) {
      nameLength = static_cast<size_t>(name_end - line);
      break;
    }
  }
  std::fclose(in);
  return nameLength != 0 ? std::string(line, nameLength) : number;
}

int FileCopyRights(int from, int to, FileOwner* owner) {
  if (SeamCall(FileCall::Stat) != Injected::None) return EIO;
  // The names of the attributes and of the owner need memory; without it the copy fails as a
  // call of the host that had none.
  try {
    return CopyRights(from, to, owner);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

namespace {

int ResolveLink(const char* path, std::string* target) {
  std::string current(path);
  // As many links as the host follows in one lookup.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = current;
      return 0;
    }
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) return ErrorNumber();
    if (static_cast<size_t>(n) == link.size()) return ENAMETOOLONG;  // changed meanwhile
    link.resize(static_cast<size_t>(n));
    if (link.empty()) return ENOENT;
    current = link[0] == '/' || current.find('/') == std::string::npos
                  ? link
                  : DirectoryOf(current) + "/" + link;
  }
  return ELOOP;
}

}  // namespace

int FileResolveLink(const char* path, std::string* target) {
  if (SeamCall(FileCall::Resolve) != Injected::None) return EIO;
  try {
    return ResolveLink(path, target);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

namespace {

// Waits for an exclusive advisory lock on the open file. A file system without advisory locks
// (or, with noLocks, one that a fault plan says has none) holds the file unlocked, as before
// there were any, and sets *unlocked when given. On failure the file is closed and the host's
// error number returned.
int LockExclusive(int fd, bool* unlocked, bool noLocks) {
  int rc = -1;
  if (noLocks) {
    errno = ENOLCK;  // as a fault plan has it: a file system without advisory locks
  } else {
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
  }
  if (rc == 0) return 0;
  if (errno == ENOLCK || errno == EOPNOTSUPP) {
    if (unlocked != nullptr) *unlocked = true;
    return 0;
  }
  const int error = ErrorNumber();
  ::close(fd);
  return error;
}

}  // namespace

int FileLock(const char* path, int* lock, bool* unlocked) {
  *lock = -1;
  if (unlocked != nullptr) *unlocked = false;
  const Injected fault = SeamCall(FileCall::Lock);
  if (fault == Injected::Fail) return EIO;
  for (;;) {
    // Non-blocking, so that a FIFO at the name does not hold the open up.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : ErrorNumber();
    if (int error = LockExclusive(fd, unlocked, fault == Injected::Short)) return error;
    // The holder before us may have renamed a new file over the name: lock that one instead.
    struct stat locked, named;
    if (::fstat(fd, &locked) == 0 && ::stat(path, &named) == 0 && SameFile(locked, named)) {
      *lock = fd;
      return 0;
    }
    ::close(fd);
  }
}

void FileUnlock(int lock) {
  if (lock >= 0) ::close(lock);
}

bool FileIsAt(int handle, const char* path) {
  struct stat open, named;
  return ::fstat(handle, &open) == 0 && ::lstat(path, &named) == 0 && SameFile(open, named);
}

bool FileIsAtIn(int handle, int dir, const char* name) {
  struct stat open, named;
  return ::fstat(handle, &open) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(open, named);
}

bool FileSamePath(const char* a, const char* b) {
  struct stat sa, sb;
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && SameFile(sa, sb);
}

int FileCopyRange(int in, uint32_t from, int out, uint32_t count, uint32_t* copied) {
  Injected fault = SeamCall(FileCall::Copy);
  *copied = 0;
  if (!SeamKernelCopy()) return kFileCopyUnsupported;
  if (fault == Injected::Fail) return EIO;
  size_t want = fault == Injected::Short ? count / 2u : count;
  off64_t position = from;
  size_t done = 0;
  // A large copy whose ends lie at the same place in a piece of the host's copy, but not in
  // its first page, is made in two: up to the next piece, then the rest, from the start of a
  // piece at both ends.
  size_t head = 0;
  if (want >= kAlignedCopyFrom) {
    const off_t at = ::lseek(out, 0, SEEK_CUR);
    const off_t page = ::sysconf(_SC_PAGESIZE);
    if (at >= 0 && page > 0 && at % kHostCopyPiece == position % kHostCopyPiece &&
        at % kHostCopyPiece >= page)
      head = static_cast<size_t>(kHostCopyPiece - at % kHostCopyPiece);
  }
  while (done < want) {
    const size_t ask = done < head ? head - done : want - done;
    ssize_t n = ::copy_file_range(in, &position, out, nullptr, ask, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Another file system, a host without the call, a file system that cannot do it.
      bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                         errno == ENOTSUP || errno == EINVAL;
      int error = unsupported ? kFileCopyUnsupported : ErrorNumber();
      *copied = static_cast<uint32_t>(done);
      SeamRecordWritten(out, done);
      return error;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  *copied = static_cast<uint32_t>(done);
  SeamRecordWritten(out, done);
  return 0;
}

int FileGetStamp(int handle, FileStamp* stamp) {
  if (SeamCall(FileCall::Stat) != Injected::None) return EIO;
  struct stat st;
  if (::fstat(handle, &st) != 0) return ErrorNumber();
  stamp->device = static_cast<uint64_t>(st.st_dev);
  stamp->inode = static_cast<uint64_t>(st.st_ino);
  stamp->size = static_cast<uint64_t>(st.st_size);
  stamp->modifiedSeconds = st.st_mtim.tv_sec;
  stamp->modifiedNanoseconds = st.st_mtim.tv_nsec;
  stamp->changedSeconds = st.st_ctim.tv_sec;
  stamp->changedNanoseconds = st.st_ctim.tv_nsec;
  return 0;
}

int FileMayWrite(const char* path, int* refusal) {
  *refusal = 0;
  if (SeamCall(FileCall::Stat) != Injected::None) return EIO;
  // With the effective ids, as an open for writing is decided.
  if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0) return 0;
  switch (errno) {
    case ENOENT:
      return 0;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      *refusal = errno;
      return 0;
    default:
      return ErrorNumber();
  }
}

namespace {

// FileRenameNew past its fault plan.
int RenameNew(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return kFileExistsAlready;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return ErrorNumber();
  // A file system that cannot refuse to replace in a rename refuses an existing name to a
  // link; one without links too is left the plain rename, after a last look at the name.
  if (::link(from, to) == 0) {
    (void)::unlink(from);
    return 0;
  }
  if (errno == EEXIST) return kFileExistsAlready;
  if (errno != EPERM && errno != EOPNOTSUPP) return ErrorNumber();
  struct stat st;
  if (::lstat(to, &st) == 0) return kFileExistsAlready;
  return ::rename(from, to) == 0 ? 0 : ErrorNumber();
}

}  // namespace

bool HostErrorIsNoMemory(int error) {
  return error == ENOMEM;
}

int FileRenameNew(const char* from, const char* to) {
  if (SeamCall(FileCall::Rename) != Injected::None) return EIO;
  const int rc = RenameNew(from, to);
  if (rc == 0) SeamRecord(FileOpKind::Rename, from, to);
  return rc;
}

int FileDeleteIfThere(const char* path) {
  if (SeamCall(FileCall::Delete) != Injected::None) return EIO;
  if (::unlink(path) == 0) {
    SeamRecord(FileOpKind::Delete, path);
    return 0;
  }
  return errno == ENOENT ? 0 : ErrorNumber();
}

int DirLock(const char* path, int* lock, bool* unlocked) {
  *lock = -1;
  if (unlocked != nullptr) *unlocked = false;
  const Injected fault = SeamCall(FileCall::Lock);
  if (fault == Injected::Fail) return EIO;
  std::string dir;
  if (int error = DirectoryInto(path, &dir)) return error;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory the process may write but not read is held without a lock.
  if (fd < 0 && errno == EACCES && unlocked != nullptr) *unlocked = true;
  if (fd < 0) return errno == EACCES ? 0 : ErrorNumber();
  if (int error = LockExclusive(fd, unlocked, fault == Injected::Short)) return error;
  *lock = fd;
  return 0;
}

int FileSync(int handle) {
  if (SeamCall(FileCall::Sync) != Injected::None) return EIO;
  if (::fsync(handle) != 0) return ErrorNumber();
  if (SeamRecording()) SeamRecord(FileOpKind::SyncFile, SeamHandlePath(handle).c_str());
  return 0;
}

int DirSync(const char* path) {
  if (SeamCall(FileCall::Sync) != Injected::None) return EIO;
  std::string dir;
  if (int error = DirectoryInto(path, &dir)) return error;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrorNumber();
  int rc = ::fsync(fd) == 0 ? 0 : ErrorNumber();
  ::close(fd);
  if (rc == 0) SeamRecord(FileOpKind::SyncDir, dir.c_str());
  return rc;
}

int DirOpen(const char* path, int* dir) {
  if (SeamCall(FileCall::Open) != Injected::None) return EIO;
  const std::string name = DirectoryOf(path);
  int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory the process may write but not read is held for its names only.
  if (fd < 0 && errno == EACCES) fd = ::open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrorNumber();
  *dir = fd;
  SeamRecordHandle(fd, name.c_str());
  return 0;
}

namespace {

// A unique part for a new name: random where the host gives randomness, otherwise from the
// time and the process; the exclusive create makes it unique either way.
std::string UniquePart() {
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  uint8_t random[kUniquePartLength] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32) ^
                    static_cast<uint64_t>(now.tv_sec);
    for (uint8_t& r : random) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      r = static_cast<uint8_t>(seed >> 56);
    }
  }
  std::string part(kUniquePartLength, '0');
  for (size_t i = 0; i < kUniquePartLength; ++i) part[i] = kAlphabet[random[i] % 36];
  return part;
}

std::string PathIn(int dir, const char* name) {
  return SeamHandlePath(dir) + "/" + name;
}

// FileCreateUnique's work. Every name is had before its file is created, and the name of the
// file created is handed over without a copy: once there is a file, no memory is needed.
int CreateUnique(int dir, std::string* name, int* handle) {
  const std::string stem = *name;
  for (int tries = 0; tries < 100; ++tries) {
    std::string candidate = stem + UniquePart();
    const int fd =
        ::openat(dir, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return ErrorNumber();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
      const int error = ErrorNumber();
      (void)::unlinkat(dir, candidate.c_str(), 0);
      ::close(fd);
      return error;
    }
    name->swap(candidate);
    *handle = fd;
    if (SeamRecording()) {
      const std::string path = PathIn(dir, name->c_str());
      SeamRecordHandle(fd, path.c_str());
      SeamRecord(FileOpKind::Create, path.c_str());
    }
    return 0;
  }
  return EEXIST;
}

}  // namespace

int FileCreateUnique(int dir, std::string* name, int* handle) {
  if (SeamCall(FileCall::Open) != Injected::None) return EIO;
  IgnoreFileSizeSignal();
  try {
    return CreateUnique(dir, name, handle);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

void FileLetGo(int handle) {
  (void)::flock(handle, LOCK_UN);
}

int FileRenameIn(int dir, const char* from, const char* to) {
  if (SeamCall(FileCall::Rename) != Injected::None) return EIO;
  if (::renameat(dir, from, dir, to) != 0) return ErrorNumber();
  if (SeamRecording())
    SeamRecord(FileOpKind::Rename, PathIn(dir, from).c_str(), PathIn(dir, to).c_str());
  return 0;
}

namespace {

// FileRenameNewIn past its fault plan.
int RenameNewIn(int dir, const char* from, const char* to) {
  if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return kFileExistsAlready;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return ErrorNumber();
  // As RenameNew: a link where the rename cannot refuse, the plain rename after a last look
  // where there are no links either.
  if (::linkat(dir, from, dir, to, 0) == 0) {
    (void)::unlinkat(dir, from, 0);
    return 0;
  }
  if (errno == EEXIST) return kFileExistsAlready;
  if (errno != EPERM && errno != EOPNOTSUPP) return ErrorNumber();
  struct stat st;
  if (::fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return kFileExistsAlready;
  return ::renameat(dir, from, dir, to) == 0 ? 0 : ErrorNumber();
}

}  // namespace

int FileRenameNewIn(int dir, const char* from, const char* to) {
  if (SeamCall(FileCall::Rename) != Injected::None) return EIO;
  const int rc = RenameNewIn(dir, from, to);
  if (rc == 0 && SeamRecording())
    SeamRecord(FileOpKind::Rename, PathIn(dir, from).c_str(), PathIn(dir, to).c_str());
  return rc;
}

int FileDeleteIn(int dir, const char* name) {
  if (SeamCall(FileCall::Delete) != Injected::None) return EIO;
  if (::unlinkat(dir, name, 0) == 0) {
    if (SeamRecording()) SeamRecord(FileOpKind::Delete, PathIn(dir, name).c_str());
    return 0;
  }
  return errno == ENOENT ? 0 : ErrorNumber();
}

int FileDeleteIdleIn(int dir, const char* name) {
  if (SeamCall(FileCall::Delete) != Injected::None) return EIO;
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;  // gone, a link, or nothing this process may look at: it stays
  struct stat open, named;
  int error = 0;
  // Under the lock, the name must still lead to the file that is locked.
  if (::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(open, named)) {
    if (::unlinkat(dir, name, 0) == 0) {
      if (SeamRecording()) SeamRecord(FileOpKind::Delete, PathIn(dir, name).c_str());
    } else if (errno != ENOENT) {
      error = ErrorNumber();
    }
  }
  ::close(fd);
  return error;
}

int DirNames(int dir, std::vector<std::string>* names) {
  names->clear();
  if (SeamCall(FileCall::Stat) != Injected::None) return EIO;
  // A handle of its own: the listing must not move dir's position or close it.
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : ErrorNumber();
  DIR* list = ::fdopendir(fd);
  if (list == nullptr) {
    const int error = ErrorNumber();
    ::close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(list);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A listing that memory does not hold fails as the host's own calls fail without it.
    try {
      names->emplace_back(name);
    } catch (const std::bad_alloc&) {
      error = ENOMEM;
      break;
    }
  }
  ::closedir(list);
  return error;
}

int DirSyncOpen(int dir) {
  if (SeamCall(FileCall::Sync) != Injected::None) return EIO;
  // A directory held for its names only (EBADF) cannot be flushed by this process.
  if (::fsync(dir) != 0) return errno == EBADF ? 0 : ErrorNumber();
  if (SeamRecording()) SeamRecord(FileOpKind::SyncDir, SeamHandlePath(dir).c_str());
  return 0;
}

const char* GetEnvValue(const char* name) {
  size_t nameLength = std::strlen(name);
  if (nameLength == 0 || environ == nullptr) return nullptr;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* text = *entry;
    if (std::strncmp(text, name, nameLength) != 0) continue;
    const char* equals = std::strchr(text, '=');
    if (equals == nullptr) return nullptr;
    // The whole name must match: KVT is not KVT_MACHINE.
    if (equals != text + nameLength) continue;
    const char* value = equals + 1;
    while (*value == ' ') ++value;
    g_support.envValue = value;
    return g_support.envValue.c_str();
  }
  return nullptr;
}

std::string HostErrorText(int error) {
  switch (error) {
    case kFileIsFifo:
      return "Is a FIFO";
    case kFileIsCharDevice:
      return "Is a character device";
    case kFileIsBlockDevice:
      return "Is a block device";
    case kFileIsSocket:
      return "Is a socket";
    default:
      return std::strerror(error);
  }
}

const char* FileKindName(int error) {
  switch (error) {
    case kFileIsFifo:
      return "a FIFO";
    case kFileIsCharDevice:
      return "a character device";
    case kFileIsBlockDevice:
      return "a block device";
    case kFileIsSocket:
      return "a socket";
    case EISDIR:
      return "a directory";
    default:
      return nullptr;
  }
}

int FileLength(int handle, uint64_t* length) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return ErrorNumber();
  *length = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return 0;
}

std::string GetProgramPath() {
  std::string path(kMaxPathLength + 1, '\0');
  ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<size_t>(length) > kMaxPathLength) return {};
  path.resize(static_cast<size_t>(length));
  return path;
}
