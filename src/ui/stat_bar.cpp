#include "ui/stat_bar.h"

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/display.h"
#include "forms/palette.h"
#include "ui/colors.h"

namespace {

StatusBarState g_statusBar;

// Later results neither replace nor clear the first failure, and colouring goes on after a
// refusal.
void Keep(FormsError e) {
  if (g_statusBar.loadError == FormsError::kNone) g_statusBar.loadError = e;
}

void SetColors(Ctl ctl, int32_t fore, int32_t back) {
  Keep(SetProp(ctl, Prop::kForeColor, fore));
  Keep(SetProp(ctl, Prop::kBackColor, back));
}

void Form_Load(EventArgs& e) {
  int16_t a = GetColor(ColorIndex::kHelpForeColor);
  int16_t b = GetColor(ColorIndex::kHelpBackColor);
  SetColors(e.form, a, b);
  Ctl clock = Find(e.form, "clkTicker");
  SetColors(clock, a, b);
  SetColors(Find(e.form, "Label1"), GetSystemColor(SystemColorSlot::kDisabledItemForeColor), b);
  SetColors(Find(e.form, kHelpTextLabel), a, b);
  Keep(SetProp(clock, Prop::kStyle, clockstyle::kHourMinuteSecondAmPm));
}

// Keeps the bar on the last row whatever the screen's height.
void Form_Paint(EventArgs& e) {
  // Rows count from 0, so a screen of 25 rows puts the bar on row 24.
  int32_t last = ScreenHeight() - 1;
  // Setting the row only when it differs leaves a bar already in place untouched by a repaint.
  if (GetProp(e.form, Prop::kTop) != last) (void)SetProp(e.form, Prop::kTop, last);  // any row fits
}

using K = ControlKind;

const ControlDef kControls[] = {
    {K::kLabel, "Label1", nullptr, 0, 66, 2, 1, "Label1", 0, design::kBorder},
    {K::kClock, "clkTicker", nullptr, 0, 68, 1, 11, nullptr, 1, 0},
    {K::kLabel, kHelpTextLabel, nullptr, 0, 1, 1, 64, nullptr, 2, design::kHostText},
};

const EventBinding kEvents[] = {
    {"Form", EventKind::kLoad, Form_Load},
    {"Form", EventKind::kPaint, Form_Paint},
};

}  // namespace

const FormDef frmStatusBar = {"frmStatusBar", nullptr, 23, 0, 1, 80, 0, kControls, kEvents};

StatusBarState& StatusBar() {
  return g_statusBar;
}

void ResetStatusBar() {
  g_statusBar = StatusBarState{};
}
