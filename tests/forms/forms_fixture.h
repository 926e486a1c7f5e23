// A headless screen attached to a freshly reset toolkit, and a dialog to drive: an interface
// list with its label, a frame holding a labelled list and a check box, and three buttons
// (Re-Scan hidden, Cancel the cancel button). Every handler appends a line to the log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/controls.h"
#include "forms/display.h"
#include "forms/events.h"
#include "forms/form.h"
#include "forms/palette.h"
#include "platform/screen/screen_headless.h"

extern const FormDef kTestDialog;
extern const FormDef kTestStatusBar;

struct EventLog {
  std::vector<std::string> lines;
  // A key swallowed by every KeyDown handler while set.
  int16_t swallow = 0;
  // Unload the dialog when Cancel is pressed.
  bool cancelUnloads = false;
  // The shift state each GotFocus was told, in order.
  std::vector<int16_t> gotFocusShift;
  // Runs inside every Click handler, after the line is logged.
  std::function<void(EventArgs&)> onClick;
};
EventLog& Log();

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads and shows the test dialog and lets its first events run; clears the log.
  Ctl OpenDialog();
  Ctl C(const char* name) { return Find(dialog_, name); }
  Ctl Focused() { return FocusedControl(); }
  std::string FocusName() { return Name(FocusedControl()); }
  void Key(int16_t key, int16_t shift = 0) { screen_.PushKey(key, shift); }
  void Pump() { (void)PumpEvents(); }
  // The log since the last call, then cleared.
  std::vector<std::string> TakeLog();

  HeadlessScreen screen_;
  Ctl dialog_;
};

void Check(FormsError e);
// n cells of a row of a grid as UTF-8 text.
std::string CellText(const CellGrid& grid, int row, int col, int n);
