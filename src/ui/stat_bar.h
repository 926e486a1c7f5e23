// The status bar frmStatusBar (module STAT_BAR): one borderless row holding the help line
// (lblHelpText), a divider and the clock, coloured from the help colours when it loads.
//
// It is designed on row 23; the program moves it to the last row, and after every resize it
// moves itself back to the last row of the screen.
#pragma once

#include "forms/form.h"

extern const FormDef frmStatusBar;
// The name of the help line's label, the one spelling the form and its users share.
inline constexpr const char* kHelpTextLabel = "lblHelpText";

struct StatusBarState {
  FormsError loadError = FormsError::kNone;  // the first colour the toolkit refused at load
};
StatusBarState& StatusBar();
void ResetStatusBar();
