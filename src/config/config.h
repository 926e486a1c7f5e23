// Card access for the editor: the printer-port search handed back as a record, and the
// transfer that writes a settings block into an RBX controller card through port 0x378.
#pragma once

#include <cstddef>
#include <cstdint>

// The printer-port record: the count, then per BIOS entry i (LPT1 to LPT4) its number among
// the responding ports and its base; all little-endian u16.
inline constexpr size_t kPortRecordSize = 18;
inline constexpr size_t kPortRecordCount = 0;
inline constexpr size_t PortRecordNumber(size_t i) {
  return 2 + 4 * i;
}
inline constexpr size_t PortRecordBase(size_t i) {
  return 4 + 4 * i;
}

// Sets the eight per-port words to 0, scans the printer ports, fills the record (the count
// last) and returns the count. record holds kPortRecordSize bytes.
uint16_t ScanPrinterPortsInto(uint8_t* record);

// Called once for each progress step of the card transfer.
using ProgressDot = void (*)(void* context);

// The settings block the RBX card takes after its lead-in (not the 50-byte DCFG 10 record).
inline constexpr int kRbxCardSettingsSize = 32;
inline constexpr int kRbxTransferSize = 40;
inline constexpr int kRbxTransferDots = 20;

// The RBX card's lead-in that precedes its configuration bytes on port 0x378.
extern const uint8_t kRbxLeadIn[6];

// Writes two zeros, the lead-in and the 32 configuration bytes to port 0x378, one byte at a
// time with a wait of two ticks before each but the first, and calls dot (when given) 20
// times along the way. The card does not answer, so nothing is reported.
void WriteRbxCard(const uint8_t* config, ProgressDot dot, void* context);
