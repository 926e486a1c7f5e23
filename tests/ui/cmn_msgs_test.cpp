// Message boxes in the message colours, error locations, resource error messages, the
// failure report with retry, the build version and what happens when no box can be shown.
#include "ui/cmn_msgs.h"

#include <cerrno>

#include "forms/display.h"
#include "forms/palette.h"
#include "ui/colors.h"
#include "ui_fixture.h"

namespace {

using UiMsgs = UiTest;

// Messages are compared whole, so spelling and blanks count. A number that is not negative keeps a
// blank where its sign would stand: 5 gives "DCFG: 5" and -5 gives "DCFG:-5". The handle message
// for code -5 starts with the number and has no such blank.
TEST(UiResErrors, EveryCodeHasItsMessage) {
  struct Case {
    int16_t code;
    const char* n;
    int16_t i;
    const char* message;
  };
  // Code -8 names only the disk: D:\KVT.RLB gives D: and a lone / stays /. Codes with no text of
  // their own get the unknown message, whether they lie between known ones (-9), just past them
  // (-25) or above zero (7).
  const Case cases[] = {
      {0, "X", 1, "No error occured."},
      {-1, "D:KVT.RLB", 0, "The file D:KVT.RLB is not an KVT resource file or has been damaged."},
      {-2, "KVT.RLB", 0, "The resource file KVT.RLB has been damaged."},
      {-3, "/tmp/KVT.RLB", 0, "Can't open the file /tmp/KVT.RLB."},
      {-4, "DCFG", 5, "Can't use resource ID of DCFG: 5."},
      {-4, "DCFG", -5, "Can't use resource ID of DCFG:-5."},
      {-5, "KVT.RLB", 3, "3 is not a valid resource file handle."},
      {-5, "KVT.RLB", -3, "-3 is not a valid resource file handle."},
      {-6, "DCFG", 5, "Can't find resource DCFG: 5."},
      {-6, "DCFG", 0, "Can't find resource DCFG: 0."},
      {-7, "CCIO", 0, "Can't find type CCIO."},
      {-8, "D:\\KVT.RLB", 0, "The D: disk is full."},
      {-8, "/", 0, "The / disk is full."},
      {-9, "X", 0, "Unknown resource error:-9."},
      {-10, "X", 0, "Bad type map."},
      {-11, "X", 0, "Bad resource map."},
      {-12, "NEW.RLB", 0, "The file NEW.RLB already exists!"},
      {-13, "X", 0, "Bad resource reference."},
      {-14, "X", 0, "Not enough memory free to perform this operation."},
      {-15, "KVT.RLB", 0, "A read error occured while trying to read KVT.RLB."},
      {-16, "KVT.RLB", 0, "A seek error occured while trying to read KVT.RLB."},
      {-17, "KVT.RLB", 0, "A write error occured while trying to write KVT.RLB."},
      {-18, "X", 0, "String to big!"},
      {-19, "DRVR", 10, "The DRVR: 10 resource is not loaded."},
      {-20, "DRVR", 10,
       "The DRVR: 10 resource can't be read: the library file was changed by another program "
       "while it was open."},
      {-21, "X", 0, "No types left to delete!"},
      {-22, "X", 0, "No resources left to delete!"},
      {-23, "CARD", 1, "The CARD: 1 resource is larger than the editor can take."},
      {-24, "./KVT.RLB", 0, "You may not write the file ./KVT.RLB."},
      {-25, "X", 0, "Unknown resource error:-25."},
      {-100, "X", 0, "Unknown resource error:-100."},
      {7, "X", 0, "Unknown resource error: 7."},
  };
  for (const Case& c : cases) EXPECT_EQ(ResErrorMessage(c.code, c.n, c.i), c.message) << c.code;
}

// A failed save says what happened to the file; the system's texts stay where they fit, and
// the host's reason follows the file's name when there is one.
TEST(UiResErrors, SaveFailuresSayWhatHappenedToTheFile) {
  struct Case {
    int16_t code;
    int hostError;
    const char* message;
  };
  // A hostError of 0 leaves the parentheses out. For -24 the host's reason goes between the file's
  // name and "it was not saved"; for -14, whose message names no file, ENOMEM adds nothing. Codes
  // -20 and -24 are worded for a save and differ from what ResErrorMessage gives.
  const Case cases[] = {
      {-20, 0,
       "The ./KVT.RLB file was changed by another program while it was open; it was not saved."},
      {-24, 0, "You may not write the file ./KVT.RLB; it was not saved."},
      {-24, EROFS,
       "You may not write the file ./KVT.RLB (Read-only file system); it was not saved."},
      {-5, 0, "Can't save the file ./KVT.RLB."},
      {-5, EACCES, "Can't save the file ./KVT.RLB (Permission denied)."},
      {-17, 0, "A write error occured while trying to write ./KVT.RLB."},
      {-17, ENOSPC,
       "A write error occured while trying to write ./KVT.RLB (No space left on device)."},
      {-15, EIO, "A read error occured while trying to read ./KVT.RLB (Input/output error)."},
      {-16, EIO, "A seek error occured while trying to read ./KVT.RLB (Input/output error)."},
      {-14, ENOMEM, "Not enough memory free to perform this operation."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SaveErrorMessage(c.code, "./KVT.RLB", c.hostError), c.message) << c.code;
}

// The flag picks .F or .B after the module, and the place follows a colon only when it is given:
// with 1 the text ends in Form_Load:1, without it in cmdOk_Click.
TEST(UiResErrors, ErrorLocationsNameModuleKindProcedureAndPlace) {
  EXPECT_EQ(ErrorLocation("CARDOPTS", true, "Form_Load", 1), "CARDOPTS.F>Form_Load:1");
  EXPECT_EQ(ErrorLocation("CARDOPTS", true, "cmdOk_Click"), "CARDOPTS.F>cmdOk_Click");
  EXPECT_EQ(ErrorLocation("NODRIVER", false, "NoDriverMessage"), "NODRIVER.B>NoDriverMessage");
  EXPECT_EQ(ErrorLocation("CARDOPTS", true, "setRBX", 3), "CARDOPTS.F>setRBX:3");
}

TEST_F(UiMsgs, ShowResErrorTitlesTheBoxWithTheLocation) {
  // Queued before the call, because the box takes its key while ShowResError runs; Enter chooses
  // OK.
  Answer("\n");
  ShowResError(-6, "DCFG", 5, "CARDOPTS.F>Form_Load:1");
  std::vector<ShownBox> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Contains(boxes[0].text, "Error: CARDOPTS.F>Form_Load:1"));
  EXPECT_TRUE(Contains(boxes[0].text, "Can't find resource DCFG: 5."));
  EXPECT_TRUE(Contains(boxes[0].text, "< OK >"));
}

// The four slots do not go back to what they held. They start at 9; after the box on a colour
// display slots 1 and 2 hold 3 and 8, the window colours, while 17 and 16 keep the box's 14 and 5.
TEST_F(UiMsgs, TheBoxTakesTheMessageColoursAndLeavesTheWindowColours) {
  struct Case {
    bool monoDisplay;
    int16_t during[4];  // slots 1, 2, 17, 16
    int16_t after[4];
  };
  // The colour case comes first because nothing in the loop undoes MonochromeDisplay.
  const Case cases[] = {
      {false, {7, 0, 14, 5}, {3, 8, 14, 5}},
      {true, {7, 0, 0, 7}, {0, 7, 0, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monoDisplay ? "monochrome" : "colour");
    if (c.monoDisplay) MonochromeDisplay();
    SetColorDefaults();
    ASSERT_EQ(ApplySystemColors(Colors().mono), FormsError::kNone);
    for (int slot : {1, 2, 16, 17}) ASSERT_EQ(SetSystemColor(slot, 9), FormsError::kNone);
    Answer("\n");
    EXPECT_EQ(ShowMsgBox("Hello", 0, "Title"), 1);
    std::vector<ShownBox> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(boxes[0].slots[i], c.during[i]) << i;
    const int slots[4] = {1, 2, 17, 16};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GetSystemColor(slots[i]), c.after[i]) << slots[i];
  }
}

// Retry is 4, Cancel 2 and No 7. Type 5 offers Retry and Cancel, type 4 Yes and No; adding 256
// makes the second button the default, so Enter alone answers No.
TEST_F(UiMsgs, TheAnswerIsTheButtonChosen) {
  Answer("R");
  EXPECT_EQ(ShowMsgBox("Again?", 5, "T"), 4);
  Answer("C");
  EXPECT_EQ(ShowMsgBox("Again?", 5, "T"), 2);
  Answer("\n");
  EXPECT_EQ(ShowMsgBox("Sure?", 4 + 256, "T"), 7);
}

TEST_F(UiMsgs, TheFailureReportOffersRetry) {
  // One key for each of the two reports below: R makes the first return true, C makes the second
  // return false.
  Answer("RC");
  EXPECT_TRUE(ReportReadFailure(false, "Overflow"));
  EXPECT_FALSE(ReportReadFailure(true, ""));
  std::vector<ShownBox> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(Contains(boxes[0].text, "Error: Overflow"));
  EXPECT_TRUE(Contains(boxes[1].text, "Drive not ready, please insert a disk "));
  EXPECT_TRUE(Contains(boxes[1].text, "and close the door, then choose Retry."));
  for (const ShownBox& b : boxes) {
    EXPECT_TRUE(Contains(b.text, "Error: COLORS.B>ReadINIFile"));
    EXPECT_TRUE(Contains(b.text, "< Retry >"));
    EXPECT_TRUE(Contains(b.text, "< Cancel >"));
  }
}

TEST_F(UiMsgs, BuildVersionBox) {
  Answer("\n");
  ShowBuildVersion("Configuration Editor");
  std::vector<ShownBox> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Contains(boxes[0].text, "   Configuration Editor   "));  // the box adds one blank
  EXPECT_TRUE(Contains(boxes[0].text, "Build Version: 156"));
}

// Stays -1 until RecordEnd is called, so an end that did not happen differs from one with status 0
// or 1. The handler only records and returns, which lets the test go on after ShowMsgBox gives up.
int g_endStatus = -1;
void RecordEnd(int status) {
  g_endStatus = status;
}

TEST_F(UiMsgs, ABoxTheToolkitRefusesIsReportedOnTheConsoleAndEndsTheProgram) {
  // ShowMsgBox sets its slots in the order 1, 2, 17, 16 and stops at the first refusal. Refusing
  // the third, 17, therefore leaves 1 and 2 changed and both 16 and 17 at 9; nothing is rolled
  // back.
  struct Case {
    const char* name;
    ColorKey refused;            // its colour value is made one the toolkit refuses
    std::vector<int> changed;    // slots set before the refusal
    std::vector<int> unchanged;  // slots not reached
  };
  const Case cases[] = {
      {"first slot", ColorKey::kMsgBackColor, {}, {1, 2, 16, 17}},
      {"third slot", ColorKey::kMsgTitleForeColor, {1, 2}, {16, 17}},
      {"fourth slot", ColorKey::kMsgTitleBackColor, {1, 2, 17}, {16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must start afresh: the 16 left in the first case's colour setting would otherwise
    // stop the next case at the first slot too.
    ResetMsgs();
    ResetColors();
    g_endStatus = -1;
    SetProgramEndHandler(RecordEnd);
    for (int slot : {1, 2, 16, 17}) ASSERT_EQ(SetSystemColor(slot, 9), FormsError::kNone);
    ColorSetting(c.refused).value[0] = 16;
    // The screen is shared by the cases and keeps their lines, so only those added from here on
    // are compared.
    size_t consoleBefore = screen_.Console().size();
    EXPECT_EQ(ShowMsgBox("Hello", 0, "Title"), 0);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(MsgBoxFailed());
    EXPECT_EQ(g_endStatus, 1);
    std::vector<std::string> console(screen_.Console().begin() + consoleBefore,
                                     screen_.Console().end());
    // What is printed is the toolkit's error under ShowMsgBox's own location, not the caller's
    // title and message.
    EXPECT_EQ(console, (std::vector<std::string>{"Error: CMN_MSGS.B>ShowMsgBox", "",
                                                 "Invalid property value"}));
    EXPECT_TRUE(screen_.InTextMode());
    EXPECT_EQ(GetSystemColor(5), 0);
    EXPECT_EQ(GetSystemColor(6), 7);
    for (int slot : c.changed) EXPECT_NE(GetSystemColor(slot), 9) << slot;
    for (int slot : c.unchanged) EXPECT_EQ(GetSystemColor(slot), 9) << slot;
  }
}

TEST_F(UiMsgs, ABoxOutOfMemoryPrintsItsTitleAndMessage) {
  // Unlike a refused colour, a message too big for the box prints the caller's own title and text.
  // The carriage return at index 10 splits it into 10 characters and 40000 - 11 = 29989, which
  // with the title and a blank line makes four lines.
  std::string message(40000, 'x');
  message[10] = '\r';
  EXPECT_EQ(ShowMsgBox(message, 0, "Big"), 0);
  ASSERT_EQ(screen_.Console().size(), 4u);
  EXPECT_EQ(screen_.Console()[0], "Big");
  EXPECT_EQ(screen_.Console()[1], "");
  EXPECT_EQ(screen_.Console()[2], std::string(10, 'x'));
  EXPECT_EQ(screen_.Console()[3].size(), 40000u - 11);
}

TEST_F(UiMsgs, WithoutAScreenTheBoxIsPrintedAsPlainLines) {
  AttachScreen(nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ShowMsgBox("Can't find the file\rSecond line", 0, "Can't Find Program"), 0);
  std::string out = testing::internal::GetCapturedStdout();
  // Attached again before the checks, so the fixture has its screen back for whatever follows.
  AttachScreen(&screen_);
  EXPECT_EQ(out, "Can't Find Program\n\nCan't find the file\nSecond line\n");
  EXPECT_TRUE(MsgBoxFailed());
}

TEST_F(UiMsgs, OnAConsoleOnlyScreenTheBoxIsPrintedAsPlainLines) {
  // A screen is attached but shows no box, so the four lines go to its console instead of standard
  // output. No answer is queued, as nothing waits for a key.
  screen_.SetConsoleOnly(true);
  EXPECT_EQ(ShowMsgBox("Can't find the file\rSecond line", 0, "Can't Find Program"), 0);
  screen_.SetConsoleOnly(false);
  EXPECT_EQ(screen_.Console(), (std::vector<std::string>{"Can't Find Program", "",
                                                         "Can't find the file", "Second line"}));
  EXPECT_TRUE(MsgBoxFailed());
}

}  // namespace
