// Forms of the text-mode forms toolkit: their declaration as data, loading, showing, unloading
// and looking up their controls.
//
// A form is declared by a constant FormDef: its own position, size, caption and border, a
// table of controls (kind, name, parent, position, size, caption, tab order, design flags)
// and a table of event handlers (control name, event, function). Nothing exists at run time
// until the form is first referenced through Form(def): that loads it, builds its controls
// from the table and raises its Load event. Forms and controls are then reached through Ctl
// handles; a handle of an unloaded form stops working (every operation on it fails or answers
// nothing) instead of reaching freed memory.
//
// Positions are text rows and columns counted from 0: a form's relative to the screen, a
// control's relative to the inside of its parent (the form, or a frame). The inside of a form
// or frame with a border starts one cell in from its top-left corner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Failures of the toolkit, with the classic numbers of the BASIC runtime. 0 is success.
enum class [[nodiscard]] FormsError : int16_t{
    kNone = 0,          kIllegalFunctionCall = 5,    kOverflow = 6,           kOutOfMemory = 7,
    kObjectNotSet = 91, kInvalidPropertyValue = 380, kReadOnlyProperty = 383,
};

// The standard text of a failure ("Invalid property value", "Overflow", "Out of memory", ...).
const char* FormsErrorText(FormsError error);

enum class ControlKind : uint8_t {
  kNone,  // not a valid handle
  kForm,
  kLabel,
  kDropDown,  // a drop-down list: the user picks an item, no typed text
  kFrame,
  kCheckBox,
  kButton,
  kClock,  // the MhClock control of the control kit
};

// True for the kinds that hold a list of items.
inline bool IsListKind(ControlKind kind) {
  return kind == ControlKind::kDropDown;
}

// A form (index -1) or one of its controls. The default value refers to nothing.
struct Ctl {
  int16_t form = -1;
  int16_t index = -1;
  uint16_t generation = 0;
  bool operator==(const Ctl&) const = default;
};

enum class EventKind : uint8_t { kLoad, kUnload, kPaint, kClick, kGotFocus, kKeyDown };

// What a handler is told. For KeyDown, keyCode and shift say which key (shift bit 4 = Alt);
// a handler that sets keyCode to 0 keeps the toolkit from acting on the key. For GotFocus,
// shift has bit 1 set while a Shift key is held (the BIOS keyboard flags).
struct EventArgs {
  EventKind kind = EventKind::kClick;
  Ctl form;
  Ctl control;  // the form itself for form events
  int16_t keyCode = 0;
  int16_t shift = 0;
};

using EventHandler = void (*)(EventArgs& event);

// One handler: control names the control (empty or "Form": the form's own event).
struct EventBinding {
  const char* control;
  EventKind kind;
  EventHandler handler;
};

// Design flags of a control or form.
namespace design {
inline constexpr uint16_t kBorder = 1;       // single-line border (BorderStyle 1)
inline constexpr uint16_t kAlignRight = 2;   // Alignment 1
inline constexpr uint16_t kAlignCenter = 4;  // Alignment 2
inline constexpr uint16_t kHidden = 8;       // Visible false
inline constexpr uint16_t kDisabled = 16;    // Enabled false
inline constexpr uint16_t kCancel = 32;      // the form's cancel button: Esc presses it
// Its caption and items are host text (UTF-8, see forms/hosttext.h), shown as they are: an
// "&" is no access-key mark there.
inline constexpr uint16_t kHostText = 64;
}  // namespace design

struct ControlDef {
  ControlKind kind;
  const char* name;
  const char* parent;  // nullptr: on the form; otherwise the name of a frame declared earlier
  int16_t top;
  int16_t left;
  int16_t height;
  int16_t width;
  const char* caption;  // "&" marks the access key; nullptr: empty
  int16_t tabIndex;     // tab order among the form's controls
  uint16_t flags;
  // Design-time colours (0-15); -1, the default: the form's colours when it loads.
  int16_t foreColor = -1;
  int16_t backColor = -1;
};

struct FormDef {
  const char* name;
  const char* caption;  // shown in the top border; nullptr or "": none
  int16_t top;
  int16_t left;
  int16_t height;
  int16_t width;
  uint16_t flags;  // design::kBorder
  std::span<const ControlDef> controls;
  std::span<const EventBinding> events;
};

// Checks a form's tables: every parent names a frame declared before the control, design-time
// colours are -1 or 0-15, and every event binding names the form ("Form" or empty) or one of
// its controls. kNone, or Illegal function call with *problem (when given) saying what is
// wrong, as "frmX: cboY: no frame named Frame9 before it".
[[nodiscard]] FormsError CheckFormDef(const FormDef& def, std::string* problem = nullptr);
// The loaded form of def; loads it first (raising its Load event) if it is not loaded. A form
// whose tables fail CheckFormDef is not loaded: the handle is invalid, and everything done
// with it fails with Object variable not set.
Ctl Form(const FormDef& def);
bool IsLoaded(const FormDef& def);
// True while the handle refers to a loaded form or one of its controls.
bool IsValid(Ctl ctl);
// Shows a form. Modeless: returns at once. Modal: returns when the form is hidden or unloaded
// (or the program ends); input reaches no other form meanwhile.
[[nodiscard]] FormsError Show(Ctl form, bool modal = false);
[[nodiscard]] FormsError Hide(Ctl form);
// Raises the form's Unload event, then removes it. The event loop ends when no form is left.
[[nodiscard]] FormsError Unload(Ctl form);

// The control of the form with that name (case is ignored); an invalid handle when none.
Ctl Find(Ctl form, std::string_view name);
ControlKind Kind(Ctl ctl);
// The name of a control or form.
std::string Name(Ctl ctl);
// The frame a control sits in, or its form; the form's parent is an invalid handle.
Ctl Parent(Ctl ctl);
// The form a handle belongs to.
Ctl FormOf(Ctl ctl);
// Every control of the form, in the order of its table.
size_t ControlCount(Ctl form);
Ctl ControlAt(Ctl form, size_t index);
