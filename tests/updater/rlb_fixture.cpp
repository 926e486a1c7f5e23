#include "updater/rlb_fixture.h"

#include <cstring>

namespace updt_fixture {

namespace {

constexpr size_t kHeader = 128;
constexpr char kMagic[16] = "<ReSoUrCe FiLe>";

uint32_t Get32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t Sum(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i + 1 < n; i += 2) s += static_cast<uint32_t>(p[i] | p[i + 1] << 8);
  return static_cast<uint16_t>(s);
}

std::string Padded(const std::string& type) {
  std::string t = type.substr(0, 4);
  while (t.size() < 4) t += ' ';
  return t;
}

}  // namespace

void PutLe16(Bytes& bytes, size_t offset, uint16_t value) {
  if (bytes.size() < offset + 2) bytes.resize(offset + 2);
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetLe16(const Bytes& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

Bytes Filled(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

Bytes BuildLibrary(const std::vector<FixtureRes>& resources, uint16_t format) {
  std::vector<std::string> types;
  for (const FixtureRes& r : resources) {
    const std::string t = Padded(r.type);
    bool seen = false;
    for (const std::string& s : types) seen = seen || s == t;
    if (!seen) types.push_back(t);
  }
  Bytes file(kHeader, 0);
  std::string names;
  struct Placed {
    const FixtureRes* res;
    uint32_t offset;
    uint16_t nameOffset;
  };
  std::vector<std::vector<Placed>> maps(types.size());
  for (size_t t = 0; t < types.size(); ++t) {
    for (const FixtureRes& r : resources) {
      if (Padded(r.type) != types[t]) continue;
      Placed p{&r, static_cast<uint32_t>(file.size()), 0xFFFF};
      file.insert(file.end(), r.data.begin(), r.data.end());
      if (!r.name.empty()) {
        p.nameOffset = static_cast<uint16_t>(names.size());
        names += r.name;
        names += '\0';
      }
      maps[t].push_back(p);
    }
  }
  const uint32_t firstMap = static_cast<uint32_t>(file.size());
  Bytes typeMap(16 * types.size(), 0);
  for (size_t t = 0; t < types.size(); ++t) {
    Bytes map(20 * maps[t].size(), 0);
    for (size_t i = 0; i < maps[t].size(); ++i) {
      const Placed& p = maps[t][i];
      PutLe16(map, 20 * i, static_cast<uint16_t>(p.res->id));
      PutLe16(map, 20 * i + 2, p.res->attributes);
      PutLe16(map, 20 * i + 4, static_cast<uint16_t>(p.res->data.size()));
      Put32(map, 20 * i + 6, p.offset);
      PutLe16(map, 20 * i + 14, p.nameOffset);
    }
    std::memcpy(&typeMap[16 * t], types[t].data(), 4);
    Put32(typeMap, 16 * t + 4, static_cast<uint32_t>(file.size()));
    PutLe16(typeMap, 16 * t + 12, static_cast<uint16_t>(maps[t].size()));
    PutLe16(typeMap, 16 * t + 14, Sum(map.data(), map.size()));
    file.insert(file.end(), map.begin(), map.end());
  }
  const uint32_t typeMapOffset = static_cast<uint32_t>(file.size());
  file.insert(file.end(), typeMap.begin(), typeMap.end());
  const uint32_t namesOffset = static_cast<uint32_t>(file.size());
  file.insert(file.end(), names.begin(), names.end());

  std::memcpy(file.data(), kMagic, 16);
  PutLe16(file, 16, format);
  if (!types.empty()) {
    Put32(file, 90, typeMapOffset);
    Put32(file, 100, firstMap);
    Put32(file, 106, namesOffset);
  }
  PutLe16(file, 98, static_cast<uint16_t>(types.size()));
  PutLe16(file, 104, static_cast<uint16_t>(resources.size()));
  PutLe16(file, 114, static_cast<uint16_t>(names.size()));
  PutLe16(file, 124, Sum(typeMap.data(), typeMap.size()));
  PutLe16(file, 126, static_cast<uint16_t>(0x10000 - Sum(file.data(), kHeader)));
  return file;
}

ParsedLibrary ParseLibrary(const Bytes& f) {
  ParsedLibrary lib;
  auto fail = [&](const std::string& why) {
    lib.problem = why;
    return lib;
  };
  if (f.size() < kHeader) return fail("shorter than a header");
  if (std::memcmp(f.data(), kMagic, 16) != 0) return fail("no signature");
  if (Sum(f.data(), kHeader) != 0) return fail("header check word");
  lib.format = GetLe16(f, 16);
  const uint16_t numTypes = GetLe16(f, 98);
  const uint32_t typeMapOffset = Get32(f, 90);
  const uint32_t namesOffset = Get32(f, 106);
  const uint16_t namesSize = GetLe16(f, 114);
  bool layout = GetLe16(f, 18) == 0;
  if (!layout) lib.problem = "flags not clear";
  if (numTypes == 0) {
    lib.ok = true;
    lib.saveLayout = layout && f.size() == kHeader;
    return lib;
  }
  if (typeMapOffset > f.size() || 16u * numTypes > f.size() - typeMapOffset) {
    return fail("type map outside");
  }
  if (Sum(&f[typeMapOffset], 16u * numTypes) != GetLe16(f, 124)) return fail("type map sum");
  if (namesOffset > f.size() || namesSize > f.size() - namesOffset) return fail("names outside");
  uint32_t expectData = kHeader;
  uint32_t expectMap = 0;
  for (uint16_t t = 0; t < numTypes; ++t) {
    const size_t te = typeMapOffset + 16u * t;
    const std::string type(reinterpret_cast<const char*>(&f[te]), 4);
    const uint32_t mapOffset = Get32(f, te + 4);
    const uint16_t count = GetLe16(f, te + 12);
    if (mapOffset > f.size() || 20u * count > f.size() - mapOffset) return fail("map outside");
    if (Sum(&f[mapOffset], 20u * count) != GetLe16(f, te + 14)) return fail("map sum " + type);
    if (t == 0) expectMap = Get32(f, 100);
    if (mapOffset != expectMap) layout = false;
    expectMap = mapOffset + 20u * count;
    for (uint16_t i = 0; i < count; ++i) {
      const size_t e = mapOffset + 20u * i;
      FixtureRes r;
      r.type = type;
      r.id = static_cast<int16_t>(GetLe16(f, e));
      r.attributes = GetLe16(f, e + 2);
      const uint16_t size = GetLe16(f, e + 4);
      const uint32_t offset = Get32(f, e + 6);
      const uint16_t nameOffset = GetLe16(f, e + 14);
      if (offset > f.size() || size > f.size() - offset) return fail("data outside");
      if (offset != expectData) layout = false;
      expectData = offset + size;
      r.data.assign(f.begin() + offset, f.begin() + offset + size);
      if (nameOffset != 0xFFFF) {
        if (nameOffset >= namesSize) return fail("name outside");
        const char* n = reinterpret_cast<const char*>(&f[namesOffset + nameOffset]);
        r.name.assign(n, strnlen(n, namesSize - nameOffset));
      }
      lib.resources.push_back(r);
    }
  }
  if (Get32(f, 100) != expectData) layout = false;
  if (typeMapOffset != expectMap) layout = false;
  const uint32_t end = typeMapOffset + 16u * numTypes;
  if (namesSize != 0 && namesOffset != end) layout = false;
  if (f.size() != end + namesSize) layout = false;
  if (!layout && lib.problem.empty()) lib.problem = "not the layout of a save";
  lib.ok = true;
  lib.saveLayout = layout;
  return lib;
}

const FixtureRes* FindRes(const ParsedLibrary& library, const std::string& type, int16_t id) {
  const std::string t = Padded(type);
  for (const FixtureRes& r : library.resources) {
    if (r.type == t && r.id == id) return &r;
  }
  return nullptr;
}

std::vector<int16_t> IdsOf(const ParsedLibrary& library, const std::string& type) {
  std::vector<int16_t> ids;
  const std::string t = Padded(type);
  for (const FixtureRes& r : library.resources) {
    if (r.type == t) ids.push_back(r.id);
  }
  return ids;
}

}  // namespace updt_fixture
