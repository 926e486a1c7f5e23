// The shared user-interface services the dialog calls: settings and colours, message boxes and
// resource error messages, the program locator and the help line, the stacker query, and the
// title and status bars. The dialog reaches them only through this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/form.h"

// COLORS
void ReadINIFile();
int16_t GetColor(int16_t index);
namespace colorindex {
inline constexpr int16_t kFormFore = 0;
inline constexpr int16_t kFormBack = 1;
}  // namespace colorindex

// CMN_MSGS
int16_t ShowMsgBox(std::string_view message, int32_t buttons, std::string_view title);
int16_t ShowResError(int16_t code, std::string_view n, int16_t i, std::string_view location);
void ShowBuildVersion(std::string_view title);

// MISC
std::string FindProgram(std::string_view name, int16_t showMessage);
void SetHelpText(std::string_view text);
std::string GetHelpText();
void ShowControlHelp(Ctl control);
void AddProgressDot();
void ClearList(Ctl control);
std::string FixedToText(std::string_view text, int width);

// ALLTAPE
[[nodiscard]] int16_t IsDriveQueryTrue();

// STAT_BAR and TITLE
extern const FormDef frmStatusBar;
extern const FormDef frmTitleBar;
inline constexpr const char* kTitleCaption = "Trelane Configuration Program\rVersion 1.1a";
[[nodiscard]] FormsError SetTitleMenuLine();
