/*
 * Holds the loaded forms of the program and hands them out as Ctl handles made of slot, control
 * index and generation. Form turns a checked FormDef into a FormInst in a slot, Show and Hide
 * change its place in zorder and modal, and Unload empties the slot again. Handles are resolved
 * through FormPtr or ControlPtr, and a pointer obtained that way must not be used after a handler
 * has run, since a handler can free the form. The rest delivers events to the handlers bound in
 * the form's table and works out where the focus goes.
 */
#include "forms/form.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "forms/events.h"
#include "forms/palette.h"
#include "forms/state.h"
#include "platform/machine/services.h"

namespace {

// An index into forms is a form's slot. An emptied slot stays in place as null, so the slot
// numbers held in zorder, modal and handles do not shift when another form is unloaded.
FormsState g_forms;

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A form is recognised by the address of its FormDef, not by its name. The definition must
// therefore outlive the loaded form, and a copy of it would load as a second form.
int16_t SlotOf(const FormDef& def) {
  for (size_t i = 0; i < g_forms.forms.size(); ++i)
    if (g_forms.forms[i] && g_forms.forms[i]->def == &def) return static_cast<int16_t>(i);
  return -1;
}

// The index of the frame named parent among the first count controls; -1 when none.
int16_t FindFrame(std::span<const ControlDef> controls, size_t count, const char* parent) {
  // Looking only at controls before count gives every parent a lower index than its child, so the
  // walks up the parent chain always end.
  for (size_t i = 0; i < count && i < controls.size(); ++i)
    if (controls[i].kind == ControlKind::kFrame && controls[i].name != nullptr &&
        SameName(controls[i].name, parent))
      return static_cast<int16_t>(i);
  return -1;
}

// Copies one table row into its run-time control. Colours are left to Form, because their default
// comes from the form.
ControlInst BuildControl(std::span<const ControlDef> controls, size_t index) {
  const ControlDef& d = controls[index];
  ControlInst c;
  c.kind = d.kind;
  c.name = d.name != nullptr ? d.name : "";
  c.top = d.top;
  c.left = d.left;
  c.height = d.height;
  c.width = d.width;
  c.caption = d.caption != nullptr ? d.caption : "";
  c.tabIndex = d.tabIndex;
  c.border = (d.flags & design::kBorder) != 0 ? 1 : 0;
  // Right alignment wins when both flags are set.
  c.alignment = (d.flags & design::kAlignRight) != 0    ? 1
                : (d.flags & design::kAlignCenter) != 0 ? 2
                                                        : 0;
  c.visible = (d.flags & design::kHidden) == 0;
  c.enabled = (d.flags & design::kDisabled) == 0;
  c.hostText = (d.flags & design::kHostText) != 0;
  c.cancel = d.kind == ControlKind::kButton && (d.flags & design::kCancel) != 0;
  // A frame has a border whatever its flags say.
  if (d.kind == ControlKind::kFrame) c.border = 1;
  if (d.parent != nullptr) c.parent = FindFrame(controls, index, d.parent);
  return c;
}

// Returns the first match in table order, so a second binding for the same control and event never
// runs. An index of 0 or more must lie within the form's controls, as it is not checked here.
const EventBinding* FindBinding(const FormInst& form, EventKind kind, int16_t index) {
  std::string_view name =
      index < 0 ? std::string_view{} : form.controls[static_cast<size_t>(index)].name;
  for (const EventBinding& b : form.def->events) {
    if (b.kind != kind || b.handler == nullptr) continue;
    std::string_view bound = b.control != nullptr ? b.control : "";
    bool formEvent = bound.empty() || SameName(bound, "Form");
    // An empty name or "Form" belongs to the form alone, so a control without a name, or one named
    // Form, receives no events.
    if (index < 0 ? formEvent : (!formEvent && SameName(bound, name))) return &b;
  }
  return nullptr;
}

void RemoveFromOrder(int16_t slot) {
  auto& z = g_forms.zorder;
  z.erase(std::remove(z.begin(), z.end(), slot), z.end());
  auto& m = g_forms.modal;
  m.erase(std::remove(m.begin(), m.end(), slot), m.end());
}

}  // namespace

FormsState& Forms() {
  return g_forms;
}

// Everything except the screen and the generation counter returns to its default, including the
// out-of-memory handler and the queued events.
void ResetFormsState() {
  Screen* screen = g_forms.screen;
  uint16_t generation = g_forms.nextGeneration;
  g_forms = FormsState{};
  g_forms.screen = screen;
  g_forms.nextGeneration = generation;  // handles from before the reset stay invalid
}

const char* FormsErrorText(FormsError error) {
  switch (error) {
    case FormsError::kNone:
      return "";
    case FormsError::kIllegalFunctionCall:
      return "Illegal function call";
    case FormsError::kOverflow:
      return "Overflow";
    case FormsError::kOutOfMemory:
      return "Out of memory";
    case FormsError::kObjectNotSet:
      return "Object variable not set";
    case FormsError::kInvalidPropertyValue:
      return "Invalid property value";
    case FormsError::kReadOnlyProperty:
      return "Property is read-only";
  }
  return "Unknown error";
}

FormInst* FormPtr(Ctl ctl) {
  if (ctl.form < 0 || static_cast<size_t>(ctl.form) >= g_forms.forms.size()) return nullptr;
  FormInst* f = g_forms.forms[static_cast<size_t>(ctl.form)].get();
  // Slots are reused, so the number alone proves nothing. If the form in slot 0 had generation 7
  // and its successor there has 8, an old handle {0, -1, 7} fails here instead of reaching the new
  // form.
  if (f == nullptr || f->generation != ctl.generation) return nullptr;
  return f;
}

// Null for a form handle too, because its index is -1. The pointer goes into the form's own vector
// and dies with the form.
ControlInst* ControlPtr(Ctl ctl) {
  FormInst* f = FormPtr(ctl);
  if (f == nullptr || ctl.index < 0 || static_cast<size_t>(ctl.index) >= f->controls.size())
    return nullptr;
  return &f->controls[static_cast<size_t>(ctl.index)];
}

Ctl FormHandle(int16_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= g_forms.forms.size() ||
      !g_forms.forms[static_cast<size_t>(slot)])
    return Ctl{};
  return Ctl{slot, -1, g_forms.forms[static_cast<size_t>(slot)]->generation};
}

// The index is taken as given; ControlPtr checks it when the handle is used.
Ctl ControlHandle(int16_t slot, int16_t index) {
  Ctl form = FormHandle(slot);
  if (form.form < 0) return Ctl{};
  form.index = index;
  return form;
}

// Stops at the first problem found. On success *problem is cleared, so a text from an earlier
// check does not linger.
FormsError CheckFormDef(const FormDef& def, std::string* problem) {
  std::string form = def.name != nullptr ? def.name : "";
  auto fail = [&](const std::string& what) {
    if (problem != nullptr) *problem = form + ": " + what;
    return FormsError::kIllegalFunctionCall;
  };
  for (size_t i = 0; i < def.controls.size(); ++i) {
    const ControlDef& d = def.controls[i];
    std::string name = d.name != nullptr ? d.name : "";
    // Passing i leaves out the control itself and those after it, which is the same search
    // BuildControl makes, so a parent accepted here is found there.
    if (d.parent != nullptr && FindFrame(def.controls, i, d.parent) < 0)
      return fail(name + ": no frame named " + d.parent + " before it");
    for (int16_t colour : {d.foreColor, d.backColor})
      if (colour < -1 || colour > 15)
        return fail(name + ": colour " + std::to_string(colour) + " is not 0 to 15");
  }
  for (const EventBinding& b : def.events) {
    std::string_view bound = b.control != nullptr ? b.control : "";
    if (bound.empty() || SameName(bound, "Form")) continue;
    bool found = false;
    for (const ControlDef& d : def.controls)
      found = found || (d.name != nullptr && SameName(d.name, bound));
    // Names are compared as in FindBinding. A misspelt control name is thus reported, where it
    // would otherwise be a handler that never runs.
    if (!found) return fail("an event is bound to " + std::string(bound) + ", which is no control");
  }
  if (problem != nullptr) problem->clear();
  return FormsError::kNone;
}

Ctl Form(const FormDef& def) {
  int16_t slot = SlotOf(def);
  if (slot >= 0) return FormHandle(slot);
  if (CheckFormDef(def) != FormsError::kNone) return Ctl{};
  auto form = std::make_unique<FormInst>();
  form->def = &def;
  form->generation = g_forms.nextGeneration++;
  // Generation 0 belongs to the default Ctl, so the counter skips it when it wraps around.
  if (g_forms.nextGeneration == 0) g_forms.nextGeneration = 1;
  form->name = def.name != nullptr ? def.name : "";
  form->caption = def.caption != nullptr ? def.caption : "";
  form->top = def.top;
  form->left = def.left;
  form->height = def.height;
  form->width = def.width;
  form->border = (def.flags & design::kBorder) != 0 ? 1 : 0;
  form->controls.reserve(def.controls.size());
  for (size_t i = 0; i < def.controls.size(); ++i) {
    ControlInst c = BuildControl(def.controls, i);
    const ControlDef& d = def.controls[i];
    // A colour of 0 is a real colour; only a negative one falls back to the form's.
    c.fore = d.foreColor >= 0 ? d.foreColor : form->fore;
    c.back = d.backColor >= 0 ? d.backColor : form->back;
    form->controls.push_back(std::move(c));
  }
  // Takes the first empty slot before growing the list: with slots 0 and 2 in use, the new form
  // goes into slot 1.
  auto it = std::find(g_forms.forms.begin(), g_forms.forms.end(), nullptr);
  if (it == g_forms.forms.end()) {
    g_forms.forms.push_back(std::move(form));
    slot = static_cast<int16_t>(g_forms.forms.size() - 1);
  } else {
    *it = std::move(form);
    slot = static_cast<int16_t>(it - g_forms.forms.begin());
  }
  Ctl handle = FormHandle(slot);
  // Raised only once the form is in its slot, so a Load handler that calls Form with the same
  // definition gets this form and does not load it again. The handler may also unload the form, in
  // which case the handle returned is already invalid.
  RaiseEvent(EventKind::kLoad, handle);
  return handle;
}

// Unlike Form, asking does not load the form.
bool IsLoaded(const FormDef& def) {
  return SlotOf(def) >= 0;
}

bool IsValid(Ctl ctl) {
  return ctl.index < 0 ? FormPtr(ctl) != nullptr : ControlPtr(ctl) != nullptr;
}

FormsError Show(Ctl form, bool modal) {
  FormInst* f = FormPtr(form);
  if (f == nullptr || form.index >= 0) return FormsError::kObjectNotSet;
  // A second modal Show of the same form is refused, as it would start another loop waiting for a
  // form that is already being waited for.
  if (modal &&
      std::find(g_forms.modal.begin(), g_forms.modal.end(), form.form) != g_forms.modal.end())
    return FormsError::kIllegalFunctionCall;
  bool wasVisible = f->visible;
  f->visible = true;
  // Removing it first keeps a slot in each list at most once, and showing a visible form again
  // brings it to the top.
  RemoveFromOrder(form.form);
  g_forms.zorder.push_back(form.form);
  if (modal) g_forms.modal.push_back(form.form);
  if (!wasVisible) QueueEvent(EventKind::kPaint, form);
  // The first focus is left to RepairFocus at the next dispatch. As Paint is already queued by
  // then, a newly shown form gets its Paint before its GotFocus.
  if (f->focus < 0) g_forms.checkFocus = true;
  // Handlers run inside this loop and may free the form, so f must not be used after it.
  if (modal) RunModalLoop(form);
  return FormsError::kNone;
}

FormsError Hide(Ctl form) {
  FormInst* f = FormPtr(form);
  if (f == nullptr || form.index >= 0) return FormsError::kObjectNotSet;
  // The focus index is kept, so a form shown again still has the same control focused. A running
  // modal loop notices the change through ModalDone.
  f->visible = false;
  RemoveFromOrder(form.form);
  if (g_forms.openList.form == form.form) CloseOpenList();
  return FormsError::kNone;
}

FormsError Unload(Ctl form) {
  FormInst* f = FormPtr(form);
  if (f == nullptr || form.index >= 0) return FormsError::kObjectNotSet;
  if (f->unloading) return FormsError::kNone;  // Unload called again from its own Unload event
  f->unloading = true;
  // The form is still complete here, so its Unload handler can read its controls.
  RaiseEvent(EventKind::kUnload, form);
  // Looked up again because f may dangle: a handler that calls EndForms has freed every form.
  if (FormPtr(form) == nullptr) return FormsError::kNone;  // the handler unloaded it already
  if (g_forms.openList.form == form.form) CloseOpenList();
  RemoveFromOrder(form.form);
  g_forms.forms[static_cast<size_t>(form.form)].reset();
  return FormsError::kNone;
}

// Only the form part of the handle counts, so a control's handle searches its own form. Of several
// controls with the same name, the first in the table is found.
Ctl Find(Ctl form, std::string_view name) {
  FormInst* f = FormPtr(form);
  if (f == nullptr) return Ctl{};
  for (size_t i = 0; i < f->controls.size(); ++i)
    if (SameName(f->controls[i].name, name))
      return ControlHandle(form.form, static_cast<int16_t>(i));
  return Ctl{};
}

ControlKind Kind(Ctl ctl) {
  if (ctl.index < 0) return FormPtr(ctl) != nullptr ? ControlKind::kForm : ControlKind::kNone;
  ControlInst* c = ControlPtr(ctl);
  return c != nullptr ? c->kind : ControlKind::kNone;
}

std::string Name(Ctl ctl) {
  if (ctl.index < 0) {
    FormInst* f = FormPtr(ctl);
    return f != nullptr ? f->name : std::string{};
  }
  ControlInst* c = ControlPtr(ctl);
  return c != nullptr ? c->name : std::string{};
}

Ctl Parent(Ctl ctl) {
  ControlInst* c = ControlPtr(ctl);
  if (c == nullptr) return Ctl{};
  return c->parent < 0 ? FormHandle(ctl.form) : ControlHandle(ctl.form, c->parent);
}

// Checks the form only, so it answers even when the control index is out of range.
Ctl FormOf(Ctl ctl) {
  return FormPtr(ctl) != nullptr ? FormHandle(ctl.form) : Ctl{};
}

size_t ControlCount(Ctl form) {
  FormInst* f = FormPtr(form);
  return f != nullptr ? f->controls.size() : 0;
}

Ctl ControlAt(Ctl form, size_t index) {
  FormInst* f = FormPtr(form);
  if (f == nullptr || index >= f->controls.size()) return Ctl{};
  return ControlHandle(form.form, static_cast<int16_t>(index));
}

void RaiseEvent(EventKind kind, Ctl target, int16_t keyCode, int16_t shift) {
  FormInst* f = FormPtr(target);
  if (f == nullptr || g_forms.ending) return;
  const EventBinding* b = FindBinding(*f, kind, target.index);
  if (b == nullptr) return;
  // Replaces the shift the caller passed, so a GotFocus handler can tell a move made with Shift
  // held from a forward one.
  if (kind == EventKind::kGotFocus && MachineShiftHeld()) shift = keys::kShiftMask;
  EventArgs args{kind, FormHandle(target.form), target, keyCode, shift};
  // A nested handler runs without a catch of its own, so std::bad_alloc unwinds through it to the
  // outermost handler below.
  if (g_forms.inHandler) {
    b->handler(args);
    return;
  }
  const InHandlerScope inside;
  bool outOfMemory = false;
  try {
    b->handler(args);
  } catch (const std::bad_alloc&) {
    if (g_forms.outOfMemory == nullptr) throw;
    outOfMemory = true;
  }
  // Still inside: memory that runs out again while this is reported goes on to the caller.
  if (outOfMemory) g_forms.outOfMemory();
}

// Nothing is checked or merged here: DispatchPending drops targets that have gone by then, and an
// event queued twice is raised twice.
void QueueEvent(EventKind kind, Ctl target) {
  g_forms.pending.push_back(PendingEvent{kind, target});
}

// Walks from the control up through its frames, so a visible check box in a hidden frame counts as
// hidden. The form's own visible flag is not looked at; callers test it themselves.
bool EffectivelyVisible(const FormInst& form, int16_t index) {
  while (index >= 0) {
    const ControlInst& c = form.controls[static_cast<size_t>(index)];
    if (!c.visible) return false;
    index = c.parent;
  }
  return true;
}

bool EffectivelyEnabled(const FormInst& form, int16_t index) {
  // Here the form's own flag does count, unlike in EffectivelyVisible.
  if (!form.enabled) return false;
  while (index >= 0) {
    const ControlInst& c = form.controls[static_cast<size_t>(index)];
    if (!c.enabled) return false;
    index = c.parent;
  }
  return true;
}

bool CanFocus(const FormInst& form, int16_t index) {
  if (index < 0 || static_cast<size_t>(index) >= form.controls.size() || !form.visible)
    return false;
  ControlKind k = form.controls[static_cast<size_t>(index)].kind;
  if (k != ControlKind::kDropDown && k != ControlKind::kCheckBox && k != ControlKind::kButton)
    return false;
  return EffectivelyVisible(form, index) && EffectivelyEnabled(form, index);
}

// Does not ask whether the control can take the focus; callers must have chosen one with CanFocus
// or NextInTabOrder.
void FocusControl(int16_t slot, int16_t index, bool queued) {
  Ctl handle = ControlHandle(slot, index);
  FormInst* f = FormPtr(handle);
  if (f == nullptr || f->focus == index) return;
  if (g_forms.openList.form == slot) CloseOpenList();
  // Set before the event, so that the handler already finds this control focused, and
  // DispatchPending can compare a queued GotFocus with it.
  f->focus = index;
  if (queued)
    QueueEvent(EventKind::kGotFocus, handle);
  else
    RaiseEvent(EventKind::kGotFocus, handle);
}

std::vector<int16_t> TabOrder(const FormInst& form) {
  std::vector<int16_t> order;
  for (size_t i = 0; i < form.controls.size(); ++i)
    if (CanFocus(form, static_cast<int16_t>(i))) order.push_back(static_cast<int16_t>(i));
  // Stable, so that controls with equal tab indexes keep their table order: tab indexes 2, 1, 1
  // give the order 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](int16_t a, int16_t b) {
    return form.controls[static_cast<size_t>(a)].tabIndex <
           form.controls[static_cast<size_t>(b)].tabIndex;
  });
  return order;
}

int16_t NextInTabOrder(const FormInst& form, int16_t from, int direction) {
  std::vector<int16_t> order = TabOrder(form);
  if (order.empty()) return -1;
  auto it = std::find(order.begin(), order.end(), from);
  if (it == order.end()) {
    // from cannot take the focus: continue from where its tab index would stand.
    if (from < 0 || static_cast<size_t>(from) >= form.controls.size())
      return direction > 0 ? order.front() : order.back();
    // Example: from has tab index 3 and the others 1, 2 and 5. Forward gives the control with 5,
    // backward the one with 2; past either end the search wraps round.
    int16_t tab = form.controls[static_cast<size_t>(from)].tabIndex;
    if (direction > 0) {
      for (int16_t i : order)
        if (form.controls[static_cast<size_t>(i)].tabIndex > tab) return i;
      return order.front();
    }
    for (auto r = order.rbegin(); r != order.rend(); ++r)
      if (form.controls[static_cast<size_t>(*r)].tabIndex < tab) return *r;
    return order.back();
  }
  auto pos = static_cast<size_t>(it - order.begin());
  size_t n = order.size();
  // Adding n before subtracting 1 keeps the unsigned value from going below zero: of three
  // controls, position 0 going back gives (0 + 3 - 1) % 3 = 2.
  return order[direction > 0 ? (pos + 1) % n : (pos + n - 1) % n];
}

void RepairFocus() {
  // Cleared first, so a request made during this pass is kept for the next round.
  g_forms.checkFocus = false;
  for (size_t slot = 0; slot < g_forms.forms.size(); ++slot) {
    FormInst* f = g_forms.forms[slot].get();
    if (f == nullptr || !f->visible) continue;
    if (f->focus >= 0 && CanFocus(*f, f->focus)) continue;
    int16_t next = NextInTabOrder(*f, f->focus, +1);
    // No control can take the focus, so the form holds none and no event is raised.
    if (next < 0) {
      f->focus = -1;
      continue;
    }
    // Queued, because a handler run at once could load or unload forms while this loop walks their
    // list.
    FocusControl(static_cast<int16_t>(slot), next, true);
  }
}

// Returns the key code the toolkit should act on: the original when no handler is bound, otherwise
// whatever the handler left in args, where 0 cancels the key. As args is local, the result can be
// read even if the handler unloaded the form.
int16_t RaiseKeyDown(Ctl target, int16_t keyCode, int16_t shift) {
  FormInst* f = FormPtr(target);
  if (f == nullptr || g_forms.ending) return keyCode;
  const EventBinding* b = FindBinding(*f, EventKind::kKeyDown, target.index);
  if (b == nullptr) return keyCode;
  EventArgs args{EventKind::kKeyDown, FormHandle(target.form), target, keyCode, shift};
  b->handler(args);
  return args.keyCode;
}
