// The ncurses backend of the screen: a real terminal.
//
// The 16 CGA colours are mapped to the terminal's colours (ANSI order differs from CGA
// order); on a terminal with only 8 colours a bright foreground is shown bold; a terminal
// without colours, or a set NO_COLOR, gives a monochrome display. Input is read as bytes and
// its escape sequences parsed whole (screen_ncurses_keys.h): Alt+letter arrives as ESC and
// the letter; ESC alone is taken after the escape delay (ESCDELAY, 100 ms by default), and the
// rest of a sequence that comes later is dropped. Flow control (Ctrl+S, Ctrl+Q) is off while
// the screen is open; a disabled control's dim mark shows underlined where the terminal has no
// dim; without an alternate screen the screen is cleared when it closes. The terminal is put
// back as it was when the screen is closed, at exit, and when a fatal signal arrives (put
// back, then the signal is raised again with its default action).
#pragma once

#include <memory>
#include <string>

#include "platform/screen/screen.h"

// Opens the terminal on standard input and output; null when they are not a terminal or the
// terminal cannot be used. A terminal that cannot be used (TERM unset or empty, a type the
// terminal database does not know, a type that cannot position the cursor) is named in
// *problem (when given), as "the terminal type \"xyz\" is not known"; *problem stays empty
// when standard input or output is no terminal. The process is never ended here.
std::unique_ptr<Screen> OpenNcursesScreen(std::string* problem = nullptr);

// Puts the terminal back as it was before the screen opened (nothing when it is not open).
void RestoreTerminal();
