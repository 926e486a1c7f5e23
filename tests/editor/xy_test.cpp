// The "/XY" start of another full-screen program: the menu-line title, the mouse placed on the
// first paint and handed back through the keyboard buffer at exit; the help line and the
// build-version key.
#include "editor/cardopts_ui.h"
#include "editor/editor_fixture.h"
#include "platform/machine/machine.h"
#include "platform/machine/services.h"

namespace {

// Picks the trace lines that start with the prefix, in their order. Passing 0 to rfind allows a
// match at the start only, so the prefix inside a line does not count.
std::vector<std::string> Lines(const std::vector<std::string>& trace, const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : trace) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// An empty vector means that the trace may hold no line of that kind at all.
struct XyCase {
  const char* tail;
  std::vector<std::string> moves;
  std::vector<std::string> handBack;
};

TEST_F(EditorTest, XyPlacesTheMouseAndHandsItsPositionBack) {
  // The tail gives column and then row, but the hand-back sends the row first: 5:7 comes back as 7
  // and then 5. Fractions are rounded: 12.6 becomes 13 and 3.4 becomes 3.
  const std::vector<XyCase> cases = {
      {"/XY5:7", {"mouse-move 5 7"}, {"keyboard-buffer 7:0 5:0"}},
      {"/XY12.6:3.4", {"mouse-move 13 3"}, {"keyboard-buffer 3:0 13:0"}},
      // Without a colon the pointer stays where the mouse driver starts it: the centre.
      {"/XY", {}, {"keyboard-buffer 13:0 41:0"}},
      {"/XY40", {}, {"keyboard-buffer 13:0 41:0"}},
      {"", {}, {}},
  };
  for (const XyCase& c : cases) {
    SCOPED_TRACE(c.tail);
    Restart();
    WriteLibrary(StandardLibrary(10));
    Start(c.tail);
    ASSERT_FALSE(Ended());
    // The mouse is moved on the first paint, so the events must run before the trace is read.
    Pump();
    EXPECT_EQ(Lines(Trace(), "mouse-move"), c.moves);
    PressCancel();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Lines(Trace(), "keyboard-buffer"), c.handBack);
  }
}

TEST_F(EditorTest, XyWithoutRowPutsThePointerOnTheTopRowOfThatColumn) {
  WriteLibrary(StandardLibrary(10));
  Start(CommandTailOf(2, std::vector<const char*>{"kvt_cfg", "/xy9:"}.data()));
  const std::vector<std::string> moves = Lines(Trace(), "mouse-move");
  ASSERT_EQ(moves.size(), 1u);
  // The row in the trace line is left open; the pointer's position is read back below and must be
  // row 1.
  EXPECT_EQ(moves[0].rfind("mouse-move 9 ", 0), 0u) << moves[0];
  int16_t column = 0, row = 0;
  ASSERT_TRUE(MachineMousePosition(&column, &row));
  EXPECT_EQ(column, 9);
  EXPECT_EQ(row, 1);
}

TEST_F(EditorTest, XyShowsTheMenuLineInsteadOfTheTitle) {
  WriteLibrary(StandardLibrary(10));
  Start("/XY5:7");
  EXPECT_EQ(screen_.Row(0).rfind("  File  Utilities  Options  Drive", 0), 0u) << screen_.Row(0);
  EXPECT_EQ(screen_.Row(1).find("Trelane"), std::string::npos);
  EXPECT_NE(screen_.Row(5).find("Interface Options..."), std::string::npos);
}

TEST_F(EditorTest, TheCommandTailIsUpperCasedWithoutLeadingBlanks) {
  const char* argv[] = {"kvt_cfg", "  /xy5:7", "b"};
  // The program name is skipped and the arguments are joined with one blank.
  EXPECT_EQ(CommandTailOf(3, argv), "/XY5:7 B");
  EXPECT_TRUE(IsInteractiveTail(""));
  EXPECT_TRUE(IsInteractiveTail("/XY"));
  EXPECT_FALSE(IsInteractiveTail("10"));
  EXPECT_FALSE(IsInteractiveTail("/X"));
}

TEST_F(EditorTest, AltBOnTheButtonsShowsTheBuildVersion) {
  struct Case {
    const char* control;
    bool shown;
  };
  // The interface list has no such key, so it serves as the negative case.
  for (Case c : {Case{"cmdOk", true}, Case{"cmdCancel", true}, Case{"cboActiveDriver", false}}) {
    SCOPED_TRACE(c.control);
    Restart();
    StartOn(10);
    Focus(c.control);
    Key('B', keys::kAltMask | keys::kShiftMask);
    Pump();
    EXPECT_EQ(Seen("Build Version: 156"), c.shown);
    EXPECT_EQ(Seen("  Configuration Editor  "), c.shown);
    EXPECT_FALSE(Ended());
  }
}

TEST_F(EditorTest, TheInterfaceListKeepsTheHelpLineWhileShiftIsHeld) {
  StartOn(10);
  // The focus starts elsewhere so that the list really receives it again, which is when its help
  // text would be set.
  Focus("cmdOk");
  MachineSetShiftKeys(true, false);
  Focus("cboActiveDriver");
  EXPECT_EQ(GetHelpText(), "Save changes to KVT.RLB and exit.");
  // Releasing Shift alone changes nothing; the list has to lose and regain the focus.
  MachineSetShiftKeys(false, false);
  Focus("cmdOk");
  Focus("cboActiveDriver");
  EXPECT_EQ(GetHelpText(), "Select the default interface for all KVT applications.");
}

TEST_F(EditorTest, TheHelpLineShowsTheLibraryPathAtStart) {
  // Shift is held before the start so that the list's own help text does not replace the path when
  // it gets the first focus.
  MachineSetShiftKeys(true, false);
  StartOn(10);
  EXPECT_EQ(GetHelpText(), "./KVT.RLB");
}

}  // namespace
