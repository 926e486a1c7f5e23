#include "platform/support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/support_faults.h"
#include "support/tempdir.h"

namespace {

class SupportTest : public ::testing::Test {
 protected:
  void SetUp() override { FileFaultsReset(); }
  void TearDown() override { FileFaultsReset(); }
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
