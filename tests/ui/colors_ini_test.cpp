// The settings file reader: the first line, comments, keys, numbers, the options, the boxes
// it raises and its retries.
#include "ui/colors_ini.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "forms/palette.h"
#include "platform/support_faults.h"
#include "support/child.h"
#include "support/tempdir.h"
#include "ui/cmn_msgs.h"
#include "ui/colors.h"
#include "ui_fixture.h"

namespace {

// Runs ReadINIFile over small TESSEL.INI files and checks what it leaves in the global settings,
// the colour pairs, the toolkit's colour slots and the record of message boxes. Read writes the
// file, marks two slots, queues the answers and calls the reader; the test then takes the boxes
// and looks at the globals. Tests that plan a file fault write the file themselves first and pass
// null to Read, so that the fault meets the reader's own calls. The number parser is tested
// directly at the end, without the fixture.
class UiIni : public UiTest {
 protected:
  // Runs the reader over a TESSEL.INI holding text (none with null) after marking slot 0 and
  // slot 5 so that a hand-over shows.
  void Read(const char* text, const std::string& answers = "") {
    // Null leaves the directory as it is, so a file the test wrote beforehand is the one that gets
    // read.
    if (text != nullptr) WriteFileBytes("TESSEL.INI", Bytes(text, text + std::strlen(text)));
    // The markers must differ from what a hand-over stores: slot 0 gets 14 in colour and 15 in
    // monochrome, slot 5 gets 8 and 0. A failed ASSERT here leaves only Read, not the calling
    // test.
    ASSERT_EQ(SetSystemColor(0, 1), FormsError::kNone);
    ASSERT_EQ(SetSystemColor(5, 9), FormsError::kNone);
    Answer(answers);
    ReadINIFile();
    // An answer still queued means that fewer boxes asked for one than the test planned.
    EXPECT_EQ(screen_.Pending(), 0u) << "answers left over";
  }
  // True only when both markers are gone, so a hand-over that stopped between slot 0 and slot 5
  // gives false.
  bool SlotsHandedOver() { return GetSystemColor(0) != 1 && GetSystemColor(5) != 9; }
  TempDir dir_;
  EnvVar kvt_{"KVT", nullptr};
  EnvVar path_{"PATH", nullptr};
};

struct Case {
  const char* name;
  const char* file;  // null: no file
  std::string answers;
  size_t boxes;                    // how many boxes it raises
  std::vector<std::string> texts;  // texts every one of them shows
  // Compared with SlotsHandedOver(). A wrong first line is the case in this table that ends
  // without a hand-over.
  bool handedOver;
  std::function<void()> check;
};

TEST_F(UiIni, EdgeCasesOfTheSettingsFile) {
  // Also serves the rows whose first line is wrong: their FORMFORECOLOR=15,7 would show as 15
  // instead of 0 if the reader went on past that line.
  auto defaults = [] {
    EXPECT_EQ(Settings().aboutDelay, 4000);
    // The name is held at a fixed 12 characters: QSV.EXE has 7 and gets five blanks. In the rows
    // below, 18 letters are cut to ABCDEFGHIJKL, and a comma is part of the name instead of a
    // separator.
    EXPECT_EQ(Settings().networkBackup, "QSV.EXE     ");
    EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], 0);
    EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[1], 7);
    EXPECT_EQ(Colors().mono, 0);
  };
  const std::string formatBox = "The first line of the TESSEL.INI file must be";
  // The first line has to match exactly, while keys may differ in case and have blanks around
  // them. The ABOUTDELAY rows mark both ends of its range: 0 and 29999 are taken, while -1 and
  // 30000 leave the value already there, be it the default 4000 or the 123 of an earlier line.
  const Case cases[] = {
      {"no file", nullptr, "", 0, {}, true, defaults},
      {"empty file", "", "", 0, {}, true, defaults},
      {"upper-case first line",
       "[TESSEL]\nFORMFORECOLOR=15,7\n",
       "\n",
       1,
       {formatBox},
       false,
       defaults},
      {"blank after the first line",
       "[tessel] \nFORMFORECOLOR=15,7\n",
       "\n",
       1,
       {formatBox},
       false,
       defaults},
      {"blank before the first line", " [tessel]\n", "\n", 1, {formatBox}, false, defaults},
      {"empty first line", "\n[tessel]\n", "\n", 1, {formatBox}, false, defaults},
      {"comments only", "[tessel]\n# FORMFORECOLOR=15,7\n#\n\n", "", 0, {}, true, defaults},
      {"lower-case key with blanks",
       "[tessel]\r\nformforecolor = 15 , 7\r\n",
       "",
       0,
       {},
       true,
       [] {
         EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], 15);
         EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[1], 7);
       }},
      {"last line without line end",
       "[tessel]\nFORMBACKCOLOR=1,2",
       "",
       0,
       {},
       true,
       [] {
         EXPECT_EQ(ColorSetting(ColorKey::kFormBackColor).value[0], 1);
         EXPECT_EQ(ColorSetting(ColorKey::kFormBackColor).value[1], 2);
       }},
      {"ABOUTDELAY 29999",
       "[tessel]\nABOUTDELAY=29999\n",
       "",
       0,
       {},
       true,
       [] { EXPECT_EQ(Settings().aboutDelay, 29999); }},
      {"ABOUTDELAY 30000",
       "[tessel]\nABOUTDELAY=123\nABOUTDELAY=30000\n",
       "",
       0,
       {},
       true,
       [] { EXPECT_EQ(Settings().aboutDelay, 123); }},
      {"ABOUTDELAY negative",
       "[tessel]\nABOUTDELAY=-1\n",
       "",
       0,
       {},
       true,
       [] { EXPECT_EQ(Settings().aboutDelay, 4000); }},
      {"ABOUTDELAY 0",
       "[tessel]\nABOUTDELAY=0\n",
       "",
       0,
       {},
       true,
       [] { EXPECT_EQ(Settings().aboutDelay, 0); }},
      {"on/off keys",
       "[tessel]\nSHOWHEADSUP=0\nICRCDEFAULT=-3\nPROMPTFORICRC=0.2\n",
       "",
       0,
       {},
       true,
       [] {
         // These keys store 0 or 1, so -3 becomes 1. Rounding comes before that test, which is why
         // 0.2 counts as off.
         EXPECT_EQ(Settings().showHeadsUp, 0);
         EXPECT_EQ(Settings().icrcDefault, 1);
         EXPECT_EQ(Settings().promptForIcrc, 0);  // 0.2 rounds to 0
       }},
      {"ACTIVEWINDOWSHADOW=2,1 and THREED=2,0",
       "[tessel]\nACTIVEWINDOWSHADOW=2,1\nTHREED=2,0\n",
       "",
       0,
       {},
       true,
       [] {
         // The two keys treat a 2 differently: as the first number of ACTIVEWINDOWSHADOW it is
         // stored as 0, as that of THREED it is stored as -1. On is -1 here, not 1 as with the
         // on/off keys.
         EXPECT_EQ(ColorSetting(ColorKey::kActiveWindowShadow).value[0], 0);
         EXPECT_EQ(ColorSetting(ColorKey::kActiveWindowShadow).value[1], -1);
         EXPECT_EQ(ColorSetting(ColorKey::kThreeD).value[0], -1);
         EXPECT_EQ(ColorSetting(ColorKey::kThreeD).value[1], 0);
       }},
      {"a line without =", "[tessel]\nFORMFORECOLOR 15\n", "", 0, {}, true, defaults},
      {"a line starting with =",
       "[tessel]\n=5\n",
       "\n",
       1,
       {"Unknown TESSEL.INI option:", "Unknown Option"},
       true,
       defaults},
      {"an unknown key as written",
       "[tessel]\n  Bogus Key = 3\nFORMFORECOLOR=15,7\n",
       "\n",
       1,
       {"Unknown TESSEL.INI option:", "  Bogus Key", "Unknown Option"},
       true,
       [] { EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], 15); }},
      {"NETWORKBACKUP of 18 characters",
       "[tessel]\nNETWORKBACKUP = ABCDEFGHIJKLMNOPQR\n",
       "",
       0,
       {},
       true,
       [] { EXPECT_EQ(Settings().networkBackup, "ABCDEFGHIJKL"); }},
      {"NETWORKBACKUP short, with a comma",
       "[tessel]\nnetworkbackup=A.EXE,2\n",
       "",
       0,
       {},
       true,
       [] { EXPECT_EQ(Settings().networkBackup, "A.EXE,2     "); }},
      {"one number keeps the last second number",
       "[tessel]\nFORMFORECOLOR=1,9\nFORMBACKCOLOR=2\n",
       "",
       0,
       {},
       true,
       [] {
         // The second number carries over from line to line: FORMFORECOLOR=1,9 leaves 9 behind,
         // and FORMBACKCOLOR=2 becomes 2,9.
         EXPECT_EQ(ColorSetting(ColorKey::kFormBackColor).value[0], 2);
         EXPECT_EQ(ColorSetting(ColorKey::kFormBackColor).value[1], 9);
       }},
      {"one number on the first line gives 0",
       "[tessel]\nHILITETWO=2\n",
       "",
       0,
       {},
       true,
       [] {
         // The row before this one ended with 9 as its second number, so the 0 also shows that
         // nothing is carried into the next run.
         EXPECT_EQ(ColorSetting(ColorKey::kHiliteTwo).value[0], 2);
         EXPECT_EQ(ColorSetting(ColorKey::kHiliteTwo).value[1], 0);
       }},
      {"no range check of colours read",
       "[tessel]\nHILITEONE=99,-4\n",
       "",
       0,
       {},
       true,
       [] {
         // The reader stores the numbers as they stand. A colour is refused only when the toolkit
         // is given it, as the tests with 16 and 256 further down show.
         EXPECT_EQ(ColorSetting(ColorKey::kHiliteOne).value[0], 99);
         EXPECT_EQ(ColorSetting(ColorKey::kHiliteOne).value[1], -4);
       }},
      {"overflow answered Retry then Cancel",
       "[tessel]\nFORMFORECOLOR=40000,1\nFORMBACKCOLOR=4,5\n",
       "RC",
       2,
       {"Error: Overflow", "Error: COLORS.B>ReadINIFile", "< Retry >"},
       true,
       [] {
         // 40000 exceeds 32767. Retry reads the same line again and raises the second box; Cancel
         // drops the line and goes on with the next, so FORMBACKCOLOR still arrives. The pair is
         // stored whole or not at all: in the next row the valid 1 is lost along with -32769.
         EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], 0);
         EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[1], 7);
         EXPECT_EQ(ColorSetting(ColorKey::kFormBackColor).value[0], 4);
       }},
      {"overflow of a second number",
       "[tessel]\nFORMFORECOLOR=1,-32769\n",
       "C",
       1,
       {"Error: Overflow"},
       true,
       [] { EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], 0); }},
  };
  // The globals outlive a row, so the file, colours and settings are put back before each one. The
  // row for ABOUTDELAY 30000, for example, ends with 123, and the row after it expects 4000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("TESSEL.INI");
    ResetColors();
    ResetSettings();
    Read(c.file, c.answers);
    std::vector<ShownBox> boxes = TakeBoxes();
    // A wrong count ends the whole test, so the rows after it do not run; the trace names the row.
    ASSERT_EQ(boxes.size(), c.boxes);
    for (const ShownBox& b : boxes)
      for (const std::string& t : c.texts) EXPECT_TRUE(Contains(b.text, t)) << t;
    EXPECT_EQ(SlotsHandedOver(), c.handedOver);
    c.check();
  }
}

// The box text is the screen's rows joined by line ends, so a message that spans rows is matched
// piece by piece.
TEST_F(UiIni, TheFormatMessageReadsAsTheSystemWritesIt) {
  Read("[Tessel]\n", "\n");
  std::vector<ShownBox> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Contains(boxes[0].text, "Incorrect TESSEL.INI File Format"));
  EXPECT_TRUE(Contains(boxes[0].text, "The first line of the TESSEL.INI file must be "));
  EXPECT_TRUE(Contains(boxes[0].text, "\"[tessel]\". "));
}

// The setting alone switches the set, with the display still in colour: slot 0 gets 15 where the
// colour set gives 14.
TEST_F(UiIni, AlwaysUseMonoTakesTheMonochromeSetOnAColourDisplay) {
  Read("[tessel]\nALWAYSUSEMONO=1\n");
  EXPECT_EQ(Settings().alwaysUseMono, 1);
  EXPECT_EQ(Colors().mono, 1);
  EXPECT_EQ(GetColor(0), 7);
  EXPECT_EQ(GetSystemColor(0), 15);  // ACCESSKEYFORECOLOR's monochrome value
}

// The display has to be changed before Read, because the set is chosen during the reading. No file
// is needed for that choice.
TEST_F(UiIni, AMonochromeDisplayChoosesTheMonochromeSet) {
  MonochromeDisplay();
  Read(nullptr);
  EXPECT_EQ(Colors().mono, 1);
  EXPECT_EQ(GetSystemColor(5), 0);  // DESKTOPBACKCOLOR's monochrome value
}

// The 16 is read without complaint and refused only at the hand-over, after the file is done.
TEST_F(UiIni, ASlotValueTheToolkitRefusesIsReportedAndRetriedFromTheFirstSlot) {
  // ACCESSKEYFORECOLOR (slot 0) is refused: Retry hands over every slot again, Cancel leaves
  // the slots after it as they were.
  Read("[tessel]\nACCESSKEYFORECOLOR=16,16\n", "RC");
  std::vector<ShownBox> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const ShownBox& b : boxes) {
    EXPECT_TRUE(Contains(b.text, "Error: Invalid property value"));
    EXPECT_TRUE(Contains(b.text, "Error: COLORS.B>ReadINIFile"));
    EXPECT_TRUE(Contains(b.text, "< Retry >"));
  }
  // Both markers still stand: slot 0 was refused twice, and slot 5 was never reached.
  EXPECT_EQ(GetSystemColor(0), 1);
  EXPECT_EQ(GetSystemColor(5), 9);
}

// Slots are set in rising order and Cancel takes nothing back, so slots 0 and 5 keep their new 14
// and 8 while the refused 256 does not reach slot 7.
TEST_F(UiIni, ARefusedSlotLaterInTheOrderLeavesTheEarlierOnesSet) {
  Read("[tessel]\nDESKTOPPATTERN=256,256\n", "C");
  ASSERT_EQ(TakeBoxes().size(), 1u);
  EXPECT_EQ(GetSystemColor(0), 14);
  EXPECT_EQ(GetSystemColor(5), 8);
  EXPECT_EQ(GetSystemColor(7), 32);
}

// The fault hits the first read only, so a single Retry is enough and the setting arrives as if
// nothing had happened.
TEST_F(UiIni, AFailedReadIsRetried) {
  const char* text = "[tessel]\nFORMFORECOLOR=15,7\n";
  WriteFileBytes("TESSEL.INI", Bytes(text, text + std::strlen(text)));
  FileFaultsPlan({FileCall::Read, 1, FaultMode::Fail, false});
  Read(nullptr, "R");
  std::vector<ShownBox> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The failure's own text (the host's for the read error made here) and the file.
  EXPECT_TRUE(Contains(boxes[0].text, "Error: Input/output error")) << boxes[0].text;
  EXPECT_TRUE(Contains(boxes[0].text, "File: ./TESSEL.INI")) << boxes[0].text;
  EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], 15);
}

// Unlike a wrong first line, a cancelled read error still leads to the hand-over, here with the
// default colours because no setting was read.
TEST_F(UiIni, AFailedReadAnsweredCancelEndsTheFileButStillSetsTheSlots) {
  const char* text = "[tessel]\nFORMFORECOLOR=15,7\n";
  WriteFileBytes("TESSEL.INI", Bytes(text, text + std::strlen(text)));
  FileFaultsPlan({FileCall::Read, 1, FaultMode::Fail, true});
  Read(nullptr, "C");
  EXPECT_EQ(TakeBoxes().size(), 1u);
  EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], 0);
  EXPECT_TRUE(SlotsHandedOver());
}

TEST_F(UiIni, AFailedOpenIsRetried) {
  const char* text = "[tessel]\nFORMFORECOLOR=15,7\n";
  WriteFileBytes("TESSEL.INI", Bytes(text, text + std::strlen(text)));
  FileFaultsPlan({FileCall::Open, 1, FaultMode::Fail, false});
  Read(nullptr, "R");
  EXPECT_EQ(TakeBoxes().size(), 1u);
  EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], 15);
}

// What names no regular file, and a file larger than 1 MiB, is refused at the open with the
// failure's own text and the file's name; Retry tries again, Cancel goes on with the defaults.
TEST_F(UiIni, AFileThatIsNoRegularFileOrTooLargeIsRefusedWithItsTextAndName) {
  // The size is exact to the byte: 9 for the first line, 1048547 of filling, 1 for its line end
  // and 19 for the last line make 1048576. The setting stands at the very end, so it arrives only
  // if the whole file was read.
  std::string exact = "[tessel]\n";
  const std::string last = "FORMFORECOLOR=15,7\n";
  exact += std::string(kMaxSettingsFileSize - exact.size() - last.size() - 1, '#') + "\n" + last;
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string answers;
    size_t boxes;
    std::string text;  // empty: the file is read
  };
  const Case cases[] = {
      {"a character device", [] { ASSERT_EQ(::symlink("/dev/null", "TESSEL.INI"), 0); }, "RC", 2,
       "Error: Is a character device"},
      {"larger than 1 MiB",
       [&] {
         // One byte more than the limit. It also spoils the first line, yet the size is what gets
         // reported, since the file is refused before any line is looked at.
         const std::string over = "#" + exact;
         WriteFileBytes("TESSEL.INI", Bytes(over.begin(), over.end()));
       },
       "C", 1, "Error: File too large (more than 1 MiB)"},
      {"exactly 1 MiB", [&] { WriteFileBytes("TESSEL.INI", Bytes(exact.begin(), exact.end())); },
       "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the link itself and not /dev/null, so the next row writes a new file instead of
    // writing through the link.
    std::remove("TESSEL.INI");
    c.make();
    Read(nullptr, c.answers);
    std::vector<ShownBox> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    for (const ShownBox& b : boxes) {
      EXPECT_TRUE(Contains(b.text, c.text)) << b.text;
      EXPECT_TRUE(Contains(b.text, "File: ./TESSEL.INI")) << b.text;
      EXPECT_TRUE(Contains(b.text, "Error: COLORS.B>ReadINIFile")) << b.text;
    }
    // Nothing is reset between these rows. The one that stores 15 comes last, so it cannot disturb
    // those that expect 0.
    EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], c.text.empty() ? 15 : 0);
    EXPECT_TRUE(SlotsHandedOver());
  }
}

// A file the user may not read: the host's own text for it. The reader runs in a child that
// has dropped to a user without rights.
TEST_F(UiIni, AFileTheUserMayNotReadGivesTheHostsText) {
  const char* text = "[tessel]\nFORMFORECOLOR=15,7\n";
  WriteFileBytes("TESSEL.INI", Bytes(text, text + std::strlen(text)));
  ASSERT_EQ(::chmod("TESSEL.INI", 0200), 0);
  // Another user needs search permission on the directory to reach the file, so that the refusal
  // comes from the file's own mode.
  ASSERT_EQ(::chmod(".", 0755), 0);
  // Rights given up cannot be regained, so only the child drops them. Its boxes and settings exist
  // in its own memory alone, and the exit status carries the verdict back: 0 as expected, 1 not, 3
  // rights not dropped. Using _exit keeps the child from running the fixture's clean-up.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!DropRootRights()) ::_exit(3);
    Answer("C");
    ReadINIFile();
    std::vector<ShownBox> boxes = TakeBoxes();
    const bool ok = boxes.size() == 1 && Contains(boxes[0].text, "Error: Permission denied") &&
                    Contains(boxes[0].text, "File: ./TESSEL.INI") &&
                    ColorSetting(ColorKey::kFormForeColor).value[0] == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot drop to uid 65534 here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A message box that cannot be shown (the message colour is one the toolkit refuses) ends the
// reading at once: one report on the console, no further line read, no slots handed over.
TEST_F(UiIni, ABoxThatCannotBeShownEndsTheReadingAtOnce) {
  // The 16 is stored unchecked and does harm only when the first unknown key needs a box. A second
  // unknown key follows so that a reader that went on would report twice.
  Read("[tessel]\nMSGBACKCOLOR=16,16\nNOSUCHKEY=1\nNORSUCHKEY=2\nFORMFORECOLOR=15,7\n");
  EXPECT_TRUE(MsgBoxFailed());
  EXPECT_EQ(screen_.Console(), (std::vector<std::string>{"Error: CMN_MSGS.B>ShowMsgBox", "",
                                                         "Invalid property value"}));
  EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], 0);
  EXPECT_FALSE(SlotsHandedOver());
}

TEST_F(UiIni, ALongFileIsReadAcrossChunks) {
  std::string text = "[tessel]\n";
  while (text.size() < 10000) text += "# a comment line to fill the file up\n";
  // The only setting follows 271 comment lines of 37 characters and starts at byte 10036.
  text += "FORMFORECOLOR=15,7\n";
  WriteFileBytes("TESSEL.INI", Bytes(text.begin(), text.end()));
  Read(nullptr);
  EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], 15);
}

// The longest leading number counts and the rest is ignored, so 7e+ gives 7 and abc gives 0. The
// range is tested after rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768 and does
// not.
TEST(UiIniNumber, NumbersAreReadAndRoundedHalfToEven) {
  struct Case {
    const char* text;
    bool fits;
    int16_t value;
  };
  const Case cases[] = {
      {"12", true, 12},
      {"   12", true, 12},
      {"-3", true, -3},
      {"+4", true, 4},
      {"2.5", true, 2},
      {"3.5", true, 4},
      {"-2.5", true, -2},
      {"-3.5", true, -4},
      {"0.51", true, 1},
      {".5", true, 0},
      {"1.", true, 1},
      {"1e2", true, 100},
      {"1.5E1", true, 15},
      {"25e-1", true, 2},
      {"7e", true, 7},
      {"7e+", true, 7},
      {"12abc", true, 12},
      {"abc", true, 0},
      {"", true, 0},
      {"-", true, 0},
      {"- 5", true, 0},
      {".", true, 0},
      {"32767", true, 32767},
      {"-32768", true, -32768},
      {"32767.4", true, 32767},
      {"1e-999", true, 0},
      {"32768", false, 0},
      {"-32769", false, 0},
      {"32767.5", false, 0},
      {"1e999", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects -99, so it shows that a number that does not fit leaves the output untouched.
    int16_t v = -99;
    EXPECT_EQ(ReadIniNumber(c.text, &v), c.fits) << c.text;
    EXPECT_EQ(v, c.fits ? c.value : -99) << c.text;
  }
}

}  // namespace
