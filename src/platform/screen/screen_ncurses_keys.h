// The terminal's input bytes and the events they stand for (internal to the ncurses backend).
//
// The backend reads the terminal's bytes itself instead of letting ncurses match the key
// sequences its terminal description lists, so that every escape sequence is read whole:
// a CSI sequence (ESC "[", parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final
// byte 0x40-0x7E) or an SS3 one (ESC "O", an optional modifier, a letter). The sequences that
// xterm, tmux and screen, the Linux console and rxvt send for the cursor keys, Home, End,
// Insert, Delete, PgUp, PgDn, the function keys and Shift+Tab map to their keys with the
// modifiers they carry (Shift, Ctrl, Alt; Meta counts as Alt); mouse reports (X10
// "ESC [ M b x y" and SGR "ESC [ < b ; x ; y M") give a left-button press or a step of the
// wheel; any other sequence is dropped whole, never typed. The control strings a terminal
// answers queries with (OSC "ESC ]", DCS "ESC P", APC "ESC _", PM "ESC ^", SOS "ESC X", up to
// BEL or ST "ESC \") are dropped whole too. ESC followed by a key that is no sequence is that
// key with Alt; ESC alone, once no byte followed within the escape delay, is Esc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/screen/screen.h"

// A control string whose start was taken and whose end has not come yet: the bytes that
// follow are dropped (SkipStringByte) until it ends.
struct ControlString {
  bool open = false;
  bool escape = false;  // its last byte was ESC: a "\" ends it (ST)
  size_t length = 0;    // bytes of it taken so far
};
// A control string ends at its terminator, or after this many bytes, whatever comes after
// them being input again (nothing of it is kept: the bound keeps a stray introducer from
// eating the keys typed after it).
inline constexpr size_t kMaxControlString = 4096;

struct ParsedInput {
  size_t length = 0;     // bytes taken from the start of the input; 0: more are needed first
  InputEvent event;      // kind kTimeout: the bytes mean nothing to the toolkit and are dropped
  ControlString string;  // open: the bytes taken began a control string that goes on
};

// The event at the start of bytes (which must not be empty). settled: no more bytes are coming
// soon (the short wait after the last one ran out), so nothing is left waiting: ESC alone is
// Esc, ESC and "[" or "O" alone are Alt with that key, and a sequence cut short is dropped.
ParsedInput ParseTerminalInput(std::span<const uint8_t> bytes, bool settled);

enum class StringByte : uint8_t {
  kDropped,      // the byte belongs to the string, which goes on
  kEnded,        // the byte ended the string (BEL, CAN, SUB, the "\" of ST, or the bound)
  kEndedBefore,  // the string ended at the ESC before it: ESC and this byte are input anew
};
// Takes the next byte of an open control string; string is closed once it ended.
StringByte SkipStringByte(ControlString& string, uint8_t byte);

// The escape delay in milliseconds from the value of ESCDELAY (as curses programs read it):
// the number it holds, at most 10000; kDefaultEscapeDelayMs when it is unset, empty or not a
// number. A split sequence (ESC, then the rest over a slow link) is joined within it.
inline constexpr int kDefaultEscapeDelayMs = 100;
int EscapeDelayMs(const char* value);

// The event of a single byte that is not ESC's start of a sequence: typed characters, Tab,
// Enter, Backspace, Esc and Ctrl with a letter; kTimeout for a byte that means nothing.
InputEvent ByteEvent(uint8_t byte);
