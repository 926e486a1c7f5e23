/*
 * Decodes a library in one pass from the header through the type map to the resource maps, data
 * and names. Two kinds of finding are kept apart: damage ends the pass with no resources, while a
 * departure from the save layout is noted and decoding goes on. The layout is checked with running
 * positions that say where the next data and the next map should start. Ranges are checked before
 * their bytes are summed or copied.
 */
#include "support/libparser.h"

#include <cstring>

#include "support/liblayout.h"

using namespace liblayout;

namespace {

// Whether [at, at + size) lies inside a file of fileSize bytes.
bool Inside(size_t fileSize, uint64_t at, uint64_t size) {
  // Comparing size with what is left after at, instead of adding the two, cannot overflow; the
  // first test keeps the subtraction from going below zero.
  return at <= fileSize && size <= fileSize - at;
}

std::string Padded(const std::string& type) {
  std::string t = type.substr(0, 4);
  t.resize(4, ' ');
  return t;
}

}  // namespace

ParsedLib ParseLibrary(const Bytes& f) {
  ParsedLib p;
  // Replaces a layout problem noted earlier and drops the resources decoded so far, so a caller
  // does not see half a library.
  auto fail = [&](const std::string& why) {
    p.ok = false;
    p.saveLayout = false;
    p.problem = why;
    p.resources.clear();
    return p;
  };
  // A departure from the save layout: the first one is the problem reported.
  bool layout = true;
  auto notSaved = [&](const std::string& why) {
    if (layout) p.problem = why;
    layout = false;
  };

  if (f.size() < kHeader) return fail("shorter than a header");
  if (std::memcmp(f.data(), kSignature, sizeof kSignature) != 0) return fail("signature");
  // The check word is part of the sum and was chosen to bring the total to zero.
  if (Sum16(f, 0, kHeader) != 0) return fail("header check word");
  p.format = Le16(f, kFormat);
  p.flags = Le16(f, kFlags);
  if (p.flags != 0) notSaved("flags not clear");
  const uint16_t numTypes = Le16(f, kNumTypes);
  // Without types the offsets in the header are not looked at, whatever they hold.
  if (numTypes == 0) {
    if (f.size() != kHeader) notSaved("an empty library is the header alone");
    p.ok = true;
    p.saveLayout = layout;
    return p;
  }
  const uint32_t typeMap = Le32(f, kTypeMapOffset);
  const uint32_t firstMap = Le32(f, kFirstMapOffset);
  const uint32_t nameList = Le32(f, kNameListOffset);
  const uint16_t nameSize = Le16(f, kNameListSize);
  if (!Inside(f.size(), typeMap, uint64_t{numTypes} * kTypeEntry)) {
    return fail("type map beyond the end");
  }
  if (Sum16(f, typeMap, numTypes * kTypeEntry) != Le16(f, kTypeMapSum)) {
    return fail("type map checksum");
  }
  if (!Inside(f.size(), nameList, nameSize)) return fail("name list beyond the end");

  uint64_t expectData = kHeader;
  // The first map is measured against the header's own field; whether that field agrees with the
  // end of the data is checked after the loop.
  uint64_t expectMap = firstMap;
  for (uint16_t t = 0; t < numTypes; ++t) {
    const size_t te = typeMap + t * kTypeEntry;
    const std::string type(reinterpret_cast<const char*>(&f[te + kTypeCode]), 4);
    const uint32_t mapOffset = Le32(f, te + kTypeMap);
    const uint16_t count = Le16(f, te + kTypeCount);
    if (!Inside(f.size(), mapOffset, uint64_t{count} * kResEntry)) {
      return fail("map of " + type + " beyond the end");
    }
    if (Sum16(f, mapOffset, count * kResEntry) != Le16(f, te + kTypeMapSumField)) {
      return fail("map checksum of " + type);
    }
    if (mapOffset != expectMap) notSaved("maps not back to back in type order");
    // Continues from where the map really is, so one misplaced map is not held against those after
    // it.
    expectMap = uint64_t{mapOffset} + count * kResEntry;
    for (uint16_t r = 0; r < count; ++r) {
      const size_t e = mapOffset + r * kResEntry;
      ParsedRes res;
      res.type = type;
      res.id = static_cast<int16_t>(Le16(f, e + kResId));
      res.attributes = Le16(f, e + kResAttributes);
      const uint16_t size = Le16(f, e + kResSize);
      res.dataOffset = Le32(f, e + kResData);
      if (!Inside(f.size(), res.dataOffset, size)) return fail("data beyond the end");
      // Two entries that share their data decode well but fail here, because the second points
      // back instead of on.
      if (res.dataOffset != expectData) notSaved("data not back to back in map order");
      expectData = uint64_t{res.dataOffset} + size;
      res.data.assign(f.begin() + res.dataOffset, f.begin() + res.dataOffset + size);
      const uint16_t nameOffset = Le16(f, e + kResName);
      if (nameOffset != kNoName) {
        if (nameOffset >= nameSize) return fail("name offset outside the name list");
        const char* s = reinterpret_cast<const char*>(&f[nameList + nameOffset]);
        // The length is bounded by the rest of the name list, so a last name without a zero byte
        // ends with the list.
        res.name.assign(s, strnlen(s, nameSize - nameOffset));
        res.named = true;
      }
      p.resources.push_back(res);
    }
  }
  if (expectData != firstMap) notSaved("maps do not follow the data");
  if (typeMap != expectMap) notSaved("type map does not follow the maps");
  uint64_t end = uint64_t{typeMap} + numTypes * kTypeEntry;
  // With no names the list's offset is not compared with the layout; the file then ends with the
  // type map.
  if (nameSize != 0) {
    if (nameList != end) notSaved("name list does not follow the type map");
    end += nameSize;
  }
  if (end != f.size()) notSaved("bytes after the last part");
  p.ok = true;
  p.saveLayout = layout;
  return p;
}

ParsedLib ParseSavedLibrary(const Bytes& file) {
  ParsedLib p = ParseLibrary(file);
  // The resources stay in the result, so a test can still look at what was decoded.
  if (!p.saveLayout) p.ok = false;
  return p;
}

const ParsedRes* FindRes(const ParsedLib& library, const std::string& type, int16_t id) {
  const std::string t = Padded(type);
  for (const ParsedRes& r : library.resources) {
    if (r.type == t && r.id == id) return &r;
  }
  return nullptr;
}

std::vector<int16_t> IdsOf(const ParsedLib& library, const std::string& type) {
  std::vector<int16_t> ids;
  const std::string t = Padded(type);
  for (const ParsedRes& r : library.resources) {
    if (r.type == t) ids.push_back(r.id);
  }
  return ids;
}
