// What the screen shows: hidden controls, frames, labels, buttons, the clock, colours, size.
#include <algorithm>

#include "forms/clock.h"
#include "forms/kit.h"
#include "forms/msgbox.h"
#include "forms_fixture.h"

namespace {

using K = ControlKind;

// Each control gives top, left, height and width relative to its form's inside. The two hidden
// ones lie where the plain form has only background, and one has a border, so a drawn frame or
// caption would show up in the comparison.
const ControlDef kWithHidden[] = {
    {K::kLabel, "lblShown", nullptr, 0, 0, 1, 10, "Shown", 0, 0},
    {K::kLabel, "lblGone", nullptr, 2, 2, 3, 12, "Gone text", 1, design::kBorder | design::kHidden},
    {K::kButton, "cmdGone", nullptr, 6, 2, 1, 10, "Gone", 2, design::kHidden},
};
const ControlDef kWithout[] = {
    {K::kLabel, "lblShown", nullptr, 0, 0, 1, 10, "Shown", 0, 0},
};
// Both forms share place, size, border and caption, so the grids can differ only through their
// controls. The border moves the inside one cell in: a control at 2, 2 in a form at 3, 10 lands on
// screen row 6, column 13.
const FormDef kHiddenForm = {"frmA", "Box", 3, 10, 10, 30, design::kBorder, kWithHidden, {}};
const FormDef kPlainForm = {"frmB", "Box", 3, 10, 10, 30, design::kBorder, kWithout, {}};

// The bordered label is 80 by 4 cells, which leaves 78 by 2 for text. The second label has no
// border and is 20 cells wide, too narrow for its caption on one line.
const ControlDef kTitleControls[] = {
    {K::kLabel, "Label1", nullptr, 0, 0, 4, 80, nullptr, 0, design::kBorder | design::kAlignCenter},
    {K::kLabel, "lblWrap", nullptr, 4, 0, 2, 20, "You must use the Reference Disk", 1, 0},
};
const FormDef kTitleForm = {"frmTitle", nullptr, 0, 0, 6, 80, 0, kTitleControls, {}};

}  // namespace

TEST_F(FormsTest, HiddenControlsLeaveNoTrace) {
  Ctl a = Form(kHiddenForm);
  Check(Show(a));
  Pump();
  // A copy is needed, because the second form is drawn on the same screen before the two are
  // compared.
  CellGrid hidden = screen_.Grid();
  ResetForms();
  Ctl b = Form(kPlainForm);
  Check(Show(b));
  Pump();
  EXPECT_TRUE(hidden == screen_.Grid());
  // Shown again, the label appears.
  ResetForms();
  a = Form(kHiddenForm);
  // True is written as -1, the value kVisible also reads back as. It is set before Show, so the
  // first drawing already includes the label.
  Check(SetProp(Find(a, "lblGone"), Prop::kVisible, -1));
  Check(Show(a));
  Pump();
  // The label starts on row 6 with its border, so its text is on row 7: the border in column 13,
  // then ten cells of text with the caption's nine characters and a blank.
  EXPECT_EQ(CellText(screen_.Grid(), 7, 13, 11), "│Gone text ");
}

TEST_F(FormsTest, FormAndFrameDrawTheirCaptionsInTheTopBorder) {
  // The dialog starts at row 5, column 16 and is 48 cells wide. Its caption with a blank on either
  // side takes 13 of the 46 cells between the corners, and the odd one of the 33 left goes to the
  // right.
  OpenDialog();
  // The dialog's caption is centred in its top border, the frame's starts after the corner.
  EXPECT_EQ(CellText(screen_.Grid(), 5, 16, 48),
            "┌──────────────── Test Dialog ─────────────────┐");
  EXPECT_EQ(CellText(screen_.Grid(), 8, 18, 44), "┌Configuration:────────────────────────────┐");
  EXPECT_EQ(CellText(screen_.Grid(), 14, 18, 1), "└");
  // The right-aligned label ends just before its list; its access letter stands out.
  EXPECT_EQ(CellText(screen_.Grid(), 9, 20, 14), "     Use Port:");
  // The label's text begins at column 20 with five blanks, so column 29 holds the P of Port. The
  // low four bits of an attribute are the foreground colour.
  EXPECT_EQ(screen_.AttrAt(9, 29) & 0x0F, GetSystemColor(SystemColorSlot::kAccessKeyForeColor));
  // A button of three rows is a box; the focused one's box is double.
  Check(SetFocus(C("cmdOk")));
  // The focus change reaches the grid when the pending work is run, so the button boxes are read
  // after this.
  Pump();
  EXPECT_EQ(CellText(screen_.Grid(), 16, 34, 12), "╔══════════╗");
  EXPECT_EQ(CellText(screen_.Grid(), 17, 34, 12), "║    Ok    ║");
  EXPECT_EQ(CellText(screen_.Grid(), 17, 50, 12), "│  Cancel  │");
}

TEST_F(FormsTest, LabelsCentreLinesAndWrapAtBlanks) {
  Ctl form = Form(kTitleForm);
  // The carriage return starts a new line, and each line is centred for itself.
  Check(SetCaption(Find(form, "Label1"), "Trelane Configuration Program\rVersion 1.1a"));
  Check(Show(form));
  Pump();
  EXPECT_EQ(CellText(screen_.Grid(), 0, 0, 2), "┌─");
  // The line has 29 characters, which leaves 49 of 78 cells free. Half of that, rounded down, is
  // 24, and the border adds one: the text starts at column 25.
  EXPECT_EQ(CellText(screen_.Grid(), 1, 25, 30), "Trelane Configuration Program ");
  // Twelve characters leave 66 cells free, 33 on each side, so the text starts at column 34. The
  // check begins one cell earlier to see the blank before it.
  EXPECT_EQ(CellText(screen_.Grid(), 2, 33, 14), " Version 1.1a ");
  EXPECT_EQ(CellText(screen_.Grid(), 3, 79, 1), "┘");
  // The first 16 characters fit, but a blank and "Reference" would make 26, more than the 20 cells
  // of the label. The word moves down whole and the rest of the row is blank.
  EXPECT_EQ(CellText(screen_.Grid(), 4, 0, 20), "You must use the    ");
  EXPECT_EQ(CellText(screen_.Grid(), 5, 0, 20), "Reference Disk      ");
}

TEST_F(FormsTest, ClockShowsTwelveHourTimeInElevenColumnsAndKeepsCurrent) {
  screen_.SetTimeOfDay(13, 5, 9);
  Ctl bar = Form(kTestStatusBar);
  // Puts the bar on the last row, which is row 24 on the fixture's screen of 25 rows.
  Check(SetProp(bar, Prop::kTop, ScreenHeight() - 1));
  Ctl clock = Find(bar, "clkTicker");
  Check(SetProp(clock, Prop::kStyle, 1));
  Check(SetProp(clock, Prop::kForeColor, 15));
  Check(SetProp(clock, Prop::kBackColor, 7));
  Check(Show(bar));
  Pump();
  // After the border and a blank, the time takes columns 68 to 78, eleven cells, and column 79
  // stays blank.
  EXPECT_EQ(CellText(screen_.Grid(), 24, 66, 14), "│ 01:05:09 pm ");
  EXPECT_EQ(screen_.AttrAt(24, 68), MakeAttr(15, 7));
  // Moves the simulated clock on by one second. The next pump must redraw the time without any
  // property being set.
  screen_.Advance(1000);
  Pump();
  EXPECT_EQ(CellText(screen_.Grid(), 24, 68, 11), "01:05:10 pm");
  EXPECT_EQ(SetProp(clock, Prop::kStyle, 4), FormsError::kInvalidPropertyValue);
}

TEST_F(FormsTest, ClockStylesFormatTheTimeOfDay) {
  struct Case {
    int h, m, s, style;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, 0, 1, "12:00:00 am"}, {12, 0, 0, 1, "12:00:00 pm"}, {23, 59, 59, 1, "11:59:59 pm"},
      {9, 7, 5, 1, "09:07:05 am"}, {13, 5, 9, 0, "01:05 pm"},    {13, 5, 9, 2, "13:05"},
      {13, 5, 9, 3, "13:05:09"},   {0, 30, 0, 0, "12:30 am"},
  };
  // The time is passed as milliseconds since midnight. The extra 999 shows that fractions are cut
  // off, not rounded: 13:05:09 becomes 47109999 and still reads as second 9, and 23:59:59 becomes
  // the last millisecond of the day.
  for (const Case& c : cases)
    EXPECT_EQ(FormatClockTime(((c.h * 60 + c.m) * 60 + c.s) * 1000 + 999, c.style), c.text);
}

TEST_F(FormsTest, SystemColorSlotsTakeTheirRanges) {
  struct Case {
    int slot;
    int32_t value;
    FormsError result;
  };
  // Rows run in order and share the slots, so the refused 16 must leave the 15 set just before it.
  // Slots 3 and 15 take any of the tried values that fit 16 signed bits, while 40000 is above
  // 32767 and overflows. Slot 17 exists; 18 and -1 do not.
  const Case cases[] = {
      {0, 15, FormsError::kNone},
      {0, 16, FormsError::kInvalidPropertyValue},
      {5, -1, FormsError::kInvalidPropertyValue},
      {3, -1, FormsError::kNone},
      {3, 12345, FormsError::kNone},
      {15, -32768, FormsError::kNone},
      {15, 40000, FormsError::kOverflow},
      {7, 255, FormsError::kNone},
      {7, 256, FormsError::kInvalidPropertyValue},
      {7, 176, FormsError::kNone},
      {17, 14, FormsError::kNone},
      {18, 1, FormsError::kIllegalFunctionCall},
      {-1, 1, FormsError::kIllegalFunctionCall},
  };
  for (const Case& c : cases) {
    // Also read for the slot numbers that do not exist, so the getter has to give the same answer
    // for them before and after the refused write.
    int16_t before = GetSystemColor(c.slot);
    EXPECT_EQ(SetSystemColor(c.slot, c.value), c.result) << c.slot << " " << c.value;
    EXPECT_EQ(GetSystemColor(c.slot), c.result == FormsError::kNone ? c.value : before);
  }
  EXPECT_STREQ(FormsErrorText(FormsError::kInvalidPropertyValue), "Invalid property value");
  EXPECT_STREQ(FormsErrorText(FormsError::kOverflow), "Overflow");
  EXPECT_STREQ(FormsErrorText(FormsError::kOutOfMemory), "Out of memory");
}

TEST_F(FormsTest, DesktopShadowAndThreeDimensionalLookFollowTheSlots) {
  // Slot 5 gives the desktop's background, slot 6 its foreground and slot 7 the character that
  // fills it. Slots 3 and 15 at zero turn off the shadow and the raised look.
  Check(SetSystemColor(5, 1));
  Check(SetSystemColor(6, 14));
  Check(SetSystemColor(7, 176));
  Check(SetSystemColor(3, 0));
  Check(SetSystemColor(15, 0));
  OpenDialog();
  EXPECT_EQ(screen_.CharAt(0, 0), 176);
  EXPECT_EQ(screen_.AttrAt(0, 0), MakeAttr(14, 1));
  EXPECT_EQ(screen_.AttrAt(6, 64), MakeAttr(14, 1));  // no shadow right of the dialog
  int button = GetSystemColor(SystemColorSlot::kComButtonForeColor);
  // The Cancel button covers rows 16 to 18 and columns 50 to 61, so these two cells are its top
  // left and bottom right corners.
  EXPECT_EQ(screen_.AttrAt(16, 50) & 0x0F, button);  // flat: every edge alike
  EXPECT_EQ(screen_.AttrAt(18, 61) & 0x0F, button);
  Check(SetSystemColor(3, -1));
  Check(SetSystemColor(15, -1));
  // Changing a slot is enough to have the open forms redrawn at the next pump; no Refresh is
  // called.
  Pump();
  EXPECT_EQ(screen_.AttrAt(6, 64), 0x08);
  EXPECT_EQ(screen_.AttrAt(20, 20), 0x08);
  EXPECT_EQ(screen_.CharAt(6, 64), 176);         // the shadow keeps what is under it
  EXPECT_EQ(screen_.AttrAt(16, 50) & 0x0F, 15);  // raised: light top and left
  EXPECT_EQ(screen_.AttrAt(18, 61) & 0x0F, 0);   // dark bottom and right
}

TEST_F(FormsTest, ASmallScreenSaysSoAndRedrawsWhenItGrows) {
  OpenDialog();
  CellGrid full = screen_.Grid();
  // Rows come first here, while the message on the screen names columns first: 23 rows by 70
  // columns reads as 70x23.
  screen_.PushResize(23, 70);
  screen_.PushKey(keys::kReturn);  // ignored while the forms cannot be seen
  // Row 17, column 38 is inside the Ok button, so this click would count if the dialog were
  // visible.
  screen_.PushMouse(17, 38);
  Pump();
  EXPECT_EQ(screen_.Row(0).substr(0, 23), "needs 80x24, have 70x23");
  // The height reported to the forms does not fall below the 24 rows the layout needs, though the
  // screen has 23.
  EXPECT_EQ(ScreenHeight(), 24);
  screen_.PushResize(25, 80);
  Pump();
  EXPECT_TRUE(screen_.Grid() == full);
  std::vector<std::string> log = TakeLog();
  // One paint for each of the two resizes handled since the dialog opened.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Form_Paint"), 2);
  // Input taken on the small screen is dropped, not kept: a Return or click held back until the
  // screen grew would have logged a click here.
  EXPECT_EQ(std::count(log.begin(), log.end(), "cmdCancel_Click"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "cmdOk_Click"), 0);
  // A larger screen keeps the positions; the desktop fills the rest.
  screen_.PushResize(30, 100);
  Pump();
  EXPECT_EQ(ScreenHeight(), 30);
  EXPECT_EQ(ScreenWidth(), 100);
  EXPECT_EQ(CellText(screen_.Grid(), 5, 16, 1), "┌");
}

TEST_F(FormsTest, AResizeWhileAHandlerDrawsIsLaidOutAtOnce) {
  OpenDialog();
  // Ok's handler works for a while and shows its progress with Refresh (the card transfer);
  // the terminal is resized meanwhile, a key typed ahead waits.
  std::vector<std::string> during;
  size_t pendingDuring = 0;
  // The handler runs inside Pump, so it records what it sees for checks after Pump has returned.
  // The lines it adds to the event log show where the paint falls between them.
  Log().onClick = [&](EventArgs& e) {
    if (Name(e.control) != "cmdOk") return;
    Log().lines.push_back("before");
    Refresh(e.control);
    during.push_back(std::to_string(screen_.Grid().rows) + "x" +
                     std::to_string(screen_.Grid().cols));
    pendingDuring = screen_.Pending();
    Log().lines.push_back("after");
  };
  // The order matters: the click starts the handler while the resize and the key are still queued
  // behind it.
  screen_.PushMouse(17, 38);
  screen_.PushResize(30, 100);
  screen_.PushKey(keys::kTab);
  Pump();
  EXPECT_EQ(during, std::vector<std::string>{"30x100"});
  EXPECT_EQ(pendingDuring, 1u);  // the key still waits; only the resize was taken
  std::vector<std::string> log = TakeLog();
  // Gives the index of the first matching line, or the log's size if there is none.
  auto at = [&](const std::string& line) {
    return std::find(log.begin(), log.end(), line) - log.begin();
  };
  // A missing paint would yield the log's size, which the next comparison alone would accept, so
  // its presence is required first.
  ASSERT_LT(at("Form_Paint"), static_cast<long>(log.size()));
  EXPECT_LT(at("before"), at("Form_Paint"));
  EXPECT_LT(at("Form_Paint"), at("after"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "Form_Paint"), 1);
  EXPECT_EQ(ScreenHeight(), 30);
}

TEST_F(FormsTest, TheLayoutNeedsEightyByTwentyFourCells) {
  struct Case {
    int rows, cols;
    const char* message;  // nullptr: the forms are shown
  };
  // The middle cases fall one short in just one direction, which shows that each limit is checked
  // by itself and that exactly 24 by 80 is enough.
  const Case cases[] = {
      {24, 80, nullptr},
      {23, 80, "needs 80x24, have 80x23"},
      {24, 79, "needs 80x24, have 79x24"},
      {30, 100, nullptr},
  };
  for (const Case& c : cases) {
    ResetForms();
    screen_.PushResize(c.rows, c.cols);
    OpenDialog();
    Ctl bar = Form(kTestStatusBar);
    // Depends on OpenDialog having taken the resize already: with 30 rows the bar must go to row
    // 29, where its text is looked for below.
    Check(SetProp(bar, Prop::kTop, ScreenHeight() - 1));
    Check(SetCaption(Find(bar, "lblHelpText"), "Help"));
    Check(Show(bar));
    Pump();
    EXPECT_EQ(ScreenHeight(), std::max(24, c.rows)) << c.rows;
    if (c.message != nullptr) {
      EXPECT_EQ(screen_.Row(0).substr(0, 23), c.message);
      // Row 5 would hold the dialog's top border, so a missing corner shows that the form is not
      // drawn beneath the message.
      EXPECT_EQ(screen_.Row(5).find("┌"), std::string::npos);
      continue;
    }
    EXPECT_EQ(CellText(screen_.Grid(), 5, 16, 1), "┌") << c.rows;
    EXPECT_EQ(CellText(screen_.Grid(), 19, 16, 1), "└") << c.rows;
    EXPECT_EQ(CellText(screen_.Grid(), c.rows - 1, 0, 5), " Help") << c.rows;
  }
}

TEST_F(FormsTest, EscOnASmallScreenEndsTheProgram) {
  OpenDialog();
  screen_.PushResize(20, 60);
  // This Tab is read and dropped, and the loop goes on to Esc; the one after Esc is what remains
  // pending.
  screen_.PushKey(keys::kTab);
  screen_.PushKey(keys::kEscape);
  screen_.PushKey(keys::kTab);  // never read: the program has ended
  EXPECT_EQ(RunEventLoop(), LoopEnd::kEnded);
  EXPECT_TRUE(EndedOnTooSmallScreen());
  EXPECT_EQ(screen_.Pending(), 1u);
  std::vector<std::string> log = TakeLog();
  // Esc here ends the loop directly, without pressing the cancel button or unloading the form.
  EXPECT_EQ(std::count(log.begin(), log.end(), "cmdCancel_Click"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Form_Unload"), 0);
  // On a screen large enough Esc presses the cancel button and nothing ends.
  ResetForms();
  EXPECT_FALSE(EndedOnTooSmallScreen());
  // Resetting the forms does not enlarge the simulated screen, so it is given a sufficient size
  // before the dialog opens.
  screen_.PushResize(24, 80);
  OpenDialog();
  Key(keys::kEscape);
  Pump();
  EXPECT_FALSE(FormsEnding());
  log = TakeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "cmdCancel_Click"), 1);
}

TEST_F(FormsTest, PlainTextOutputAndBoxesShownMeanwhile) {
  OpenDialog();
  LeaveFormsDisplay();
  EXPECT_TRUE(screen_.InTextMode());
  ConsolePrint("first\rsecond");
  // Queued beforehand, because MsgBox returns only once it has its answer.
  screen_.PushKey(keys::kReturn);
  EXPECT_EQ(MsgBox("Problem", 0, "Error: X").answer, msgbox::kOk);
  EXPECT_TRUE(screen_.InTextMode());
  ConsolePrint("third");
  // The carriage return split the first text in two, and the message box left nothing among the
  // printed lines.
  EXPECT_EQ(screen_.Console(), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(FormsTest, KitStartsOnlyWithAScreen) {
  KitWork work;
  EXPECT_TRUE(KitStartup(&work));
  EXPECT_EQ(work.screenRows, 25);
  EXPECT_EQ(work.screenCols, 80);
  EXPECT_TRUE(KitStarted());
  ResetForms();
  AttachScreen(nullptr);
  EXPECT_FALSE(KitStartup(&work));
  EXPECT_FALSE(KitStarted());
  // The screen belongs to the fixture, so it is attached again before the test ends.
  AttachScreen(&screen_);
}

TEST_F(FormsTest, PropertyWritesAreCheckedAndRefusedValuesChangeNothing) {
  OpenDialog();
  struct Case {
    const char* control;
    Prop prop;
    int32_t value;
    FormsError result;
  };
  // A value that does not fit 16 bits is an overflow, one that fits but is out of the property's
  // range is invalid, and a property the control does not offer this way is an illegal call. Rows
  // build on each other: the refused 16 must leave the 15 written before it.
  const Case cases[] = {
      {"Label1", Prop::kForeColor, 15, FormsError::kNone},
      {"Label1", Prop::kForeColor, 16, FormsError::kInvalidPropertyValue},
      {"Label1", Prop::kBackColor, -1, FormsError::kInvalidPropertyValue},
      {"Label1", Prop::kTop, 40000, FormsError::kOverflow},
      {"Label1", Prop::kWidth, -1, FormsError::kInvalidPropertyValue},
      {"Label1", Prop::kAlignment, 2, FormsError::kNone},
      {"Label1", Prop::kAlignment, 3, FormsError::kInvalidPropertyValue},
      {"Label1", Prop::kBorderStyle, 2, FormsError::kInvalidPropertyValue},
      {"Label1", Prop::kListIndex, 0, FormsError::kIllegalFunctionCall},
      {"cmdOk", Prop::kValue, 1, FormsError::kIllegalFunctionCall},
      {"cboList1", Prop::kListCount, 1, FormsError::kReadOnlyProperty},
  };
  for (const Case& c : cases) {
    // Read even where the control lacks the property, so such a read must give the same result
    // both times.
    int32_t before = GetProp(C(c.control), c.prop);
    EXPECT_EQ(SetProp(C(c.control), c.prop, c.value), c.result) << c.control;
    EXPECT_EQ(GetProp(C(c.control), c.prop), c.result == FormsError::kNone ? c.value : before);
  }
  EXPECT_EQ(GetProp(C("cmdOk"), Prop::kVisible), -1);
  Check(SetTag(C("cboList1"), "Select printer port."));
  EXPECT_EQ(GetTag(C("cboList1")), "Select printer port.");
  Check(SetCaption(dialog_, "Other"));
  EXPECT_EQ(GetCaption(dialog_), "Other");
  // A form moved by its Top property.
  Check(SetProp(dialog_, Prop::kTop, 6));
  Pump();
  EXPECT_EQ(CellText(screen_.Grid(), 6, 16, 1), "┌");
}

TEST_F(FormsTest, WithoutATerminalTheKitStartsAndPrintsButShowsNoBox) {
  screen_.SetConsoleOnly(true);
  KitWork work;
  ASSERT_TRUE(KitStartup(&work));
  EXPECT_FALSE(work.fullScreen);
  EXPECT_FALSE(FullScreenAvailable());
  OpenDialog();  // loads and runs its events, drawn nowhere
  EXPECT_EQ(screen_.Presents(), 0);
  // No key is queued, so the box has to fail at once instead of waiting for an answer.
  EXPECT_EQ(MsgBox("Sure?", msgbox::kYesNo, "Question").error, FormsError::kIllegalFunctionCall);
  LeaveFormsDisplay();
  ConsolePrint("one\rtwo");
  EXPECT_EQ(screen_.Console(), (std::vector<std::string>{"one", "two"}));
  screen_.SetConsoleOnly(false);
  // Starting the kit again is what looks at the terminal anew and updates fullScreen.
  ASSERT_TRUE(KitStartup(&work));
  EXPECT_TRUE(work.fullScreen);
}

// What a program shows and fills before its event loop starts (a Load handler that sets the
// help line) is drawn once, by the loop's first screen: a Refresh before it draws nothing.
TEST_F(FormsTest, RefreshBeforeTheFirstScreenWaitsForIt) {
  Ctl status = Form(kTestStatusBar);
  Check(Show(status));
  Ctl help = Find(status, "lblHelpText");
  for (const char* text : {"Loading", "Loaded"}) {
    Check(SetCaption(help, text));
    Refresh(help);
  }
  EXPECT_EQ(screen_.Presents(), 0);
  Pump();
  // Both captions were set before the first screen, yet a single presentation shows the last one.
  EXPECT_EQ(screen_.Presents(), 1);
  EXPECT_EQ(screen_.Row(23).substr(1, 6), "Loaded");
  Check(SetCaption(help, "Again"));
  Refresh(help);  // from now on at once
  EXPECT_EQ(screen_.Presents(), 2);
  // The sixth cell is blank: the shorter caption also clears what was left of "Loaded".
  EXPECT_EQ(screen_.Row(23).substr(1, 6), "Again ");
}

TEST_F(FormsTest, RefreshDrawsAtOnceWhileTheHandlerRuns) {
  OpenDialog();
  Ctl status = Form(kTestStatusBar);
  Check(Show(status));
  // The first screen has to be out before the handler runs, since a Refresh before it draws
  // nothing.
  Pump();
  std::vector<std::string> seen;
  Log().onClick = [&](EventArgs&) {
    Ctl help = Find(status, "lblHelpText");
    std::string text = "Writing";
    for (int i = 0; i < 3; ++i) {
      text += ".";
      Check(SetCaption(help, text));
      Refresh(help);
      seen.push_back(screen_.Row(23).substr(1, 10));
    }
    Refresh(Ctl{});  // a stale handle draws nothing
    seen.push_back(std::to_string(screen_.Pending()));
  };
  Check(SetFocus(C("cmdOk")));
  Key(keys::kReturn);
  Key(keys::kTab);  // input stays queued while the handler draws
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"Writing.  ", "Writing.. ", "Writing...", "1"}));
}

namespace {

// The last two values are foreground and background. Where they are left out or are -1, the form's
// colour applies, so the button takes its foreground from the form and its background from here.
const ControlDef kColouredControls[] = {
    {ControlKind::kLabel, "lblPlain", nullptr, 0, 0, 1, 10, "plain", 0, 0},
    {ControlKind::kLabel, "lblOwn", nullptr, 1, 0, 1, 10, "own", 1, 0, 14, 1},
    {ControlKind::kButton, "cmdReScan", nullptr, 2, 0, 3, 12, "&Re-Scan", 2, 0, -1, 3},
};
const FormDef kColouredForm = {"frmColoured", nullptr, 2, 2, 8, 30, 0, kColouredControls, {}};

}  // namespace

TEST_F(FormsTest, ControlsTakeTheirDesignTimeColoursAndElseTheForms) {
  Ctl form = Form(kColouredForm);
  Check(Show(form));
  Pump();
  EXPECT_EQ(GetProp(Find(form, "lblPlain"), Prop::kBackColor), 7);
  EXPECT_EQ(GetProp(Find(form, "lblOwn"), Prop::kForeColor), 14);
  EXPECT_EQ(GetProp(Find(form, "lblOwn"), Prop::kBackColor), 1);
  EXPECT_EQ(GetProp(Find(form, "cmdReScan"), Prop::kForeColor), 0);
  EXPECT_EQ(GetProp(Find(form, "cmdReScan"), Prop::kBackColor), 3);
  EXPECT_EQ(screen_.AttrAt(2, 2), MakeAttr(0, 7));
  EXPECT_EQ(screen_.AttrAt(3, 2), MakeAttr(14, 1));
  // The button covers rows 4 to 6 from column 2, so this cell is just inside its box. The high
  // four bits are the background.
  EXPECT_EQ(screen_.AttrAt(5, 3) >> 4, 3);  // inside the button, left of its caption
}

TEST_F(FormsTest, OnlyTheActiveWindowCastsAShadow) {
  OpenDialog();
  EXPECT_EQ(screen_.AttrAt(6, 64), 0x08);   // right of the dialog
  EXPECT_EQ(screen_.AttrAt(20, 20), 0x08);  // below it
  CellGrid open;
  // Keeps just the first picture presented while the box is open; later ones, such as the dialog
  // drawn again, would overwrite it. A grid with no rows means nothing has been kept yet.
  screen_.onPresent = [&] {
    if (open.rows == 0) open = screen_.Grid();
  };
  screen_.PushKey(keys::kReturn);
  EXPECT_EQ(MsgBox("Ready?", msgbox::kOkOnly, "Question").answer, msgbox::kOk);
  // The hook refers to the local grid, so it is removed once the picture is taken.
  screen_.onPresent = nullptr;
  // While the box is the active window the dialog casts none; the box does.
  EXPECT_EQ(open.At(6, 64).attr, screen_.AttrAt(0, 0));
  EXPECT_EQ(open.At(20, 20).attr, screen_.AttrAt(0, 0));
  EXPECT_EQ(open.At(10, 48).attr, 0x08) << CellText(open, 10, 30, 20);
  EXPECT_EQ(screen_.AttrAt(6, 64), 0x08);  // the dialog is active again
}

TEST_F(FormsTest, ShadowsStayVisibleOnEightColours) {
  screen_.SetColors(8);
  OpenDialog();
  // Dark grey would show as black, like the desktop: light shade in light grey instead.
  EXPECT_EQ(screen_.AttrAt(6, 64), 0x07);
  EXPECT_EQ(screen_.CharAt(6, 64), 0xB0);
  EXPECT_NE(screen_.AttrAt(6, 64), screen_.AttrAt(0, 0));
  EXPECT_EQ(screen_.CharAt(0, 0), ' ');  // the desktop itself is unchanged
}
