/*
 * Runs the input loop of the toolkit and decides which form and control hold the keyboard. The
 * four loop functions go through Loop into LoopSteps, whose rounds dispatch queued events, test
 * the reasons to stop, draw the screen and then take one input. Handlers can call back into these
 * functions, so loops nest, and they share the one FormsState that Forms() returns. EndForms sets
 * its ending flag, which a nested loop and those around it each see once control is back with
 * them.
 */
#include "forms/events.h"

#include <algorithm>
#include <new>
#include <vector>

#include "forms/draw.h"
#include "forms/state.h"
#include "platform/screen/screen.h"

namespace {

// Why LoopSteps returned. kIdle comes only from a loop that does not wait, kDone only from a done
// callback.
enum class Stop : uint8_t { kNoForms, kEnded, kClosed, kIdle, kDone };

// Hidden forms count too: a program whose forms are all hidden keeps its event loop running until
// they are unloaded.
bool AnyFormLoaded() {
  for (const auto& f : Forms().forms)
    if (f) return true;
  return false;
}

void DispatchPending() {
  FormsState& st = Forms();
  while (!st.ending) {
    // Comes before the test for an empty queue because the repair can itself queue a GotFocus. It
    // is asked again each round, since the handler just run may have changed what can take the
    // focus.
    if (st.checkFocus) RepairFocus();
    if (st.pending.empty()) break;
    // Copied and removed before the handler runs, because the handler may queue more events or
    // clear the queue through EndForms.
    PendingEvent e = st.pending.front();
    st.pending.pop_front();
    FormInst* f = FormPtr(e.target);
    if (f == nullptr) continue;
    // The focus has moved on since this was queued, so the control must not be told it has it.
    if (e.kind == EventKind::kGotFocus && f->focus != e.target.index) continue;
    if (e.kind == EventKind::kPaint && !f->visible) continue;
    RaiseEvent(e.kind, e.target);
  }
}

// Milliseconds until a shown clock has a new time to show; -1 when no clock runs.
int NextWakeMs() {
  FormsState& st = Forms();
  int32_t interval = -1;
  for (int16_t slot : st.zorder) {
    FormInst* f = st.forms[static_cast<size_t>(slot)].get();
    if (f == nullptr || !f->visible) continue;
    for (size_t i = 0; i < f->controls.size(); ++i) {
      const ControlInst& c = f->controls[i];
      if (c.kind != ControlKind::kClock || c.interval <= 0 ||
          !EffectivelyVisible(*f, static_cast<int16_t>(i)))
        continue;
      interval = interval < 0 ? c.interval : std::min(interval, c.interval);
    }
  }
  if (interval < 0 || st.screen == nullptr) return -1;
  int32_t ms = st.screen->Now().msOfDay;
  // Waits for the next full second, plus whole seconds for a longer interval, rounded up. At 678
  // ms into a second, wait is 322; an interval of 2500 rounds to 3 seconds and adds 2000, so the
  // result is 2324. The extra 2 ms put the wake just past the change of second.
  int wait = 1000 - ms % 1000;
  if (interval > 1000) wait += ((interval + 999) / 1000 - 1) * 1000;
  return wait + 2;
}

// dispatch false: the loop of a message box, which handles its own input only; queued events
// and the focus repair of the forms behind it wait for the loop of the handler that called it.
Stop LoopSteps(bool wait, bool stopWhenNoForms, bool dispatch, bool (*done)(const void*),
               const void* context) {
  FormsState& st = Forms();
  for (;;) {
    if (dispatch) DispatchPending();
    if (st.ending) return Stop::kEnded;
    if (done != nullptr && done(context)) return Stop::kDone;
    if (stopWhenNoForms && !AnyFormLoaded()) return Stop::kNoForms;
    RenderNow();
    if (st.screen == nullptr) return Stop::kClosed;
    // Stamped only here, after handlers and drawing are finished, so that a slow handler does not
    // use up the double-click time before the user's second press can be read.
    if (st.closingClick.stampPending) {
      st.closingClick.stampPending = false;
      st.closingClick.ms = st.screen->Now().monotonicMs;
    }
    InputEvent e = st.screen->WaitEvent(wait ? NextWakeMs() : 0);
    switch (e.kind) {
      case InputKind::kClosed:
        return wait ? Stop::kClosed : Stop::kIdle;
      case InputKind::kTimeout:
        if (!wait) return Stop::kIdle;
        // A clock is due: the next round draws the screen again with the new time.
        break;
      case InputKind::kResize: {
        // Under a message box (its loop dispatches nothing) the forms' Paint runs at once,
        // so that they take their places on the new screen while the box is still open.
        const std::vector<int16_t> shown = st.zorder;
        for (int16_t slot : shown) {
          if (dispatch)
            QueueEvent(EventKind::kPaint, FormHandle(slot));
          else
            RaiseEvent(EventKind::kPaint, FormHandle(slot));
        }
        break;
      }
      case InputKind::kKey:
        HandleKey(e);
        break;
      case InputKind::kMouseDown:
        HandleMouse(e);
        break;
      case InputKind::kWheelUp:
      case InputKind::kWheelDown:
        HandleWheel(e);
        break;
    }
  }
}

// LoopSteps; memory that runs out in the toolkit's own work outside a handler is handled as in
// a handler (RaiseEvent), and the loop goes on (it ends at once when the handler ended it).
Stop Loop(bool wait, bool stopWhenNoForms, bool dispatch, bool (*done)(const void*),
          const void* context) {
  FormsState& st = Forms();
  for (;;) {
    // Inside a handler the exception must pass through to the outermost RaiseEvent, which leaves
    // that handler as a whole; catching it here would resume a loop in the middle of it.
    if (st.inHandler || st.outOfMemory == nullptr)
      return LoopSteps(wait, stopWhenNoForms, dispatch, done, context);
    try {
      return LoopSteps(wait, stopWhenNoForms, dispatch, done, context);
    } catch (const std::bad_alloc&) {
    }
    const InHandlerScope inside;
    st.outOfMemory();
  }
}

LoopEnd ToLoopEnd(Stop stop) {
  switch (stop) {
    case Stop::kEnded:
      return LoopEnd::kEnded;
    case Stop::kClosed:
      return LoopEnd::kInputClosed;
    case Stop::kIdle:
      return AnyFormLoaded() ? LoopEnd::kIdle : LoopEnd::kNoForms;
    // Stands for kNoForms alone: kDone needs a done callback, and the callers of ToLoopEnd pass
    // none.
    default:
      return LoopEnd::kNoForms;
  }
}

bool ModalDone(const void* context) {
  const Ctl& form = *static_cast<const Ctl*>(context);
  FormInst* f = FormPtr(form);
  if (f == nullptr || !f->visible) return true;
  auto& m = Forms().modal;
  // A modal form that is shown again without modal leaves the modal list while still visible, and
  // that ends its loop as well.
  return std::find(m.begin(), m.end(), form.form) == m.end();
}

}  // namespace

LoopEnd RunEventLoop() {
  return ToLoopEnd(Loop(true, true, true, nullptr, nullptr));
}

LoopEnd PumpEvents() {
  return ToLoopEnd(Loop(false, true, true, nullptr, nullptr));
}

void SetOutOfMemoryHandler(void (*handler)()) {
  Forms().outOfMemory = handler;
}

void EndForms() {
  FormsState& st = Forms();
  // Set before the forms go, since it is what makes RaiseEvent deliver nothing more and the loops
  // return.
  st.ending = true;
  for (auto& f : st.forms) f.reset();
  st.zorder.clear();
  st.modal.clear();
  st.pending.clear();
  st.openList = Ctl{};
}

bool FormsEnding() {
  return Forms().ending;
}

// False means the loop ended before done held, through EndForms or closed input, so callers must
// not take the result for an answer by the user.
bool RunInputLoopUntil(bool (*done)(const void* context), const void* context) {
  return Loop(true, false, false, done, context) == Stop::kDone;
}

void RunModalLoop(Ctl form) {
  Loop(true, false, true, ModalDone, &form);
  auto& m = Forms().modal;
  // Needed when the input closed: the form is then still visible and listed, and ActiveForm would
  // go on preferring it.
  m.erase(std::remove(m.begin(), m.end(), form.form), m.end());
}

void RenderNow() {
  FormsState& st = Forms();
  if (st.screen == nullptr || st.textMode) return;
  ComposeScreen(st.frame, st.cursor);
  st.screen->Present(st.frame, st.cursor);
  st.presented = true;
}

FormsError SetFocus(Ctl ctl) {
  FormInst* f = FormPtr(ctl);
  // A handle to the form itself also fails here, as ControlPtr refuses index -1.
  if (f == nullptr || ControlPtr(ctl) == nullptr) return FormsError::kObjectNotSet;
  if (!CanFocus(*f, ctl.index)) return FormsError::kIllegalFunctionCall;
  // Not queued, so the GotFocus handler has finished when SetFocus returns. A control that already
  // has the focus gets no event.
  FocusControl(ctl.form, ctl.index, false);
  return FormsError::kNone;
}

Ctl ActiveForm() {
  FormsState& st = Forms();
  for (auto it = st.modal.rbegin(); it != st.modal.rend(); ++it) {
    Ctl h = FormHandle(*it);
    FormInst* f = FormPtr(h);
    if (f != nullptr && f->visible) return h;
  }
  // From the top down. A shown form holding only labels or clocks is passed over, so that it can
  // lie above a form with buttons without taking its keys; the last pass takes it if there is
  // nothing better.
  for (auto it = st.zorder.rbegin(); it != st.zorder.rend(); ++it) {
    FormInst* f = st.forms[static_cast<size_t>(*it)].get();
    if (f == nullptr || !f->visible) continue;
    for (size_t i = 0; i < f->controls.size(); ++i)
      if (CanFocus(*f, static_cast<int16_t>(i))) return FormHandle(*it);
  }
  for (auto it = st.zorder.rbegin(); it != st.zorder.rend(); ++it) {
    FormInst* f = st.forms[static_cast<size_t>(*it)].get();
    if (f != nullptr && f->visible) return FormHandle(*it);
  }
  return Ctl{};
}

Ctl FocusedControl() {
  Ctl form = ActiveForm();
  FormInst* f = FormPtr(form);
  if (f == nullptr || f->focus < 0) return Ctl{};
  return ControlHandle(form.form, f->focus);
}
