// Writes the seeds that reach the library's size limits: usage: fuzz_seeds OUT_DIR
//
// Libraries with as many types as an open library may have and one more, as many resources of
// one type and one more, a name list at its limit and past it, and many resources sharing one
// data block, so that a library is far larger than its file. Type entries share one resource
// map and resources share their data, which keeps each file within the fuzzers' input size.
// Every file ends in the byte 0xFF, which has the targets take it as it is, with its own right
// checksums.
#include <cstdio>
#include <string>

#include "fuzz_support.h"

namespace {

using fuzz::Bytes;

void Put32(Bytes& b, size_t at, uint32_t v) {
  fuzz::Put16(b, at, static_cast<uint16_t>(v));
  fuzz::Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// A resource entry: id, size, data offset, name offset (0xFFFF: none).
void Entry(Bytes& b, size_t at, int16_t id, uint16_t size, uint32_t data, uint16_t name) {
  fuzz::Put16(b, at, static_cast<uint16_t>(id));
  fuzz::Put16(b, at + 2, 0);
  fuzz::Put16(b, at + 4, size);
  Put32(b, at + 6, data);
  fuzz::Put16(b, at + 10, name);
}

struct Shape {
  uint32_t types = 1;         // type entries, all sharing the first resource map
  uint32_t resources = 1;     // entries of that map
  uint16_t dataSize = 64;     // every entry's data: one block at 128
  uint32_t nameList = 0;      // bytes of the name list; names of 64 characters
  bool namedEntries = false;  // entries name the names, one each, as far as they go
};

Bytes Build(const Shape& s) {
  const uint32_t map = 128 + s.dataSize;
  const uint32_t typeMap = map + s.resources * 20;
  const uint32_t names = typeMap + s.types * 16;
  Bytes b(names + s.nameList + 1, 0);
  for (uint32_t i = 0; i < s.dataSize; ++i) b[128 + i] = static_cast<uint8_t>(i * 7);
  for (uint32_t r = 0; r < s.resources; ++r) {
    const uint32_t name = s.namedEntries && (r + 1) * 65 <= s.nameList ? r * 65 : 0xFFFF;
    Entry(b, map + r * 20, static_cast<int16_t>(r), s.dataSize, 128, static_cast<uint16_t>(name));
  }
  const uint16_t mapSum = fuzz::Sum(b, map, s.resources * size_t{20});
  for (uint32_t t = 0; t < s.types; ++t) {
    const size_t te = typeMap + t * 16;
    b[te] = static_cast<uint8_t>('A' + t % 26);
    b[te + 1] = static_cast<uint8_t>('A' + t / 26 % 26);
    b[te + 2] = static_cast<uint8_t>('A' + t / 676 % 26);
    b[te + 3] = 'Z';
    Put32(b, te + 4, map);
    fuzz::Put16(b, te + 12, static_cast<uint16_t>(s.resources));
    fuzz::Put16(b, te + 14, mapSum);
  }
  for (uint32_t i = 0; i < s.nameList; ++i) {
    b[names + i] = i % 65 == 64 ? 0 : static_cast<uint8_t>('a' + i % 26);
  }
  if (s.nameList != 0) b[names + s.nameList - 1] = 0;
  fuzz::Put16(b, 20, 10);  // the format word
  Put32(b, 90, typeMap);
  fuzz::Put16(b, 98, static_cast<uint16_t>(s.types));
  Put32(b, 100, map);
  Put32(b, 106, s.nameList != 0 ? names : 0);
  fuzz::Put16(b, 114, static_cast<uint16_t>(s.nameList));
  fuzz::Put16(b, 124, fuzz::Sum(b, typeMap, s.types * size_t{16}));
  fuzz::FixHeader(b);
  b.back() = 0xFF;
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  struct Seed {
    const char* name;
    Shape shape;
  };
  const Seed seeds[] = {
      {"types-1875", {1875, 1, 16, 0, false}},      {"types-1876", {1876, 1, 16, 0, false}},
      {"resources-1500", {1, 1500, 32, 0, false}},  {"resources-1501", {1, 1501, 32, 0, false}},
      {"names-30000", {1, 100, 8, 30000, true}},    {"names-30001", {1, 400, 8, 30001, true}},
      {"shared-64x8000", {2, 32, 8000, 650, true}}, {"types-40x700", {40, 700, 8, 0, false}},
  };
  for (const Seed& s : seeds) {
    if (!fuzz::WriteFile(out + "/" + s.name, Build(s.shape))) {
      std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", out.c_str(), s.name);
      return 1;
    }
  }
  return 0;
}
