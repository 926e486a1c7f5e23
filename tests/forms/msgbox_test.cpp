// The modal message box: answers for each button set, keys, mouse, fit and the screen after it.
#include "forms/msgbox.h"

#include "forms_fixture.h"

namespace {

struct Case {
  int32_t buttons;
  std::vector<int16_t> keys;  // key codes; letters are typed as such
  int16_t answer;
};

}  // namespace

TEST_F(FormsTest, MessageBoxesAnswerForEachButtonSetAndPutTheScreenBack) {
  using namespace msgbox;
  const Case cases[] = {
      {kOkOnly, {keys::kReturn}, kOk},
      {kOkOnly, {keys::kEscape}, kOk},
      {kYesNo, {keys::kReturn}, kYes},
      {kYesNo + kDefaultButton2, {keys::kReturn}, kNo},
      {kYesNo, {keys::kRight, keys::kReturn}, kNo},
      {kYesNo + kDefaultButton2, {keys::kLeft, keys::kSpace}, kYes},
      {kYesNo, {'N'}, kNo},
      {kYesNo + kDefaultButton2, {'Y'}, kYes},
      {kYesNo, {keys::kEscape, keys::kTab, keys::kReturn}, kNo},  // Esc: no Cancel here
      {kRetryCancel, {keys::kReturn}, kRetry},
      {kRetryCancel, {keys::kEscape}, kCancel},
      {kRetryCancel + kDefaultButton2, {keys::kReturn}, kCancel},
      {kRetryCancel, {'C'}, kCancel},
      {kRetryCancel, {keys::kTab, keys::kTab, keys::kReturn}, kRetry},
  };
  OpenDialog();
  Check(SetFocus(C("cmdOk")));
  Pump();
  TakeLog();
  CellGrid before = screen_.Grid();
  CursorState cursorBefore = screen_.Cursor();
  for (const Case& c : cases) {
    for (int16_t key : c.keys) screen_.PushKey(key);
    MsgBoxResult r = MsgBox("First line\rSecond line", c.buttons, "Question");
    EXPECT_EQ(r.error, FormsError::kNone);
    EXPECT_EQ(r.answer, c.answer) << "set " << c.buttons;
    EXPECT_TRUE(screen_.Grid() == before) << "set " << c.buttons;
    EXPECT_EQ(screen_.Cursor(), cursorBefore);
    EXPECT_EQ(screen_.Pending(), 0u);
  }
  EXPECT_TRUE(TakeLog().empty());  // nothing reached the dialog meanwhile
}

TEST_F(FormsTest, MessageBoxShowsItsLinesTitleAndButtonsInTheSlotColours) {
  OpenDialog();
  Check(SetSystemColor(1, 7));
  Check(SetSystemColor(2, 0));
  Check(SetSystemColor(16, 5));
  Check(SetSystemColor(17, 14));
  CellGrid open;
  screen_.onPresent = [&] {
    if (open.rows == 0) open = screen_.Grid();
  };
  screen_.PushKey(keys::kReturn);
  MsgBoxResult r =
      MsgBox("Line one\rLine two is longer", msgbox::kYesNo + msgbox::kDefaultButton2, "Title");
  screen_.onPresent = nullptr;
  EXPECT_EQ(r.answer, msgbox::kNo);
  // 24 wide (the longest line, 18, with border and margins), 7 high (2 lines + 5), centred.
  const char* expected[] = {
      "┌─────── Title ────────┐", "│                      │", "│  Line one            │",
      "│  Line two is longer  │", "│                      │", "│   < Yes >  < No >    │",
      "└──────────────────────┘",
  };
  for (int i = 0; i < 7; ++i) EXPECT_EQ(CellText(open, 9 + i, 28, 24), expected[i]);
  EXPECT_EQ(open.At(11, 31).attr, MakeAttr(0, 7));   // text: slot 2 on slot 1
  EXPECT_EQ(open.At(9, 37).attr, MakeAttr(14, 5));   // title: slot 17 on slot 16
  EXPECT_EQ(open.At(14, 41).attr, MakeAttr(15, 1));  // the focused default button
  EXPECT_EQ(open.At(14, 32).attr, MakeAttr(0, 7));   // the other button
  EXPECT_EQ(open.At(14, 34).attr, MakeAttr(14, 7));  // its letter in the access-key colour
  EXPECT_EQ(open.At(10, 52).attr, 0x08);             // the window shadow
  // The box is the active window: the dialog's focused list shows no focus meanwhile.
  EXPECT_NE(open.At(7, 36).attr, MakeAttr(15, 1));
  EXPECT_EQ(screen_.AttrAt(7, 36), MakeAttr(15, 1));
}

TEST_F(FormsTest, MessageBoxFitsLongAndManyLinesToTheScreen) {
  OpenDialog();
  std::string longLine;
  for (int i = 0; i < 30; ++i) longLine += "word" + std::to_string(i) + " ";
  longLine += "last";
  std::string many;
  for (int i = 0; i < 40; ++i) many += "line " + std::to_string(i) + "\r";
  for (const std::string& message : {longLine, many}) {
    CellGrid open;
    screen_.onPresent = [&] {
      if (open.rows == 0) open = screen_.Grid();
    };
    screen_.PushKey(keys::kReturn);
    EXPECT_EQ(MsgBox(message, msgbox::kOkOnly, "Fit").answer, msgbox::kOk);
    screen_.onPresent = nullptr;
    std::string all;
    for (int r = 0; r < 25; ++r) all += CellText(open, r, 0, 80) + "\n";
    EXPECT_NE(all.find("< OK >"), std::string::npos) << all;
    EXPECT_NE(all.find("└"), std::string::npos);
    if (message == longLine) {
      EXPECT_NE(all.find("last"), std::string::npos) << all;  // wrapped, not cut
      EXPECT_NE(all.find("word29"), std::string::npos);
    } else {
      EXPECT_NE(all.find("line 0"), std::string::npos);
    }
  }
}

TEST_F(FormsTest, MessageBoxFitsTheScreenAndRefusesUnknownSets) {
  OpenDialog();
  EXPECT_EQ(MsgBox("x", 6, "t").error, FormsError::kIllegalFunctionCall);
  EXPECT_EQ(MsgBox("x", -1, "t").error, FormsError::kIllegalFunctionCall);
  // Input that ends answers the cautious button.
  struct Case {
    int32_t buttons;
    int16_t answer;
  };
  for (Case c : {Case{0, msgbox::kOk}, Case{4, msgbox::kNo}, Case{5, msgbox::kCancel},
                 Case{2, msgbox::kAbort}})
    EXPECT_EQ(MsgBox("x", c.buttons, "t").answer, c.answer);
}

TEST_F(FormsTest, ABoxShownByAHandlerLeavesTheFormsBehindItUntilTheHandlerEnds) {
  OpenDialog();
  Check(SetFocus(C("cmdOk")));
  Pump();
  TakeLog();
  // Re-Scan's way: hide the focused control, ask, show it again, all in one Click.
  Log().onClick = [](EventArgs& e) {
    Check(SetProp(e.control, Prop::kVisible, 0));
    Log().lines.push_back("box " + std::to_string(MsgBox("Drive in use", 0, "Error").answer));
    Check(SetProp(e.control, Prop::kVisible, -1));
  };
  Key(keys::kReturn);  // presses Ok
  Key(keys::kReturn);  // answers the box
  Pump();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"cmdOk_KeyDown 13 0", "cmdOk_Click", "box 1"}));
  EXPECT_EQ(FocusName(), "cmdOk");
}
