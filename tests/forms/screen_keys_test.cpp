// The screen layer's own pieces: code page 437 glyphs and the parsing of terminal input.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/screen/screen.h"
#include "platform/screen/screen_ncurses_keys.h"

// Spot checks at the edges of the table and at the glyphs boxes and shading are drawn with. Byte
// 0x00 becomes a blank, so a zero cell yields a printable character and not a NUL.
TEST(ScreenGlyphs, CodePage437MapsToUnicode) {
  struct Case {
    uint8_t ch;
    uint32_t cp;
  };
  const Case cases[] = {{0x00, 0x20},   {'A', 'A'},     {0x19, 0x2193}, {0x7F, 0x2302},
                        {0x80, 0x00C7}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551},
                        {0xC4, 0x2500}, {0xC9, 0x2554}, {0xD9, 0x2518}, {0xDA, 0x250C},
                        {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0}};
  // The cast makes a failure print the byte as a number; a uint8_t would be streamed as a raw
  // character.
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.ch), c.cp) << int(c.ch);
  std::string s;
  // U+2500 lies above U+07FF and so takes three bytes: its bits split into 0010, 010100 and
  // 000000, which under the UTF-8 lead and continuation marks give E2, 94 and 80.
  AppendUtf8(s, 0x2500);
  EXPECT_EQ(s, "\xE2\x94\x80");
}

namespace {

// The span only borrows the string's bytes. Passing a temporary, as the substr() call below does,
// works because the temporary lives until the whole expression has been evaluated; a span kept in
// a variable would dangle.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

InputEvent K(int16_t key, int16_t shift = 0, uint16_t ch = 0) {
  return InputEvent{.kind = InputKind::kKey, .key = key, .shift = shift, .ch = ch};
}
InputEvent Click(int16_t row, int16_t col, int16_t shift = 0) {
  return InputEvent{.kind = InputKind::kMouseDown, .shift = shift, .row = row, .col = col};
}
InputEvent Wheel(InputKind kind, int16_t row, int16_t col) {
  return InputEvent{.kind = kind, .row = row, .col = col};
}
InputEvent Nothing() {
  return InputEvent{};
}

// Makes the bytes readable in a failure message, as raw escape sequences would act on the terminal
// that prints it.
std::string Show(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 27) {
      out += "ESC ";
    } else if (c < 32 || c >= 127) {
      out += "\\x" + std::to_string(c) + " ";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Compares each field on its own so that a failure names the one that differs. These are EXPECTs,
// so the table loops go on to their next case.
void ExpectEvent(const InputEvent& got, const InputEvent& want, const std::string& what) {
  EXPECT_EQ(got.kind, want.kind) << what;
  EXPECT_EQ(got.key, want.key) << what;
  EXPECT_EQ(got.shift, want.shift) << what;
  EXPECT_EQ(got.ch, want.ch) << what;
  EXPECT_EQ(got.row, want.row) << what;
  EXPECT_EQ(got.col, want.col) << what;
}

constexpr int16_t kS = keys::kShiftMask, kC = keys::kCtrlMask, kA = keys::kAltMask;
// Relies on the function key codes being consecutive: kF(12) is kF1 + 11. The sum is an int, hence
// the cast back to the width of a key.
constexpr int16_t kF(int n) {
  return static_cast<int16_t>(keys::kF1 + n - 1);
}

}  // namespace

TEST(ScreenKeys, TheSequencesTerminalsSendAreReadWholeAsTheirKeys) {
  struct Case {
    const char* terminal;
    std::string bytes;
    InputEvent event;
  };
  const Case cases[] = {
      // xterm, cursor keys in normal and in application mode, with xterm's modifiers.
      {"xterm", "\x1b[A", K(keys::kUp)},
      {"xterm", "\x1b[B", K(keys::kDown)},
      {"xterm", "\x1b[C", K(keys::kRight)},
      {"xterm", "\x1b[D", K(keys::kLeft)},
      {"xterm", "\x1bOA", K(keys::kUp)},
      {"xterm", "\x1bOD", K(keys::kLeft)},
      {"xterm", "\x1b[H", K(keys::kHome)},
      {"xterm", "\x1b[F", K(keys::kEnd)},
      {"xterm", "\x1bOH", K(keys::kHome)},
      {"xterm", "\x1bOF", K(keys::kEnd)},
      {"xterm", "\x1b[1;2A", K(keys::kUp, kS)},
      {"xterm", "\x1b[1;5A", K(keys::kUp, kC)},
      {"xterm", "\x1b[1;3B", K(keys::kDown, kA)},
      {"xterm", "\x1b[1;6D", K(keys::kLeft, kS | kC)},
      {"xterm", "\x1b[1;8C", K(keys::kRight, kS | kA | kC)},
      {"xterm", "\x1b[1;9A", K(keys::kUp, kA)},  // Meta
      {"xterm", "\x1b[1;5H", K(keys::kHome, kC)},
      {"xterm", "\x1b[1;2F", K(keys::kEnd, kS)},
      {"xterm", "\x1b[2~", K(keys::kInsert)},
      {"xterm", "\x1b[3~", K(keys::kDelete)},
      {"xterm", "\x1b[3;3~", K(keys::kDelete, kA)},
      {"xterm", "\x1b[5~", K(keys::kPageUp)},
      {"xterm", "\x1b[6~", K(keys::kPageDown)},
      {"xterm", "\x1b[5;5~", K(keys::kPageUp, kC)},
      {"xterm", "\x1b[6;2~", K(keys::kPageDown, kS)},
      {"xterm", "\x1bOP", K(kF(1))},
      {"xterm", "\x1bOQ", K(kF(2))},
      {"xterm", "\x1bOR", K(kF(3))},
      {"xterm", "\x1bOS", K(kF(4))},
      {"xterm", "\x1b[1;2P", K(kF(1), kS)},
      {"xterm", "\x1b[1;5S", K(kF(4), kC)},
      {"xterm", "\x1b[15~", K(kF(5))},
      {"xterm", "\x1b[17~", K(kF(6))},
      {"xterm", "\x1b[18~", K(kF(7))},
      {"xterm", "\x1b[19~", K(kF(8))},
      {"xterm", "\x1b[20~", K(kF(9))},
      {"xterm", "\x1b[21~", K(kF(10))},
      {"xterm", "\x1b[23~", K(kF(11))},
      {"xterm", "\x1b[24~", K(kF(12))},
      {"xterm", "\x1b[15;2~", K(kF(5), kS)},
      {"xterm", "\x1b[24;5~", K(kF(12), kC)},
      {"xterm", "\x1b[Z", K(keys::kTab, kS)},
      {"xterm", "\x1bOM", K(keys::kReturn, 0, '\r')},  // the keypad's Enter
      {"xterm", "\x1bOq", K('1', 0, '1')},             // the keypad's 1
      {"old xterm", "\x1bO2P", K(kF(1), kS)},
      // tmux and screen: application cursor keys, Home and End as vt220 codes, xterm's
      // modifiers; Alt as an ESC before the key.
      {"tmux", "\x1bOB", K(keys::kDown)},
      {"tmux", "\x1b[1~", K(keys::kHome)},
      {"tmux", "\x1b[4~", K(keys::kEnd)},
      {"tmux", "\x1b[1;5A", K(keys::kUp, kC)},
      {"tmux", "\x1b[1;5B", K(keys::kDown, kC)},
      {"tmux", "\x1b[1;2C", K(keys::kRight, kS)},
      {"tmux", "\x1b[5;3~", K(keys::kPageUp, kA)},
      {"tmux", "\x1b[1;2P", K(kF(1), kS)},
      {"tmux", "\x1b\x1b[A", K(keys::kUp, kA)},
      {"tmux", "\x1b\x1bOB", K(keys::kDown, kA)},
      // The Linux console.
      {"linux", "\x1b[[A", K(kF(1))},
      {"linux", "\x1b[[B", K(kF(2))},
      {"linux", "\x1b[[C", K(kF(3))},
      {"linux", "\x1b[[D", K(kF(4))},
      {"linux", "\x1b[[E", K(kF(5))},
      {"linux", "\x1b[17~", K(kF(6))},
      {"linux", "\x1b[25~", K(kF(3), kS)},
      {"linux", "\x1b[26~", K(kF(4), kS)},
      {"linux", "\x1b[28~", K(kF(5), kS)},
      {"linux", "\x1b[34~", K(kF(10), kS)},
      {"linux", "\x1b[1~", K(keys::kHome)},
      {"linux", "\x1b[4~", K(keys::kEnd)},
      {"linux", "\x1b[A", K(keys::kUp)},
      // rxvt: its own Home, End, F1 to F4 and modifier letters.
      {"rxvt", "\x1b[7~", K(keys::kHome)},
      {"rxvt", "\x1b[8~", K(keys::kEnd)},
      {"rxvt", "\x1b[11~", K(kF(1))},
      {"rxvt", "\x1b[12~", K(kF(2))},
      {"rxvt", "\x1b[13~", K(kF(3))},
      {"rxvt", "\x1b[14~", K(kF(4))},
      {"rxvt", "\x1b[a", K(keys::kUp, kS)},
      {"rxvt", "\x1b[b", K(keys::kDown, kS)},
      {"rxvt", "\x1b[c", K(keys::kRight, kS)},
      {"rxvt", "\x1b[d", K(keys::kLeft, kS)},
      {"rxvt", "\x1bOa", K(keys::kUp, kC)},
      {"rxvt", "\x1bOd", K(keys::kLeft, kC)},
      {"rxvt", "\x1b[5^", K(keys::kPageUp, kC)},
      {"rxvt", "\x1b[6$", K(keys::kPageDown, kS)},
      {"rxvt", "\x1b[2$", K(keys::kInsert, kS)},
      {"rxvt", "\x1b[7@", K(keys::kHome, kS | kC)},
      {"rxvt", "\x1b[11^", K(kF(1), kC)},
      {"rxvt", "\x1b[23$", K(kF(11), kS)},
      {"rxvt", "\x1b[Z", K(keys::kTab, kS)},
      {"rxvt", "\x1b\x1b[A", K(keys::kUp, kA)},
      {"rxvt", "\x1b\x1bOa", K(keys::kUp, kA | kC)},
      // Mouse reports: X10 (each byte 32 more, positions from 1) and SGR; only a press of
      // the left button is an event.
      {"x10", "\x1b[M !!", Click(0, 0)},
      {"x10", "\x1b[M 8&", Click(5, 23)},
      {"x10", "\x1b[M$!!", Click(0, 0, kS)},
      {"x10", "\x1b[M0!!", Click(0, 0, kC)},
      {"x10", "\x1b[M \xff\xff", Click(222, 222)},
      {"x10", "\x1b[M#!!", Nothing()},  // release
      {"x10", "\x1b[M!!!", Nothing()},  // middle button
      {"x10", "\x1b[M@!!", Nothing()},  // a move with the button held
      {"x10", "\x1b[M`!!", Wheel(InputKind::kWheelUp, 0, 0)},
      {"x10", "\x1b[Ma+&", Wheel(InputKind::kWheelDown, 5, 10)},
      {"x10", "\x1b[Mb!!", Nothing()},  // the wheel sideways
      {"x10", "\x1b[Mc!!", Nothing()},
      {"sgr", "\x1b[<0;60;8M", Click(7, 59)},
      {"sgr", "\x1b[<0;60;8m", Nothing()},  // release
      {"sgr", "\x1b[<4;1;1M", Click(0, 0, kS)},
      {"sgr", "\x1b[<16;3;2M", Click(1, 2, kC)},
      {"sgr", "\x1b[<0;300;100M", Click(99, 299)},
      {"sgr", "\x1b[<2;5;5M", Nothing()},
      {"sgr", "\x1b[<32;5;5M", Nothing()},
      {"sgr", "\x1b[<64;5;5M", Wheel(InputKind::kWheelUp, 4, 4)},
      {"sgr", "\x1b[<65;80;25M", Wheel(InputKind::kWheelDown, 24, 79)},
      {"sgr", "\x1b[<69;80;25M", Wheel(InputKind::kWheelDown, 24, 79)},  // with Shift
      {"sgr", "\x1b[<65;80;25m", Nothing()},
      {"sgr", "\x1b[<66;5;5M", Nothing()},
      {"sgr", "\x1b[<96;5;5M", Nothing()},  // a move with the wheel's bit
      // Unknown sequences are dropped whole.
      {"unknown", "\x1b[1;5E", Nothing()},
      {"unknown", "\x1b[G", Nothing()},
      {"unknown", "\x1b[I", Nothing()},  // focus in
      {"unknown", "\x1b[O", Nothing()},  // focus out
      {"unknown", "\x1b[99~", Nothing()},
      {"unknown", "\x1b[200~", Nothing()},
      {"unknown", "\x1b[97;5u", Nothing()},
      {"unknown", "\x1b[?1;2c", Nothing()},
      {"unknown", "\x1b[>0;95;0c", Nothing()},
      {"unknown", "\x1b[1;2;3A", Nothing()},
      {"unknown", "\x1b[1 q", Nothing()},
      {"unknown", "\x1bOE", Nothing()},
      {"unknown", "\x1bO5z", Nothing()},
      {"unknown", "\x1b[<0;1M", Nothing()},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.terminal) + ": " + Show(c.bytes);
    for (bool settled : {false, true}) {
      ParsedInput parsed = ParseTerminalInput(Bytes(c.bytes), settled);
      EXPECT_EQ(parsed.length, c.bytes.size()) << what;
      ExpectEvent(parsed.event, c.event, what);
    }
    // Every part of it, as it arrives, waits for the rest.
    for (size_t n = 1; n < c.bytes.size(); ++n)
      EXPECT_EQ(ParseTerminalInput(Bytes(c.bytes.substr(0, n)), false).length, 0u)
          << what << " cut at " << n;
  }
}

// Covers input whose meaning hangs on what follows it. The length may be smaller than the number
// of bytes given; what lies beyond it is left for the next parse.
TEST(ScreenKeys, EscAloneAltKeysAndSequencesCutShort) {
  struct Case {
    std::string bytes;
    bool settled;
    size_t length;  // 0: waits for more
    InputEvent event;
  };
  // Where the character after the ESC is a hex digit the literal is split, because a hex escape
  // takes in as many digits as follow. Ctrl with a letter arrives as the letter's place in the
  // alphabet, so 3 is Ctrl+C. The zero byte is built by count, since a std::string made from a
  // literal would stop at it and be empty.
  const Case cases[] = {
      // ESC alone waits; once nothing more came it is Esc.
      {"\x1b", false, 0, Nothing()},
      {"\x1b", true, 1, K(keys::kEscape, 0, 27)},
      // Alt with a key: ESC, then the key.
      {"\x1b"
       "b",
       false, 2, K('B', kA, 'b')},
      {"\x1b"
       "B",
       false, 2, K('B', kS | kA, 'B')},
      {"\x1b"
       "1",
       false, 2, K('1', kA, '1')},
      {"\x1b\t", false, 2, K(keys::kTab, kA)},
      {"\x1b"
       "b"
       "c",
       false, 2, K('B', kA, 'b')},
      {"\x1b\x80", false, 2, Nothing()},
      // ESC and "[" or "O" wait for a sequence; alone they are Alt with that key.
      {"\x1b[", false, 0, Nothing()},
      {"\x1b[", true, 2, K('[', kA, '[')},
      {"\x1bO", true, 2, K('O', kS | kA, 'O')},
      {"\x1b[\t", false, 2, K('[', kA, '[')},
      {"\x1bO\x1b", false, 2, K('O', kS | kA, 'O')},
      // Two ESCs: Esc, and the second starts anew, unless a sequence follows.
      {"\x1b\x1b", false, 0, Nothing()},
      {"\x1b\x1b", true, 1, K(keys::kEscape, 0, 27)},
      {"\x1b\x1b"
       "a",
       false, 1, K(keys::kEscape, 0, 27)},
      {"\x1b\x1b[", true, 1, K(keys::kEscape, 0, 27)},
      // A sequence cut short is dropped, all of it, once nothing more came or a byte that
      // no sequence holds follows; what follows stays.
      {"\x1b[1;5", true, 5, Nothing()},
      {"\x1b[1;5\x1b[B", false, 5, Nothing()},
      {"\x1b[M !", true, 5, Nothing()},
      {"\x1b[[", true, 3, Nothing()},
      {"\x1bO5", true, 3, Nothing()},
      {"\x1b[<0;1;1", true, 8, Nothing()},
      // A whole sequence takes its own bytes only.
      {"\x1b[Ax", false, 3, K(keys::kUp)},
      {"\x1b[M !!\x1b[A", false, 6, Click(0, 0)},
      // Plain bytes.
      {"\t", false, 1, K(keys::kTab)},
      {"\r", false, 1, K(keys::kReturn, 0, '\r')},
      {"\n", false, 1, K(keys::kReturn, 0, '\r')},
      {"\x7f", false, 1, K(keys::kBack, 0, 8)},
      {"\x08", false, 1, K(keys::kBack, 0, 8)},
      {"a", false, 1, K('A', 0, 'a')},
      {"B", false, 1, K('B', kS, 'B')},
      {" ", false, 1, K(keys::kSpace, 0, ' ')},
      {"7", false, 1, K('7', 0, '7')},
      {"(", false, 1, K('(', 0, '(')},
      {"\x03", false, 1, K('C', kC)},
      {std::string(1, '\0'), false, 1, Nothing()},
      {"\x80", false, 1, Nothing()},
      {"\xc3", false, 1, Nothing()},
  };
  for (const Case& c : cases) {
    std::string what = Show(c.bytes) + (c.settled ? " (settled)" : "");
    ParsedInput parsed = ParseTerminalInput(Bytes(c.bytes), c.settled);
    // A wait also has to come with an empty event: its bytes stay in the input, so a key reported
    // now would be reported again later.
    EXPECT_EQ(parsed.length, c.length) << what;
    ExpectEvent(parsed.event, c.event, what);
  }
}

TEST(ScreenKeys, ControlStringsFromTheTerminalAreDroppedWhole) {
  // Answers to queries and other strings: OSC, DCS, APC, PM and SOS, ended by BEL or ST
  // (ESC "\"), CAN or SUB; whatever follows them stays.
  const std::string strings[] = {
      "\x1b]11;rgb:ffff/ffff/ffff\x1b\\",
      "\x1b]11;rgb:0000/0000/0000\x07",
      "\x1b]0;pwn\x07",
      "\x1bP1$r0m\x1b\\",
      "\x1bP>|tmux 3.3a\x1b\\",
      "\x1b_Gabc\x1b\\",
      "\x1b_Gi=1;OK\x07",
      "\x1b^private\x1b\\",
      "\x1bXstart of string\x1b\\",
      "\x1b]52;c;YWJj\x18",
      "\x1b]52;c;YWJj\x1a",
  };
  for (const std::string& s : strings) {
    for (const char* after : {"", "a", "\x1b[A"}) {
      const std::string bytes = s + after;
      SCOPED_TRACE(Show(bytes));
      for (bool settled : {false, true}) {
        ParsedInput parsed = ParseTerminalInput(Bytes(bytes), settled);
        EXPECT_EQ(parsed.length, s.size());
        ExpectEvent(parsed.event, Nothing(), "string");
        EXPECT_FALSE(parsed.string.open);
      }
    }
    // As it arrives: the introducer alone waits; once a byte of the string came, what came
    // is taken and the string stays open for the rest.
    EXPECT_EQ(ParseTerminalInput(Bytes(s.substr(0, 2)), false).length, 0u);
    for (size_t n = 3; n < s.size(); ++n) {
      ParsedInput parsed = ParseTerminalInput(Bytes(s.substr(0, n)), false);
      EXPECT_EQ(parsed.length, n) << Show(s) << " cut at " << n;
      ExpectEvent(parsed.event, Nothing(), "cut");
      EXPECT_TRUE(parsed.string.open) << Show(s) << " cut at " << n;
      EXPECT_EQ(parsed.string.escape, s[n - 1] == '\x1b');
      // The rest of it, byte by byte, is dropped up to its end.
      ControlString string = parsed.string;
      for (size_t i = n; i < s.size(); ++i) {
        StringByte r = SkipStringByte(string, static_cast<uint8_t>(s[i]));
        EXPECT_EQ(r, i + 1 == s.size() ? StringByte::kEnded : StringByte::kDropped)
            << Show(s) << " byte " << i;
      }
      EXPECT_FALSE(string.open);
    }
  }
  // The introducers alone, once nothing more came, are Alt with their keys.
  struct Alone {
    const char* bytes;
    InputEvent event;
  };
  const Alone alone[] = {{"\x1b]", K(']', kA, ']')},
                         {"\x1bP", K('P', kS | kA, 'P')},
                         {"\x1b_", K('_', kA, '_')},
                         {"\x1b^", K('^', kA, '^')},
                         {"\x1bX", K('X', kS | kA, 'X')}};
  for (const Alone& a : alone) {
    ParsedInput parsed = ParseTerminalInput(Bytes(a.bytes), true);
    EXPECT_EQ(parsed.length, 2u) << Show(a.bytes);
    ExpectEvent(parsed.event, a.event, Show(a.bytes));
  }
  // An ESC inside a string that starts no ST ends the string; it starts anew.
  ParsedInput cut = ParseTerminalInput(Bytes("\x1b]11;rgb\x1b[A"), false);
  EXPECT_EQ(cut.length, 8u);
  EXPECT_FALSE(cut.string.open);
  ControlString open{.open = true, .escape = true, .length = 10};
  EXPECT_EQ(SkipStringByte(open, '['), StringByte::kEndedBefore);
  EXPECT_FALSE(open.open);
}

TEST(ScreenKeys, AControlStringEndsAtItsBound) {
  ParsedInput parsed = ParseTerminalInput(Bytes("\x1b]52;c;"), false);
  ASSERT_TRUE(parsed.string.open);
  ControlString string = parsed.string;
  size_t taken = parsed.length;
  while (string.open) {
    StringByte r = SkipStringByte(string, 'A');
    ++taken;
    if (r != StringByte::kDropped) {
      EXPECT_EQ(r, StringByte::kEnded);
    }
    ASSERT_LE(taken, kMaxControlString);
  }
  EXPECT_EQ(taken, kMaxControlString);
}

TEST(ScreenKeys, TheEscapeDelayComesFromEscdelay) {
  struct Case {
    const char* value;
    int ms;
  };
  const Case cases[] = {
      {nullptr, 100},       {"", 100},        {"0", 0},    {"25", 25},    {"250", 250},
      {"10000", 10000},     {"99999", 10000}, {"-5", 100}, {"12ms", 100}, {" 50", 100},
      {"4294967297", 10000}};
  for (const Case& c : cases)
    EXPECT_EQ(EscapeDelayMs(c.value), c.ms) << (c.value != nullptr ? c.value : "(unset)");
  EXPECT_EQ(kDefaultEscapeDelayMs, 100);
}
