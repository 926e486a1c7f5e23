// The on-disk format of a resource library.
//
// A library file is a 128-byte header, the data area, one resource map per type, the type
// map and the name list. The same header, type entries and resource entries are also the
// in-memory records of an open library; the fields marked "memory" belong to that use and
// are written as zero. All numbers on disk are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kHeaderSize = 128;
inline constexpr size_t kTypeEntrySize = 16;
inline constexpr size_t kResEntrySize = 20;
inline constexpr size_t kSignatureSize = 16;
inline constexpr char kSignature[kSignatureSize] = "<ReSoUrCe FiLe>";
inline constexpr uint16_t kFormatWord = 10;
inline constexpr uint16_t kNoName = 0xFFFF;
inline constexpr size_t kMaxNameLength = 64;  // names and the header's path field
inline constexpr size_t kMaxTypeLength = 4;

// Header flags.
inline constexpr uint16_t kFileChanged = 0x0002;
inline constexpr uint16_t kFileReadOnly = 0x8000;

// Resource attributes. Only preload has a meaning on disk.
inline constexpr uint16_t kResLoaded = 0x0001;
inline constexpr uint16_t kResChanged = 0x0002;
inline constexpr uint16_t kResPreload = 0x0008;
inline constexpr uint16_t kResOwned = 0x0010;

// Header offsets.
inline constexpr size_t kHdrFormat = 16;
inline constexpr size_t kHdrFlags = 18;
inline constexpr size_t kHdrHandle = 20;
inline constexpr size_t kHdrPath = 22;
inline constexpr size_t kHdrReserved = 87;
inline constexpr size_t kHdrFileHandle = 88;
inline constexpr size_t kHdrTypeMapOffset = 90;
inline constexpr size_t kHdrTypeMapLocation = 94;
inline constexpr size_t kHdrNumTypes = 98;
inline constexpr size_t kHdrFirstMapOffset = 100;
inline constexpr size_t kHdrResCounter = 104;
inline constexpr size_t kHdrNameListOffset = 106;
inline constexpr size_t kHdrNameListLocation = 110;
inline constexpr size_t kHdrNameListSize = 114;
inline constexpr size_t kHdrPrevious = 116;
inline constexpr size_t kHdrNext = 120;
inline constexpr size_t kHdrTypeMapChecksum = 124;
inline constexpr size_t kHdrCheckWord = 126;

// Type entry offsets.
inline constexpr size_t kTypeEntryCode = 0;
inline constexpr size_t kTypeEntryMapOffset = 4;
inline constexpr size_t kTypeEntryMapLocation = 8;  // memory
inline constexpr size_t kTypeEntryCount = 12;
inline constexpr size_t kTypeEntryChecksum = 14;

// Resource entry offsets.
inline constexpr size_t kResEntryId = 0;
inline constexpr size_t kResEntryAttributes = 2;
inline constexpr size_t kResEntrySizeField = 4;
inline constexpr size_t kResEntryDataOffset = 6;
inline constexpr size_t kResEntryDataLocation = 10;  // memory
inline constexpr size_t kResEntryNameOffset = 14;
inline constexpr size_t kResEntryNameLocation = 16;  // memory

// One resource: 20 bytes on disk. (In memory the name offset comes before the data offset,
// so that the record packs into 32 bytes.)
struct ResEntry {
  int16_t id = 0;
  uint16_t attributes = 0;
  uint16_t size = 0;
  uint16_t nameOffset = kNoName;
  uint32_t dataOffset = 0;
  uint8_t* data = nullptr;     // memory: the data when loaded
  const char* name = nullptr;  // memory: the name when it has one
};

// One type: 16 bytes on disk.
struct TypeEntry {
  uint32_t type = 0;
  uint32_t mapOffset = 0;
  ResEntry* map = nullptr;  // memory: the resource map
  uint16_t count = 0;
  uint16_t checksum = 0;
  bool sharedMap = false;  // memory: the map lies in the library's block of maps (ldrfile.h)
};

// The header, decoded. For an open library it is the library's record.
struct ResFileHeader {
  uint8_t signature[kSignatureSize] = {};
  uint16_t format = 0;
  uint16_t flags = 0;
  uint16_t handle = 0;                 // memory
  char path[kMaxNameLength + 1] = {};  // memory: the first 64 characters of the path
  uint8_t reserved = 0;
  int fileHandle = -1;  // memory: -1 while there is no file
  uint32_t typeMapOffset = 0;
  TypeEntry* typeMap = nullptr;  // memory
  uint16_t numTypes = 0;
  uint32_t firstMapOffset = 0;
  uint16_t resCounter = 0;
  uint32_t nameListOffset = 0;
  char* nameList = nullptr;  // memory
  uint16_t nameListSize = 0;
  uint16_t typeMapChecksum = 0;
  uint16_t checkWord = 0;
};

// Little-endian field access on byte records.
inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 16-bit wrap-around sum of the little-endian words of a block; an odd last byte is
// ignored.
[[nodiscard]] uint16_t WordSum(const uint8_t* block, size_t size);

// Whether the kHeaderSize bytes read from the start of a file are a library's header: 0, or
// NOT_RES_FILE without the signature, or FILE_DAMAGED when the check word does not match.
[[nodiscard]] int16_t CheckHeaderBytes(const uint8_t* bytes);

// Four characters in reading order, low byte first: the text up to its end, then blanks up
// to four; characters after the fourth are ignored.
[[nodiscard]] uint32_t StrToType(const char* text);

// Memory fields are cleared on decoding and written as zero on encoding.
void DecodeHeader(const uint8_t* bytes, ResFileHeader* header);
void EncodeHeader(const ResFileHeader& header, uint8_t* bytes);
void DecodeTypeEntry(const uint8_t* bytes, TypeEntry* entry);
void EncodeTypeEntry(const TypeEntry& entry, uint8_t* bytes);
void DecodeResEntry(const uint8_t* bytes, ResEntry* entry);
// Decodes count map entries that lie one after the other into entries, as DecodeResEntry does
// each; entries need not hold entries before.
void DecodeResEntries(const uint8_t* bytes, uint16_t count, ResEntry* entries);
void EncodeResEntry(const ResEntry& entry, uint8_t* bytes);

// The check word that makes the WordSum of the encoded header 0.
[[nodiscard]] uint16_t HeaderCheckWord(const ResFileHeader& header);
