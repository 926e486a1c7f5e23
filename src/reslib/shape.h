// What a library's file holds besides the resources' data, kept as digests of its bytes: the
// header, the type map, the resource maps and the name list. A save compares them, under its
// lock, with the file as it is then, so that a rewrite of the file that its stamp cannot show
// (the same size within the granularity of the host's clock) is not undone. Internal to reslib.
#pragma once

#include <cstddef>
#include <cstdint>

// A digest of a stream of bytes, taken eight bytes at a step in four lanes (the words of the
// stream in turn), with the bytes of a word not yet complete and the stream's length. Its value
// depends only on the bytes, not on how they were cut into the pieces given to ShapeAdd. Each
// step of a lane is a bijection of the lane for a given word and gives different lanes for
// different words, so two streams of the same length that differ within one word never have
// the same digest; other differences agree by chance only, as in any 64-bit digest.
struct ShapeDigest {
  uint64_t lanes[4] = {0xcbf29ce484222325u, 0x9e3779b97f4a7c15u, 0xc2b2ae3d27d4eb4fu,
                       0x165667b19e3779f9u};
  uint64_t partial = 0;  // the bytes of the word begun, in its first places; the others 0
  uint64_t length = 0;
  bool operator==(const ShapeDigest&) const = default;
};

struct FileShape {
  ShapeDigest header;
  ShapeDigest types;
  ShapeDigest maps;  // every type's map, in type-map order
  ShapeDigest names;
  bool operator==(const FileShape&) const = default;
};

// Adds size bytes to a digest.
void ShapeAdd(ShapeDigest* digest, const void* bytes, size_t size);

// Reads the header and the maps of the open file fh, fileSize bytes long, as LoadResFile does,
// each straight from the file, and digests them into *shape: 0; RES_CHANGED when they are not
// where a library's are (past the end of the file, a map larger than a read); READ_ERROR,
// with the host's error number in *hostError (0 for a read that came back short), when the
// host could not read them.
[[nodiscard]] int16_t ReadShape(int fh, uint64_t fileSize, FileShape* shape, int* hostError);
