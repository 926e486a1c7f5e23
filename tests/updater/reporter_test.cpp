// The error reporter's texts and the traced load, in this process.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "support/reset.h"
#include "updater/carry.h"
#include "updater/kvt_updt.h"
#include "updater/rlb_fixture.h"

namespace {

// The subject and the id stay the same, so only the code decides the text. The subject fills
// whatever place the text has for it, which is why a path stands where a type's name would in the
// texts for -4, -6 and -7.
std::string Reported(int16_t code) {
  testing::internal::CaptureStdout();
  ReportResCode("/x/KVT.RLB", 7, code);
  return testing::internal::GetCapturedStdout();
}

TEST(ReportResError, EveryCodeHasItsText) {
  struct Case {
    int16_t code;
    std::string text;
  };
  // The texts are compared letter by letter, spelling and line ends included. Codes -4 and -6
  // share one text. Codes -9, -19 and -23 print nothing, and neither do 0, 1 and the lowest 16-bit
  // value, so an unknown code must stay silent here.
  const std::vector<Case> cases = {
      {-1, "The /x/KVT.RLB file does not appear to be a KVT.RLB file\n"},
      {-2, "The /x/KVT.RLB file appears to have been damaged.\n"},
      {-3, "BAD_PATH\n"},
      {-4, "There is no resource with an id of 7 in the /x/KVT.RLB type.\n"},
      {-5, "Can't open /x/KVT.RLB.\n"},
      {-6, "There is no resource with an id of 7 in the /x/KVT.RLB type.\n"},
      {-7, "The type /x/KVT.RLB does not exist.\n"},
      {-8, "DISK FULL -- There is not enough room on the disk to complete this operation.\n"},
      {-9, ""},
      {-10, "BAD_TYPE_MAP\n"},
      {-11, "BAD_RES_MAP\n"},
      {-12, "FILE_EXHISTS\n"},
      {-13, "BAD_RES_REF\n"},
      {-14, "There is not enough free memory to load the /x/KVT.RLB - 7 resource.\n"},
      {-15, "A read error occured while trying to read the /x/KVT.RLB file.\n"},
      {-16, "A seek error occured while trying to load /x/KVT.RLB - 7\n"},
      {-17, "A write error occured while trying to save the /x/KVT.RLB file.\n"},
      {-18, "STRING_TO_BIG\n"},
      {-19, ""},
      {-20,
       "The /x/KVT.RLB - 7 resource can't be read: its library file was changed by another "
       "program while it was open.\n"},
      {-21, "NO_TYPES_LEFT\n"},
      {-22, "NO_RESOURCES_LEFT\n"},
      {-23, ""},
      {0, ""},
      {1, ""},
      {-32768, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Reported(c.code), c.text) << c.code;
  // A subject with a conversion in it is printed as text.
  testing::internal::CaptureStdout();
  // Used as a format, %s and %n would make printf read arguments that are not there, and %n would
  // even write through one. The subject may therefore only ever be passed as an argument.
  ReportResCode("%s%n", -5, -5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open %s%n.\n");
}

// A save refused for another program's change or for the user's rights is said in words with
// the file's name; the host's reason follows on a line of its own when the library has one.
TEST(ReportResError, SaveFailuresAreSaidInWordsWithTheHostsReason) {
  struct Case {
    int16_t code;
    int hostError;
    std::string text;
  };
  const std::string changed =
      "The /x/KVT.RLB file was changed by another program while it was open; it was not saved.\n";
  const std::string refused =
      "The /x/KVT.RLB file may not be written by this user; it was not saved.\n";
  const std::string written = "A write error occured while trying to save the /x/KVT.RLB file.\n";
  // A host error of 0 means that no reason is known, and the second line is left out. The expected
  // reasons come from strerror, so they follow the wording of the C library the test runs with.
  const std::vector<Case> cases = {
      {RES_CHANGED, 0, changed},
      {NO_WRITE_ACCESS, 0, refused},
      {WRITE_ERROR, 0, written},
      {NO_RES_FILE, 0, "Can't open /x/KVT.RLB.\n"},
      {NO_WRITE_ACCESS, EACCES, refused + "The host reported: " + std::strerror(EACCES) + ".\n"},
      {WRITE_ERROR, ENOSPC, written + "The host reported: " + std::strerror(ENOSPC) + ".\n"},
      {NO_RES_FILE, EROFS,
       "Can't open /x/KVT.RLB.\nThe host reported: " + std::string(std::strerror(EROFS)) + ".\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.hostError));
    testing::internal::CaptureStdout();
    ReportSaveFailure("/x/KVT.RLB", 1, c.code, c.hostError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
  }
}

// A failure while carrying: the place as the system names places, the text of the code for
// the resource (a code without one by its number) or the failure's own text, and that the new
// library was left alone.
TEST(ReportResError, CarryFailuresNameTheirPlace) {
  struct Case {
    const char* procedure;
    int place;
    int16_t code;
    const char* text;
    std::string out;
  };
  const std::string unchanged = "The /n/KVT.RLB file was not updated.\n";
  // Place 0 leaves out the colon and the number after the procedure. NOT_LOADED is -19, which has
  // no text of its own, so its number is printed instead of nothing. In the last case the failure
  // brings its own text, which replaces the one NO_MEMORY would give. Every report ends with the
  // line about the new library.
  const std::vector<Case> cases = {
      {"PrepareOldLibrary", 1, NO_MEMORY, nullptr,
       "Error: CARRY.B>PrepareOldLibrary:1\n"
       "There is not enough free memory to load the XTBL - 7 resource.\n" +
           unchanged},
      {"CarryResources", 3, SEEK_ERROR, nullptr,
       "Error: CARRY.B>CarryResources:3\nA seek error occured while trying to load XTBL - 7\n" +
           unchanged},
      {"RenumberXtbl", 0, NOT_LOADED, nullptr,
       "Error: CARRY.B>RenumberXtbl\nUnknown resource error:-19.\n" + unchanged},
      {"ConvertRbxConfig", 3, NO_MEMORY, "Can't malloc space for ConfigInfo resource.",
       "Error: CARRY.B>ConvertRbxConfig:3\nCan't malloc space for ConfigInfo resource.\n" +
           unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    CarryFailure failure;
    failure.procedure = c.procedure;
    failure.place = c.place;
    failure.code = c.code;
    // The type is copied with its closing zero, so the field needs room for at least five bytes.
    std::strcpy(failure.type, "XTBL");
    failure.id = 7;
    // A null text asks for the text of the code.
    failure.text = c.text;
    testing::internal::CaptureStdout();
    ReportCarryFailure(failure, "/n/KVT.RLB");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
  }
}

// Each test starts with an open library that holds a single resource, CARD 1, with 28 bytes of
// value 3. If the library cannot be opened, the fatal check in SetUp keeps the test's body from
// running.
class TracedLoad : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    ResetAll();
    WriteFileBytes(dir / "KVT.RLB", BuildLibrary({{"CARD", 1, Bytes(28, 3), "", 0}}));
    ASSERT_GT(LoadResFile((dir / "KVT.RLB").c_str()), 0);
  }
  void TearDown() override { ResetAll(); }
};

// The test counts on verbose being off when it starts. A load that fails must then be as silent as
// one that succeeds, and only the null pointer tells them apart.
TEST_F(TracedLoad, QuietUnlessVerbose) {
  testing::internal::CaptureStdout();
  const uint8_t* card = LoadResTraced("CARD", 1);
  const uint8_t* missing = LoadResTraced("CARD", 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(card, nullptr);
  // Index 27 is the last of the 28 bytes, so the resource was loaded to its end.
  EXPECT_EQ(card[27], 3);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(TracedLoad, VerboseTraceAndTheLibrarysLastError) {
  // The flag is set directly, as no command line is read in this process.
  g_updt.verbose = 1;
  testing::internal::CaptureStdout();
  EXPECT_NE(LoadResTraced("CARD", 1), nullptr);
  EXPECT_EQ(LoadResTraced("CARD", -3), nullptr);
  // The library has no DRVR type at all, yet the expected text is the one for a missing id, not
  // the one for a missing type.
  EXPECT_EQ(LoadResTraced("DRVR", 10), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Loading resource CARD:1 --OK\n"
            "Loading resource CARD:-3 --Error\n"
            "There is no resource with an id of -3 in the CARD type.\n"
            "Loading resource DRVR:10 --Error\n"
            "There is no resource with an id of 10 in the DRVR type.\n");
  // ReportResError prints what the library last left, whatever number it is handed.
  testing::internal::CaptureStdout();
  // The reason still stems from the failed load of DRVR 10, while the type and the id in the text
  // come from the arguments.
  ReportResError("XTBL", 99);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "There is no resource with an id of 99 in the XTBL type.\n");
  // With the trace off again, this load prints nothing to the test's own output. Its success also
  // clears the library's last error, so the report that follows has nothing to say.
  g_updt.verbose = 0;
  EXPECT_NE(LoadResTraced("CARD", 1), nullptr);
  testing::internal::CaptureStdout();
  ReportResError("CARD", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
