// What the fuzz targets share: a private scratch folder for the files they hand to the code
// under test, and the shaping of arbitrary bytes into resource library files that get past
// the header and checksum checks, so that the fuzzer spends its time in the maps, names and
// data instead of at the front door.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// A folder of this run's own, in memory where the host has a RAM file system (saves flush to
// disk), removed with the files named by Scratch when the run ends.
struct ScratchState {
  std::string dir;
  std::vector<std::string> files;
};
inline ScratchState& Scratch() {
  static ScratchState s;
  return s;
}
inline void RemoveScratch() {
  for (const std::string& f : Scratch().files) std::remove(f.c_str());
  ::rmdir(Scratch().dir.c_str());
}
// The path of a file called name in the scratch folder.
inline std::string ScratchFile(const char* name) {
  ScratchState& s = Scratch();
  if (s.dir.empty()) {
    std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = base + "/kvt-fuzz-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    s.dir = templ;
    std::atexit(RemoveScratch);
  }
  std::string path = s.dir + "/" + name;
  if (std::find(s.files.begin(), s.files.end(), path) == s.files.end()) {
    s.files.push_back(path);
    // A save writes its temporary file beside the library.
    s.files.push_back(path.substr(0, path.rfind('.')) + ".&'!");
  }
  return path;
}

inline bool WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
inline Bytes ReadFile(const std::string& path) {
  Bytes bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  uint8_t buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

// Little-endian fields of the input; bytes beyond its end read as zero.
inline uint16_t Get16(const Bytes& b, size_t at) {
  return at + 1 < b.size() ? static_cast<uint16_t>(b[at] | b[at + 1] << 8) : 0;
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(Get16(b, at)) | static_cast<uint32_t>(Get16(b, at + 2)) << 16;
}
inline void Put16(Bytes& b, size_t at, uint16_t v) {
  if (at + 1 >= b.size()) return;
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The sum of the little-endian words of b[at, at + n), as far as the input reaches.
inline uint16_t Sum(const Bytes& b, size_t at, size_t n) {
  uint16_t s = 0;
  for (size_t i = 0; i + 1 < n && at + i + 1 < b.size(); i += 2)
    s = static_cast<uint16_t>(s + Get16(b, at + i));
  return s;
}

constexpr size_t kHeader = 128;
constexpr size_t kTypeEntry = 16;
constexpr size_t kResEntry = 20;

// A signature and a right header check word; the rest of the header as the input has it.
inline void FixHeader(Bytes& b) {
  if (b.size() < kHeader) b.resize(kHeader, 0);
  std::copy_n("<ReSoUrCe FiLe>", 16, b.begin());
  Put16(b, 126, 0);
  Put16(b, 126, static_cast<uint16_t>(-Sum(b, 0, kHeader)));
}

// As FixHeader, and also right checksums of the type map and of every resource map, with the
// counts kept small enough for the fuzzer to fill the maps.
inline void FixLibrary(Bytes& b) {
  if (b.size() < kHeader) b.resize(kHeader, 0);
  uint16_t types = Get16(b, 98) % 16;
  Put16(b, 98, types);
  uint32_t typeMap = Get32(b, 90);
  for (uint16_t t = 0; t < types; ++t) {
    size_t te = typeMap + t * kTypeEntry;
    if (te + kTypeEntry > b.size()) break;
    uint32_t map = Get32(b, te + 4);
    uint16_t count = Get16(b, te + 12) % 32;
    Put16(b, te + 12, count);
    Put16(b, te + 14, Sum(b, map, count * kResEntry));
  }
  Put16(b, 124, Sum(b, typeMap, types * kTypeEntry));
  FixHeader(b);
}

// The input's last byte tells whether it is to be taken as it is (0xFF) or shaped first, so
// that the checks themselves are fuzzed too.
inline bool TakeAsIs(const uint8_t* data, size_t size) {
  return size > 0 && data[size - 1] == 0xFF;
}

// A type and id that the input's maps hold, whether or not the checksums agree.
struct RawRes {
  char type[5] = {};
  int16_t id = 0;
};
// Every resource the type map and resource maps of a library file name, as far as they lie
// inside the file, up to limit of them.
inline std::vector<RawRes> RawResources(const Bytes& b, size_t limit) {
  std::vector<RawRes> out;
  if (b.size() < kHeader) return out;
  uint16_t types = Get16(b, 98);
  uint64_t typeMap = Get32(b, 90);
  for (uint32_t t = 0; t < types && out.size() < limit; ++t) {
    uint64_t te = typeMap + uint64_t{t} * kTypeEntry;
    if (te + kTypeEntry > b.size()) break;
    RawRes r;
    std::copy_n(&b[te], 4, r.type);
    uint64_t map = Get32(b, te + 4);
    uint16_t count = Get16(b, te + 12);
    for (uint32_t i = 0; i < count && out.size() < limit; ++i) {
      uint64_t re = map + uint64_t{i} * kResEntry;
      if (re + kResEntry > b.size()) break;
      r.id = static_cast<int16_t>(Get16(b, re));
      out.push_back(r);
    }
  }
  return out;
}

// Whether file has exactly the layout a save writes: a right header with no memory flags set,
// the data of every resource from offset 128 on in type-map and map order, back to back, then
// the resource maps in type-map order, the type map and the name list, up to the end of the
// file, with right checksums.
inline bool SavedLayout(const Bytes& b) {
  if (b.size() < kHeader || !std::equal(b.begin(), b.begin() + 16, "<ReSoUrCe FiLe>") ||
      Sum(b, 0, kHeader) != 0 || Get16(b, 18) != 0)
    return false;
  const uint16_t types = Get16(b, 98);
  if (types == 0) return b.size() == kHeader;
  uint64_t at = kHeader;  // where the next block must begin
  uint64_t typeMap = Get32(b, 90);
  uint64_t firstMap = Get32(b, 100);
  if (typeMap + uint64_t{types} * kTypeEntry > b.size()) return false;
  // The data, type by type.
  for (uint16_t t = 0; t < types; ++t) {
    uint64_t te = typeMap + uint64_t{t} * kTypeEntry;
    uint64_t map = Get32(b, te + 4);
    uint16_t count = Get16(b, te + 12);
    if (map + uint64_t{count} * kResEntry > b.size()) return false;
    for (uint16_t r = 0; r < count; ++r) {
      uint64_t re = map + uint64_t{r} * kResEntry;
      if (Get32(b, re + 6) != at) return false;
      at += Get16(b, re + 4);
    }
  }
  if (firstMap != at) return false;
  // The maps, the type map, the name list.
  for (uint16_t t = 0; t < types; ++t) {
    uint64_t te = typeMap + uint64_t{t} * kTypeEntry;
    uint16_t count = Get16(b, te + 12);
    if (Get32(b, te + 4) != at || Sum(b, at, count * size_t{kResEntry}) != Get16(b, te + 14))
      return false;
    at += uint64_t{count} * kResEntry;
  }
  if (typeMap != at || Sum(b, typeMap, types * size_t{kTypeEntry}) != Get16(b, 124)) return false;
  at += uint64_t{types} * kTypeEntry;
  const uint16_t names = Get16(b, 114);
  if (names != 0) {
    if (Get32(b, 106) != at) return false;
    at += names;
  }
  return at == b.size();
}

}  // namespace fuzz
