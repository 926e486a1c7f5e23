// What a save refuses to do to the library's file: undo another program's rewrite of it, replace
// a file the user may not write, write offsets past 32 bits, or create a file that another
// save created first; and what the host says when it fails.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "fixture.h"
#include "reslib/libstate.h"
#include "support/child.h"

namespace {

namespace fs = std::filesystem;

const std::vector<FixtureRes> kOld = {
    {"CARD", 1, Fill(28, 1)},
    {"DRVR", 3, Fill(3000, 2), "RB-6 Driver"},
    {"DCFG", 3, Fill(50, 3), "", kResPreload},
    {"DRVR", 10, Fill(9000, 4)},
};
// What another program writes over the library: another library of the same types.
const std::vector<FixtureRes> kOther = {
    {"CARD", 1, Fill(28, 5)},
    {"DRVR", 3, Fill(2000, 6)},
    {"DCFG", 3, Fill(50, 7), "", kResPreload},
    {"DRVR", 10, Fill(7000, 8)},
};

ino_t InodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Gives the file a modification time long past, as a file installed some time ago has.
void MakeOld(const std::string& path) {
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class SaveGuardTest : public ResLibTest {
 protected:
  // The file calls of one save of a change to the library at lib.rlb, counted from the first
  // call of the save; the library is closed again afterwards.
  static void CountCallsOfOneSave(int* calls) {
    const int16_t h = LoadResFile("lib.rlb");
    ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
    ResetFileFaults();
    ASSERT_EQ(SaveResFile(h), 0);
    *calls = FileCallTotal();
    ResetResLib();
  }
};

// Another program writes a library over the open one in place (the same file, as cp does).
// Whatever of the file it changed, the save refuses and the file stays as the other program
// wrote it, and no resource is read from the old offsets of the new bytes.
TEST_F(SaveGuardTest, ALibraryRewrittenInPlaceIsNeitherSavedOverNorReadFrom) {
  struct Case {
    const char* what;
    Bytes written;    // what the other program writes
    bool keepsTimes;  // it puts the modification time back afterwards (cp -p)
  };
  Bytes sameSize = BuildLibrary(kOld).bytes;
  sameSize[200] ^= 0xFF;  // a byte of DRVR 3 changed
  // The first entry of the first map gives its resource another size (what a library of
  // another layout in a file of the same size shows).
  Bytes sameMaps = BuildLibrary(kOld).bytes;
  const size_t firstMap = size_t{sameMaps[100]} | size_t{sameMaps[101]} << 8;
  sameMaps[firstMap + 4] ^= 0x01;
  const Case cases[] = {
      {"another library", BuildLibrary(kOther).bytes, false},
      {"the same size", sameSize, false},
      {"a map changed, the same size and times", sameMaps, true},
  };
  for (const Case& c : cases) {
    for (bool save : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (save ? ", then a save" : ", then a load"));
      Write("lib.rlb", kOld);
      MakeOld("lib.rlb");
      const ino_t inode = InodeOf("lib.rlb");
      int16_t h = LoadResFile("lib.rlb");
      ASSERT_GT(h, 0);
      ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
      // The file's bytes read ahead for this load are of no use once the file is rewritten.
      Bytes before(3000);
      if (!save) {
        ASSERT_EQ(LoadRes("DRVR", 3, before.data()), before.data());
      }
      // Only the change time tells a rewrite that keeps size and times; it moves on with the
      // host's clock, which may be coarse.
      if (c.keepsTimes) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      WriteFileBytes("lib.rlb", c.written);
      if (c.keepsTimes) MakeOld("lib.rlb");
      ASSERT_EQ(InodeOf("lib.rlb"), inode) << "rewritten in place";

      if (save) {
        EXPECT_EQ(SaveResFile(h), RES_CHANGED);
        EXPECT_EQ(ResHostError(), 0);
      } else {
        Bytes buffer(3000);
        EXPECT_EQ(LoadRes("DRVR", 3, nullptr), nullptr);
        EXPECT_EQ(ResError(), RES_CHANGED);
        EXPECT_EQ(LoadRes("DRVR", 3, buffer.data()), nullptr);
        EXPECT_EQ(ResError(), RES_CHANGED);
        // What is in memory is still there.
        EXPECT_NE(LoadRes("DCFG", 3, nullptr), nullptr);
        EXPECT_EQ(ResError(), 0);
      }
      EXPECT_EQ(ReadFileBytes("lib.rlb"), c.written);
      EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
      ResetResLib();
    }
  }
}

// On a host whose clock is coarse, a rewrite of the same size within the tick of the open
// leaves the stamp as it was, change time included (here the stamp in memory is given the
// file's new one). The header and the maps, compared with those read at the open, show a
// library of another layout; one whose header and maps are the same is saved over.
TEST_F(SaveGuardTest, ARewriteNoTimeShowsIsCaughtByTheHeaderAndTheMaps) {
  Bytes otherLayout = BuildLibrary(kOld).bytes;
  const size_t firstMap = size_t{otherLayout[100]} | size_t{otherLayout[101]} << 8;
  otherLayout[firstMap + 4] ^= 0x01;  // the first resource's size
  Bytes otherHeader = BuildLibrary(kOld).bytes;
  otherHeader[104] ^= 0x01;  // the resource counter
  Bytes otherNames = BuildLibrary(kOld).bytes;
  const size_t names = size_t{otherNames[106]} | size_t{otherNames[107]} << 8;
  otherNames[names] ^= 0x01;
  struct Case {
    const char* what;
    Bytes written;
    int16_t expected;
  };
  const Case cases[] = {
      {"a map changed", otherLayout, RES_CHANGED},
      {"the header changed", otherHeader, RES_CHANGED},
      {"a name changed", otherNames, RES_CHANGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.written.size(), BuildLibrary(kOld).bytes.size());
    Write("lib.rlb", kOld);
    MakeOld("lib.rlb");
    const int16_t h = LoadResFile("lib.rlb");
    ASSERT_GT(h, 0);
    ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
    WriteFileBytes("lib.rlb", c.written);
    MakeOld("lib.rlb");
    ResFile* lib = FindLib(h);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(FileGetStamp(lib->header.fileHandle, &lib->stamp), 0);
    EXPECT_EQ(SaveResFile(h), c.expected);
    EXPECT_EQ(ReadFileBytes("lib.rlb"), c.written);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
    ResetResLib();
  }
}

// Another program rewrites the library in place (the same size, the modification time put
// back) before one file call of the save after the other. The save looks at the file last once
// its new file is on the disk, just before the rename: only a rewrite between that look and
// the rename is lost; every earlier one refuses the save, every later one goes to the old file.
Bytes g_rewrite;
void RewriteInPlace() {
  WriteFileBytes("lib.rlb", g_rewrite);
  MakeOld("lib.rlb");
}

TEST_F(SaveGuardTest, OnlyARewriteJustBeforeTheRenameIsLost) {
  // A name changed: the name list is what the look reads last.
  g_rewrite = BuildLibrary(kOld).bytes;
  g_rewrite[size_t{g_rewrite[106]} | size_t{g_rewrite[107]} << 8] ^= 0x01;
  Write("lib.rlb", kOld);
  int calls = 0;
  ASSERT_NO_FATAL_FAILURE(CountCallsOfOneSave(&calls));
  int refused = 0, lost = 0, later = 0, lostAt = 0;
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    Write("lib.rlb", kOld);
    MakeOld("lib.rlb");
    const int16_t h = LoadResFile("lib.rlb");
    ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
    ResetFileFaults();
    FileFaultsInterleave(n, RewriteInPlace);
    const int16_t rc = SaveResFile(h);
    ResetFileFaults();
    const Bytes now = ReadFileBytes("lib.rlb");
    ASSERT_TRUE(rc == RES_CHANGED || rc == 0) << rc;
    if (rc == RES_CHANGED) {
      EXPECT_EQ(now, g_rewrite);
      EXPECT_EQ(lost + later, 0) << "refused after a rewrite was not";
      ++refused;
    } else if (now == g_rewrite) {
      ++later;  // after the rename: the rewrite is of the new file, and stays
    } else {
      // The rewrite went to the old file, which the save then replaced.
      const ParsedLib saved = ParseSavedLibrary(now);
      ASSERT_TRUE(saved.ok) << saved.problem;
      EXPECT_EQ(saved.resources.front().data, Fill(28, 9));
      EXPECT_EQ(later, 0);
      ++lost;
      lostAt = n;
    }
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
    ResetResLib();
  }
  // Only the rewrite just before the rename is lost: the next call is the rename.
  EXPECT_GT(refused, calls / 2);
  EXPECT_EQ(lost, 1);
  EXPECT_GT(later, 0);
  std::printf("%d of %d orders refused; the rewrite before call %d is lost\n", refused, calls,
              lostAt);
  Write("lib.rlb", kOld);
  const int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
  ResetFileFaults();
  FileRecordOps(true);
  FileFaultsInterleave(lostAt, [] { FileRecordOps(true); });
  ASSERT_EQ(SaveResFile(h), 0);
  const std::vector<FileOp> after = FileRecordedOps();
  ResetFileFaults();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front().kind, FileOpKind::Rename) << "the lost rewrite came just before it";
}

// A change of the file's metadata alone (its mode, owner, a new hard link; the change time
// moves) is no change of the library: the save goes on, and so do loads.
TEST_F(SaveGuardTest, AChangeOfMetadataAloneDoesNotRefuseTheSave) {
  struct Case {
    const char* what;
    void (*change)();
  };
  const Case cases[] = {
      {"mode", [] { ASSERT_EQ(::chmod("lib.rlb", 0600), 0); }},
      {"owner", [] { ASSERT_EQ(::chown("lib.rlb", ::geteuid(), ::getegid()), 0); }},
      {"a new hard link", [] { ASSERT_EQ(::link("lib.rlb", "other.rlb"), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("lib.rlb", kOld);
    const int16_t h = LoadResFile("lib.rlb");
    ASSERT_GT(h, 0);
    ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
    struct stat before;
    ASSERT_EQ(::stat("lib.rlb", &before), 0);
    // The change time moves on with the host's clock, which may be coarse.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c.change();
    struct stat after;
    ASSERT_EQ(::stat("lib.rlb", &after), 0);
    EXPECT_NE(after.st_ctim.tv_nsec + after.st_ctim.tv_sec * 1000000000,
              before.st_ctim.tv_nsec + before.st_ctim.tv_sec * 1000000000);
    EXPECT_EQ(DataOf("DRVR", 3), Fill(3000, 2));
    EXPECT_EQ(SaveResFile(h), 0);
    ResetResLib();
    EXPECT_EQ(ParseSavedLibrary(ReadFileBytes("lib.rlb")).resources.front().data, Fill(28, 9));
    for (const std::string& f : dir.Files()) fs::remove(f);
  }
}

// Another program changes only the file's rights (chmod, and an extended attribute) before one
// file call of the save after the other. The save gives the new file the rights the old one has
// once the new file is on the disk, so a change before that flush is kept, and one after the
// rename is of the new file; only one in the moment between the flush and the rename is lost.
bool g_syncedBeforeChange = false;
void ChangeRights() {
  g_syncedBeforeChange = FileCallCount(FileCall::Sync) > 0;
  ASSERT_EQ(::chmod("lib.rlb", 0640), 0);
  // A file system without user attributes keeps the mode alone.
  (void)::setxattr("lib.rlb", "user.kvt", "2", 1, 0);
}

TEST_F(SaveGuardTest, RightsChangedWhileTheLibraryIsWrittenAreKept) {
  Write("lib.rlb", kOld);
  ASSERT_EQ(::chmod("lib.rlb", 0644), 0);
  int calls = 0;
  ASSERT_NO_FATAL_FAILURE(CountCallsOfOneSave(&calls));
  int kept = 0, keptBeforeFlush = 0;
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    Write("lib.rlb", kOld);
    ASSERT_EQ(::chmod("lib.rlb", 0644), 0);
    (void)::removexattr("lib.rlb", "user.kvt");
    const int16_t h = LoadResFile("lib.rlb");
    ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
    ResetFileFaults();
    g_syncedBeforeChange = false;
    FileFaultsInterleave(n, ChangeRights);
    ASSERT_EQ(SaveResFile(h), 0);
    ResetFileFaults();
    ResetResLib();
    EXPECT_EQ(ParseSavedLibrary(ReadFileBytes("lib.rlb")).resources.front().data, Fill(28, 9));
    struct stat st;
    ASSERT_EQ(::stat("lib.rlb", &st), 0);
    char value[4] = {};
    const ssize_t size = ::getxattr("lib.rlb", "user.kvt", value, sizeof value);
    const bool attribute = size == 1 && value[0] == '2';
    const bool attributes = ::getxattr(".", "user.none", nullptr, 0) >= 0 || errno != ENOTSUP;
    const bool keptAll = (st.st_mode & 07777) == 0640 && (attribute || !attributes);
    if (!g_syncedBeforeChange) {
      EXPECT_TRUE(keptAll) << "mode " << std::oct << (st.st_mode & 07777) << ", attribute "
                           << attribute;
      ++keptBeforeFlush;
    }
    if (keptAll) ++kept;
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
  }
  EXPECT_GT(keptBeforeFlush, calls / 2);
  EXPECT_GT(kept, keptBeforeFlush);  // and after the rename
}

// The rewrite happens while the save waits for another save's lock.
TEST_F(SaveGuardTest, ARewriteWhileTheSaveWaitsForTheLockIsNotSavedOver) {
  Write("lib.rlb", kOld);
  MakeOld("lib.rlb");
  int lock = -1;
  ASSERT_EQ(FileLock("lib.rlb", &lock), 0);
  int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
  int16_t rc = 1;
  std::thread saver([&] { rc = SaveResFile(h); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Bytes other = BuildLibrary(kOther).bytes;
  WriteFileBytes("lib.rlb", other);
  FileUnlock(lock);
  saver.join();
  EXPECT_EQ(rc, RES_CHANGED);
  EXPECT_EQ(ReadFileBytes("lib.rlb"), other);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
}

// The library's own save gives it a new file, which the next load and save compare with.
TEST_F(SaveGuardTest, AfterItsOwnSaveTheLibraryReadsAndSavesItsNewFile) {
  Write("lib.rlb", kOld);
  int16_t h = LoadResFile("lib.rlb");
  for (uint8_t round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, static_cast<uint8_t>(20 + round)).data(), 28), 0);
    ASSERT_EQ(SaveResFile(h), 0);
    UnloadRes("DRVR", 3);
    EXPECT_EQ(DataOf("DRVR", 3), Fill(3000, 2));
  }
  ResetResLib();
  EXPECT_EQ(ParseSavedLibrary(ReadFileBytes("lib.rlb")).resources.front().data, Fill(28, 22));
}

// As a user without rights, in a directory that user may write: a library file that user may
// not write is not replaced, nor one of another owner, which the new file could not be given;
// one the user owns and may write is saved, and so is a new library.
TEST_F(SaveGuardTest, AFileTheUserMayNotWriteIsNotReplaced) {
  NEED_ROOT("to give files to another user and become that user");
  struct Case {
    mode_t mode;
    uid_t owner;
    int16_t expected;
  };
  const Case cases[] = {
      {0444, 0, NO_WRITE_ACCESS}, {0644, 0, NO_WRITE_ACCESS}, {0444, kNobody, NO_WRITE_ACCESS},
      {0644, kNobody, 0},         {0666, 0, NO_WRITE_ACCESS},
  };
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << std::dec << " owned by " << c.owner);
    Write("lib.rlb", kOld);
    ASSERT_EQ(::chown("lib.rlb", c.owner, c.owner), 0);
    ASSERT_EQ(::chmod("lib.rlb", c.mode), 0);
    const Bytes original = ReadFileBytes("lib.rlb");
    int status = InChild([] {
      if (!BecomeNobody()) return 100;
      int16_t h = LoadResFile("lib.rlb");
      if (h <= 0) return 101;
      if (ChangeResData("CARD", 1, Fill(28, 9).data(), 28) != 0) return 102;
      int16_t rc = SaveResFile(h);
      const ResSaveNotes notes = ResSaveNotesOf();
      // Not the user's to write, or not the user's to give away.
      const bool mayWrite = ::access("lib.rlb", W_OK) == 0;
      if (rc == NO_WRITE_ACCESS && ResHostError() != (mayWrite ? EPERM : EACCES)) return 103;
      if (rc == NO_WRITE_ACCESS && mayWrite && (!notes.otherOwner || notes.owner != "root"))
        return 104;
      return -rc;
    });
    EXPECT_EQ(status, -c.expected);
    struct stat st;
    ASSERT_EQ(::stat("lib.rlb", &st), 0);
    if (c.expected != 0) {
      EXPECT_EQ(ReadFileBytes("lib.rlb"), original);
      EXPECT_EQ(st.st_uid, c.owner);
    } else {
      EXPECT_EQ(ParseSavedLibrary(ReadFileBytes("lib.rlb")).resources.front().data, Fill(28, 9));
    }
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
    fs::remove("lib.rlb");
  }

  // A new library is the user's own.
  int status = InChild([] {
    if (!BecomeNobody()) return 100;
    if (NewResFile("new.rlb") <= 0) return 101;
    return -SaveResFile(CurResFile());
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(ParseSavedLibrary(ReadFileBytes("new.rlb")).ok);

  // Whoever may write any file saves as before.
  Write("lib.rlb", kOld);
  ASSERT_EQ(::chmod("lib.rlb", 0444), 0);
  int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
  EXPECT_EQ(SaveResFile(h), ::geteuid() == 0 ? 0 : NO_WRITE_ACCESS);
}

// A library whose file would be larger than 32-bit offsets address is refused before the disk
// is touched; one at the limit is written (here until a file-size limit stops it). Its
// resources share one block in memory, so that no test writes gigabytes.
TEST_F(SaveGuardTest, ASaveWhoseOffsetsWouldPass32BitsIsRefused) {
  constexpr int kTypes = 44;
  constexpr int kPerType = 1500;
  Bytes block(65535, 0x5A);
  for (uint64_t over : {1, 0}) {
    SCOPED_TRACE(over ? "over the limit" : "at the limit");
    Write("lib.rlb", {{"CARD", 1, Fill(28, 1)}});
    const Bytes original = ReadFileBytes("lib.rlb");
    int16_t h = LoadResFile("lib.rlb");
    ASSERT_EQ(DelRes("CARD", 1), 0);
    // The file: the header, the data, a map entry per resource and a type entry per type.
    uint64_t data = kMaxLibrarySize + over - kHeaderSize - uint64_t{kTypes} * kTypeEntrySize -
                    uint64_t{kTypes} * kPerType * kResEntrySize;
    for (int t = 0; t < kTypes; ++t) {
      char type[5] = {'T', 'Y', static_cast<char>('A' + t / 26), static_cast<char>('A' + t % 26),
                      0};
      for (int r = 0; r < kPerType; ++r) {
        const auto size = static_cast<uint16_t>(std::min<uint64_t>(data, block.size()));
        data -= size;
        ASSERT_EQ(AddRes(type, static_cast<int16_t>(r), nullptr, block.data(), size), 0);
      }
    }
    ASSERT_EQ(data, 0u);
    ResetFileFaults();
    int status = InChild([h] {
      struct rlimit limit = {1 << 20, 1 << 20};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
      int16_t rc = SaveResFile(h);
      // Refused at once, or stopped by the limit once the temporary file was written.
      const int calls = FileCallCount(FileCall::Open) + FileCallCount(FileCall::Lock) +
                        FileCallCount(FileCall::Resolve) + FileCallCount(FileCall::Write);
      return -rc + (calls > 0 ? 50 : 0);
    });
    EXPECT_EQ(status, -WRITE_ERROR + (over ? 0 : 50));
    EXPECT_EQ(ReadFileBytes("lib.rlb"), original);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
    ResetResLib();
  }
}

// Two processes create one new library at once, again and again: exactly one saves it, the
// other finds it there.
TEST_F(SaveGuardTest, OfTwoSavesThatCreateOneLibraryExactlyOneSucceeds) {
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // Both start their library before either saves.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
      children[k] = ::fork();
      if (children[k] == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        if (NewResFile("new.rlb") <= 0) ::_exit(100);
        if (AddRes("DRVR", static_cast<int16_t>(k), nullptr, nullptr, 5000) != 0) ::_exit(101);
        char byte = 0;
        if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(102);
        ::_exit(-SaveResFile(CurResFile()));
      }
    }
    ::close(ready[1]);
    ::close(go[0]);
    char both[2];
    ASSERT_EQ(::read(ready[0], both, 1) + ::read(ready[0], both + 1, 1), 2);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    ::close(ready[0]);
    ::close(go[1]);
    std::vector<int> statuses;
    for (pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 1000);
    }
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int>{0, -FILE_EXHISTS}));
    ParsedLib p = ParseSavedLibrary(ReadFileBytes("new.rlb"));
    ASSERT_TRUE(p.ok) << p.problem;
    EXPECT_EQ(p.resources.size(), 1u);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"new.rlb"});
    fs::remove("new.rlb");
    if (HasFailure()) break;
  }
}

// Holding its lock, a save removes the temporary files that earlier saves of its library left
// (a new library's too), and nothing else: not another library's, not one a save still writes
// (it holds it locked), not what only looks like one.
TEST_F(SaveGuardTest, OnlyTheLibrarysOwnLeftOverTemporaryFilesGo) {
  const std::vector<std::string> kept = {
      "new.&'!",               // the name of another library's, or of an older version's
      "new.rlb.&'!abcd123",    // too short
      "new.rlb.&'!abcd12345",  // too long
      "new.rlb.&'!ABCD1234",   // not of the unique part's characters
      "new.rlbx.&'!abcd1234",  // new.rlbx's
      "new.rl.&'!abcd1234",    // new.rl's
      "new.rlb.&'!busy0000",   // being written
  };
  const std::vector<std::string> gone = {"new.rlb.&'!abcd1234", "new.rlb.&'!0000zzzz"};
  for (bool created : {true, false}) {
    SCOPED_TRACE(created ? "a new library" : "a library saved again");
    for (const std::string& name : kept) WriteFileBytes(name, {1, 2, 3});
    for (const std::string& name : gone) WriteFileBytes(name, {4, 5, 6});
    const int busy = ::open("new.rlb.&'!busy0000", O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    if (created) {
      ASSERT_GT(NewResFile("new.rlb"), 0);
    } else {
      Write("new.rlb", kOld);
      ASSERT_GT(LoadResFile("new.rlb"), 0);
      ASSERT_EQ(MarkResChanged("CARD", 1), 0);
    }
    EXPECT_EQ(SaveResFile(CurResFile()), 0);
    ::close(busy);
    EXPECT_TRUE(ParseSavedLibrary(ReadFileBytes("new.rlb")).ok);
    std::vector<std::string> expected = kept;
    expected.push_back("new.rlb");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Files(), expected);
    for (const std::string& name : kept) EXPECT_EQ(ReadFileBytes(name), (Bytes{1, 2, 3})) << name;
    ResetResLib();
    for (const std::string& f : dir.Files()) fs::remove(f);
  }
}

// On a file system without advisory locks a save goes on, says so, and leaves every temporary
// file it did not make: another save may be writing it. A library that is new, whose
// directory is locked instead, likewise.
TEST_F(SaveGuardTest, ASaveWithoutLocksSaysSoAndLeavesOtherTemporaryFiles) {
  for (bool created : {false, true}) {
    SCOPED_TRACE(created ? "a new library" : "a library saved again");
    WriteFileBytes("lib.rlb.&'!abcd1234", {1, 2, 3});
    if (created) {
      ASSERT_GT(NewResFile("lib.rlb"), 0);
    } else {
      Write("lib.rlb", kOld);
      ASSERT_GT(LoadResFile("lib.rlb"), 0);
      ASSERT_EQ(MarkResChanged("CARD", 1), 0);
    }
    FileFaultsPlan({FileCall::Lock, 1, FaultMode::Short, true});
    EXPECT_EQ(SaveResFile(CurResFile()), 0);
    ResetFileFaults();
    EXPECT_TRUE(ResSaveNotesOf().unlocked);
    EXPECT_EQ(ResSaveNoteLines("lib.rlb"),
              std::vector<std::string>{
                  "Warning: lib.rlb was saved without a lock, which its file system does not "
                  "offer: a save by another program at the same time was not kept out."});
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"lib.rlb", "lib.rlb.&'!abcd1234"}));
    // With locks, the next save removes it and says nothing more.
    ASSERT_EQ(MarkResChanged("CARD", 1), created ? TYPE_NOT_FOUND : 0);
    if (created) {
      ASSERT_EQ(AddRes("CARD", 1, nullptr, nullptr, 0), 0);
    }
    EXPECT_EQ(SaveResFile(CurResFile()), 0);
    EXPECT_FALSE(ResSaveNotesOf().unlocked);
    EXPECT_TRUE(ResSaveNoteLines("lib.rlb").empty());
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
    ResetResLib();
    fs::remove("lib.rlb");
  }
}

// Closing tells a failure of the host; a failed save that cannot remove its temporary file
// says so, and keeps its own code.
TEST_F(SaveGuardTest, FailuresToCloseAndToRemoveAreReported) {
  Write("lib.rlb", kOld);
  int16_t h = LoadResFile("lib.rlb");
  ASSERT_GT(h, 0);
  FileFaultsPlan({FileCall::Close, 1, FaultMode::Fail, false});
  EXPECT_EQ(CloseResFile(h), WRITE_ERROR);
  EXPECT_EQ(ResHostError(), EIO);
  EXPECT_EQ(CurResFile(), 0);  // closed all the same
  ResetFileFaults();
  h = LoadResFile("lib.rlb");
  EXPECT_EQ(ResHostError(), 0);
  EXPECT_EQ(CloseResFile(h), 0);
  EXPECT_EQ(ResHostError(), 0);

  // The save fails on the file-size limit; the removal of its temporary file fails too.
  const Bytes original = ReadFileBytes("lib.rlb");
  int status = InChild([] {
    struct rlimit limit = {4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    int16_t lib = LoadResFile("lib.rlb");
    if (MarkResChanged("DRVR", 10) != 0) return 101;
    ResetFileFaults();
    FileFaultsPlan({FileCall::Delete, 1, FaultMode::Fail, false});
    if (SaveResFile(lib) != WRITE_ERROR || ResHostError() != EFBIG) return 102;
    const ResTempLeft left = ResTempLeftBehind();
    if (left.path.rfind("./", 0) != 0 || !ResIsTempName(left.path.substr(2), "lib.rlb") ||
        left.hostError != EIO || !fs::exists(left.path))
      return 103;
    // The next save starts afresh.
    ResetFileFaults();
    if (SaveResFile(lib) != WRITE_ERROR || !ResTempLeftBehind().path.empty()) return 104;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes("lib.rlb"), original);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
}

}  // namespace
