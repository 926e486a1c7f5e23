// The toolkit's 18 screen-wide colours, numbered by SystemColorSlot.
//
// Slot values: 0-15 (text colours) for the colour slots, any value for the two on/off slots
// (ActiveWindowShadow, ThreeD: non-zero is on) and 0-255 for the desktop fill character;
// anything else is refused with "Invalid property value" and the slot keeps its value.
#pragma once

#include <cstdint>

#include "forms/form.h"

enum class SystemColorSlot : uint8_t {
  kAccessKeyForeColor = 0,
  kActiveBorderBackColor = 1,
  kActiveBorderForeColor = 2,
  kActiveWindowShadow = 3,
  kComButtonForeColor = 4,
  kDesktopBackColor = 5,
  kDesktopForeColor = 6,
  kDesktopPattern = 7,
  kDisabledItemForeColor = 8,
  kMenuBackColor = 9,
  kMenuForeColor = 10,
  kMenuSelectedBackColor = 11,
  kMenuSelectedForeColor = 12,
  kScrollBarBackColor = 13,
  kScrollBarForeColor = 14,
  kThreeD = 15,
  kTitleBarBackColor = 16,
  kTitleBarForeColor = 17,
};
inline constexpr int kSystemColorSlots = 18;

// slot: 0-17, else Illegal function call.
[[nodiscard]] FormsError SetSystemColor(int slot, int32_t value);
// The slot's value; 0 for a slot outside 0-17.
int16_t GetSystemColor(int slot);
inline int16_t GetSystemColor(SystemColorSlot slot) {
  return GetSystemColor(static_cast<int>(slot));
}

// Whether the slots hold a monochrome set. On a monochrome set, as on a screen that shows no
// colours, the toolkit does not leave to colours what they alone would tell: the focused
// control, the highlighted item of an open list and the focused button of a message box are
// drawn in reverse video of their surroundings, a disabled control keeps its colours and is
// marked dim, and text whose colour equals its background is drawn in the colour that stands
// out from it (black on a light background, light grey on a dark one).
void SetMonochromePalette(bool mono);
bool MonochromePalette();
// True when those marks are drawn: a monochrome set, or a screen without colours.
bool MonochromeMarks();

// Puts every slot back to the toolkit's own start values (a colour set).
void ResetPalette();
