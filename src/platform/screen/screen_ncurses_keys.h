// The terminal's input bytes and the events they stand for (internal to the ncurses backend).
//
// The backend reads the terminal's bytes itself instead of letting ncurses match the key
// sequences its terminal description lists, so that every escape sequence is read whole:
// a CSI sequence (ESC "[", parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final
// byte 0x40-0x7E) or an SS3 one (ESC "O", an optional modifier, a letter). The sequences that
// xterm, tmux and screen, the Linux console and rxvt send for the cursor keys, Home, End,
// Insert, Delete, PgUp, PgDn, the function keys and Shift+Tab map to their keys with the
// modifiers they carry (Shift, Ctrl, Alt; Meta counts as Alt); mouse reports (X10
// "ESC [ M b x y" and SGR "ESC [ < b ; x ; y M") give a left-button press; any other sequence
// is dropped whole, never typed. ESC followed by a key that is no sequence is that key with
// Alt; ESC alone, once no byte followed within a short wait, is Esc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/screen/screen.h"

struct ParsedInput {
  size_t length = 0;  // bytes taken from the start of the input; 0: more are needed first
  InputEvent event;   // kind kTimeout: the bytes mean nothing to the toolkit and are dropped
};

// The event at the start of bytes (which must not be empty). settled: no more bytes are coming
// soon (the short wait after the last one ran out), so nothing is left waiting: ESC alone is
// Esc, ESC and "[" or "O" alone are Alt with that key, and a sequence cut short is dropped.
ParsedInput ParseTerminalInput(std::span<const uint8_t> bytes, bool settled);

// The event of a single byte that is not ESC's start of a sequence: typed characters, Tab,
// Enter, Backspace, Esc and Ctrl with a letter; kTimeout for a byte that means nothing.
InputEvent ByteEvent(uint8_t byte);
