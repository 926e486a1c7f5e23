// The records of KVT.RLB decoded field by field for people: what kvt_rlb shows and the editor
// reports of a scripted change.
#include "config/decode.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "config/records.h"
#include "platform/drivers/drivers.h"
#include "platform/text.h"

namespace {

// The longest driver name shown; a longer text is cut with "...".
constexpr size_t kMaxShownName = 80;

// Stands in for a value whose bytes do not all lie in the record, so a short record still gets its
// full set of labels.
constexpr const char* kOutside = "(outside the record)";

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendNumber(std::string* out, unsigned long long value) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room. to_chars
  // writes no NUL, hence the append by end pointer.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out->append(digits, end);
}

// "0x" and four upper-case hexadecimal digits.
void AppendHexWord(std::string* out, uint16_t value) {
  char text[6] = {'0', 'x'};
  // Filled from the right: for 0x0378, i = 0 puts '8' in text[5] and i = 3 puts '0' in text[2].
  // The array has no NUL and is appended by its size.
  for (size_t i = 0; i < 4; ++i) text[5 - i] = kHexDigits[(value >> (4 * i)) & 0xF];
  out->append(text, sizeof text);
}

// DecodeRecord takes a raw line feed as the end of a line, so text from a record goes through
// Escaped and not straight to out.
void AppendQuoted(std::string* out, std::string_view text) {
  out->push_back('"');
  out->append(Escaped(text));
  out->push_back('"');
}

// The number and, for a known one, its name: "10 (RBX card)".
void AppendInterface(std::string* out, uint16_t id) {
  AppendNumber(out, id);
  if (const InterfaceInfo* info = FindInterface(id))
    out->append(" (").append(info->name).append(")");
}

void AppendDriveType(std::string* out, uint16_t type) {
  AppendNumber(out, type);
  if (const char* name = RbxDriveTypeName(type)) out->append(" (").append(name).append(")");
}

// One record being described, its lines appended to out one after another, each ended by a
// line feed: every read is bounds checked and a field beyond the end is shown as outside the
// record.
struct View {
  // The view owns neither the record nor the output string; both must outlive it.
  const uint8_t* data;
  size_t size;
  std::string* out;

  View& operator<<(std::string_view text) {
    out->append(text);
    return *this;
  }
  View& operator<<(char c) {
    out->push_back(c);
    return *this;
  }
  // A number in decimal.
  View& Number(unsigned long long value) {
    AppendNumber(out, value);
    return *this;
  }
  void End() { out->push_back('\n'); }
  // A size other than the expected one only adds this line. Decoding goes on, since the field
  // readers check their own bounds.
  void Note(size_t expected, const char* what) {
    if (size == expected) return;
    *this << "note: ";
    Number(size) << " bytes; " << what << ' ';
    Number(expected).End();
  }

  bool U16(size_t at, uint16_t* value) const { return ReadU16At(data, size, at, value); }
  View& Word(size_t at) {
    uint16_t v = 0;
    return U16(at, &v) ? Number(v) : *this << kOutside;
  }
  View& Hex(size_t at) {
    uint16_t v = 0;
    if (!U16(at, &v)) return *this << kOutside;
    AppendHexWord(out, v);
    return *this;
  }
  View& Byte(size_t at) {
    uint8_t v = 0;
    return ReadByteAt(data, size, at, &v) ? Number(v) : *this << kOutside;
  }
  // Numbers of consecutive bytes separated by blanks.
  View& Bytes(size_t at, size_t count) {
    // The run is checked as a whole before the first byte is printed, so one that is only partly
    // inside shows as outside and not as a shortened list.
    if (!FieldInside(size, at, count)) return *this << kOutside;
    for (size_t i = 0; i < count; ++i) {
      if (i != 0) out->push_back(' ');
      AppendNumber(out, data[at + i]);
    }
    return *this;
  }
  View& HexBytes(size_t at, size_t count) {
    if (!FieldInside(size, at, count)) return *this << kOutside;
    for (size_t i = 0; i < count; ++i) {
      // The leading blank is the separator and is skipped for the first byte: 0x0A, 0xFF come out
      // as "0A FF".
      const char hex[3] = {' ', kHexDigits[data[at + i] >> 4], kHexDigits[data[at + i] & 0xF]};
      out->append(i != 0 ? hex : hex + 1, i != 0 ? 3 : 2);
    }
    return *this;
  }
  // A text field of width bytes, quoted and escaped.
  View& Text(size_t at, size_t width) {
    char small[32];
    std::string large;
    char* buffer = small;
    // The buffer needs width + 1 bytes for the closing NUL, so the small one serves widths up to
    // 31 and a width of 32 already takes the string.
    if (width >= sizeof small) {
      large.assign(width + 1, '\0');
      buffer = large.data();
    }
    if (!ReadTextAt(data, size, at, width, buffer)) return *this << kOutside;
    // The buffer is passed as a C string, so what is shown ends at its first NUL even if the field
    // is wider.
    AppendQuoted(out, buffer);
    return *this;
  }
};

// A drive-type entry at offset at of the record.
void DriveEntryText(View& v, size_t at) {
  // The name may run up to the type's number.
  v << "name ";
  v.Text(at + kDriveEntryName, kDriveEntryNumber - kDriveEntryName) << ", number ";
  v.Word(at + kDriveEntryNumber) << ", word 24: ";
  v.Word(at + kDriveEntryWord24) << ", text 26: ";
  v.Text(at + kDriveEntryText26, kDriveEntrySize - kDriveEntryText26);
}

void DriveTypeField(View& v, size_t at) {
  uint16_t type = 0;
  // The number is read here and not through Word because its name has to follow it; the RB-6 and
  // RBX records both take that name from RbxDriveTypeName.
  if (v.U16(at, &type))
    AppendDriveType(v.out, type);
  else
    v << kOutside;
}

void ShowCard(View& v) {
  v.Note(kCardSize, "the programs read");
  for (size_t slot = 0; slot < kCardSlots; ++slot) {
    uint16_t id = 0;
    uint16_t driverSize = 0;
    v << "slot ";
    v.Number(slot) << ": ";
    // A slot counts as empty only when both of its words are 0. Interface 0 with a non-zero driver
    // size is still printed as an interface, so that an odd record can be seen for what it is.
    if (!CardSlotGet(v.data, v.size, slot, &id, &driverSize)) {
      v << kOutside;
    } else if (id == 0 && driverSize == 0) {
      v << "empty";
    } else {
      v << "interface ";
      AppendInterface(v.out, id);
      v << ", DRVR size ";
      v.Number(driverSize);
    }
    if (slot == 0) v << "; the selected interface";
    v.End();
  }
}

void ShowDriver(View& v) {
  DriverHeader h;
  if (!ReadDriverHeader(v.data, v.size, &h)) {
    (v << "header: " << kOutside << "; the image is refused").End();
    return;
  }
  v << "magic words: ";
  AppendHexWord(v.out, h.magic1);
  v << ' ';
  AppendHexWord(v.out, h.magic2);
  if (!DriverHasMagic(v.data, v.size)) v << " (wrong: the image is refused)";
  v.End();
  (v << "interface version: ").Number(h.version).End();
  (v << "entry point: ").Number(h.entryPoint).End();
  (v << "information block: ").Number(h.infoBlock).End();
  (v << "CARD copy at 20: ").HexBytes(kDrvrCardCopy, kCardSize).End();
  (v << "CCIO copy at 52: ").HexBytes(kDrvrCcioCopy, kCcioSize).End();
  if (v.size > kMaxDriverSize) {
    (v << "note: larger than the ").Number(kMaxDriverSize);
    (v << "-byte driver area; it cannot be loaded").End();
  }

  // The entry point is an offset taken from the record itself and may be anything up to 65535.
  // FieldInside has to come first in the condition: it keeps std::equal from comparing bytes
  // beyond the end.
  const size_t entry = h.entryPoint;
  const bool descriptor = FieldInside(v.size, entry, kStandInSize) &&
                          std::equal(kStandInMagic, kStandInMagic + sizeof kStandInMagic,
                                     v.data + entry + kStandInMagicAt);
  if (!descriptor) {
    v << "no stand-in descriptor at the entry point: the driver reports interface 0 and "
         "cannot be used here";
    v.End();
    return;
  }
  uint16_t id = 0, nameAt = 0, flags = 0;
  (void)v.U16(entry + kStandInId, &id);
  (void)v.U16(entry + kStandInName, &nameAt);
  (void)v.U16(entry + kStandInFlags, &flags);
  (v << "stand-in descriptor at ").Number(entry) << ": serves interface ";
  AppendInterface(v.out, id);
  v.End();
  v << "stand-in flags: ";
  AppendHexWord(v.out, flags);
  if (flags & kStandInRefuseReselect) v << " (refuses a reselection)";
  v.End();
  std::string name;
  // The name's offset counts from the start of the record, not from the descriptor. The scan stops
  // at the end of the record, at a NUL or after kMaxShownName characters, whichever comes first.
  size_t at = nameAt;
  while (at < v.size && v.data[at] != 0 && name.size() < kMaxShownName) {
    name.push_back(static_cast<char>(v.data[at++]));
  }
  (v << "stand-in name at ").Number(nameAt) << ": ";
  if (nameAt >= v.size) {
    v << kOutside;
  } else {
    // What the scan stopped on tells the cases apart. A name of 100 characters stops on its 81st
    // and gets "..."; one of exactly 80 followed by a NUL gets nothing; one that runs into the end
    // of the record gets the missing-NUL remark.
    const bool cut = at < v.size && v.data[at] != 0;
    AppendQuoted(v.out, name);
    v << (cut ? "..." : at == v.size ? " (no NUL before the end)" : "");
  }
  v.End();
}

void ShowRb6(View& v) {
  v.Note(kRb6ConfigSize, "the editor reads");
  uint16_t io = 0;
  (v << "I/O address: ").Hex(kRb6IoAddress);
  // Read a second time so that the remark depends on a word that is really there; a field outside
  // the record must not be called automatic.
  if (v.U16(kRb6IoAddress, &io) && io == 0) v << " (automatic)";
  v.End();
  uint16_t startStop = 0;
  (v << "start/stop drive: ").Word(kRb6StartStop);
  // Any non-zero word counts as yes.
  if (v.U16(kRb6StartStop, &startStop)) v << (startStop ? " (yes)" : " (no)");
  v.End();
  (v << "interrupt level: ").Word(kRb6Irq).End();
  (v << "drive address: ").Word(kRb6DriveAddress).End();
  v << "drive type: ";
  DriveTypeField(v, kRb6DriveType);
  v.End();
  v << "drive-type entry: ";
  DriveEntryText(v, kRb6DriveEntry);
  v.End();
}

void ShowRbx(View& v) {
  v.Note(kRbxConfigInfoSize, "the editor reads");
  (v << "I/O address: ").Hex(kRbxIoAddress).End();
  // The offsets in this label are fixed text; a change to kRbxReserved or kRbxReservedWords has to
  // be made here too.
  v << "words at 2, 4, 6: ";
  for (size_t i = 0; i < kRbxReservedWords; ++i) {
    if (i != 0) v << ' ';
    v.Word(kRbxReserved + 2 * i);
  }
  v.End();
  v << "drive type: ";
  DriveTypeField(v, kRbxDriveType);
  v.End();
  v << "drive-type entry: ";
  DriveEntryText(v, kRbxDriveEntry);
  v.End();
}

void ShowAspiDrive(View& v, const char* label, size_t at) {
  v << label << ": vendor ";
  v.Text(at + kAspiDriveVendor, kAspiDriveVendorWidth) << ", product ";
  v.Text(at + kAspiDriveProduct, kAspiDriveProductWidth) << ", address ";
  v.Bytes(at + kAspiDriveAddress, kAspiDriveAddressWidth) << ", fourth value ";
  v.Byte(at + kAspiDriveFourth).End();
}

// There is no size note, unlike in the other DCFG decoders, because the record carries its own
// count of stacker entries.
void ShowAspi(View& v) {
  ShowAspiDrive(v, "primary drive", kAspiPrimary);
  ShowAspiDrive(v, "copy drive", kAspiCopy);
  uint16_t count = 0;
  if (!AspiStackerCountGet(v.data, v.size, &count)) {
    (v << "stacker entries: " << kOutside).End();
    return;
  }
  // The stored count is only printed. The loop runs to the number found inside the record, so a
  // count that is too high cannot lead it past the end.
  const size_t inside = AspiStackersInside(v.data, v.size);
  (v << "stacker entries: ").Number(count);
  if (inside < count) (v << " (the record holds ").Number(inside) << ')';
  v.End();
  for (size_t k = 0; k < inside; ++k) {
    const size_t at = AspiStackerOffset(k);
    (v << "stacker entry ").Number(k) << ": vendor ";
    v.Text(at + kAspiStackerVendor, kAspiStackerVendorWidth) << ", product ";
    v.Text(at + kAspiStackerProduct, kAspiStackerProductWidth) << ", reports a stacker ";
    v.Byte(at + kAspiStackerReports) << ", forced ";
    v.Byte(at + kAspiStackerForce).End();
  }
  // Entries past the editor's limit are listed all the same; the note tells why the editor does
  // not show them.
  if (inside > kAspiMaxStackers) {
    (v << "note: the editor reads at most ").Number(kAspiMaxStackers) << " entries";
    v.End();
  }
}

void ShowLmq(View& v) {
  v.Note(kLmqConfigSize, "the updater creates");
  // The division drops an incomplete last entry, and the loop also stops at kLmqEntries, so a
  // longer record shows its extra bytes only through the size note.
  const size_t entries = v.size / kLmqEntrySize;
  for (size_t e = 0; e < entries && e < kLmqEntries; ++e) {
    char model[kLmqModelWidth + 1] = {};
    uint8_t stacker = 0;
    const bool ok =
        LmqEntryModel(v.data, v.size, e, model) && LmqEntryStackerGet(v.data, v.size, e, &stacker);
    (v << "entry ").Number(e) << ": ";
    if (ok) {
      v << "model ";
      AppendQuoted(v.out, model);
      (v << ", stacker ").Number(stacker);
    } else {
      v << kOutside;
    }
    if (e >= kLmqEntriesUsed) v << " (not used by the editor)";
    v.End();
  }
}

void ShowNt(View& v) {
  v.Note(kNtConfigSize, "the editor writes");
  (v << "drive address: ").Bytes(kNtAddress, kNtAddressWidth).End();
  (v << "vendor: ").Text(kNtVendor, kNtVendorWidth).End();
  (v << "product: ").Text(kNtProduct, kNtProductWidth).End();
}

// The form is told by size alone. That works because FindKnown lets only the two CCIO sizes
// through, so whatever is not kCcioSize is the older form.
void ShowCcio(View& v) {
  (v << (v.size == kCcioSize ? "form: 8 bytes"
                             : "form: 28 bytes, the older one (bytes 0 to 6 count)"))
      .End();
  (v << "printer port base: ").Hex(kCcioPortBase).End();
  (v << "bytes 2 to 7: ").HexBytes(2, kCcioSize - 2).End();
}

void ShowDriveTable(View& v) {
  if (v.size % kDriveEntrySize != 0) {
    (v << "note: ").Number(v.size) << " bytes are no whole number of 32-byte entries";
    v.End();
  }
  // The loop ends at the first entry that does not fit whole; a remainder at the end of the table
  // is reported by the note above and not decoded.
  for (uint16_t type = 0; FieldInside(v.size, DriveEntryOffset(type), kDriveEntrySize); ++type) {
    (v << "type ").Number(type) << ": ";
    DriveEntryText(v, DriveEntryOffset(type));
    v.End();
  }
}

using Decoder = void (*)(View&);

// One row of the lookup table. The type must be exactly four characters, since it is compared with
// a padded text of that length, and what is handed out to callers as a plain pointer, so it has to
// be a string literal.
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

// The type is its first four characters, a shorter text padded with blanks.
const Known* FindKnown(std::string_view text, int16_t id, size_t size) {
  char type[4] = {' ', ' ', ' ', ' '};
  std::copy_n(text.begin(), std::min(text.size(), sizeof type), type);
  const std::string_view padded(type, sizeof type);
  for (const Known& k : kKnown) {
    // A negative id in the table matches any resource id; the DCFG rows share one type and are
    // told apart by id alone.
    if (padded != k.type || (k.id >= 0 && k.id != id)) continue;
    // A CCIO record of another size is treated as unknown, which ShowCcio relies on.
    if (padded == "CCIO" && size != kCcioSize && size != kCcioOldSize) return nullptr;
    return &k;
  }
  return nullptr;
}

}  // namespace

// Uses the same lookup as DecodeRecordText, so the two agree on which records can be decoded.
bool KnownRecord(std::string_view type, int16_t id, size_t size) {
  return FindKnown(type, id, size) != nullptr;
}

const char* DecodeRecordText(std::string_view type, int16_t id, const uint8_t* data, size_t size,
                             std::string* text) {
  const Known* known = FindKnown(type, id, size);
  // An unknown record leaves text untouched. For a known one the lines are appended to whatever
  // text already holds.
  if (known == nullptr) return nullptr;
  View v{data, size, text};
  known->decode(v);
  return known->what;
}

RecordFields DecodeRecord(std::string_view type, int16_t id, const uint8_t* data, size_t size) {
  std::string text;
  RecordFields fields;
  fields.what = DecodeRecordText(type, id, data, size, &text);
  // Each decoder must finish its last line with End. Without that line feed find would give npos,
  // end + 1 would wrap to 0 and the loop would start over without end. For "a\nb\n" the lines
  // begin at 0 and 2. An unknown record gives a null what and no lines.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    fields.lines.emplace_back(text, at, end - at);
    at = end + 1;
  }
  return fields;
}
