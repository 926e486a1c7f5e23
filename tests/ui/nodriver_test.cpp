// Word wrapping, the driver list of the command-line selection, the change confirmation and
// the stacker query.
#include "ui/nodriver.h"

#include "forms/display.h"
#include "platform/screen/screen_headless.h"
#include "ui/cmn_msgs.h"

#include <algorithm>

#include "config/kvttape.h"
#include "platform/machine/machine.h"
#include "reslib/ldrfile.h"
#include "reslib/res_wapr.h"
#include "support/driverimage.h"
#include "support/libwriter.h"
#include "support/tempdir.h"
#include "ui/alltape.h"
#include "ui_fixture.h"

namespace {

// Splits at carriage returns, the line separator of WrapText. There is one more piece than there
// are separators, so empty text gives one empty line and a trailing separator would show as an
// empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t cr = text.find('\r', start);
    out.push_back(text.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
    if (cr == std::string::npos) return out;
    start = cr + 1;
  }
}

// Puts the pieces together without separators; the result equals the input only if wrapping
// neither dropped nor added a character.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

TEST(UiWrapText, LinesBreakAfterBlanksWithinTheWidth) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const std::string w69(69, 'a');
  const std::string w65(65, 'b');
  // The blank at a break stays at the end of its line and counts towards the width. With 69
  // letters, a blank and "b", the blank is character 70 and still fits, so only "b" moves down.
  const Case cases[] = {
      {"70 characters without a blank", std::string(70, 'x'), 70, {std::string(70, 'x')}},
      {"70 characters with blanks", w65 + " abcd", 70, {w65 + " abcd"}},
      {"71 characters, a blank before 70", w65 + " abcde", 70, {w65 + " ", "abcde"}},
      {"a blank at 70", w69 + " b", 70, {w69 + " ", "b"}},
      {"several lines", "aaa bbb ccc ddd", 8, {"aaa bbb ", "ccc ddd"}},
      {"a trailing blank stays", "aaa bbb ", 8, {"aaa bbb "}},
      {"empty", "", 70, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrappedText w = WrapText(c.text, c.width);
    EXPECT_EQ(Lines(w.text), c.lines);
    // Empty text counts as 0 lines, although Lines returns one empty piece for it.
    EXPECT_EQ(w.lines, c.text.empty() ? 0 : static_cast<int>(c.lines.size()));
  }
}

TEST(UiWrapText, AWordWiderThanTheLineIsCutAtTheWidth) {
  struct Case {
    std::string text;
    int width;
  };
  const Case cases[] = {
      {std::string(150, 'x'), 70},
      {"short " + std::string(100, 'y') + " tail", 70},
      {std::string(70, 'z') + " next", 70},
      {"a " + std::string(12, 'q') + " b c", 5},
      {"abc", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WrappedText w = WrapText(c.text, c.width);
    std::vector<std::string> lines = Lines(w.text);
    EXPECT_EQ(Joined(lines), c.text);  // nothing lost
    // The count must match the pieces, so a cut that falls exactly at the end of the text may not
    // leave an empty line behind.
    EXPECT_EQ(w.lines, static_cast<int>(lines.size()));
    for (const std::string& l : lines) EXPECT_LE(l.size(), static_cast<size_t>(c.width)) << l;
  }
  EXPECT_EQ(
      Lines(WrapText(std::string(150, 'x'), 70).text),
      (std::vector<std::string>{std::string(70, 'x'), std::string(70, 'x'), std::string(10, 'x')}));
}

// Loads a small library whose driver names have 20, 19 and 27 characters, to exercise the padding
// and the cutting of the name column.
class UiNoDriver : public UiTest {
 protected:
  void SetUp() override {
    // The base class resets all modules, which closes an open library, so the library can only be
    // loaded afterwards.
    UiTest::SetUp();
    Bytes card(28, 0);
    // The first word of CARD holds the id of the selected driver; 10 is the one the listing marks.
    SetLe16(card, 0, 10);
    WriteFileBytes("KVT.RLB",
                   BuildLibrary({
                                    {"VERS", 1, Bytes{1}},
                                    {"CARD", 1, card},
                                    {"DRVR", 3, Bytes(8, 0), "RB-6 Controller Card"},
                                    {"DRVR", 10, Bytes(8, 0), "RBX Controller Card"},
                                    {"DRVR", 15, Bytes(8, 0), "ASPI Interface Driver 12345"},
                                })
                       .bytes);
    handle_ = res_wapr::LoadResFile("./KVT.RLB");
    ASSERT_GT(handle_, 0);
  }
  void TearDown() override {
    (void)CloseResFile(handle_);
    UiTest::TearDown();
  }
  std::vector<std::string> Console() { return screen_.Console(); }
  TempDir dir_;
  int16_t handle_ = 0;
};

TEST_F(UiNoDriver, TheDriversOfTheLibraryAreListedWithTheSelectedOneMarked) {
  // The request is quoted as typed, leading zero included, while the mark follows the id in CARD.
  // Names are set to the right in 20 columns: the 19-character one gets a blank in front, the
  // 27-character one loses its end.
  NoDriverMessage("./KVT.RLB", handle_, "07");
  EXPECT_EQ(Console(), (std::vector<std::string>{
                           "There is no driver in ./KVT.RLB with an ID of \"07\".",
                           "",
                           "Acceptable Driver ID's are:",
                           "             Driver:   Id:",
                           "RB-6 Controller Card   3",
                           " RBX Controller Card   10   << Currently Selected",
                           "ASPI Interface Drive   15",
                       }));
  EXPECT_TRUE(TakeBoxes().empty());
}

// Console messages wrap at the width of the screen they are printed on less 10, and their
// control bytes are printed escaped: a path holding an escape sequence cannot reach the
// terminal as one, while its UTF-8 stays as it is.
TEST_F(UiNoDriver, MessagesWrapAtTheScreensWidthLessTenAndShowControlBytesEscaped) {
  struct Case {
    int cols;
    std::vector<std::string> lines;
  };
  const std::string path = "/tmp/\x1B]0;x\x07/jos\xC3\xA9/KVT.RLB";
  // Escaping comes before wrapping, and the width counts bytes. At 100 columns the limit is 90:
  // the first line has 80 bytes, with 4 for each escaped control byte and 2 for the accented
  // letter, and "Controller " would make it 91. Counting the letter as one would let the word fit.
  const std::vector<Case> cases = {
      {60,
       {"The file /tmp/\\x1B]0;x\\x07/jos\xC3\xA9/KVT.RLB was ",
        "successful modified to use the RBX Controller ", "Card driver."}},
      {100,
       {"The file /tmp/\\x1B]0;x\\x07/jos\xC3\xA9/KVT.RLB was successful modified to use the "
        "RBX ",
        "Controller Card driver."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cols);
    HeadlessScreen screen(25, c.cols);
    // The local screen ends with this pass of the loop, so the fixture's screen has to be attached
    // again before that; otherwise the toolkit would keep a pointer to a destroyed object.
    AttachScreen(&screen);
    EXPECT_EQ(ConsoleWrapWidth(), c.cols - 10);
    DriverChangedMessage(path, 10);
    EXPECT_EQ(screen.Console(), c.lines);
    AttachScreen(&screen_);
  }
}

TEST_F(UiNoDriver, ALongRequestIsWrappedAndEnds) {
  // With its quotes and the full stop this word has 103 characters. It starts on a new line and is
  // cut at 70: the opening quote and 69 digits, then 31 digits and the last two characters.
  std::string requested(100, '9');
  NoDriverMessage("./KVT.RLB", handle_, requested);
  std::vector<std::string> c = Console();
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[0], "There is no driver in ./KVT.RLB with an ID of ");
  EXPECT_EQ(c[1], '"' + std::string(69, '9'));
  EXPECT_EQ(c[2], std::string(31, '9') + "\".");
}

TEST_F(UiNoDriver, AFailingWalkIsReportedInABox) {
  Answer("\n");
  // No library is open under handle 99. The headings are already printed when the walk over the
  // drivers fails, so the console ends with them and the error goes to a box.
  NoDriverMessage("./KVT.RLB", 99, "7");
  std::vector<ShownBox> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Contains(boxes[0].text, "Error: NODRIVER.B>NoDriverMessage"));
  EXPECT_TRUE(Contains(boxes[0].text, "Bad resource reference."));
  EXPECT_EQ(Console().back(), "             Driver:   Id:");
}

TEST_F(UiNoDriver, AMissingSelectionIsReportedWithItsCode) {
  // Without CARD the selected id cannot be read. That happens before anything is printed, so the
  // error line, with its code -6, is the whole output.
  ASSERT_EQ(res_wapr::DelRes("CARD", 1), 0);
  NoDriverMessage("./KVT.RLB", handle_, "7");
  EXPECT_EQ(Console(), (std::vector<std::string>{"LoadRes returned a-6 error."}));
}

TEST_F(UiNoDriver, TheChangeIsConfirmedWithTheDriversName) {
  DriverChangedMessage("./KVT.RLB", 10);
  // The library has no driver 11, so looking up its name fails and the code is printed in place of
  // the confirmation.
  DriverChangedMessage("./KVT.RLB", 11);
  EXPECT_EQ(Console(), (std::vector<std::string>{
                           "The file ./KVT.RLB was successful modified to use the RBX Controller ",
                           "Card driver.",
                           "GetResInfo returned a-6 error.",
                       }));
}

TEST_F(UiTest, TheStackerQueryIsTrueWhenTheDriverAnswersOne) {
  TempDir dir;
  ASSERT_EQ(MachineConfigure("[machine]\nclock = fast\n[aspi]\n"
                             "drive = ACME | DAT-2000 | 0 3 0 1\n"
                             "drive = ACME | DLT-9000 | 0 4 0 0 | stacker\n",
                             "test.ini"),
            "");
  // Without a driver to ask, the query answers 0 instead of failing.
  EXPECT_EQ(IsDriveQueryTrue(), 0);  // no library, no driver
  Bytes card(28, 0);
  SetLe16(card, 0, 15);
  WriteFileBytes("KVT.RLB", BuildLibrary({{"CARD", 1, card},
                                          {"DRVR", 15, StandInDriverBytes(15, "ASPI")},
                                          {"DCFG", 15, Bytes(64, 0)}})
                                .bytes);
  ResetDriverAccess();
  // The query goes to the selected driver, so the selection has to succeed first; it answers with
  // the driver's id.
  ASSERT_EQ(DriverCall(kReqSelect, 15, 0), 15);
  // Writes the primary drive's record into the configuration buffer: vendor in bytes 0 to 7,
  // padded with blanks, product from byte 9, target in byte 27. The 32 bytes are cleared first, so
  // the product ends in a zero byte and nothing of the previous record remains.
  auto recordPrimary = [](const char* product, uint8_t target) {
    const char* vendor = "ACME    ";
    for (uint16_t i = 0; i < 32; ++i) MachinePoke(kProgramDataSegment, kConfigBufferOffset + i, 0);
    for (uint16_t i = 0; i < 8; ++i)
      MachinePoke(kProgramDataSegment, kConfigBufferOffset + i, static_cast<uint8_t>(vendor[i]));
    for (uint16_t i = 0; product[i]; ++i)
      MachinePoke(kProgramDataSegment, kConfigBufferOffset + 9 + i,
                  static_cast<uint8_t>(product[i]));
    MachinePoke(kProgramDataSegment, kConfigBufferOffset + 27, target);
  };
  recordPrimary("DLT-9000", 4);
  // True is -1 here. The record names the drive configured as a stacker at target 4; the one at
  // target 3 below is not, and gives 0.
  EXPECT_EQ(IsDriveQueryTrue(), -1);
  recordPrimary("DAT-2000", 3);
  EXPECT_EQ(IsDriveQueryTrue(), 0);
}

}  // namespace
