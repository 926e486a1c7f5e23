/*
 * Supplies the screen that works without a terminal and chooses between it and ncurses.
 * OpenProgramScreen tries the terminal first and builds a ConsoleScreen when that yields null. In
 * that class the clock and PrintLine do real work, while the size is fixed and frames are dropped.
 */
#include "platform/screen/screen_console.h"

#include <chrono>
#include <ctime>

#include "platform/console.h"
#include "platform/screen/screen_ncurses.h"

namespace {

class ConsoleScreen : public Screen {
 public:
  int Rows() const override { return 25; }
  int Cols() const override { return 80; }
  bool Monochrome() const override { return false; }
  void Present(const CellGrid&, const CursorState&) override {}
  InputEvent WaitEvent(int) override { return InputEvent{.kind = InputKind::kClosed}; }
  ClockReading Now() const override {
    auto mono = std::chrono::steady_clock::now().time_since_epoch();
    // The wall clock is read once, so the seconds and milliseconds below belong to the same
    // instant.
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    ClockReading out;
    out.monotonicMs = std::chrono::duration_cast<std::chrono::milliseconds>(mono).count();
    // Local time 01:02:03 and 4 ms gives 3723 * 1000 + 4 = 3723004.
    out.msOfDay =
        static_cast<int32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
    return out;
  }
  void EnterTextMode() override {}
  void LeaveTextMode() override {}
  void PrintLine(const std::string& line) override { (void)ConsoleWriteLine(ConsoleLine(line)); }
  bool FullScreen() const override { return false; }
};

}  // namespace

std::unique_ptr<Screen> OpenConsoleScreen() {
  return std::make_unique<ConsoleScreen>();
}

std::unique_ptr<Screen> OpenProgramScreen(std::string* problem) {
  if (problem != nullptr) problem->clear();
  std::unique_ptr<Screen> screen = OpenNcursesScreen(problem);
  // *problem stays as the ncurses attempt set it, so the reason survives the fallback.
  if (!screen) screen = OpenConsoleScreen();
  return screen;
}
