// The colour settings: defaults for both displays, the colour indexes, the toolkit's slots.
#include "ui/colors.h"

#include "forms/palette.h"
#include "ui_fixture.h"

namespace {

using UiColors = UiTest;

// Runs the same table twice, once for each display. The indexes 19, -1 and 100 lie outside the set
// and answer 7 on both; 3 and 7 answer 7 as their real colours.
TEST_F(UiColors, GetColorAnswersTheSetInForceAndSevenOutsideItsIndexes) {
  struct Case {
    int16_t index;
    int16_t color;
    int16_t mono;
  };
  const Case cases[] = {
      {0, 0, 7},  {1, 3, 0},   {2, 0, 0},  {3, 7, 7},   {4, 14, 0},  {5, 5, 7},
      {6, 15, 0}, {7, 7, 7},   {8, 0, 15}, {9, 14, 15}, {10, 15, 1}, {11, 8, 7},
      {12, 3, 0}, {13, 14, 0}, {14, 5, 7}, {15, 0, 7},  {16, 8, 0},  {17, 15, 0},
      {18, 3, 7}, {19, 7, 7},  {-1, 7, 7}, {100, 7, 7},
  };
  SetColorDefaults();
  ASSERT_EQ(Colors().mono, 0);
  for (const Case& c : cases) EXPECT_EQ(GetColor(c.index), c.color) << c.index;
  // Only the flag changes here, without new defaults: both sets stay loaded, and GetColor picks
  // between them on each call.
  Colors().mono = 1;
  for (const Case& c : cases) EXPECT_EQ(GetColor(c.index), c.mono) << c.index;
}

TEST_F(UiColors, TheDisplayCheckReadsTheEquipmentWord) {
  SetColorDefaults();
  EXPECT_EQ(Colors().mono, 0);
  MonochromeDisplay();
  // The new display counts only once the defaults are set again, so this second call must follow
  // the configuration.
  SetColorDefaults();
  EXPECT_EQ(Colors().mono, 1);
  EXPECT_EQ(GetColor(ColorIndex::kFormForeColor), 7);
}

TEST_F(UiColors, ApplySystemColorsHandsOverTheChosenSetInSlotOrder) {
  const int16_t color[kSystemColorSlots] = {14, 3,  8, -1, 0, 8, 0,  32, 8,
                                            3,  15, 1, 15, 3, 0, -1, 5,  14};
  const int16_t mono[kSystemColorSlots] = {15, 0, 7, 0, 7, 0, 7, 32, 7, 7, 0, 0, 7, 0, 7, 0, 7, 0};
  SetColorDefaults();
  // No slot's preset equals the value expected there (slot 7 holds 1 and expects 32), so a slot
  // that was skipped shows up below.
  for (int s = 0; s < kSystemColorSlots; ++s)
    ASSERT_EQ(SetSystemColor(s, s == 7 ? 1 : 9), FormsError::kNone);
  ASSERT_EQ(ApplySystemColors(1), FormsError::kNone);
  EXPECT_EQ(Colors().mono, 1);
  for (int s = 0; s < kSystemColorSlots; ++s) EXPECT_EQ(GetSystemColor(s), mono[s]) << s;
  // Any value other than 0 or 1 takes the colour set.
  ASSERT_EQ(ApplySystemColors(2), FormsError::kNone);
  EXPECT_EQ(Colors().mono, 0);
  for (int s = 0; s < kSystemColorSlots; ++s) EXPECT_EQ(GetSystemColor(s), color[s]) << s;
}

TEST_F(UiColors, ARefusedValueStopsTheHandOverAtItsSlot) {
  SetColorDefaults();
  // value[0] belongs to the colour set, the one that ApplySystemColors(0) hands over.
  ColorSetting(ColorKey::kDesktopBackColor).value[0] = 16;  // slot 5
  // The colour set would put 0 into slot 6, so a 9 that survives proves the hand-over never got
  // there.
  ASSERT_EQ(SetSystemColor(6, 9), FormsError::kNone);
  int slot = -1;
  EXPECT_EQ(ApplySystemColors(0, &slot), FormsError::kInvalidPropertyValue);
  EXPECT_EQ(slot, 5);
  EXPECT_EQ(GetSystemColor(4), 0);  // before it: handed over
  EXPECT_EQ(GetSystemColor(6), 9);  // after it: as it was
}

TEST_F(UiColors, KeyNamesFindTheirSettings) {
  EXPECT_EQ(ColorKeyOf("FORMFORECOLOR"), 0);
  EXPECT_EQ(ColorKeyOf("TITLEBARFORECOLOR"), kColorSettings - 1);
  EXPECT_EQ(ColorKeyOf("formforecolor"), -1);
  EXPECT_EQ(ColorKeyOf("ABOUTDELAY"), -1);
  // Each name must lead back to its own key, so two keys sharing a name would fail here.
  for (int k = 0; k < kColorSettings; ++k)
    EXPECT_EQ(ColorKeyOf(ColorKeyName(static_cast<ColorKey>(k))), k);
}

}  // namespace
