// Feeds arbitrary bytes to the resource library as a library file. Checking that it opens
// (which must give the open's answer), opening, walking every type and resource the library
// holds (counting, reading the entry, loading the data), the changes a short script in the
// input asks for (adding, deleting, renumbering, renaming, replacing, unloading, detaching and
// attaching resources), a renumbering of a whole type and saving must never crash or read out
// of bounds; a library that was saved must have the layout of a save, open again and hold
// exactly what it held before the save. After every step the library's type index and lookup
// orders must hold what they promise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/memory.h"
#include "reslib/ldrfile.h"
#include "reslib/lookup.h"
#include "reslib/rescodes.h"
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

// Stops the run when the library's lookup structures are not what they promise.
void CheckLookup(int16_t handle) {
  if (const char* fault = LookupFault(handle)) {
    std::fprintf(stderr, "lookup: %s\n", fault);
    std::abort();
  }
}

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

// The resources of the library in walk order, by type text and id.
std::vector<std::pair<std::string, int16_t>> Resources(int16_t handle) {
  std::vector<std::pair<std::string, int16_t>> out;
  (void)IterateTypes(handle, [&](const TypeEntry& type, ResFile& lib) {
    std::string name = TypeToStr(type.type);
    (void)IterateRes(lib.header.handle, name.c_str(), [&](const ResEntry& e, ResFile&) {
      out.emplace_back(name, e.id);
      return int16_t{1};
    });
    return int16_t{1};
  });
  return out;
}

// Blocks handed to AddRes and SetResInfo stay the caller's until the library is closed.
struct CallerBlocks {
  std::vector<fuzz::Bytes> blocks;
  uint8_t* New(size_t size, uint8_t fill) {
    blocks.emplace_back(size == 0 ? 1 : size, fill);
    return blocks.back().data();
  }
};

// Changes the library as the script says. The script is the header's memory-only path field,
// which the library ignores on disk: pairs of an operation and an argument, up to the first
// operation 0.
void RunScript(int16_t handle, const fuzz::Bytes& file, CallerBlocks& blocks) {
  constexpr size_t kScript = 22;
  constexpr size_t kScriptEnd = 86;
  for (size_t at = kScript; at + 1 < kScriptEnd && at + 1 < file.size(); at += 2) {
    const uint8_t op = file[at] % 12;
    const uint8_t arg = file[at + 1];
    if (op == 0) break;
    const auto all = Resources(handle);
    if (all.empty() && op != 10) continue;
    const std::string type = all.empty() ? std::string() : all[arg % all.size()].first;
    const int16_t id = all.empty() ? 0 : all[arg % all.size()].second;
    ResEntry info;
    switch (op) {
      case 1:
        (void)DelRes(type.c_str(), id);
        break;
      case 2: {
        fuzz::Bytes bytes(arg * 3u, arg);
        (void)ChangeResData(type.c_str(), id, bytes.data(), static_cast<uint16_t>(bytes.size()));
        break;
      }
      case 3:  // a new id
        if (GetResInfo(type.c_str(), id, &info) == 0) {
          info.id = static_cast<int16_t>(id + (arg & 0x0F) - 8);
          (void)SetResInfo(type.c_str(), id, &info);
        }
        break;
      case 4: {  // a new name, up to 70 characters
        if (GetResInfo(type.c_str(), id, &info) == 0) {
          std::string name(arg % 71, static_cast<char>('a' + arg % 26));
          info.name = name.c_str();
          (void)SetResInfo(type.c_str(), id, &info);
        }
        break;
      }
      case 5:  // a caller's block as the data
        if (GetResInfo(type.c_str(), id, &info) == 0) {
          info.size = arg;
          info.data = blocks.New(arg, 0x5A);
          (void)SetResInfo(type.c_str(), id, &info);
        }
        break;
      case 6:
        (void)SetResPreload(type.c_str(), id, arg & 1);
        break;
      case 7:
        UnloadRes(type.c_str(), id);
        break;
      case 8:  // the data handed out and, when it was the library's, back again
        if (GetResInfo(type.c_str(), id, &info) == 0 && (info.attributes & 0x0011) == 0x0011) {
          uint8_t* data = DetachRes(type.c_str(), id);
          if (data != nullptr && (arg & 1)) {
            (void)AttachRes(type.c_str(), id, data, info.size);
          } else {
            MemFree(data);
          }
        }
        break;
      case 9:
        (void)MarkResChanged(type.c_str(), id);
        break;
      case 10: {  // a resource of a new or an existing type
        const char* types[] = {"XTBL", "Fz", "DCFG", type.c_str()};
        (void)AddRes(types[arg % 4], (arg & 4) ? -1 : static_cast<int16_t>(arg), "added",
                     blocks.New(arg % 7, 0xA5), static_cast<uint16_t>(arg % 7));
        break;
      }
      case 11: {  // a copy of the data in a new block of the library's
        std::vector<uint8_t> copy;
        if (const uint8_t* d = LoadRes(type.c_str(), id, nullptr);
            d != nullptr && GetResInfo(type.c_str(), id, &info) == 0) {
          copy.assign(d, d + info.size);
          (void)ChangeResData(type.c_str(), id, copy.data(), static_cast<uint16_t>(copy.size()));
        }
        break;
      }
    }
    CheckLookup(handle);
  }
}

// Renumbers the XTBL resources by one step (from the header's reserved byte, which the library
// ignores) with ShiftResIds and checks the ids against the same pass worked out one resource
// after the other: each moves unless another has its new id at that moment. Repeated ids are
// refused with nothing changed.
void CheckShift(int16_t handle, uint8_t step) {
  int16_t walked = 0;
  const auto ids = [handle, &walked] {
    std::vector<int16_t> out;
    walked = IterateRes(handle, "XTBL", [&](const ResEntry& e, ResFile&) {
      out.push_back(e.id);
      return int16_t{1};
    });
    return out;
  };
  const uint16_t delta = (step & 0x80) != 0 ? static_cast<uint16_t>(0x4000 + (step & 0x7F)) : step;
  std::vector<int16_t> expected = ids();
  bool repeated = false;
  for (size_t r = 0; r < expected.size(); ++r) {
    for (size_t s = 0; s < r; ++s) repeated = repeated || expected[s] == expected[r];
  }
  const int16_t rc = ShiftResIds(handle, "XTBL", delta);
  if (rc != (walked != 0 ? walked : repeated ? ID_IN_USE : 0)) std::abort();
  for (size_t r = 0; !repeated && r < expected.size(); ++r) {
    const auto id = static_cast<int16_t>(static_cast<uint16_t>(expected[r]) + delta);
    bool used = false;
    for (size_t s = 0; s < expected.size(); ++s) used = used || (s != r && expected[s] == id);
    if (!used) expected[r] = id;
  }
  if (ids() != expected) std::abort();
  CheckLookup(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchFile("lib.rlb");
  fuzz::Bytes bytes(data, data + size);
  if (!fuzz::TakeAsIs(data, size)) fuzz::FixLibrary(bytes);
  if (!fuzz::WriteFile(path, bytes)) return 0;

  // Whether the library opens is answered alike by the open and by the check that keeps nothing.
  const int16_t checked = CheckResFile(path.c_str());
  int16_t handle = LoadResFile(path.c_str());
  if (checked != (handle > 0 ? 0 : handle)) std::abort();
  if (handle > 0) {
    CallerBlocks blocks;
    (void)Walk(handle);
    CheckLookup(handle);
    const uint8_t changed[5] = {4, 5, 6, 7, 8};
    (void)AddRes("XTBL", -1, "fuzz", blocks.New(3, 1), 3);
    CheckLookup(handle);
    (void)ChangeResData("XTBL", 0, changed, sizeof changed);
    CheckLookup(handle);
    RunScript(handle, bytes, blocks);
    CheckShift(handle, bytes.size() > 87 ? bytes[87] : 0);
    std::vector<Seen> before = Walk(handle);
    CheckLookup(handle);
    if (SaveResFile(handle) == 0) {
      CheckLookup(handle);
      const fuzz::Bytes saved = fuzz::ReadFile(path);
      if (!fuzz::SavedLayout(saved)) std::abort();  // written as a save writes
      if (fuzz::Get16(saved, 16) != fuzz::Get16(bytes, 16)) std::abort();  // format word kept
      (void)CloseResFile(handle);
      handle = LoadResFile(path.c_str());
      if (handle <= 0) std::abort();             // a library the library saved must open again
      if (Walk(handle) != before) std::abort();  // and hold what it held
    }
    (void)CloseResFile(handle);
  }
  ResetResLib();
  return 0;
}
