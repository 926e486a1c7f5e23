// What a save refuses to do to the library's file: undo another program's rewrite of it, replace
// a file the user may not write, write offsets past 32 bits, or create a file that another
// save created first; and what the host says when it fails.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "fixture.h"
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

class SaveGuardTest : public ResLibTest {};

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
  const Case cases[] = {
      {"another library", BuildLibrary(kOther).bytes, false},
      {"the same size", sameSize, false},
      {"the same size and times", sameSize, true},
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
// not write is not replaced; one the user may write is saved, and so is a new library.
TEST_F(SaveGuardTest, AFileTheUserMayNotWriteIsNotReplaced) {
  NEED_ROOT("to give files to another user and become that user");
  struct Case {
    mode_t mode;
    uid_t owner;
    int16_t expected;
  };
  const Case cases[] = {
      {0444, 0, NO_WRITE_ACCESS},
      {0644, 0, NO_WRITE_ACCESS},
      {0444, kNobody, NO_WRITE_ACCESS},
      {0644, kNobody, 0},
      {0666, 0, 0},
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
      if (rc == NO_WRITE_ACCESS && ResHostError() != EACCES) return 103;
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

// A left-over temporary file does not keep a new library from being created.
TEST_F(SaveGuardTest, ANewLibraryIsCreatedOverALeftOverTemporaryFile) {
  WriteFileBytes("new.&'!", {1, 2, 3});
  ASSERT_GT(NewResFile("new.rlb"), 0);
  EXPECT_EQ(SaveResFile(CurResFile()), 0);
  EXPECT_TRUE(ParseSavedLibrary(ReadFileBytes("new.rlb")).ok);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"new.rlb"});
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
    FileFaultsPlan({FileCall::Delete, 2, FaultMode::Fail, false});
    if (SaveResFile(lib) != WRITE_ERROR || ResHostError() != EFBIG) return 102;
    const ResTempLeft left = ResTempLeftBehind();
    if (left.path != "lib.&'!" || left.hostError != EIO) return 103;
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
