#include "platform/screen/screen_ncurses_keys.h"

#include <curses.h>

namespace {

InputEvent KeyEvent(int16_t key, int16_t shift = 0, uint16_t ch = 0) {
  return InputEvent{.kind = InputKind::kKey, .key = key, .shift = shift, .ch = ch};
}

}  // namespace

InputEvent TranslateNcursesKey(int c, const NcursesKeyCodes& codes) {
  if (c == codes.altDown && c != -1) return KeyEvent(keys::kDown, keys::kAltMask);
  if (c == codes.altUp && c != -1) return KeyEvent(keys::kUp, keys::kAltMask);
  switch (c) {
    case '\t':
      return KeyEvent(keys::kTab);
    case KEY_BTAB:
      return KeyEvent(keys::kTab, keys::kShiftMask);
    case '\r':
    case '\n':
    case KEY_ENTER:
      return KeyEvent(keys::kReturn, 0, '\r');
    case 27:
      return KeyEvent(keys::kEscape, 0, 27);
    case KEY_BACKSPACE:
    case 127:
    case 8:
      return KeyEvent(keys::kBack, 0, 8);
    case KEY_UP:
      return KeyEvent(keys::kUp);
    case KEY_DOWN:
      return KeyEvent(keys::kDown);
    case KEY_LEFT:
      return KeyEvent(keys::kLeft);
    case KEY_RIGHT:
      return KeyEvent(keys::kRight);
    case KEY_HOME:
      return KeyEvent(keys::kHome);
    case KEY_END:
      return KeyEvent(keys::kEnd);
    case KEY_PPAGE:
      return KeyEvent(keys::kPageUp);
    case KEY_NPAGE:
      return KeyEvent(keys::kPageDown);
    case KEY_IC:
      return KeyEvent(keys::kInsert);
    case KEY_DC:
      return KeyEvent(keys::kDelete);
    case KEY_SR:
      return KeyEvent(keys::kUp, keys::kShiftMask);
    case KEY_SF:
      return KeyEvent(keys::kDown, keys::kShiftMask);
    default:
      break;
  }
  if (c >= KEY_F(1) && c <= KEY_F(12))
    return KeyEvent(static_cast<int16_t>(keys::kF1 + (c - KEY_F(1))));
  if (c >= KEY_F(13) && c <= KEY_F(24))  // Shift+F1 to Shift+F12 on most terminals
    return KeyEvent(static_cast<int16_t>(keys::kF1 + (c - KEY_F(13))), keys::kShiftMask);
  if (c >= 1 && c <= 26) return KeyEvent(static_cast<int16_t>('A' + c - 1), keys::kCtrlMask);
  if (c >= 'a' && c <= 'z')
    return KeyEvent(static_cast<int16_t>(c - 'a' + 'A'), 0, static_cast<uint16_t>(c));
  if (c >= 'A' && c <= 'Z')
    return KeyEvent(static_cast<int16_t>(c), keys::kShiftMask, static_cast<uint16_t>(c));
  if (c >= 32 && c < 127) return KeyEvent(static_cast<int16_t>(c), 0, static_cast<uint16_t>(c));
  return InputEvent{};
}

InputEvent WithAlt(InputEvent e) {
  if (e.kind == InputKind::kKey) {
    e.shift = static_cast<int16_t>(e.shift | keys::kAltMask);
  }
  return e;
}
