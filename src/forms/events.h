// The event loop, focus and keyboard of the forms toolkit.
//
// Events reach handlers one at a time, and each handler runs to its end before the next
// event is taken. Load runs when a form is first referenced, Unload when it is unloaded;
// Paint after a form is shown and whenever the screen was redrawn as a whole (a resize);
// GotFocus when a control receives the focus; KeyDown for every key that reaches the focused
// control (Tab and Shift+Tab excepted), before the toolkit acts on it; Click when a list's
// selection is chosen (by the user or by setting ListIndex), a check box toggles or a button
// is pressed.
//
// Keys: Tab and Shift+Tab move the focus in tab order, skipping hidden and disabled controls
// (and controls inside a hidden or disabled frame). A closed list changes its selection with
// Up, Down, Home, End, PgUp, PgDn and a typed first letter; Alt+Down or F4 opens it, and in
// the open list Up, Down, Home, End, PgUp and PgDn move, Enter picks, Esc closes without
// change. Space toggles a check box. Enter or Space presses the focused button; Esc presses
// the cancel button. Alt and an access letter focuses that control (a label's or frame's
// letter focuses the next control that can take the focus), presses that button or focuses and
// toggles that check box. The mouse focuses, opens lists and picks items, toggles check boxes
// and presses buttons; while a list is open every click is the list's: inside its box a click
// picks an item, scrolls (the scroll bar's arrows by one item, its track by a page) or does
// nothing (the border), and outside it only closes the list. A press at the same cell within
// kDoubleClickMs after the click that closed a list (counted from when the toolkit was ready
// for input again) is the second half of a double click on the list, and is dropped, as is
// every further press of that run. The wheel scrolls an open list by kWheelItems items a step.
// Alt or Ctrl with a movement key does nothing in a list, open or closed, except that Alt+Down
// opens a list and Alt+Up or Alt+Down closes it; Shift leaves the key as it is.
#pragma once

#include <cstdint>

#include "forms/form.h"

inline constexpr int kDoubleClickMs = 400;
inline constexpr int kWheelItems = 3;

enum class LoopEnd : uint8_t {
  kNoForms,      // the last form was unloaded
  kEnded,        // EndForms was called
  kInputClosed,  // the screen has no more input
  kIdle,         // PumpEvents: everything waiting was handled, forms are still loaded
};

// Runs until no form is left, EndForms is called or the input closes.
LoopEnd RunEventLoop();
// Handles what is already waiting (events and input) without waiting, and draws the screen.
LoopEnd PumpEvents();
// What runs when memory runs out (std::bad_alloc) inside an event handler: the outermost
// handler that was running is left, then this runs in its place (a nested handler's failure
// goes through to it). Without one, the exception goes on to the caller.
void SetOutOfMemoryHandler(void (*handler)());
// Ends the forms display of the program: every form is removed without its Unload event and
// every running event loop returns as soon as the handler that called this returns.
void EndForms();
bool FormsEnding();

// Gives the focus to a control (raising its GotFocus); it must be visible, enabled and able
// to take the focus.
[[nodiscard]] FormsError SetFocus(Ctl ctl);
// The control that has the focus on the active form; an invalid handle when none.
Ctl FocusedControl();
// The form that receives the keyboard: a modal form, else the top-most shown form that has a
// control able to take the focus, else the top-most shown form.
Ctl ActiveForm();
