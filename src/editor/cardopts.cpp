// The dialog's life: start-up in both modes, restoring the recorded interface and recording the
// chosen one in CARD 1, the three buttons, the help line texts, the build-version key and the
// "/XY" mouse hand-over.
#include "editor/cardopts.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "config/kvttape.h"
#include "config/records.h"
#include "editor/cardopts_cmdline.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_panel.h"
#include "editor/cardopts_ui.h"
#include "editor/cardopts_units.h"
#include "forms/controls.h"
#include "forms/display.h"
#include "forms/events.h"
#include "forms/kit.h"
#include "forms/palette.h"
#include "platform/console.h"
#include "platform/drivers/drivers.h"
#include "platform/machine/services.h"
#include "platform/screen/screen.h"
#include "platform/support.h"
#include "platform/text.h"
#include "reslib/ldrfile.h"
#include "reslib/res_wapr.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"

namespace {

// The one state shared by the event handlers, which receive only the event and find the dialog,
// its controls and the library here.
EditorState g_editor;

// The record's handles, each found by its member's name.
struct ControlName {
  const char* name;
  Ctl DialogControls::*handle;
};
// Builds the name and the member pointer from one word, so the two cannot drift apart and a
// misspelt member does not compile.
#define CONTROL(member) \
  { #member, &DialogControls::member }
// A control added to DialogControls needs an entry here, or its handle is never looked up. The
// member names must equal the control names in the form.
constexpr ControlName kControlNames[] = {
    CONTROL(Label3),    CONTROL(cboActiveDriver), CONTROL(Frame1),    CONTROL(Label1),
    CONTROL(cboList1),  CONTROL(Label2),          CONTROL(cboList2),  CONTROL(Label4),
    CONTROL(cboList3),  CONTROL(chkStopStart),    CONTROL(cmdReScan), CONTROL(cmdOk),
    CONTROL(cmdCancel),
};
#undef CONTROL

constexpr const char* kOldLibraryMessage =
    "The revision of the KVT.RLB file you are trying to configure is\r"
    "too old to be configured using KVT_CFG. To configure this file,\r"
    "you must use one of the old configuration utilities:\r"
    "\r"
    "  MUVRA.EXE   PELNOK.EXE  DRASTI.EXE    WOLMEX.EXE\r"
    "  GANTRO.EXE  FESKIL.EXE    K260.EXE\r"
    "\r"
    "See your OLD Trelane Installation manual for more\r"
    "information.";

// The dialog and its controls take the form colours; Re-Scan keeps its own, Ok and Cancel take
// only the background.
void ColourDialog(Ctl form) {
  const int16_t fore = GetColor(ColorIndex::kFormForeColor);
  const int16_t back = GetColor(ColorIndex::kFormBackColor);
  (void)SetProp(form, Prop::kForeColor, fore);
  (void)SetProp(form, Prop::kBackColor, back);
  // The handles must already be filled in; Form_Load looks them up before any start-up path runs.
  const DialogControls& d = g_editor.controls;
  for (size_t i = 0; i < ControlCount(form); ++i) {
    Ctl c = ControlAt(form, i);
    if (c == d.cmdReScan) continue;
    if (c != d.cmdOk && c != d.cmdCancel) (void)SetProp(c, Prop::kForeColor, fore);
    (void)SetProp(c, Prop::kBackColor, back);
  }
}

void ShowTitleBar(const std::string& tail) {
  Ctl title = Form(frmTitleBar);
  // In an interactive start a tail that is not empty begins with "/XY", and the title then gets
  // the menu line instead of the caption.
  if (tail.empty()) {
    (void)SetCaption(Find(title, "Label1"), kTitleCaption);
  } else {
    (void)SetTitleMenuLine();
  }
  (void)Show(title);
}

void ShowStatusBar() {
  // The height less one is the last row: 24 on a screen of 25 rows.
  Ctl status = Form(frmStatusBar);
  (void)SetProp(status, Prop::kTop, ScreenHeight() - 1);
  (void)Show(status);
}

// Closes the library when it is open; a failure is reported.
void CloseLibrary() {
  EditorState& st = g_editor;
  if (st.libraryHandle <= 0) return;
  const int16_t rc = CloseResFile(st.libraryHandle);
  st.libraryHandle = 0;
  if (rc < 0) {
    ShowResError(rc, st.libraryPath, 0, panel::LocationOf({"Form_Unload"}));
    st.exitStatus = kExitFailed;
  }
}

// Memory ran out inside a handler: the system's report (in the dialog, its message box), then
// the program ends with the library as far as it was saved.
void OutOfMemory() {
  EditorState& st = g_editor;
  st.exitStatus = kExitFailed;
  (void)ShowMsgBox(st.saved ? std::string(kOutOfMemoryText) + "\rThe library was saved."
                            : std::string(kOutOfMemoryText),
                   0, "Error: CARDOPTS.F>frmInterfaceOpts");
  EndDialog();
}

void InteractiveStart() {
  EditorState& st = g_editor;
  ReadINIFile();
  // A message box that could not be shown has ended the program.
  if (DialogEnded()) return EndAfterFailure();
  (void)SetSystemColor(static_cast<int>(SystemColorSlot::kDesktopPattern), ' ');
  ColourDialog(st.dialog);
  ShowTitleBar(st.commandTail);

  const std::string path = FindProgram("KVT.RLB", kTrue);
  if (path.empty()) return EndAfterFailure();
  st.libraryPath = path;
  DriverLibrarySet(st.libraryPath);  // the drivers come from this library, not another copy
  st.libraryHandle = res_wapr::LoadResFile(st.libraryPath);
  if (st.libraryHandle < 0) {
    const std::string location = panel::LocationOf({"Form_Load", 1});
    const std::string kind = LibraryKindText(st.libraryHandle);
    if (kind.empty()) {
      ShowResError(st.libraryHandle, st.libraryPath, 0, location);
    } else {
      (void)ShowMsgBox(ResErrorMessage(st.libraryHandle, st.libraryPath, 0) + "\rIt is " + kind +
                           ", not a regular file.",
                       0, "Error: " + location);
    }
    return EndAfterFailure();
  }
  ShowStatusBar();
  SetHelpText(st.libraryPath);

  ResInfo info;
  const int16_t rc = res_wapr::GetResInfo("VERS", 1, &info);
  if (rc == TYPE_NOT_FOUND) {
    (void)ShowMsgBox(kOldLibraryMessage, 0, "Old KVT.RLB File");
    return EndAfterFailure();
  }
  if (rc < 0) {
    ShowResError(rc, "VERS", 1, panel::LocationOf({"Form_Load", 2}));
    return EndAfterFailure();
  }
  for (const InterfaceUnit* unit : InterfaceUnits())
    (void)AddItem(st.controls.cboActiveDriver, ValueItem(unit->name, unit->driverId));
  loadCardRes();
}

}  // namespace

EditorState& Editor() {
  return g_editor;
}

std::string LibraryKindText(int16_t code) {
  // The host error is consulted only for BAD_PATH. Other codes, and kinds without a name, give an
  // empty string, which tells the caller to show the plain error.
  const char* kind = code == BAD_PATH ? FileKindName(ResHostError()) : nullptr;
  return kind != nullptr ? kind : "";
}

void ResetEditor() {
  g_editor = EditorState{};
  for (const InterfaceUnit* unit : InterfaceUnits()) {
    if (unit->reset != nullptr) unit->reset();
  }
}

// Joins the arguments after the program name with single spaces, drops leading spaces and turns
// letters to upper case: "/xy10:5" becomes "/XY10:5".
std::string CommandTailOf(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  size_t start = tail.find_first_not_of(' ');
  // A tail of spaces alone becomes empty and so starts the dialog interactively.
  tail = start == std::string::npos ? std::string() : tail.substr(start);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail;
}

bool IsXyTail(const std::string& tail) {
  // Expects the upper-case tail that CommandTailOf makes. A tail shorter than three characters
  // simply does not match.
  return tail.compare(0, 3, "/XY") == 0;
}

bool IsInteractiveTail(const std::string& tail) {
  return tail.empty() || IsXyTail(tail);
}

bool FindDialogControls(Ctl form, DialogControls* controls, std::string* missing) {
  // Filled locally first, so the caller's record changes only when the whole set was found;
  // missing is set only on failure.
  DialogControls found;
  for (const ControlName& c : kControlNames) {
    found.*c.handle = Find(form, c.name);
    if (!IsValid(found.*c.handle)) {
      *missing = c.name;
      return false;
    }
  }
  *controls = found;
  return true;
}

const DialogControls& Dlg() {
  return g_editor.controls;
}

// Callers test this after a step that may have ended the dialog, and return at once if so, because
// the control handles and the library may be gone.
bool DialogEnded() {
  return FormsEnding() || !IsValid(g_editor.dialog);
}

void EndDialog() {
  // Unloading leads to Form_Unload, which closes the library and ends the forms.
  if (IsValid(g_editor.dialog)) {
    (void)Unload(g_editor.dialog);
    return;
  }
  // A report printed because no box could be shown (kvt_cfg ID has no screen) ended the forms
  // without unloading the dialog: the library is closed all the same.
  CloseLibrary();
}

void EndAfterFailure() {
  g_editor.exitStatus = kExitFailed;
  EndDialog();
}

void Form_Load(EventArgs& e) {
  EditorState& st = g_editor;
  SetOutOfMemoryHandler(OutOfMemory);
  st.dialog = e.form;
  KitWork work;
  if (!KitStartup(&work)) {
    st.exitStatus = kExitFailed;
    EndForms();
    return;
  }
  // The form table and the record of its controls disagree: nothing of the dialog can work.
  if (std::string missing; !FindDialogControls(st.dialog, &st.controls, &missing)) {
    (void)ShowMsgBox("The dialog has no control named " + missing + ".", 0,
                     "Error: " + panel::LocationOf({"Form_Load"}));
    return EndAfterFailure();
  }
  if (st.script.mode != ScriptMode::kNone) {
    runScript();
    return;
  }
  if (!IsInteractiveTail(st.commandTail)) {
    selectDriverFromCommandLine(st.commandTail);
    return;
  }
  InteractiveStart();
}

void loadCardRes() {
  EditorState& st = g_editor;
  uint8_t card[kCardSize] = {};
  if (!panel::LoadRecord("CARD", kCardResId, card, {"loadCardRes"})) return EndAfterFailure();
  uint16_t id = 0;
  uint16_t size = 0;
  (void)CardSlotGet(card, sizeof card, 0, &id, &size);
  st.currentCardId = static_cast<int16_t>(id);
  const Ctl list = st.controls.cboActiveDriver;
  const int32_t count = GetProp(list, Prop::kListCount);
  for (int32_t i = 0; i < count; ++i) {
    if (ItemNumber(ListText(list, i), kItemValueColumn) != st.currentCardId) continue;
    const InterfaceUnit* unit = UnitAt(i);
    const int32_t index =
        unit != nullptr && unit->startItem != nullptr ? ListIndexOf(unit->startItem()) : i;
    (void)SetProp(list, Prop::kListIndex, index);
    return;
  }
  setupInterfacePanel();
}

// Records the choice in slot 0 before the panel is rebuilt. shownInterface is updated last, so
// during the rebuild it still holds the previous list index; it is an index, not an interface id.
void cboActiveDriver_Click(EventArgs&) {
  saveCardRes(0);
  if (DialogEnded()) return;
  setupInterfacePanel();
  if (DialogEnded()) return;
  g_editor.shownInterface =
      static_cast<int16_t>(GetProp(g_editor.controls.cboActiveDriver, Prop::kListIndex));
}

void saveCardRes(int16_t slot) {
  std::array<uint8_t, kCardSize> card{};
  if (!panel::LoadRecord("CARD", kCardResId, card, {"saveCardRes", 1})) return EndAfterFailure();
  const int16_t id = static_cast<int16_t>(StoredInterfaceId(static_cast<uint16_t>(
      ItemNumber(SelectedText(g_editor.controls.cboActiveDriver), kItemValueColumn))));
  // Nothing to do when the slot already names the interface and its driver is the loaded one.
  // The loaded driver alone does not say what the slot holds: only some interfaces load
  // theirs, so after LMQ, RBX and LMQ again the loaded driver is LMQ's while the slot names
  // RBX, and the user's last choice must still be recorded.
  const bool loaded = static_cast<int16_t>(DriverCall(kReqInterfaceId, 0, 0)) == id;
  uint16_t slotId = 0, slotSize = 0;
  if (loaded &&
      CardSlotGet(card.data(), card.size(), static_cast<size_t>(slot), &slotId, &slotSize) &&
      static_cast<int16_t>(slotId) == id)
    return;
  ResInfo info;
  if (int16_t rc = res_wapr::GetResInfo("DRVR", id, &info); rc < 0) {
    ShowResError(rc, "DRVR", id, panel::LocationOf({"saveCardRes", 2}));
    return;
  }
  if (!CardSlotSet(card.data(), card.size(), static_cast<size_t>(slot), static_cast<uint16_t>(id),
                   info.size))
    return;
  if (!panel::StoreRecord("CARD", kCardResId, card, {"saveCardRes", 3})) return EndAfterFailure();
  const InterfaceUnit* unit = UnitFor(static_cast<uint16_t>(id));
  if (!loaded && unit != nullptr && unit->loadsDriver)
    (void)DriverCall(kReqSelect, static_cast<uint32_t>(id), 0);
}

bool saveLibrary() {
  EditorState& st = g_editor;
  const int16_t rc = SaveResFile(st.libraryHandle);
  if (rc < 0) {
    (void)ShowSaveError(rc, st.libraryPath, ResHostError(), panel::LocationOf({"cmdOk_Click"}),
                        ResSaveNoteLines(st.libraryPath));
    st.exitStatus = kExitFailed;
    return false;
  }
  st.saved = true;
  // What the save has to tell besides (a save without a lock): in a message box over the
  // dialog, on standard error otherwise.
  const std::vector<std::string> notes = ResSaveNoteLines(st.libraryPath);
  const Screen* screen = AttachedScreen();
  if (!notes.empty() && screen != nullptr && screen->FullScreen()) {
    std::string text;
    for (const std::string& line : notes) text += (text.empty() ? "" : "\r") + line;
    (void)ShowMsgBox(text, 0, "Warning: CARDOPTS.F>cmdOk_Click");
  } else {
    // On a console the path is made safe for a terminal, as every other line there is.
    for (const std::string& line :
         ResSaveNoteLines(Escaped(st.libraryPath, EscapeStyle::kHostText)))
      (void)ConsoleWriteErrorLine(line);
  }
  return true;
}

void cmdOk_Click(EventArgs&) {
  // A panel that could not be stored (its change dropped) or a card that could not be written
  // is reported and leaves the program's status failed, even when the save that follows has
  // nothing to write.
  const int errorsBefore = Msgs().errorsShown;
  okInterfaceChanges();
  if (DialogEnded()) return;
  if (Msgs().errorsShown != errorsBefore) g_editor.exitStatus = kExitFailed;
  (void)saveLibrary();
  EndDialog();
}

void cmdCancel_Click(EventArgs&) {
  // Leaves without calling saveLibrary.
  EndDialog();
}

void cmdReScan_Click(EventArgs&) {
  // Rebuilds the panel for the current selection without touching CARD 1.
  setupInterfacePanel();
}

void Form_Paint(EventArgs&) {
  EditorState& st = g_editor;
  // Painting can happen many times, but the pointer is placed only at the first paint.
  if (st.mousePlaced != kFalse || !IsXyTail(st.commandTail)) return;
  st.mousePlaced = kTrue;
  // Drops "/XY": from "/XY10:5" remains "10:5", which moves the pointer to 10 and 5.
  const std::string position = st.commandTail.substr(3);
  const size_t colon = position.find(':');
  if (colon == std::string::npos) return;  // without a colon the pointer stays where it is
  MachineMoveMouse(ItemNumber(position.substr(0, colon)), ItemNumber(position.substr(colon + 1)));
}

void Form_Unload(EventArgs&) {
  EditorState& st = g_editor;
  CloseLibrary();
  if (IsXyTail(st.commandTail)) {
    int16_t column = 0;
    int16_t row = 0;
    (void)MachineMousePosition(&column, &row);
    // Hands the pointer position on through the keyboard buffer, row in the first byte and column
    // in the third. Each is cut to its low eight bits.
    MachineSetKeyboardBuffer(static_cast<uint8_t>(row), 0, static_cast<uint8_t>(column), 0);
  }
  EndForms();
}

void cboActiveDriver_GotFocus(EventArgs& e) {
  // With Shift held the help line keeps its present text.
  if ((e.shift & keys::kShiftMask) != 0) return;
  SetHelpText("Select the default interface for all KVT applications.");
}

void cmdCancel_GotFocus(EventArgs&) {
  SetHelpText("Discard any changes and exit.");
}

void cmdOk_GotFocus(EventArgs&) {
  SetHelpText("Save changes to KVT.RLB and exit.");
}

namespace {
void BuildVersionKey(EventArgs& e) {
  // Reacts to Alt+B only; clearing the key code afterwards marks the key as used.
  if (e.keyCode != 'B' || (e.shift & keys::kAltMask) == 0) return;
  ShowBuildVersion("Configuration Editor");
  e.keyCode = 0;
}
}  // namespace

void cmdOk_KeyDown(EventArgs& e) {
  BuildVersionKey(e);
}

void cmdCancel_KeyDown(EventArgs& e) {
  BuildVersionKey(e);
}

void cboActiveDriver_KeyDown(EventArgs&) {
  // Redraws the frame for any key, whether or not it changes the selection.
  Refresh(g_editor.controls.Frame1);
}
