// Feeds arbitrary bytes to the resource library as a library file: opening, reading every
// resource by both access paths, changing one and saving must never crash or read out of
// bounds, and a library that opened must open again after its save.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "reslib/ldrfile.h"
#include "reslib/restrctd.h"
#include "reslib/saveresf.h"

namespace {

std::string workDir;
std::string workFile;

void RemoveWorkFiles() {
  std::remove(workFile.c_str());
  ::rmdir(workDir.c_str());
}

// A private file for the library under test, removed when the run ends.
const std::string& WorkFile() {
  if (workFile.empty()) {
    char dir[] = "/tmp/kvt-fuzz-XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    workDir = dir;
    workFile = workDir + "/lib.rlb";
    std::atexit(RemoveWorkFiles);
  }
  return workFile;
}

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return at + 1 < b.size() ? static_cast<uint16_t>(b[at] | b[at + 1] << 8) : 0;
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(Get16(b, at)) | static_cast<uint32_t>(Get16(b, at + 2)) << 16;
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
uint16_t Sum(const std::vector<uint8_t>& b, size_t at, size_t n) {
  uint16_t s = 0;
  for (size_t i = 0; i + 1 < n && at + i + 1 < b.size(); i += 2)
    s = static_cast<uint16_t>(s + Get16(b, at + i));
  return s;
}

// Most inputs get a valid signature and right checksums, so that the fuzzer reaches the maps,
// names and data instead of stopping at the header.
void FixUp(std::vector<uint8_t>& b) {
  if (b.size() < 128) b.resize(128, 0);
  std::copy_n("<ReSoUrCe FiLe>", 16, b.begin());
  uint16_t types = Get16(b, 98) % 8;
  Put16(b, 98, types);
  uint32_t typeMap = Get32(b, 90);
  for (uint16_t t = 0; t < types; ++t) {
    size_t te = typeMap + t * 16u;
    if (te + 16 > b.size()) break;
    uint32_t map = Get32(b, te + 4);
    uint16_t count = Get16(b, te + 12) % 16;
    Put16(b, te + 12, count);
    Put16(b, te + 14, Sum(b, map, count * 20u));
  }
  Put16(b, 124, Sum(b, typeMap, types * 16u));
  Put16(b, 126, 0);
  Put16(b, 126, static_cast<uint16_t>(-Sum(b, 0, 128)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = WorkFile();
  std::vector<uint8_t> bytes(data, data + size);
  if (size == 0 || data[size - 1] != 0xFF) FixUp(bytes);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  ResFileHeader header;
  if (RestrictedOpenResFile(path.c_str(), &header) == 1) {
    static uint8_t buffer[65536];
    ResEntry entry;
    for (const char* type : {"CARD", "DRVR", "DCFG"}) {
      for (int16_t id = 0; id < 4; ++id) {
        if (RestrictedGetResInfo(type, id, &entry) == 0) (void)RestrictedLoadRes(type, id, buffer);
      }
    }
    RestrictedCloseResFile();
  }

  int16_t handle = LoadResFile(path.c_str());
  if (handle > 0) {
    (void)IterateTypes(handle, [](const TypeEntry& type, ResFile& lib) {
      const char* text = TypeToStr(type.type);
      char name[5];
      std::snprintf(name, sizeof name, "%s", text);
      (void)IterateRes(lib.header.handle, name, [&](const ResEntry& e, ResFile&) {
        (void)LoadRes(name, e.id, nullptr);
        ResEntry info;
        (void)GetResInfo(name, e.id, &info);
        return int16_t{1};
      });
      return int16_t{1};
    });
    const uint8_t bytes[3] = {1, 2, 3};
    (void)AddRes("XTBL", -1, "fuzz", nullptr, 0);
    (void)ChangeResData("XTBL", 0, bytes, sizeof bytes);
    if (SaveResFile(handle) == 0) {
      CloseResFile(handle);
      handle = LoadResFile(path.c_str());
      if (handle <= 0) std::abort();  // a library the library saved must open again
    }
    CloseResFile(handle);
  }
  ResLibReset();
  return 0;
}
