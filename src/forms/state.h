// The run-time records of the forms toolkit and its module state (internal to the toolkit).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "forms/form.h"
#include "platform/screen/screen.h"

class Screen;

struct ControlInst {
  ControlKind kind = ControlKind::kLabel;
  std::string name;
  int16_t parent = -1;  // index of the frame it sits in; -1: on the form
  int16_t top = 0;
  int16_t left = 0;
  int16_t height = 1;
  int16_t width = 1;
  int16_t fore = 0;
  int16_t back = 7;
  int16_t alignment = 0;
  int16_t border = 0;
  bool visible = true;
  bool enabled = true;
  bool cancel = false;
  bool hostText = false;  // caption and items are host text (design::kHostText)
  std::string caption;
  std::string tag;
  std::vector<std::string> items;
  int16_t listIndex = -1;
  int16_t value = 0;
  int16_t tabIndex = 0;
  int16_t style = 0;
  int32_t interval = 1000;
};

struct FormInst {
  const FormDef* def = nullptr;
  uint16_t generation = 0;
  bool visible = false;
  std::string name;
  std::string caption;
  std::string tag;
  int16_t top = 0;
  int16_t left = 0;
  int16_t height = 25;
  int16_t width = 80;
  int16_t fore = 0;
  int16_t back = 7;
  int16_t border = 0;
  bool enabled = true;
  bool unloading = false;  // its Unload event is running
  std::vector<ControlInst> controls;
  int16_t focus = -1;  // index of the focused control, -1: none
};

struct PendingEvent {
  EventKind kind;
  Ctl target;
};

// The click that closed an open list. A press at the same cell within kDoubleClickMs of the
// moment the toolkit waited for input again is that click's second half (a double click on an
// item), and is dropped; so is every further press of the same run.
struct ClosingClick {
  bool armed = false;
  bool stampPending = false;  // the time is taken when input is next waited for
  int16_t row = 0;
  int16_t col = 0;
  int64_t ms = 0;
};

struct FormsState {
  Screen* screen = nullptr;
  std::vector<std::unique_ptr<FormInst>> forms;  // slots; an empty slot is free
  std::vector<int16_t> zorder;                   // shown forms, bottom first
  std::vector<int16_t> modal;                    // forms shown modal, innermost last
  std::deque<PendingEvent> pending;
  Ctl openList;  // the drop-down list whose item list is open
  int16_t openHighlight = -1;
  int16_t openScroll = 0;
  ClosingClick closingClick;
  bool textMode = false;
  bool ending = false;
  bool endedTooSmall = false;  // Esc ended the program while the screen was too small
  bool checkFocus = false;
  uint16_t nextGeneration = 1;
  CellGrid frame;  // the screen as last composed
  CursorState cursor;
  // The event loop has drawn its first screen: until then a Refresh draws nothing, so that
  // the forms a program loads and fills before its loop starts appear in one drawing.
  bool presented = false;
  // Told of every Refresh of a valid control (the line mode shows progress with it).
  void (*refreshed)(Ctl ctl) = nullptr;
  void (*outOfMemory)() = nullptr;  // SetOutOfMemoryHandler
  bool inHandler = false;           // an event handler is running
};

FormsState& Forms();
void ResetFormsState();

// inHandler set for the life of the scope and cleared on every way out, also when the report
// of memory that ran out throws again.
struct InHandlerScope {
  InHandlerScope() { Forms().inHandler = true; }
  ~InHandlerScope() { Forms().inHandler = false; }
  InHandlerScope(const InHandlerScope&) = delete;
  InHandlerScope& operator=(const InHandlerScope&) = delete;
};

FormInst* FormPtr(Ctl ctl);
ControlInst* ControlPtr(Ctl ctl);
Ctl FormHandle(int16_t slot);
Ctl ControlHandle(int16_t slot, int16_t index);

// Runs the handler bound to the event of target, at once.
void RaiseEvent(EventKind kind, Ctl target, int16_t keyCode = 0, int16_t shift = 0);
// Raises KeyDown and answers the key code the handler left (0: the key is consumed).
int16_t RaiseKeyDown(Ctl target, int16_t keyCode, int16_t shift);
// Runs it later, from the event loop, as an event of its own.
void QueueEvent(EventKind kind, Ctl target);
// A control can take the focus: its kind takes focus and it, its frames and its form are
// visible and enabled.
bool CanFocus(const FormInst& form, int16_t index);
bool EffectivelyVisible(const FormInst& form, int16_t index);
bool EffectivelyEnabled(const FormInst& form, int16_t index);
// Gives the focus to a control of the form and raises its GotFocus (at once or queued).
void FocusControl(int16_t slot, int16_t index, bool queued);
// Moves the focus off controls that can no longer take it, for every form.
void RepairFocus();
// Selects a list item as a user's choice does: ListIndex changes and Click is raised.
void ChooseListItem(Ctl list, int16_t index);
void CloseOpenList();
void OpenList(Ctl list);
void HandleKey(const InputEvent& event);
void HandleMouse(const InputEvent& event);
// A step of the mouse wheel: an open list scrolls by kWheelItems items.
void HandleWheel(const InputEvent& event);
// The controls that can take the focus, in tab order.
std::vector<int16_t> TabOrder(const FormInst& form);
// The control after (direction 1) or before (-1) from in tab order, wrapping; -1 when none.
int16_t NextInTabOrder(const FormInst& form, int16_t from, int direction);
// Runs the event loop until the modal form is hidden or unloaded.
void RunModalLoop(Ctl form);
// Draws the screen and hands input to HandleKey and HandleMouse until done(context) answers
// true, the program ends or the input ends; it runs no queued event and repairs no focus (the
// message box's loop: the handler that opened the box is still running). Returns true when
// done answered true.
bool RunInputLoopUntil(bool (*done)(const void* context), const void* context);
// Composes the screen and shows it, as the forms are now (the focus is not repaired first:
// a handler may be running).
void RenderNow();
