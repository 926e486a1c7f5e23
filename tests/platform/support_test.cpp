/*
 * Checks the file calls of the platform layer against real files, links, pipes and devices, and
 * then its lookups of environment values and account names. The fixture's tests work with relative
 * names in a temporary directory and follow one path: prepare files, set a fault plan where a
 * failure is wanted, make the call, then compare the error number, the output arguments and the
 * bytes on disk. An opened handle is the host's own descriptor, so tests mix these calls with
 * direct system calls. Fault plans and call counts outlive a single call, which is why a plan is
 * set on freshly reset state.
 */
#include "platform/support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/support_faults.h"
#include "support/child.h"
#include "support/reset.h"
#include "support/tempdir.h"

namespace {

// googletest builds a new fixture for each test, so no test sees another's files. The directory is
// a member and therefore exists before SetUp and until after TearDown, with both resets inside its
// lifetime.
class SupportTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  TempDir dir;
};

TEST_F(SupportTest, CreateBitEmptiesTheFileBeforeOpening) {
  // The old bytes make the check count: without the emptying, the first read below would return 3
  // bytes instead of 0.
  WriteFileBytes("f", {1, 2, 3});
  int h = -1;
  ASSERT_EQ(FileOpen("f", kOpenCreate | kOpenReadWrite, &h), 0);
  uint16_t n = 0;
  uint8_t buf[4];
  ASSERT_EQ(FileRead(h, buf, 4, &n), 0);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(FileWrite(h, "ab", 2, &n), 0);
  EXPECT_EQ(n, 2);
  // The write left the position at 2, the end of the file. From 1 there is a single byte left, so
  // a read that asks for 4 gets 1.
  ASSERT_EQ(FileSeek(h, 1), 0);
  ASSERT_EQ(FileRead(h, buf, 4, &n), 0);
  EXPECT_EQ(n, 1);  // fewer bytes at the end of the file is no error
  EXPECT_EQ(buf[0], 'b');
  EXPECT_EQ(FileClose(h), 0);
}

TEST_F(SupportTest, OpenFailsForMissingFilesAndDirectories) {
  int h = -1;
  EXPECT_NE(FileOpen("missing", kOpenRead, &h), 0);
  // The directory does exist, so this refusal is about what it is and not about a missing name.
  EXPECT_NE(FileOpen(".", kOpenRead, &h), 0);
  EXPECT_FALSE(FileExists("missing"));
  EXPECT_FALSE(FileExists("."));
}

// A block device this process can open, or empty.
std::string OpenableBlockDevice() {
  // With an error code given, a /dev that cannot be listed yields an empty range instead of an
  // exception, and the result is then the empty string.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    struct stat st;
    const std::string path = entry.path().string();
    // stat follows links, so a link in /dev that leads to a block device is taken as well.
    if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
    // The trial open is the real test of the rights: a device that exists but may not be opened is
    // passed over and the next entry tried.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) continue;
    ::close(fd);
    return path;
  }
  // An empty result makes the caller leave out its block device case instead of failing.
  return {};
}

// A writer is held on the FIFO, so that an open that waited for one would not wait for ever.
TEST_F(SupportTest, AReadOpenRefusesWhatIsNoRegularFileAtOnceAndSaysWhatItIs) {
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  // On Linux, opening a FIFO for both directions succeeds at once with no one at the other end; a
  // write-only open with O_NONBLOCK would fail with ENXIO for want of a reader.
  const int writer = ::open("fifo", O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "sock");
  // bind is what creates the socket's file. Nothing needs to listen on it, as only the kind of the
  // file matters here.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::filesystem::create_directory("dir");
  // One error number is followed through three functions: FileOpen returns it, FileKindName turns
  // it into a noun phrase and HostErrorText into a message. A directory has the host's own EISDIR,
  // the other kinds have numbers of this layer.
  struct Case {
    std::string path;
    int error;
    const char* kind;
    const char* text;
  };
  std::vector<Case> cases = {
      {"fifo", kFileIsFifo, "a FIFO", "Is a FIFO"},
      {"/dev/null", kFileIsCharDevice, "a character device", "Is a character device"},
      {"sock", kFileIsSocket, "a socket", "Is a socket"},
      {"dir", EISDIR, "a directory", "Is a directory"},
  };
  if (std::string block = OpenableBlockDevice(); !block.empty())
    cases.push_back({block, kFileIsBlockDevice, "a block device", "Is a block device"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int h = -1;
    EXPECT_EQ(FileOpen(c.path.c_str(), kOpenRead, &h), c.error);
    // A refused open leaves the caller's handle as it was, so -1 still means that there is nothing
    // to close.
    EXPECT_EQ(h, -1);
    EXPECT_STREQ(FileKindName(c.error), c.kind);
    EXPECT_EQ(HostErrorText(c.error), c.text);
  }
  // Null marks a number that tells no kind of file, success included, so a caller can use the
  // result to choose its wording.
  EXPECT_EQ(FileKindName(0), nullptr);
  EXPECT_EQ(FileKindName(ENOENT), nullptr);
  EXPECT_EQ(FileKindName(EACCES), nullptr);
  ::close(sock);
  ::close(writer);
}

TEST_F(SupportTest, ARegularFileOpensForReadingAsAlwaysAndAnyKindTakesTheRestAsItIs) {
  WriteFileBytes("f", Bytes(5, 1));
  int h = -1;
  ASSERT_EQ(FileOpen("f", kOpenRead, &h), 0);
  // F_GETFL reads the flags of the open descriptor itself. Were O_NONBLOCK left on after the open,
  // a read could return EAGAIN where callers expect it to wait.
  EXPECT_EQ(::fcntl(h, F_GETFL) & O_NONBLOCK, 0);  // reads wait as they always did
  uint64_t length = 0;
  EXPECT_EQ(FileLength(h, &length), 0);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(FileClose(h), 0);

  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  // With kOpenAnyKind the FIFO is really opened for reading, and a plain read open waits for a
  // writer. Holding this end open lets it return.
  const int writer = ::open("fifo", O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  for (const char* path : {"fifo", "/dev/null"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(FileOpen(path, kOpenRead | kOpenAnyKind, &h), 0);
    EXPECT_EQ(FileClose(h), 0);
  }
  // Writing to a device is no read open.
  ASSERT_EQ(FileOpen("/dev/null", kOpenWrite, &h), 0);
  EXPECT_EQ(FileClose(h), 0);
  int unused = -1;
  // The flag lifts the refusal of FIFOs and devices but not that of directories, which still give
  // EISDIR.
  EXPECT_EQ(FileOpen(".", kOpenRead | kOpenAnyKind, &unused), EISDIR);
  ::close(writer);
}

TEST_F(SupportTest, DirExistsOnlyForDirectories) {
  WriteFileBytes("file", Bytes(4, 1));
  std::filesystem::create_directory("dir");
  // The link is judged by what it leads to, so a link to a directory counts as one.
  std::filesystem::create_directory_symlink("dir", "link");
  EXPECT_TRUE(DirExists("."));
  EXPECT_TRUE(DirExists("dir"));
  EXPECT_TRUE(DirExists("link"));
  EXPECT_FALSE(DirExists("file"));
  EXPECT_FALSE(DirExists("missing"));
}

TEST_F(SupportTest, ReadRefusesMoreThan30000Bytes) {
  // One byte above the limit, so that the refused and the largest accepted request can both be
  // tried on the same file.
  WriteFileBytes("f", Bytes(30001, 7));
  int h = -1;
  ASSERT_EQ(FileOpen("f", kOpenRead, &h), 0);
  static uint8_t buf[30001];
  // A value no call here would return: the 0 expected after the refusal must have been stored by
  // FileRead itself.
  uint16_t n = 99;
  EXPECT_EQ(FileRead(h, buf, 30001, &n), EINVAL);
  EXPECT_EQ(n, 0);
  // The file has 30001 bytes, so a full count of 30000 fits only because the refused call moved
  // the position by at most one byte.
  EXPECT_EQ(FileRead(h, buf, 30000, &n), 0);
  EXPECT_EQ(n, 30000);
  EXPECT_EQ(FileClose(h), 0);
}

TEST_F(SupportTest, FaultPlansFailOrShortenTheNthCall) {
  // A plan names the kind of call, which one of them to hit counted from 1, what happens to it,
  // and whether the later ones are hit too. The second and third results tell the last two
  // settings apart: EIO then 0 for a single failure, EIO twice for a lasting one.
  struct Case {
    FileFaultPlan plan;
    int firstResult, secondResult, thirdResult;
    uint16_t secondCount;
  };
  const Case cases[] = {
      {{FileCall::Read, 2, FaultMode::Fail, false}, 0, EIO, 0, 0},
      {{FileCall::Read, 2, FaultMode::Fail, true}, 0, EIO, EIO, 0},
      {{FileCall::Read, 2, FaultMode::Short, false}, 0, 0, 0, 2},
  };
  WriteFileBytes("f", Bytes(64, 1));
  for (const Case& c : cases) {
    // The count of calls must start again for each case. Otherwise the three reads of the case
    // before would be counted in, and the second read here would be the fifth.
    ResetFileFaults();
    FileFaultsPlan(c.plan);
    int h = -1;
    ASSERT_EQ(FileOpen("f", kOpenRead, &h), 0);
    uint8_t buf[4];
    uint16_t n = 0;
    EXPECT_EQ(FileRead(h, buf, 4, &n), c.firstResult);
    EXPECT_EQ(FileRead(h, buf, 4, &n), c.secondResult);
    // A shortened read succeeds with half of what was asked, 2 of 4 bytes; a failed one reports a
    // count of 0.
    EXPECT_EQ(n, c.secondCount);
    EXPECT_EQ(FileRead(h, buf, 4, &n), c.thirdResult);
    // The read that the plan made fail is counted like the others.
    EXPECT_EQ(FileCallCount(FileCall::Read), 3);
    EXPECT_EQ(FileClose(h), 0);
  }
}

// A read at a position takes the bytes from there, leaves the file's position alone, stops at
// the end of the file, refuses more than 30000 bytes and counts as a read for a fault plan.
TEST_F(SupportTest, AReadAtAPositionLeavesThePositionAndCountsAsARead) {
  Bytes bytes(40000);
  // The low byte of i * 7 runs through 256 different values before it repeats, so bytes taken from
  // a slightly wrong position do not match.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  WriteFileBytes("f", bytes);
  struct Case {
    uint32_t position;
    uint16_t count;
    FileFaultPlan plan;
    int result;
    uint16_t got;
  };
  // The file has 40000 bytes: from 39990 only 10 of the 16 are there. A shortened read gives 8 of
  // 16. In the last case the test's own FileSeek is the first seek, so any seek made inside
  // FileReadAt would be the second and would fail.
  const Case cases[] = {
      {0, 16, {}, 0, 16},
      {39990, 16, {}, 0, 10},  // the end of the file
      {50000, 16, {}, 0, 0},   // beyond it
      {100, 30000, {}, 0, 30000},
      {100, 30001, {}, EINVAL, 0},
      {7, 16, {FileCall::Read, 1, FaultMode::Fail, false}, EIO, 0},
      {7, 16, {FileCall::Read, 1, FaultMode::Short, false}, 0, 8},
      {7, 16, {FileCall::Seek, 2, FaultMode::Fail, true}, 0, 16},  // it makes no seek
  };
  static uint8_t buf[30001];
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " " + std::to_string(c.count));
    ResetFileFaults();
    FileFaultsPlan(c.plan);
    int h = -1;
    ASSERT_EQ(FileOpen("f", kOpenRead, &h), 0);
    // Position 3 is neither the start of the file nor a position that a case reads from, so a
    // position that was moved or set to 0 shows in the read at the end of the round.
    ASSERT_EQ(FileSeek(h, 3), 0);
    uint16_t n = 99;
    EXPECT_EQ(FileReadAt(h, c.position, buf, c.count, &n), c.result);
    EXPECT_EQ(n, c.got);
    for (uint16_t i = 0; i < n; ++i) ASSERT_EQ(buf[i], bytes[c.position + i]) << i;
    // This holds for the refused request of 30001 bytes too: a read is counted even when it ends
    // in EINVAL.
    EXPECT_EQ(FileCallCount(FileCall::Read), 1);
    // The file's own position is where the seek put it.
    uint8_t next = 0;
    // The plan is dropped first, so that the check of the position below is a plain read that no
    // fault can touch.
    ResetFileFaults();
    ASSERT_EQ(FileRead(h, &next, 1, &n), 0);
    EXPECT_EQ(next, bytes[3]);
    EXPECT_EQ(FileClose(h), 0);
  }
  // A pipe has no positions, so the host's ESPIPE must come through instead of bytes read from the
  // front.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  uint16_t n = 0;
  EXPECT_EQ(FileReadAt(fds[0], 0, buf, 1, &n), ESPIPE);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(SupportTest, RenameReplacesTheTarget) {
  WriteFileBytes("a", {1});
  WriteFileBytes("b", {2});
  ASSERT_EQ(FileRename("a", "b"), 0);
  EXPECT_EQ(ReadFileBytes("b"), Bytes{1});
  EXPECT_FALSE(FileExists("a"));
  EXPECT_EQ(FileDelete("b"), 0);
  // Deleting a name that is gone is an error here, unlike with FileDeleteIfThere.
  EXPECT_NE(FileDelete("b"), 0);
}

TEST_F(SupportTest, AnExclusiveCreateMakesANewFileAndNeverFollowsALink) {
  WriteFileBytes("victim", {1, 2, 3});
  std::filesystem::create_symlink("victim", "link");
  std::filesystem::create_symlink("nowhere", "dangling");
  const uint16_t mode = kOpenCreate | kOpenExclusive | kOpenWrite;
  int h = -1;
  // Each name is taken already: by a file, by a link to that file, and by a link to nothing. An
  // exclusive create refuses all three, as the entry itself counts and not what it leads to.
  for (const char* name : {"victim", "link", "dangling"}) EXPECT_NE(FileOpen(name, mode, &h), 0);
  EXPECT_EQ(ReadFileBytes("victim"), (Bytes{1, 2, 3}));
  // A create that followed the dangling link would have made this file.
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
  ASSERT_EQ(FileOpen("fresh", mode, &h), 0);
  EXPECT_TRUE(FileIsAt(h, "fresh"));
  EXPECT_FALSE(FileIsAt(h, "victim"));
  EXPECT_EQ(FileClose(h), 0);
}

TEST_F(SupportTest, LinksResolveToTheirFinalTarget) {
  std::filesystem::create_directories("d/e");
  // A relative target counts from the directory of the link: e/f inside d is d/e/f. That file is
  // never made, so the resolving must not depend on the target being there.
  std::filesystem::create_symlink("e/f", "d/rel");
  // Two links in a row, so one step is not enough: top leads to d/rel and that to d/e/f.
  std::filesystem::create_symlink("d/rel", "top");
  std::filesystem::create_symlink("/abs/path", "abs");
  // A link to itself has no final target; the call must give up with an error instead of following
  // it for ever.
  std::filesystem::create_symlink("loop", "loop");
  struct Case {
    const char* path;
    const char* target;
  };
  const Case cases[] = {
      {"plain", "plain"}, {"d/rel", "d/e/f"}, {"top", "d/e/f"}, {"abs", "/abs/path"}};
  for (const Case& c : cases) {
    std::string target;
    EXPECT_EQ(FileResolveLink(c.path, &target), 0) << c.path;
    EXPECT_EQ(target, c.target);
  }
  std::string target;
  EXPECT_NE(FileResolveLink("loop", &target), 0);
}

TEST_F(SupportTest, ALockIsTakenOnTheFileThatHasTheName) {
  int lock = -1;
  // A missing file gives success with a lock of -1, so a caller has to look at the handle, not
  // just at the result, to know whether it holds a lock.
  ASSERT_EQ(FileLock("missing", &lock), 0);
  EXPECT_EQ(lock, -1);  // nothing to lock
  WriteFileBytes("f", {1});
  ASSERT_EQ(FileLock("f", &lock), 0);
  ASSERT_NE(lock, -1);
  EXPECT_TRUE(FileIsAt(lock, "f"));
  // Two spellings of one file are the same path here, while a name with no file behind it matches
  // nothing.
  EXPECT_TRUE(FileSamePath("f", "./f"));
  EXPECT_FALSE(FileSamePath("f", "missing"));
  FileUnlock(lock);
}

TEST_F(SupportTest, SeekAndReadFailWithTheHostsErrorNumber) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  uint8_t buf[4];
  uint16_t n = 0;
  struct Case {
    int handle;
    int seek;
    int read;
  };
  // Seeking fails on both ends of a pipe with ESPIPE, reading fails on the write end alone, and -1
  // is no descriptor at all, so both calls give EBADF.
  const Case cases[] = {{fds[0], ESPIPE, 0}, {fds[1], ESPIPE, EBADF}, {-1, EBADF, EBADF}};
  // The byte has to be in the pipe before the loop, or the read from fds[0] would wait for ever.
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    EXPECT_EQ(FileSeek(c.handle, 0), c.seek);
    EXPECT_EQ(FileRead(c.handle, buf, 1, &n), c.read);
  }
  ::close(fds[0]);
  ::close(fds[1]);
  ResetFileFaults();
  FileFaultsPlan({FileCall::Seek, 1, FaultMode::Fail, false});
  WriteFileBytes("f", {1});
  int h = -1;
  ASSERT_EQ(FileOpen("f", kOpenRead, &h), 0);
  // The plan covers the first seek only, so the same call succeeds when it is made again.
  EXPECT_EQ(FileSeek(h, 0), EIO);
  EXPECT_EQ(FileSeek(h, 0), 0);
  EXPECT_EQ(FileClose(h), 0);
}

// The stamp of an open file moves with every change of it, and with nothing else.
TEST_F(SupportTest, AStampTellsTheFileAndEveryChangeOfIt) {
  WriteFileBytes("f", {1, 2, 3});
  // The time is set far back so that the later write surely gives a different one. With a fresh
  // file, both times could fall within one tick of a coarse file system clock.
  const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "f", past, 0), 0);
  int h = -1;
  ASSERT_EQ(FileOpen("f", kOpenRead, &h), 0);
  FileStamp first, again;
  ASSERT_EQ(FileGetStamp(h, &first), 0);
  uint8_t buf[3];
  uint16_t n = 0;
  ASSERT_EQ(FileRead(h, buf, 3, &n), 0);
  ASSERT_EQ(FileGetStamp(h, &again), 0);
  EXPECT_EQ(first, again);  // reading changes nothing
  EXPECT_EQ(first.size, 3u);
  EXPECT_EQ(first.modifiedSeconds, 1000000000);
  // Size and inode stay the same, so the stamps can differ only if they take in the time of the
  // change.
  WriteFileBytes("f", {1, 2, 4});  // in place, same size
  ASSERT_EQ(FileGetStamp(h, &again), 0);
  EXPECT_NE(first, again);
  EXPECT_EQ(first.inode, again.inode);
  ResetFileFaults();
  FileFaultsPlan({FileCall::Stat, 1, FaultMode::Fail, false});
  EXPECT_EQ(FileGetStamp(h, &again), EIO);
  EXPECT_EQ(FileClose(h), 0);
}

// Whether a file may be written, as a user without rights finds it.
TEST_F(SupportTest, MayWriteGivesTheHostsReasonForAFileTheUserMayNotWrite) {
  NEED_ROOT("to give a file to another user and become that user");
  // The user that the child becomes must be able to reach the files in this directory by name.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  WriteFileBytes("mine", {1});
  WriteFileBytes("root's", {1});
  WriteFileBytes("open", {1});
  ASSERT_EQ(::chown("mine", kNobody, kNobody), 0);
  ASSERT_EQ(::chmod("open", 0666), 0);
  // Giving up root cannot be undone in the process that does it, so a child does it and reports
  // through its exit status. It leaves with _exit, which runs neither the fixture's cleanup nor
  // the rest of the test program.
  pid_t pid = ::fork();
  if (pid == 0) {
    // 100 lies outside the case numbers 1 to 4, so a failed change of user is not mistaken for a
    // failed case.
    if (!BecomeNobody()) ::_exit(100);
    struct Case {
      const char* path;
      int refusal;
    };
    const Case cases[] = {{"mine", 0}, {"root's", EACCES}, {"open", 0}, {"missing", 0}};
    int k = 0;
    for (const Case& c : cases) {
      ++k;
      int refusal = -1;
      // Two answers are checked: the return value says whether the question could be settled, and
      // refusal holds the reason against writing, or 0. A missing file gives no reason against it.
      if (FileMayWrite(c.path, &refusal) != 0 || refusal != c.refusal) ::_exit(k);
    }
    ::_exit(0);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the case that failed, from 1";
  int refusal = -1;
  EXPECT_EQ(FileMayWrite("root's", &refusal), 0);
  EXPECT_EQ(refusal, 0);  // root may
  ResetFileFaults();
  FileFaultsPlan({FileCall::Stat, 1, FaultMode::Fail, false});
  // A failing stat is a failure of the call itself, so it comes back as the result and not as a
  // refusal.
  EXPECT_EQ(FileMayWrite("root's", &refusal), EIO);
}

TEST_F(SupportTest, ARenameToANewNameNeverReplacesAFile) {
  WriteFileBytes("a", {1});
  WriteFileBytes("b", {2});
  EXPECT_EQ(FileRenameNew("a", "b"), kFileExistsAlready);
  EXPECT_EQ(ReadFileBytes("a"), Bytes{1});
  EXPECT_EQ(ReadFileBytes("b"), Bytes{2});
  std::filesystem::create_symlink("nowhere", "dangling");
  // The dangling link occupies the name although nothing is behind it, so the rename must not
  // replace it.
  EXPECT_EQ(FileRenameNew("a", "dangling"), kFileExistsAlready);
  EXPECT_EQ(FileRenameNew("a", "c"), 0);
  EXPECT_EQ(ReadFileBytes("c"), Bytes{1});
  EXPECT_FALSE(FileExists("a"));
  // The file a has moved to c, so this time it is the source that is missing.
  EXPECT_NE(FileRenameNew("a", "d"), 0);
  EXPECT_EQ(FileDeleteIfThere("c"), 0);
  EXPECT_EQ(FileDeleteIfThere("c"), 0);  // nothing there is no failure
  EXPECT_EQ(FileDeleteIfThere("dangling"), 0);
  // The listing shows that the link itself was removed and that no failed rename left anything
  // behind.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"b"});
}

// A directory's lock is exclusive: a second process waits for the first.
TEST_F(SupportTest, ADirectoryLockIsHeldUntilItIsReleased) {
  std::filesystem::create_directories("d");
  int lock = -1;
  // The lock is for the directory, and the file named need not exist: the child asks with another
  // name in d and still has to wait.
  ASSERT_EQ(DirLock("d/new", &lock), 0);
  ASSERT_NE(lock, -1);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(lock);  // the parent's, which would hold the lock here too
    int mine = -1;
    const auto start = std::chrono::steady_clock::now();
    if (DirLock("d/other", &mine) != 0) ::_exit(100);
    // The parent holds the lock for 250 ms after the fork. Asking for 150 ms leaves the child 100
    // ms to get started before its clock runs.
    const auto waited = std::chrono::steady_clock::now() - start;
    ::_exit(waited >= std::chrono::milliseconds(150) ? 0 : 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  // The release must come before waitpid, or parent and child would wait for each other.
  FileUnlock(lock);
  int status = -1;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ResetFileFaults();
  FileFaultsPlan({FileCall::Lock, 1, FaultMode::Fail, false});
  EXPECT_EQ(DirLock("d/new", &lock), EIO);
  // The variable still had the number of the released lock, so the -1 shows that a failed DirLock
  // clears it.
  EXPECT_EQ(lock, -1);
}

TEST_F(SupportTest, APiecedWriteWritesThePiecesInOrderAndCountsAsAWrite) {
  Bytes big(200000);
  // The part i * 11 repeats after 256 bytes; adding i / 300 shifts the pattern along the file, so
  // pieces written in the wrong order or twice are noticed.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 11 + i / 300);
  // More pieces than the host takes in one call, empty ones among them.
  std::vector<FilePiece> pieces;
  Bytes expected;
  // The sizes run 1, 3, 9 and on to 2187, then 6561 % 4099 = 2462, and so on. They never become 0,
  // since 3 and 4099 have no common factor, so the loop moves on in every round.
  for (size_t at = 0, n = 1; at + n <= big.size(); at += n, n = n * 3 % 4099) {
    pieces.push_back({big.data() + at, static_cast<uint32_t>(n)});
    pieces.push_back({big.data(), 0});
    expected.insert(expected.end(), big.begin() + static_cast<long>(at),
                    big.begin() + static_cast<long>(at + n));
  }
  ASSERT_GT(pieces.size(), 200u);
  const auto total = static_cast<uint32_t>(expected.size());
  struct Case {
    FileFaultPlan plan;
    int result;
    uint32_t written;
  };
  // A shortened write stops at half of the total of all pieces, not at half of each, so the file
  // holds a plain prefix of the expected bytes.
  const Case cases[] = {
      {{}, 0, total},
      {{FileCall::Write, 1, FaultMode::Fail, false}, EIO, 0},
      {{FileCall::Write, 1, FaultMode::Short, false}, 0, total / 2},
  };
  for (const Case& c : cases) {
    ResetFileFaults();
    FileFaultsPlan(c.plan);
    int h = -1;
    ASSERT_EQ(FileOpen("out", kOpenCreate | kOpenWrite, &h), 0);
    uint32_t written = 77;
    EXPECT_EQ(FileWritePieces(h, pieces.data(), static_cast<int>(pieces.size()), &written),
              c.result);
    EXPECT_EQ(written, c.written);
    // However many pieces there are, a fault plan sees a single write.
    EXPECT_EQ(FileCallCount(FileCall::Write), 1);
    EXPECT_EQ(FileClose(h), 0);
    EXPECT_EQ(ReadFileBytes("out"), Bytes(expected.begin(), expected.begin() + c.written));
  }
}

TEST_F(SupportTest, TheHostsCopyTakesARangeToTheCurrentPositionAndLeavesTheSourcePosition) {
  Bytes source(40000);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + i / 256);
  WriteFileBytes("in", source);
  int in = -1, out = -1;
  ASSERT_EQ(FileOpen("in", kOpenRead, &in), 0);
  ASSERT_EQ(FileOpen("out", kOpenCreate | kOpenWrite, &out), 0);
  ASSERT_EQ(FileSeek(in, 5), 0);
  uint16_t n = 0;
  ASSERT_EQ(FileWrite(out, "hd", 2, &n), 0);
  uint32_t copied = 0;
  // The bytes go to position 2, right behind "hd", and the length is above the 30000 that limits a
  // single read.
  ASSERT_EQ(FileCopyRange(in, 100, out, 35000, &copied), 0);
  EXPECT_EQ(copied, 35000u);
  // Past the end of the source: fewer bytes, no error.
  ASSERT_EQ(FileCopyRange(in, 39990, out, 100, &copied), 0);
  EXPECT_EQ(copied, 10u);
  // This byte lands at 2 + 35000 + 10 = 35012 only if both copies moved the position of the
  // target.
  ASSERT_EQ(FileWrite(out, "t", 1, &n), 0);
  EXPECT_EQ(FileClose(out), 0);
  Bytes expected = {'h', 'd'};
  expected.insert(expected.end(), source.begin() + 100, source.begin() + 35100);
  expected.insert(expected.end(), source.end() - 10, source.end());
  expected.push_back('t');
  EXPECT_EQ(ReadFileBytes("out"), expected);
  uint8_t b = 0;
  ASSERT_EQ(FileRead(in, &b, 1, &n), 0);
  EXPECT_EQ(b, source[5]);  // the source's own position is untouched
  EXPECT_EQ(FileClose(in), 0);
}

// A large copy whose ends lie at one place in the middle of the host's pieces is made in two
// calls of the host, as one copy all the same: every byte, one call counted, and shortened by a
// fault plan as a whole.
TEST_F(SupportTest, ALargeCopyFromTheMiddleOfAPieceIsOneCopy) {
  Bytes source(400000);
  // The part i / 4096 differs from one 4096-byte block to the next, so a block copied to the wrong
  // place shows although i * 13 repeats every 256 bytes.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 13 + i / 4096);
  WriteFileBytes("in", source);
  for (bool shortened : {false, true}) {
    ResetFileFaults();
    if (shortened) FileFaultsPlan({FileCall::Copy, 1, FaultMode::Short, false});
    int in = -1, out = -1;
    ASSERT_EQ(FileOpen("in", kOpenRead, &in), 0);
    ASSERT_EQ(FileOpen("out", kOpenCreate | kOpenWrite, &out), 0);
    const Bytes before(70000, 0xEE);
    uint16_t n = 0;
    // The count n has 16 bits and cannot hold 70000, so the filler goes in as 30000, 30000 and
    // 10000.
    ASSERT_EQ(FileWrite(out, before.data(), 30000, &n), 0);
    ASSERT_EQ(FileWrite(out, before.data(), 30000, &n), 0);
    ASSERT_EQ(FileWrite(out, before.data(), 10000, &n), 0);
    // From 70000 + 65536 to 70000: the same place in a piece, 4464 bytes into it.
    uint32_t copied = 0;
    // The range ends exactly at the end of the source, 135536 + 264464 = 400000. When shortened,
    // half of the whole length is copied, 132232 bytes, however the host's calls divide it.
    ASSERT_EQ(FileCopyRange(in, 135536, out, 264464, &copied), 0);
    const uint32_t expected = shortened ? 132232 : 264464;
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(FileCallCount(FileCall::Copy), 1);
    EXPECT_EQ(FileClose(out), 0);
    EXPECT_EQ(FileClose(in), 0);
    Bytes file(before.size() + expected, 0xEE);
    std::copy_n(source.begin() + 135536, expected, file.begin() + 70000);
    EXPECT_EQ(ReadFileBytes("out"), file) << (shortened ? "shortened" : "whole");
  }
  ResetFileFaults();
}

TEST_F(SupportTest, TheHostsCopyFailsShortensOrIsUnsupportedOnRequest) {
  struct Case {
    FileFaultPlan plan;
    bool supported;
    int result;
    uint32_t copied;
  };
  // Half of 1003 is rounded down to 501. An unsupported copy reports 0 bytes and leaves the target
  // empty, so a caller can still copy the range by other means from the start.
  const Case cases[] = {
      {{FileCall::Copy, 1, FaultMode::Fail, false}, true, EIO, 0},
      {{FileCall::Copy, 1, FaultMode::Short, false}, true, 0, 501},
      {{}, false, kFileCopyUnsupported, 0},
      {{}, true, 0, 1003},
  };
  WriteFileBytes("in", Bytes(2000, 9));
  for (const Case& c : cases) {
    ResetFileFaults();
    FileFaultsPlan(c.plan);
    FileFaultsKernelCopy(c.supported);
    int in = -1, out = -1;
    ASSERT_EQ(FileOpen("in", kOpenRead, &in), 0);
    ASSERT_EQ(FileOpen("out", kOpenCreate | kOpenWrite, &out), 0);
    uint32_t copied = 77;
    EXPECT_EQ(FileCopyRange(in, 3, out, 1003, &copied), c.result);
    EXPECT_EQ(copied, c.copied);
    EXPECT_EQ(FileCallCount(FileCall::Copy), 1);
    EXPECT_EQ(FileClose(out), 0);
    EXPECT_EQ(FileClose(in), 0);
    EXPECT_EQ(ReadFileBytes("out"), Bytes(c.copied, 9));
  }
  ResetFileFaults();
  // A reset makes the copy supported again.
  int in = -1, out = -1;
  ASSERT_EQ(FileOpen("in", kOpenRead, &in), 0);
  ASSERT_EQ(FileOpen("out", kOpenCreate | kOpenWrite, &out), 0);
  uint32_t copied = 0;
  EXPECT_EQ(FileCopyRange(in, 0, out, 2000, &copied), 0);
  EXPECT_EQ(copied, 2000u);
  EXPECT_EQ(FileClose(out), 0);
  EXPECT_EQ(FileClose(in), 0);
}

// This host copies between files of different file systems of its own accord or says that it
// cannot; it never leaves a copy half done without saying so.
TEST_F(SupportTest, TheHostsCopyBetweenFileSystemsIsDoneOrReportedUnsupported) {
  const std::string other = "/dev/shm";
  struct stat here, there;
  // Two paths are on different file systems when their device numbers differ; with only one file
  // system there is nothing to try and the test is skipped.
  if (::stat(".", &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system at " << other;
  }
  // The source lies outside the test's own directory, so the process id keeps runs at the same
  // time apart and the test removes the file itself.
  const std::string source = other + "/kvt_copy_" + std::to_string(::getpid());
  WriteFileBytes(source, Bytes(3000, 4));
  int in = -1, out = -1;
  ASSERT_EQ(FileOpen(source.c_str(), kOpenRead, &in), 0);
  ASSERT_EQ(FileOpen("out", kOpenCreate | kOpenWrite, &out), 0);
  uint32_t copied = 77;
  const int rc = FileCopyRange(in, 0, out, 3000, &copied);
  EXPECT_EQ(FileClose(out), 0);
  EXPECT_EQ(FileClose(in), 0);
  std::remove(source.c_str());
  if (rc == kFileCopyUnsupported) {
    EXPECT_EQ(copied, 0u);
    EXPECT_EQ(ReadFileBytes("out"), Bytes{});
  } else {
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(copied, 3000u);
    EXPECT_EQ(ReadFileBytes("out"), Bytes(3000, 4));
  }
}

TEST(GetEnvValueTest, MatchesTheWholeNameInEnvironmentOrderAndSkipsBlanks) {
  ::setenv("KVTTEST_ONE", "  /opt/tape", 1);
  ASSERT_NE(GetEnvValue("KVTTEST_ONE"), nullptr);
  EXPECT_STREQ(GetEnvValue("KVTTEST_ONE"), "/opt/tape");
  EXPECT_EQ(GetEnvValue(""), nullptr);
  EXPECT_EQ(GetEnvValue("KVTTEST_NONE"), nullptr);
  // The whole name must match: a variable whose name merely begins with it is not taken.
  EXPECT_EQ(GetEnvValue("KVTTEST_ON"), nullptr);
  // Values are kept whole, at any length the host allows.
  for (size_t length : {size_t{127}, size_t{128}, size_t{200}, size_t{100000}}) {
    // The lengths lie just below, at and far above 128. The last character differs from the rest,
    // so a value cut short cannot pass for the whole.
    std::string longValue(length, 'x');
    longValue.back() = 'y';
    ::setenv("KVTTEST_LONG", longValue.c_str(), 1);
    EXPECT_EQ(GetEnvValue("KVTTEST_LONG"), longValue) << length;
  }
  ::unsetenv("KVTTEST_ONE");
  ::unsetenv("KVTTEST_LONG");
}

}  // namespace

namespace {

// An account's name comes from the line that begins with it; the rest of a line too long for
// one read is no record of its own, and an id the file does not name is given as the number.
TEST(AccountName, NamesTheIdFromTheLineThatBeginsWithIt) {
  TempDir dir;
  const std::string file = dir / "passwd";
  // Were the rest of the long line read as a line of its own, it would look like a record for id
  // 4242. The cases therefore expect that id to come back as the number, while 77 is still found
  // at the line's beginning.
  const std::string longTail = std::string(1100, 'g') + "tail:x:4242:4242::/:/bin/sh";
  const std::string text =
      "root:x:0:0:root:/root:/bin/sh\n"
      "long:x:77:77:" +
      longTail +
      "\n"
      "kvt:x:1001:1001::/home/kvt:/bin/sh\n";
  WriteFileBytes(file, Bytes(text.begin(), text.end()));
  struct Case {
    unsigned id;
    const char* name;
  };
  const Case cases[] = {{0, "root"}, {77, "long"}, {1001, "kvt"}, {4242, "4242"}, {5, "5"}};
  for (const Case& c : cases) EXPECT_EQ(AccountName(file.c_str(), c.id), c.name) << c.id;
  // A file that cannot be found is treated like one that does not name the id.
  EXPECT_EQ(AccountName((dir / "none").c_str(), 3), "3");
}

}  // namespace
