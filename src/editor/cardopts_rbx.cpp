// The RBX interface (DCFG 10): the card's I/O address and the drive type, whose DTBL 1 entry is
// copied into the record when it is stored. Both lists carry their values after the visible
// text; the card itself is written by writeRbxChangesToCard.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_panel.h"
#include "editor/cardopts_ui.h"
#include "editor/cardopts_units.h"
#include "reslib/res_wapr.h"

using namespace panel;

namespace {

// The I/O addresses the card can take, in list order.
constexpr uint16_t kAddresses[] = {0x100, 0x110, 0x220, 0x250, 0x260, 0x280, 0x290, 0x2A0,
                                   0x300, 0x310, 0x320, 0x330, 0x340, 0x350, 0x360, 0x3E0};
// DTBL 1 in the editor's buffer: 33 drive types.
constexpr size_t kDtblBufferSize = 1056;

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

}  // namespace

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
  if (int16_t rc = LoadInto("DCFG", kIfRbx, config.data(), config.size()); rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfRbx, "CARDOPTS.F>getRBX");
    return kTrue;
  }
  uint16_t io = 0, type = 0;
  (void)ReadU16At(config.data(), config.size(), kRbxIoAddress, &io);
  (void)ReadU16At(config.data(), config.size(), kRbxDriveType, &type);
  SelectValue(Dlg().cboList1, io);
  SelectValue(Dlg().cboList2, type);
  return kTrue;
}

void setRBX(int16_t askNow) {
  const DialogControls& d = Dlg();
  std::array<uint8_t, kRbxConfigInfoSize> config{};
  if (int16_t rc = LoadInto("DCFG", kIfRbx, config.data(), config.size()); rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfRbx, "CARDOPTS.F>setRBX:1");
    return;
  }
  std::array<uint8_t, kDtblBufferSize> table{};
  size_t tableSize = 0;
  if (int16_t rc = LoadInto("DTBL", kDtblResId, table.data(), table.size(), &tableSize); rc < 0) {
    (void)ShowResError(rc, "DTBL", kDtblResId, "CARDOPTS.F>setRBX:2");
    return;
  }
  if (Index(d.cboList1) >= 0)
    PutU16(config.data(), config.size(), kRbxIoAddress, SelectedValue(d.cboList1));
  if (Index(d.cboList2) >= 0) {
    const int16_t type = SelectedValue(d.cboList2);
    PutU16(config.data(), config.size(), kRbxDriveType, type);
    // A type beyond the table keeps the entry the record holds.
    if (type >= 0)
      (void)CopyField(config.data(), config.size(), kRbxDriveEntry, table.data(), tableSize,
                      DriveEntryOffset(static_cast<uint16_t>(type)), kDriveEntrySize);
  }
  if (int16_t rc = res_wapr::ChangeResData("DCFG", kIfRbx, config.data(), kRbxConfigInfoSize);
      rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfRbx, "CARDOPTS.F>setRBX:3");
    return;
  }
  if (askNow == kFalse) {
    Editor().rbxCardPending = kTrue;
  } else {
    writeRbxChangesToCard(kTrue);
  }
}
