// The title bar and the status bar as the user sees them, their colours and their rows.
#include "forms/controls.h"
#include "forms/display.h"
#include "forms/events.h"
#include "forms/msgbox.h"
#include "forms/palette.h"
#include "ui/colors.h"
#include "ui/misc.h"
#include "ui/stat_bar.h"
#include "ui/title.h"
#include "ui_fixture.h"

namespace {

// ShowBars builds both bars from the colours held in Colors(), so a test sets its colours first.
// The checks then read the drawn cells from the fixture's screen.
class UiBars : public UiTest {
 protected:
  // What the dialog's start-up does with the two bars.
  void ShowBars(bool menuLine = false) {
    ASSERT_EQ(ApplySystemColors(Colors().mono), FormsError::kNone);
    if (menuLine)
      ASSERT_EQ(SetTitleMenuLine(), FormsError::kNone);
    else
      ASSERT_EQ(SetCaption(Find(Form(frmTitleBar), "Label1"), kTitleCaption), FormsError::kNone);
    ASSERT_EQ(Show(Form(frmTitleBar)), FormsError::kNone);
    // Rows count from 0, so on 25 lines the status bar's top is 24.
    ASSERT_EQ(SetProp(Form(frmStatusBar), Prop::kTop, ScreenHeight() - 1), FormsError::kNone);
    SetHelpText("./KVT.RLB");
    ASSERT_EQ(Show(Form(frmStatusBar)), FormsError::kNone);
    // The time is set before the events are pumped, so the clock draws 13:05:09 as 01:05:09 pm.
    screen_.SetTimeOfDay(13, 5, 9);
    (void)PumpEvents();
  }
  // The attributes of a row from col on, as "fore/back" runs: "15/7x3" for three cells.
  std::string Attrs(int row, int col, int n) {
    std::string out;
    int run = 0;
    uint8_t last = screen_.AttrAt(row, col);
    for (int c = col; c <= col + n; ++c) {
      // One step past the last cell, the complement of the current attribute stands in. It differs
      // from the attribute for certain, so the final run is written out without a second copy of
      // the code below.
      uint8_t a = c < col + n ? screen_.AttrAt(row, c) : static_cast<uint8_t>(~last);
      if (a == last) {
        ++run;
        continue;
      }
      if (!out.empty()) out += " ";
      // The low four bits are the foreground and the rest the background: 0x3E gives 14/3.
      out +=
          std::to_string(last & 15) + "/" + std::to_string(last >> 4) + "x" + std::to_string(run);
      last = a;
      run = 1;
    }
    return out;
  }
};

TEST_F(UiBars, WhatTheUserSeesWithTheDefaultColours) {
  SetColorDefaults();
  ShowBars();
  const std::vector<std::string> rows = {
      "┌──────────────────────────────────────────────────────────────────────────────┐",
      "│                        Trelane Configuration Program                         │",
      "│                                 Version 1.1a                                 │",
      "└──────────────────────────────────────────────────────────────────────────────┘",
  };
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(screen_.Row(r), rows[static_cast<size_t>(r)]) << r;
    EXPECT_EQ(Attrs(r, 0, 80), "14/3x80") << r;
  }
  EXPECT_EQ(screen_.Row(24),
            " ./KVT.RLB                                                        │ 01:05:09 pm ");
  // The runs add up to the full row: 66 cells of help text, the divider and 13 cells of clock make
  // 80.
  EXPECT_EQ(Attrs(24, 0, 80), "15/7x66 8/7x1 15/7x13");
}

TEST_F(UiBars, TheMenuLineVariant) {
  SetColorDefaults();
  ShowBars(true);
  EXPECT_EQ(screen_.Row(0), "  File  Utilities  Options  Drive" + std::string(47, ' '));
  EXPECT_EQ(Attrs(0, 0, 80), "15/3x80");
  EXPECT_EQ(screen_.Row(1), std::string(80, ' '));
  EXPECT_EQ(Attrs(1, 0, 80), "0/8x80");  // the desktop
  EXPECT_EQ(GetProp(Form(frmTitleBar), Prop::kHeight), 1);
}

TEST_F(UiBars, TheMonochromeSetColoursBothBars) {
  SetColorDefaults();
  // ShowBars passes this flag to ApplySystemColors, so it has to be set before the call.
  Colors().mono = 1;
  ShowBars();
  EXPECT_EQ(Attrs(1, 0, 80), "15/0x80");
  EXPECT_EQ(GetProp(Form(frmTitleBar), Prop::kBackColor), 0);
  EXPECT_EQ(GetProp(Find(Form(frmTitleBar), "Label1"), Prop::kForeColor), 15);
  // The divider's grey on the grey bar would not show: it is drawn black.
  EXPECT_EQ(GetProp(Find(Form(frmStatusBar), "Label1"), Prop::kForeColor), 7);
  // A single run over all 80 cells shows that the divider has the bar's own 0/7, although its
  // property still holds 7.
  EXPECT_EQ(Attrs(24, 0, 80), "0/7x80");
  // The offset counts bytes, not cells. The 66 cells before the divider are plain ASCII, so both
  // agree up to there, and the divider itself takes three bytes in UTF-8.
  EXPECT_EQ(screen_.Row(24).substr(66, 3), "│");
}

TEST_F(UiBars, TheClockShowsSecondsAndTheBarsKeepTheirRowsOnALargerScreen) {
  SetColorDefaults();
  ShowBars();
  EXPECT_EQ(GetProp(Find(Form(frmStatusBar), "clkTicker"), Prop::kStyle), 1);
  // The screen grows to 40 rows and later shrinks to 30, so the bar has to follow the last row
  // both ways, to 39 and then to 29.
  screen_.PushResize(40, 120);
  (void)PumpEvents();
  EXPECT_EQ(GetProp(Form(frmStatusBar), Prop::kTop), 39);
  EXPECT_EQ(screen_.Row(39).substr(0, 10), " ./KVT.RLB");
  EXPECT_TRUE(Contains(screen_.Row(0), "┌────"));
  screen_.PushResize(30, 100);
  (void)PumpEvents();
  EXPECT_EQ(screen_.Row(29).substr(0, 10), " ./KVT.RLB");
  EXPECT_EQ(StatusBar().loadError, FormsError::kNone);
  EXPECT_EQ(TitleBar().loadError, FormsError::kNone);
}

TEST_F(UiBars, AColourTheToolkitRefusesIsKept) {
  SetColorDefaults();
  // Colours run from 0 to 15, so 16 is just above the range and the -1 on the next line just below
  // it.
  ColorSetting(ColorKey::kHelpForeColor).value[0] = 16;
  ColorSetting(ColorKey::kHiliteOne).value[0] = -1;
  (void)Form(frmStatusBar);
  (void)Form(frmTitleBar);
  // Loading a bar does not stop at a refused colour: the error is kept in loadError and the
  // remaining properties are set.
  EXPECT_EQ(StatusBar().loadError, FormsError::kInvalidPropertyValue);
  EXPECT_EQ(TitleBar().loadError, FormsError::kInvalidPropertyValue);
  EXPECT_EQ(GetProp(Form(frmStatusBar), Prop::kBackColor), 7);  // the rest is still set
}

TEST_F(UiBars, AResizeUnderAnOpenMessageBoxMovesTheStatusBarAtOnce) {
  SetColorDefaults();
  ShowBars();
  std::vector<std::string> whileOpen;  // the last two rows of each screen drawn at 30 rows
  // This runs at each drawing of the screen. It keeps only drawings with 30 rows and an open box,
  // so a bar moved after the box has closed would not count.
  screen_.onPresent = [&] {
    std::string all;
    for (const std::string& row : screen_.AllRows()) all += row;
    if (screen_.Rows() == 30 && Contains(all, "< OK >"))
      whileOpen.push_back(screen_.Row(28) + "|" + screen_.Row(29));
  };
  // Both events are queued before the call, because MsgBox returns only once a button is chosen.
  // The resize is handled first, then Return closes the box.
  screen_.PushResize(30, 100);
  screen_.PushKey(keys::kReturn);
  ASSERT_EQ(MsgBox("Resized?", msgbox::kOkOnly, "Question").answer, msgbox::kOk);
  // The callback holds a reference to the local whileOpen, so it is removed before that goes out
  // of scope.
  screen_.onPresent = nullptr;
  // Without this stop, front() on an empty list would be undefined. In the row checked next, 10 +
  // 56 cells, 14 for the divider and clock and 20 blanks make 100.
  ASSERT_FALSE(whileOpen.empty());
  // The bar is on the new last row, and the row it left shows the desktop.
  EXPECT_EQ(whileOpen.front(), std::string(100, ' ') + "|" + " ./KVT.RLB" + std::string(56, ' ') +
                                   "│ 01:05:09 pm " + std::string(20, ' '));
  (void)PumpEvents();
  EXPECT_EQ(screen_.Row(29).substr(0, 10), " ./KVT.RLB");
}

}  // namespace
