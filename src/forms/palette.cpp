/*
 * Keeps the toolkit's colour slots and its monochrome flag in one module state. SetSystemColor
 * checks a value against the range of its slot before storing it, and MonochromeMarks joins the
 * flag with what the attached screen can show.
 */
#include "forms/palette.h"

#include "forms/state.h"
#include "platform/screen/screen.h"

namespace {

// The toolkit's own start values: the usual colour set of a colour display.
constexpr int16_t kStartValues[kSystemColorSlots] = {14, 3,  8, -1, 0, 8, 0,  32, 8,
                                                     3,  15, 1, 15, 3, 0, -1, 5,  14};

struct PaletteState {
  int16_t slots[kSystemColorSlots];
  bool mono = false;
};
PaletteState StartPalette() {
  PaletteState p{};
  for (int i = 0; i < kSystemColorSlots; ++i) p.slots[i] = kStartValues[i];
  return p;
}
PaletteState g_palette = StartPalette();

}  // namespace

FormsError SetSystemColor(int slot, int32_t value) {
  if (slot < 0 || slot >= kSystemColorSlots) return FormsError::kIllegalFunctionCall;
  auto s = static_cast<SystemColorSlot>(slot);
  // The two on/off slots take the whole int16_t range: 40000 gives Overflow here, while 16 in a
  // colour slot gives Invalid property value.
  if (s == SystemColorSlot::kActiveWindowShadow || s == SystemColorSlot::kThreeD) {
    if (value < -32768 || value > 32767) return FormsError::kOverflow;
  } else if (s == SystemColorSlot::kDesktopPattern) {
    if (value < 0 || value > 255) return FormsError::kInvalidPropertyValue;
  } else if (value < 0 || value > 15) {
    return FormsError::kInvalidPropertyValue;
  }
  g_palette.slots[slot] = static_cast<int16_t>(value);
  return FormsError::kNone;
}

int16_t GetSystemColor(int slot) {
  if (slot < 0 || slot >= kSystemColorSlots) return 0;
  return g_palette.slots[slot];
}

void SetMonochromePalette(bool mono) {
  g_palette.mono = mono;
}

bool MonochromePalette() {
  return g_palette.mono;
}

bool MonochromeMarks() {
  Screen* s = Forms().screen;
  // Without a screen the flag alone decides.
  return g_palette.mono || (s != nullptr && s->Monochrome());
}

void ResetPalette() {
  // Clears the monochrome flag as well, since StartPalette leaves mono false.
  g_palette = StartPalette();
}
