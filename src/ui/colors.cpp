/*
 * Keeps the pairs of colour and monochrome values in one global table, answers lookups from it and
 * hands the toolkit its share. SetColorDefaults refills the table and takes the mono flag from the
 * display; writes through ColorSetting then change single pairs, which GetColor reads on its next
 * call. Changing a setting does not by itself reach the toolkit, so ApplySystemColors belongs
 * after the last change.
 */
#include "ui/colors.h"

#include "forms/palette.h"
#include "platform/machine/services.h"

namespace {

struct ColorDefault {
  const char* key;
  int16_t color;
  int16_t mono;
};

constexpr int16_t kOn = -1;
constexpr int16_t kOff = 0;

// Rows stand in ColorKey order, since a row's position is its setting's number. A missing row
// would leave a null key for ColorKeyOf to compare.
constexpr ColorDefault kDefaults[kColorSettings] = {
    {"FORMFORECOLOR", 0, 7},
    {"FORMBACKCOLOR", 3, 0},
    {"MSGFORECOLOR", 0, 0},
    {"MSGBACKCOLOR", 7, 7},
    {"MSGTITLEFORECOLOR", 14, 0},
    {"MSGTITLEBACKCOLOR", 5, 7},
    {"HELPFORECOLOR", 15, 0},
    {"HELPBACKCOLOR", 7, 7},
    {"CONTROLFORECOLOR", 0, 15},
    {"HILITEONE", 14, 15},
    {"HILITETWO", 15, 1},
    {"ACCESSKEYFORECOLOR", 14, 15},
    {"ACTIVEBORDERBACKCOLOR", 3, 0},
    {"ACTIVEBORDERFORECOLOR", 8, 7},
    {"ACTIVEWINDOWSHADOW", kOn, kOff},
    {"COMBUTTONFORECOLOR", 0, 7},
    {"DESKTOPBACKCOLOR", 8, 0},
    {"DESKTOPFORECOLOR", 0, 7},
    {"DESKTOPPATTERN", 32, 32},
    {"DISABLEDITEMFORECOLOR", 8, 7},
    {"MENUBACKCOLOR", 3, 7},
    {"MENUFORECOLOR", 15, 0},
    {"MENUSELECTEDBACKCOLOR", 1, 0},
    {"MENUSELECTEDFORECOLOR", 15, 7},
    {"SCROLLBARBACKCOLOR", 3, 0},
    {"SCROLLBARFORECOLOR", 0, 7},
    {"THREED", kOn, kOff},
    {"TITLEBARBACKCOLOR", 5, 7},
    {"TITLEBARFORECOLOR", 14, 0},
};

// The setting behind each colour index of GetColor.
constexpr ColorKey kIndexSetting[] = {
    ColorKey::kFormForeColor,
    ColorKey::kFormBackColor,
    ColorKey::kMsgForeColor,
    ColorKey::kMsgBackColor,
    ColorKey::kMsgTitleForeColor,
    ColorKey::kMsgTitleBackColor,
    ColorKey::kHelpForeColor,
    ColorKey::kHelpBackColor,
    ColorKey::kControlForeColor,
    ColorKey::kHiliteOne,
    ColorKey::kHiliteTwo,
    ColorKey::kActiveBorderForeColor,
    ColorKey::kActiveBorderBackColor,
    ColorKey::kTitleBarForeColor,
    ColorKey::kTitleBarBackColor,
    ColorKey::kDesktopForeColor,
    ColorKey::kDesktopBackColor,
    ColorKey::kMenuForeColor,
    ColorKey::kMenuBackColor,
};
constexpr int16_t kColorIndexes = sizeof kIndexSetting / sizeof kIndexSetting[0];

ColorsState DefaultColors() {
  ColorsState s;
  for (int i = 0; i < kColorSettings; ++i)
    s.settings[i] = ColorPair{{kDefaults[i].color, kDefaults[i].mono}};
  return s;
}

ColorsState g_colors = DefaultColors();

}  // namespace

ColorsState& Colors() {
  return g_colors;
}

void ResetColors() {
  g_colors = DefaultColors();
}

const char* ColorKeyName(ColorKey key) {
  return kDefaults[static_cast<int>(key)].key;
}

// The match is exact, so the caller must upper-case the name first.
int ColorKeyOf(std::string_view upperName) {
  for (int i = 0; i < kColorSettings; ++i)
    if (upperName == kDefaults[i].key) return i;
  return -1;
}

ColorPair& ColorSetting(ColorKey key) {
  return g_colors.settings[static_cast<int>(key)];
}

void SetColorDefaults() {
  g_colors = DefaultColors();
  // Set after the table is replaced, because DefaultColors brings a mono flag of 0.
  g_colors.mono = MachineMonochrome() ? 1 : 0;
}

int16_t GetColor(int16_t index) {
  if (index < 0 || index >= kColorIndexes) return 7;
  // The index goes through the table because the two orders differ: index 11 reads setting 13,
  // ACTIVEBORDERFORECOLOR, which gives 8 in colour and 7 in mono by default.
  return ColorSetting(kIndexSetting[index]).value[g_colors.mono];
}

FormsError ApplySystemColors(int16_t mono, int* refusedSlot) {
  // Reduced to 0 or 1 because the flag is used directly as an array index.
  g_colors.mono = mono == 1 ? 1 : 0;
  SetMonochromePalette(g_colors.mono == 1);
  for (int slot = 0; slot < kSystemColorSlots; ++slot) {
    // Slot 0 takes setting 11 and slot 17 setting 28. After a refusal at slot 5, slots 0 to 4 keep
    // their new values, and a repeated call starts again from slot 0.
    FormsError e =
        SetSystemColor(slot, g_colors.settings[kFirstSlotSetting + slot].value[g_colors.mono]);
    if (e != FormsError::kNone) {
      if (refusedSlot != nullptr) *refusedSlot = slot;
      return e;
    }
  }
  return FormsError::kNone;
}
