// What kvt_rlb says when a save is refused to keep the file safe: a library rewritten by another
// program, a file the user may not write, a library too large for its offsets, and a library
// that two runs create at once.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <thread>

#include "rlb.h"
#include "support/child.h"

namespace {

std::string ReadText(const std::string& path) {
  Bytes b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

const std::vector<FixtureRes> kLibrary = {{"CARD", 1, Fill(28, 1)}, {"DRVR", 3, Fill(5000, 2)}};

TEST(RlbSave, AReplaceThatWaitedWhileAnotherProgramRewroteTheLibraryIsRefused) {
  TempDir dir;
  WriteFileBytes("lib.rlb", BuildLibrary(kLibrary).bytes);
  WriteFileBytes("data", Fill(28, 3));
  // Another save holds the lock, so the run waits with the library open.
  int lock = ::open("lib.rlb", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  CommandResult r;
  std::thread run([&] { r = Rlb({"replace", "lib.rlb", "CARD", "1", "data"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Bytes other =
      BuildLibrary({{"CARD", 1, Fill(28, 7)}, {"DRVR", 3, Fill(4000, 8)}, {"VERS", 1, Fill(4, 9)}})
          .bytes;
  WriteFileBytes("lib.rlb", other);  // in place, as cp does
  ::close(lock);
  run.join();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "kvt_rlb: lib.rlb: RES_CHANGED (-20): the resource has changed and cannot be "
            "unloaded, or another program replaced or rewrote the library file since it was "
            "opened (lib.rlb is left as the other program wrote it; the library was not saved)\n");
  EXPECT_EQ(ReadFileBytes("lib.rlb"), other);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"data", "lib.rlb"}));
}

TEST(RlbSave, AUserWhoMayNotWriteTheLibraryIsToldWhy) {
  NEED_ROOT("to run kvt_rlb as a user who may not write root's library");
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  WriteFileBytes("lib.rlb", BuildLibrary(kLibrary).bytes);
  ASSERT_EQ(::chmod("lib.rlb", 0644), 0);  // root's
  const Bytes original = ReadFileBytes("lib.rlb");
  WriteFileBytes("data", Fill(28, 3));
  CommandResult r = RlbAsNobody({"replace", "lib.rlb", "CARD", "1", "data"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "kvt_rlb: lib.rlb: NO_WRITE_ACCESS (-24): the library file may not be written by "
            "this user (Permission denied; the library was not saved)\n");
  EXPECT_EQ(ReadFileBytes("lib.rlb"), original);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"data", "lib.rlb"}));
}

// 44 types of 1500 entries that share one block of 65535 bytes: a file of 1.4 MB that opens,
// whose save would take 4.3 GB.
TEST(RlbSave, AChangeThatWouldPassTheOffsetsIsRefusedBeforeTheDiskIsTouched) {
  TempDir dir;
  std::vector<FixtureRes> resources = {{"DRVR", 1, Fill(65535, 1)}};
  for (int t = 0; t < 44; ++t) {
    const std::string type = {'T', 'Y', static_cast<char>('A' + t / 26),
                              static_cast<char>('A' + t % 26)};
    for (int16_t id = 0; id < 1500; ++id) {
      resources.push_back({type, id, {}});
      resources.back().sharesDataOf = 0;
    }
  }
  WriteFileBytes("lib.rlb", BuildLibrary(resources).bytes);
  const Bytes original = ReadFileBytes("lib.rlb");
  ASSERT_LT(original.size(), size_t{2} << 20);
  CommandResult verify = Rlb({"verify", "lib.rlb"});
  EXPECT_EQ(verify.status, 0) << verify.err;
  WriteFileBytes("data", Fill(10, 3));
  CommandResult r = Rlb({"add", "lib.rlb", "CARD", "1", "data"});
  EXPECT_EQ(r.status, 1);
  // The header, 66001 x 65535 + 10 bytes of data, 46 type entries and 66002 resource entries.
  EXPECT_EQ(r.err,
            "kvt_rlb: lib.rlb: refused: the library would take 4326696449 bytes; the offsets "
            "of a library address at most 4294967295\n");
  EXPECT_EQ(ReadFileBytes("lib.rlb"), original);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"data", "lib.rlb"}));
}

// Two create runs of one new library at once, again and again: one creates it, the other finds
// it there.
TEST(RlbSave, OfTwoRunsThatCreateOneLibraryExactlyOneSucceeds) {
  TempDir dir;
  const std::string tool = ShellQuote(BuildPath("tools/kvt_rlb/kvt_rlb"));
  const std::string command = "(" + tool + " create new.rlb 2>a.err; echo $? >a) & (" + tool +
                              " create new.rlb 2>b.err; echo $? >b) & wait";
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    RunCommand(command);
    const std::string a = ReadText("a");
    const std::string b = ReadText("b");
    EXPECT_TRUE((a == "0\n" && b == "1\n") || (a == "1\n" && b == "0\n")) << a << b;
    const std::string err = ReadText(a == "1\n" ? "a.err" : "b.err");
    EXPECT_EQ(err.rfind("kvt_rlb: new.rlb: FILE_EXHISTS (-12): ", 0), 0u) << err;
    EXPECT_TRUE(ParseSavedLibrary(ReadFileBytes("new.rlb")).ok);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a", "a.err", "b", "b.err", "new.rlb"}));
    std::remove("new.rlb");
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
