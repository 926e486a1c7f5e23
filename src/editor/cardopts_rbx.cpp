// The RBX interface (DCFG 10): the card's I/O address and the drive type, whose DTBL 1 entry is
// copied into the record when it is stored. Both lists carry their values after the visible
// text. The settings are also written into the card itself: Ok offers it (at once after a
// change of the panel shown, or for settings stored earlier in the run, or for the panel shown
// unchanged), and --set --write-card does it without asking.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "config/config.h"
#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_panel.h"
#include "editor/cardopts_ui.h"
#include "editor/cardopts_units.h"
#include "forms/msgbox.h"

using namespace panel;

extern const InterfaceUnit kRbxUnit;

namespace {

// What the unit keeps during a run: settings stored when its panel was left, not yet offered
// to the card.
struct RbxUnitState {
  bool cardPending = false;
};
RbxUnitState g_rbxUnit;

// The I/O addresses the card can take, in list order.
constexpr uint16_t kAddresses[] = {0x100, 0x110, 0x220, 0x250, 0x260, 0x280, 0x290, 0x2A0,
                                   0x300, 0x310, 0x320, 0x330, 0x340, 0x350, 0x360, 0x3E0};
// DTBL 1 in the editor's buffer: 33 drive types.
constexpr size_t kDtblBufferSize = 1056;

// Offsets in the card's settings block and the DCFG 10 bytes they come from.
constexpr size_t kBlockAddress = 0;
constexpr size_t kBlockWord24 = 2;
constexpr size_t kBlockText26 = 4;
constexpr size_t kBlockText26Width = 6;
constexpr size_t kBlockDriveType = 16;

constexpr const char* kChangedQuestion =
    "You have made changes to the RBX card settings.\r"
    "In order to make these changes permenent, you\r"
    "must save them to your controller. If your RBX\r"
    "card is in the CONFIGURATION mode, press Yes to\r"
    "write these changes to the card, or No to cancel\r"
    "this operation.";
constexpr const char* kUnchangedQuestion =
    "Do you want to write the current RBX configuration to your\r"
    "RBX controller? If your RBX is in CONFIGURATION mode,\r"
    "press Yes now, or No to cancel this operation.";

// The visible text blank-padded to 21 characters, then the value in decimal from character
// 22 on, beyond the list's visible width.
std::string RbxItem(std::string_view text, uint16_t value) {
  return PadTo(text, kItemValueColumn - 1) + std::to_string(value);
}

std::string AddressItem(uint16_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", address);
  return RbxItem(text, address);
}

// The settings block the card takes, built from DCFG 10: the I/O address divided by 8, word 24
// and bytes 26-31 of the drive-type entry the record holds, and the drive type number; zeros
// elsewhere.
std::array<uint8_t, kRbxCardSettingsSize> RbxCardBlock(
    const std::array<uint8_t, kRbxConfigInfoSize>& config) {
  const FixedRecord dcfg(config);
  std::array<uint8_t, kRbxCardSettingsSize> bytes{};
  const FixedRecord block(bytes);
  block.SetU16<kBlockAddress>(static_cast<uint16_t>(dcfg.U16<kRbxIoAddress>() / 8));
  block.SetU16<kBlockWord24>(dcfg.U16<kRbxDriveEntry + kDriveEntryWord24>());
  const auto text = dcfg.Field<kRbxDriveEntry + kDriveEntryText26, kBlockText26Width>();
  std::copy(text.begin(), text.end(), block.Field<kBlockText26, kBlockText26Width>().begin());
  block.SetU16<kBlockDriveType>(dcfg.U16<kRbxDriveType>());
  return bytes;
}

// A dot on the help line, drawn at once, at each step of the transfer.
void Dot(void*) {
  AddProgressDot();
  DrawHelpLine();
}

// The settings block built from DCFG 10 and sent to the card through port 0x378, "Writing" and
// its dots on the help line. False once a library error was reported.
bool transferRbxSettingsToCard() {
  std::array<uint8_t, kRbxConfigInfoSize> config{};
  if (!LoadRecord("DCFG", kIfRbx, config, {"writeRbxChangesToCard"})) return false;
  const auto block = RbxCardBlock(config);
  const std::string kept = GetHelpText();
  SetHelpText("Writing");
  WriteRbxCard(block.data(), Dot, nullptr);
  SetHelpText(kept);
  return true;
}

// The question whether to write the settings into the card, then the transfer on Yes.
void writeRbxChangesToCard(bool afterChanges) {
  const int32_t buttons = afterChanges ? msgbox::kYesNo : msgbox::kYesNo + msgbox::kDefaultButton2;
  if (ShowMsgBox(afterChanges ? kChangedQuestion : kUnchangedQuestion, buttons,
                 "Save Changes To Card?") != msgbox::kYes)
    return;
  (void)transferRbxSettingsToCard();
}

void buildRBX() {
  const DialogControls& d = Dlg();
  ListRow(d.Label1, "I/O &Address:", d.cboList1, "Select address of RBX controller card.");
  for (uint16_t address : kAddresses) Add(d.cboList1, AddressItem(address));
  ListRow(d.Label2, "&Drive Type:", d.cboList2, "Select type of drive that is connected to RBX.");
  for (const RbxDriveType& type : RbxDriveTypeList())
    Add(d.cboList2, RbxItem(type.name, type.number));
  for (Ctl c : {d.Label1, d.cboList1, d.Label2, d.cboList2}) MakeVisible(c);
  Set(d.Label4, Prop::kTop, 3);
  Set(d.Label4, Prop::kAlignment, 0);
  Set(d.Label4, Prop::kHeight, 2);
  Set(d.Label4, Prop::kWidth, 34);
  Caption(d.Label4, "Your RBX must be in configuration mode!");
  MakeVisible(d.Label4);
}

// A value that matches no item leaves that list without a selection.
int16_t getRBX() {
  std::array<uint8_t, kRbxConfigInfoSize> config{};
  if (!LoadRecord("DCFG", kIfRbx, config, {"getRBX"})) return kTrue;
  const FixedRecord dcfg(config);
  SelectValue(Dlg().cboList1, dcfg.U16<kRbxIoAddress>());
  SelectValue(Dlg().cboList2, dcfg.U16<kRbxDriveType>());
  return kTrue;
}

// Stored settings are offered to the card when Ok is pressed.
bool setRBX() {
  const DialogControls& d = Dlg();
  std::array<uint8_t, kRbxConfigInfoSize> config{};
  if (!LoadRecord("DCFG", kIfRbx, config, {"setRBX", 1})) return false;
  std::array<uint8_t, kDtblBufferSize> table{};
  size_t tableSize = 0;
  if (!LoadRecord("DTBL", kDtblResId, table, {"setRBX", 2}, &tableSize)) return false;
  const FixedRecord dcfg(config);
  if (Index(d.cboList1) >= 0)
    dcfg.SetU16<kRbxIoAddress>(static_cast<uint16_t>(SelectedValue(d.cboList1)));
  if (Index(d.cboList2) >= 0) {
    const int16_t type = SelectedValue(d.cboList2);
    dcfg.SetU16<kRbxDriveType>(static_cast<uint16_t>(type));
    // A type beyond the table keeps the entry the record holds.
    if (type >= 0)
      (void)CopyField(config.data(), config.size(), kRbxDriveEntry, table.data(), tableSize,
                      DriveEntryOffset(static_cast<uint16_t>(type)), kDriveEntrySize);
  }
  if (!StoreRecord("DCFG", kIfRbx, config, {"setRBX", 3})) return false;
  g_rbxUnit.cardPending = true;
  return true;
}

// Ok storing a changed RBX panel asks at once; a change of another panel asks nothing. With the
// panel shown unchanged, settings stored earlier in the run are offered as changes, and the RBX
// panel shown unchanged is offered as it is.
void okRBX(const OkContext& ok) {
  if (ok.panelChanged) {
    if (ok.shown == &kRbxUnit && ok.stored) writeRbxChangesToCard(true);
    return;
  }
  if (g_rbxUnit.cardPending) {
    writeRbxChangesToCard(true);
  } else if (ok.chosen == &kRbxUnit) {
    writeRbxChangesToCard(false);
  }
}

void resetRBX() {
  g_rbxUnit = RbxUnitState{};
}

constexpr UnitKey kKeys[] = {
    {"rbx.address", &DialogControls::cboList1, KeyKind::kList, true, nullptr},
    {"rbx.drive_type", &DialogControls::cboList2, KeyKind::kList, true, nullptr},
};
constexpr StoredRes kStores[] = {{"DCFG", kIfRbx}};

}  // namespace

const InterfaceUnit kRbxUnit = {
    .driverId = kIfRbx,
    .name = "RBX",
    .build = buildRBX,
    .get = getRBX,
    .set = setRBX,
    .tracked = kChangedList1 | kChangedList2,
    .keys = kKeys,
    .stores = kStores,
    .ok = okRBX,
    .writeCard = transferRbxSettingsToCard,
    .reset = resetRBX,
};
