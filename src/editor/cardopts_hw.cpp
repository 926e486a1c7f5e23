#include "editor/cardopts_hw.h"

#include "config/config.h"
#include "editor/cardopts_ui.h"
#include "forms/controls.h"
#include "platform/machine/services.h"

namespace {

uint16_t Word(const uint8_t* record, int at) {
  return static_cast<uint16_t>(record[at] | record[at + 1] << 8);
}

void Dot(void*) {
  AddProgressDot();
  Refresh(Find(Form(frmStatusBar), "lblHelpText"));
}

}  // namespace

PortTable FindPrinterPorts(bool windowsRunning) {
  PortTable table;
  if (windowsRunning) {
    for (int i = 0; i < 4; ++i) {
      table.base[i] = MachinePrinterPortBase(i + 1);
      table.number[i] = table.base[i] != 0 ? static_cast<uint16_t>(i + 1) : 0;
    }
    return table;
  }
  uint8_t record[kPortRecordSize] = {};
  (void)ScanPrinterPortsInto(record);
  for (int i = 0; i < 4; ++i) {
    table.number[i] = Word(record, PortRecordNumber(i));
    table.base[i] = Word(record, PortRecordBase(i));
  }
  return table;
}

void SendRbxCardBlock(const uint8_t* block) {
  static_assert(kRbxCardBlockSize == kRbxCardSettingsSize);
  WriteRbxCard(block, Dot, nullptr);
}
