// The MhClock control of the control kit: the time of day in one of four display styles.
//
// A clock control (ControlKind::kClock) takes ForeColor, BackColor, Alignment, Style and
// Interval (milliseconds, default 1000; 0 stops its updates). While its form is shown it
// keeps itself current: the event loop wakes when the shown time changes, and otherwise
// sleeps (no polling).
#pragma once

#include <cstdint>
#include <string>

namespace clockstyle {
inline constexpr int kHourMinuteAmPm = 0;        // "hh:mm am"
inline constexpr int kHourMinuteSecondAmPm = 1;  // "hh:mm:ss am", 11 columns
inline constexpr int kHourMinute24 = 2;          // "hh:mm", hours 00-23
inline constexpr int kHourMinuteSecond24 = 3;    // "hh:mm:ss", hours 00-23
}  // namespace clockstyle

// The text a clock of the style shows at msOfDay milliseconds after midnight. The 12-hour
// styles count hours 01-12 (midnight is 12 am, noon 12 pm).
std::string FormatClockTime(int32_t msOfDay, int style);
