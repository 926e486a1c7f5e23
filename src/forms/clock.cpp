/*
 * Turns milliseconds since midnight into the text a clock shows, in a 12-hour or 24-hour layout
 * chosen by style.
 */
#include "forms/clock.h"

#include <cstdio>

std::string FormatClockTime(int32_t msOfDay, int style) {
  if (msOfDay < 0) msOfDay = 0;
  // The remainder wraps a full day: 86400000 ms shows as midnight again.
  int32_t seconds = (msOfDay / 1000) % 86400;
  int hours = static_cast<int>(seconds / 3600);
  int minutes = static_cast<int>((seconds / 60) % 60);
  int secs = static_cast<int>(seconds % 60);
  // Hours 0 and 12 both become 12, and 13 becomes 1.
  int hours12 = hours % 12 == 0 ? 12 : hours % 12;
  const char* half = hours < 12 ? "am" : "pm";
  char text[16];
  switch (style) {
    case clockstyle::kHourMinuteAmPm:
      std::snprintf(text, sizeof text, "%02d:%02d %s", hours12, minutes, half);
      break;
    case clockstyle::kHourMinute24:
      std::snprintf(text, sizeof text, "%02d:%02d", hours, minutes);
      break;
    case clockstyle::kHourMinuteSecond24:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, secs);
      break;
    // An unknown style also gets this layout.
    default:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", hours12, minutes, secs, half);
      break;
  }
  return text;
}
