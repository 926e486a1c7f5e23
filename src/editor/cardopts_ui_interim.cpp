// Interim stand-ins for the shared user-interface services until src/ui is merged; this file
// goes away then and cardopts_ui.h includes the real headers.
#include <cstdio>

#include "config/kvttape.h"
#include "editor/cardopts_ui.h"
#include "forms/controls.h"
#include "forms/msgbox.h"
#include "platform/drivers/drivers.h"

namespace {
// Other code finds these controls by name: Status_Load looks up clkTicker and HelpLabel looks up
// lblHelpText, so a renamed entry must be changed there too.
const ControlDef kStatusControls[] = {
    {ControlKind::kLabel, "Label1", nullptr, 0, 66, 2, 1, "Label1", 1, design::kBorder},
    {ControlKind::kClock, "clkTicker", nullptr, 0, 68, 1, 11, nullptr, 2, 0},
    {ControlKind::kLabel, "lblHelpText", nullptr, 0, 1, 1, 64, nullptr, 3, 0},
};
// Style 1 is the "hh:mm:ss am" form, whose 11 characters fill the ticker's width of 11.
void Status_Load(EventArgs& e) {
  (void)SetProp(Find(e.form, "clkTicker"), Prop::kStyle, 1);
}
const EventBinding kStatusEvents[] = {{"Form", EventKind::kLoad, Status_Load}};
const ControlDef kTitleControls[] = {
    {ControlKind::kLabel, "Label1", nullptr, 0, 0, 4, 80, nullptr, 0,
     design::kBorder | design::kAlignCenter},
};
Ctl HelpLabel() {
  return Find(Form(frmStatusBar), "lblHelpText");
}
}  // namespace

const FormDef frmStatusBar = {"frmStatusBar",  nullptr,      23, 0, 1, 80, 0,
                              kStatusControls, kStatusEvents};
const FormDef frmTitleBar = {"frmTitleBar", nullptr, 0, 0, 4, 80, 0, kTitleControls, {}};

void ReadINIFile() {}
int16_t GetColor(int16_t index) {
  // Index 0 gives 0 and 1 gives 3; every other index, negative ones included, gives 7.
  return index == 0 ? 0 : index == 1 ? 3 : 7;
}
int16_t ShowMsgBox(std::string_view message, int32_t buttons, std::string_view title) {
  return MsgBox(message, buttons, title).answer;
}
// Code 5 with n "KVT" and i 2 reads "code 5 KVT 2"; the result is the box's answer, not the code.
int16_t ShowResError(int16_t code, std::string_view n, int16_t i, std::string_view location) {
  std::string m = "code " + std::to_string(code) + " " + std::string(n) + " " + std::to_string(i);
  return ShowMsgBox(m, 0, "Error: " + std::string(location));
}
void ShowBuildVersion(std::string_view title) {
  (void)ShowMsgBox("Build Version: 156", 0, "  " + std::string(title) + "  ");
}
std::string FindProgram(std::string_view name, int16_t showMessage) {
  std::string path = "./" + std::string(name);
  // Opening for reading is the test, so a file that exists but cannot be read counts as not found.
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return path;
  }
  if (showMessage != 0) (void)ShowMsgBox("Can't find", 0, "Can't Find Program");
  return {};
}
void SetHelpText(std::string_view text) {
  (void)SetCaption(HelpLabel(), text);
}
std::string GetHelpText() {
  return GetCaption(HelpLabel());
}
void ShowControlHelp(Ctl control) {
  SetHelpText(GetTag(control));
}
// Only the stored caption grows; a caller in a long step must call Refresh for the dot to show at
// once.
void AddProgressDot() {
  SetHelpText(GetHelpText() + ".");
}
void ClearList(Ctl control) {
  // The count reads 0 for an invalid handle or a control without a list, so the loop never starts.
  // The break keeps a refused removal from looping forever.
  while (GetProp(control, Prop::kListCount) > 0)
    if (RemoveItem(control, 0) != FormsError::kNone) break;
}
// The result has exactly width characters: longer text is cut, shorter text is padded with blanks
// and NULs become blanks. "AB" at width 4 gives "AB" and two blanks; a width of 0 or less gives an
// empty string.
std::string FixedToText(std::string_view text, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) {
    char c = static_cast<size_t>(i) < text.size() ? text[static_cast<size_t>(i)] : ' ';
    out += c == 0 ? ' ' : c;
  }
  return out;
}
int16_t IsDriveQueryTrue() {
  return DriverCall(kReqStackerQuery, 0, 0) == 1 ? -1 : 0;
}
// Shrinks the title form and its label together from 4 rows to 1. Only the caption's result is
// returned; failures of the property writes are dropped.
FormsError SetTitleMenuLine() {
  Ctl form = Form(frmTitleBar);
  (void)SetProp(form, Prop::kHeight, 1);
  (void)SetProp(Find(form, "Label1"), Prop::kHeight, 1);
  (void)SetProp(Find(form, "Label1"), Prop::kAlignment, 0);
  (void)SetProp(Find(form, "Label1"), Prop::kBorderStyle, 0);
  return SetCaption(Find(form, "Label1"), "  File  Utilities  Options  Drive");
}
