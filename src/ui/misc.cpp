#include "ui/misc.h"

#include "forms/controls.h"
#include "platform/support.h"
#include "ui/cmn_msgs.h"
#include "ui/stat_bar.h"

namespace {

MiscState g_misc;

bool Exists(const std::string& path) {
  return FileExists(path.c_str());
}

Ctl HelpLabel() {
  return Find(Form(frmStatusBar), "LBLHELPTEXT");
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
  std::string file(name);
  std::string candidate = "./" + file;
  if (Exists(candidate)) return candidate;
  std::string program = RunningProgramPath();
  size_t slash = program.rfind('/');
  if (slash != std::string::npos) {
    candidate = program.substr(0, slash + 1) + file;
    if (Exists(candidate)) return candidate;
  }
  for (const char* variable : {"KVT", "PATH"}) {
    candidate = SearchEnvPath(variable, name);
    if (!candidate.empty()) return candidate;
  }
  if (showMessage != 0)
    (void)ShowMsgBox("Can't find the KVT " + file +
                         " program in the\r"
                         "directory where Tessel.exe is, in your PATH, or\r"
                         "in the directory specified in your KVT\r"
                         "environment variable.",
                     0, "Can't Find Program");
  return {};
}

std::string SearchEnvPath(std::string_view variable, std::string_view name) {
  const char* found = GetEnvValue(std::string(variable).c_str());
  if (found == nullptr) return {};
  std::string value = found;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(':', start);
    if (end == std::string::npos) end = value.size();
    if (end > start) {
      std::string candidate = value.substr(start, end - start) + "/" + std::string(name);
      if (Exists(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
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

void ClearList(Ctl control) {
  if (!IsListKind(Kind(control))) return;
  while (GetProp(control, Prop::kListCount) > 0)
    if (RemoveItem(control, 0) != FormsError::kNone) break;
}

std::string FixedToText(std::string_view text, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) {
    char c = static_cast<size_t>(i) < text.size() ? text[static_cast<size_t>(i)] : '\0';
    out += c == '\0' ? ' ' : c;
  }
  return out;
}
