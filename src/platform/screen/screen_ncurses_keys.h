// Translation of ncurses key codes into the screen's key events (internal to the backend).
#pragma once

#include "platform/screen/screen.h"

struct NcursesKeyCodes {
  int altDown = -1;  // terminal-specific codes of Alt+Down and Alt+Up, -1 when unknown
  int altUp = -1;
};

// The event for key code c from getch; kTimeout when c means nothing to the toolkit.
InputEvent TranslateNcursesKey(int c, const NcursesKeyCodes& codes);
// Adds the Alt bit to an event (the key came after an ESC prefix).
InputEvent WithAlt(InputEvent e);
