#include "platform/support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/support_faults.h"
#include "support/reset.h"
#include "support/tempdir.h"

namespace {

class SupportTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  TempDir dir;
};

TEST_F(SupportTest, CreateBitEmptiesTheFileBeforeOpening) {
  WriteFileBytes("f", {1, 2, 3});
  int h = -1;
  ASSERT_EQ(FileOpen("f", kOpenCreate | kOpenReadWrite, &h), 0);
  uint16_t n = 0;
  uint8_t buf[4];
  ASSERT_EQ(FileRead(h, buf, 4, &n), 0);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(FileWrite(h, "ab", 2, &n), 0);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(FileSeek(h, 1), 0);
  ASSERT_EQ(FileRead(h, buf, 4, &n), 0);
  EXPECT_EQ(n, 1);  // fewer bytes at the end of the file is no error
  EXPECT_EQ(buf[0], 'b');
  EXPECT_EQ(FileClose(h), 0);
}

TEST_F(SupportTest, OpenFailsForMissingFilesAndDirectories) {
  int h = -1;
  EXPECT_NE(FileOpen("missing", kOpenRead, &h), 0);
  EXPECT_NE(FileOpen(".", kOpenRead, &h), 0);
  EXPECT_FALSE(FileExists("missing"));
  EXPECT_FALSE(FileExists("."));
}

TEST_F(SupportTest, DirExistsOnlyForDirectories) {
  WriteFileBytes("file", Bytes(4, 1));
  std::filesystem::create_directory("dir");
  std::filesystem::create_directory_symlink("dir", "link");
  EXPECT_TRUE(DirExists("."));
  EXPECT_TRUE(DirExists("dir"));
  EXPECT_TRUE(DirExists("link"));
  EXPECT_FALSE(DirExists("file"));
  EXPECT_FALSE(DirExists("missing"));
}

TEST_F(SupportTest, ReadRefusesMoreThan30000Bytes) {
  WriteFileBytes("f", Bytes(30001, 7));
  int h = -1;
  ASSERT_EQ(FileOpen("f", kOpenRead, &h), 0);
  static uint8_t buf[30001];
  uint16_t n = 99;
  EXPECT_EQ(FileRead(h, buf, 30001, &n), 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(FileRead(h, buf, 30000, &n), 0);
  EXPECT_EQ(n, 30000);
  EXPECT_EQ(FileClose(h), 0);
}

TEST_F(SupportTest, FaultPlansFailOrShortenTheNthCall) {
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
    FileFaultsReset();
    FileFaultsPlan(c.plan);
    int h = -1;
    ASSERT_EQ(FileOpen("f", kOpenRead, &h), 0);
    uint8_t buf[4];
    uint16_t n = 0;
    EXPECT_EQ(FileRead(h, buf, 4, &n), c.firstResult);
    EXPECT_EQ(FileRead(h, buf, 4, &n), c.secondResult);
    EXPECT_EQ(n, c.secondCount);
    EXPECT_EQ(FileRead(h, buf, 4, &n), c.thirdResult);
    EXPECT_EQ(FileCallCount(FileCall::Read), 3);
    EXPECT_EQ(FileClose(h), 0);
  }
}

TEST_F(SupportTest, RenameReplacesTheTarget) {
  WriteFileBytes("a", {1});
  WriteFileBytes("b", {2});
  ASSERT_EQ(FileRename("a", "b"), 0);
  EXPECT_EQ(ReadFileBytes("b"), Bytes{1});
  EXPECT_FALSE(FileExists("a"));
  EXPECT_EQ(FileDelete("b"), 0);
  EXPECT_NE(FileDelete("b"), 0);
}

TEST_F(SupportTest, AnExclusiveCreateMakesANewFileAndNeverFollowsALink) {
  WriteFileBytes("victim", {1, 2, 3});
  std::filesystem::create_symlink("victim", "link");
  std::filesystem::create_symlink("nowhere", "dangling");
  const uint16_t mode = kOpenCreate | kOpenExclusive | kOpenWrite;
  int h = -1;
  for (const char* name : {"victim", "link", "dangling"}) EXPECT_NE(FileOpen(name, mode, &h), 0);
  EXPECT_EQ(ReadFileBytes("victim"), (Bytes{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
  ASSERT_EQ(FileOpen("fresh", mode, &h), 0);
  EXPECT_TRUE(FileIsAt(h, "fresh"));
  EXPECT_FALSE(FileIsAt(h, "victim"));
  EXPECT_EQ(FileClose(h), 0);
}

TEST_F(SupportTest, LinksResolveToTheirFinalTarget) {
  std::filesystem::create_directories("d/e");
  std::filesystem::create_symlink("e/f", "d/rel");
  std::filesystem::create_symlink("d/rel", "top");
  std::filesystem::create_symlink("/abs/path", "abs");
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
  ASSERT_EQ(FileLock("missing", &lock), 0);
  EXPECT_EQ(lock, -1);  // nothing to lock
  WriteFileBytes("f", {1});
  ASSERT_EQ(FileLock("f", &lock), 0);
  ASSERT_NE(lock, -1);
  EXPECT_TRUE(FileIsAt(lock, "f"));
  EXPECT_TRUE(FileSamePath("f", "./f"));
  EXPECT_FALSE(FileSamePath("f", "missing"));
  FileUnlock(lock);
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
    std::string longValue(length, 'x');
    longValue.back() = 'y';
    ::setenv("KVTTEST_LONG", longValue.c_str(), 1);
    EXPECT_EQ(GetEnvValue("KVTTEST_LONG"), longValue) << length;
  }
  ::unsetenv("KVTTEST_ONE");
  ::unsetenv("KVTTEST_LONG");
}

}  // namespace
