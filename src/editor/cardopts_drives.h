// What the drive-scanning panels of ASPI and Windows NT share: asking the loaded driver for its
// drives, a drive as a panel compares it, and the panel's layout once it was read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/kvttape.h"
#include "platform/machine/machine.h"

// The drive record the ASPI and Windows NT drivers fill, in the program's data.
inline constexpr uint16_t kDriveRecordOffset = kCallerDataOffset;

// The driver's answer to the first-drive or next-drive request; the record it fills is read
// with ReadDriveRecord.
int32_t AskDrive(uint16_t request);
// The drive record the driver filled.
template <size_t N>
std::array<uint8_t, N> ReadDriveRecord() {
  std::array<uint8_t, N> record{};
  for (size_t i = 0; i < N; ++i)
    record[i] = MachinePeek(kProgramDataSegment, static_cast<uint16_t>(kDriveRecordOffset + i));
  return record;
}

// The first steps of a drive panel's get: both lists emptied, then the driver looked for and
// its table read into config. False once a failure was reported under the procedure's name
// (":1": the library has no such driver, ":2": its table cannot be read).
[[nodiscard]] bool ReadDriveConfig(uint16_t id, uint8_t* config, size_t size,
                                   const char* procedure);

// A fixed text field of a record as a panel shows it: NULs become blanks.
std::string FieldText(const uint8_t* bytes, size_t at, int width);

// A drive as a panel compares it: its address numbers, vendor text and product text.
struct DriveKey {
  std::array<uint8_t, 4> address{};
  std::string vendor;
  std::string product;
  bool operator==(const DriveKey&) const = default;
};

// The drive a record names: addressWidth address numbers at address, the vendor's 8 and the
// product's 16 characters at vendor and product.
DriveKey DriveKeyOf(const uint8_t* record, size_t address, size_t addressWidth, size_t vendor,
                    size_t product);

// The notices and list width of one drive panel.
struct DrivePanelTexts {
  const char* missingDriver;  // the library lacks the driver or its table
  const char* noDrives;       // the scan found no drive
  int32_t noDrivesHeight;
  int32_t listWidth;
};

// Before the panel is read: Label1 left-aligned and shown.
void BuildDrivePanel();
// Once it was read: the missing-driver notice when it could not be filled; otherwise the drive
// list under "Drive 1:" with the stacker box's place, or the no-drives notice.
void FinishDrivePanel(const DrivePanelTexts& texts, int16_t filled);
