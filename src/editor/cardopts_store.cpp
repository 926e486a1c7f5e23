// Storing the dialog's state in the in-memory library: the chosen interface in CARD 1 and a
// changed panel through its set procedure. A list without a selection leaves its field as it
// was.
#include <algorithm>
#include <array>
#include <cstring>

#include "config/kvttape.h"
#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_ui.h"
#include "forms/controls.h"
#include "platform/drivers/drivers.h"
#include "reslib/res_wapr.h"

namespace {

// A negative result means that nothing is selected. The set procedures test for it before they
// read an item's text.
int32_t Index(const char* name) {
  return GetProp(DialogControl(name), Prop::kListIndex);
}
std::string Selected(const char* name) {
  return SelectedText(DialogControl(name));
}
// Several panels share this one check box, so its value belongs to the panel now shown. A set
// procedure must therefore run before another panel is built.
int32_t CheckValue() {
  return GetProp(DialogControl("chkStopStart"), Prop::kValue);
}
// A stored flag as the check box leaves it: the stored value while the box shows what it means
// (any value other than 0 shows as checked, so a 2 stays a 2), otherwise the box's 0 or 1.
uint16_t FlagFromCheck(uint16_t stored) {
  const int32_t value = CheckValue();
  // With 2 stored, a checked box keeps 2 and a cleared one gives 0. With 0 stored, a checked box
  // gives its own 1.
  return (stored != 0) == (value != 0) ? stored : static_cast<uint16_t>(value);
}

// Only the low 16 bits are kept, so a -1 for "no selection" would be stored as 65535. Callers rule
// that out first.
void PutU16(uint8_t* record, size_t size, size_t at, int32_t value) {
  (void)WriteU16At(record, size, at, static_cast<uint16_t>(value));
}

// A text field of the given width: the text's characters, blank-padded to width - 1, then end.
void PutField(uint8_t* at, const std::string& text, size_t width, char end) {
  // The width counts the end byte: "ABC" in a width of 9 becomes the three letters, five blanks
  // and the end byte. The copy reads exactly width - 1 bytes, so the padded text must not be
  // shorter.
  const std::string padded = PadTo(text, width - 1);
  std::memcpy(at, padded.data(), width - 1);
  at[width - 1] = static_cast<uint8_t>(end);
}

// A drive part of DCFG 15 from an ASPI item.
void PutAspiDrive(uint8_t* part, const AspiItemFields& drive) {
  // The text fields end in a blank here, while the NT record ends its own in a zero byte.
  PutField(part + kAspiDriveVendor, drive.vendor, kAspiDriveVendorWidth, ' ');
  PutField(part + kAspiDriveProduct, drive.product, kAspiDriveProductWidth, ' ');
  for (size_t i = 0; i < kAspiDriveAddressWidth; ++i)
    part[kAspiDriveAddress + i] = drive.address[i];
  part[kAspiDriveFourth] = drive.fourth;
}

}  // namespace

// Changes one slot in a local copy of the card record and puts the whole record back. A return
// before ChangeResData therefore leaves the library as it was.
void saveCardRes(int16_t slot) {
  std::array<uint8_t, kCardSize> card{};
  if (int16_t rc = LoadInto("CARD", kCardResId, card.data(), card.size()); rc < 0) {
    (void)ShowResError(rc, "CARD", kCardResId, "CARDOPTS.F>saveCardRes:1");
    EndAfterFailure();
    return;
  }
  // The id is the number in the item's value column, not the list index.
  int16_t id = ItemNumber(Selected("cboActiveDriver"), kItemValueColumn);
  // QM/3 is recorded under RB6's id, so the driver check, the slot and the lookup below all work
  // with RB6.
  if (id == kIfQm3) id = kIfRb6;
  // Nothing to do when the slot already names the interface and its driver is the loaded one.
  // The loaded driver alone does not say what the slot holds: only the drive-scanning
  // interfaces load theirs, so after LMQ, RBX and LMQ again the loaded driver is LMQ's while
  // the slot names RBX, and the user's last choice must still be recorded.
  const bool loaded = static_cast<int16_t>(DriverCall(kReqInterfaceId, 0, 0)) == id;
  uint16_t slotId = 0, slotSize = 0;
  // A slot that can't be read counts as different, so it goes on to be written.
  if (loaded &&
      CardSlotGet(card.data(), card.size(), static_cast<size_t>(slot), &slotId, &slotSize) &&
      static_cast<int16_t>(slotId) == id)
    return;
  // The slot holds the driver's size beside its id, so the driver has to be found first. When it
  // is missing the error is shown and the card keeps its old choice, but the program goes on.
  ResInfo info;
  if (int16_t rc = res_wapr::GetResInfo("DRVR", id, &info); rc < 0) {
    (void)ShowResError(rc, "DRVR", id, "CARDOPTS.F>saveCardRes:2");
    return;
  }
  if (!CardSlotSet(card.data(), card.size(), static_cast<size_t>(slot), static_cast<uint16_t>(id),
                   info.size))
    return;
  if (int16_t rc = res_wapr::ChangeResData("CARD", kCardResId, card.data(), kCardSize); rc < 0) {
    (void)ShowResError(rc, "CARD", kCardResId, "CARDOPTS.F>saveCardRes:3");
    EndAfterFailure();
    return;
  }
  // The driver is switched only once the card record is stored, so a failed store leaves the
  // loaded driver alone.
  if (!loaded && (id == kIfLmq || id == kIfAspi || id == kIfNt))
    (void)DriverCall(kReqSelect, static_cast<uint32_t>(id), 0);
}

// The panel to store is picked by shownInterface, not by the list's selection. The ask argument
// matters only for RBX, where it decides whether the card is dealt with now.
void saveInterfaceChanges(int16_t ask) {
  EditorState& st = Editor();
  if (st.changeFlags != 0) {
    switch (st.shownInterface) {
      case kIndexNt:
        setNT();
        break;
      case kIndexAspi:
        setASPI();
        break;
      case kIndexParallel:
        setPPort();
        break;
      case kIndexLmq:
        setLMQ();
        break;
      case kIndexRb6:
        setRB6();
        break;
      case kIndexRbx:
        setRBX(ask);
        break;
      default:  // QM/3 has nothing to store
        break;
    }
    // Cleared so that the next call doesn't store the same panel again. The return keeps the card
    // step below from following the one setRBX has already handled.
    st.changeFlags = 0;
    return;
  }
  // No panel change is waiting here. kTrue goes with RBX settings that an earlier setRBX(kFalse)
  // stored and left pending, kFalse with RBX merely being selected.
  if (ask != kFalse && st.rbxCardPending != kFalse) {
    writeRbxChangesToCard(kTrue);
  } else if (ask != kFalse && Index("cboActiveDriver") == kIndexRbx) {
    writeRbxChangesToCard(kFalse);
  }
}

void setASPI() {
  std::array<uint8_t, kAspiBufferSize> config{};
  size_t size = 0;
  if (int16_t rc = LoadInto("DCFG", kIfAspi, config.data(), config.size(), &size)) {
    (void)ShowResError(rc, "DCFG", kIfAspi, "CARDOPTS.F>setASPI:1");
    return;
  }
  // This count bounds the search below and also sets the length written back.
  const size_t entries = AspiStackersInside(config.data(), size);
  if (Index("cboList1") >= 0) {
    const AspiItemFields primary = ReadAspiItem(Selected("cboList1"));
    PutAspiDrive(config.data() + kAspiPrimary, primary);
    Ctl check = DialogControl("chkStopStart");
    // A disabled box says nothing about the drive, so the stored flags stay.
    if (GetProp(check, Prop::kEnabled) != kFalse) {
      // The loop doesn't stop at the first match: each entry for this vendor and product is
      // updated from its own stored flag.
      for (size_t k = 0; k < entries; ++k) {
        uint8_t* entry = config.data() + AspiStackerOffset(k);
        if (AspiStackerEntryMatches(entry, primary.vendor, primary.product))
          entry[kAspiStackerForce] = static_cast<uint8_t>(FlagFromCheck(entry[kAspiStackerForce]));
      }
    }
  }
  if (Index("cboList2") >= 0)
    PutAspiDrive(config.data() + kAspiCopy, ReadAspiItem(Selected("cboList2")));
  const uint16_t length = static_cast<uint16_t>(AspiConfigLength(entries));
  if (int16_t rc = res_wapr::ChangeResData("DCFG", kIfAspi, config.data(), length); rc < 0)
    (void)ShowResError(rc, "DCFG", kIfAspi, "CARDOPTS.F>setASPI:2");
}

void setNT() {
  std::array<uint8_t, kNtConfigSize> config{};
  if (int16_t rc = LoadInto("DCFG", kIfNt, config.data(), config.size())) {
    (void)ShowResError(rc, "DCFG", kIfNt, "CARDOPTS.F>setNT:1");
    return;
  }
  if (Index("cboList1") < 0) return;
  const std::string item = Selected("cboList1");
  // Each address part is a single character in a fixed column, so '3' in column 32 is stored as
  // the byte 3. ItemValue in the script code reads the same columns, and the two must stay in
  // step.
  const size_t digits[kNtAddressWidth] = {28, 30, 32, 34};
  for (size_t i = 0; i < kNtAddressWidth; ++i)
    config[kNtAddress + i] = static_cast<uint8_t>(ItemChar(item, digits[i]) - '0');
  PutField(config.data() + kNtVendor, ItemChars(item, 1, 8), kNtVendorWidth, '\0');
  PutField(config.data() + kNtProduct, ItemChars(item, 10, 16), kNtProductWidth, '\0');
  if (int16_t rc = res_wapr::ChangeResData("DCFG", kIfNt, config.data(), kNtConfigSize); rc < 0)
    (void)ShowResError(rc, "DCFG", kIfNt, "CARDOPTS.F>setNT:2");
}

void setPPort() {
  // The record's id is looked up for the interface, and the same id must serve both the load and
  // the store.
  const int16_t id = CcioIdFor(kIfParallel, 0);
  std::array<uint8_t, kCcioSize> record{};
  if (int16_t rc = LoadInto("CCIO", id, record.data(), record.size()); rc < 0) {
    (void)ShowResError(rc, "CCIO", id, "CARDOPTS.F>setPPort:1");
    return;
  }
  if (Index("cboList1") < 0) return;
  PutU16(record.data(), record.size(), kCcioPortBase,
         ItemNumber(Selected("cboList1"), kItemValueColumn));
  if (int16_t rc = res_wapr::ChangeResData("CCIO", id, record.data(), kCcioSize); rc < 0)
    (void)ShowResError(rc, "CCIO", id, "CARDOPTS.F>setPPort:2");
}

void setLMQ() {
  std::array<uint8_t, kLmqBufferSize> config{};
  size_t size = 0;
  if (int16_t rc = LoadInto("DCFG", kIfLmq, config.data(), config.size(), &size); rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfLmq, "CARDOPTS.F>setLMQ:1");
    return;
  }
  // The whole record goes back, and at least up to the byte changed.
  size_t length = size;
  // Only the first entry with the stacker model is changed. Without one, the record goes back as
  // loaded.
  for (size_t e = 0; e < kLmqEntriesUsed; ++e) {
    char model[kLmqModelWidth + 1] = {};
    if (!LmqEntryModel(config.data(), config.size(), e, model) ||
        std::string_view(model) != kLmqStackerModel)
      continue;
    uint8_t stacker = 0;
    (void)LmqEntryStackerGet(config.data(), config.size(), e, &stacker);
    (void)LmqEntryStackerSet(config.data(), config.size(), e,
                             static_cast<uint8_t>(FlagFromCheck(stacker)));
    // If the flag sat at byte 40 of a 30-byte record, the length would grow to 41, with the gap
    // filled by the buffer's zeros.
    length = std::max(length, LmqEntryOffset(e) + kLmqStacker + 1);
    break;
  }
  if (int16_t rc =
          res_wapr::ChangeResData("DCFG", kIfLmq, config.data(), static_cast<uint16_t>(length));
      rc < 0)
    (void)ShowResError(rc, "DCFG", kIfLmq, "CARDOPTS.F>setLMQ:2");
}

void setRB6() {
  std::array<uint8_t, kRb6ConfigSize> config{};
  if (int16_t rc = LoadInto("DCFG", kIfRb6, config.data(), config.size()); rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfRb6, "CARDOPTS.F>setRB6:1");
    return;
  }
  const int32_t io = Index("cboList1");
  // Index 0 stores 0, index 1 gives 16 + 0x2F0 = 0x300 and index 2 gives 0x310. The order of the
  // list's items must match this formula.
  if (io >= 0) PutU16(config.data(), config.size(), kRb6IoAddress, io == 0 ? 0 : io * 16 + 0x2F0);
  // The list index is itself the drive address.
  if (Index("cboList2") >= 0)
    PutU16(config.data(), config.size(), kRb6DriveAddress, Index("cboList2"));
  if (Index("cboList3") >= 0)
    PutU16(config.data(), config.size(), kRb6Irq, ItemNumber(Selected("cboList3"), 5));
  // The stored flag is read first because FlagFromCheck needs it to preserve values other than 0
  // and 1.
  uint16_t startStop = 0;
  (void)ReadU16At(config.data(), config.size(), kRb6StartStop, &startStop);
  PutU16(config.data(), config.size(), kRb6StartStop, FlagFromCheck(startStop));
  if (int16_t rc = res_wapr::ChangeResData("DCFG", kIfRb6, config.data(), kRb6ConfigSize); rc < 0)
    (void)ShowResError(rc, "DCFG", kIfRb6, "CARDOPTS.F>setRB6:2");
}

void setRBX(int16_t askNow) {
  std::array<uint8_t, kRbxConfigInfoSize> config{};
  if (int16_t rc = LoadInto("DCFG", kIfRbx, config.data(), config.size()); rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfRbx, "CARDOPTS.F>setRBX:1");
    return;
  }
  // Both resources are loaded before anything is changed, so a missing drive table leaves the RBX
  // record untouched.
  std::array<uint8_t, kDtblBufferSize> table{};
  size_t tableSize = 0;
  if (int16_t rc = LoadInto("DTBL", kDtblResId, table.data(), table.size(), &tableSize); rc < 0) {
    (void)ShowResError(rc, "DTBL", kDtblResId, "CARDOPTS.F>setRBX:2");
    return;
  }
  if (Index("cboList1") >= 0)
    PutU16(config.data(), config.size(), kRbxIoAddress,
           ItemNumber(Selected("cboList1"), kItemValueColumn));
  // The type number is stored and also picks the table entry copied into the record: type 3 copies
  // the entry at DriveEntryOffset(3). The two should change together.
  if (Index("cboList2") >= 0) {
    const int16_t type = ItemNumber(Selected("cboList2"), kItemValueColumn);
    PutU16(config.data(), config.size(), kRbxDriveType, type);
    // A type beyond the table keeps the entry the record holds.
    if (type >= 0)
      (void)CopyField(config.data(), config.size(), kRbxDriveEntry, table.data(), tableSize,
                      DriveEntryOffset(static_cast<uint16_t>(type)), kDriveEntrySize);
  }
  // The library must hold the new settings before the card step, since the card is written from
  // what the library holds.
  if (int16_t rc = res_wapr::ChangeResData("DCFG", kIfRbx, config.data(), kRbxConfigInfoSize);
      rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfRbx, "CARDOPTS.F>setRBX:3");
    return;
  }
  // Without asking, the card step is only marked as pending; a later saveInterfaceChanges with ask
  // set picks it up.
  if (askNow == kFalse) {
    Editor().rbxCardPending = kTrue;
  } else {
    writeRbxChangesToCard(kTrue);
  }
}
