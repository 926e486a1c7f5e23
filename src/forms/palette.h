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

// Puts every slot back to the toolkit's own start values.
void ResetPalette();
