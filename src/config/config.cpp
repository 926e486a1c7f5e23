/*
 * Packs the result of a printer-port scan into a little-endian byte record, and sends a settings
 * block byte by byte out of a fixed port, paced by tick waits. Neither job keeps anything between
 * calls, and the transfer returns only after its last byte is written.
 */
#include "config/config.h"

#include "config/hwprobe.h"
#include "platform/machine/machine.h"

const uint8_t kRbxLeadIn[6] = {0x1B, 0x52, 0x42, 0x58, 0xE7, 0x3C};

namespace {

constexpr uint16_t kRbxTransferPort = 0x378;

void PutU16(uint8_t* record, size_t offset, uint16_t value) {
  record[offset] = static_cast<uint8_t>(value & 0xFF);
  record[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void Dot(ProgressDot dot, void* context) {
  if (dot != nullptr) dot(context);
}

}  // namespace

uint16_t ScanPrinterPortsInto(uint8_t* record) {
  for (size_t i = 0; i < 4; ++i) {
    PutU16(record, PortRecordNumber(i), 0);
    PutU16(record, PortRecordBase(i), 0);
  }
  PrinterPortScan scan;
  uint16_t count = ScanPrinterPorts(&scan);
  for (size_t i = 0; i < 4; ++i) {
    PutU16(record, PortRecordNumber(i), scan.number[i]);
    PutU16(record, PortRecordBase(i), scan.base[i]);
  }
  PutU16(record, kPortRecordCount, count);
  return count;
}

void WriteRbxCard(const uint8_t* config, ProgressDot dot, void* context) {
  MachineOut(kRbxTransferPort, 0);
  WaitTicks(2);
  MachineOut(kRbxTransferPort, 0);
  Dot(dot, context);
  for (int i = 0; i < 6; ++i) {
    WaitTicks(2);
    MachineOut(kRbxTransferPort, kRbxLeadIn[i]);
    // Odd indexes give 3 dots here and 16 in the settings loop; with the one after the zeros that
    // makes kRbxTransferDots, 20.
    if (i % 2 == 1) Dot(dot, context);
  }
  for (int i = 0; i < kRbxCardSettingsSize; ++i) {
    WaitTicks(2);
    MachineOut(kRbxTransferPort, config[i]);
    if (i % 2 == 1) Dot(dot, context);
  }
}
