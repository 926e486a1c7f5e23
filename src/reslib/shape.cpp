#include "reslib/shape.h"

#include "platform/support.h"
#include "reslib/fileio.h"
#include "reslib/format.h"
#include "reslib/rescodes.h"

void ShapeAdd(uint64_t* digest, const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t h = *digest;
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3u;
  *digest = h;
}

namespace {

// One region of the file, read and digested; see ReadShape.
int16_t ReadRegion(int fh, uint64_t fileSize, uint32_t offset, size_t size, uint8_t* buffer,
                   uint64_t* digest, int* hostError) {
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
  uint8_t types[kMaxReadCount];
  if (int16_t rc =
          ReadRegion(fh, fileSize, h.typeMapOffset, typeBytes, types, &shape->types, hostError))
    return rc;
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    TypeEntry type;
    DecodeTypeEntry(types + size_t{t} * kTypeEntrySize, &type);
    if (int16_t rc = ReadRegion(fh, fileSize, type.mapOffset, size_t{type.count} * kResEntrySize,
                                raw, &shape->maps, hostError))
      return rc;
  }
  if (h.nameListSize == 0) return 0;
  return ReadRegion(fh, fileSize, h.nameListOffset, h.nameListSize, raw, &shape->names, hostError);
}
