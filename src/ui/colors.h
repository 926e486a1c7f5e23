// Colour settings (module COLORS): the 29 colour settings of the program, each with a value
// for colour displays and one for monochrome displays, the mono flag that chooses between
// them, the colour lookup of the program's own forms and the hand-over of the forms toolkit's
// 18 screen-wide colours.
//
// The settings start at built-in defaults with the mono flag taken from the display; the
// settings file reader (colors_ini.h) may overwrite them from TESSEL.INI.
#pragma once

#include <cstdint>
#include <string_view>

#include "forms/form.h"

// One colour setting: [0] on a colour display, [1] on a monochrome display.
struct ColorPair {
  int16_t value[2] = {};
};

inline constexpr int kColorSettings = 29;

// The settings in the order they are compared and stored; the 18 from ACCESSKEYFORECOLOR to
// TITLEBARFORECOLOR are the toolkit's slots 0-17.
enum class ColorKey : uint8_t {
  kFormForeColor,
  kFormBackColor,
  kMsgForeColor,
  kMsgBackColor,
  kMsgTitleForeColor,
  kMsgTitleBackColor,
  kHelpForeColor,
  kHelpBackColor,
  kControlForeColor,
  kHiliteOne,
  kHiliteTwo,
  kAccessKeyForeColor,
  kActiveBorderBackColor,
  kActiveBorderForeColor,
  kActiveWindowShadow,
  kComButtonForeColor,
  kDesktopBackColor,
  kDesktopForeColor,
  kDesktopPattern,
  kDisabledItemForeColor,
  kMenuBackColor,
  kMenuForeColor,
  kMenuSelectedBackColor,
  kMenuSelectedForeColor,
  kScrollBarBackColor,
  kScrollBarForeColor,
  kThreeD,
  kTitleBarBackColor,
  kTitleBarForeColor,
};
inline constexpr int kFirstSlotSetting = static_cast<int>(ColorKey::kAccessKeyForeColor);

// Colour indexes of GetColor, named as the settings they read.
enum class ColorIndex : int16_t {
  kFormForeColor = 0,
  kFormBackColor = 1,
  kMsgForeColor = 2,
  kMsgBackColor = 3,
  kMsgTitleForeColor = 4,
  kMsgTitleBackColor = 5,
  kHelpForeColor = 6,
  kHelpBackColor = 7,
  kControlForeColor = 8,
  kHiliteOne = 9,
  kHiliteTwo = 10,
  kActiveBorderForeColor = 11,
  kActiveBorderBackColor = 12,
  kTitleBarForeColor = 13,
  kTitleBarBackColor = 14,
  kDesktopForeColor = 15,
  kDesktopBackColor = 16,
  kMenuForeColor = 17,
  kMenuBackColor = 18,
};

struct ColorsState {
  ColorPair settings[kColorSettings];
  int16_t mono = 0;  // 0: the colour values are in force, 1: the monochrome values
};
ColorsState& Colors();
// The defaults of a colour display, for tests.
void ResetColors();

// The key name of a setting ("FORMFORECOLOR"), and the setting of an upper-case key name
// (-1 when none).
const char* ColorKeyName(ColorKey key);
int ColorKeyOf(std::string_view upperName);
ColorPair& ColorSetting(ColorKey key);

// Every setting := its defaults; mono flag := 1 when the display is monochrome (the BIOS
// equipment word's initial video mode), else 0.
void SetColorDefaults();
// The value of the index's setting for the mono flag in force; 7 for an index outside 0-18.
int16_t GetColor(int16_t index);
inline int16_t GetColor(ColorIndex index) {
  return GetColor(static_cast<int16_t>(index));
}
// Mono flag := mono (a value other than 0 or 1 counts as 0), and the toolkit is told whether
// its set is monochrome (SetMonochromePalette); then slots 0 to 17, in order, get their values
// from the chosen set. Stops at the first value the toolkit refuses and returns
// that failure; *refusedSlot (when given) names the slot.
[[nodiscard]] FormsError ApplySystemColors(int16_t mono, int* refusedSlot = nullptr);
