// The records inside KVT.RLB: where each field of the configuration resources lies.
//
// Every resource is handled as raw bytes with its size. Each accessor takes the record and its
// size and checks that the field lies wholly inside before it reads or writes; a field outside
// gives false (or an empty result) and touches nothing. This module is the one place that
// knows the offsets; the updater and the editor read and write the records through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

// ---- Interface ids ----------------------------------------------------------------------------

// One number names an interface everywhere: its DRVR and DCFG ids and the value in CARD 1
// (kIfNone: no interface, as detection answers when nothing is found).
inline constexpr uint16_t kIfNone = 0;
inline constexpr uint16_t kIfRb6 = 3;  // RB-6 card, also the QM/3 card
inline constexpr uint16_t kIfQm3 = 4;  // QM/3 as a choice of the editor; stored as 3
inline constexpr uint16_t kIfParallel = 5;
inline constexpr uint16_t kIfRbx = 10;
inline constexpr uint16_t kIfAspi = 15;
inline constexpr uint16_t kIfLmq = 20;
inline constexpr uint16_t kIfNt = 50;

struct InterfaceInfo {
  uint16_t id;
  const char* name;         // for people
  const char* configType;   // "DCFG", "CCIO", or null when the interface has no record
  uint16_t configSize;      // the record's size as the programs create it; 0 when it varies
  const char* createdName;  // the resource name the updater gives a record it creates, or null
};

inline constexpr size_t kInterfaceCount = 7;
// The seven interfaces in id order.
[[nodiscard]] const InterfaceInfo* InterfaceTable();
// The entry for id, or null.
[[nodiscard]] const InterfaceInfo* FindInterface(uint16_t id);
// The id under which an interface is recorded (QM/3 is recorded as the RB-6 card).
[[nodiscard]] uint16_t StoredInterfaceId(uint16_t id);

// ---- Bounds-checked fields ----------------------------------------------------------------------

// True when width bytes at offset lie inside a record of size bytes (no overflow).
[[nodiscard]] bool FieldInside(size_t size, size_t offset, size_t width);
[[nodiscard]] bool ReadU16At(const uint8_t* record, size_t size, size_t offset, uint16_t* value);
[[nodiscard]] bool WriteU16At(uint8_t* record, size_t size, size_t offset, uint16_t value);
[[nodiscard]] bool ReadByteAt(const uint8_t* record, size_t size, size_t offset, uint8_t* value);
[[nodiscard]] bool WriteByteAt(uint8_t* record, size_t size, size_t offset, uint8_t value);
// A text[width] field: the characters up to the first NUL or the field's end, NUL-terminated
// into out, which holds width + 1 bytes.
[[nodiscard]] bool ReadTextAt(const uint8_t* record, size_t size, size_t offset, size_t width,
                              char* out);
// Writes at most width characters of text and pads the field with NUL bytes.
[[nodiscard]] bool WriteTextAt(uint8_t* record, size_t size, size_t offset, size_t width,
                               const char* text);
// Copies width bytes between records when both fields lie inside.
[[nodiscard]] bool CopyField(uint8_t* to, size_t toSize, size_t toOffset, const uint8_t* from,
                             size_t fromSize, size_t fromOffset, size_t width);

// ---- Fixed-size records ------------------------------------------------------------------------

// True when width bytes at offset lie inside a record of size bytes (no overflow), at compile
// time as well.
[[nodiscard]] constexpr bool FieldFits(size_t size, size_t offset, size_t width) {
  return offset <= size && width <= size - offset;
}

// A record of Size bytes (a buffer the program holds, never a file's bytes of unknown length)
// read and written at offsets checked when the code is compiled: U16<kRbxIoAddress>() does not
// build unless the word lies wholly inside the record. Words are little-endian. Byte is const
// for a record that is only read.
template <size_t Size, typename Byte = uint8_t>
class FixedRecord {
 public:
  explicit FixedRecord(std::span<Byte, Size> bytes) : bytes_(bytes.data()) {}

  template <size_t At>
  requires(FieldFits(Size, At, 2)) [[nodiscard]] uint16_t U16() const {
    return static_cast<uint16_t>(bytes_[At] | bytes_[At + 1] << 8);
  }
  template <size_t At>
  requires(FieldFits(Size, At, 2) && !std::is_const_v<Byte>) void SetU16(uint16_t value) const {
    bytes_[At] = static_cast<uint8_t>(value & 0xFF);
    bytes_[At + 1] = static_cast<uint8_t>(value >> 8);
  }
  template <size_t At>
  requires(FieldFits(Size, At, 1)) [[nodiscard]] uint8_t U8() const { return bytes_[At]; }
  template <size_t At>
  requires(FieldFits(Size, At, 1) && !std::is_const_v<Byte>) void SetU8(uint8_t value) const {
    bytes_[At] = value;
  }
  // The Width bytes at At.
  template <size_t At, size_t Width>
  requires(FieldFits(Size, At, Width)) [[nodiscard]] std::span<Byte, Width> Field() const {
    return std::span<Byte, Width>(bytes_ + At, Width);
  }

 private:
  Byte* bytes_;
};

template <size_t N>
FixedRecord(std::array<uint8_t, N>&) -> FixedRecord<N>;
template <size_t N>
FixedRecord(const std::array<uint8_t, N>&) -> FixedRecord<N, const uint8_t>;
template <size_t N>
FixedRecord(std::span<uint8_t, N>) -> FixedRecord<N>;
template <size_t N>
FixedRecord(std::span<const uint8_t, N>) -> FixedRecord<N, const uint8_t>;

// ---- CARD 1, the selection ----------------------------------------------------------------------

inline constexpr size_t kCardSize = 28;
inline constexpr size_t kCardSlots = 7;
inline constexpr size_t kCardSlotSize = 4;
inline constexpr size_t kCardSlotId = 0;          // u16 interface id
inline constexpr size_t kCardSlotDriverSize = 2;  // u16 size of DRVR id as the library reports it
inline constexpr int16_t kCardResId = 1;

[[nodiscard]] bool CardSlotGet(const uint8_t* card, size_t size, size_t slot, uint16_t* id,
                               uint16_t* driverSize);
[[nodiscard]] bool CardSlotSet(uint8_t* card, size_t size, size_t slot, uint16_t id,
                               uint16_t driverSize);

// ---- DRVR n, the driver image -------------------------------------------------------------------

inline constexpr size_t kDrvrMagic1 = 0;
inline constexpr size_t kDrvrMagic2 = 2;
inline constexpr size_t kDrvrVersion = 4;
inline constexpr size_t kDrvrEntryPoint = 6;
inline constexpr size_t kDrvrInfoBlock = 8;
inline constexpr size_t kDrvrCardCopy = 20;  // kCardSize bytes
inline constexpr size_t kDrvrCcioCopy = 52;  // kCcioSize bytes
inline constexpr size_t kDrvrHeaderSize = 60;
inline constexpr uint16_t kDrvrMagicWord1 = 0xFDEC;
inline constexpr uint16_t kDrvrMagicWord2 = 0x90CB;
inline constexpr uint16_t kDrvrInterfaceVersion = 2;
inline constexpr size_t kMaxDriverSize = 30000;

struct DriverHeader {
  uint16_t magic1 = 0;
  uint16_t magic2 = 0;
  uint16_t version = 0;
  uint16_t entryPoint = 0;
  uint16_t infoBlock = 0;
};
// False when the image is too short for the five header words.
[[nodiscard]] bool ReadDriverHeader(const uint8_t* image, size_t size, DriverHeader* header);
// True when the image begins with both magic words.
[[nodiscard]] bool DriverHasMagic(const uint8_t* image, size_t size);
// The load-time copies of CARD 1 (28 bytes) and of a CCIO record (8 bytes) into the image.
[[nodiscard]] bool DriverPutCard(uint8_t* image, size_t size, const uint8_t* card);
[[nodiscard]] bool DriverPutCcio(uint8_t* image, size_t size, const uint8_t* ccio);

// Old RB-6 drivers keep their settings in a table introduced by three u16 words 0xEFAC.
inline constexpr uint16_t kRb6TableMark = 0xEFAC;
inline constexpr size_t kRb6TableIoAddress = 46;
inline constexpr size_t kRb6TableStartStop = 92;
inline constexpr size_t kRb6TableIrq = 184;
inline constexpr size_t kRb6TableDriveAddress = 230;

struct Rb6Settings {
  uint16_t ioAddress = 0;
  uint16_t startStop = 0;
  uint16_t irq = 0;
  uint16_t driveAddress = 0;
};
// Finds the table: the word at the current position is compared; a match counts and moves on
// two bytes, a mismatch resets the count and moves on one byte; three matches in a row end the
// search. *tableStart is the offset of the first of the three words.
[[nodiscard]] bool FindRb6Table(const uint8_t* image, size_t size, size_t* tableStart);
// False when any of the four words lies beyond the image.
[[nodiscard]] bool ReadRb6Table(const uint8_t* image, size_t size, size_t tableStart,
                                Rb6Settings* settings);

// Old RBX drivers keep theirs in a patch area after the text "IOPATCHAREA" and a NUL.
inline constexpr char kRbxPatchMark[] = "IOPATCHAREA";
inline constexpr size_t kRbxPatchMarkLength = 11;
inline constexpr size_t kRbxPatchIoAddress = 0;  // u16 word 0
inline constexpr size_t kRbxPatchDriveType = 6;  // u16 word 3

// *patchStart is the offset right after the eleven characters and the byte that follows them.
[[nodiscard]] bool FindRbxPatchArea(const uint8_t* image, size_t size, size_t* patchStart);
// False when either word lies beyond the image.
[[nodiscard]] bool ReadRbxPatchArea(const uint8_t* image, size_t size, size_t patchStart,
                                    uint16_t* ioAddress, uint16_t* driveType);

// ---- DTBL 1, the drive-type table ---------------------------------------------------------------

inline constexpr size_t kDriveEntrySize = 32;
inline constexpr size_t kDriveEntryName = 0;  // text[14]
inline constexpr size_t kDriveEntryNameWidth = 14;
inline constexpr size_t kDriveEntryNumber = 22;  // u16 the type's own number
inline constexpr size_t kDriveEntryWord24 = 24;  // u16 consumed by the drivers
inline constexpr size_t kDriveEntryText26 = 26;  // text consumed by the drivers
inline constexpr int16_t kDtblResId = 1;
inline constexpr uint16_t kDefaultDriveType = 14;
inline constexpr char kDefaultDriveName[] = "QB32xx/QB36xx";
inline constexpr uint16_t kDefaultDriveWord24 = 1024;

// Offset of entry type in the table.
[[nodiscard]] constexpr size_t DriveEntryOffset(uint16_t type) {
  return kDriveEntrySize * type;
}
// Copies entry type into out (32 bytes): as much of it as the table holds, zeros for the rest.
// True when the whole entry lies inside the table.
bool CopyDriveEntry(const uint8_t* table, size_t size, uint16_t type, uint8_t* out);
// Writes the entry the programs use when they create a record: the name "QB32xx/QB36xx", the
// number 14, 1024 at offset 24 and an empty text at 26. Other bytes are left as they are.
void WriteDefaultDriveEntry(uint8_t* entry);

// ---- ConfigInfo: DCFG n -------------------------------------------------------------------------

inline constexpr size_t kMaxConfigInfoSize = 256;

// DCFG 3, RB-6/QM/3.
inline constexpr size_t kRb6ConfigSize = 50;
inline constexpr size_t kRb6IoAddress = 0;
inline constexpr size_t kRb6StartStop = 2;
inline constexpr size_t kRb6Irq = 4;
inline constexpr size_t kRb6DriveAddress = 6;
inline constexpr size_t kRb6DriveType = 8;
inline constexpr size_t kRb6DriveEntry = 10;  // kDriveEntrySize bytes

// DCFG 10, RBX: the ConfigInfo record (the card itself takes a 32-byte settings block).
inline constexpr size_t kRbxConfigInfoSize = 50;
inline constexpr size_t kRbxIoAddress = 0;
inline constexpr size_t kRbxReserved = 2;  // three u16 words
inline constexpr size_t kRbxReservedWords = 3;
inline constexpr size_t kRbxDriveType = 8;
inline constexpr size_t kRbxDriveEntry = 10;  // kDriveEntrySize bytes
inline constexpr uint16_t kRbxDriveTypes = 16;
struct RbxDriveType {
  uint16_t number;
  const char* name;
};
// The drive types 0 to 15, in the order the editor offers them.
[[nodiscard]] std::span<const RbxDriveType> RbxDriveTypeList();
// The name of drive type 0 to 15 as the editor offers it, or null.
[[nodiscard]] const char* RbxDriveTypeName(uint16_t type);

// DCFG 20, LMQ: 32-byte entries; the editor uses the first three.
inline constexpr size_t kLmqConfigSize = 256;
inline constexpr size_t kLmqEntrySize = 32;
inline constexpr size_t kLmqEntries = 11;
inline constexpr size_t kLmqEntriesUsed = 3;
inline constexpr size_t kLmqModel = 8;  // text[4]
inline constexpr size_t kLmqModelWidth = 4;
inline constexpr size_t kLmqStacker = 26;  // one byte, 0 or 1
inline constexpr char kLmqStackerModel[] = "K260";

[[nodiscard]] constexpr size_t LmqEntryOffset(size_t entry) {
  return kLmqEntrySize * entry;
}
// model holds kLmqModelWidth + 1 bytes.
[[nodiscard]] bool LmqEntryModel(const uint8_t* config, size_t size, size_t entry, char* model);
[[nodiscard]] bool LmqEntryStackerGet(const uint8_t* config, size_t size, size_t entry,
                                      uint8_t* stacker);
[[nodiscard]] bool LmqEntryStackerSet(uint8_t* config, size_t size, size_t entry, uint8_t stacker);

// DCFG 15, ASPI: two 32-byte drive parts, then the stacker list.
inline constexpr size_t kAspiPrimary = 0;
inline constexpr size_t kAspiCopy = 32;
inline constexpr size_t kAspiDrivePartSize = 32;
inline constexpr size_t kAspiDriveVendor = 0;  // text[9] within a drive part
inline constexpr size_t kAspiDriveVendorWidth = 9;
inline constexpr size_t kAspiDriveProduct = 9;  // text[17]
inline constexpr size_t kAspiDriveProductWidth = 17;
inline constexpr size_t kAspiDriveAddress = 26;  // host adapter, target, logical unit
inline constexpr size_t kAspiDriveAddressWidth = 3;
inline constexpr size_t kAspiDriveFourth = 29;   // one byte
inline constexpr size_t kAspiStackerCount = 64;  // u16
inline constexpr size_t kAspiStackerList = 66;
inline constexpr size_t kAspiStackerEntrySize = 32;
inline constexpr size_t kAspiStackerVendor = 0;  // text[8] within an entry
inline constexpr size_t kAspiStackerVendorWidth = 8;
inline constexpr size_t kAspiStackerProduct = 8;  // text[16]
inline constexpr size_t kAspiStackerProductWidth = 16;
inline constexpr size_t kAspiStackerReports = 24;  // one byte, nonzero: reports a stacker itself
inline constexpr size_t kAspiStackerForce = 26;    // one byte, 0 or 1
// The most entries a 256-byte record holds.
inline constexpr size_t kAspiMaxStackers =
    (kMaxConfigInfoSize - kAspiStackerList) / kAspiStackerEntrySize;

[[nodiscard]] constexpr size_t AspiStackerOffset(size_t entry) {
  return kAspiStackerList + kAspiStackerEntrySize * entry;
}
// The record's length for count stacker entries, as the editor writes it back.
[[nodiscard]] constexpr size_t AspiConfigLength(size_t count) {
  return AspiStackerOffset(count);
}
[[nodiscard]] bool AspiStackerCountGet(const uint8_t* config, size_t size, uint16_t* count);
// The entries the record actually holds: the stored count, cut to what lies inside size.
[[nodiscard]] size_t AspiStackersInside(const uint8_t* config, size_t size);

// DCFG 50, Windows NT.
inline constexpr size_t kNtConfigSize = 52;
inline constexpr size_t kNtAddress = 4;  // four bytes, each 0 to 9
inline constexpr size_t kNtAddressWidth = 4;
inline constexpr size_t kNtVendor = 8;  // text[9]
inline constexpr size_t kNtVendorWidth = 9;
inline constexpr size_t kNtProduct = 17;  // text[17]
inline constexpr size_t kNtProductWidth = 17;

// ---- CCIO n, the parallel-port record -----------------------------------------------------------

inline constexpr size_t kCcioSize = 8;
inline constexpr size_t kCcioOldSize = 28;
inline constexpr size_t kCcioPortBase = 0;   // u16
inline constexpr size_t kCcioConverted = 7;  // bytes 0 to 6 keep their meaning in the old form

// The CCIO id the driver loader looks for: the interface id plus 256 times the slot.
[[nodiscard]] constexpr int16_t CcioIdFor(uint16_t interfaceId, size_t slot) {
  return static_cast<int16_t>(interfaceId + 256 * slot);
}
// Converts a record of either form into the 8-byte form: bytes 0 to 6 are copied as far as the
// source holds them, byte 7 of out is left as it was. False when the source is shorter than 7.
[[nodiscard]] bool CcioToCurrent(const uint8_t* ccio, size_t size, uint8_t* out);
