/*
 * Gathers printer port data and prepares and sends the RBX card's settings. FindPrinterPorts takes
 * its table from the BIOS entries or from a scan. RbxCardBlock turns a configuration record into
 * the block that SendRbxCardBlock transfers, with Dot as the progress callback.
 */
#include "editor/cardopts_hw.h"

#include "config/config.h"
#include "config/records.h"
#include "editor/cardopts_ui.h"
#include "forms/controls.h"
#include "platform/machine/services.h"

namespace {

// Offsets in the settings block and the DCFG 10 bytes they come from.
constexpr size_t kBlockAddress = 0;
// The word fills bytes 2-3 and the text bytes 4-9; bytes 10-15 stay zero before the type at 16.
constexpr size_t kBlockWord24 = 2;
constexpr size_t kBlockText26 = 4;
constexpr size_t kBlockText26Width = 6;
constexpr size_t kBlockDriveType = 16;

// The label is refreshed at once so that the dot shows while the transfer is still running.
void Dot(void*) {
  AddProgressDot();
  Refresh(Find(Form(frmStatusBar), "lblHelpText"));
}

}  // namespace

PrinterPortScan FindPrinterPorts(bool windowsRunning) {
  PrinterPortScan table;
  if (windowsRunning) {
    for (int i = 0; i < 4; ++i) {
      table.base[i] = MachinePrinterPortBase(i + 1);
      // An empty entry gets number 0 but does not shift the later ones: a base in the third entry
      // alone is still number 3.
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

void SendRbxCardBlock(const uint8_t* block) {
  WriteRbxCard(block, Dot, nullptr);
}

// An I/O address of 0x300, for example, is stored as 0x60.
std::array<uint8_t, kRbxCardSettingsSize> RbxCardBlock(const uint8_t* config, size_t size) {
  std::array<uint8_t, kRbxCardSettingsSize> block{};
  uint16_t io = 0, word24 = 0, type = 0;
  (void)ReadU16At(config, size, kRbxIoAddress, &io);
  (void)ReadU16At(config, size, kRbxDriveEntry + kDriveEntryWord24, &word24);
  (void)ReadU16At(config, size, kRbxDriveType, &type);
  (void)WriteU16At(block.data(), block.size(), kBlockAddress, static_cast<uint16_t>(io / 8));
  (void)WriteU16At(block.data(), block.size(), kBlockWord24, word24);
  (void)CopyField(block.data(), block.size(), kBlockText26, config, size,
                  kRbxDriveEntry + kDriveEntryText26, kBlockText26Width);
  (void)WriteU16At(block.data(), block.size(), kBlockDriveType, type);
  return block;
}
