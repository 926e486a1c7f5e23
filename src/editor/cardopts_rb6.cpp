// The RB-6 interface (DCFG 3): the card's I/O address, the drive address, the interrupt level
// and the start/stop drive flag. The lists are built from the tables below, and an item's list
// index is its place in its table both ways. On a Micro Channel machine the card recorded as
// RB-6 is the QM/3 card: the dialog starts on the QM/3 item then.
#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_panel.h"
#include "editor/cardopts_ui.h"
#include "editor/cardopts_units.h"
#include "platform/machine/services.h"

using namespace panel;

namespace {

// The I/O addresses in list order; 0 is "Automatic".
constexpr uint16_t kAddresses[] = {0, 0x300, 0x310, 0x320, 0x330, 0x340, 0x350, 0x360};
// The interrupt levels offered (1, 2, 8 and 13 are not).
constexpr uint16_t kIrqLevels[] = {0, 3, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15};
// Drive addresses 0 to kDriveAddresses - 1; the list index is the address.
constexpr uint16_t kDriveAddresses = 8;

std::string AddressText(uint16_t address) {
  if (address == 0) return "Automatic";
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", address);
  return text;
}

// The list index of value in the table, or -1.
int32_t PlaceOf(std::span<const uint16_t> table, uint16_t value) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i] == value) return static_cast<int32_t>(i);
  }
  return -1;
}

void buildRB6() {
  const DialogControls& d = Dlg();
  ListRow(d.Label1, "I/O &Address:", d.cboList1, "Select address of RB-6 controller card.");
  for (uint16_t address : kAddresses) Add(d.cboList1, AddressText(address));
  ListRow(d.Label2, "&Drive Address:", d.cboList2, "Select drive address.");
  for (int address = 0; address < kDriveAddresses; ++address) Add(d.cboList2, NumberText(address));
  ListRow(d.Label4, "IRQ &Level:", d.cboList3, "Select Interrupt Request Level of RB-6 card.");
  for (uint16_t level : kIrqLevels) Add(d.cboList3, "IRQ " + std::to_string(level));
  MakeVisible(d.chkStopStart);
  Caption(d.chkStopStart, "S&tart/Stop Drive");
  Tag(d.chkStopStart, "Check this box if drive is a Stop/Start drive.");
  Set(d.chkStopStart, Prop::kTop, 3);
  for (Ctl c : {d.Label1, d.cboList1, d.Label2, d.cboList2, d.Label4, d.cboList3}) MakeVisible(c);
}

// Values the lists do not offer leave a list without a selection.
int16_t getRB6() {
  const DialogControls& d = Dlg();
  std::array<uint8_t, kRb6ConfigSize> config{};
  if (!LoadRecord("DCFG", kIfRb6, config, {"getRB6"})) return kTrue;
  const FixedRecord dcfg(config);
  const uint16_t driveAddress = dcfg.U16<kRb6DriveAddress>();
  if (const int32_t at = PlaceOf(kAddresses, dcfg.U16<kRb6IoAddress>()); at >= 0)
    Select(d.cboList1, at);
  if (driveAddress < kDriveAddresses) Select(d.cboList2, driveAddress);
  if (const int32_t at = PlaceOf(kIrqLevels, dcfg.U16<kRb6Irq>()); at >= 0) Select(d.cboList3, at);
  Set(d.chkStopStart, Prop::kValue, dcfg.U16<kRb6StartStop>() != 0 ? 1 : 0);
  return kTrue;
}

bool setRB6() {
  const DialogControls& d = Dlg();
  std::array<uint8_t, kRb6ConfigSize> config{};
  if (!LoadRecord("DCFG", kIfRb6, config, {"setRB6", 1})) return false;
  const FixedRecord dcfg(config);
  const int32_t io = Index(d.cboList1);
  if (io >= 0 && io < static_cast<int32_t>(std::size(kAddresses)))
    dcfg.SetU16<kRb6IoAddress>(kAddresses[io]);
  const int32_t driveAddress = Index(d.cboList2);
  if (driveAddress >= 0) dcfg.SetU16<kRb6DriveAddress>(static_cast<uint16_t>(driveAddress));
  const int32_t irq = Index(d.cboList3);
  if (irq >= 0 && irq < static_cast<int32_t>(std::size(kIrqLevels)))
    dcfg.SetU16<kRb6Irq>(kIrqLevels[irq]);
  dcfg.SetU16<kRb6StartStop>(FlagFromCheck(dcfg.U16<kRb6StartStop>()));
  return StoreRecord("DCFG", kIfRb6, config, {"setRB6", 2});
}

uint16_t startRB6() {
  return MachineMicroChannel() ? kIfQm3 : kIfRb6;
}

constexpr UnitKey kKeys[] = {
    {"rb6.address", &DialogControls::cboList1, KeyKind::kList, true, nullptr},
    {"rb6.drive_address", &DialogControls::cboList2, KeyKind::kList, true, nullptr},
    {"rb6.irq", &DialogControls::cboList3, KeyKind::kList, true, nullptr},
    {"rb6.start_stop", &DialogControls::chkStopStart, KeyKind::kCheck, true, nullptr},
};
constexpr StoredRes kStores[] = {{"DCFG", kIfRb6}};

}  // namespace

extern const InterfaceUnit kRb6Unit;
const InterfaceUnit kRb6Unit = {
    .driverId = kIfRb6,
    .name = "RB-6",
    .build = buildRB6,
    .get = getRB6,
    .set = setRB6,
    .tracked = kChangedList1 | kChangedList2 | kChangedList3 | kChangedCheck,
    .keys = kKeys,
    .stores = kStores,
    .startItem = startRB6,
};
