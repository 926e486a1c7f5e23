// Properties and lists of forms and controls.
//
// Integer properties are read with GetProp and written with SetProp; a write that the
// toolkit refuses leaves the property as it was and returns the failure (a value that does
// not fit 16 bits: Overflow; a value out of the property's range: Invalid property value; a
// property the kind does not have: Illegal function call; ListCount: read-only). Booleans
// read back as -1 (true) and 0 (false). Setting ListIndex of a list to an item raises the
// list's Click event, as a user's choice does; setting a check box's Value to a new value
// raises its Click.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/form.h"

enum class Prop : uint8_t {
  kForeColor,    // 0-15
  kBackColor,    // 0-15
  kTop,          // any
  kLeft,         // any
  kHeight,       // 0 or more
  kWidth,        // 0 or more
  kAlignment,    // 0 left, 1 right, 2 centred
  kBorderStyle,  // 0 none, 1 single line
  kVisible,      // boolean
  kEnabled,      // boolean
  kListIndex,    // lists: -1 (no selection) to ListCount - 1
  kListCount,    // lists, read-only
  kValue,        // check box: 0 or 1
  kTabIndex,     // any
  kCancel,       // buttons: boolean; one cancel button per form
  kStyle,        // clock: display style 0-3
  kInterval,     // clock: update interval in milliseconds, 0 stops it; default 1000
};

[[nodiscard]] FormsError SetProp(Ctl ctl, Prop prop, int32_t value);
// The property's value; 0 when the handle is invalid or the kind lacks the property.
int32_t GetProp(Ctl ctl, Prop prop);

// Caption (the "&" stays in the stored text) and Tag of forms and controls.
[[nodiscard]] FormsError SetCaption(Ctl ctl, std::string_view text);
std::string GetCaption(Ctl ctl);
[[nodiscard]] FormsError SetTag(Ctl ctl, std::string_view text);
std::string GetTag(Ctl ctl);

// Lists. AddItem appends; RemoveItem removes by index (a removed selection leaves no
// selection, a selection after it moves up with its item); SetListText replaces a text.
[[nodiscard]] FormsError AddItem(Ctl list, std::string_view text);
[[nodiscard]] FormsError RemoveItem(Ctl list, int32_t index);
[[nodiscard]] FormsError SetListText(Ctl list, int32_t index, std::string_view text);
// The text of item index; empty when there is no such item.
std::string ListText(Ctl list, int32_t index);
// The text of the selected item; empty without a selection.
std::string SelectedText(Ctl list);

// The rows a label of this width needs to show all of the caption (broken at carriage returns
// and after blanks, as a label more than one row high draws it); at least 1.
int32_t CaptionRows(std::string_view caption, int32_t width);

// Draws the screen now, without taking input (a resize excepted, which is laid out at once), so
// that a handler's changes show while it is still running (progress during a long step). Nothing
// for an invalid handle, in text mode, on a console-only screen, or before the event loop has drawn
// its first screen (which then shows what was changed meanwhile).
void Refresh(Ctl ctl);
