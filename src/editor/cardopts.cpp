// The dialog's life: start-up in both modes, restoring the recorded interface, the three
// buttons, the help line texts, the build-version key and the "/XY" mouse hand-over.
#include "editor/cardopts.h"

#include <cctype>

#include "config/kvttape.h"
#include "config/records.h"
#include "editor/cardopts_cmdline.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_ui.h"
#include "forms/controls.h"
#include "forms/display.h"
#include "forms/events.h"
#include "forms/kit.h"
#include "forms/palette.h"
#include "platform/machine/services.h"
#include "platform/screen/screen.h"
#include "platform/support.h"
#include "reslib/ldrfile.h"
#include "reslib/res_wapr.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"

namespace {

EditorState g_editor;

struct InterfaceItem {
  const char* name;
  int16_t id;
};
constexpr InterfaceItem kInterfaceList[kInterfaceItems] = {
    {"ASPI", kIfAspi},     {"Parallel Port", kIfParallel},
    {"LMQ", kIfLmq},       {"RB-6", kIfRb6},
    {"RBX", kIfRbx},       {"QM/3", kIfQm3},
    {"Windows NT", kIfNt},
};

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
  const int16_t fore = GetColor(colorindex::kFormFore);
  const int16_t back = GetColor(colorindex::kFormBack);
  (void)SetProp(form, Prop::kForeColor, fore);
  (void)SetProp(form, Prop::kBackColor, back);
  for (size_t i = 0; i < ControlCount(form); ++i) {
    Ctl c = ControlAt(form, i);
    const std::string name = Name(c);
    if (name == "cmdReScan") continue;
    if (name != "cmdOk" && name != "cmdCancel") (void)SetProp(c, Prop::kForeColor, fore);
    (void)SetProp(c, Prop::kBackColor, back);
  }
}

void ShowTitleBar(const std::string& tail) {
  Ctl title = Form(frmTitleBar);
  if (tail.empty()) {
    (void)SetCaption(Find(title, "Label1"), kTitleCaption);
  } else {
    (void)SetTitleMenuLine();
  }
  (void)Show(title);
}

void ShowStatusBar() {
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
    (void)ShowResError(rc, st.libraryPath, 0, "CARDOPTS.F>Form_Unload");
    st.exitStatus = kExitFailed;
  }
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
    const std::string location = "CARDOPTS.F>Form_Load:1";
    const std::string kind = LibraryKindText(st.libraryHandle);
    if (kind.empty()) {
      (void)ShowResError(st.libraryHandle, st.libraryPath, 0, location);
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
    (void)ShowResError(rc, "VERS", 1, "CARDOPTS.F>Form_Load:2");
    return EndAfterFailure();
  }
  Ctl list = DialogControl("cboActiveDriver");
  for (const InterfaceItem& item : kInterfaceList)
    (void)AddItem(list, ValueItem(item.name, item.id));
  loadCardRes();
}

}  // namespace

EditorState& Editor() {
  return g_editor;
}

std::string LibraryKindText(int16_t code) {
  const char* kind = code == BAD_PATH ? FileKindName(ResHostError()) : nullptr;
  return kind != nullptr ? kind : "";
}

void ResetEditor() {
  g_editor = EditorState{};
}

std::string CommandTailOf(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  size_t start = tail.find_first_not_of(' ');
  tail = start == std::string::npos ? std::string() : tail.substr(start);
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail;
}

bool IsXyTail(const std::string& tail) {
  return tail.compare(0, 3, "/XY") == 0;
}

bool IsInteractiveTail(const std::string& tail) {
  return tail.empty() || IsXyTail(tail);
}

Ctl DialogControl(const char* name) {
  return Find(g_editor.dialog, name);
}

bool DialogEnded() {
  return FormsEnding() || !IsValid(g_editor.dialog);
}

void EndDialog() {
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
  st.dialog = e.form;
  KitWork work;
  if (!KitStartup(&work)) {
    st.exitStatus = kExitFailed;
    EndForms();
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
  const int16_t rc = LoadInto("CARD", kCardResId, card, sizeof card);
  if (rc < 0) {
    (void)ShowResError(rc, "CARD", kCardResId, "CARDOPTS.F>loadCardRes");
    return EndAfterFailure();
  }
  uint16_t id = 0;
  uint16_t size = 0;
  (void)CardSlotGet(card, sizeof card, 0, &id, &size);
  st.currentCardId = static_cast<int16_t>(id);
  Ctl list = DialogControl("cboActiveDriver");
  const int32_t count = GetProp(list, Prop::kListCount);
  for (int32_t i = 0; i < count; ++i) {
    if (ItemNumber(ListText(list, i), kItemValueColumn) != st.currentCardId) continue;
    const int32_t index = st.currentCardId == kIfRb6 && MachineMicroChannel() ? kIndexQm3 : i;
    (void)SetProp(list, Prop::kListIndex, index);
    return;
  }
  setupInterfacePanel();
}

void cboActiveDriver_Click(EventArgs&) {
  saveCardRes(0);
  if (DialogEnded()) return;
  setupInterfacePanel();
  if (DialogEnded()) return;
  g_editor.shownInterface =
      static_cast<int16_t>(GetProp(DialogControl("cboActiveDriver"), Prop::kListIndex));
}

bool saveLibrary() {
  EditorState& st = g_editor;
  const int16_t rc = SaveResFile(st.libraryHandle);
  if (rc < 0) {
    (void)ShowSaveError(rc, st.libraryPath, ResHostError(), "CARDOPTS.F>cmdOk_Click");
    st.exitStatus = kExitFailed;
    return false;
  }
  return true;
}

void cmdOk_Click(EventArgs&) {
  saveInterfaceChanges(kTrue);
  if (DialogEnded()) return;
  (void)saveLibrary();
  EndDialog();
}

void cmdCancel_Click(EventArgs&) {
  EndDialog();
}

void cmdReScan_Click(EventArgs&) {
  setupInterfacePanel();
}

void Form_Paint(EventArgs&) {
  EditorState& st = g_editor;
  if (st.mousePlaced != kFalse || !IsXyTail(st.commandTail)) return;
  st.mousePlaced = kTrue;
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
    MachineSetKeyboardBuffer(static_cast<uint8_t>(row), 0, static_cast<uint8_t>(column), 0);
  }
  EndForms();
}

void cboActiveDriver_GotFocus(EventArgs& e) {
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
  Refresh(DialogControl("Frame1"));
}
