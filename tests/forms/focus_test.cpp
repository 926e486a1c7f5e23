// Loading, focus, tab order, access keys and the buttons' keys.
#include <new>

#include "forms_fixture.h"

using Strings = std::vector<std::string>;

// Both references give the same handle and a single Form_Load. TakeLog empties the log as it
// returns it, so each check sees only what happened since the last one. Painting comes before the
// first focus event.
TEST_F(FormsTest, LoadRunsOnFirstReferenceOnlyAndShowFocusesTheFirstTabStop) {
  Ctl form = Form(kTestDialog);
  Ctl again = Form(kTestDialog);
  EXPECT_EQ(form, again);
  EXPECT_EQ(TakeLog(), Strings{"Form_Load"});
  Check(Show(form));
  Pump();
  EXPECT_EQ(TakeLog(), (Strings{"Form_Paint", "cboActiveDriver_GotFocus"}));
  EXPECT_EQ(FocusedControl(), Find(form, "cboActiveDriver"));
}

TEST_F(FormsTest, UnloadRaisesUnloadInvalidatesHandlesAndEndsTheLoop) {
  OpenDialog();
  Ctl list = C("cboList1");
  // Makes the click on cmdCancel unload the form. Tests that leave this unset can press Cancel
  // repeatedly and keep their dialog.
  Log().cancelUnloads = true;
  // The key is queued before the loop starts, so the loop finds it, unloads the only form and
  // returns instead of waiting for input.
  Key(keys::kEscape);
  EXPECT_EQ(RunEventLoop(), LoopEnd::kNoForms);
  EXPECT_EQ(TakeLog(), (Strings{"cboActiveDriver_KeyDown 27 0", "cmdCancel_Click", "Form_Unload"}));
  EXPECT_FALSE(IsLoaded(kTestDialog));
  EXPECT_FALSE(IsValid(list));
  // A handle into an unloaded form fails softly: writing reports kObjectNotSet, while reading just
  // gives 0.
  EXPECT_EQ(SetProp(list, Prop::kListIndex, 0), FormsError::kObjectNotSet);
  EXPECT_EQ(GetProp(list, Prop::kListCount), 0);
  // A new reference loads a fresh form.
  Ctl fresh = Form(kTestDialog);
  EXPECT_NE(fresh, dialog_);
  EXPECT_EQ(GetProp(Find(fresh, "cboList1"), Prop::kListCount), 0);
}

// Walks the tab order with keys alone, then changes which controls can take the focus and walks it
// again. The order is circular in both directions.
TEST_F(FormsTest, TabOrderSkipsHiddenAndDisabledControls) {
  OpenDialog();
  struct Step {
    int16_t shift;
    const char* focus;
  };
  // cmdReScan (tab 13) is hidden; the labels and the frame take no focus.
  const Step forward[] = {{0, "cboList1"},        {0, "chkStopStart"},
                          {0, "cmdOk"},           {0, "cmdCancel"},
                          {0, "cboActiveDriver"}, {keys::kShiftMask, "cmdCancel"}};
  // The fifth Tab wraps from cmdCancel to the first stop, and Shift+Tab from there wraps back to
  // cmdCancel.
  for (const Step& s : forward) {
    Key(keys::kTab, s.shift);
    Pump();
    EXPECT_EQ(FocusName(), s.focus);
  }
  Check(SetProp(C("cboList1"), Prop::kEnabled, 0));
  // -1 is the true value of a property. Once visible, cmdReScan joins the order after cmdCancel.
  Check(SetProp(C("cmdReScan"), Prop::kVisible, -1));
  Check(SetFocus(C("cboActiveDriver")));
  const char* expected[] = {"chkStopStart", "cmdOk", "cmdCancel", "cmdReScan", "cboActiveDriver"};
  for (const char* name : expected) {
    Key(keys::kTab);
    Pump();
    EXPECT_EQ(FocusName(), name);
  }
  // A hidden frame hides what is inside it.
  Check(SetProp(C("Frame1"), Prop::kVisible, 0));
  // The focus is on cboActiveDriver; cboList1 and chkStopStart are inside the hidden frame, so the
  // next stop is cmdOk.
  Key(keys::kTab);
  Pump();
  EXPECT_EQ(FocusName(), "cmdOk");
  // A control hidden through its frame is refused the focus, although its own visible property was
  // not changed.
  EXPECT_EQ(SetFocus(C("chkStopStart")), FormsError::kIllegalFunctionCall);
}

TEST_F(FormsTest, FocusLeavesAControlThatIsHiddenAfterTheHandlerEnds) {
  OpenDialog();
  Check(SetFocus(C("cboList1")));
  // Drops the focus event from the setup so that the last check sees only what follows.
  TakeLog();
  // Hidden and shown again inside one step: the focus stays.
  Check(SetProp(C("cboList1"), Prop::kVisible, 0));
  Check(SetProp(C("cboList1"), Prop::kVisible, -1));
  // The focus is settled only when events run, and by then the list is visible again.
  Pump();
  EXPECT_EQ(FocusName(), "cboList1");
  Check(SetProp(C("cboList1"), Prop::kVisible, 0));
  Pump();
  EXPECT_EQ(FocusName(), "chkStopStart");
  // One event in the whole log shows that hiding and showing the list within one step raised no
  // focus events.
  EXPECT_EQ(TakeLog(), Strings{"chkStopStart_GotFocus"});
}

TEST_F(FormsTest, EscPressesTheCancelButtonAndEnterOnlyTheFocusedButton) {
  OpenDialog();
  struct Case {
    const char* focus;
    int16_t key;
    Strings clicks;
  };
  const Case cases[] = {
      {"cboActiveDriver", keys::kEscape, {"cmdCancel_Click"}},
      {"chkStopStart", keys::kEscape, {"cmdCancel_Click"}},
      {"cmdOk", keys::kEscape, {"cmdCancel_Click"}},
      {"cboActiveDriver", keys::kReturn, {}},  // no default button
      {"chkStopStart", keys::kReturn, {}},
      {"cmdOk", keys::kReturn, {"cmdOk_Click"}},
      {"cmdOk", keys::kSpace, {"cmdOk_Click"}},
      {"cmdCancel", keys::kReturn, {"cmdCancel_Click"}},
  };
  for (const Case& c : cases) {
    Check(SetFocus(C(c.focus)));
    // Discards what SetFocus logged, so that the clicks collected below come from the key alone.
    TakeLog();
    Key(c.key);
    Pump();
    Strings clicks;
    // Keys and focus changes are logged as well, so only the click lines are kept for the
    // comparison.
    for (const std::string& line : TakeLog())
      if (line.ends_with("_Click")) clicks.push_back(line);
    EXPECT_EQ(clicks, c.clicks) << c.focus << " key " << c.key;
  }
  // A disabled cancel button is not pressed.
  Check(SetProp(C("cmdCancel"), Prop::kEnabled, 0));
  Check(SetFocus(C("cmdOk")));
  TakeLog();
  Key(keys::kEscape);
  Pump();
  // The focused button still gets its KeyDown, but no click follows.
  EXPECT_EQ(TakeLog(), Strings{"cmdOk_KeyDown 27 0"});
}

TEST_F(FormsTest, AccessKeysFocusControlsAndPressButtons) {
  OpenDialog();
  Ctl box = C("chkStopStart");
  struct Case {
    int16_t key;
    const char* focus;
    bool clicked;
    int boxValue;  // the check box's value afterwards
  };
  // The rows build on each other: the first S sets the box to 1 and the second back to 0, and the
  // later rows check that it stays there. Changing their order changes the expected values.
  const Case cases[] = {
      {'P', "cboList1", false, 0},         // a label's key focuses the control after it
      {'S', "chkStopStart", true, 1},      // a check box's own key focuses and toggles it
      {'S', "chkStopStart", true, 0},      // and again, focused already: toggled back
      {'I', "cboActiveDriver", false, 0},  // the label before the interface list
      {'C', "cmdCancel", true, 0},         // a button is pressed
  };
  for (const Case& c : cases) {
    TakeLog();
    Key(c.key, keys::kAltMask);
    Pump();
    EXPECT_EQ(FocusName(), c.focus);
    Strings log = TakeLog();
    // Looks for a click on the control that has the focus now, so a label's key must move the
    // focus without clicking its target.
    bool clicked = std::find(log.begin(), log.end(), std::string(c.focus) + "_Click") != log.end();
    EXPECT_EQ(clicked, c.clicked) << c.focus;
    EXPECT_EQ(GetProp(box, Prop::kValue), c.boxValue) << c.focus;
  }
  // Focus comes first, then the toggle, as with a click.
  Key('S', keys::kAltMask);
  Pump();
  EXPECT_EQ(TakeLog(), (Strings{"chkStopStart_GotFocus", "chkStopStart_Click"}));
  // A disabled check box's key neither focuses nor toggles it.
  Check(SetProp(box, Prop::kEnabled, 0));
  Check(SetFocus(C("cmdCancel")));
  TakeLog();
  Key('S', keys::kAltMask);
  Pump();
  // The value is still the 1 left by the last toggle; a key that reached the disabled box would
  // have made it 0.
  EXPECT_EQ(GetProp(box, Prop::kValue), 1);
  EXPECT_EQ(TakeLog(), Strings{});
  // Enabled again, so that the checks below differ from normal only in the hidden button and the
  // missing Alt.
  Check(SetProp(box, Prop::kEnabled, -1));
  // The hidden Re-Scan button's key does nothing; a plain letter is no access key.
  Key('R', keys::kAltMask);
  Key('P');
  Pump();
  EXPECT_EQ(FocusName(), "cmdCancel");
  for (const std::string& line : TakeLog()) EXPECT_FALSE(line.ends_with("_Click")) << line;
}

TEST_F(FormsTest, KeyDownCarriesTheAltBitAndMayConsumeTheKey) {
  OpenDialog();
  Check(SetFocus(C("cmdOk")));
  TakeLog();
  Key('B', keys::kAltMask | keys::kShiftMask);
  Pump();
  // 66 is the code of B, and 5 is the Alt and Shift bits together.
  EXPECT_EQ(TakeLog(), Strings{"cmdOk_KeyDown 66 5"});
  // Tab moves the focus without a KeyDown.
  Key(keys::kTab);
  Pump();
  EXPECT_EQ(TakeLog(), Strings{"cmdCancel_GotFocus"});
  // A consumed Esc presses nothing.
  Check(SetFocus(C("cmdOk")));
  // The KeyDown handler consumes this key: the event is still logged, but Esc goes no further and
  // cmdCancel is not clicked.
  Log().swallow = keys::kEscape;
  TakeLog();
  Key(keys::kEscape);
  Pump();
  EXPECT_EQ(TakeLog(), Strings{"cmdOk_KeyDown 27 0"});
}

TEST_F(FormsTest, FindIgnoresCaseAndReportsKindAndParent) {
  OpenDialog();
  Ctl help = Find(dialog_, "CBOLIST1");
  EXPECT_EQ(help, C("cboList1"));
  EXPECT_EQ(Kind(help), ControlKind::kDropDown);
  EXPECT_TRUE(IsListKind(Kind(help)));
  EXPECT_EQ(Parent(help), C("Frame1"));
  EXPECT_EQ(Parent(C("Frame1")), dialog_);
  EXPECT_EQ(Kind(dialog_), ControlKind::kForm);
  // An unknown name gives a handle of kind kNone, so a caller can test the result.
  EXPECT_EQ(Kind(Find(dialog_, "nothing")), ControlKind::kNone);
  EXPECT_EQ(ControlCount(dialog_), 9u);
  EXPECT_EQ(Name(ControlAt(dialog_, 2)), "Frame1");
}

namespace {

// Hiding the form from its own click handler is what lets the modal Show return.
void HideOnClick(EventArgs& e) {
  Log().lines.push_back("modal " + Name(e.control));
  (void)Hide(e.form);
}

// Neither button is a cancel button and neither has C as its access key, so Esc and Alt+C find
// nothing to press here.
const ControlDef kModalControls[] = {
    {ControlKind::kButton, "cmdA", nullptr, 1, 1, 1, 8, "&A", 0, 0},
    {ControlKind::kButton, "cmdB", nullptr, 1, 10, 1, 8, "&B", 1, 0},
};
const EventBinding kModalEvents[] = {{"cmdA", EventKind::kClick, HideOnClick},
                                     {"cmdB", EventKind::kClick, HideOnClick}};
const FormDef kModal = {"frmModal",      "Modal",        8,           20, 4, 30,
                        design::kBorder, kModalControls, kModalEvents};

}  // namespace

TEST_F(FormsTest, AModalFormTakesAllInputUntilItIsHidden) {
  OpenDialog();
  // Esc and Alt+C would press the dialog's Cancel; the modal form has the keyboard.
  Key(keys::kEscape);
  Key('C', keys::kAltMask);
  Key(keys::kTab);
  Key(keys::kReturn);
  Key(keys::kEscape);  // after the modal form: reaches the dialog again
  Check(Show(Form(kModal), true));
  // A single line shows that the dialog received none of the first four keys.
  EXPECT_EQ(TakeLog(), Strings{"modal cmdB"});
  EXPECT_EQ(ActiveForm(), dialog_);
  Pump();
  Strings after = TakeLog();
  EXPECT_NE(std::find(after.begin(), after.end(), "cmdCancel_Click"), after.end());
}

namespace {

// Calls Unload while the form is already unloading; without a guard in Unload this would recurse
// without end.
void UnloadAgain(EventArgs& e) {
  Log().lines.push_back("unload");
  (void)Unload(e.form);  // a second Unload from the Unload event itself
}

const EventBinding kUnloadEvents[] = {{"Form", EventKind::kUnload, UnloadAgain}};
const FormDef kUnloadTwice = {"frmTwice", nullptr, 0, 0, 3, 10, 0, {}, kUnloadEvents};

}  // namespace

TEST_F(FormsTest, UnloadFromTheUnloadEventRunsTheEventOnce) {
  Ctl form = Form(kUnloadTwice);
  Check(Unload(form));
  EXPECT_EQ(TakeLog(), Strings{"unload"});
  EXPECT_FALSE(IsLoaded(kUnloadTwice));
}

namespace {

void Nothing(EventArgs&) {}

// The label names a frame that comes later in the table; a parent must stand before its children.
const ControlDef kLaterFrame[] = {
    {ControlKind::kLabel, "Label1", "Frame1", 0, 0, 1, 10, nullptr, 0, 0},
    {ControlKind::kFrame, "Frame1", nullptr, 1, 0, 3, 20, nullptr, 1, 0},
};
// The parent exists and comes first, but it is a label, and only a frame may hold other controls.
const ControlDef kLabelParent[] = {
    {ControlKind::kLabel, "Label1", nullptr, 0, 0, 1, 10, nullptr, 0, 0},
    {ControlKind::kButton, "cmdOk", "label1", 1, 0, 3, 10, "Ok", 1, 0},
};
// A sound table: the frame comes first and is found although the button writes its name in lower
// case.
const ControlDef kGood[] = {
    {ControlKind::kFrame, "Frame1", nullptr, 1, 0, 3, 20, nullptr, 1, 0},
    {ControlKind::kButton, "cmdOk", "frame1", 0, 0, 1, 10, "Ok", 1, 0},
};
const ControlDef kBadColour[] = {
    {ControlKind::kLabel, "Label1", nullptr, 0, 0, 1, 10, nullptr, 0, 0, 16, -1},
};
const EventBinding kBadEvent[] = {{"Form", EventKind::kLoad, Nothing},
                                  {"cmdOkay", EventKind::kClick, Nothing}};
// The form's own events may be bound to an empty name or to "Form", and control names match
// without regard to case.
const EventBinding kGoodEvents[] = {{"", EventKind::kLoad, Nothing},
                                    {"Form", EventKind::kPaint, Nothing},
                                    {"CMDOK", EventKind::kClick, Nothing}};

}  // namespace

TEST_F(FormsTest, FormTablesAreCheckedWhenTheFormLoads) {
  struct Case {
    FormDef def;
    const char* problem;  // empty: the tables are sound
  };
  const Case cases[] = {
      {{"frmA", nullptr, 0, 0, 10, 40, 0, kLaterFrame, {}},
       "frmA: Label1: no frame named Frame1 before it"},
      {{"frmB", nullptr, 0, 0, 10, 40, 0, kLabelParent, {}},
       "frmB: cmdOk: no frame named label1 before it"},
      {{"frmC", nullptr, 0, 0, 10, 40, 0, kGood, kBadEvent},
       "frmC: an event is bound to cmdOkay, which is no control"},
      {{"frmD", nullptr, 0, 0, 10, 40, 0, kBadColour, {}},
       "frmD: Label1: colour 16 is not 0 to 15"},
      {{"frmE", nullptr, 0, 0, 10, 40, 0, kGood, kGoodEvents}, ""},
  };
  for (const Case& c : cases) {
    // Starts with a text that no case expects, so a sound table passes only if the check clears
    // it.
    std::string problem = "unset";
    FormsError e = CheckFormDef(c.def, &problem);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(e == FormsError::kNone, problem.empty()) << problem;
    // A refused table gives an invalid handle, and Show then answers kObjectNotSet, so a caller
    // may pass the result on unchecked.
    Ctl form = Form(c.def);
    EXPECT_EQ(IsValid(form), problem.empty()) << c.def.name;
    EXPECT_EQ(IsLoaded(c.def), problem.empty());
    EXPECT_EQ(Show(form), problem.empty() ? FormsError::kNone : FormsError::kObjectNotSet);
  }
  // The second argument may be left out when only the result is wanted.
  EXPECT_EQ(CheckFormDef(kTestDialog), FormsError::kNone);
  EXPECT_EQ(CheckFormDef(kTestStatusBar), FormsError::kNone);
}

// Memory that runs out in a handler is reported by the program's handler for it; when that
// report runs out of memory as well, every time, the exception goes on to the caller, and the
// toolkit is left as before: the next failure of a handler is reported again.
TEST_F(FormsTest, AReportOfMemoryThatFailsLeavesTheNextFailureReported) {
  OpenDialog();
  static int reports;
  static int failingReports;
  reports = 0;
  failingReports = 2;  // the report in the handler's place, then the loop's
  SetOutOfMemoryHandler([] {
    ++reports;
    if (failingReports > 0) {
      --failingReports;
      throw std::bad_alloc();
    }
  });
  Log().onClick = [](EventArgs&) { throw std::bad_alloc(); };
  Key(keys::kEscape);
  EXPECT_THROW(Pump(), std::bad_alloc);
  EXPECT_EQ(reports, 2);
  Key(keys::kEscape);
  EXPECT_NO_THROW(Pump());
  EXPECT_EQ(reports, 3);
  SetOutOfMemoryHandler(nullptr);
}
