// What a library's file holds besides the resources' data, kept as digests of its bytes: the
// header, the type map, the resource maps and the name list. A save compares them, under its
// lock, with the file as it is then, so that a rewrite of the file that its stamp cannot show
// (the same size within the granularity of the host's clock) is not undone. Internal to reslib.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint64_t kShapeStart = 0xcbf29ce484222325u;

struct FileShape {
  uint64_t header = kShapeStart;
  uint64_t types = kShapeStart;
  uint64_t maps = kShapeStart;  // every type's map, in type-map order
  uint64_t names = kShapeStart;
  bool operator==(const FileShape&) const = default;
};

// Adds size bytes to a digest.
void ShapeAdd(uint64_t* digest, const void* bytes, size_t size);

// Reads the header and the maps of the open file fh, fileSize bytes long, as LoadResFile does,
// each straight from the file, and digests them into *shape: 0; RES_CHANGED when they are not
// where a library's are (past the end of the file, a map larger than a read); READ_ERROR,
// with the host's error number in *hostError (0 for a read that came back short), when the
// host could not read them.
[[nodiscard]] int16_t ReadShape(int fh, uint64_t fileSize, FileShape* shape, int* hostError);
