// The toolkit's modal message box.
//
// The message's lines are separated by carriage returns (character 13). The box fits itself
// to its text, its title and its buttons, and to the screen: lines wider than the screen are
// broken after blanks (or cut), lines beyond the screen's height are left out. It is drawn
// above every form in the colours of the screen-wide slots (body: active border colours,
// title: title bar colours, focused button: selected menu colours) and, when it closes, the
// screen is as it was. Keys: Left, Right, Tab and Shift+Tab move between the buttons, Enter
// or Space presses the focused one (the default button at first), a button's first letter
// (with or without Alt) presses it, and Esc presses Cancel where there is one (OK in a box
// with only OK). The mouse presses a button. Called while the forms display is left for
// console output, the box comes up on the forms display and the console output resumes
// afterwards.
#pragma once

#include <cstdint>
#include <string_view>

#include "forms/form.h"

namespace msgbox {
// Button sets; add kDefaultButton2 (or 3) to make that button the default.
inline constexpr int32_t kOkOnly = 0;
inline constexpr int32_t kOkCancel = 1;
inline constexpr int32_t kAbortRetryIgnore = 2;
inline constexpr int32_t kYesNoCancel = 3;
inline constexpr int32_t kYesNo = 4;
inline constexpr int32_t kRetryCancel = 5;
inline constexpr int32_t kDefaultButton2 = 256;
inline constexpr int32_t kDefaultButton3 = 512;
// Answers.
inline constexpr int16_t kOk = 1;
inline constexpr int16_t kCancel = 2;
inline constexpr int16_t kAbort = 3;
inline constexpr int16_t kRetry = 4;
inline constexpr int16_t kIgnore = 5;
inline constexpr int16_t kYes = 6;
inline constexpr int16_t kNo = 7;
}  // namespace msgbox

struct MsgBoxResult {
  FormsError error = FormsError::kNone;
  int16_t answer = 0;
};

// Shows the box and waits for the user's choice. Fails with Illegal function call for an
// unknown button set (icon values 16 to 64 are accepted and not drawn) or when no full-screen
// display is there (no screen attached, or a console-only one: the caller reports on the
// console instead), and with Out of memory for texts over 32767 characters. When the input
// ends or the program ends while it is open, it answers the cautious button: Cancel where
// there is one, else No, Abort or OK. It handles its own input only: queued events and the
// focus repair of the forms behind it wait until the handler that called it has ended.
[[nodiscard]] MsgBoxResult MsgBox(std::string_view message, int32_t buttons,
                                  std::string_view title);
