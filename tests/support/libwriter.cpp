/*
 * Turns a list of resources into the bytes of a library file, along with the offsets where its
 * parts were placed. The two public builders differ in how they group resources into type map
 * entries; Build does the rest for both. Offsets and checksums set the order of work: data must be
 * placed before the resource maps are made, maps before the type map, and the header is filled in
 * last.
 */
#include "support/libwriter.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace liblayout;

void FixHeaderCheck(Bytes& b) {
  // The old check word must not count in the sum, so it is cleared first. A sum of 0x1234 then
  // gives 0xEDCC, and a sum of 0 gives 0 after the cast.
  SetLe16(b, kCheckWord, 0);
  SetLe16(b, kCheckWord, static_cast<uint16_t>(0x10000 - Sum16(b, 0, kHeader)));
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

// One entry of the type map: its type and its resources, in the order they are given.
struct TypeGroup {
  std::string type;
  // Indices into the resource list, not copies, so that offsets kept per resource can be found
  // from here.
  std::vector<size_t> members;
};

LibImage Build(const std::vector<FixtureRes>& resources, const std::vector<TypeGroup>& groups,
               Layout layout, uint16_t format) {
  // Names packed in resource order.
  Bytes names;
  // Resources without a name keep this mark, which the parser tells apart from an offset into the
  // name list.
  std::vector<uint16_t> nameOffsets(resources.size(), kNoName);
  for (size_t i = 0; i < resources.size(); ++i) {
    if (resources[i].name.empty()) continue;
    // Taken before the name is added: the names "AB" and "C" get the offsets 0 and 3, as the zero
    // byte counts.
    nameOffsets[i] = static_cast<uint16_t>(names.size());
    names.insert(names.end(), resources[i].name.begin(), resources[i].name.end());
    names.push_back(0);
  }

  LibImage img;
  img.bytes.assign(kHeader, 0);
  img.dataOffsets.assign(resources.size(), 0);
  // Seven is odd, so scattered parts also come to lie at odd offsets.
  const uint32_t gap = layout == Layout::Scattered ? 7 : 0;
  auto pad = [&] { img.bytes.insert(img.bytes.end(), gap, 0xEE); };

  auto writeData = [&] {
    for (const TypeGroup& g : groups) {
      for (size_t i : g.members) {
        // A resource that shares data writes no bytes and keeps offset 0 in dataOffsets; its map
        // entry takes the offset of the resource it names.
        if (resources[i].sharesDataOf >= 0) continue;
        pad();
        img.dataOffsets[i] = static_cast<uint32_t>(img.bytes.size());
        Append(img.bytes, resources[i].data);
      }
    }
  };
  // Map bytes depend on data offsets, so they are built after the data is placed.
  auto mapBytes = [&](const TypeGroup& g) {
    Bytes m;
    for (size_t i : g.members) {
      const int shared = resources[i].sharesDataOf;
      // Index 0 is a valid resource to share with, so a negative number means own data. One step
      // is followed, so the index must name a resource that has data of its own.
      const size_t data = shared >= 0 ? static_cast<size_t>(shared) : i;
      Bytes e(kResEntry, 0);
      SetLe16(e, kResId, static_cast<uint16_t>(resources[i].id));
      SetLe16(e, kResAttributes, resources[i].attributes);
      SetLe16(e, kResSize, static_cast<uint16_t>(resources[data].data.size()));
      SetLe32(e, kResData, img.dataOffsets[data]);
      SetLe32(e, kResDataLocation,
              0xDEADBEEF);  // memory fields carry arbitrary values in the field
      SetLe16(e, kResName, nameOffsets[i]);
      SetLe32(e, kResNameLocation, 0x12345678);
      Append(m, e);
    }
    return m;
  };
  auto writeMaps = [&] {
    img.mapOffsets.clear();
    img.firstMapOffset = static_cast<uint32_t>(img.bytes.size() + gap);
    for (const TypeGroup& g : groups) {
      pad();
      img.mapOffsets.push_back(static_cast<uint32_t>(img.bytes.size()));
      Append(img.bytes, mapBytes(g));
    }
  };
  // Needs mapOffsets filled for all groups. The maps are built a second time for their checksums,
  // which gives the same bytes because the data offsets no longer change.
  auto typeMapBytes = [&] {
    Bytes m;
    for (size_t k = 0; k < groups.size(); ++k) {
      const TypeGroup& g = groups[k];
      Bytes e(kTypeEntry, 0);
      std::memcpy(e.data() + kTypeCode, g.type.data(), 4);
      SetLe32(e, kTypeMap, img.mapOffsets[k]);
      SetLe32(e, kTypeMapLocation, 0xCAFEF00D);
      SetLe16(e, kTypeCount, static_cast<uint16_t>(g.members.size()));
      Bytes mb = mapBytes(g);
      SetLe16(e, kTypeMapSumField, Sum16(mb, 0, mb.size()));
      Append(m, e);
    }
    return m;
  };

  if (layout == Layout::AsSaved) {
    writeData();
    // Without groups the file stays the bare header, the form of an empty library that the parser
    // accepts as saved.
    if (!groups.empty()) {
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
    // Zero bytes hold the place of the type map, and below of the maps, so that the data can be
    // appended behind them before their contents are known.
    img.bytes.resize(img.bytes.size() + groups.size() * kTypeEntry, 0);
    size_t mapsAt = img.bytes.size();
    size_t mapsSize = 0;
    // Must count the same gap and entry sizes as the loop that fills the maps in, or the maps
    // would run into the data.
    for (const TypeGroup& g : groups) mapsSize += gap + g.members.size() * kResEntry;
    img.bytes.resize(mapsAt + mapsSize, 0);
    writeData();
    // Now fill in maps and type map.
    size_t at = mapsAt;
    img.mapOffsets.clear();
    for (const TypeGroup& g : groups) {
      at += gap;
      img.mapOffsets.push_back(static_cast<uint32_t>(at));
      Bytes mb = mapBytes(g);
      // Overwrites the reserved bytes in place. The gaps between the maps stay zero here, unlike
      // those made by pad().
      std::copy(mb.begin(), mb.end(), img.bytes.begin() + static_cast<long>(at));
      at += mb.size();
    }
    img.firstMapOffset = img.mapOffsets.empty() ? 0 : img.mapOffsets.front();
    Bytes tm = typeMapBytes();
    std::copy(tm.begin(), tm.end(), img.bytes.begin() + img.typeMapOffset);
  }

  // The reference is to the whole image, not just its header, so the type map can be summed
  // through it below.
  Bytes& h = img.bytes;
  std::memcpy(h.data(), kSignature, sizeof kSignature);
  SetLe16(h, kFormat, format);
  SetLe16(h, kFlags, 0);
  SetLe16(h, kHandle, 0x4242);  // memory fields: arbitrary
  std::memcpy(h.data() + kPath, "C:\\OLD\\PATH\\KVT.RLB", 19);
  SetLe16(h, kFileHandle, 5);
  SetLe32(h, kTypeMapOffset, img.typeMapOffset);
  SetLe16(h, kNumTypes, static_cast<uint16_t>(groups.size()));
  SetLe32(h, kFirstMapOffset, img.firstMapOffset);
  SetLe16(h, kResCounter, static_cast<uint16_t>(resources.size()));
  SetLe32(h, kNameListOffset, img.nameListOffset);
  SetLe16(h, kNameListSize, static_cast<uint16_t>(names.size()));
  // The type map's sum lies inside the header, so it has to be stored before the header's check
  // word is worked out.
  if (!groups.empty()) {
    SetLe16(h, kTypeMapSum, Sum16(h, img.typeMapOffset, groups.size() * kTypeEntry));
  }
  FixHeaderCheck(h);
  return img;
}

}  // namespace

LibImage BuildLibrary(const std::vector<FixtureRes>& resources, Layout layout, uint16_t format) {
  // Group by type in order of first appearance.
  std::vector<TypeGroup> groups;
  std::map<std::string, size_t> group;
  for (size_t i = 0; i < resources.size(); ++i) {
    const std::string t = Padded(resources[i].type);
    auto found = group.find(t);
    if (found == group.end()) {
      // The new group's index is the size before the push. The types XTBL, YTBL, XTBL give two
      // groups, with members 0 and 2 in the first and 1 in the second.
      found = group.emplace(t, groups.size()).first;
      groups.push_back({t, {}});
    }
    groups[found->second].members.push_back(i);
  }
  return Build(resources, groups, layout, format);
}

LibImage BuildLibraryInRuns(const std::vector<FixtureRes>& resources, Layout layout) {
  std::vector<TypeGroup> groups;
  for (size_t i = 0; i < resources.size(); ++i) {
    const std::string t = Padded(resources[i].type);
    // Looks at the last group alone, so XTBL, YTBL, XTBL gives three groups and the type XTBL
    // stands twice in the type map.
    if (groups.empty() || groups.back().type != t) groups.push_back({t, {}});
    groups.back().members.push_back(i);
  }
  return Build(resources, groups, layout, 10);
}
