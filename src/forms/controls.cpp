#include "forms/controls.h"

#include <algorithm>
#include <vector>

#include "forms/draw.h"
#include "forms/state.h"

namespace {

// The longest caption, tag or list item in bytes; a longer text is refused with kOutOfMemory, not
// cut.
constexpr size_t kMaxText = 32767;
// With at most 32767 items the highest index is 32766, so every index fits the int16_t that
// ChooseListItem takes.
constexpr size_t kMaxItems = 32767;

bool IsColor(int32_t v) {
  return v >= 0 && v <= 15;
}
int32_t AsBool(bool b) {
  return b ? -1 : 0;
}

// The form half of SetProp, which has already checked the handle and the 16-bit range. Only an
// Interval can arrive larger than v16 holds, and it ends in the default refusal without being
// stored.
FormsError SetFormProp(FormInst& f, Ctl ctl, Prop prop, int32_t v) {
  auto v16 = static_cast<int16_t>(v);
  switch (prop) {
    case Prop::kForeColor:
    case Prop::kBackColor:
      if (!IsColor(v)) return FormsError::kInvalidPropertyValue;
      (prop == Prop::kForeColor ? f.fore : f.back) = v16;
      return FormsError::kNone;
    case Prop::kTop:
      f.top = v16;
      return FormsError::kNone;
    case Prop::kLeft:
      f.left = v16;
      return FormsError::kNone;
    case Prop::kHeight:
    case Prop::kWidth:
      if (v < 0) return FormsError::kInvalidPropertyValue;
      (prop == Prop::kHeight ? f.height : f.width) = v16;
      return FormsError::kNone;
    case Prop::kBorderStyle:
      if (v < 0 || v > 1) return FormsError::kInvalidPropertyValue;
      f.border = v16;
      return FormsError::kNone;
    // Visibility goes through Show and Hide instead of setting the flag here, and their result
    // becomes the result of SetProp.
    case Prop::kVisible:
      return v != 0 ? Show(ctl) : Hide(ctl);
    case Prop::kEnabled:
      f.enabled = v != 0;
      Forms().checkFocus = true;
      return FormsError::kNone;
    default:
      return FormsError::kIllegalFunctionCall;
  }
}

// SetProp and GetProp both ask this before touching a control. Properties without a case, such as
// position, size and colours, count as present on every kind, so a new property limited to some
// kinds needs a case here.
bool HasProp(ControlKind k, Prop prop) {
  switch (prop) {
    case Prop::kAlignment:
      return k == ControlKind::kLabel || k == ControlKind::kCheckBox || k == ControlKind::kClock;
    case Prop::kBorderStyle:
      return k == ControlKind::kLabel;
    case Prop::kListIndex:
    case Prop::kListCount:
      return IsListKind(k);
    case Prop::kValue:
      return k == ControlKind::kCheckBox;
    case Prop::kCancel:
      return k == ControlKind::kButton;
    case Prop::kStyle:
    case Prop::kInterval:
      return k == ControlKind::kClock;
    default:
      return true;
  }
}

}  // namespace

FormsError SetProp(Ctl ctl, Prop prop, int32_t v) {
  FormInst* f = FormPtr(ctl);
  // A control handle needs both its form and the control to exist; a form handle needs only the
  // form.
  if (f == nullptr || (ctl.index >= 0 && ControlPtr(ctl) == nullptr))
    return FormsError::kObjectNotSet;
  // Interval alone may exceed 16 bits: 40000 passes, 70000 is an overflow and -5 an invalid value.
  if (prop == Prop::kInterval) {
    if (v < 0 || v > 65535)
      return v > 65535 ? FormsError::kOverflow : FormsError::kInvalidPropertyValue;
  } else if (v < -32768 || v > 32767) {
    return FormsError::kOverflow;
  }
  // Form handles must leave here, because the next line dereferences ControlPtr without a check.
  if (ctl.index < 0) return SetFormProp(*f, ctl, prop, v);
  ControlInst& c = *ControlPtr(ctl);
  // The kind is checked before the property's range, so a Value of 5 on a label is an illegal
  // call, not an invalid value.
  if (!HasProp(c.kind, prop)) return FormsError::kIllegalFunctionCall;
  // Lossless for every property but Interval, whose case stores v itself.
  auto v16 = static_cast<int16_t>(v);
  switch (prop) {
    case Prop::kForeColor:
    case Prop::kBackColor:
      if (!IsColor(v)) return FormsError::kInvalidPropertyValue;
      (prop == Prop::kForeColor ? c.fore : c.back) = v16;
      return FormsError::kNone;
    case Prop::kTop:
      c.top = v16;
      return FormsError::kNone;
    case Prop::kLeft:
      c.left = v16;
      return FormsError::kNone;
    case Prop::kHeight:
    case Prop::kWidth:
      if (v < 0) return FormsError::kInvalidPropertyValue;
      (prop == Prop::kHeight ? c.height : c.width) = v16;
      return FormsError::kNone;
    case Prop::kAlignment:
      if (v < 0 || v > 2) return FormsError::kInvalidPropertyValue;
      c.alignment = v16;
      return FormsError::kNone;
    case Prop::kBorderStyle:
      if (v < 0 || v > 1) return FormsError::kInvalidPropertyValue;
      c.border = v16;
      return FormsError::kNone;
    case Prop::kVisible:
    case Prop::kEnabled:
      (prop == Prop::kVisible ? c.visible : c.enabled) = v != 0;
      // A dropped-down list must not stay open over a control that was just hidden or disabled.
      if (Forms().openList == ctl && v == 0) CloseOpenList();
      Forms().checkFocus = true;
      return FormsError::kNone;
    case Prop::kListIndex:
      // With 3 items, -1 to 2 are accepted; an empty list accepts only -1.
      if (v < -1 || v >= static_cast<int32_t>(c.items.size()))
        return FormsError::kInvalidPropertyValue;
      if (Forms().openList == ctl) CloseOpenList();
      // Clearing the selection raises no Click, unlike choosing an item.
      if (v < 0) {
        c.listIndex = -1;
        return FormsError::kNone;
      }
      ChooseListItem(ctl, v16);
      return FormsError::kNone;
    case Prop::kListCount:
      return FormsError::kReadOnlyProperty;
    case Prop::kValue:
      if (v < 0 || v > 1) return FormsError::kInvalidPropertyValue;
      // Writing the value it already has raises no Click, so a handler that sets the same value
      // again does not trigger itself. The new value is stored before the event is raised.
      if (c.value != v16) {
        c.value = v16;
        RaiseEvent(EventKind::kClick, ctl);
      }
      return FormsError::kNone;
    case Prop::kTabIndex:
      c.tabIndex = v16;
      return FormsError::kNone;
    case Prop::kCancel:
      if (v != 0) {
        // One cancel button per form.
        for (ControlInst& other : f->controls) other.cancel = false;
      }
      // Must follow the loop, which clears this control's flag as well.
      c.cancel = v != 0;
      return FormsError::kNone;
    case Prop::kStyle:
      if (v < 0 || v > 3) return FormsError::kInvalidPropertyValue;
      c.style = v16;
      return FormsError::kNone;
    case Prop::kInterval:
      c.interval = v;
      return FormsError::kNone;
  }
  return FormsError::kIllegalFunctionCall;
}

// A result of 0 does not prove success: a failed lookup looks the same. ListIndex on an invalid
// handle reads 0, not -1, so a caller that needs to know must check the handle first.
int32_t GetProp(Ctl ctl, Prop prop) {
  FormInst* f = FormPtr(ctl);
  if (f == nullptr) return 0;
  // Forms answer the same properties that SetFormProp accepts; the rest read as 0.
  if (ctl.index < 0) {
    switch (prop) {
      case Prop::kForeColor:
        return f->fore;
      case Prop::kBackColor:
        return f->back;
      case Prop::kTop:
        return f->top;
      case Prop::kLeft:
        return f->left;
      case Prop::kHeight:
        return f->height;
      case Prop::kWidth:
        return f->width;
      case Prop::kBorderStyle:
        return f->border;
      case Prop::kVisible:
        return AsBool(f->visible);
      case Prop::kEnabled:
        return AsBool(f->enabled);
      default:
        return 0;
    }
  }
  ControlInst* c = ControlPtr(ctl);
  if (c == nullptr || !HasProp(c->kind, prop)) return 0;
  switch (prop) {
    case Prop::kForeColor:
      return c->fore;
    case Prop::kBackColor:
      return c->back;
    case Prop::kTop:
      return c->top;
    case Prop::kLeft:
      return c->left;
    case Prop::kHeight:
      return c->height;
    case Prop::kWidth:
      return c->width;
    case Prop::kAlignment:
      return c->alignment;
    case Prop::kBorderStyle:
      return c->border;
    case Prop::kVisible:
      return AsBool(c->visible);
    case Prop::kEnabled:
      return AsBool(c->enabled);
    case Prop::kListIndex:
      return c->listIndex;
    case Prop::kListCount:
      return static_cast<int32_t>(c->items.size());
    case Prop::kValue:
      return c->value;
    case Prop::kTabIndex:
      return c->tabIndex;
    case Prop::kCancel:
      return AsBool(c->cancel);
    case Prop::kStyle:
      return c->style;
    case Prop::kInterval:
      return c->interval;
  }
  return 0;
}

// Replaces only the stored text; nothing is drawn and no event is raised. A text of 32767 bytes is
// accepted, one of 32768 leaves the old caption in place.
FormsError SetCaption(Ctl ctl, std::string_view text) {
  FormInst* f = FormPtr(ctl);
  if (f == nullptr || (ctl.index >= 0 && ControlPtr(ctl) == nullptr))
    return FormsError::kObjectNotSet;
  if (text.size() > kMaxText) return FormsError::kOutOfMemory;
  (ctl.index < 0 ? f->caption : ControlPtr(ctl)->caption) = std::string(text);
  return FormsError::kNone;
}

// A missing form or control gives the same empty string as an empty caption.
std::string GetCaption(Ctl ctl) {
  if (ctl.index < 0) {
    FormInst* f = FormPtr(ctl);
    return f != nullptr ? f->caption : std::string{};
  }
  ControlInst* c = ControlPtr(ctl);
  return c != nullptr ? c->caption : std::string{};
}

FormsError SetTag(Ctl ctl, std::string_view text) {
  FormInst* f = FormPtr(ctl);
  if (f == nullptr || (ctl.index >= 0 && ControlPtr(ctl) == nullptr))
    return FormsError::kObjectNotSet;
  if (text.size() > kMaxText) return FormsError::kOutOfMemory;
  (ctl.index < 0 ? f->tag : ControlPtr(ctl)->tag) = std::string(text);
  return FormsError::kNone;
}

std::string GetTag(Ctl ctl) {
  if (ctl.index < 0) {
    FormInst* f = FormPtr(ctl);
    return f != nullptr ? f->tag : std::string{};
  }
  ControlInst* c = ControlPtr(ctl);
  return c != nullptr ? c->tag : std::string{};
}

// Existing items keep their places, so the selection needs no adjustment, and the new item is not
// selected.
FormsError AddItem(Ctl list, std::string_view text) {
  ControlInst* c = ControlPtr(list);
  if (c == nullptr) return FormsError::kObjectNotSet;
  if (!IsListKind(c->kind)) return FormsError::kIllegalFunctionCall;
  if (c->items.size() >= kMaxItems || text.size() > kMaxText) return FormsError::kOutOfMemory;
  c->items.emplace_back(text);
  return FormsError::kNone;
}

FormsError RemoveItem(Ctl list, int32_t index) {
  ControlInst* c = ControlPtr(list);
  if (c == nullptr) return FormsError::kObjectNotSet;
  if (!IsListKind(c->kind)) return FormsError::kIllegalFunctionCall;
  if (index < 0 || index >= static_cast<int32_t>(c->items.size()))
    return FormsError::kIllegalFunctionCall;
  // Closed before the items shift beneath it.
  if (Forms().openList == list) CloseOpenList();
  c->items.erase(c->items.begin() + index);
  // With item 3 selected, removing 1 moves the selection to 2, removing 3 clears it and removing 5
  // leaves it alone. No Click is raised in any case.
  if (c->listIndex == index)
    c->listIndex = -1;
  else if (c->listIndex > index)
    --c->listIndex;
  return FormsError::kNone;
}

// The selection stays and no Click is raised, even when the selected item's text is replaced.
FormsError SetListText(Ctl list, int32_t index, std::string_view text) {
  ControlInst* c = ControlPtr(list);
  if (c == nullptr) return FormsError::kObjectNotSet;
  if (!IsListKind(c->kind)) return FormsError::kIllegalFunctionCall;
  if (index < 0 || index >= static_cast<int32_t>(c->items.size()))
    return FormsError::kIllegalFunctionCall;
  if (text.size() > kMaxText) return FormsError::kOutOfMemory;
  c->items[static_cast<size_t>(index)] = std::string(text);
  return FormsError::kNone;
}

std::string ListText(Ctl list, int32_t index) {
  ControlInst* c = ControlPtr(list);
  // An index of -1 is refused here, which is what lets SelectedText pass listIndex on without
  // testing for a selection.
  if (c == nullptr || index < 0 || index >= static_cast<int32_t>(c->items.size())) return {};
  return c->items[static_cast<size_t>(index)];
}

std::string SelectedText(Ctl list) {
  ControlInst* c = ControlPtr(list);
  if (c == nullptr) return {};
  return ListText(list, c->listIndex);
}

int32_t CaptionRows(std::string_view caption, int32_t width) {
  if (width <= 0) return 1;
  const ParsedCaption cap = ParseCaption(caption);
  const size_t lines = LayoutLines(cap.text, static_cast<int>(width), true).size();
  return std::max<int32_t>(1, static_cast<int32_t>(std::min<size_t>(lines, 32767)));
}

void Refresh(Ctl ctl) {
  FormsState& st = Forms();
  if (!IsValid(ctl)) return;
  if (st.refreshed != nullptr) st.refreshed(ctl);
  if (!st.presented) return;
  // A resize while a handler runs (a long transfer) is laid out at once, as under a message
  // box: the shown forms' Paint runs before the drawing.
  if (st.screen != nullptr && !st.textMode && st.screen->TakeResize()) {
    const std::vector<int16_t> shown = st.zorder;
    for (int16_t slot : shown) RaiseEvent(EventKind::kPaint, FormHandle(slot));
  }
  RenderNow();
}

// Raises Click even when the item was already selected. The index is stored first, and an index
// outside the list does nothing.
void ChooseListItem(Ctl list, int16_t index) {
  ControlInst* c = ControlPtr(list);
  if (c == nullptr || index < 0 || static_cast<size_t>(index) >= c->items.size()) return;
  c->listIndex = index;
  RaiseEvent(EventKind::kClick, list);
}
