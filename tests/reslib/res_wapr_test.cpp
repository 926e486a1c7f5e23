/*
 * Checks the res_wapr calls, which take strings and caller-owned records, against the library's
 * plain calls and the bytes of saved files. Both sets of calls work on the same open library: a
 * file loaded through res_wapr is saved and closed with SaveResFile and CloseResFile, and ResError
 * tells of a failed res_wapr call. The fixture leaves a library on disk but not open, so a test
 * has to load it, or create another, before it asks for resources. The test of the result codes
 * needs no library.
 */
#include "reslib/res_wapr.h"

#include <cstring>
#include <filesystem>

#include "fixture.h"

namespace {

class BindingTest : public ResLibTest {
 protected:
  void SetUp() override {
    ResLibTest::SetUp();
    // DCFG 10 stands before DCFG 3 on purpose: the listing tests expect this order, which sorting
    // by id would reverse. The two sizes, 50 and 28, let a buffer made for one be too small for
    // the other.
    Write("KVT.RLB", {{"DCFG", 10, Fill(50, 1), "RBX Configuration Table"},
                      {"DCFG", 3, Fill(50, 2), ""},
                      {"CARD", 1, Fill(28, 3), ""}});
  }
  // The name field is padded with blanks to its full width, so the length comes from the field and
  // not from a terminating zero.
  std::string Name(const ResInfo& info) { return std::string(info.name, sizeof info.name); }
};

TEST_F(BindingTest, StringLimits) {
  // Paths are the host's: longer than 64 characters is fine, longer than the host allows not.
  for (size_t length : {size_t{64}, size_t{65}, kMaxPathLength}) {
    // "KVT.RLB" has 7 characters, so the path is exactly length long: 57 times 'p' and the name
    // make 64.
    std::string path = std::string(length - 7, 'p') + "KVT.RLB";
    EXPECT_EQ(res_wapr::LoadResFile(path), BAD_PATH) << length;  // accepted, but not there
    // One character more than the path above: 65 and 66 still pass, kMaxPathLength + 1 does not.
    EXPECT_EQ(res_wapr::NewResFile(path + "x"), length < kMaxPathLength ? 1 : STRING_TO_BIG)
        << length;
    // Drops the library just created, so that the next round gets handle 1 again.
    ResetResLib();
  }
  std::string tooLong(kMaxPathLength + 1, 'p');
  EXPECT_EQ(res_wapr::LoadResFile(tooLong), STRING_TO_BIG);
  EXPECT_EQ(ResError(), STRING_TO_BIG);
  ASSERT_EQ(res_wapr::LoadResFile("KVT.RLB"), 1);
  ResInfo info;
  // The type is refused, not cut to four characters: "DCFG" 10 exists, so a cut type would give 0
  // here.
  EXPECT_EQ(res_wapr::GetResInfo("DCFGX", 10, &info), STRING_TO_BIG);
  EXPECT_EQ(ResError(), STRING_TO_BIG);
  EXPECT_EQ(res_wapr::GetResInfo("DCFG", 10, &info), 0);
  EXPECT_EQ(res_wapr::AddRes("XTBL", 1, std::string(65, 'n'), "data"), STRING_TO_BIG);
}

TEST_F(BindingTest, ALibraryInADeepDirectoryOpensAndSaves) {
  std::string deep;
  // Ten levels of 11 characters and two of 12 give 134; with the file name the relative path has
  // 141.
  for (int level = 0; level < 12; ++level) deep += "directory" + std::to_string(level) + "/";
  std::filesystem::create_directories(deep);
  std::string path = deep + "KVT.RLB";
  std::string full = dir.path() + "/" + path;
  ASSERT_GT(path.size(), 64u);
  std::filesystem::rename("KVT.RLB", path);
  // The relative and the absolute path name the same file, so the second round opens what the
  // first one saved.
  for (const std::string& p : {path, full}) {
    SCOPED_TRACE(p);
    int16_t h = res_wapr::LoadResFile(p);
    ASSERT_EQ(h, 1);
    uint8_t record[50];
    ASSERT_EQ(res_wapr::LoadRes("DCFG", 10, record, sizeof record), 0);
    // Flipping the byte makes the record differ from the file in both rounds, the second restoring
    // the first one's change. A save that wrote nothing would therefore fail the comparison below.
    record[0] ^= 0xFF;
    ASSERT_EQ(res_wapr::ChangeResData("DCFG", 10, record, sizeof record), 0);
    ASSERT_EQ(SaveResFile(h), 0);
    ASSERT_EQ(CloseResFile(h), 0);
    ParsedLib parsed = ParseSavedLibrary(ReadFileBytes(full));
    ASSERT_TRUE(parsed.ok) << parsed.problem;
    EXPECT_EQ(parsed.resources[0].data, Bytes(record, record + 50));
  }
}

TEST_F(BindingTest, LoadResCopiesOnlyWhatFits) {
  ASSERT_EQ(res_wapr::LoadResFile("KVT.RLB"), 1);
  uint8_t record[50];
  EXPECT_EQ(res_wapr::LoadRes("DCFG", 10, record, sizeof record), 0);
  EXPECT_EQ(Bytes(record, record + 50), Fill(50, 1));
  uint8_t small[28] = {};
  // 50 bytes do not fit in 28. The load is refused as a whole, and the zeros checked next show
  // that not even the first 28 bytes were copied.
  EXPECT_EQ(res_wapr::LoadRes("DCFG", 10, small, sizeof small), RES_TOO_BIG);
  EXPECT_EQ(Bytes(small, small + 28), Bytes(28, 0));
  EXPECT_EQ(res_wapr::LoadRes("DCFG", 4, record, sizeof record), RES_NOT_FOUND);
  std::string text;
  EXPECT_EQ(res_wapr::LoadResStr("CARD", 1, &text), 0);
  EXPECT_EQ(Bytes(text.begin(), text.end()), Fill(28, 3));
  // The data stays loaded, so a change replaces the library's copy.
  ASSERT_EQ(res_wapr::ChangeResDataStr("CARD", 1, "abc"), 0);
  EXPECT_EQ(res_wapr::LoadResStr("CARD", 1, &text), 0);
  EXPECT_EQ(text, "abc");
}

TEST_F(BindingTest, ResInfoNamesAreBlankPadded) {
  ASSERT_EQ(res_wapr::LoadResFile("KVT.RLB"), 1);
  ResInfo info;
  ASSERT_EQ(res_wapr::GetResInfo("DCFG", 10, &info), 0);
  // The 23 characters of the name and 42 blanks fill the 65 of the field.
  EXPECT_EQ(Name(info), "RBX Configuration Table" + std::string(42, ' '));
  EXPECT_EQ(info.size, 50);
  ASSERT_EQ(res_wapr::GetResInfo("DCFG", 3, &info), 0);
  EXPECT_EQ(Name(info), std::string(65, ' '));
  // SetResInfo drops the trailing blanks; all blanks is no name.
  std::memcpy(info.name, "Named  ", 7);
  // The copy above brought no terminating zero, so blanks follow "Named" to the end of the field.
  // The rest of the record is still as GetResInfo filled it, which leaves the name as the only
  // change.
  ASSERT_EQ(res_wapr::SetResInfo("DCFG", 3, &info), 0);
  ResEntry e;
  ASSERT_EQ(GetResInfo("DCFG", 3, &e), 0);
  EXPECT_STREQ(e.name, "Named");
}

TEST_F(BindingTest, ListingsStepThroughTypesAndResources) {
  int16_t h = res_wapr::LoadResFile("KVT.RLB");
  ResInfo info;
  EXPECT_EQ(res_wapr::GetNextResInfo(h, "DCFG", 0, &info), 0);
  EXPECT_EQ(info.id, 10);
  // Index 1 means one step on from the last answer, not position 1: the same call gives id 3 here
  // and the end of the list the next time.
  EXPECT_EQ(res_wapr::GetNextResInfo(h, "DCFG", 1, &info), 0);
  EXPECT_EQ(info.id, 3);
  EXPECT_EQ(res_wapr::GetNextResInfo(h, "DCFG", 1, &info), NO_RESOURCES_LEFT);
  EXPECT_EQ(res_wapr::GetNextResInfo(h, "XTBL", 1, &info), TYPE_NOT_FOUND);
  EXPECT_EQ(res_wapr::GetNextResInfo(h + 1, "DCFG", 0, &info), BAD_RES_REF);
  ResTypeInfo type;
  EXPECT_EQ(res_wapr::GetNextType(h, 0, &type), 0);
  EXPECT_EQ(std::string(type.type, 4), "DCFG");
  EXPECT_EQ(type.count, 2);
  EXPECT_EQ(res_wapr::GetNextType(h, 5, &type), 0);  // any positive index steps on
  EXPECT_EQ(std::string(type.type, 4), "CARD");
  EXPECT_EQ(res_wapr::GetNextType(h, 1, &type), NO_TYPES_LEFT);
  EXPECT_EQ(res_wapr::CountRes(h, "DCFG"), 2);
}

TEST_F(BindingTest, ListingsStayAtTheirEndHoweverOftenTheyStepOn) {
  int16_t h = res_wapr::LoadResFile("KVT.RLB");
  ASSERT_EQ(h, 1);
  // Well past the 32768 steps that a 16-bit signed counter survives.
  const long kSteps = 70000;
  ResInfo info;
  ASSERT_EQ(res_wapr::GetNextResInfo(h, "DCFG", 0, &info), 0);
  long resAnswers = 0;
  // 70000 steps also pass 65536, where a 16-bit counter would have come round to its start and
  // could list a resource again.
  for (long n = 0; n < kSteps; ++n) {
    int16_t rc = res_wapr::GetNextResInfo(h, "DCFG", 1, &info);
    if (rc != (n == 0 ? 0 : NO_RESOURCES_LEFT)) {
      ADD_FAILURE() << "step " << n + 1 << " gave " << rc;
      // Stops at the first wrong answer, which keeps one fault from being reported thousands of
      // times; the count checked after the loop then falls short.
      break;
    }
    ++resAnswers;
  }
  EXPECT_EQ(resAnswers, kSteps);
  EXPECT_EQ(info.id, 3);  // the last resource listed; the record was not touched after it
  ResTypeInfo type;
  ASSERT_EQ(res_wapr::GetNextType(h, 0, &type), 0);
  long typeAnswers = 0;
  for (long n = 0; n < kSteps; ++n) {
    int16_t rc = res_wapr::GetNextType(h, 1, &type);
    if (rc != (n == 0 ? 0 : NO_TYPES_LEFT)) {
      ADD_FAILURE() << "step " << n + 1 << " gave " << rc;
      break;
    }
    ++typeAnswers;
  }
  EXPECT_EQ(typeAnswers, kSteps);
  EXPECT_EQ(std::string(type.type, 4), "CARD");
  // Index 0 starts over.
  EXPECT_EQ(res_wapr::GetNextResInfo(h, "DCFG", 0, &info), 0);
  EXPECT_EQ(info.id, 10);
  EXPECT_EQ(res_wapr::GetNextType(h, 0, &type), 0);
  EXPECT_EQ(std::string(type.type, 4), "DCFG");
}

TEST_F(BindingTest, AddAndDeleteThroughTheBinding) {
  // SetUp has already written this file. The refused call takes no handle, so the next library
  // still gets 1.
  ASSERT_EQ(res_wapr::NewResFile("KVT.RLB"), FILE_EXHISTS);
  int16_t h = res_wapr::NewResFile("new.rlb");
  ASSERT_EQ(h, 1);
  ASSERT_EQ(res_wapr::AddRes("VERS", 1, "", "v1"), 0);
  // The id -1 is not stored: the resource gets id 0, as the deletion of XTBL 0 and the single
  // resource left in the saved file show.
  ASSERT_EQ(res_wapr::AddRes("XTBL", -1, "x", "12345"), 0);
  ASSERT_EQ(res_wapr::DelRes("XTBL", 0), 0);
  ASSERT_EQ(SaveResFile(h), 0);
  ASSERT_EQ(CloseResFile(h), 0);
  ParsedLib p = ParseSavedLibrary(ReadFileBytes("new.rlb"));
  ASSERT_TRUE(p.ok) << p.problem;
  ASSERT_EQ(p.resources.size(), 1u);
  EXPECT_EQ(p.resources[0].data, (Bytes{'v', '1'}));
}

TEST(ResCodesTest, EveryCodeHasANameAndAText) {
  // The codes are negative and run without a gap from -1 down to kFirstResCode, which is itself
  // checked.
  for (int16_t code = -1; code >= kFirstResCode; --code) {
    ASSERT_NE(ResCodeName(code), nullptr) << code;
    EXPECT_NE(ResCodeText(code), nullptr) << code;
  }
  EXPECT_STREQ(ResCodeName(FILE_EXHISTS), "FILE_EXHISTS");
  EXPECT_STREQ(ResCodeName(STRING_TO_BIG), "STRING_TO_BIG");
  // 0 is success and -99 lies outside the range above; neither has a name, so a caller must be
  // ready for a null pointer.
  EXPECT_EQ(ResCodeName(0), nullptr);
  EXPECT_EQ(ResCodeName(-99), nullptr);
}

}  // namespace
