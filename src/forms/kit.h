// Start-up of the control kit that provides the MhClock control.
//
// The kit runs on the screen attached to the forms toolkit. Its start-up checks that a screen
// is attached and fills the program's work record; a program whose kit start-up fails ends
// at once, without a message. A console-only screen (no terminal) is enough for the kit to
// start: the work record then says that no full-screen display is available.
#pragma once

#include <cstdint>

struct KitWork {
  int16_t screenRows = 0;
  int16_t screenCols = 0;
  bool monochrome = false;
  bool fullScreen = false;  // false: console-only, no terminal (FullScreenAvailable)
  bool started = false;
};

// True when the kit can run; work is filled in then.
[[nodiscard]] bool KitStartup(KitWork* work);
bool KitStarted();
void ResetKit();
