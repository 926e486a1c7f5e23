#include "platform/screen/screen_ncurses_keys.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t kEsc = 27;
constexpr int kNoKey = 0;
constexpr int kMaxNumber = 9999;
constexpr size_t kMaxParams = 8;

InputEvent KeyEvent(int key, int shift = 0, uint16_t ch = 0) {
  return InputEvent{.kind = InputKind::kKey,
                    .key = static_cast<int16_t>(key),
                    .shift = static_cast<int16_t>(shift),
                    .ch = ch};
}

InputEvent WithShift(InputEvent e, int shift) {
  if (e.kind == InputKind::kKey) e.shift = static_cast<int16_t>(e.shift | shift);
  return e;
}

ParsedInput Take(size_t length, InputEvent event = InputEvent{}) {
  return ParsedInput{length, event, ControlString{}};
}

ParsedInput NeedMore() {
  return ParsedInput{};
}

bool IsFinal(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}
bool IsParameter(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediate(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool IsDigit(uint8_t b) {
  return b >= '0' && b <= '9';
}

// The shift bits of an xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
int ModifierShift(int parameter) {
  if (parameter < 2) return 0;
  int bits = (parameter - 1) & 15;
  int shift = 0;
  if ((bits & 1) != 0) shift |= keys::kShiftMask;
  if ((bits & (2 | 8)) != 0) shift |= keys::kAltMask;
  if ((bits & 4) != 0) shift |= keys::kCtrlMask;
  return shift;
}

// The numbers of a parameter string "n;n;n" (a sub-parameter after ":" is ignored); an empty
// number is 0.
struct Params {
  std::array<int, kMaxParams> value{};
  size_t count = 0;
  int At(size_t i, int absent) const { return i < count && value[i] != 0 ? value[i] : absent; }
};

Params ParseParams(std::span<const uint8_t> text) {
  Params p;
  if (text.empty()) return p;
  p.count = 1;
  bool sub = false;
  for (uint8_t b : text) {
    if (b == ';') {
      if (p.count < kMaxParams) ++p.count;
      sub = false;
    } else if (b == ':') {
      sub = true;
    } else if (IsDigit(b) && !sub) {
      int& v = p.value[p.count - 1];
      v = v >= kMaxNumber ? kMaxNumber : v * 10 + (b - '0');
    }
  }
  return p;
}

// The key of a letter that ends a cursor-key sequence (CSI or SS3): kNoKey for others.
int CursorLetterKey(uint8_t final) {
  switch (final) {
    case 'A':
      return keys::kUp;
    case 'B':
      return keys::kDown;
    case 'C':
      return keys::kRight;
    case 'D':
      return keys::kLeft;
    case 'H':
      return keys::kHome;
    case 'F':
      return keys::kEnd;
    case 'P':
      return keys::kF1;
    case 'Q':
      return keys::kF1 + 1;
    case 'R':
      return keys::kF1 + 2;
    case 'S':
      return keys::kF1 + 3;
    default:
      return kNoKey;
  }
}

// rxvt's Shift (CSI) or Ctrl (SS3) with a cursor key: the lower-case letters.
int RxvtArrowKey(uint8_t final) {
  switch (final) {
    case 'a':
      return keys::kUp;
    case 'b':
      return keys::kDown;
    case 'c':
      return keys::kRight;
    case 'd':
      return keys::kLeft;
    default:
      return kNoKey;
  }
}

// The key of "CSI n ~" (and rxvt's "CSI n ^", "CSI n $", "CSI n @"), with the Shift that the
// codes 25 to 34 carry: on the Linux console and in rxvt they are Shift+F3 to Shift+F10
// (Shift+F1 and Shift+F2 send the codes of F11 and F12).
struct TildeKey {
  int key = kNoKey;
  int shift = 0;
};

TildeKey TildeCodeKey(int code) {
  switch (code) {
    case 1:
    case 7:
      return {keys::kHome};
    case 2:
      return {keys::kInsert};
    case 3:
      return {keys::kDelete};
    case 4:
    case 8:
      return {keys::kEnd};
    case 5:
      return {keys::kPageUp};
    case 6:
      return {keys::kPageDown};
    default:
      break;
  }
  constexpr std::array<int, 12> kFunction = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (size_t i = 0; i < kFunction.size(); ++i)
    if (kFunction[i] == code) return {keys::kF1 + static_cast<int>(i)};
  constexpr std::array<int, 8> kShifted = {25, 26, 28, 29, 31, 32, 33, 34};
  for (size_t i = 0; i < kShifted.size(); ++i)
    if (kShifted[i] == code) return {keys::kF1 + 2 + static_cast<int>(i), keys::kShiftMask};
  return {};
}

// A mouse report's button byte (without X10's offset of 32) and 0-based position: a press of
// the left button, alone, becomes an event, and so does a step of the wheel (buttons 4 and 5,
// sent as presses); moves, the sideways wheel, other buttons and releases do not.
InputEvent MouseEvent(int button, int col, int row, bool press) {
  if (row < 0 || col < 0 || !press) return InputEvent{};
  if ((button & (32 | 64 | 128)) == 64 && (button & 3) < 2)
    return InputEvent{.kind = (button & 3) == 0 ? InputKind::kWheelUp : InputKind::kWheelDown,
                      .row = static_cast<int16_t>(row),
                      .col = static_cast<int16_t>(col)};
  if ((button & 3) != 0 || (button & (32 | 64 | 128)) != 0) return InputEvent{};
  int shift = 0;
  if ((button & 4) != 0) shift |= keys::kShiftMask;
  if ((button & 8) != 0) shift |= keys::kAltMask;
  if ((button & 16) != 0) shift |= keys::kCtrlMask;
  return InputEvent{.kind = InputKind::kMouseDown,
                    .shift = static_cast<int16_t>(shift),
                    .row = static_cast<int16_t>(row),
                    .col = static_cast<int16_t>(col)};
}

// The event of a complete CSI sequence: body holds its parameter and intermediate bytes.
InputEvent CsiEvent(std::span<const uint8_t> body, uint8_t final) {
  bool marked = !body.empty() && body[0] >= 0x3C;  // "<", "=", ">" or "?" first
  if (marked) {
    if (body[0] == '<' && (final == 'M' || final == 'm')) {
      Params p = ParseParams(body.subspan(1));
      if (p.count != 3) return InputEvent{};
      return MouseEvent(p.value[0], p.value[1] - 1, p.value[2] - 1, final == 'M');
    }
    return InputEvent{};
  }
  for (uint8_t b : body)
    if (!IsParameter(b)) return InputEvent{};  // intermediates: nothing a key sends
  Params p = ParseParams(body);
  int shift = ModifierShift(p.At(1, 1));
  if (int key = CursorLetterKey(final); key != kNoKey && p.count <= 2) return KeyEvent(key, shift);
  if (final == 'Z' && p.count <= 2) return KeyEvent(keys::kTab, shift | keys::kShiftMask);
  if (int key = RxvtArrowKey(final); key != kNoKey && p.count == 0)
    return KeyEvent(key, keys::kShiftMask);
  int rxvtShift = -1;
  switch (final) {
    case '~':
      rxvtShift = 0;
      break;
    case '$':
      rxvtShift = keys::kShiftMask;
      break;
    case '^':
      rxvtShift = keys::kCtrlMask;
      break;
    case '@':
      rxvtShift = keys::kCtrlMask | keys::kShiftMask;
      break;
    default:
      return InputEvent{};
  }
  if (p.count == 0 || p.count > 2 || (rxvtShift != 0 && p.count != 1)) return InputEvent{};
  TildeKey k = TildeCodeKey(p.value[0]);
  if (k.key == kNoKey) return InputEvent{};
  return KeyEvent(k.key, k.shift | shift | rxvtShift);
}

// ESC "[" at the start of bytes.
ParsedInput ParseCsi(std::span<const uint8_t> bytes, bool settled) {
  size_t n = bytes.size();
  if (n == 2) return settled ? Take(2, WithShift(ByteEvent('['), keys::kAltMask)) : NeedMore();
  if (bytes[2] == 'M') {  // an X10 mouse report: three bytes, each 32 more than its value
    if (n < 6) return settled ? Take(n) : NeedMore();
    if (bytes[3] < 32 || bytes[4] < 32 || bytes[5] < 32) return Take(6);
    return Take(6, MouseEvent(bytes[3] - 32, bytes[4] - 33, bytes[5] - 33, true));
  }
  if (bytes[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to ESC [ [ E
    if (n < 4) return settled ? Take(n) : NeedMore();
    uint8_t f = bytes[3];
    return Take(4, f >= 'A' && f <= 'E' ? KeyEvent(keys::kF1 + (f - 'A')) : InputEvent{});
  }
  for (size_t i = 2; i < n; ++i) {
    uint8_t b = bytes[i];
    // rxvt ends Shift+Insert and its kind with "$", which is an intermediate byte elsewhere.
    bool rxvtDollar = b == '$' && IsDigit(bytes[i - 1]) && bytes[2] < 0x3C;
    if (IsFinal(b) || rxvtDollar) return Take(i + 1, CsiEvent(bytes.subspan(2, i - 2), b));
    if (IsParameter(b) || IsIntermediate(b)) continue;
    // A byte that no sequence holds: what came before it is a sequence cut short.
    return i == 2 ? Take(2, WithShift(ByteEvent('['), keys::kAltMask)) : Take(i);
  }
  return settled ? Take(n) : NeedMore();
}

InputEvent Ss3Event(std::span<const uint8_t> body, uint8_t final) {
  for (uint8_t b : body)
    if (!IsDigit(b) && b != ';') return InputEvent{};
  Params p = ParseParams(body);
  int shift = p.count == 0 ? 0 : ModifierShift(p.value[p.count - 1]);
  if (int key = CursorLetterKey(final); key != kNoKey) return KeyEvent(key, shift);
  if (int key = RxvtArrowKey(final); key != kNoKey) return KeyEvent(key, shift | keys::kCtrlMask);
  if (final == 'M') return KeyEvent(keys::kReturn, shift, '\r');
  // The keypad in application mode: "*+,-./" and the digits.
  if (final >= 'j' && final <= 'y')
    return WithShift(ByteEvent(static_cast<uint8_t>(final - 'j' + '*')), shift);
  if (final == 'X') return WithShift(ByteEvent('='), shift);
  return InputEvent{};
}

// ESC "O" at the start of bytes.
ParsedInput ParseSs3(std::span<const uint8_t> bytes, bool settled) {
  size_t n = bytes.size();
  for (size_t i = 2; i < n; ++i) {
    uint8_t b = bytes[i];
    if (IsFinal(b)) return Take(i + 1, Ss3Event(bytes.subspan(2, i - 2), b));
    if (IsParameter(b)) continue;
    return i == 2 ? Take(2, WithShift(ByteEvent('O'), keys::kAltMask)) : Take(i);
  }
  if (n == 2) return settled ? Take(2, WithShift(ByteEvent('O'), keys::kAltMask)) : NeedMore();
  return settled ? Take(n) : NeedMore();
}

constexpr uint8_t kBel = 7;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;

// The second byte of a control string's introducer: OSC "]", DCS "P", APC "_", PM "^", SOS "X".
bool IsStringIntroducer(uint8_t b) {
  return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X';
}

// ESC and a string introducer at the start of bytes. Alone they are Alt with that key once
// nothing more came; otherwise the string is dropped through its terminator, or as far as it
// came, the rest of it to be dropped as it arrives.
ParsedInput ParseString(std::span<const uint8_t> bytes, bool settled) {
  size_t n = bytes.size();
  if (n == 2) return settled ? Take(2, WithShift(ByteEvent(bytes[1]), keys::kAltMask)) : NeedMore();
  ControlString string{.open = true, .escape = false, .length = 2};
  for (size_t i = 2; i < n; ++i) {
    StringByte r = SkipStringByte(string, bytes[i]);
    if (r == StringByte::kEnded) return Take(i + 1);
    if (r == StringByte::kEndedBefore) return Take(i - 1);
  }
  ParsedInput out = Take(n);
  out.string = string;
  return out;
}

}  // namespace

StringByte SkipStringByte(ControlString& string, uint8_t byte) {
  if (string.escape) {
    string = ControlString{};
    return byte == '\\' ? StringByte::kEnded : StringByte::kEndedBefore;
  }
  if (byte == kBel || byte == kCan || byte == kSub || ++string.length >= kMaxControlString) {
    string = ControlString{};
    return StringByte::kEnded;
  }
  if (byte == kEsc) string.escape = true;
  return StringByte::kDropped;
}

int EscapeDelayMs(const char* value) {
  if (value == nullptr || value[0] == '\0') return kDefaultEscapeDelayMs;
  int ms = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (!IsDigit(static_cast<uint8_t>(*p))) return kDefaultEscapeDelayMs;
    ms = std::min(10000, ms * 10 + (*p - '0'));
  }
  return ms;
}

InputEvent ByteEvent(uint8_t c) {
  switch (c) {
    case '\t':
      return KeyEvent(keys::kTab);
    case '\r':
    case '\n':
      return KeyEvent(keys::kReturn, 0, '\r');
    case kEsc:
      return KeyEvent(keys::kEscape, 0, kEsc);
    case 127:
    case 8:
      return KeyEvent(keys::kBack, 0, 8);
    default:
      break;
  }
  if (c >= 1 && c <= 26) return KeyEvent('A' + c - 1, keys::kCtrlMask);
  if (c >= 'a' && c <= 'z') return KeyEvent(c - 'a' + 'A', 0, c);
  if (c >= 'A' && c <= 'Z') return KeyEvent(c, keys::kShiftMask, c);
  if (c >= 32 && c < 127) return KeyEvent(c, 0, c);
  return InputEvent{};
}

ParsedInput ParseTerminalInput(std::span<const uint8_t> bytes, bool settled) {
  if (bytes.empty()) return NeedMore();
  if (bytes[0] != kEsc) return Take(1, ByteEvent(bytes[0]));
  if (bytes.size() == 1) return settled ? Take(1, ByteEvent(kEsc)) : NeedMore();
  uint8_t next = bytes[1];
  if (next == '[') return ParseCsi(bytes, settled);
  if (next == 'O') return ParseSs3(bytes, settled);
  if (IsStringIntroducer(next)) return ParseString(bytes, settled);
  if (next == kEsc) {
    // ESC before a whole sequence is Alt with its key (rxvt's Alt+cursor keys); otherwise the
    // first ESC is Esc and the second starts anew.
    if (bytes.size() == 2) return settled ? Take(1, ByteEvent(kEsc)) : NeedMore();
    if (bytes[2] != '[' && bytes[2] != 'O') return Take(1, ByteEvent(kEsc));
    ParsedInput inner = ParseTerminalInput(bytes.subspan(1), settled);
    if (inner.length == 0) return NeedMore();
    if (inner.length <= 2) return Take(1, ByteEvent(kEsc));
    return Take(inner.length + 1, WithShift(inner.event, keys::kAltMask));
  }
  return Take(2, WithShift(ByteEvent(next), keys::kAltMask));
}
