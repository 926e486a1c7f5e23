#include "reslib/restrctd.h"

#include <cstdlib>
#include <filesystem>

#include "fixture.h"

namespace {

class RestrictedTest : public ResLibTest {
 protected:
  void SetUp() override {
    ResLibTest::SetUp();
    img_ = BuildLibrary({{"CARD", 1, Fill(28, 1)},
                         {"DRVR", 10, Fill(300, 2), "RBX Controller Card"},
                         {"DCFG", 10, Fill(50, 3), ""}});
    WriteFileBytes("KVT.RLB", img_.bytes);
  }
  LibImage img_;
  ResFileHeader header_;
};

TEST_F(RestrictedTest, ReadsEntriesAndDataStraightFromTheFile) {
  ASSERT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), 1);
  EXPECT_EQ(header_.flags, kFileReadOnly);
  EXPECT_STREQ(header_.path, "KVT.RLB");
  uint8_t buffer[300];
  ASSERT_EQ(RestrictedLoadRes("DRVR", 10, buffer), buffer);
  EXPECT_EQ(Bytes(buffer, buffer + 300), Fill(300, 2));
  ResEntry e;
  ASSERT_EQ(RestrictedGetResInfo("DRVR", 10, &e), 0);
  EXPECT_EQ(e.size, 300);
  EXPECT_STREQ(e.name, "RBX Controller Card");
  ASSERT_EQ(RestrictedGetResInfo("DCFG", 10, &e), 0);
  EXPECT_EQ(e.name, nullptr);

  struct Case {
    const char* type;
    int16_t id;
    uint8_t* buffer;
    int16_t code;
  };
  const Case cases[] = {{"XTBL", 1, buffer, TYPE_NOT_FOUND},
                        {"CARD", 2, buffer, RES_NOT_FOUND},
                        {"CARD", 1, nullptr, BAD_ACCESS}};
  for (const Case& c : cases) {
    EXPECT_EQ(RestrictedLoadRes(c.type, c.id, c.buffer), nullptr);
    EXPECT_EQ(RestrictedResError(), c.code);
  }
  EXPECT_EQ(RestrictedGetResInfo("CARD", 1, nullptr), BAD_ACCESS);
  EXPECT_EQ(ResError(), 0);  // a last error of its own

  ResFileHeader second;
  EXPECT_EQ(RestrictedOpenResFile("KVT.RLB", &second), BAD_ACCESS);
  EXPECT_NE(RestrictedLoadRes("CARD", 1, buffer), nullptr);  // the first stays open
  RestrictedCloseResFile();
  EXPECT_EQ(RestrictedResError(), 0);
  RestrictedCloseResFile();
  EXPECT_EQ(RestrictedResError(), BAD_ACCESS);
  EXPECT_EQ(RestrictedLoadRes("CARD", 1, buffer), nullptr);
  EXPECT_EQ(RestrictedResError(), BAD_ACCESS);
}

TEST_F(RestrictedTest, ChecksOnlyTheHeader) {
  Bytes damaged = img_.bytes;
  damaged[img_.typeMapOffset + 14] ^= 1;  // a type map checksum
  WriteFileBytes("KVT.RLB", damaged);
  EXPECT_EQ(LoadResFile("KVT.RLB"), FILE_DAMAGED);
  ASSERT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), 1);
  RestrictedCloseResFile();

  struct Case {
    size_t at;
    int16_t code;
  };
  for (const Case& c : {Case{15, NOT_RES_FILE}, Case{98, FILE_DAMAGED}}) {
    Bytes b = img_.bytes;
    b[c.at] ^= 1;
    WriteFileBytes("KVT.RLB", b);
    EXPECT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), c.code);
    EXPECT_EQ(RestrictedResError(), c.code);
  }
  WriteFileBytes("KVT.RLB", Bytes(50, 0));
  EXPECT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), READ_ERROR);
  EXPECT_EQ(RestrictedOpenResFile("nowhere.rlb", &header_), NO_RES_FILE);
}

TEST_F(RestrictedTest, FindsTheLibraryInADirectoryOfKvt) {
  std::filesystem::create_directories("tape");
  std::filesystem::rename("KVT.RLB", "tape/KVT.RLB");
  std::string kvt = dir.path() + "/tape";
  ::setenv("KVT", kvt.c_str(), 1);
  EXPECT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), 1);
  ::unsetenv("KVT");
  RestrictedCloseResFile();
}

TEST_F(RestrictedTest, NamesAreNeverReadPastTheNameList) {
  // The name list ends the file, so a 65-byte read of a short last name would run past it.
  ASSERT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), 1);
  ResEntry e;
  ASSERT_EQ(RestrictedGetResInfo("DRVR", 10, &e), 0);
  EXPECT_STREQ(e.name, "RBX Controller Card");
  RestrictedCloseResFile();
}

}  // namespace
