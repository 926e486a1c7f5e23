// The Windows NT interface (DCFG 50): the usable drives the Windows NT driver finds, a note
// when some are in use, Re-Scan, and the stacker box that only shows what the driver reports.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "config/kvttape.h"
#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_drives.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_panel.h"
#include "editor/cardopts_ui.h"
#include "editor/cardopts_units.h"
#include "platform/drivers/drivers.h"

using namespace panel;

namespace {

// The order follows the fields of DrivePanelTexts: missing driver, no drives, then 5 rows for the
// no-drives notice and a list 39 wide.
constexpr DrivePanelTexts kTexts = {
    " Your KVT.RLB file does not contain a Windows NT"
    " driver.  Contact Trelane"
    " to obtain new software if you"
    " wist to use this product while"
    " running Windows NT.",
    "Tessel is unable to install the Windows NT"
    " interface.  Make sure"
    " that Windows NT is"
    " running, and check your"
    " KVT installation manual"
    " for more NT trouble"
    " shooting tips.",
    5, 39};

constexpr const char* kDrivesInUseMessage =
    "The Windows NT driver found that some of the tape drives\r"
    "attached to your system are in use by other applications\r"
    "and can not be used.  To make use of those drives exit\r"
    "the applications which are using tape drives and choose the\r"
    "Re-Scan button in the Interface Options... dialog.";
// The same for a script, which has no Re-Scan button to press.
constexpr const char* kDrivesInUseScriptNotice =
    "some Windows NT tape drives are in use by other applications and are not offered;\r"
    "end the applications that use them and run the command again to offer them.";

// A drive item: the vendor in characters 1-8, the product in 10-25, and at the characters 28,
// 30, 32 and 34 the four digits of the drive's address.
constexpr size_t kAddressDigits[kNtAddressWidth] = {28, 30, 32, 34};

struct NtItemFields {
  std::array<uint8_t, kNtAddressWidth> address{};
  std::string vendor;
  std::string product;
};

NtItemFields ReadNtItem(std::string_view item) {
  NtItemFields f;
  for (size_t i = 0; i < kNtAddressWidth; ++i)
    f.address[i] = static_cast<uint8_t>(ItemChar(item, kAddressDigits[i]) - '0');
  f.vendor = ItemChars(item, 1, 8);
  f.product = ItemChars(item, 10, 16);
  return f;
}

// Used for both the stored record and the driver's records, so the two have to keep address,
// vendor and product at the same offsets.
DriveKey NtKey(const uint8_t* record) {
  return DriveKeyOf(record, kNtAddress, kNtAddressWidth, kNtVendor, kNtProduct);
}

// setNT takes the item apart again by character position, so its layout is a storage format:
// vendor at 1 to 8, product at 10 to 25, then the address from 27. In "<1,0,3,0>" the digits fall
// on 28, 30, 32 and 34, which holds for one-digit numbers.
std::string NtItem(const uint8_t* record) {
  const DriveKey key = NtKey(record);
  char address[32];
  std::snprintf(address, sizeof address, "<%u,%u,%u,%u>", record[kNtAddress],
                record[kNtAddress + 1], record[kNtAddress + 2], record[kNtAddress + 3]);
  return key.vendor + " " + key.product + " " + address;
}

void buildNT() {
  BuildDrivePanel();
}

int16_t getNT() {
  const DialogControls& d = Dlg();
  std::array<uint8_t, kNtConfigSize> config{};
  if (!ReadDriveConfig(kIfNt, config.data(), config.size(), "getNT")) return kFalse;
  const DriveKey recorded = NtKey(config.data());
  if (static_cast<int16_t>(DriverCall(kReqInterfaceId, 0, 0)) != kIfNt) return kFalse;
  int32_t result = AskDrive(kReqFirstDrive);
  Select(d.cboList1, -1);
  Select(d.cboList2, -1);
  bool inUse = false;
  while (result > 0) {
    if (result == kNtDriveUsable) {
      const auto record = ReadDriveRecord<kNtDriveRecordSize>();
      if (AddItem(d.cboList1, NtItem(record.data())) != FormsError::kNone) break;
      if (NtKey(record.data()) == recorded) Select(d.cboList1, LastIndex(d.cboList1));
    } else if (result == kNtDriveInUse) {
      inUse = true;
    }
    result = AskDrive(kReqNextDrive);
  }
  if (inUse) {
    // A script has no one to show the box to: the notice is passed on.
    if (Editor().script.mode != ScriptMode::kNone) {
      scriptNotice(kDrivesInUseScriptNotice);
    } else {
      (void)ShowMsgBox(kDrivesInUseMessage, 0, "Some Drives In Use");
    }
  }
  return kTrue;
}

void finishNT(int16_t filled) {
  if (filled != kFalse) {
    Tag(Dlg().cboList1, "Select drive for all operations.");
    // Shown even when no drive was found, so the user can start a drive and scan again.
    MakeVisible(Dlg().cmdReScan);
  }
  FinishDrivePanel(kTexts, filled);
}

// The driver alone says whether the drive has a stacker; the user cannot change it.
void ntStackerOption() {
  const Ctl check = Dlg().chkStopStart;
  // With an empty list the box stays hidden, as showStackerOption left it.
  if (Count(Dlg().cboList1) > 0) {
    MakeVisible(check);
    Set(check, Prop::kValue, IsDriveQueryTrue() != kFalse ? 1 : 0);
  }
  Set(check, Prop::kEnabled, kFalse);
}

bool setNT() {
  const Ctl list = Dlg().cboList1;
  std::array<uint8_t, kNtConfigSize> config{};
  if (!LoadRecord("DCFG", kIfNt, config, {"setNT", 1})) return false;
  if (Index(list) < 0) return false;
  const NtItemFields drive = ReadNtItem(Selected(list));
  const FixedRecord dcfg(config);
  const auto address = dcfg.Field<kNtAddress, kNtAddressWidth>();
  std::copy(drive.address.begin(), drive.address.end(), address.begin());
  PutField(dcfg.Field<kNtVendor, kNtVendorWidth>(), drive.vendor, '\0');
  PutField(dcfg.Field<kNtProduct, kNtProductWidth>(), drive.product, '\0');
  return StoreRecord("DCFG", kIfNt, config, {"setNT", 2});
}

// The drive as --get shows it: the fields set stores.
std::string NtDriveValue(std::string_view item) {
  const NtItemFields f = ReadNtItem(item);
  return ScriptDriveText(f.vendor, f.product,
                         {f.address[0], f.address[1], f.address[2], f.address[3]});
}

constexpr UnitKey kKeys[] = {
    {"nt.drive", &DialogControls::cboList1, KeyKind::kList, true, NtDriveValue},
    {"nt.stacker", &DialogControls::chkStopStart, KeyKind::kCheck, false, nullptr},
};
constexpr StoredRes kStores[] = {{"DCFG", kIfNt}};

}  // namespace

extern const InterfaceUnit kNtUnit;
const InterfaceUnit kNtUnit = {
    .driverId = kIfNt,
    .name = "Windows NT",
    .build = buildNT,
    .get = getNT,
    .set = setNT,
    .finish = finishNT,
    .stacker = ntStackerOption,
    .tracked = kChangedList1 | kChangedCheck,
    .loadsDriver = true,
    .keys = kKeys,
    .stores = kStores,
};
