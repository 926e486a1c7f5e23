#include "ui/misc.h"

#include "forms/controls.h"
#include "platform/findfile.h"
#include "platform/support.h"
#include "ui/cmn_msgs.h"
#include "ui/stat_bar.h"

namespace {

MiscState g_misc;

Ctl HelpLabel() {
  return Find(Form(frmStatusBar), kHelpTextLabel);
}

}  // namespace

MiscState& Misc() {
  return g_misc;
}

void ResetMisc() {
  g_misc = MiscState{};
}

std::string RunningProgramPath() {
  return g_misc.programPath.empty() ? GetProgramPath() : g_misc.programPath;
}

std::string FindProgram(std::string_view name, int16_t showMessage) {
  // The path function itself is passed, so an override in Misc() also steers this search.
  const std::string found = FindFilePath(name, RunningProgramPath);
  if (!found.empty()) return found;
  if (showMessage != 0)
    (void)ShowMsgBox("Can't find the KVT " + std::string(name) +
                         " program in the\r"
                         "directory where Tessel.exe is, in your PATH, or\r"
                         "in the directory specified in your KVT\r"
                         "environment variable.",
                     0, "Can't Find Program");
  return {};
}

std::string SearchEnvPath(std::string_view variable, std::string_view name) {
  return SearchEnvList(variable, name);
}

void SetHelpText(std::string_view text) {
  Ctl label = HelpLabel();
  (void)SetCaption(label, text);
  Refresh(label);  // shown at once, also while a handler is still running
}

std::string GetHelpText() {
  return GetCaption(HelpLabel());
}

void ShowControlHelp(Ctl control) {
  SetHelpText(GetTag(control));
}

void AddProgressDot() {
  SetHelpText(GetHelpText() + ".");
}

void DrawHelpLine() {
  Refresh(HelpLabel());
}

void ClearList(Ctl control) {
  if (!IsListKind(Kind(control))) return;
  // Item 0 is removed until the count is 0; a refused removal must end the loop, as the count
  // might never fall.
  while (GetProp(control, Prop::kListCount) > 0)
    if (RemoveItem(control, 0) != FormsError::kNone) break;
}

std::string FixedToText(std::string_view text, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) {
    // With width 5, "AB" gives "AB" and three blanks; longer text is cut.
    char c = static_cast<size_t>(i) < text.size() ? text[static_cast<size_t>(i)] : '\0';
    out += c == '\0' ? ' ' : c;
  }
  return out;
}
