// The "Interface Options..." dialog of kvt_cfg (module CARDOPTS): its form, the editor's state
// and the procedures behind it.
//
// The dialog lists the seven interfaces, shows a panel with the settings of the chosen one and
// keeps every change in the in-memory copy of KVT.RLB until Ok saves it. Choosing an interface
// records it in CARD 1 (saveCardRes) and rebuilds the panel (setupInterfacePanel), storing the
// panel being left first. What each interface is (its panel, get and set procedures, stacker
// rules, script keys and what Ok does for it) lives in a file of its own and is reached through
// the interface table of cardopts_units.h. Leaving in any other way than Ok drops every change.
//
// Booleans of the editor are 16-bit: true -1, false 0.
#pragma once

#include <cstdint>
#include <string>

#include "editor/cardopts_script.h"
#include "forms/form.h"

extern const FormDef frmInterfaceOpts;

// Bits of changeFlags.
inline constexpr uint16_t kChangedList1 = 1;
inline constexpr uint16_t kChangedList2 = 2;
inline constexpr uint16_t kChangedList3 = 4;
inline constexpr uint16_t kChangedCheck = 8;

inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

// How the program ended; main returns it.
inline constexpr int kExitOk = 0;        // Ok or Cancel
inline constexpr int kExitFailed = 1;    // a failure was reported and the program ended
inline constexpr int kExitNoScreen = 2;  // no terminal for the dialog, a bad machine file
inline constexpr int kExitUsage = 2;     // a command line of options that is not understood

// The dialog's controls, found by name once when the form loads.
struct DialogControls {
  Ctl Label3;
  Ctl cboActiveDriver;
  Ctl Frame1;
  Ctl Label1;
  Ctl cboList1;
  Ctl Label2;
  Ctl cboList2;
  Ctl Label4;
  Ctl cboList3;
  Ctl chkStopStart;
  Ctl cmdReScan;
  Ctl cmdOk;
  Ctl cmdCancel;
};
// Fills the record from the controls of form; false with *missing set to the first name the
// form lacks.
[[nodiscard]] bool FindDialogControls(Ctl form, DialogControls* controls, std::string* missing);

struct EditorState {
  int16_t libraryHandle = 0;  // 0 before the library is opened, the code when opening failed
  std::string libraryPath;    // as FindProgram found it
  int16_t currentCardId = 0;  // slot 0 of CARD 1 when the dialog started
  uint16_t changeFlags = 0;
  int16_t shownInterface = 0;  // list index whose panel the last interface choice built
  std::string initialList1;
  std::string initialList2;
  std::string initialList3;
  std::string initialCheck;
  int16_t mousePlaced = kFalse;
  // The command tail: the arguments joined by blanks, upper-cased, leading blanks skipped.
  std::string commandTail;
  // Scripted settings (kvt_cfg --get, --set) instead of the dialog when its mode is set.
  ScriptRequest script;
  Ctl dialog;
  DialogControls controls;
  int exitStatus = kExitOk;
  bool saved = false;  // the library was saved
};
EditorState& Editor();
void ResetEditor();

// What the library path names when opening it failed with code because it is no regular file
// ("a FIFO", "a character device"); empty for any other failure.
std::string LibraryKindText(int16_t code);

// The command tail as Form_Load looks at it.
std::string CommandTailOf(int argc, const char* const* argv);
// True when the tail starts the interactive dialog: empty, or beginning with "/XY".
bool IsInteractiveTail(const std::string& tail);
bool IsXyTail(const std::string& tail);

// The dialog's controls (valid from the form's load on).
const DialogControls& Dlg();
// True once the dialog is gone or the program is ending: a procedure stops then.
bool DialogEnded();

// Lifecycle and the dialog's own handlers.
void Form_Load(EventArgs& e);
void Form_Paint(EventArgs& e);
void Form_Unload(EventArgs& e);
void loadCardRes();
void cboActiveDriver_Click(EventArgs& e);
void cboActiveDriver_GotFocus(EventArgs& e);
void cboActiveDriver_KeyDown(EventArgs& e);
void cmdOk_Click(EventArgs& e);
void cmdOk_GotFocus(EventArgs& e);
void cmdOk_KeyDown(EventArgs& e);
void cmdCancel_Click(EventArgs& e);
void cmdCancel_GotFocus(EventArgs& e);
void cmdCancel_KeyDown(EventArgs& e);
void cmdReScan_Click(EventArgs& e);
// Ok's save: SaveResFile of the library; a failure is reported and makes the program end with
// kExitFailed. True when the library was saved.
bool saveLibrary();
// Unloads the dialog, which closes the library without saving and ends the program.
void EndDialog();
// The same after a failure that was reported: the program ends with kExitFailed.
void EndAfterFailure();

// Panels (the shared part; each interface's own procedures are in cardopts_units.h).
void setupInterfacePanel();
void showStackerOption();
void cboList1_Click(EventArgs& e);
void cboList2_Click(EventArgs& e);
void cboList3_Click(EventArgs& e);
void chkStopStart_Click(EventArgs& e);
void cboList1_GotFocus(EventArgs& e);
void cboList2_GotFocus(EventArgs& e);
void cboList3_GotFocus(EventArgs& e);
void chkStopStart_GotFocus(EventArgs& e);

// Storing the chosen interface and a changed panel.
void saveCardRes(int16_t slot);
// Stores the panel shown when it was changed, through the set of the unit that built it.
void saveInterfaceChanges();
// Ok's work on the interfaces: the panel shown stored when it was changed, then what Ok does
// for each unit (its ok part), in list order.
void okInterfaceChanges();
