#include "reslib/format.h"

#include <cstring>

uint16_t WordSum(const uint8_t* block, size_t size) {
  uint16_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum = static_cast<uint16_t>(sum + GetU16(block + i));
  return sum;
}

uint32_t StrToType(const char* text) {
  uint32_t code = 0;
  bool ended = false;
  for (size_t i = 0; i < kMaxTypeLength; ++i) {
    if (!ended && text[i] == '\0') ended = true;
    uint8_t c = ended ? ' ' : static_cast<uint8_t>(text[i]);
    code |= static_cast<uint32_t>(c) << (8 * i);
  }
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
  e->type = GetU32(b);
  e->mapOffset = GetU32(b + 4);
  e->count = GetU16(b + 12);
  e->checksum = GetU16(b + 14);
}

void EncodeTypeEntry(const TypeEntry& e, uint8_t* b) {
  std::memset(b, 0, kTypeEntrySize);
  PutU32(b, e.type);
  PutU32(b + 4, e.mapOffset);
  PutU16(b + 12, e.count);
  PutU16(b + 14, e.checksum);
}

void DecodeResEntry(const uint8_t* b, ResEntry* e) {
  *e = ResEntry{};
  e->id = static_cast<int16_t>(GetU16(b));
  e->attributes = GetU16(b + 2);
  e->size = GetU16(b + 4);
  e->dataOffset = GetU32(b + 6);
  e->nameOffset = GetU16(b + 14);
}

void EncodeResEntry(const ResEntry& e, uint8_t* b) {
  std::memset(b, 0, kResEntrySize);
  PutU16(b, static_cast<uint16_t>(e.id));
  PutU16(b + 2, e.attributes);
  PutU16(b + 4, e.size);
  PutU32(b + 6, e.dataOffset);
  PutU16(b + 14, e.nameOffset);
}

uint16_t HeaderCheckWord(const ResFileHeader& header) {
  ResFileHeader h = header;
  h.checkWord = 0;
  uint8_t bytes[kHeaderSize];
  EncodeHeader(h, bytes);
  return static_cast<uint16_t>(-WordSum(bytes, kHeaderSize));
}

uint16_t TypeMapChecksum(const TypeEntry* types, uint16_t count) {
  uint16_t sum = 0;
  uint8_t bytes[kTypeEntrySize];
  for (uint16_t i = 0; i < count; ++i) {
    EncodeTypeEntry(types[i], bytes);
    sum = static_cast<uint16_t>(sum + WordSum(bytes, kTypeEntrySize));
  }
  return sum;
}

uint16_t ResMapChecksum(const ResEntry* entries, uint16_t count) {
  uint16_t sum = 0;
  uint8_t bytes[kResEntrySize];
  for (uint16_t i = 0; i < count; ++i) {
    EncodeResEntry(entries[i], bytes);
    sum = static_cast<uint16_t>(sum + WordSum(bytes, kResEntrySize));
  }
  return sum;
}
