// The parallel-port interface (CCIO 5): the printer ports that answer, and the one the drive is
// connected to. An older 28-byte CCIO 5 is turned into the 8-byte form when the panel is read.
#include <array>
#include <cstdio>

#include "config/config.h"
#include "config/hwprobe.h"
#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_panel.h"
#include "editor/cardopts_ui.h"
#include "editor/cardopts_units.h"
#include "platform/machine/services.h"
#include "reslib/res_wapr.h"

using namespace panel;

namespace {

constexpr int16_t kCcioId = CcioIdFor(kIfParallel, 0);

// Per BIOS entry LPT1 to LPT4, its number among the listed ports (0: not listed) and its base.
// With Windows running nothing is tested: every entry of the BIOS table with a base is listed
// under its own number. Otherwise the ports are scanned and numbered in the order they answer.
PrinterPortScan FindPrinterPorts(bool windowsRunning) {
  PrinterPortScan table;
  if (windowsRunning) {
    for (int i = 0; i < 4; ++i) {
      table.base[i] = MachinePrinterPortBase(i + 1);
      table.number[i] = table.base[i] != 0 ? static_cast<uint16_t>(i + 1) : 0;
    }
    return table;
  }
  uint8_t record[kPortRecordSize] = {};
  (void)ScanPrinterPortsInto(record);
  for (size_t i = 0; i < 4; ++i) {
    (void)ReadU16At(record, sizeof record, PortRecordNumber(i), &table.number[i]);
    (void)ReadU16At(record, sizeof record, PortRecordBase(i), &table.base[i]);
  }
  return table;
}

// Lays out the row but adds no items; getPPort fills the list, because the entries depend on the
// ports found at that moment.
void buildPPort() {
  const DialogControls& d = Dlg();
  ListRow(d.Label1, "Use &Port:", d.cboList1,
          "Select printer port that KVT drive is connected to.");
  MakeVisible(d.Label1);
  MakeVisible(d.cboList1);
}

int16_t getPPort() {
  ResInfo info;
  int16_t rc = res_wapr::GetResInfo("CCIO", kCcioId, &info);
  if (rc < 0) {
    ShowResError(rc, "CCIO", kCcioId, LocationOf({"getPPort", 1}));
    return kTrue;
  }
  std::array<uint8_t, kCcioSize> record{};
  if (info.size == kCcioSize) {
    rc = LoadInto("CCIO", kCcioId, record.data(), record.size());
  } else if (info.size == kCcioOldSize) {
    // The older layout is converted at once; the library holds the 8-byte form from now on.
    std::array<uint8_t, kCcioOldSize> old{};
    rc = LoadInto("CCIO", kCcioId, old.data(), old.size());
    if (rc == 0 && CcioToCurrent(old.data(), old.size(), record.data()))
      rc = res_wapr::ChangeResData("CCIO", kCcioId, record.data(),
                                   static_cast<uint16_t>(record.size()));
  }
  if (rc < 0) {
    ShowResError(rc, "CCIO", kCcioId, LocationOf({"getPPort", 2}));
    return kTrue;
  }
  const uint16_t recordedBase = FixedRecord(record).U16<kCcioPortBase>();

  const Ctl list = Dlg().cboList1;
  ClearList(list);
  const PrinterPortScan ports = FindPrinterPorts(MachineWindowsRunning());
  int32_t match = -1;
  bool listed = false;
  for (int i = 0; i < 4; ++i) {
    if (ports.number[i] == 0) continue;
    char text[32];
    std::snprintf(text, sizeof text, "Port %u <%04Xh> ", ports.number[i], ports.base[i]);
    Add(list, ValueItem(text, ports.base[i]));
    listed = true;
    if (ports.base[i] == recordedBase) match = LastIndex(list);
  }
  if (!listed) {
    Add(list, "<None>");
    match = 0;
  }
  if (match >= 0) Select(list, match);
  return kTrue;
}

bool setPPort() {
  const Ctl list = Dlg().cboList1;
  std::array<uint8_t, kCcioSize> record{};
  if (!LoadRecord("CCIO", kCcioId, record, {"setPPort", 1})) return false;
  if (Index(list) < 0) return false;
  FixedRecord(record).SetU16<kCcioPortBase>(static_cast<uint16_t>(SelectedValue(list)));
  return StoreRecord("CCIO", kCcioId, record, {"setPPort", 2});
}

constexpr UnitKey kKeys[] = {
    {"pport.port", &DialogControls::cboList1, KeyKind::kList, true, nullptr},
};
constexpr StoredRes kStores[] = {{"CCIO", kCcioId}};

}  // namespace

extern const InterfaceUnit kPPortUnit;
const InterfaceUnit kPPortUnit = {
    .driverId = kIfParallel,
    .name = "Parallel Port",
    .build = buildPPort,
    .get = getPPort,
    .set = setPPort,
    .tracked = kChangedList1,
    .keys = kKeys,
    .stores = kStores,
};
