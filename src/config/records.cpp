#include "config/records.h"

#include <cstring>

#include "reslib/format.h"

namespace {

// A configSize of 0 has two meanings: QM/3 has no record and so a null configType, while the ASPI
// record's length depends on its stacker count. Test configType before using it as a string.
constexpr InterfaceInfo kInterfaces[kInterfaceCount] = {
    {kIfRb6, "RB-6 / QM/3 card", "DCFG", kRb6ConfigSize, "RB6_QM/3 Configuration Table"},
    {kIfQm3, "QM/3 card", nullptr, 0, nullptr},
    {kIfParallel, "Parallel port", "CCIO", kCcioSize, nullptr},
    {kIfRbx, "RBX card", "DCFG", kRbxConfigInfoSize, "RBX Configuration Table"},
    {kIfAspi, "ASPI", "DCFG", 0, nullptr},
    {kIfLmq, "LMQ", "DCFG", kLmqConfigSize, "LMQ Configuration Table"},
    {kIfNt, "Windows NT", "DCFG", kNtConfigSize, nullptr},
};

// The order is the one shown to the user, so a position is not a type number: type 14 stands at
// index 9.
constexpr RbxDriveType kRbxDriveTypeList[kRbxDriveTypes] = {
    {7, "Anritsu 2620"},    {1, "Cipher F880"},    {2, "Cipher M990"},    {15, "Cipher M995"},
    {12, "HP 88780B"},      {8, "Kennedy 9600"},   {9, "Kennedy 9610"},   {5, "M4 9905"},
    {6, "M4 9914/QB 64xx"}, {14, "QB32xx/QB36xx"}, {10, "Pertec FS2000"}, {3, "Qualstar 1052"},
    {4, "Qualstar 1260"},   {13, "Qualstar 34xx"}, {0, "PE Streamer"},    {11, "Start/Stop"},
};

}  // namespace

// The pointer carries no length; callers walk exactly kInterfaceCount entries.
const InterfaceInfo* InterfaceTable() {
  return kInterfaces;
}

// The result points into the constant table and stays valid for the whole run. kIfNone has no
// entry and gives null.
const InterfaceInfo* FindInterface(uint16_t id) {
  for (const InterfaceInfo& info : kInterfaces) {
    if (info.id == id) return &info;
  }
  return nullptr;
}

// Id 4 becomes 3; other ids, even unknown ones, pass through unchanged.
uint16_t StoredInterfaceId(uint16_t id) {
  return id == kIfQm3 ? kIfRb6 : id;
}

bool FieldInside(size_t size, size_t offset, size_t width) {
  // Subtracting avoids the wrap that offset + width could suffer, and the first test keeps size -
  // offset from going below zero. With size 28 and width 2, offset 26 passes (2 <= 2) and offset
  // 27 fails (2 <= 1).
  return offset <= size && width <= size - offset;
}

bool ReadU16At(const uint8_t* record, size_t size, size_t offset, uint16_t* value) {
  if (record == nullptr || !FieldInside(size, offset, 2)) return false;
  *value = GetU16(record + offset);
  return true;
}

bool WriteU16At(uint8_t* record, size_t size, size_t offset, uint16_t value) {
  if (record == nullptr || !FieldInside(size, offset, 2)) return false;
  PutU16(record + offset, value);
  return true;
}

bool ReadByteAt(const uint8_t* record, size_t size, size_t offset, uint8_t* value) {
  if (record == nullptr || !FieldInside(size, offset, 1)) return false;
  *value = record[offset];
  return true;
}

bool WriteByteAt(uint8_t* record, size_t size, size_t offset, uint8_t value) {
  if (record == nullptr || !FieldInside(size, offset, 1)) return false;
  record[offset] = value;
  return true;
}

bool ReadTextAt(const uint8_t* record, size_t size, size_t offset, size_t width, char* out) {
  if (record == nullptr || !FieldInside(size, offset, width)) return false;
  size_t n = 0;
  while (n < width && record[offset + n] != 0) {
    out[n] = static_cast<char>(record[offset + n]);
    ++n;
  }
  // A field filled to its end has no NUL of its own: with width 4, "K260" puts four characters in
  // out and this NUL at out[4].
  out[n] = '\0';
  return true;
}

bool WriteTextAt(uint8_t* record, size_t size, size_t offset, size_t width, const char* text) {
  if (record == nullptr || !FieldInside(size, offset, width)) return false;
  size_t n = 0;
  // A null text counts as empty, so the whole field is cleared.
  if (text != nullptr) {
    while (n < width && text[n] != '\0') {
      record[offset + n] = static_cast<uint8_t>(text[n]);
      ++n;
    }
  }
  // Clears what a longer earlier text left behind. A text of exactly width characters leaves
  // nothing to pad, and the field then ends without a NUL.
  std::memset(record + offset + n, 0, width - n);
  return true;
}

bool CopyField(uint8_t* to, size_t toSize, size_t toOffset, const uint8_t* from, size_t fromSize,
               size_t fromOffset, size_t width) {
  if (to == nullptr || from == nullptr || !FieldInside(toSize, toOffset, width) ||
      !FieldInside(fromSize, fromOffset, width)) {
    return false;
  }
  // memmove lets both fields lie in the same buffer and overlap.
  std::memmove(to + toOffset, from + fromOffset, width);
  return true;
}

bool CardSlotGet(const uint8_t* card, size_t size, size_t slot, uint16_t* id,
                 uint16_t* driverSize) {
  if (slot >= kCardSlots) return false;
  // Slots are packed four bytes apart: slot 6 starts at 24 and its size word ends at 28, the full
  // card.
  const size_t at = kCardSlotSize * slot;
  uint16_t slotId = 0;
  uint16_t slotSize = 0;
  if (!ReadU16At(card, size, at + kCardSlotId, &slotId) ||
      !ReadU16At(card, size, at + kCardSlotDriverSize, &slotSize)) {
    return false;
  }
  *id = slotId;
  *driverSize = slotSize;
  return true;
}

bool CardSlotSet(uint8_t* card, size_t size, size_t slot, uint16_t id, uint16_t driverSize) {
  // The whole slot is checked before the first write, so a short record never receives a new id
  // beside an old driver size.
  if (slot >= kCardSlots || !FieldInside(size, kCardSlotSize * slot, kCardSlotSize)) return false;
  const size_t at = kCardSlotSize * slot;
  return WriteU16At(card, size, at + kCardSlotId, id) &&
         WriteU16At(card, size, at + kCardSlotDriverSize, driverSize);
}

// Needs at least 10 bytes, as the last word starts at 8. The magic words are returned, not judged;
// DriverHasMagic compares them.
bool ReadDriverHeader(const uint8_t* image, size_t size, DriverHeader* header) {
  DriverHeader h;
  if (!ReadU16At(image, size, kDrvrMagic1, &h.magic1) ||
      !ReadU16At(image, size, kDrvrMagic2, &h.magic2) ||
      !ReadU16At(image, size, kDrvrVersion, &h.version) ||
      !ReadU16At(image, size, kDrvrEntryPoint, &h.entryPoint) ||
      !ReadU16At(image, size, kDrvrInfoBlock, &h.infoBlock)) {
    return false;
  }
  *header = h;
  return true;
}

bool DriverHasMagic(const uint8_t* image, size_t size) {
  uint16_t first = 0;
  uint16_t second = 0;
  return ReadU16At(image, size, kDrvrMagic1, &first) &&
         ReadU16At(image, size, kDrvrMagic2, &second) && first == kDrvrMagicWord1 &&
         second == kDrvrMagicWord2;
}

// card must point to kCardSize readable bytes, since its length is not passed in. The image needs
// 20 + 28 = 48 bytes.
bool DriverPutCard(uint8_t* image, size_t size, const uint8_t* card) {
  return CopyField(image, size, kDrvrCardCopy, card, kCardSize, 0, kCardSize);
}

// ccio must likewise hold the 8-byte form. The copy ends at 52 + 8 = 60, the end of the driver
// header.
bool DriverPutCcio(uint8_t* image, size_t size, const uint8_t* ccio) {
  return CopyField(image, size, kDrvrCcioCopy, ccio, kCcioSize, 0, kCcioSize);
}

bool FindRb6Table(const uint8_t* image, size_t size, size_t* tableStart) {
  // The search as described finds the first offset at which three marks follow one another:
  // the only offset it steps over is the one after a match, which holds the mark's second byte
  // and so cannot begin a mark. The offsets that hold the mark's first byte are found by memchr.
  constexpr auto kFirst = static_cast<uint8_t>(kRb6TableMark & 0xFF);
  static_assert(kFirst != (kRb6TableMark >> 8), "a mark cannot begin in the middle of one");
  constexpr size_t kTable = 6;  // three marks
  if (image == nullptr || size < kTable) return false;
  const size_t last = size - kTable;  // the last offset at which the three can begin
  for (size_t position = 0; position <= last; ++position) {
    const void* at = std::memchr(image + position, kFirst, last - position + 1);
    if (at == nullptr) return false;
    position = static_cast<size_t>(static_cast<const uint8_t*>(at) - image);
    if (GetU16(image + position) == kRb6TableMark &&
        GetU16(image + position + 2) == kRb6TableMark &&
        GetU16(image + position + 4) == kRb6TableMark) {
      *tableStart = position;
      return true;
    }
  }
  return false;
}

bool ReadRb6Table(const uint8_t* image, size_t size, size_t tableStart, Rb6Settings* settings) {
  // Stops a huge tableStart from wrapping when the field offsets are added to it.
  if (tableStart > size) return false;
  Rb6Settings s;
  if (!ReadU16At(image, size, tableStart + kRb6TableIoAddress, &s.ioAddress) ||
      !ReadU16At(image, size, tableStart + kRb6TableStartStop, &s.startStop) ||
      !ReadU16At(image, size, tableStart + kRb6TableIrq, &s.irq) ||
      !ReadU16At(image, size, tableStart + kRb6TableDriveAddress, &s.driveAddress)) {
    return false;
  }
  *settings = s;
  return true;
}

bool FindRbxPatchArea(const uint8_t* image, size_t size, size_t* patchStart) {
  if (image == nullptr || size < kRbxPatchMarkLength) return false;
  const size_t last = size - kRbxPatchMarkLength;  // the last offset at which the mark can begin
  for (size_t position = 0; position <= last; ++position) {
    const void* at = std::memchr(image + position, kRbxPatchMark[0], last - position + 1);
    if (at == nullptr) return false;
    position = static_cast<size_t>(static_cast<const uint8_t*>(at) - image);
    if (std::memcmp(image + position, kRbxPatchMark, kRbxPatchMarkLength) == 0) {
      *patchStart = position + kRbxPatchMarkLength + 1;
      return true;
    }
  }
  return false;
}

bool ReadRbxPatchArea(const uint8_t* image, size_t size, size_t patchStart, uint16_t* ioAddress,
                      uint16_t* driveType) {
  // A mark at the very end of the image gives a patchStart one past size, which is refused here
  // before any offset is added.
  if (patchStart > size) return false;
  uint16_t io = 0;
  uint16_t type = 0;
  if (!ReadU16At(image, size, patchStart + kRbxPatchIoAddress, &io) ||
      !ReadU16At(image, size, patchStart + kRbxPatchDriveType, &type)) {
    return false;
  }
  *ioAddress = io;
  *driveType = type;
  return true;
}

bool CopyDriveEntry(const uint8_t* table, size_t size, uint16_t type, uint8_t* out) {
  // Cleared before the checks, so out is defined even when the table is null or too short.
  std::memset(out, 0, kDriveEntrySize);
  const size_t at = DriveEntryOffset(type);
  if (table == nullptr || at >= size) return false;
  // A table of 80 bytes holds 16 bytes of entry 2 (offset 64): those are copied, the rest stays
  // zero and the result is false.
  const size_t available = size - at < kDriveEntrySize ? size - at : kDriveEntrySize;
  std::memcpy(out, table + at, available);
  return available == kDriveEntrySize;
}

// entry must hold kDriveEntrySize bytes. The results can be dropped because these constant offsets
// lie within that size.
void WriteDefaultDriveEntry(uint8_t* entry) {
  (void)WriteTextAt(entry, kDriveEntrySize, kDriveEntryName, kDriveEntryNameWidth,
                    kDefaultDriveName);
  (void)WriteU16At(entry, kDriveEntrySize, kDriveEntryNumber, kDefaultDriveType);
  (void)WriteU16At(entry, kDriveEntrySize, kDriveEntryWord24, kDefaultDriveWord24);
  (void)WriteByteAt(entry, kDriveEntrySize, kDriveEntryText26, 0);
}

std::span<const RbxDriveType> RbxDriveTypeList() {
  return kRbxDriveTypeList;
}

const char* RbxDriveTypeName(uint16_t type) {
  // Searched by number, because the list is not in number order.
  for (const RbxDriveType& entry : kRbxDriveTypeList) {
    if (entry.number == type) return entry.name;
  }
  return nullptr;
}

bool LmqEntryModel(const uint8_t* config, size_t size, size_t entry, char* model) {
  // The limit keeps the offset small; whether the entry is really present is decided by size in
  // the accessor.
  if (entry >= kLmqEntries) return false;
  return ReadTextAt(config, size, LmqEntryOffset(entry) + kLmqModel, kLmqModelWidth, model);
}

bool LmqEntryStackerGet(const uint8_t* config, size_t size, size_t entry, uint8_t* stacker) {
  if (entry >= kLmqEntries) return false;
  return ReadByteAt(config, size, LmqEntryOffset(entry) + kLmqStacker, stacker);
}

bool LmqEntryStackerSet(uint8_t* config, size_t size, size_t entry, uint8_t stacker) {
  if (entry >= kLmqEntries) return false;
  return WriteByteAt(config, size, LmqEntryOffset(entry) + kLmqStacker, stacker);
}

bool AspiStackerCountGet(const uint8_t* config, size_t size, uint16_t* count) {
  return ReadU16At(config, size, kAspiStackerCount, count);
}

size_t AspiStackersInside(const uint8_t* config, size_t size) {
  uint16_t count = 0;
  if (!AspiStackerCountGet(config, size, &count) || size < kAspiStackerList) return 0;
  // Only whole entries count: 256 bytes give (256 - 66) / 32 = 5, so a stored count of 9 is cut to
  // 5.
  const size_t fit = (size - kAspiStackerList) / kAspiStackerEntrySize;
  return count < fit ? count : fit;
}

bool CcioToCurrent(const uint8_t* ccio, size_t size, uint8_t* out) {
  // Only the length is tested, so the 8-byte and the 28-byte form take the same path.
  if (ccio == nullptr || size < kCcioConverted) return false;
  std::memcpy(out, ccio, kCcioConverted);
  return true;
}
