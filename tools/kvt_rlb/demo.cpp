/*
 * Builds the contents of the demo library, machine file and settings file in memory; storing them
 * is left to the caller. Each binary resource is assembled as a fixed-size Record whose ok flag
 * gathers write failures, and DemoResources hands over its list only if every record is good. The
 * library and the machine file draw on the same drive tables and port constants, which keeps the
 * recorded configuration in step with the hardware described. A few sentences in the machine file
 * name drives and record numbers literally and must be changed by hand along with those tables.
 */
#include "kvt_rlb/demo.h"

#include <cstdio>

#include "config/records.h"
#include "platform/drivers/drivers.h"

namespace {

// A record under construction; every write goes through the bounds-checked accessors, and ok
// turns false for good when one of them refuses.
struct Record {
  // The size is fixed here and the bytes start at zero, so the builders below write only the
  // fields that differ from zero or that they want to show explicitly.
  explicit Record(size_t size) : bytes(size, 0) {}
  std::vector<uint8_t> bytes;
  bool ok = true;

  // The write stands left of && so that it still runs after an earlier refusal, while the old ok
  // on the right keeps a failure from being overwritten by a later success.
  void U16(size_t at, uint16_t value) {
    ok = WriteU16At(bytes.data(), bytes.size(), at, value) && ok;
  }
  void Byte(size_t at, uint8_t value) {
    ok = WriteByteAt(bytes.data(), bytes.size(), at, value) && ok;
  }
  void Text(size_t at, size_t width, const std::string& text) {
    ok = WriteTextAt(bytes.data(), bytes.size(), at, width, text.c_str()) && ok;
  }
  // Passes the lengths of both records, so an offset outside the source is refused just as one
  // outside the target.
  void Copy(size_t at, const std::vector<uint8_t>& from, size_t fromAt, size_t width) {
    ok = CopyField(bytes.data(), bytes.size(), at, from.data(), from.size(), fromAt, width) && ok;
  }
};

// The result has exactly width characters: with width 7, "SONY" gains three blanks, and a text of
// nine characters loses its last two.
std::string BlankPadded(const std::string& text, size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

// The id serves as the DRVR resource id and, through DriverSize, as the key for the card's slots;
// size is the exact length of the generated image.
struct DemoDriver {
  uint16_t id;
  const char* resourceName;
  const char* driverName;  // what the driver reports; at most 21 characters are kept
  size_t size;
};

constexpr DemoDriver kDrivers[] = {
    {kIfRb6, "RB-6 Driver", "RB-6 Controller Card", 6144},
    {kIfParallel, "Parallel Port Driver", "Parallel Port", 4096},
    {kIfRbx, "RBX Driver", "RBX Controller Card", 5120},
    {kIfAspi, "ASPI Driver", "ASPI SCSI Interface", 7168},
    {kIfLmq, "LMQ Driver", "LMQ Interface", 6656},
    {kIfNt, "Windows NT Driver", "Windows NT Interface", 8192},
};

// An id without a table entry gives 0. The cast needs sizes that fit 16 bits; the largest in the
// table is 8192.
uint16_t DriverSize(uint16_t id) {
  for (const DemoDriver& d : kDrivers) {
    if (d.id == id) return static_cast<uint16_t>(d.size);
  }
  return 0;
}

// All four address values go into the machine file, while the configuration records take them as
// their own layouts require.
struct DemoDrive {
  const char* vendor;
  const char* product;
  uint8_t address[4];
  const char* flags;  // as the machine file writes them, or null
};

// The ASPI drives in scan order; the second is DCFG 15's primary drive and reports a stacker.
constexpr DemoDrive kAspiDrives[] = {
    {"QUALSTAR", "TLS-4000", {0, 3, 0, 0}, nullptr},
    {"EXABYTE", "EXB-8505", {0, 4, 0, 0}, "stacker"},
};
// These are positions in kAspiDrives: 1 is the EXABYTE drive, 0 the QUALSTAR. Reordering that
// array means changing them too.
constexpr size_t kAspiPrimaryDrive = 1;
constexpr size_t kAspiCopyDrive = 0;

// The Windows NT drives: the first is usable and recorded in DCFG 50, the second in use.
constexpr DemoDrive kNtDrives[] = {
    {"SONY", "SDT-9000", {0, 0, 5, 0}, nullptr},
    {"HP", "C1533A", {0, 0, 4, 0}, "in-use"},
};

// Used both for the CCIO records and for the lpt1 and lpt2 lines of the machine file, so the two
// agree.
constexpr uint16_t kPrinterPort1 = 0x378;
constexpr uint16_t kPrinterPort2 = 0x278;
constexpr uint16_t kRbxCardBase = 0x340;  // where the machine file's RBX card sits
constexpr uint16_t kRbxDemoDriveType = 4;
constexpr uint16_t kRb6DemoIrq = 5;

Record DriveTable() {
  // The offset of the entry one past the last is also the length of the whole table, since type
  // numbers start at 0.
  Record r(DriveEntryOffset(kRbxDriveTypes));
  for (uint16_t type = 0; type < kRbxDriveTypes; ++type) {
    const size_t at = DriveEntryOffset(type);
    // The names run up to the type number; the longest needs 16 bytes with its NUL.
    r.Text(at + kDriveEntryName, kDriveEntryNumber - kDriveEntryName, RbxDriveTypeName(type));
    // The stored number equals the entry's position, so copying from DriveEntryOffset(n) yields
    // the entry that carries number n.
    r.U16(at + kDriveEntryNumber, type);
    r.U16(at + kDriveEntryWord24, kDefaultDriveWord24);
  }
  return r;
}

// Fills slot 0 with the RBX interface and slot 1 with the parallel port. The sizes come from
// kDrivers, so they match the DRVR resources: 5120 and 4096 bytes.
Record Card() {
  Record r(kCardSize);
  r.ok = CardSlotSet(r.bytes.data(), r.bytes.size(), 0, kIfRbx, DriverSize(kIfRbx)) && r.ok;
  r.ok =
      CardSlotSet(r.bytes.data(), r.bytes.size(), 1, kIfParallel, DriverSize(kIfParallel)) && r.ok;
  return r;
}

// Needs the finished drive table, because the record embeds a copy of the chosen type's entry. The
// type number and the copied entry must name the same type.
Record Rb6Config(const Record& table) {
  Record r(kRb6ConfigSize);
  r.U16(kRb6IoAddress, 0);  // automatic
  r.U16(kRb6StartStop, 0);
  r.U16(kRb6Irq, kRb6DemoIrq);
  r.U16(kRb6DriveAddress, 0);
  r.U16(kRb6DriveType, kDefaultDriveType);
  r.Copy(kRb6DriveEntry, table.bytes, DriveEntryOffset(kDefaultDriveType), kDriveEntrySize);
  return r;
}

// Same pairing as in Rb6Config, here with type 4. The address is the one at which the machine file
// places the card.
Record RbxConfig(const Record& table) {
  Record r(kRbxConfigInfoSize);
  r.U16(kRbxIoAddress, kRbxCardBase);
  r.U16(kRbxDriveType, kRbxDemoDriveType);
  r.Copy(kRbxDriveEntry, table.bytes, DriveEntryOffset(kRbxDemoDriveType), kDriveEntrySize);
  return r;
}

// A drive part as the editor writes it: vendor and product blank padded, each followed by a
// blank, then the three address bytes and the fourth value.
void AspiDrivePart(Record& r, size_t at, const DemoDrive& d) {
  // The padded text takes the width less one and the added blank fills the last place, so the
  // whole field is written. In a field of 9, "EXABYTE" would be followed by two blanks.
  r.Text(at + kAspiDriveVendor, kAspiDriveVendorWidth,
         BlankPadded(d.vendor, kAspiDriveVendorWidth - 1) + " ");
  r.Text(at + kAspiDriveProduct, kAspiDriveProductWidth,
         BlankPadded(d.product, kAspiDriveProductWidth - 1) + " ");
  for (size_t i = 0; i < kAspiDriveAddressWidth; ++i) {
    r.Byte(at + kAspiDriveAddress + i, d.address[i]);
  }
  // The fourth value has its own offset and is not part of the address bytes copied by the loop.
  r.Byte(at + kAspiDriveFourth, d.address[3]);
}

Record AspiConfig() {
  // The length is computed for one stacker entry and must go with the count of 1 stored below; a
  // second entry needs both raised.
  Record r(AspiConfigLength(1));
  AspiDrivePart(r, kAspiPrimary, kAspiDrives[kAspiPrimaryDrive]);
  AspiDrivePart(r, kAspiCopy, kAspiDrives[kAspiCopyDrive]);
  r.U16(kAspiStackerCount, 1);
  const size_t at = AspiStackerOffset(0);
  // The stacker entry describes the primary drive again, this time with vendor and product
  // unpadded, unlike the drive parts above.
  const DemoDrive& d = kAspiDrives[kAspiPrimaryDrive];
  r.Text(at + kAspiStackerVendor, kAspiStackerVendorWidth, d.vendor);
  r.Text(at + kAspiStackerProduct, kAspiStackerProductWidth, d.product);
  r.Byte(at + kAspiStackerReports, 1);
  r.Byte(at + kAspiStackerForce, 0);
  return r;
}

// Only entry 0 is filled in; whatever else the record holds stays zero.
Record LmqConfig() {
  Record r(kLmqConfigSize);
  r.Text(LmqEntryOffset(0) + kLmqModel, kLmqModelWidth, kLmqStackerModel);
  r.ok = LmqEntryStackerSet(r.bytes.data(), r.bytes.size(), 0, 1) && r.ok;
  return r;
}

Record NtConfig() {
  Record r(kNtConfigSize);
  const DemoDrive& d = kNtDrives[0];
  // The loop reads from a four-element array, so kNtAddressWidth must not exceed 4.
  for (size_t i = 0; i < kNtAddressWidth; ++i) r.Byte(kNtAddress + i, d.address[i]);
  // Padded to one less than the field, and without the extra blank that the ASPI drive parts
  // append.
  r.Text(kNtVendor, kNtVendorWidth, BlankPadded(d.vendor, kNtVendorWidth - 1));
  r.Text(kNtProduct, kNtProductWidth, BlankPadded(d.product, kNtProductWidth - 1));
  return r;
}

Record ParallelPort(uint16_t base) {
  Record r(kCcioSize);
  r.U16(kCcioPortBase, base);
  return r;
}

// Contents of the records the programs only carry along.
Record Opaque(size_t size, const std::string& text) {
  Record r(size);
  r.Text(0, size, text);
  return r;
}

// The longest result, "0xffff", takes seven bytes with its NUL and fits the buffer. No leading
// zeros are written: 0x378 becomes "0x378".
std::string Hex(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// The second ASPI drive gives "drive = EXABYTE | EXB-8505 | 0 4 0 0 | stacker"; without flags the
// line ends after the address. to_string matters here, since appending a uint8_t directly would
// add a character instead of its number.
std::string DriveLine(const DemoDrive& d) {
  std::string line = "drive = ";
  line.append(d.vendor).append(" | ").append(d.product).append(" |");
  for (uint8_t a : d.address) line.append(" ").append(std::to_string(a));
  if (d.flags != nullptr) line.append(" | ").append(d.flags);
  return line.append("\n");
}

struct Setting {
  const char* key;
  const char* value;
};

// Every key of TESSEL.INI with its default: the options, then the colour settings as pairs of
// the colour display's value and the monochrome one.
constexpr Setting kSettings[] = {
    {"ABOUTDELAY", "4000"},
    {"ALWAYSUSEMONO", "0"},
    {"SHOWHEADSUP", "1"},
    {"ICRCDEFAULT", "0"},
    {"PROMPTFORICRC", "1"},
    {"NETWORKBACKUP", "QSV.EXE"},
    {"FORMFORECOLOR", "0,7"},
    {"FORMBACKCOLOR", "3,0"},
    {"MSGFORECOLOR", "0,0"},
    {"MSGBACKCOLOR", "7,7"},
    {"MSGTITLEFORECOLOR", "14,0"},
    {"MSGTITLEBACKCOLOR", "5,7"},
    {"HELPFORECOLOR", "15,0"},
    {"HELPBACKCOLOR", "7,7"},
    {"CONTROLFORECOLOR", "0,15"},
    {"HILITEONE", "14,15"},
    {"HILITETWO", "15,1"},
    {"ACCESSKEYFORECOLOR", "14,15"},
    {"ACTIVEBORDERBACKCOLOR", "3,0"},
    {"ACTIVEBORDERFORECOLOR", "8,7"},
    {"ACTIVEWINDOWSHADOW", "1,0"},
    {"COMBUTTONFORECOLOR", "0,7"},
    {"DESKTOPBACKCOLOR", "8,0"},
    {"DESKTOPFORECOLOR", "0,7"},
    {"DESKTOPPATTERN", "32,32"},
    {"DISABLEDITEMFORECOLOR", "8,7"},
    {"MENUBACKCOLOR", "3,7"},
    {"MENUFORECOLOR", "15,0"},
    {"MENUSELECTEDBACKCOLOR", "1,0"},
    {"MENUSELECTEDFORECOLOR", "15,7"},
    {"SCROLLBARBACKCOLOR", "3,0"},
    {"SCROLLBARFORECOLOR", "0,7"},
    {"THREED", "1,0"},
    {"TITLEBARBACKCOLOR", "5,7"},
    {"TITLEBARFORECOLOR", "14,0"},
};

}  // namespace

// Collects everything in a local list and moves it to out only at the end, so on failure the
// caller's list is unchanged.
bool DemoResources(std::vector<DemoResource>* out) {
  std::vector<DemoResource> res;
  bool ok = true;
  // A bad record does not stop the collecting; it makes ok false for good, and the list is then
  // dropped. The bytes are copied, which lets table be both a source and a resource of its own. A
  // null name becomes an empty string.
  auto add = [&](const char* type, int16_t id, const char* name, const Record& r) {
    ok = ok && r.ok;
    res.push_back({type, id, name != nullptr ? name : "", r.bytes});
  };
  // Names the configuration after its interface; an unknown interface gives null, which add turns
  // into an empty name.
  auto configName = [](uint16_t id) {
    const InterfaceInfo* info = FindInterface(id);
    return info != nullptr ? info->createdName : nullptr;
  };

  // Built once and used three times, for the two records that embed an entry and for DTBL itself,
  // so their entries are identical.
  const Record table = DriveTable();
  Record version(2);
  version.U16(0, 1);
  add("VERS", 1, nullptr, version);
  add("CARD", kCardResId, nullptr, Card());
  for (const DemoDriver& d : kDrivers) {
    Record image(0);
    image.bytes = StandInDriverImage(d.id, d.driverName, 0, d.size);
    // The image is not written through Record's methods, so its length is the test of success: a
    // result of another size than the table asks for fails the whole demo.
    image.ok = image.bytes.size() == d.size;
    add("DRVR", static_cast<int16_t>(d.id), d.resourceName, image);
  }
  add("DCFG", kIfRb6, configName(kIfRb6), Rb6Config(table));
  add("DCFG", kIfRbx, configName(kIfRbx), RbxConfig(table));
  add("DCFG", kIfAspi, configName(kIfAspi), AspiConfig());
  add("DCFG", kIfLmq, configName(kIfLmq), LmqConfig());
  add("DCFG", kIfNt, configName(kIfNt), NtConfig());
  // The id is derived from the interface and a port index, so the two parallel ports get separate
  // records. The LMQ record that follows has port base 0.
  add("CCIO", CcioIdFor(kIfParallel, 0), nullptr, ParallelPort(kPrinterPort1));
  add("CCIO", CcioIdFor(kIfLmq, 0), nullptr, ParallelPort(0));
  add("CCIO", CcioIdFor(kIfParallel, 1), nullptr, ParallelPort(kPrinterPort2));
  add("DTBL", kDtblResId, nullptr, table);
  for (int16_t id = 1; id <= 3; ++id) {
    add("XTBL", id, nullptr, Opaque(32, "demo table " + std::to_string(id)));
  }
  add("XSET", 0, nullptr, Opaque(32, "demo settings"));
  // Must come after the last add, because any of them can still turn ok false.
  if (ok) *out = std::move(res);
  return ok;
}

// Addresses and drive lines are generated from the constants behind the records, whereas the
// comments naming EXABYTE, SONY and the DCFG numbers are fixed text.
std::string DemoMachineFile() {
  std::string text =
      "# A PC for the demo installation: run kvt_cfg and kvt_updt with\n"
      "# KVT_MACHINE set to this file. Add \"clock = fast\" under [machine] to make\n"
      "# every wait end at once (for scripts).\n"
      "[machine]\n"
      "lpt1 = " +
      Hex(kPrinterPort1) + "\nlpt2 = " + Hex(kPrinterPort2) +
      "\n"
      "\n"
      "# An RBX card at " +
      Hex(kRbxCardBase) +
      "; DCFG 10 records that address.\n"
      "[rbx]\n"
      "\n"
      "# The ASPI manager; the EXABYTE drive is DCFG 15's primary drive and its stacker entry.\n"
      "[aspi]\n";
  for (const DemoDrive& d : kAspiDrives) text += DriveLine(d);
  text +=
      "\n"
      "# Windows NT with its tape interface; DCFG 50 records the SONY drive.\n"
      "[nt]\n";
  for (const DemoDrive& d : kNtDrives) text += DriveLine(d);
  return text;
}

// Writes one KEY=value line per table entry, in table order, for instance "FORMFORECOLOR=0,7". The
// values are copied as text without any check.
std::string DemoSettingsFile() {
  std::string text =
      "[tessel]\n"
      "# Settings shared by kvt_cfg and Tessel, each at its default. Colour keys take the\n"
      "# value for colour displays, a comma, and the value for monochrome displays.\n";
  for (const Setting& s : kSettings) text += std::string(s.key) + "=" + s.value + "\n";
  return text;
}
