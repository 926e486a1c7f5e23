/*
 * Supplies the form tests with a small dialog, a status bar and a record of what their handlers
 * are told. Bound events reach the handlers, which append lines such as "cmdOk_Click" to one
 * shared log; a test acts, pumps events and compares the lines. SetUp replaces the log for each
 * test, and OpenDialog empties its records once the first events have run.
 */
#include "forms_fixture.h"

#include "support/reset.h"

namespace {

EventLog g_log;

void Record(const EventArgs& e, const char* what) {
  std::string who = e.control.index < 0 ? "Form" : Name(e.control);
  g_log.lines.push_back(who + "_" + what);
}

void OnClick(EventArgs& e) {
  Record(e, "Click");
  if (g_log.cancelUnloads && Name(e.control) == "cmdCancel") (void)Unload(e.form);
  if (g_log.onClick) g_log.onClick(e);
}
void OnGotFocus(EventArgs& e) {
  Record(e, "GotFocus");
  g_log.gotFocusShift.push_back(e.shift);
}
void OnLoad(EventArgs& e) {
  Record(e, "Load");
}
void OnUnload(EventArgs& e) {
  Record(e, "Unload");
}
void OnPaint(EventArgs& e) {
  Record(e, "Paint");
}
void OnKeyDown(EventArgs& e) {
  Record(e, ("KeyDown " + std::to_string(e.keyCode) + " " + std::to_string(e.shift)).c_str());
  // The line above logs the key before it is zeroed, so a swallowed key still shows; a swallow of
  // 0 turns this off.
  if (g_log.swallow != 0 && e.keyCode == g_log.swallow) e.keyCode = 0;
}

using K = ControlKind;
namespace d = design;

// Rows and columns count from the inside of the parent, or of the form without one:
// cboActiveDriver lands on screen row 5 + 1 + 1 = 7, column 16 + 1 + 19 = 36. Tests check such
// positions, so moving a control breaks them.
const ControlDef kDialogControls[] = {
    {K::kLabel, "Label3", nullptr, 1, 2, 1, 17, "Active &Interface:", 0, 0},
    {K::kDropDown, "cboActiveDriver", nullptr, 1, 19, 1, 25, nullptr, 1, 0},
    {K::kFrame, "Frame1", nullptr, 2, 1, 7, 44, "Configuration:", 11, 0},
    {K::kLabel, "Label1", "Frame1", 0, 1, 1, 14, "Use &Port:", 2, d::kAlignRight},
    {K::kDropDown, "cboList1", "Frame1", 0, 15, 1, 20, nullptr, 3, 0},
    {K::kCheckBox, "chkStopStart", "Frame1", 4, 1, 1, 33, "&Stacker Installed", 8, 0},
    {K::kButton, "cmdReScan", nullptr, 10, 1, 3, 12, "&Re-Scan", 13, d::kHidden},
    {K::kButton, "cmdOk", nullptr, 10, 17, 3, 12, "Ok", 9, 0},
    {K::kButton, "cmdCancel", nullptr, 10, 33, 3, 12, "&Cancel", 10, d::kCancel},
};

const EventBinding kDialogEvents[] = {
    {"Form", EventKind::kLoad, OnLoad},
    {"Form", EventKind::kUnload, OnUnload},
    {"Form", EventKind::kPaint, OnPaint},
    {"cboActiveDriver", EventKind::kClick, OnClick},
    {"cboActiveDriver", EventKind::kGotFocus, OnGotFocus},
    {"cboActiveDriver", EventKind::kKeyDown, OnKeyDown},
    {"cboList1", EventKind::kClick, OnClick},
    {"cboList1", EventKind::kGotFocus, OnGotFocus},
    {"chkStopStart", EventKind::kClick, OnClick},
    {"chkStopStart", EventKind::kGotFocus, OnGotFocus},
    {"cmdReScan", EventKind::kClick, OnClick},
    {"cmdOk", EventKind::kClick, OnClick},
    {"cmdOk", EventKind::kGotFocus, OnGotFocus},
    {"cmdOk", EventKind::kKeyDown, OnKeyDown},
    {"cmdCancel", EventKind::kClick, OnClick},
    {"cmdCancel", EventKind::kGotFocus, OnGotFocus},
};

const ControlDef kStatusControls[] = {
    {K::kLabel, "Label1", nullptr, 0, 66, 2, 1, "Label1", 1, d::kBorder},
    {K::kClock, "clkTicker", nullptr, 0, 68, 1, 11, nullptr, 2, 0},
    {K::kLabel, "lblHelpText", nullptr, 0, 1, 1, 64, nullptr, 3, 0},
};

}  // namespace

const FormDef kTestDialog = {"frmTest",       "Test Dialog", 5, 16, 15, 48, design::kBorder,
                             kDialogControls, kDialogEvents};
const FormDef kTestStatusBar = {"frmStatus", nullptr, 23, 0, 1, 80, 0, kStatusControls, {}};

EventLog& Log() {
  return g_log;
}

// A failed ASSERT_EQ returns from this function only; the calling test is marked as failed but
// runs on.
void Check(FormsError e) {
  ASSERT_EQ(e, FormsError::kNone) << FormsErrorText(e);
}

void FormsTest::SetUp() {
  g_log = EventLog{};
  AttachScreen(&screen_);
  ResetAll();
}

void FormsTest::TearDown() {
  // The screen is a member of the fixture, so the toolkit is reset and detached before it is
  // destroyed.
  ResetAll();
  AttachScreen(nullptr);
}

Ctl FormsTest::OpenDialog() {
  dialog_ = Form(kTestDialog);
  Ctl list = C("cboActiveDriver");
  // Tests rely on this order: typing R picks index 3, then 4, then 3 again, and End reaches 6.
  for (const char* item : {"ASPI", "Parallel Port", "LMQ", "RB-6", "RBX", "QM/3", "Windows NT"})
    Check(AddItem(list, item));
  Ctl list1 = C("cboList1");
  for (const char* item : {"LPT1", "LPT2", "LPT3"}) Check(AddItem(list1, item));
  Check(Show(dialog_));
  Pump();
  g_log.lines.clear();
  g_log.gotFocusShift.clear();
  return dialog_;
}

std::vector<std::string> FormsTest::TakeLog() {
  std::vector<std::string> out;
  out.swap(g_log.lines);
  return out;
}

// Counts cells, not bytes, and skips those outside the grid, so the text may cover fewer than n.
std::string CellText(const CellGrid& grid, int row, int col, int n) {
  std::string out;
  for (int c = col; c < col + n; ++c)
    if (grid.Contains(row, c)) AppendUtf8(out, CellCodePoint(grid.At(row, c)));
  return out;
}
