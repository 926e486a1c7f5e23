#include "support/libwriter.h"

#include <algorithm>
#include <cstring>
#include <map>

uint16_t Le16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
uint32_t Le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(Le16(b, at)) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}
void SetLe16(Bytes& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v & 0xFF);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
void SetLe32(Bytes& b, size_t at, uint32_t v) {
  SetLe16(b, at, static_cast<uint16_t>(v & 0xFFFF));
  SetLe16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t Sum16(const Bytes& b, size_t at, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += Le16(b, at + i);
  return static_cast<uint16_t>(sum);
}
void FixHeaderCheck(Bytes& b) {
  SetLe16(b, 126, 0);
  SetLe16(b, 126, static_cast<uint16_t>(0x10000 - Sum16(b, 0, 128)));
}

namespace {

std::string Padded(const std::string& type) {
  std::string t = type.substr(0, 4);
  t.resize(4, ' ');
  return t;
}

void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

LibImage BuildLibrary(const std::vector<FixtureRes>& resources, Layout layout, uint16_t format) {
  // Group by type in order of first appearance.
  std::vector<std::string> types;
  std::map<std::string, std::vector<size_t>> members;
  for (size_t i = 0; i < resources.size(); ++i) {
    std::string t = Padded(resources[i].type);
    if (!members.count(t)) types.push_back(t);
    members[t].push_back(i);
  }
  // Names packed in resource order.
  Bytes names;
  std::vector<uint16_t> nameOffsets(resources.size(), 0xFFFF);
  for (size_t i = 0; i < resources.size(); ++i) {
    if (resources[i].name.empty()) continue;
    nameOffsets[i] = static_cast<uint16_t>(names.size());
    names.insert(names.end(), resources[i].name.begin(), resources[i].name.end());
    names.push_back(0);
  }

  LibImage img;
  img.bytes.assign(128, 0);
  img.dataOffsets.assign(resources.size(), 0);
  const uint32_t gap = layout == Layout::Scattered ? 7 : 0;
  auto pad = [&] { img.bytes.insert(img.bytes.end(), gap, 0xEE); };

  auto writeData = [&] {
    for (const std::string& t : types) {
      for (size_t i : members[t]) {
        pad();
        img.dataOffsets[i] = static_cast<uint32_t>(img.bytes.size());
        Append(img.bytes, resources[i].data);
      }
    }
  };
  // Map bytes depend on data offsets, so they are built after the data is placed.
  auto mapBytes = [&](const std::string& t) {
    Bytes m;
    for (size_t i : members[t]) {
      Bytes e(20, 0);
      SetLe16(e, 0, static_cast<uint16_t>(resources[i].id));
      SetLe16(e, 2, resources[i].attributes);
      SetLe16(e, 4, static_cast<uint16_t>(resources[i].data.size()));
      SetLe32(e, 6, img.dataOffsets[i]);
      SetLe32(e, 10, 0xDEADBEEF);  // memory fields carry arbitrary values in the field
      SetLe16(e, 14, nameOffsets[i]);
      SetLe32(e, 16, 0x12345678);
      Append(m, e);
    }
    return m;
  };
  auto writeMaps = [&] {
    img.mapOffsets.clear();
    img.firstMapOffset = static_cast<uint32_t>(img.bytes.size() + gap);
    for (const std::string& t : types) {
      pad();
      img.mapOffsets.push_back(static_cast<uint32_t>(img.bytes.size()));
      Append(img.bytes, mapBytes(t));
    }
  };
  auto typeMapBytes = [&] {
    Bytes m;
    for (size_t k = 0; k < types.size(); ++k) {
      const std::string& t = types[k];
      Bytes e(16, 0);
      std::memcpy(e.data(), t.data(), 4);
      SetLe32(e, 4, img.mapOffsets[k]);
      SetLe32(e, 8, 0xCAFEF00D);
      SetLe16(e, 12, static_cast<uint16_t>(members[t].size()));
      Bytes mb = mapBytes(t);
      SetLe16(e, 14, Sum16(mb, 0, mb.size()));
      Append(m, e);
    }
    return m;
  };

  if (layout == Layout::AsSaved) {
    writeData();
    if (!types.empty()) {
      writeMaps();
      img.typeMapOffset = static_cast<uint32_t>(img.bytes.size());
      Append(img.bytes, typeMapBytes());
      if (!names.empty()) {
        img.nameListOffset = static_cast<uint32_t>(img.bytes.size());
        Append(img.bytes, names);
      }
    }
  } else {
    // Name list, type map and maps before the data, with gaps. The type map needs the map
    // offsets, which are only known once the maps are placed; place them in two rounds.
    pad();
    img.nameListOffset = static_cast<uint32_t>(img.bytes.size());
    Append(img.bytes, names);
    pad();
    img.typeMapOffset = static_cast<uint32_t>(img.bytes.size());
    img.bytes.resize(img.bytes.size() + types.size() * 16, 0);
    size_t mapsAt = img.bytes.size();
    size_t mapsSize = 0;
    for (const std::string& t : types) mapsSize += gap + members[t].size() * 20;
    img.bytes.resize(mapsAt + mapsSize, 0);
    writeData();
    // Now fill in maps and type map.
    size_t at = mapsAt;
    img.mapOffsets.clear();
    for (const std::string& t : types) {
      at += gap;
      img.mapOffsets.push_back(static_cast<uint32_t>(at));
      Bytes mb = mapBytes(t);
      std::copy(mb.begin(), mb.end(), img.bytes.begin() + static_cast<long>(at));
      at += mb.size();
    }
    img.firstMapOffset = img.mapOffsets.empty() ? 0 : img.mapOffsets.front();
    Bytes tm = typeMapBytes();
    std::copy(tm.begin(), tm.end(), img.bytes.begin() + img.typeMapOffset);
  }

  Bytes& h = img.bytes;
  std::memcpy(h.data(), "<ReSoUrCe FiLe>", 16);  // 15 characters and the zero byte
  SetLe16(h, 16, format);
  SetLe16(h, 18, 0);
  SetLe16(h, 20, 0x4242);  // memory fields: arbitrary
  std::memcpy(h.data() + 22, "C:\\OLD\\PATH\\KVT.RLB", 19);
  SetLe16(h, 88, 5);
  SetLe32(h, 90, img.typeMapOffset);
  SetLe16(h, 98, static_cast<uint16_t>(types.size()));
  SetLe32(h, 100, img.firstMapOffset);
  SetLe16(h, 104, static_cast<uint16_t>(resources.size()));
  SetLe32(h, 106, img.nameListOffset);
  SetLe16(h, 114, static_cast<uint16_t>(names.size()));
  if (!types.empty()) {
    SetLe16(h, 124, Sum16(h, img.typeMapOffset, types.size() * 16));
  }
  FixHeaderCheck(h);
  return img;
}

ParsedLib ParseSavedLibrary(const Bytes& f) {
  ParsedLib p;
  auto fail = [&](const std::string& why) {
    p.ok = false;
    p.problem = why;
    return p;
  };
  if (f.size() < 128) return fail("shorter than a header");
  if (std::memcmp(f.data(), "<ReSoUrCe FiLe>", 16) != 0) return fail("signature");
  if (Sum16(f, 0, 128) != 0) return fail("header check word");
  p.format = Le16(f, 16);
  p.flags = Le16(f, 18);
  uint16_t numTypes = Le16(f, 98);
  if (numTypes == 0) {
    if (f.size() != 128) return fail("an empty library is the header alone");
    p.ok = true;
    return p;
  }
  uint32_t typeMap = Le32(f, 90), firstMap = Le32(f, 100), nameList = Le32(f, 106);
  uint16_t nameSize = Le16(f, 114);
  if (typeMap + numTypes * 16u > f.size()) return fail("type map beyond the end");
  if (Sum16(f, typeMap, numTypes * 16u) != Le16(f, 124)) return fail("type map checksum");
  uint32_t expectData = 128, expectMap = firstMap;
  for (uint16_t t = 0; t < numTypes; ++t) {
    size_t te = typeMap + t * 16u;
    std::string type(reinterpret_cast<const char*>(&f[te]), 4);
    uint32_t mapOffset = Le32(f, te + 4);
    uint16_t count = Le16(f, te + 12);
    if (mapOffset != expectMap) return fail("maps not back to back in type order");
    if (mapOffset + count * 20u > f.size()) return fail("map beyond the end");
    if (Sum16(f, mapOffset, count * 20u) != Le16(f, te + 14))
      return fail("map checksum of " + type);
    for (uint16_t r = 0; r < count; ++r) {
      size_t e = mapOffset + r * 20u;
      ParsedRes res;
      res.type = type;
      res.id = static_cast<int16_t>(Le16(f, e));
      res.attributes = Le16(f, e + 2);
      uint16_t size = Le16(f, e + 4);
      res.dataOffset = Le32(f, e + 6);
      if (res.dataOffset != expectData) return fail("data not back to back in map order");
      if (res.dataOffset + size > f.size()) return fail("data beyond the end");
      res.data.assign(f.begin() + res.dataOffset, f.begin() + res.dataOffset + size);
      expectData += size;
      uint16_t nameOffset = Le16(f, e + 14);
      if (nameOffset != 0xFFFF) {
        if (nameOffset >= nameSize) return fail("name offset outside the name list");
        const char* s = reinterpret_cast<const char*>(&f[nameList + nameOffset]);
        res.name.assign(s, strnlen(s, nameSize - nameOffset));
        res.named = true;
      }
      p.resources.push_back(res);
    }
    expectMap += count * 20u;
  }
  if (expectData != firstMap) return fail("maps do not follow the data");
  if (typeMap != expectMap) return fail("type map does not follow the maps");
  uint32_t end = typeMap + numTypes * 16u;
  if (nameSize != 0) {
    if (nameList != end) return fail("name list does not follow the type map");
    end += nameSize;
  }
  if (end != f.size()) return fail("bytes after the last part");
  p.ok = true;
  return p;
}
