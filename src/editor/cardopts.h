// The "Interface Options..." dialog of kvt_cfg (module CARDOPTS): its form, the editor's state
// and the procedures behind it.
//
// The dialog lists the seven interfaces, shows a panel with the settings of the chosen one and
// keeps every change in the in-memory copy of KVT.RLB until Ok saves it. Choosing an interface
// records it in CARD 1 (saveCardRes) and rebuilds the panel (setupInterfacePanel), storing the
// panel being left first; the get procedures fill a panel from the library, the set procedures
// store it back. Leaving in any other way than Ok drops every change.
//
// Booleans of the editor are 16-bit: true -1, false 0.
#pragma once

#include <cstdint>
#include <string>

#include "forms/form.h"

extern const FormDef frmInterfaceOpts;

// The interface list: list index, name and driver id of each item.
inline constexpr int kInterfaceItems = 7;
inline constexpr int16_t kIndexAspi = 0;
inline constexpr int16_t kIndexParallel = 1;
inline constexpr int16_t kIndexLmq = 2;
inline constexpr int16_t kIndexRb6 = 3;
inline constexpr int16_t kIndexRbx = 4;
inline constexpr int16_t kIndexQm3 = 5;
inline constexpr int16_t kIndexNt = 6;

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

struct EditorState {
  int16_t libraryHandle = 0;  // 0 before the library is opened, the code when opening failed
  std::string libraryPath;    // as FindProgram found it
  int16_t currentCardId = 0;  // slot 0 of CARD 1 when the dialog started
  uint16_t changeFlags = 0;
  int16_t shownInterface = 0;  // list index whose panel the last interface choice built
  int16_t rbxCardPending = kFalse;
  std::string initialList1;
  std::string initialList2;
  std::string initialList3;
  std::string initialCheck;
  int16_t mousePlaced = kFalse;
  // The command tail: the arguments joined by blanks, upper-cased, leading blanks skipped.
  std::string commandTail;
  Ctl dialog;
  int exitStatus = kExitOk;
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

// A control of the dialog by name.
Ctl DialogControl(const char* name);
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

// Panels.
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

// Reading settings into the panel.
int16_t getASPI();
int16_t getNT();
void getPPort();
void getLMQ();
void getRB6();
void getRBX();

// Storing settings and the chosen interface.
void saveCardRes(int16_t slot);
void saveInterfaceChanges(int16_t ask);
void setASPI();
void setNT();
void setPPort();
void setLMQ();
void setRB6();
void setRBX(int16_t askNow);

// Writing the RBX settings to the card.
void writeRbxChangesToCard(int16_t afterChanges);
