#include "reslib/shape.h"

#include <cstring>

#include "platform/support.h"
#include "reslib/fileio.h"
#include "reslib/format.h"
#include "reslib/rescodes.h"

namespace {

// One step of a lane: the word mixed in, multiplied by an odd constant and its high half folded
// into its low one; each part is a bijection of the lane.
inline uint64_t Step(uint64_t lane, uint64_t word) {
  lane = (lane ^ word) * 0x9fb21c651e98df25u;
  return lane ^ (lane >> 32);
}

inline uint64_t Word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace

void ShapeAdd(ShapeDigest* digest, const void* bytes, size_t size) {
  if (size == 0) return;  // bytes may be null
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t length = digest->length;
  // The word begun by the pieces before.
  if (size_t begun = length % 8; begun != 0) {
    const size_t take = size < 8 - begun ? size : 8 - begun;
    std::memcpy(reinterpret_cast<uint8_t*>(&digest->partial) + begun, p, take);
    p += take;
    size -= take;
    length += take;
    if (length % 8 != 0) {
      digest->length = length;
      return;
    }
    uint64_t& lane = digest->lanes[(length / 8 - 1) % 4];
    lane = Step(lane, digest->partial);
    digest->partial = 0;
  }
  // Whole words up to the first lane, then four at a time, then the rest.
  while (size >= 8 && (length / 8) % 4 != 0) {
    uint64_t& lane = digest->lanes[(length / 8) % 4];
    lane = Step(lane, Word(p));
    p += 8;
    size -= 8;
    length += 8;
  }
  uint64_t a = digest->lanes[0], b = digest->lanes[1], c = digest->lanes[2], d = digest->lanes[3];
  const size_t blocks = size / 32;
  for (size_t i = 0; i < blocks; ++i, p += 32) {
    a = Step(a, Word(p));
    b = Step(b, Word(p + 8));
    c = Step(c, Word(p + 16));
    d = Step(d, Word(p + 24));
  }
  digest->lanes[0] = a;
  digest->lanes[1] = b;
  digest->lanes[2] = c;
  digest->lanes[3] = d;
  size -= blocks * 32;
  length += blocks * 32;
  while (size >= 8) {
    uint64_t& lane = digest->lanes[(length / 8) % 4];
    lane = Step(lane, Word(p));
    p += 8;
    size -= 8;
    length += 8;
  }
  if (size != 0) std::memcpy(&digest->partial, p, size);  // the word begun is empty here
  digest->length = length + size;
}

namespace {

// One region of the file, read and digested; see ReadShape.
int16_t ReadRegion(int fh, uint64_t fileSize, uint32_t offset, size_t size, uint8_t* buffer,
                   ShapeDigest* digest, int* hostError) {
  if (size > kMaxReadCount || uint64_t{offset} + size > fileSize) return RES_CHANGED;
  if (ReadAt(fh, offset, buffer, size, hostError) != 0) return READ_ERROR;
  ShapeAdd(digest, buffer, size);
  return 0;
}

}  // namespace

int16_t ReadShape(int fh, uint64_t fileSize, FileShape* shape, int* hostError) {
  *shape = FileShape{};
  *hostError = 0;
  uint8_t raw[kMaxReadCount];
  if (int16_t rc = ReadRegion(fh, fileSize, 0, kHeaderSize, raw, &shape->header, hostError))
    return rc;
  ResFileHeader h;
  DecodeHeader(raw, &h);
  if (h.numTypes == 0) return 0;  // LoadResFile reads nothing more
  const size_t typeBytes = size_t{h.numTypes} * kTypeEntrySize;
  if (int16_t rc =
          ReadRegion(fh, fileSize, h.typeMapOffset, typeBytes, raw, &shape->types, hostError))
    return rc;
  // Where each type's map lies, kept before the maps are read into the same buffer: one
  // buffer of a read's size on the stack instead of two.
  struct MapPlace {
    uint32_t offset;
    uint16_t count;
  };
  MapPlace places[kMaxReadCount / kTypeEntrySize];
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    TypeEntry type;
    DecodeTypeEntry(raw + size_t{t} * kTypeEntrySize, &type);
    places[t] = {type.mapOffset, type.count};
  }
  // Maps that lie one after the other in type-map order, as a save writes them, are read
  // together, up to a read's size: the digest does not depend on how its bytes are cut.
  for (uint16_t t = 0; t < h.numTypes;) {
    const uint32_t start = places[t].offset;
    size_t run = size_t{places[t].count} * kResEntrySize;
    uint16_t next = static_cast<uint16_t>(t + 1);
    for (; next < h.numTypes; ++next) {
      const size_t bytes = size_t{places[next].count} * kResEntrySize;
      if (uint64_t{start} + run != places[next].offset || run + bytes > kMaxReadCount ||
          uint64_t{places[next].offset} + bytes > fileSize)
        break;
      run += bytes;
    }
    if (int16_t rc = ReadRegion(fh, fileSize, start, run, raw, &shape->maps, hostError)) return rc;
    t = next;
  }
  if (h.nameListSize == 0) return 0;
  return ReadRegion(fh, fileSize, h.nameListOffset, h.nameListSize, raw, &shape->names, hostError);
}
