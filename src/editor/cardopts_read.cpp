// Filling a panel from the library: the ASPI and Windows NT drive scans, the printer-port
// search, and the LMQ, RB-6 and RBX records.
#include <array>
#include <cstdio>

#include "config/kvttape.h"
#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_hw.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_ui.h"
#include "forms/controls.h"
#include "platform/drivers/drivers.h"
#include "platform/machine/machine.h"
#include "platform/machine/services.h"
#include "reslib/res_wapr.h"
#include "reslib/rescodes.h"

namespace {

// Looks a control up by name on each call; the functions below reach their lists and the check box
// this way.
Ctl List(const char* name) {
  return DialogControl(name);
}

// The drive record the ASPI and Windows NT drivers fill, in the program's data.
constexpr uint16_t kDriveRecordOffset = kCallerDataOffset;

// The return value tells the caller whether the scan goes on, while the drive's details land in
// the record at kDriveRecordOffset. Each request passes the same address, so a record must be
// copied out before the next request.
int32_t AskDrive(uint16_t request) {
  return DriverCall(request, DataFarPointer(kDriveRecordOffset), 0);
}

// Copies the first N bytes of the drive record out of the program's data segment, one at a time. N
// is the record size of the driver being scanned, so the caller chooses it.
template <size_t N>
std::array<uint8_t, N> ReadDriveRecord() {
  std::array<uint8_t, N> record{};
  for (size_t i = 0; i < N; ++i)
    record[i] = MachinePeek(kProgramDataSegment, static_cast<uint16_t>(kDriveRecordOffset + i));
  return record;
}

// The view gets an explicit length, so a field that fills its whole width needs no terminating
// zero.
std::string FieldText(const uint8_t* bytes, size_t at, int width) {
  return FixedToText(
      std::string_view(reinterpret_cast<const char*>(bytes) + at, static_cast<size_t>(width)),
      width);
}

// Strips blanks at both ends and keeps inner ones: "  AB C " has its first non-blank at 2 and its
// last at 5, so 4 characters from 2 give "AB C". All-blank text returns early, since substr would
// throw on npos.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A drive as a panel compares it: its address numbers, vendor text and product text.
struct DriveKey {
  // Zeroed at the start, so bytes a key function does not fill compare equal.
  std::array<uint8_t, 4> address{};
  std::string vendor;
  std::string product;
  // All three members must match: a different product at the recorded address does not count as
  // the recorded drive.
  bool operator==(const DriveKey&) const = default;
};

// Serves both a record from the driver and the primary and copy parts of the DCFG record, which
// share these offsets. That is what makes the keys in getASPI comparable.
DriveKey AspiKey(const uint8_t* part) {
  DriveKey key;
  for (size_t i = 0; i < kAspiDriveAddressWidth; ++i) key.address[i] = part[kAspiDriveAddress + i];
  key.vendor = FieldText(part, kAspiDriveVendor, 8);
  key.product = FieldText(part, kAspiDriveProduct, 16);
  return key;
}

// Builds the readable names padded to 27 characters, then the address, then the vendor and product
// texts again without trimming. Vendor "ABC", product "T1", address 0,4,0 and fourth byte 2 give
// "ABC T1" padded, followed by "<0,4,0> 002" and the two texts.
std::string AspiItem(const uint8_t* record) {
  const DriveKey key = AspiKey(record);
  std::string item = PadTo(Trimmed(key.vendor) + " " + Trimmed(key.product), 27);
  char address[32];
  std::snprintf(address, sizeof address, "<%u,%u,%u> %03u", record[kAspiDriveAddress],
                record[kAspiDriveAddress + 1], record[kAspiDriveAddress + 2],
                record[kAspiDriveFourth]);
  return item + address + key.vendor + key.product;
}

// The NT DCFG record has these fields at the same offsets as the driver's record, so getNT passes
// either one.
DriveKey NtKey(const uint8_t* record) {
  DriveKey key;
  for (size_t i = 0; i < kNtAddressWidth; ++i) key.address[i] = record[kNtAddress + i];
  key.vendor = FieldText(record, kNtVendor, 8);
  key.product = FieldText(record, kNtProduct, 16);
  return key;
}

std::string NtItem(const uint8_t* record) {
  const DriveKey key = NtKey(record);
  char address[32];
  std::snprintf(address, sizeof address, "<%u,%u,%u,%u>", record[kNtAddress],
                record[kNtAddress + 1], record[kNtAddress + 2], record[kNtAddress + 3]);
  return key.vendor + " " + key.product + " " + address;
}

// An index of -1 removes the selection.
void Select(Ctl list, int32_t index) {
  (void)SetProp(list, Prop::kListIndex, index);
}

// Gives the item just added, provided the list appends; an empty list gives -1.
int32_t LastIndex(Ctl list) {
  return GetProp(list, Prop::kListCount) - 1;
}

constexpr const char* kDrivesInUseMessage =
    "The Windows NT driver found that some of the tape drives\r"
    "attached to your system are in use by other applications\r"
    "and can not be used.  To make use of those drives exit\r"
    "the applications which are using tape drives and choose the\r"
    "Re-Scan button in the Interface Options... dialog.";

}  // namespace

// Both lists are emptied before any check, so a kFalse return leaves them empty. Finding no drives
// is not a failure and still returns kTrue.
int16_t getASPI() {
  Ctl list1 = List("cboList1");
  Ctl list2 = List("cboList2");
  ClearList(list1);
  ClearList(list2);
  ResInfo info;
  if (res_wapr::GetResInfo("DRVR", kIfAspi, &info) == RES_NOT_FOUND) {
    (void)ShowResError(RES_NOT_FOUND, "DRVR", kIfAspi, "CARDOPTS.F>getASPI:1");
    return kFalse;
  }
  std::array<uint8_t, kAspiBufferSize> config{};
  if (int16_t rc = LoadInto("DCFG", kIfAspi, config.data(), config.size())) {
    (void)ShowResError(rc, "DCFG", kIfAspi, "CARDOPTS.F>getASPI:2");
    return kFalse;
  }
  const DriveKey primary = AspiKey(config.data() + kAspiPrimary);
  const DriveKey copy = AspiKey(config.data() + kAspiCopy);
  int32_t result = AskDrive(kReqFirstDrive);
  // Starting with no selection means a recorded drive that is not found leaves its list
  // unselected.
  Select(list1, -1);
  Select(list2, -1);
  while (result == 1) {
    const auto record = ReadDriveRecord<kAspiDriveRecordSize>();
    const std::string item = AspiItem(record.data());
    // Both lists get the same item in the same order, so an index stands for the same drive in
    // each. A failed add ends the scan and keeps what is already listed.
    if (AddItem(list1, item) != FormsError::kNone || AddItem(list2, item) != FormsError::kNone)
      break;
    const DriveKey key = AspiKey(record.data());
    // The primary is tested first, so a drive matching both keys is selected in the first list
    // only.
    if (key == primary) {
      Select(list1, LastIndex(list1));
    } else if (key == copy) {
      Select(list2, LastIndex(list2));
    }
    result = AskDrive(kReqNextDrive);
  }
  return kTrue;
}

int16_t getNT() {
  Ctl list1 = List("cboList1");
  ClearList(list1);
  // The second list is emptied too but never filled here; the NT panel offers drives in the first
  // list only.
  ClearList(List("cboList2"));
  ResInfo info;
  if (res_wapr::GetResInfo("DRVR", kIfNt, &info) == RES_NOT_FOUND) {
    (void)ShowResError(RES_NOT_FOUND, "DRVR", kIfNt, "CARDOPTS.F>getNT:1");
    return kFalse;
  }
  std::array<uint8_t, kNtConfigSize> config{};
  if (int16_t rc = LoadInto("DCFG", kIfNt, config.data(), config.size())) {
    (void)ShowResError(rc, "DCFG", kIfNt, "CARDOPTS.F>getNT:2");
    return kFalse;
  }
  const DriveKey recorded = NtKey(config.data());
  // Asks the driver which interface it serves before any drive request, so a scan never runs
  // against a driver for another one. A different answer returns kFalse without a message.
  if (static_cast<int16_t>(DriverCall(kReqInterfaceId, 0, 0)) != kIfNt) return kFalse;
  int32_t result = AskDrive(kReqFirstDrive);
  Select(list1, -1);
  Select(List("cboList2"), -1);
  bool inUse = false;
  // Any positive result keeps the scan going: a usable drive is listed, one in use only sets the
  // flag, and other positive codes are passed over. Zero or a negative result ends it.
  while (result > 0) {
    if (result == kNtDriveUsable) {
      const auto record = ReadDriveRecord<kNtDriveRecordSize>();
      if (AddItem(list1, NtItem(record.data())) != FormsError::kNone) break;
      if (NtKey(record.data()) == recorded) Select(list1, LastIndex(list1));
    } else if (result == kNtDriveInUse) {
      inUse = true;
    }
    result = AskDrive(kReqNextDrive);
  }
  // Shown once after the scan, however many drives were in use.
  if (inUse) (void)ShowMsgBox(kDrivesInUseMessage, 0, "Some Drives In Use");
  return kTrue;
}

// The record is read, and converted if old, before the list is touched, so an error leaves the
// list as it was.
void getPPort() {
  ResInfo info;
  int16_t rc = res_wapr::GetResInfo("CCIO", CcioIdFor(kIfParallel, 0), &info);
  if (rc < 0) {
    (void)ShowResError(rc, "CCIO", CcioIdFor(kIfParallel, 0), "CARDOPTS.F>getPPort:1");
    return;
  }
  std::array<uint8_t, kCcioSize> record{};
  if (info.size == kCcioSize) {
    rc = LoadInto("CCIO", CcioIdFor(kIfParallel, 0), record.data(), record.size());
  } else if (info.size == kCcioOldSize) {
    // The older layout is converted at once; the library holds the 8-byte form from now on.
    std::array<uint8_t, kCcioOldSize> old{};
    rc = LoadInto("CCIO", CcioIdFor(kIfParallel, 0), old.data(), old.size());
    if (rc == 0 && CcioToCurrent(old.data(), old.size(), record.data()))
      rc = res_wapr::ChangeResData("CCIO", CcioIdFor(kIfParallel, 0), record.data(),
                                   static_cast<uint16_t>(record.size()));
  }
  if (rc < 0) {
    (void)ShowResError(rc, "CCIO", CcioIdFor(kIfParallel, 0), "CARDOPTS.F>getPPort:2");
    return;
  }
  uint16_t recordedBase = 0;
  (void)ReadU16At(record.data(), record.size(), kCcioPortBase, &recordedBase);

  Ctl list = List("cboList1");
  ClearList(list);
  PortTable ports = FindPrinterPorts(MachineWindowsRunning());
  int32_t match = -1;
  bool listed = false;
  for (int i = 0; i < 4; ++i) {
    // A slot with number 0 holds no port and is skipped, so list indexes can differ from slot
    // numbers.
    if (ports.number[i] == 0) continue;
    char text[32];
    std::snprintf(text, sizeof text, "Port %u <%04Xh> ", ports.number[i], ports.base[i]);
    (void)AddItem(list, ValueItem(text, ports.base[i]));
    listed = true;
    // For a recorded base of 0x378, the item reading "<0378h>" is the match. If two ports shared a
    // base, the later one would win.
    if (ports.base[i] == recordedBase) match = LastIndex(list);
  }
  if (!listed) {
    (void)AddItem(list, "<None>");
    match = 0;
  }
  if (match >= 0) Select(list, match);
}

void getLMQ() {
  std::array<uint8_t, kLmqBufferSize> config{};
  if (int16_t rc = LoadInto("DCFG", kIfLmq, config.data(), config.size()); rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfLmq, "CARDOPTS.F>getLMQ");
    return;
  }
  // Only the first entry whose model equals kLmqStackerModel sets the check box, then the search
  // stops. With no such entry the box keeps its state.
  for (size_t e = 0; e < kLmqEntriesUsed; ++e) {
    char model[kLmqModelWidth + 1] = {};
    if (!LmqEntryModel(config.data(), config.size(), e, model) ||
        std::string_view(model) != kLmqStackerModel)
      continue;
    uint8_t stacker = 0;
    (void)LmqEntryStackerGet(config.data(), config.size(), e, &stacker);
    (void)SetProp(List("chkStopStart"), Prop::kValue, stacker != 0 ? 1 : 0);
    return;
  }
}

// Relies on the lists being filled already, since it only selects among existing items.
void getRB6() {
  std::array<uint8_t, kRb6ConfigSize> config{};
  if (int16_t rc = LoadInto("DCFG", kIfRb6, config.data(), config.size()); rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfRb6, "CARDOPTS.F>getRB6");
    return;
  }
  uint16_t io = 0, startStop = 0, irq = 0, driveAddress = 0;
  (void)ReadU16At(config.data(), config.size(), kRb6IoAddress, &io);
  (void)ReadU16At(config.data(), config.size(), kRb6StartStop, &startStop);
  (void)ReadU16At(config.data(), config.size(), kRb6Irq, &irq);
  (void)ReadU16At(config.data(), config.size(), kRb6DriveAddress, &driveAddress);
  // Values the lists do not offer leave a list without a selection.
  Ctl list1 = List("cboList1");
  if (io == 0) {
    Select(list1, 0);
  } else if (io >= 0x300 && io <= 0x360 && io % 16 == 0) {
    // Item 0 stands for address 0, so 0x300 must give 1: (0x300 - 0x2F0) / 16 = 1, and 0x360 gives
    // 7. The test above rejects values between the steps of 16.
    Select(list1, (io - 0x2F0) / 16);
  }
  if (driveAddress <= 7) Select(List("cboList2"), driveAddress);
  Ctl list3 = List("cboList3");
  for (int32_t i = 0; i < GetProp(list3, Prop::kListCount); ++i) {
    // In "IRQ 10" the digits start at character 5, counted from 1, so the level is read from the
    // item's text and not from its position.
    if (ItemNumber(ListText(list3, i), 5) == irq) {
      Select(list3, i);
      break;
    }
  }
  (void)SetProp(List("chkStopStart"), Prop::kValue, startStop != 0 ? 1 : 0);
}

void getRBX() {
  std::array<uint8_t, kRbxConfigInfoSize> config{};
  if (int16_t rc = LoadInto("DCFG", kIfRbx, config.data(), config.size()); rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfRbx, "CARDOPTS.F>getRBX");
    return;
  }
  uint16_t io = 0, type = 0;
  (void)ReadU16At(config.data(), config.size(), kRbxIoAddress, &io);
  (void)ReadU16At(config.data(), config.size(), kRbxDriveType, &type);
  // Compares the number held from kItemValueColumn on, not the visible text: the item showing
  // 0x300 carries 768 there. The first match is selected; without one the selection is left alone.
  auto selectValue = [](Ctl list, uint16_t value) {
    for (int32_t i = 0; i < GetProp(list, Prop::kListCount); ++i) {
      if (ItemNumber(ListText(list, i), kItemValueColumn) == static_cast<int32_t>(value)) {
        Select(list, i);
        return;
      }
    }
  };
  selectValue(List("cboList1"), io);
  selectValue(List("cboList2"), type);
}
