/*
 * Converts headers, type entries and resource entries between their byte layout and the in-memory
 * records, field by field at fixed offsets, so neither host byte order nor struct padding matters.
 * WordSum is the checksum beneath it all: CheckHeaderBytes tests raw bytes with it before they are
 * decoded, and HeaderCheckWord derives from it the word that makes that test pass. The decoders
 * themselves validate nothing, so the caller compares checksums first.
 */
#include "reslib/format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "reslib/rescodes.h"

uint16_t WordSum(const uint8_t* block, size_t size) {
  uint32_t sum = 0;
  size_t i = 0;
  // The vector lanes load words in host order, which matches the file's order just on
  // little-endian hosts; others take the loop below for the whole block.
  if constexpr (std::endian::native == std::endian::little) {
    // Sixteen words at a time, in two vectors of eight 16-bit lanes: a sum modulo 2^16 needs
    // no carry from one word to the next, so each lane adds its words on its own.
    using Words = uint16_t __attribute__((vector_size(16)));
    Words low = {}, high = {};
    for (; size - i >= 32; i += 32) {
      Words a, b;
      std::memcpy(&a, block + i, sizeof a);
      std::memcpy(&b, block + i + sizeof a, sizeof b);
      low += a;
      high += b;
    }
    low += high;
    for (int lane = 0; lane < 8; ++lane) sum += low[lane];
  }
  // Takes the words left over from the vectors. The 32-bit sum may wrap without harm, because only
  // its low 16 bits are returned.
  for (; i + 1 < size; i += 2) sum += GetU16(block + i);
  return static_cast<uint16_t>(sum);
}

int16_t CheckHeaderBytes(const uint8_t* bytes) {
  // Compares all 16 bytes, the signature's terminating zero included.
  if (std::memcmp(bytes, kSignature, kSignatureSize) != 0) return NOT_RES_FILE;
  // The sum covers the stored check word too, so an intact header gives 0.
  return WordSum(bytes, kHeaderSize) != 0 ? FILE_DAMAGED : 0;
}

uint32_t StrToType(const char* text) {
  uint32_t code = 0;
  size_t i = 0;
  // "AB" gives 0x20204241. The cast to uint8_t keeps characters above 0x7F from sign-extending
  // into the higher bytes.
  for (; i < kMaxTypeLength && text[i] != '\0'; ++i)
    code |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  for (; i < kMaxTypeLength; ++i) code |= uint32_t{' '} << (8 * i);
  return code;
}

void DecodeHeader(const uint8_t* b, ResFileHeader* h) {
  *h = ResFileHeader{};
  std::memcpy(h->signature, b, kSignatureSize);
  h->format = GetU16(b + kHdrFormat);
  h->flags = GetU16(b + kHdrFlags);
  h->reserved = b[kHdrReserved];
  h->typeMapOffset = GetU32(b + kHdrTypeMapOffset);
  h->numTypes = GetU16(b + kHdrNumTypes);
  h->firstMapOffset = GetU32(b + kHdrFirstMapOffset);
  h->resCounter = GetU16(b + kHdrResCounter);
  h->nameListOffset = GetU32(b + kHdrNameListOffset);
  h->nameListSize = GetU16(b + kHdrNameListSize);
  h->typeMapChecksum = GetU16(b + kHdrTypeMapChecksum);
  h->checkWord = GetU16(b + kHdrCheckWord);
}

void EncodeHeader(const ResFileHeader& h, uint8_t* b) {
  // Clears the gaps between the encoded fields, which are the places of the memory fields, so no
  // pointer or handle reaches the file.
  std::memset(b, 0, kHeaderSize);
  std::memcpy(b, h.signature, kSignatureSize);
  PutU16(b + kHdrFormat, h.format);
  PutU16(b + kHdrFlags, h.flags);
  b[kHdrReserved] = h.reserved;
  PutU32(b + kHdrTypeMapOffset, h.typeMapOffset);
  PutU16(b + kHdrNumTypes, h.numTypes);
  PutU32(b + kHdrFirstMapOffset, h.firstMapOffset);
  PutU16(b + kHdrResCounter, h.resCounter);
  PutU32(b + kHdrNameListOffset, h.nameListOffset);
  PutU16(b + kHdrNameListSize, h.nameListSize);
  PutU16(b + kHdrTypeMapChecksum, h.typeMapChecksum);
  PutU16(b + kHdrCheckWord, h.checkWord);
}

void DecodeTypeEntry(const uint8_t* b, TypeEntry* e) {
  *e = TypeEntry{};
  e->type = GetU32(b + kTypeEntryCode);
  e->mapOffset = GetU32(b + kTypeEntryMapOffset);
  e->count = GetU16(b + kTypeEntryCount);
  e->checksum = GetU16(b + kTypeEntryChecksum);
}

void EncodeTypeEntry(const TypeEntry& e, uint8_t* b) {
  std::memset(b, 0, kTypeEntrySize);
  PutU32(b + kTypeEntryCode, e.type);
  PutU32(b + kTypeEntryMapOffset, e.mapOffset);
  PutU16(b + kTypeEntryCount, e.count);
  PutU16(b + kTypeEntryChecksum, e.checksum);
}

namespace {

ResEntry DecodedResEntry(const uint8_t* b) {
  ResEntry e;
  e.id = static_cast<int16_t>(GetU16(b + kResEntryId));
  e.attributes = GetU16(b + kResEntryAttributes);
  e.size = GetU16(b + kResEntrySizeField);
  e.dataOffset = GetU32(b + kResEntryDataOffset);
  e.nameOffset = GetU16(b + kResEntryNameOffset);
  return e;
}

}  // namespace

void DecodeResEntry(const uint8_t* b, ResEntry* e) {
  *e = DecodedResEntry(b);
}

void DecodeResEntries(const uint8_t* b, uint16_t count, ResEntry* entries) {
  // Constructs each entry in place because the array may be raw memory, as the blocks from
  // MemAlloc are in ReadMaps.
  for (uint16_t r = 0; r < count; ++r, b += kResEntrySize)
    new (&entries[r]) ResEntry(DecodedResEntry(b));
}

void EncodeResEntry(const ResEntry& e, uint8_t* b) {
  std::memset(b, 0, kResEntrySize);
  PutU16(b + kResEntryId, static_cast<uint16_t>(e.id));
  PutU16(b + kResEntryAttributes, e.attributes);
  PutU16(b + kResEntrySizeField, e.size);
  PutU32(b + kResEntryDataOffset, e.dataOffset);
  PutU16(b + kResEntryNameOffset, e.nameOffset);
}

uint16_t HeaderCheckWord(const ResFileHeader& header) {
  ResFileHeader h = header;
  // The old check word must not count. If the other words sum to 0x1234, the result is 0xEDCC, and
  // together they wrap to 0. Changing any encoded field afterwards makes the result stale.
  h.checkWord = 0;
  uint8_t bytes[kHeaderSize];
  EncodeHeader(h, bytes);
  return static_cast<uint16_t>(-WordSum(bytes, kHeaderSize));
}
