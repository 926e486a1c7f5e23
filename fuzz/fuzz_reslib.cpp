// Feeds arbitrary bytes to the resource library as a library file. Opening, walking every
// type and resource the library holds (counting, reading the entry, loading the data), adding
// and changing a resource and saving must never crash or read out of bounds; a library that
// was saved must open again and hold exactly what it held before the save.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "reslib/ldrfile.h"
#include "reslib/saveresf.h"

namespace {

// What one resource holds, as seen through the library.
struct Seen {
  uint32_t type = 0;
  int16_t id = 0;
  uint16_t size = 0;
  bool named = false;
  std::string name;
  bool loaded = false;  // false when the data could not be loaded (data stays empty)
  fuzz::Bytes data;

  bool operator==(const Seen&) const = default;
};

// Walks the library by iteration and reads every entry and its data. The walk is the same
// before and after a save, so that what it sees can be compared.
std::vector<Seen> Walk(int16_t handle) {
  std::vector<Seen> seen;
  if (CountTypes(handle) < 0) std::abort();  // an open library's handle is known
  (void)IterateTypes(handle, [&](const TypeEntry& type, ResFile& lib) {
    char name[5];
    std::snprintf(name, sizeof name, "%s", TypeToStr(type.type));
    (void)CountRes(lib.header.handle, name);
    (void)IterateRes(lib.header.handle, name, [&](const ResEntry& e, ResFile&) {
      Seen s;
      s.type = type.type;
      s.id = e.id;
      s.size = e.size;
      s.named = e.name != nullptr;
      if (s.named) s.name = e.name;
      // GetResInfo and LoadRes find the first entry with the id; ids may repeat in a file.
      ResEntry info;
      uint16_t bytes = GetResInfo(name, e.id, &info) == 0 ? info.size : e.size;
      // A caller's buffer of exactly the resource's size, then the library's own copy.
      std::vector<uint8_t> buffer(bytes == 0 ? 1 : bytes);
      (void)LoadRes(name, e.id, buffer.data());
      if (const uint8_t* loaded = LoadRes(name, e.id, nullptr); loaded != nullptr) {
        s.loaded = true;
        s.data.assign(loaded, loaded + bytes);
      }
      seen.push_back(std::move(s));
      return int16_t{1};
    });
    return int16_t{1};
  });
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchFile("lib.rlb");
  fuzz::Bytes bytes(data, data + size);
  if (!fuzz::TakeAsIs(data, size)) fuzz::FixLibrary(bytes);
  if (!fuzz::WriteFile(path, bytes)) return 0;

  int16_t handle = LoadResFile(path.c_str());
  if (handle > 0) {
    (void)Walk(handle);
    static uint8_t added[3] = {1, 2, 3};
    const uint8_t changed[5] = {4, 5, 6, 7, 8};
    (void)AddRes("XTBL", -1, "fuzz", added, sizeof added);
    (void)ChangeResData("XTBL", 0, changed, sizeof changed);
    std::vector<Seen> before = Walk(handle);
    if (SaveResFile(handle) == 0) {
      (void)CloseResFile(handle);
      handle = LoadResFile(path.c_str());
      if (handle <= 0) std::abort();             // a library the library saved must open again
      if (Walk(handle) != before) std::abort();  // and hold what it held
    }
    (void)CloseResFile(handle);
  }
  ResLibReset();
  return 0;
}
