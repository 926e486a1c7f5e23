// The panels of the "Configuration:" frame: the reset, the seven panels in their step order,
// change tracking by changeFlags, the help texts and the stacker option of the ASPI and
// Windows NT panels.
#include <array>

#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_ui.h"
#include "forms/controls.h"

namespace {

void Set(const char* name, Prop prop, int32_t value) {
  (void)SetProp(DialogControl(name), prop, value);
}
void Caption(const char* name, std::string_view text) {
  (void)SetCaption(DialogControl(name), text);
}
void Tag(const char* name, std::string_view text) {
  (void)SetTag(DialogControl(name), text);
}
void Show(const char* name) {
  Set(name, Prop::kVisible, kTrue);
}
// Empties the list first; with empty braces that is the whole effect.
void Fill(const char* name, std::initializer_list<std::string> items) {
  Ctl list = DialogControl(name);
  ClearList(list);
  for (const std::string& item : items) (void)AddItem(list, item);
}
std::string Selected(const char* name) {
  return SelectedText(DialogControl(name));
}
// The text has a leading blank, " 1" for a checked box; ItemNumber skips it when
// chkStopStart_Click compares.
std::string CheckText() {
  return NumberText(GetProp(DialogControl("chkStopStart"), Prop::kValue));
}
// Gives -1 while no interface is selected, which matches none of the kIndex cases.
int16_t InterfaceIndex() {
  return static_cast<int16_t>(GetProp(DialogControl("cboActiveDriver"), Prop::kListIndex));
}

// Every panel control hidden and back at its place; the check box usable again.
void ResetFrame() {
  // Panels move and resize these shared controls, so their usual places are restored here before
  // the next one is built. Notices, for example, widen Label1 to 36, and the drive panels put
  // cboList1 at row 1.
  Set("Label1", Prop::kVisible, kFalse);
  Set("Label1", Prop::kAlignment, 1);
  Set("Label1", Prop::kWidth, 14);
  Set("Label1", Prop::kHeight, 1);
  Set("cboList1", Prop::kVisible, kFalse);
  Set("cboList1", Prop::kTop, 0);
  Set("cboList1", Prop::kLeft, 15);
  Set("cboList1", Prop::kWidth, 20);
  Set("Label2", Prop::kVisible, kFalse);
  Set("Label2", Prop::kTop, 1);
  Set("Label2", Prop::kWidth, 14);
  Set("Label2", Prop::kAlignment, 1);
  Set("cboList2", Prop::kVisible, kFalse);
  Set("cboList2", Prop::kTop, 1);
  Set("cboList2", Prop::kLeft, 15);
  Set("cboList2", Prop::kWidth, 20);
  Set("cboList3", Prop::kVisible, kFalse);
  Set("Label4", Prop::kVisible, kFalse);
  Set("Label4", Prop::kTop, 2);
  Set("Label4", Prop::kAlignment, 1);
  Set("Label4", Prop::kWidth, 14);
  Set("Label4", Prop::kHeight, 1);
  Set("chkStopStart", Prop::kVisible, kFalse);
  // The stacker option may have disabled the box for a drive that reports its own stacker.
  Set("chkStopStart", Prop::kEnabled, kTrue);
  Set("cmdReScan", Prop::kVisible, kFalse);
}

void ParallelPanel() {
  EditorState& st = Editor();
  Tag("cboList1", "Select printer port that KVT drive is connected to.");
  Caption("Label1", "Use &Port:");
  Show("Label1");
  Show("cboList1");
  ClearList(DialogControl("cboList1"));
  // Called on an emptied list, and before the selection is remembered as the state to compare
  // against.
  getPPort();
  st.initialList1 = Selected("cboList1");
}

void LmqPanel() {
  Caption("chkStopStart", "&Stacker Installed");
  Set("chkStopStart", Prop::kTop, 0);
  Show("chkStopStart");
  // The box is read after getLMQ has set it; taken earlier, the value would belong to the previous
  // panel and an untouched box could look changed.
  getLMQ();
  Editor().initialCheck = CheckText();
  Tag("chkStopStart", "Force drive to report that a stacker is installed.");
}

void Rb6Panel() {
  EditorState& st = Editor();
  Caption("Label1", "I/O &Address:");
  Tag("cboList1", "Select address of RB-6 controller card.");
  // "Automatic" is item 0 and item i stands for 0x300 + (i - 1) * 0x10, so item 7 is 0x360.
  Fill("cboList1", {"Automatic", "0x300", "0x310", "0x320", "0x330", "0x340", "0x350", "0x360"});
  Caption("Label2", "&Drive Address:");
  Tag("cboList2", "Select drive address.");
  // Emptied here and filled below with the addresses 0 to 7, so an item's index equals its
  // address.
  Fill("cboList2", {});
  for (int address = 0; address <= 7; ++address)
    (void)AddItem(DialogControl("cboList2"), NumberText(address));
  Caption("Label4", "IRQ &Level:");
  Tag("cboList3", "Select Interrupt Request Level of RB-6 card.");
  // The levels have gaps, so an item's index is not its level: "IRQ 3" is item 1.
  Fill("cboList3", {"IRQ 0"});
  for (int level : {3, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15})
    (void)AddItem(DialogControl("cboList3"), "IRQ " + std::to_string(level));
  Show("chkStopStart");
  Caption("chkStopStart", "S&tart/Stop Drive");
  Tag("chkStopStart", "Check this box if drive is a Stop/Start drive.");
  // Row 3 is the first one free below the three lists at rows 0 to 2.
  Set("chkStopStart", Prop::kTop, 3);
  for (const char* name : {"Label1", "cboList1", "Label2", "cboList2", "Label4", "cboList3"})
    Show(name);
  getRB6();
  // Remembered after getRB6 has chosen the stored settings, so that these count as unchanged.
  st.initialList1 = Selected("cboList1");
  st.initialList2 = Selected("cboList2");
  st.initialList3 = Selected("cboList3");
  st.initialCheck = CheckText();
}

void RbxPanel() {
  EditorState& st = Editor();
  Caption("Label1", "I/O &Address:");
  Tag("cboList1", "Select address of RBX controller card.");
  // The decimal value starts at character 22, beyond the list's 20 columns, where SelectValue and
  // SelectedValue look for it. 0x300 carries 768. An item added here needs the same padding.
  Fill("cboList1",
       {"0x100                256", "0x110                272", "0x220                544",
        "0x250                592", "0x260                608", "0x280                640",
        "0x290                656", "0x2A0                672", "0x300                768",
        "0x310                784", "0x320                800", "0x330                816",
        "0x340                832", "0x350                848", "0x360                864",
        "0x3E0                992"});
  Caption("Label2", "&Drive Type:");
  Tag("cboList2", "Select type of drive that is connected to RBX.");
  // The list is not in the order of the type numbers, so the number has to be read from character
  // 22: "Cipher F880" comes second but is type 1.
  Fill("cboList2", {"Anritsu 2620         7", "Cipher F880          1", "Cipher M990          2",
                    "Cipher M995          15", "HP 88780B            12", "Kennedy 9600         8",
                    "Kennedy 9610         9", "M4 9905              5", "M4 9914/QB 64xx      6",
                    "QB32xx/QB36xx        14", "Pertec FS2000        10", "Qualstar 1052        3",
                    "Qualstar 1260        4", "Qualstar 34xx        13", "PE Streamer          0",
                    "Start/Stop           11"});
  for (const char* name : {"Label1", "cboList1", "Label2", "cboList2"}) Show(name);
  // Label4 serves as a note here instead of a list caption. Its 39 characters do not fit into 34
  // columns, hence two rows; ResetFrame returns it to row 2, width 14 and height 1.
  Set("Label4", Prop::kTop, 3);
  Set("Label4", Prop::kAlignment, 0);
  Set("Label4", Prop::kHeight, 2);
  Set("Label4", Prop::kWidth, 34);
  Caption("Label4", "Your RBX must be in configuration mode!");
  Show("Label4");
  getRBX();
  st.initialList1 = Selected("cboList1");
  st.initialList2 = Selected("cboList2");
}

// Shows a notice and has nothing to choose, so no initial state is remembered. The 53 characters
// need two rows at a width of 36.
void Qm3Panel() {
  Set("Label1", Prop::kTop, 0);
  Set("Label1", Prop::kAlignment, 0);
  Set("Label1", Prop::kWidth, 36);
  Set("Label1", Prop::kHeight, 2);
  Caption("Label1", "You must use the Reference Disk to configure an QM/3.");
  Show("Label1");
}

// The ASPI (nt false) and Windows NT (nt true) panels.
void DrivePanel(bool nt) {
  EditorState& st = Editor();
  // Left-aligned for both uses of the label, as a notice and as the caption above the list.
  Set("Label1", Prop::kAlignment, 0);
  Show("Label1");
  // On failure the panel ends with the notice, and the initial texts stay empty as
  // setupInterfacePanel left them.
  if ((nt ? getNT() : getASPI()) == kFalse) {
    Set("Label1", Prop::kTop, 0);
    Set("Label1", Prop::kWidth, 36);
    Set("Label1", Prop::kHeight, 4);
    Caption("Label1", nt ? " Your KVT.RLB file does not contain a Windows NT"
                           " driver.  Contact Trelane"
                           " to obtain new software if you"
                           " wist to use this product while"
                           " running Windows NT."
                         : "Your KVT.RLB file does not contain an APSI driver. Contact Trelane"
                           " to obtain a new KVT.RLB file if you wish to"
                           " use the ASPI SCSI interface.");
    return;
  }
  if (nt) {
    Tag("cboList1", "Select drive for all operations.");
  } else {
    Tag("cboList1", "Select primary drive for all operations.");
    Tag("cboList2", "Select destination drive for copy operations.");
  }
  st.initialList1 = Selected("cboList1");
  // Windows NT has no destination drive, so its second list is not tracked.
  if (!nt) st.initialList2 = Selected("cboList2");
  st.initialCheck = CheckText();
  // Placed before the count is tested, so Re-Scan is offered when no drive was found as well.
  if (nt) Show("cmdReScan");
  if (GetProp(DialogControl("cboList1"), Prop::kListCount) > 0) {
    const char* caption = "Drive &1:";
    Set("Label1", Prop::kLeft, 1);
    Caption("Label1", caption);
    // The width is 9 because the & is counted along with the 8 characters shown.
    Set("Label1", Prop::kWidth, static_cast<int32_t>(std::string_view(caption).size()));
    // The list goes below its caption rather than beside it, since a drive's text needs nearly the
    // whole width of the frame.
    Set("cboList1", Prop::kTop, 1);
    Set("cboList1", Prop::kLeft, 2);
    Set("cboList1", Prop::kWidth, nt ? 39 : 38);
    Show("cboList1");
    Caption("chkStopStart", "&Stacker Installed");
    // Caption and row are prepared here while the box stays hidden; showStackerOption decides
    // whether it appears.
    Set("chkStopStart", Prop::kTop, 4);
    return;
  }
  // The driver answered but listed no drive, so the label turns into a notice that replaces the
  // list.
  Set("Label1", Prop::kTop, 0);
  Set("Label1", Prop::kWidth, 36);
  Set("Label1", Prop::kHeight, nt ? 5 : 4);
  Caption("Label1", nt ? "Tessel is unable to install the Windows NT"
                         " interface.  Make sure"
                         " that Windows NT is"
                         " running, and check your"
                         " KVT installation manual"
                         " for more NT trouble"
                         " shooting tips."
                       : "Tessel can't find any drives attached to the ASPI"
                         " interface. Make sure that your drives are on-line"
                         " before running Tessel.");
}

void SetChangeBit(uint16_t bit, bool changed) {
  EditorState& st = Editor();
  // One bit is set or cleared and the others are kept, so a change in list 1 survives a click in
  // list 2.
  st.changeFlags = static_cast<uint16_t>(changed ? st.changeFlags | bit : st.changeFlags & ~bit);
}

// The ASPI stacker entries of DCFG 15 that name the primary drive's vendor and product.
void AspiStackerOption() {
  Ctl check = DialogControl("chkStopStart");
  std::array<uint8_t, kAspiBufferSize> config{};
  size_t size = 0;
  // A failed read leaves the box hidden, as showStackerOption made it, and is not reported here.
  if (LoadInto("DCFG", kIfAspi, config.data(), config.size(), &size) != 0) return;
  const std::string item = Selected("cboList1");
  // The count is limited by the size actually loaded, so the loop does not take the zeroed rest of
  // the buffer for entries.
  const size_t entries = AspiStackersInside(config.data(), size);
  for (size_t k = 0; k < entries; ++k) {
    const uint8_t* entry = config.data() + AspiStackerOffset(k);
    // Vendor and product are read from characters 39 to 46 and 47 to 62, beyond the 38 columns the
    // list shows. The loop goes on after a match, so with two matching entries the later one
    // decides.
    if (!AspiStackerEntryMatches(entry, ItemChars(item, 39, 8), ItemChars(item, 47, 16))) continue;
    (void)SetProp(check, Prop::kVisible, kTrue);
    // Above 0 the drive's own answer is shown and the box is locked; otherwise the user sets the
    // box, which starts from the stored force byte.
    if (entry[kAspiStackerReports] > 0) {
      (void)SetProp(check, Prop::kEnabled, kFalse);
      (void)SetProp(check, Prop::kValue, IsDriveQueryTrue() != kFalse ? 1 : 0);
      (void)SetTag(check, "Checked if drive reports a stacker installed.");
    } else {
      (void)SetProp(check, Prop::kEnabled, kTrue);
      (void)SetProp(check, Prop::kValue, entry[kAspiStackerForce] != 0 ? 1 : 0);
      (void)SetTag(check, "Force drive to report that a stacker is installed.");
    }
  }
}

}  // namespace

void setupInterfacePanel() {
  EditorState& st = Editor();
  // Cleared so that a control the new panel does not use has no text left from the old one.
  st.initialList1.clear();
  st.initialList2.clear();
  st.initialList3.clear();
  st.initialCheck.clear();
  // Has to come before ResetFrame, while the controls still hold the values to be stored. The
  // argument kFalse means no questions are asked.
  saveInterfaceChanges(kFalse);
  // The save can end the dialog, and then nothing more is built.
  if (DialogEnded()) return;
  ResetFrame();
  switch (InterfaceIndex()) {
    case kIndexAspi:
      DrivePanel(false);
      break;
    case kIndexParallel:
      ParallelPanel();
      break;
    case kIndexLmq:
      LmqPanel();
      break;
    case kIndexRb6:
      Rb6Panel();
      break;
    case kIndexRbx:
      RbxPanel();
      break;
    case kIndexQm3:
      Qm3Panel();
      break;
    case kIndexNt:
      DrivePanel(true);
      break;
    default:  // nothing selected: the frame stays empty
      break;
  }
  // Filling the panel may have set change bits; from here on they stand for what the user changes.
  st.changeFlags = 0;
}

void showStackerOption() {
  Ctl check = DialogControl("chkStopStart");
  (void)SetProp(check, Prop::kVisible, kFalse);
  // Without a drive in the first list there is nothing to ask about a stacker.
  const bool haveDrives = GetProp(DialogControl("cboList1"), Prop::kListCount) > 0;
  switch (InterfaceIndex()) {
    case kIndexNt:
      // The box is disabled with or without drives, because for Windows NT it just displays the
      // driver's answer.
      if (haveDrives) {
        (void)SetProp(check, Prop::kVisible, kTrue);
        (void)SetProp(check, Prop::kValue, IsDriveQueryTrue() != kFalse ? 1 : 0);
      }
      (void)SetProp(check, Prop::kEnabled, kFalse);
      break;
    case kIndexAspi:
      if (haveDrives) AspiStackerOption();
      break;
    // Other interfaces end up with the box hidden, so this must not be called for panels that use
    // it for something else.
    default:
      break;
  }
}

void cboList1_Click(EventArgs&) {
  // The texts are compared, not the indexes, so choosing the original item again counts as no
  // change.
  SetChangeBit(kChangedList1, Selected("cboList1") != Editor().initialList1);
  const int16_t index = InterfaceIndex();
  // Limited to the two drive panels: the RB-6 panel also uses this list, and its Start/Stop box
  // would be hidden by the call.
  if (index == kIndexAspi || index == kIndexNt) showStackerOption();
}

void cboList2_Click(EventArgs&) {
  SetChangeBit(kChangedList2, Selected("cboList2") != Editor().initialList2);
}

void cboList3_Click(EventArgs&) {
  SetChangeBit(kChangedList3, Selected("cboList3") != Editor().initialList3);
}

void chkStopStart_Click(EventArgs&) {
  // The stored text is turned back into a number for the comparison; an empty one counts as 0, an
  // unchecked box.
  SetChangeBit(kChangedCheck, GetProp(DialogControl("chkStopStart"), Prop::kValue) !=
                                  ItemNumber(Editor().initialCheck));
}

void cboList1_GotFocus(EventArgs&) {
  ShowControlHelp(DialogControl("cboList1"));
}

void cboList2_GotFocus(EventArgs&) {
  ShowControlHelp(DialogControl("cboList2"));
}

void cboList3_GotFocus(EventArgs&) {
  ShowControlHelp(DialogControl("cboList3"));
}

void chkStopStart_GotFocus(EventArgs&) {
  ShowControlHelp(DialogControl("chkStopStart"));
}
