// The records of KVT.RLB decoded field by field for people: what kvt_rlb shows and the editor
// reports of a scripted change.
#include "config/decode.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "config/records.h"
#include "platform/drivers/drivers.h"
#include "platform/text.h"

namespace {

// The longest driver name shown; a longer text is cut with "...".
constexpr size_t kMaxShownName = 80;

constexpr const char* kOutside = "(outside the record)";

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "0x" and four upper-case hexadecimal digits.
std::string HexWord(uint16_t value) {
  std::string text = "0x0000";
  for (size_t i = 0; i < 4; ++i) text[5 - i] = kHexDigits[(value >> (4 * i)) & 0xF];
  return text;
}

std::string Quoted(const std::string& text) {
  std::string q = "\"";
  q += Escaped(text);
  q += '"';
  return q;
}

std::string InterfaceText(uint16_t id) {
  const InterfaceInfo* info = FindInterface(id);
  return std::to_string(id) + (info != nullptr ? std::string(" (") + info->name + ")" : "");
}

std::string DriveTypeText(uint16_t type) {
  const char* name = RbxDriveTypeName(type);
  return std::to_string(type) + (name != nullptr ? std::string(" (") + name + ")" : "");
}

// One record being described: every read is bounds checked and a field beyond the end is
// shown as outside the record.
struct View {
  const uint8_t* data;
  size_t size;
  std::vector<std::string> lines;

  void Line(std::string line) { lines.push_back(std::move(line)); }
  void Note(size_t expected, const char* what) {
    if (size != expected) {
      Line("note: " + std::to_string(size) + " bytes; " + what + " " + std::to_string(expected));
    }
  }

  bool U16(size_t at, uint16_t* value) const { return ReadU16At(data, size, at, value); }
  std::string Word(size_t at) const {
    uint16_t v = 0;
    return U16(at, &v) ? std::to_string(v) : kOutside;
  }
  std::string Hex(size_t at) const {
    uint16_t v = 0;
    return U16(at, &v) ? HexWord(v) : kOutside;
  }
  std::string Byte(size_t at) const {
    uint8_t v = 0;
    return ReadByteAt(data, size, at, &v) ? std::to_string(v) : kOutside;
  }
  // Numbers of consecutive bytes separated by blanks.
  std::string Bytes(size_t at, size_t count) const {
    if (!FieldInside(size, at, count)) return kOutside;
    std::string s;
    for (size_t i = 0; i < count; ++i) {
      if (i != 0) s += ' ';
      s += std::to_string(data[at + i]);
    }
    return s;
  }
  std::string HexBytes(size_t at, size_t count) const {
    if (!FieldInside(size, at, count)) return kOutside;
    std::string s;
    s.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
      if (i != 0) s += ' ';
      s += kHexDigits[data[at + i] >> 4];
      s += kHexDigits[data[at + i] & 0xF];
    }
    return s;
  }
  std::string Text(size_t at, size_t width) const {
    std::string buffer(width + 1, '\0');
    if (!ReadTextAt(data, size, at, width, buffer.data())) return kOutside;
    buffer.resize(buffer.find('\0'));
    return Quoted(buffer);
  }
};

// A drive-type entry at offset at of the record.
std::string DriveEntryText(const View& v, size_t at) {
  // The name may run up to the type's number.
  return "name " + v.Text(at + kDriveEntryName, kDriveEntryNumber - kDriveEntryName) + ", number " +
         v.Word(at + kDriveEntryNumber) + ", word 24: " + v.Word(at + kDriveEntryWord24) +
         ", text 26: " + v.Text(at + kDriveEntryText26, kDriveEntrySize - kDriveEntryText26);
}

std::string DriveTypeField(const View& v, size_t at) {
  uint16_t type = 0;
  return v.U16(at, &type) ? DriveTypeText(type) : kOutside;
}

void ShowCard(View& v) {
  v.Note(kCardSize, "the programs read");
  for (size_t slot = 0; slot < kCardSlots; ++slot) {
    uint16_t id = 0;
    uint16_t driverSize = 0;
    std::string line = "slot " + std::to_string(slot) + ": ";
    if (!CardSlotGet(v.data, v.size, slot, &id, &driverSize)) {
      line += kOutside;
    } else if (id == 0 && driverSize == 0) {
      line += "empty";
    } else {
      line += "interface " + InterfaceText(id) + ", DRVR size " + std::to_string(driverSize);
    }
    if (slot == 0) line += "; the selected interface";
    v.Line(line);
  }
}

void ShowDriver(View& v) {
  DriverHeader h;
  if (!ReadDriverHeader(v.data, v.size, &h)) {
    v.Line("header: " + std::string(kOutside) + "; the image is refused");
    return;
  }
  v.Line("magic words: " + HexWord(h.magic1) + " " + HexWord(h.magic2) +
         (DriverHasMagic(v.data, v.size) ? "" : " (wrong: the image is refused)"));
  v.Line("interface version: " + std::to_string(h.version));
  v.Line("entry point: " + std::to_string(h.entryPoint));
  v.Line("information block: " + std::to_string(h.infoBlock));
  v.Line("CARD copy at 20: " + v.HexBytes(kDrvrCardCopy, kCardSize));
  v.Line("CCIO copy at 52: " + v.HexBytes(kDrvrCcioCopy, kCcioSize));
  if (v.size > kMaxDriverSize) {
    v.Line("note: larger than the " + std::to_string(kMaxDriverSize) +
           "-byte driver area; it cannot be loaded");
  }

  const size_t entry = h.entryPoint;
  const bool descriptor = FieldInside(v.size, entry, kStandInSize) &&
                          std::equal(kStandInMagic, kStandInMagic + sizeof kStandInMagic,
                                     v.data + entry + kStandInMagicAt);
  if (!descriptor) {
    v.Line(
        "no stand-in descriptor at the entry point: the driver reports interface 0 and "
        "cannot be used here");
    return;
  }
  uint16_t id = 0, nameAt = 0, flags = 0;
  (void)v.U16(entry + kStandInId, &id);
  (void)v.U16(entry + kStandInName, &nameAt);
  (void)v.U16(entry + kStandInFlags, &flags);
  v.Line("stand-in descriptor at " + std::to_string(entry) + ": serves interface " +
         InterfaceText(id));
  v.Line("stand-in flags: " + HexWord(flags) +
         ((flags & kStandInRefuseReselect) ? " (refuses a reselection)" : ""));
  std::string name;
  size_t at = nameAt;
  while (at < v.size && v.data[at] != 0 && name.size() < kMaxShownName) {
    name.push_back(static_cast<char>(v.data[at++]));
  }
  if (nameAt >= v.size) {
    v.Line("stand-in name at " + std::to_string(nameAt) + ": " + kOutside);
  } else {
    const bool cut = at < v.size && v.data[at] != 0;
    v.Line("stand-in name at " + std::to_string(nameAt) + ": " + Quoted(name) +
           (cut            ? "..."
            : at == v.size ? " (no NUL before the end)"
                           : ""));
  }
}

void ShowRb6(View& v) {
  v.Note(kRb6ConfigSize, "the editor reads");
  uint16_t io = 0;
  v.Line("I/O address: " + v.Hex(kRb6IoAddress) +
         (v.U16(kRb6IoAddress, &io) && io == 0 ? " (automatic)" : ""));
  uint16_t startStop = 0;
  v.Line("start/stop drive: " + v.Word(kRb6StartStop) +
         (v.U16(kRb6StartStop, &startStop) ? (startStop ? " (yes)" : " (no)") : ""));
  v.Line("interrupt level: " + v.Word(kRb6Irq));
  v.Line("drive address: " + v.Word(kRb6DriveAddress));
  v.Line("drive type: " + DriveTypeField(v, kRb6DriveType));
  v.Line("drive-type entry: " + DriveEntryText(v, kRb6DriveEntry));
}

void ShowRbx(View& v) {
  v.Note(kRbxConfigInfoSize, "the editor reads");
  v.Line("I/O address: " + v.Hex(kRbxIoAddress));
  std::string reserved;
  for (size_t i = 0; i < kRbxReservedWords; ++i) {
    if (i != 0) reserved += ' ';
    reserved += v.Word(kRbxReserved + 2 * i);
  }
  v.Line("words at 2, 4, 6: " + reserved);
  v.Line("drive type: " + DriveTypeField(v, kRbxDriveType));
  v.Line("drive-type entry: " + DriveEntryText(v, kRbxDriveEntry));
}

void ShowAspiDrive(View& v, const char* label, size_t at) {
  v.Line(std::string(label) + ": vendor " + v.Text(at + kAspiDriveVendor, kAspiDriveVendorWidth) +
         ", product " + v.Text(at + kAspiDriveProduct, kAspiDriveProductWidth) + ", address " +
         v.Bytes(at + kAspiDriveAddress, kAspiDriveAddressWidth) + ", fourth value " +
         v.Byte(at + kAspiDriveFourth));
}

void ShowAspi(View& v) {
  ShowAspiDrive(v, "primary drive", kAspiPrimary);
  ShowAspiDrive(v, "copy drive", kAspiCopy);
  uint16_t count = 0;
  if (!AspiStackerCountGet(v.data, v.size, &count)) {
    v.Line(std::string("stacker entries: ") + kOutside);
    return;
  }
  const size_t inside = AspiStackersInside(v.data, v.size);
  v.Line("stacker entries: " + std::to_string(count) +
         (inside < count ? " (the record holds " + std::to_string(inside) + ")" : ""));
  for (size_t k = 0; k < inside; ++k) {
    const size_t at = AspiStackerOffset(k);
    v.Line("stacker entry " + std::to_string(k) + ": vendor " +
           v.Text(at + kAspiStackerVendor, kAspiStackerVendorWidth) + ", product " +
           v.Text(at + kAspiStackerProduct, kAspiStackerProductWidth) + ", reports a stacker " +
           v.Byte(at + kAspiStackerReports) + ", forced " + v.Byte(at + kAspiStackerForce));
  }
  if (inside > kAspiMaxStackers) {
    v.Line("note: the editor reads at most " + std::to_string(kAspiMaxStackers) + " entries");
  }
}

void ShowLmq(View& v) {
  v.Note(kLmqConfigSize, "the updater creates");
  const size_t entries = v.size / kLmqEntrySize;
  for (size_t e = 0; e < entries && e < kLmqEntries; ++e) {
    char model[kLmqModelWidth + 1] = {};
    uint8_t stacker = 0;
    const bool ok =
        LmqEntryModel(v.data, v.size, e, model) && LmqEntryStackerGet(v.data, v.size, e, &stacker);
    v.Line("entry " + std::to_string(e) + ": " +
           (ok ? "model " + Quoted(model) + ", stacker " + std::to_string(stacker) : kOutside) +
           (e < kLmqEntriesUsed ? "" : " (not used by the editor)"));
  }
}

void ShowNt(View& v) {
  v.Note(kNtConfigSize, "the editor writes");
  v.Line("drive address: " + v.Bytes(kNtAddress, kNtAddressWidth));
  v.Line("vendor: " + v.Text(kNtVendor, kNtVendorWidth));
  v.Line("product: " + v.Text(kNtProduct, kNtProductWidth));
}

void ShowCcio(View& v) {
  v.Line(v.size == kCcioSize ? "form: 8 bytes"
                             : "form: 28 bytes, the older one (bytes 0 to 6 count)");
  v.Line("printer port base: " + v.Hex(kCcioPortBase));
  v.Line("bytes 2 to 7: " + v.HexBytes(2, kCcioSize - 2));
}

void ShowDriveTable(View& v) {
  if (v.size % kDriveEntrySize != 0) {
    v.Line("note: " + std::to_string(v.size) + " bytes are no whole number of 32-byte entries");
  }
  for (uint16_t type = 0; FieldInside(v.size, DriveEntryOffset(type), kDriveEntrySize); ++type) {
    v.Line("type " + std::to_string(type) + ": " + DriveEntryText(v, DriveEntryOffset(type)));
  }
}

using Decoder = void (*)(View&);

struct Known {
  const char* type;
  int id;  // -1: any id
  const char* what;
  Decoder decode;
};

constexpr Known kKnown[] = {
    {"CARD", kCardResId, "the interface selection", ShowCard},
    {"DRVR", -1, "driver image", ShowDriver},
    {"DCFG", kIfRb6, "RB-6 / QM/3 configuration", ShowRb6},
    {"DCFG", kIfRbx, "RBX configuration", ShowRbx},
    {"DCFG", kIfAspi, "ASPI configuration", ShowAspi},
    {"DCFG", kIfLmq, "LMQ configuration", ShowLmq},
    {"DCFG", kIfNt, "Windows NT configuration", ShowNt},
    {"CCIO", -1, "parallel-port record", ShowCcio},
    {"DTBL", kDtblResId, "drive-type table", ShowDriveTable},
};

const Known* FindKnown(std::string_view text, int16_t id, size_t size) {
  std::string type(text);
  type.resize(4, ' ');
  for (const Known& k : kKnown) {
    if (type != k.type || (k.id >= 0 && k.id != id)) continue;
    if (type == "CCIO" && size != kCcioSize && size != kCcioOldSize) return nullptr;
    return &k;
  }
  return nullptr;
}

}  // namespace

bool KnownRecord(std::string_view type, int16_t id, size_t size) {
  return FindKnown(type, id, size) != nullptr;
}

const char* DecodeRecordText(std::string_view type, int16_t id, const uint8_t* data, size_t size,
                             std::string* text) {
  RecordFields fields = DecodeRecord(type, id, data, size);
  for (const std::string& line : fields.lines) text->append(line).push_back('\n');
  return fields.what;
}

RecordFields DecodeRecord(std::string_view type, int16_t id, const uint8_t* data, size_t size) {
  const Known* known = FindKnown(type, id, size);
  if (known == nullptr) return {};
  View v{data, size, {}};
  known->decode(v);
  return {known->what, std::move(v.lines)};
}
