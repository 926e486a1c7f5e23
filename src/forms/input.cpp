// Keyboard and mouse handling of the forms (the message box has its own, in msgbox.cpp).
#include <algorithm>
#include <cctype>

#include "forms/draw.h"
#include "forms/events.h"
#include "forms/msgbox_internal.h"
#include "forms/state.h"
#include "platform/machine/machine.h"

namespace {

// Input reaches the simulated PC as well: the BIOS keyboard flags follow the Shift state of
// each key and click (a terminal does not say which Shift key: the left one), and the mouse
// driver's pointer follows each click.
void FeedMachine(const InputEvent& e) {
  MachineSetShiftKeys((e.shift & keys::kShiftMask) != 0, false);
  if (e.kind == InputKind::kMouseDown) MachineMouseTrack(e.col + 1, e.row + 1);
}

bool Alt(const InputEvent& e) {
  return (e.shift & keys::kAltMask) != 0;
}
bool Ctrl(const InputEvent& e) {
  return (e.shift & keys::kCtrlMask) != 0;
}

// At least 1 even for a stale handle, so that paging moves the highlight and the scroll arithmetic
// keeps a shown row.
int PopupRows(Ctl list) {
  FormInst* f = FormPtr(list);
  if (f == nullptr) return 1;
  int rows = 1;
  PopupRect(*f, list.index, &rows);
  return std::max(rows, 1);
}

// Takes a position outside the list and clamps it, so callers can pass h - 1 or h + rows
// unchecked. The view then scrolls just far enough: with 20 items, 8 rows and scroll 0, moving to
// 10 sets the scroll to 10 - 8 + 1 = 3.
void MoveHighlight(int to) {
  FormsState& st = Forms();
  ControlInst* c = ControlPtr(st.openList);
  if (c == nullptr || c->items.empty()) return;
  int n = static_cast<int>(c->items.size());
  to = std::clamp(to, 0, n - 1);
  int rows = PopupRows(st.openList);
  st.openHighlight = static_cast<int16_t>(to);
  if (to < st.openScroll) st.openScroll = static_cast<int16_t>(to);
  if (to >= st.openScroll + rows) st.openScroll = static_cast<int16_t>(to - rows + 1);
}

// The next item after from (wrapping) whose text starts with ch; -1 when none.
int FindByLetter(const ControlInst& c, int from, uint16_t ch) {
  int n = static_cast<int>(c.items.size());
  int want = std::toupper(ch);
  // Running k up to n tries from itself last, so a repeated letter cycles through its items and a
  // single match finds itself again. With 5 items and from 3 the order is 4, 0, 1, 2, 3; from -1
  // it begins at 0.
  for (int k = 1; k <= n; ++k) {
    int i = ((from < 0 ? -1 : from) + k) % n;
    const std::string& text = c.items[static_cast<size_t>(i)];
    if (!text.empty() && std::toupper(static_cast<unsigned char>(text[0])) == want) return i;
  }
  return -1;
}

bool Printable(const InputEvent& e) {
  // Space is excluded and does not search a list. The upper bound keeps ch within the values
  // toupper accepts.
  return e.ch > 32 && e.ch < 256 && !Alt(e) && !Ctrl(e);
}

void OpenListKey(const InputEvent& e) {
  FormsState& st = Forms();
  Ctl list = st.openList;
  ControlInst* c = ControlPtr(list);
  if (c == nullptr) {
    CloseOpenList();
    return;
  }
  int h = st.openHighlight;
  int rows = PopupRows(list);
  // Alt+Up and Alt+Down close the list; otherwise Alt or Ctrl with a movement key does
  // nothing, as on a closed list.
  const bool modified = Alt(e) || Ctrl(e);
  switch (e.key) {
    case keys::kUp:
    case keys::kDown:
      if (Alt(e))
        CloseOpenList();
      else if (!modified)
        MoveHighlight(e.key == keys::kUp ? h - 1 : h + 1);
      return;
    case keys::kHome:
      if (!modified) MoveHighlight(0);
      return;
    case keys::kEnd:
      if (!modified) MoveHighlight(static_cast<int>(c->items.size()) - 1);
      return;
    case keys::kPageUp:
      if (!modified) MoveHighlight(h - rows);
      return;
    case keys::kPageDown:
      if (!modified) MoveHighlight(h + rows);
      return;
    case keys::kReturn:
      CloseOpenList();
      ChooseListItem(list, static_cast<int16_t>(h));
      return;
    case keys::kEscape:
    case keys::kTab:
    case keys::kF4:
      CloseOpenList();
      return;
    default:
      break;
  }
  if (Printable(e)) {
    int found = FindByLetter(*c, h, e.ch);
    if (found >= 0) MoveHighlight(found);
  }
}

// The key is the one the KeyDown handler left, while e still describes the key really typed.
void ClosedListKey(Ctl list, const InputEvent& e, int16_t key) {
  ControlInst* c = ControlPtr(list);
  if (c == nullptr) return;
  // Must come before the test below, which drops keys with Alt held and would drop Alt+Down too.
  if ((key == keys::kDown && Alt(e)) || key == keys::kF4) {
    OpenList(list);
    return;
  }
  // Alt or Ctrl with a movement key does nothing in a list, closed or open.
  if (Alt(e) || Ctrl(e) || c->items.empty()) return;
  int n = static_cast<int>(c->items.size());
  int cur = c->listIndex;
  int target = -1;
  switch (key) {
    case keys::kUp:
      // With nothing selected (-1), Up, Down, PgUp and PgDn all pick the first item.
      target = cur < 0 ? 0 : cur - 1;
      break;
    case keys::kDown:
      target = cur < 0 ? 0 : cur + 1;
      break;
    case keys::kHome:
      target = 0;
      break;
    case keys::kEnd:
      target = n - 1;
      break;
    case keys::kPageUp:
      target = cur < 0 ? 0 : cur - kDropRows;
      break;
    case keys::kPageDown:
      target = cur < 0 ? 0 : cur + kDropRows;
      break;
    default:
      // A letter searches only if the handler left the key alone, because e.ch belongs to the
      // original key.
      if (Printable(e) && key == e.key) target = FindByLetter(*c, cur, e.ch);
      if (target < 0) return;
      break;
  }
  target = std::clamp(target, 0, n - 1);
  // At an end of the list the clamped target equals the selection, so no Click is raised: Up on
  // item 0 gives -1, clamped to 0.
  if (target != cur) ChooseListItem(list, static_cast<int16_t>(target));
}

void Toggle(Ctl box) {
  ControlInst* c = ControlPtr(box);
  if (c == nullptr) return;
  // The value changes before the event, so the Click handler reads the new state.
  c->value = c->value != 0 ? 0 : 1;
  RaiseEvent(EventKind::kClick, box);
}

// Alt and a letter: the control whose caption has that access key. A label's or frame's key
// focuses the control after it; a button's presses it and a check box's toggles it, as a click
// does. True when one was found.
bool AccessKey(Ctl form, int16_t key) {
  FormInst* f = FormPtr(form);
  if (f == nullptr) return false;
  for (size_t i = 0; i < f->controls.size(); ++i) {
    auto index = static_cast<int16_t>(i);
    const ControlInst& c = f->controls[i];
    // Hidden and disabled controls are passed over, so a later control with the same letter can
    // answer. Among usable ones the first in table order wins.
    if (!EffectivelyVisible(*f, index) || !EffectivelyEnabled(*f, index)) continue;
    if (AccessKeyOf(c.caption) != key) continue;
    switch (c.kind) {
      case ControlKind::kLabel: {
        // A label is not in the tab order itself, so the search continues from where its tab index
        // would stand. The key counts as handled even if no control can take the focus.
        int16_t next = NextInTabOrder(*f, index, +1);
        if (next >= 0) FocusControl(form.form, next, false);
        return true;
      }
      case ControlKind::kFrame: {
        int16_t target = -1;
        // Takes the first control in tab order that has this frame among its parents, directly or
        // through nested frames.
        for (int16_t candidate : TabOrder(*f)) {
          int16_t p = f->controls[static_cast<size_t>(candidate)].parent;
          while (p >= 0 && p != index) p = f->controls[static_cast<size_t>(p)].parent;
          if (p == index) {
            target = candidate;
            break;
          }
        }
        // A frame with no focusable control inside acts like a label.
        if (target < 0) target = NextInTabOrder(*f, index, +1);
        if (target >= 0) FocusControl(form.form, target, false);
        return true;
      }
      case ControlKind::kButton: {
        // The handle is made before the focus moves, because the GotFocus handler may unload the
        // form and leave f and c dangling. The handle is then tested before Click is raised.
        Ctl button = ControlHandle(form.form, index);
        if (CanFocus(*f, index)) FocusControl(form.form, index, false);
        if (ControlPtr(button) != nullptr && !FormsEnding()) RaiseEvent(EventKind::kClick, button);
        return true;
      }
      case ControlKind::kCheckBox: {
        Ctl box = ControlHandle(form.form, index);
        if (CanFocus(*f, index)) FocusControl(form.form, index, false);
        if (ControlPtr(box) != nullptr && !FormsEnding()) Toggle(box);
        return true;
      }
      default:
        // A drop-down list only gets the focus here; it is not opened.
        if (CanFocus(*f, index)) FocusControl(form.form, index, false);
        return true;
    }
  }
  return false;
}

void PressCancel(Ctl form) {
  FormInst* f = FormPtr(form);
  if (f == nullptr) return;
  for (size_t i = 0; i < f->controls.size(); ++i) {
    auto index = static_cast<int16_t>(i);
    const ControlInst& c = f->controls[i];
    if (c.kind == ControlKind::kButton && c.cancel && EffectivelyVisible(*f, index) &&
        EffectivelyEnabled(*f, index)) {
      // The focus does not move to the cancel button. Returning at once matters, as the handler
      // may have unloaded the form being walked.
      RaiseEvent(EventKind::kClick, ControlHandle(form.form, index));
      return;
    }
  }
}

int16_t HitControl(const FormInst& f, int row, int col) {
  // Goes backwards so that a later control wins where two overlap; a frame stands before its
  // contents in the table, so a click inside it finds the contents first.
  for (size_t i = f.controls.size(); i-- > 0;) {
    auto index = static_cast<int16_t>(i);
    if (!EffectivelyVisible(f, index)) continue;
    Placement place = PlaceControl(f, index);
    Rect hit = place.rect;
    if (f.controls[i].kind == ControlKind::kDropDown) ++hit.width;  // its arrow
    // The clip limits the hit to the visible part, so a cell cut off by the parent does not react.
    if (hit.Intersect(place.clip).Contains(row, col)) return index;
  }
  return -1;
}

// The click e closed the open list: the presses of the same double click that follow are its.
void ArmClosingClick(const InputEvent& e) {
  ClosingClick& run = Forms().closingClick;
  run = ClosingClick{.armed = true, .stampPending = true, .row = e.row, .col = e.col, .ms = 0};
}

// True for a press that is the second (or a further) half of the double click whose first
// click closed a list: at the same cell, within the double-click time.
bool DoubleClickHalf(const InputEvent& e) {
  FormsState& st = Forms();
  ClosingClick& run = st.closingClick;
  if (!run.armed) return false;
  const int64_t now = st.screen != nullptr ? st.screen->Now().monotonicMs : run.ms;
  const int64_t elapsed = run.stampPending ? 0 : now - run.ms;
  if (e.row == run.row && e.col == run.col && elapsed >= 0 && elapsed <= kDoubleClickMs) {
    run.stampPending = true;
    return true;
  }
  run = ClosingClick{};
  return false;
}

// Moves the view of the open list by delta items; the highlight stays on a shown item.
void ScrollOpenList(int delta) {
  FormsState& st = Forms();
  ControlInst* c = ControlPtr(st.openList);
  if (c == nullptr) return;
  int rows = PopupRows(st.openList);
  // The furthest scroll still fills the box: 20 items in 8 rows give 12. A list shorter than the
  // box gives 0.
  int maxScroll = std::max(0, static_cast<int>(c->items.size()) - rows);
  st.openScroll = static_cast<int16_t>(std::clamp(st.openScroll + delta, 0, maxScroll));
  // With scroll 3 and 8 rows the highlight is kept within 3 to 10, so a highlight on 1 moves to 3.
  st.openHighlight = static_cast<int16_t>(
      std::clamp<int>(st.openHighlight, st.openScroll, st.openScroll + rows - 1));
}

// A click while a list is open is the list's. Inside its box: an item is picked, the scroll
// bar's arrows scroll by one item and its track by a page (the thumb and the border do
// nothing). Outside it (its own field included) the list closes and nothing else happens.
void OpenListClick(const InputEvent& e) {
  FormsState& st = Forms();
  Ctl list = st.openList;
  FormInst* lf = FormPtr(list);
  ControlInst* c = ControlPtr(list);
  if (lf == nullptr || c == nullptr) return;
  int rows = 0;
  Rect box = PopupRect(*lf, list.index, &rows);
  if (!box.Contains(e.row, e.col)) {
    CloseOpenList();
    ArmClosingClick(e);
    return;
  }
  PopupScrollBar bar = PopupScrollBarOf(*lf, list.index, st.openScroll);
  if (bar.shown && e.col == bar.col && e.row > box.top && e.row <= box.top + rows) {
    if (e.row == bar.upRow)
      ScrollOpenList(-1);
    else if (e.row == bar.downRow)
      ScrollOpenList(+1);
    else if (e.row < bar.thumbRow)
      ScrollOpenList(-rows);
    else if (e.row > bar.thumbRow)
      ScrollOpenList(+rows);
    return;
  }
  Rect items{box.top + 1, box.left + 1, rows, box.width - 2};
  int item = st.openScroll + (e.row - items.top);
  if (!items.Contains(e.row, e.col) || item >= static_cast<int>(c->items.size())) return;
  CloseOpenList();
  ArmClosingClick(e);
  ChooseListItem(list, static_cast<int16_t>(item));
}

}  // namespace

void OpenList(Ctl list) {
  ControlInst* c = ControlPtr(list);
  FormsState& st = Forms();
  // A list without items does not open, so an open list starts with a valid highlight.
  if (c == nullptr || c->items.empty()) return;
  st.openList = list;
  st.openScroll = 0;
  // Needs openList and openScroll set first. It scrolls down from the top until the selection
  // shows, so item 10 in 8 rows opens as the last row; without a selection item 0 is highlighted.
  MoveHighlight(std::max<int>(0, c->listIndex));
}

void CloseOpenList() {
  FormsState& st = Forms();
  // A default handle has form -1, which is how the key and mouse handlers tell that no list is
  // open.
  st.openList = Ctl{};
  st.openHighlight = -1;
  st.openScroll = 0;
}

void HandleKey(const InputEvent& e) {
  FeedMachine(e);
  Forms().closingClick = ClosingClick{};
  if (ScreenTooSmall()) {
    TooSmallScreenKey(e);
    return;
  }
  if (MsgBoxOpen()) {
    MsgBoxInput(e);
    return;
  }
  FormsState& st = Forms();
  if (st.openList.form >= 0) {
    if (ControlPtr(st.openList) != nullptr) {
      OpenListKey(e);
      return;
    }
    CloseOpenList();
  }
  Ctl form = ActiveForm();
  FormInst* f = FormPtr(form);
  if (f == nullptr) return;
  if (e.key == keys::kTab && !Alt(e) && !Ctrl(e)) {
    int16_t next = NextInTabOrder(*f, f->focus, (e.shift & keys::kShiftMask) != 0 ? -1 : +1);
    if (next >= 0 && next != f->focus) FocusControl(form.form, next, false);
    return;
  }
  Ctl target = f->focus >= 0 ? ControlHandle(form.form, f->focus) : form;
  int16_t key = RaiseKeyDown(target, e.key, e.shift);
  if (key == 0 || FormsEnding()) return;
  f = FormPtr(form);
  if (f == nullptr) return;
  if (Alt(e) && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) && AccessKey(form, key))
    return;
  f = FormPtr(form);
  if (f == nullptr) return;
  if (f->focus >= 0 && CanFocus(*f, f->focus)) {
    Ctl focused = ControlHandle(form.form, f->focus);
    switch (f->controls[static_cast<size_t>(f->focus)].kind) {
      case ControlKind::kDropDown:
        if (key != keys::kEscape) {
          ClosedListKey(focused, e, key);
          return;
        }
        break;
      case ControlKind::kCheckBox:
        if (key == keys::kSpace && !Alt(e)) {
          Toggle(focused);
          return;
        }
        break;
      case ControlKind::kButton:
        if ((key == keys::kReturn || key == keys::kSpace) && !Alt(e)) {
          RaiseEvent(EventKind::kClick, focused);
          return;
        }
        break;
      default:
        break;
    }
  }
  if (key == keys::kEscape) PressCancel(form);
}

void HandleMouse(const InputEvent& e) {
  FeedMachine(e);
  if (ScreenTooSmall()) return;
  if (DoubleClickHalf(e)) return;
  if (MsgBoxOpen()) {
    MsgBoxInput(e);
    return;
  }
  FormsState& st = Forms();
  if (st.openList.form >= 0) {
    if (ControlPtr(st.openList) != nullptr) {
      OpenListClick(e);
      return;
    }
    CloseOpenList();  // its form has gone: the click is an ordinary one
  }
  int16_t hitSlot = -1;
  for (auto it = st.zorder.rbegin(); it != st.zorder.rend(); ++it) {
    FormInst* f = st.forms[static_cast<size_t>(*it)].get();
    if (f != nullptr && f->visible && FormRect(*f).Contains(e.row, e.col)) {
      hitSlot = *it;
      break;
    }
  }
  if (hitSlot < 0) return;
  if (!st.modal.empty() && st.modal.back() != hitSlot) return;
  Ctl form = FormHandle(hitSlot);
  FormInst* f = FormPtr(form);
  int16_t index = HitControl(*f, e.row, e.col);
  if (index < 0 || !EffectivelyEnabled(*f, index)) return;
  if (st.modal.empty() && !TabOrder(*f).empty()) {
    st.zorder.erase(std::remove(st.zorder.begin(), st.zorder.end(), hitSlot), st.zorder.end());
    st.zorder.push_back(hitSlot);
  }
  Ctl ctl = ControlHandle(hitSlot, index);
  ControlKind kind = f->controls[static_cast<size_t>(index)].kind;
  if (kind != ControlKind::kDropDown && kind != ControlKind::kCheckBox &&
      kind != ControlKind::kButton)
    return;
  if (CanFocus(*f, index)) FocusControl(hitSlot, index, false);
  if (ControlPtr(ctl) == nullptr || FormsEnding()) return;
  if (kind == ControlKind::kDropDown)
    OpenList(ctl);
  else if (kind == ControlKind::kCheckBox)
    Toggle(ctl);
  else
    RaiseEvent(EventKind::kClick, ctl);
}

void HandleWheel(const InputEvent& e) {
  FormsState& st = Forms();
  if (ScreenTooSmall() || MsgBoxOpen() || st.openList.form < 0) return;
  if (ControlPtr(st.openList) == nullptr) {
    CloseOpenList();
    return;
  }
  ScrollOpenList(e.kind == InputKind::kWheelUp ? -kWheelItems : kWheelItems);
}
