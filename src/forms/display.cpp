/*
 * Keeps the link between the toolkit and its screen: which one is attached, how large it counts
 * as, and whether it shows forms or plain text. The state lives in Forms(), where textMode records
 * the current display, and most functions tolerate a null screen. Printing switches to text mode
 * by itself; returning to the forms takes an explicit call.
 */
#include "forms/display.h"

#include <algorithm>
#include <string>

#include "forms/events.h"
#include "forms/kit.h"
#include "forms/msgbox_internal.h"
#include "forms/palette.h"
#include "forms/state.h"
#include "platform/machine/services.h"
#include "platform/screen/screen.h"

void AttachScreen(Screen* screen) {
  Forms().screen = screen;
  Forms().textMode = false;
  // Needs the new screen already stored, since it reads it from Forms().
  SyncMonochrome();
}

void SyncMonochrome() {
  Screen* s = Forms().screen;
  // Works one way: a colour screen attached later does not set the machine back to colour.
  if (s != nullptr && s->Monochrome() && !MachineMonochrome()) MachineSetMonochromeDisplay();
}

Screen* AttachedScreen() {
  return Forms().screen;
}

int ScreenHeight() {
  Screen* s = Forms().screen;
  // A 20-row screen reports 24, a 50-row screen 50, and no screen 24.
  return s != nullptr ? std::max(kLayoutRows, s->Rows()) : kLayoutRows;
}

int ScreenWidth() {
  Screen* s = Forms().screen;
  return s != nullptr ? std::max(kLayoutCols, s->Cols()) : kLayoutCols;
}

bool ScreenTooSmall() {
  Screen* s = Forms().screen;
  return s != nullptr && (s->Rows() < kLayoutRows || s->Cols() < kLayoutCols);
}

void TooSmallScreenKey(const InputEvent& e) {
  if (e.kind != InputKind::kKey || e.key != keys::kEscape) return;
  EndForms();
  // Lets main tell this ending from a normal one and exit with kExitNoScreen.
  Forms().endedTooSmall = true;
}

bool EndedOnTooSmallScreen() {
  return Forms().endedTooSmall;
}

bool ScreenIsMonochrome() {
  SyncMonochrome();
  return MachineMonochrome();
}

bool FullScreenAvailable() {
  Screen* s = Forms().screen;
  return s != nullptr && s->FullScreen();
}

void LeaveFormsDisplay() {
  FormsState& st = Forms();
  // The early return keeps EnterTextMode to one call per switch.
  if (st.textMode) return;
  st.textMode = true;
  if (st.screen != nullptr) st.screen->EnterTextMode();
}

void ReturnToFormsDisplay() {
  FormsState& st = Forms();
  if (!st.textMode) return;
  st.textMode = false;
  if (st.screen != nullptr) st.screen->LeaveTextMode();
}

bool InFormsDisplay() {
  return !Forms().textMode;
}

void ConsolePrint(std::string_view text) {
  Screen* s = Forms().screen;
  if (s == nullptr) return;
  LeaveFormsDisplay();  // console lines never land on top of the forms
  size_t start = 0;
  while (true) {
    size_t cr = text.find('\r', start);
    std::string line(
        text.substr(start, cr == std::string_view::npos ? std::string_view::npos : cr - start));
    s->PrintLine(line);
    if (cr == std::string_view::npos) break;
    start = cr + 1;
    // A line feed after the carriage return is skipped, so "a\r\nb" prints two lines. A text
    // ending in a carriage return prints an empty last line.
    if (start < text.size() && text[start] == '\n') ++start;
  }
}

void ResetForms() {
  // Screen and mode are read before ResetFormsState, because the last step still needs the old
  // mode.
  Screen* screen = Forms().screen;
  bool wasText = Forms().textMode;
  ResetFormsState();
  ResetPalette();
  ResetMsgBoxes();
  ResetKit();
  if (wasText && screen != nullptr) screen->LeaveTextMode();
}
