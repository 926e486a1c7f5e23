// A small, independent writer and reader of resource library files for the updater's tests.
//
// The writer lays a library out byte by byte (header, data, resource maps, type map, name
// list) with correct checksums; the reader decodes a file and tells whether it has exactly
// the layout a save writes. Neither uses the resource library under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/tempdir.h"

// A namespace of its own keeps these apart from the shared fixture writer's names.
namespace updt_fixture {

struct FixtureRes {
  std::string type;  // up to four characters, blank padded
  int16_t id = 0;
  Bytes data;
  std::string name;  // empty: no name
  uint16_t attributes = 0;
};

// Types appear in the order of their first resource.
Bytes BuildLibrary(const std::vector<FixtureRes>& resources, uint16_t format = 10);

// Little-endian helpers for building resource contents.
void PutLe16(Bytes& bytes, size_t offset, uint16_t value);
uint16_t GetLe16(const Bytes& bytes, size_t offset);
Bytes Filled(size_t size, uint8_t seed);

struct ParsedLibrary {
  bool ok = false;          // the file decoded with valid signature and checksums
  bool saveLayout = false;  // data, maps, type map and name list back to back as a save writes
  std::string problem;      // what was wrong, when ok or saveLayout is false
  uint16_t format = 0;
  std::vector<FixtureRes> resources;  // in type-map order, then map order
};
ParsedLibrary ParseLibrary(const Bytes& file);

// The resource of that type and id, or null.
const FixtureRes* FindRes(const ParsedLibrary& library, const std::string& type, int16_t id);
// The ids of one type, in map order.
std::vector<int16_t> IdsOf(const ParsedLibrary& library, const std::string& type);

}  // namespace updt_fixture

using namespace updt_fixture;  // NOLINT: the updater tests use these names unqualified
