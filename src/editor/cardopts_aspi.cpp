// The ASPI interface (DCFG 15): the drives the ASPI driver finds, listed twice (the primary
// drive in cboList1, the copy drive in the hidden cboList2), and the stacker table that says
// which drive may be forced to report a stacker.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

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

// DCFG 15 holds at most six stacker entries in the editor's buffer.
constexpr size_t kAspiBufferSize = 258;

// The closing numbers are the height of the no-drives notice and the width of the list. 38 is also
// the length of an item up to its fourth number when the address has one-digit parts: 27
// characters of name, 7 for "<0,0,0>", a blank and 3 digits.
constexpr DrivePanelTexts kTexts = {
    "Your KVT.RLB file does not contain an APSI driver. Contact Trelane"
    " to obtain a new KVT.RLB file if you wish to"
    " use the ASPI SCSI interface.",
    "Tessel can't find any drives attached to the ASPI"
    " interface. Make sure that your drives are on-line"
    " before running Tessel.",
    4, 38};

// Strips blanks at both ends only, so those inside a name stay; text that is all blanks gives an
// empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A drive part of DCFG 15 or a drive record of the driver.
DriveKey AspiKey(const uint8_t* part) {
  return DriveKeyOf(part, kAspiDriveAddress, kAspiDriveAddressWidth, kAspiDriveVendor,
                    kAspiDriveProduct);
}

// Builds one list item that ReadAspiItem can take apart again by position. The readable name comes
// first, padded to 27 characters; at most 8 + 1 + 16 = 25 are used, so it always fits. After the
// numbers, vendor and product follow once more at their full fixed widths, because the trimmed
// name no longer shows where one ends and the other begins.
std::string AspiItem(const uint8_t* record) {
  const DriveKey key = AspiKey(record);
  std::string item = PadTo(Trimmed(key.vendor) + " " + Trimmed(key.product), 27);
  // The longest text, "<255,255,255> 255", takes 17 characters and the terminator, so it fits.
  char address[32];
  std::snprintf(address, sizeof address, "<%u,%u,%u> %03u", record[kAspiDriveAddress],
                record[kAspiDriveAddress + 1], record[kAspiDriveAddress + 2],
                record[kAspiDriveFourth]);
  return item + address + key.vendor + key.product;
}

// A drive part of DCFG 15 from an ASPI item.
void PutAspiDrive(const FixedRecord<kAspiDrivePartSize>& part, const AspiItemFields& drive) {
  // Blanks fill the fields here, while a stored record may hold NULs; AspiKey reads both as
  // blanks, so the drive still matches at the next scan.
  PutField(part.Field<kAspiDriveVendor, kAspiDriveVendorWidth>(), drive.vendor, ' ');
  PutField(part.Field<kAspiDriveProduct, kAspiDriveProductWidth>(), drive.product, ' ');
  const auto address = part.Field<kAspiDriveAddress, kAspiDriveAddressWidth>();
  std::copy(std::begin(drive.address), std::end(drive.address), address.begin());
  part.SetU8<kAspiDriveFourth>(drive.fourth);
}

}  // namespace

// The inverse of AspiItem. Positions count from 1: the address opens at 28, the fourth number is
// at 36, the vendor at 39 and the product at 47, as long as each address number has one digit.
// Longer numbers push everything behind them to the right by shift.
AspiItemFields ReadAspiItem(std::string_view item) {
  constexpr size_t kOpen = 28;   // "<"
  constexpr size_t kClose = 34;  // ">" when every number has one digit
  AspiItemFields f;
  const size_t close = item.find('>', kOpen - 1);
  // For "<0,12,3>" the bracket closes at position 35 instead of 34, so shift is 1 and the fourth
  // number is read from 37. Without a closing bracket the one-digit layout is assumed.
  const size_t shift =
      close == std::string_view::npos || close + 1 < kClose ? 0 : close + 1 - kClose;
  if (shift == 0) {
    for (size_t i = 0; i < 3; ++i)
      f.address[i] = static_cast<uint8_t>(ItemNumber(ItemChars(item, kOpen + 1 + 2 * i, 1)));
  } else {
    // kOpen counts from 1 and substr from 0, so this starts just behind the "<" and stops before
    // the ">". The last number has no comma after it and takes the rest; a missing number is read
    // from empty text.
    std::string_view numbers = item.substr(kOpen, close - kOpen);
    for (size_t i = 0; i < 3; ++i) {
      const size_t comma = numbers.find(',');
      f.address[i] = static_cast<uint8_t>(ItemNumber(numbers.substr(0, comma)));
      numbers = comma == std::string_view::npos ? std::string_view() : numbers.substr(comma + 1);
    }
  }
  f.fourth = static_cast<uint8_t>(ItemNumber(ItemChars(item, 36 + shift, 3)));
  f.vendor = ItemChars(item, 39 + shift, 8);
  f.product = ItemChars(item, 47 + shift, 16);
  return f;
}

namespace {

// True when a stacker entry of DCFG 15 names this vendor (8 characters) and product (16) as
// an ASPI item shows them: NULs of the entry's fields count as blanks.
bool AspiStackerEntryMatches(const uint8_t* entry, std::string_view vendor,
                             std::string_view product) {
  // Both sides are brought to the same width before comparing, so trailing padding cannot make
  // equal names differ.
  constexpr int kVendor = static_cast<int>(kAspiStackerVendorWidth);
  constexpr int kProduct = static_cast<int>(kAspiStackerProductWidth);
  return FieldText(entry, kAspiStackerVendor, kVendor) == FixedToText(vendor, kVendor) &&
         FieldText(entry, kAspiStackerProduct, kProduct) == FixedToText(product, kProduct);
}

void buildASPI() {
  BuildDrivePanel();
}

// Fills both lists in one pass over the driver's drives and selects the stored ones by comparing
// address, vendor and product. A false result means the driver or its table was not available, and
// finishASPI then shows the notice for it. A scan that finds nothing still returns true, with
// empty lists.
int16_t getASPI() {
  const DialogControls& d = Dlg();
  std::array<uint8_t, kAspiBufferSize> config{};
  if (!ReadDriveConfig(kIfAspi, config.data(), config.size(), "getASPI")) return kFalse;
  const DriveKey primary = AspiKey(config.data() + kAspiPrimary);
  const DriveKey copy = AspiKey(config.data() + kAspiCopy);
  int32_t result = AskDrive(kReqFirstDrive);
  // With no selection to begin with, a stored drive that is not attached now leaves its list at
  // -1, which setASPI takes as "keep what is stored".
  Select(d.cboList1, -1);
  Select(d.cboList2, -1);
  while (result == 1) {
    // The record has to be copied out before the next request, since the driver fills the same
    // place for each drive.
    const auto record = ReadDriveRecord<kAspiDriveRecordSize>();
    const std::string item = AspiItem(record.data());
    if (AddItem(d.cboList1, item) != FormsError::kNone ||
        AddItem(d.cboList2, item) != FormsError::kNone)
      break;
    const DriveKey key = AspiKey(record.data());
    if (key == primary) {
      // The matching drive is the item just added, hence the last index.
      Select(d.cboList1, LastIndex(d.cboList1));
    } else if (key == copy) {
      Select(d.cboList2, LastIndex(d.cboList2));
    }
    result = AskDrive(kReqNextDrive);
  }
  return kTrue;
}

// The tags are set only for a filled panel, but the shared finish runs either way because it also
// shows the notices.
void finishASPI(int16_t filled) {
  if (filled != kFalse) {
    Tag(Dlg().cboList1, "Select primary drive for all operations.");
    Tag(Dlg().cboList2, "Select destination drive for copy operations.");
  }
  FinishDrivePanel(kTexts, filled);
}

// The stacker entries of DCFG 15 that name the primary drive's vendor and product.
void aspiStackerOption() {
  // The box is made visible only once an entry matches. If several entries match, the last one
  // decides its state.
  const Ctl check = Dlg().chkStopStart;
  if (Count(Dlg().cboList1) == 0) return;
  std::array<uint8_t, kAspiBufferSize> config{};
  size_t size = 0;
  if (LoadInto("DCFG", kIfAspi, config.data(), config.size(), &size) != 0) return;
  const AspiItemFields drive = ReadAspiItem(Selected(Dlg().cboList1));
  const size_t entries = AspiStackersInside(config.data(), size);
  for (size_t k = 0; k < entries; ++k) {
    const uint8_t* entry = config.data() + AspiStackerOffset(k);
    if (!AspiStackerEntryMatches(entry, drive.vendor, drive.product)) continue;
    MakeVisible(check);
    // Here the box only displays the drive's own answer and is disabled. In the other branch the
    // user may change it, and setASPI relies on this enabled state to know whether to write the
    // force byte.
    if (entry[kAspiStackerReports] > 0) {
      Set(check, Prop::kEnabled, kFalse);
      Set(check, Prop::kValue, IsDriveQueryTrue() != kFalse ? 1 : 0);
      Tag(check, "Checked if drive reports a stacker installed.");
    } else {
      Set(check, Prop::kEnabled, kTrue);
      Set(check, Prop::kValue, entry[kAspiStackerForce] != 0 ? 1 : 0);
      Tag(check, "Force drive to report that a stacker is installed.");
    }
  }
}

// Changes the loaded record in place, so bytes the panel does not handle are written back as they
// were read. Nothing is stored if the load fails.
bool setASPI() {
  const DialogControls& d = Dlg();
  std::array<uint8_t, kAspiBufferSize> config{};
  size_t size = 0;
  if (!LoadRecord("DCFG", kIfAspi, config, {"setASPI", 1}, &size)) return false;
  const FixedRecord dcfg(config);
  const size_t entries = AspiStackersInside(config.data(), size);
  if (Index(d.cboList1) >= 0) {
    const AspiItemFields primary = ReadAspiItem(Selected(d.cboList1));
    PutAspiDrive(FixedRecord(dcfg.Field<kAspiPrimary, kAspiDrivePartSize>()), primary);
    if (GetProp(d.chkStopStart, Prop::kEnabled) != kFalse) {
      // The force byte belongs to the vendor and product, not to one address, so each matching
      // entry is updated.
      for (size_t k = 0; k < entries; ++k) {
        uint8_t* entry = config.data() + AspiStackerOffset(k);
        if (AspiStackerEntryMatches(entry, primary.vendor, primary.product))
          entry[kAspiStackerForce] = static_cast<uint8_t>(FlagFromCheck(entry[kAspiStackerForce]));
      }
    }
  }
  // Without a selected copy drive the stored one stays untouched.
  if (Index(d.cboList2) >= 0)
    PutAspiDrive(FixedRecord(dcfg.Field<kAspiCopy, kAspiDrivePartSize>()),
                 ReadAspiItem(Selected(d.cboList2)));
  // The length follows from the number of entries found in the loaded record, so the unused end of
  // the buffer is not stored.
  return StoreRecord("DCFG", kIfAspi, config, AspiConfigLength(entries), {"setASPI", 2});
}

// The drive as --get shows it: the fields set stores.
std::string AspiDriveValue(std::string_view item) {
  const AspiItemFields f = ReadAspiItem(item);
  return ScriptDriveText(f.vendor, f.product, {f.address[0], f.address[1], f.address[2], f.fourth});
}

constexpr UnitKey kKeys[] = {
    {"aspi.drive", &DialogControls::cboList1, KeyKind::kList, true, AspiDriveValue},
    {"aspi.stacker", &DialogControls::chkStopStart, KeyKind::kCheck, true, nullptr},
};
constexpr StoredRes kStores[] = {{"DCFG", kIfAspi}};

}  // namespace

// A const object at namespace scope has internal linkage by default; this declaration makes the
// unit visible to other source files.
extern const InterfaceUnit kAspiUnit;
const InterfaceUnit kAspiUnit = {
    .driverId = kIfAspi,
    .name = "ASPI",
    .build = buildASPI,
    .get = getASPI,
    .set = setASPI,
    .finish = finishASPI,
    .stacker = aspiStackerOption,
    .tracked = kChangedList1 | kChangedList2 | kChangedCheck,
    .loadsDriver = true,
    .keys = kKeys,
    .stores = kStores,
};
