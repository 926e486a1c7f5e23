// The headless screen: a grid in memory that tests feed with input and read back as text.
//
// Keys, mouse presses and resizes are queued by the test and answered in order; when the
// queue is empty WaitEvent answers kClosed (or, in real-time mode, waits the time asked for).
// The time of day is whatever the test sets, unless real-time mode follows the host clock.
// Console lines printed in text mode are kept for the test to read.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

class HeadlessScreen : public Screen {
 public:
  explicit HeadlessScreen(int rows = 25, int cols = 80);

  int Rows() const override { return rows_; }
  int Cols() const override { return cols_; }
  bool Monochrome() const override { return mono_; }
  int Colors() const override { return mono_ ? 0 : colors_; }
  void Present(const CellGrid& grid, const CursorState& cursor) override;
  InputEvent WaitEvent(int timeoutMs) override;
  // Takes the first resize queued, wherever it stands (a terminal reports one at once).
  bool TakeResize() override;
  ClockReading Now() const override;
  void EnterTextMode() override { textMode_ = true; }
  void LeaveTextMode() override { textMode_ = false; }
  void PrintLine(const std::string& line) override { console_.push_back(line); }
  bool FullScreen() const override { return !consoleOnly_; }

  // Input for the toolkit, answered in this order.
  void PushKey(int16_t key, int16_t shift = 0, uint16_t ch = 0);
  // A typed character: its key code and character (upper-case letters carry Shift).
  void PushChar(char c);
  void PushMouse(int row, int col, int16_t shift = 0);
  // A step of the mouse wheel with the pointer at row, col.
  void PushWheel(bool up, int row, int col);
  // The screen takes the new size when the toolkit reads this event.
  void PushResize(int rows, int cols);
  size_t Pending() const { return input_.size(); }

  void SetMonochrome(bool mono) { mono_ = mono; }
  // The colours a colour display shows: 16 (the default) or 8.
  void SetColors(int colors) { colors_ = colors; }
  // Console-only mode: the screen stands for a program without a terminal (FullScreen
  // answers false and Present shows nothing).
  void SetConsoleOnly(bool on) { consoleOnly_ = on; }
  // Called after every Present (a test looks at the screen while a modal box is open).
  std::function<void()> onPresent;
  // Sets the time of day (and moves the monotonic clock on by the same difference).
  void SetTimeOfDay(int hours, int minutes, int seconds, int ms = 0);
  void Advance(int ms);
  // Real-time mode: Now follows the host clock and WaitEvent with an empty queue sleeps
  // for the time asked for; after closeAfterMs of real time it answers kClosed.
  void SetRealTime(bool on, int64_t closeAfterMs = 0);

  // What was presented last: a row as UTF-8 text, a cell, the cursor.
  std::string Row(int row) const;
  std::vector<std::string> AllRows() const;
  uint8_t CharAt(int row, int col) const;
  uint8_t AttrAt(int row, int col) const;
  uint8_t MarksAt(int row, int col) const;  // cellmark bits
  const CellGrid& Grid() const { return shown_; }
  const CursorState& Cursor() const { return cursor_; }
  int Presents() const { return presents_; }
  bool InTextMode() const { return textMode_; }
  const std::vector<std::string>& Console() const { return console_; }

 private:
  int rows_;
  int cols_;
  bool mono_ = false;
  bool consoleOnly_ = false;
  int colors_ = 16;
  bool textMode_ = false;
  bool realTime_ = false;
  int64_t realStartMs_ = 0;
  int64_t closeAfterMs_ = 0;
  int64_t monotonicMs_ = 0;
  int32_t msOfDay_ = 12 * 3600 * 1000;
  int presents_ = 0;
  CellGrid shown_;
  CursorState cursor_;
  std::deque<InputEvent> input_;
  std::vector<std::string> console_;
};
