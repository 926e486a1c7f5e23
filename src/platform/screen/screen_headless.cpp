#include "platform/screen/screen_headless.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

int64_t HostMonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int32_t HostMsOfDay() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return static_cast<int32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                              ms);
}

}  // namespace

HeadlessScreen::HeadlessScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  shown_.Resize(rows, cols);
}

void HeadlessScreen::Present(const CellGrid& grid, const CursorState& cursor) {
  if (consoleOnly_) return;
  // A resize event changes only rows_ and cols_; shown_ takes the new size here, at the next
  // Present. Just the area common to both grids is copied.
  shown_.Resize(rows_, cols_);
  for (int r = 0; r < rows_ && r < grid.rows; ++r)
    for (int c = 0; c < cols_ && c < grid.cols; ++c) shown_.At(r, c) = grid.At(r, c);
  cursor_ = cursor;
  ++presents_;
  // Runs last, so the callback already sees the new cells, cursor and count.
  if (onPresent) onPresent();
}

InputEvent HeadlessScreen::WaitEvent(int timeoutMs) {
  if (!input_.empty()) {
    InputEvent e = input_.front();
    input_.pop_front();
    if (e.kind == InputKind::kResize) {
      rows_ = e.row;
      cols_ = e.col;
    }
    return e;
  }
  if (!realTime_) return InputEvent{.kind = InputKind::kClosed};
  // Reached only with an empty queue, so queued input is still delivered after the deadline. With
  // closeAfterMs_ 500 and 200 ms gone, left is 300: a timeout of 1000 or a negative one sleeps 300
  // and answers kTimeout, and the next call answers kClosed.
  int64_t left = realStartMs_ + closeAfterMs_ - HostMonotonicMs();
  if (left <= 0) return InputEvent{.kind = InputKind::kClosed};
  int64_t wait = timeoutMs < 0 ? left : std::min<int64_t>(left, timeoutMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  return InputEvent{.kind = InputKind::kTimeout};
}

bool HeadlessScreen::TakeResize() {
  for (auto it = input_.begin(); it != input_.end(); ++it) {
    if (it->kind != InputKind::kResize) continue;
    rows_ = it->row;
    cols_ = it->col;
    input_.erase(it);
    return true;
  }
  return false;
}

ClockReading HeadlessScreen::Now() const {
  if (realTime_) return ClockReading{HostMonotonicMs(), HostMsOfDay()};
  return ClockReading{monotonicMs_, msOfDay_};
}

void HeadlessScreen::PushKey(int16_t key, int16_t shift, uint16_t ch) {
  input_.push_back(InputEvent{.kind = InputKind::kKey, .key = key, .shift = shift, .ch = ch});
}

void HeadlessScreen::PushChar(char c) {
  // Going through unsigned char keeps bytes above 127 from becoming negative key codes.
  auto uc = static_cast<unsigned char>(c);
  int16_t key = uc;
  int16_t shift = 0;
  // Both cases share the upper-case key code: 'a' gives key 65 and ch 97, 'A' gives key 65 and ch
  // 65 with Shift.
  if (c >= 'a' && c <= 'z') key = static_cast<int16_t>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') shift = keys::kShiftMask;
  PushKey(key, shift, uc);
}

void HeadlessScreen::PushMouse(int row, int col, int16_t shift) {
  input_.push_back(InputEvent{.kind = InputKind::kMouseDown,
                              .shift = shift,
                              .row = static_cast<int16_t>(row),
                              .col = static_cast<int16_t>(col)});
}

void HeadlessScreen::PushWheel(bool up, int row, int col) {
  input_.push_back(InputEvent{.kind = up ? InputKind::kWheelUp : InputKind::kWheelDown,
                              .row = static_cast<int16_t>(row),
                              .col = static_cast<int16_t>(col)});
}

void HeadlessScreen::PushResize(int rows, int cols) {
  input_.push_back(InputEvent{.kind = InputKind::kResize,
                              .row = static_cast<int16_t>(rows),
                              .col = static_cast<int16_t>(cols)});
}

void HeadlessScreen::SetTimeOfDay(int hours, int minutes, int seconds, int ms) {
  int32_t next = ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
  // The monotonic clock must not run backwards, so an earlier time counts as the next day:
  // 23:59:00 to 00:01:00 adds 60000 + 86400000 - 86340000 = 120000 ms.
  monotonicMs_ += next >= msOfDay_ ? next - msOfDay_ : next + 86400000 - msOfDay_;
  msOfDay_ = next;
}

void HeadlessScreen::Advance(int ms) {
  monotonicMs_ += ms;
  // Wraps at midnight: 86399000 + 2000 becomes 1000. The sum is 64-bit so that a large step cannot
  // overflow before the remainder is taken.
  msOfDay_ = static_cast<int32_t>((msOfDay_ + static_cast<int64_t>(ms)) % 86400000);
}

void HeadlessScreen::SetRealTime(bool on, int64_t closeAfterMs) {
  realTime_ = on;
  // Each call restarts the closing period from now.
  realStartMs_ = HostMonotonicMs();
  closeAfterMs_ = closeAfterMs;
}

std::string HeadlessScreen::Row(int row) const {
  std::string out;
  if (row < 0 || row >= shown_.rows) return out;
  for (int c = 0; c < shown_.cols; ++c) AppendUtf8(out, CellCodePoint(shown_.At(row, c)));
  return out;
}

std::vector<std::string> HeadlessScreen::AllRows() const {
  std::vector<std::string> out;
  for (int r = 0; r < shown_.rows; ++r) out.push_back(Row(r));
  return out;
}

uint8_t HeadlessScreen::CharAt(int row, int col) const {
  return shown_.Contains(row, col) ? shown_.At(row, col).ch : 0;
}

uint8_t HeadlessScreen::AttrAt(int row, int col) const {
  return shown_.Contains(row, col) ? shown_.At(row, col).attr : 0;
}

uint8_t HeadlessScreen::MarksAt(int row, int col) const {
  return shown_.Contains(row, col) ? shown_.At(row, col).marks : 0;
}
