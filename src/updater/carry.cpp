#include "updater/carry.h"

#include <cstdio>
#include <cstring>

#include "config/records.h"
#include "platform/memory.h"
#include "reslib/format.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"
#include "updater/kvt_updt.h"

namespace {

using Conversion = void (*)();

struct CarryItem {
  const char* type;
  int16_t id;
  Conversion conversion;
};

constexpr CarryItem kCarryList[] = {
    {"CARD", 1, nullptr},
    {"DCFG", kIfRb6, ConvertRb6Config},
    {"DCFG", kIfRbx, ConvertRbxConfig},
    {"DCFG", kIfLmq, ConvertLmqConfig},
    {"CCIO", 20, nullptr},
    {"CCIO", 261, nullptr},
    {"XSET", 0, nullptr},
};

constexpr char kMallocFailed[] = "Can't malloc space for ConfigInfo resource.";

// Adds block (from the memory service) as a resource of the current library and hands it to
// the library, which then releases it. When the resource could not be added, the block is
// released here. Returns AddRes's result.
int16_t AddOwnedRes(const char* type, int16_t id, const char* name, uint8_t* block, uint16_t size) {
  const int16_t result = AddRes(type, id, name, block, size);
  // The entry is found by its block, since id -1 makes AddRes choose the id.
  bool added = false;
  (void)IterateRes(CurResFile(), type, [&](const ResEntry& entry, ResFile&) -> int16_t {
    if (entry.data != block) return 1;
    added = true;
    id = entry.id;
    return 0;
  });
  if (added) {
    // Added (perhaps without its name): the library owns the block from now on. AttachRes
    // cannot fail on a resource that was just found.
    (void)AttachRes(type, id, block, size);
  } else {
    MemFree(block);
  }
  return result;
}

uint8_t* NewConfigInfo() {
  auto* record = static_cast<uint8_t*>(MemAlloc(kConfigTemplateSize));
  if (record == nullptr) {
    std::printf("%s\n", kMallocFailed);
    return nullptr;
  }
  MakeConfigInfoTemplate(record);
  return record;
}

uint16_t ResourceSize(const char* type, int16_t id) {
  ResEntry entry;
  return GetResInfo(type, id, &entry) == 0 ? entry.size : 0;
}

// Reports what adding a converted DCFG record returned. A record the old library holds already
// wins over the converted one: that clash is expected and not reported, only the verbose trace
// says that the stored record was kept.
void ReportConvertedAdd(int16_t id, int16_t added) {
  if (added == 0) return;
  if (added == ID_IN_USE) {
    if (gUpdt.verbose) std::printf("Keeping stored resource DCFG:%d\n", id);
    return;
  }
  ReportResCode("DCFG", id, added);
}

void RenumberXtbl(const ResEntry& entry, uint16_t delta) {
  if (!gUpdt.oldStyle) return;
  // SetResInfo changes the first resource with the id. Ids may repeat in a file: when that is
  // another resource (one that could not move), it would take this one's size, name and data
  // block, which this one still holds, so this one keeps its id instead.
  ResEntry addressed;
  if (GetResInfo("XTBL", entry.id, &addressed) != 0 || addressed.dataOffset != entry.dataOffset ||
      addressed.size != entry.size || addressed.nameOffset != entry.nameOffset ||
      (entry.data != nullptr && addressed.data != entry.data))
    return;
  ResEntry renumbered = entry;
  renumbered.id = static_cast<int16_t>(static_cast<uint16_t>(entry.id) + delta);
  // A target id in use leaves the resource under its old id.
  (void)SetResInfo("XTBL", entry.id, &renumbered);
}

}  // namespace

void MakeConfigInfoTemplate(uint8_t* record) {
  std::memset(record, 0, kConfigTemplateSize);
  (void)WriteU16At(record, kConfigTemplateSize, kRb6DriveType, kDefaultDriveType);
  WriteDefaultDriveEntry(record + kRb6DriveEntry);
}

void ConvertRb6Config() {
  const uint8_t* image = LoadResTraced("DRVR", kIfRb6);
  ResEntry info;
  if (GetResInfo("DRVR", kIfRb6, &info) != 0) return;
  size_t table = 0;
  Rb6Settings settings;
  if (image == nullptr || !FindRb6Table(image, info.size, &table) ||
      !ReadRb6Table(image, info.size, table, &settings)) {
    UnloadRes("DRVR", kIfRb6);
    return;
  }
  uint8_t* record = NewConfigInfo();
  if (record == nullptr) {
    UnloadRes("DRVR", kIfRb6);
    return;
  }
  (void)WriteU16At(record, kRb6ConfigSize, kRb6IoAddress, settings.ioAddress);
  (void)WriteU16At(record, kRb6ConfigSize, kRb6StartStop, settings.startStop);
  (void)WriteU16At(record, kRb6ConfigSize, kRb6Irq, settings.irq);
  (void)WriteU16At(record, kRb6ConfigSize, kRb6DriveAddress, settings.driveAddress);
  UnloadRes("DRVR", kIfRb6);
  const int16_t added =
      AddOwnedRes("DCFG", kIfRb6, FindInterface(kIfRb6)->createdName, record, kRb6ConfigSize);
  ReportConvertedAdd(kIfRb6, added);
}

void ConvertRbxConfig() {
  const uint8_t* table = LoadResTraced("DTBL", kDtblResId);
  const uint8_t* image = LoadResTraced("DRVR", kIfRbx);
  auto releaseBoth = [] {
    UnloadRes("DTBL", kDtblResId);
    UnloadRes("DRVR", kIfRbx);
  };
  if (table == nullptr) {
    UnloadRes("DRVR", kIfRbx);
    return;
  }
  ResEntry info;
  if (GetResInfo("DRVR", kIfRbx, &info) != 0 || image == nullptr) {
    releaseBoth();
    return;
  }
  size_t patch = 0;
  uint16_t ioAddress = 0;
  uint16_t driveType = 0;
  if (!FindRbxPatchArea(image, info.size, &patch) ||
      !ReadRbxPatchArea(image, info.size, patch, &ioAddress, &driveType)) {
    releaseBoth();
    return;
  }
  uint8_t* record = NewConfigInfo();
  if (record == nullptr) {
    releaseBoth();
    return;
  }
  (void)WriteU16At(record, kRbxConfigInfoSize, kRbxIoAddress, ioAddress);
  for (size_t w = 0; w < kRbxReservedWords; ++w) {
    (void)WriteU16At(record, kRbxConfigInfoSize, kRbxReserved + 2 * w, 0);
  }
  (void)WriteU16At(record, kRbxConfigInfoSize, kRbxDriveType, driveType);
  // Only as much of the entry as the table holds; the rest stays zero.
  (void)CopyDriveEntry(table, ResourceSize("DTBL", kDtblResId), driveType, record + kRbxDriveEntry);
  UnloadRes("DRVR", kIfRbx);
  const int16_t added =
      AddOwnedRes("DCFG", kIfRbx, FindInterface(kIfRbx)->createdName, record, kRbxConfigInfoSize);
  ReportConvertedAdd(kIfRbx, added);
  releaseBoth();
}

void ConvertLmqConfig() {
  if (LoadResTraced("STAK", 1) == nullptr) return;
  const uint16_t size = ResourceSize("STAK", 1);
  uint8_t* block = DetachRes("STAK", 1);
  if (block == nullptr) return;
  uint8_t* record = block;
  if (size < kLmqConfigSize) {
    // A short table is carried in a full-sized record whose missing bytes are zero.
    record = static_cast<uint8_t*>(MemAlloc(kLmqConfigSize));
    if (record != nullptr) {
      std::memset(record, 0, kLmqConfigSize);
      std::memcpy(record, block, size);
    }
    MemFree(block);
    if (record == nullptr) return;
  }
  (void)AddOwnedRes("DCFG", kIfLmq, FindInterface(kIfLmq)->createdName, record,
                    static_cast<uint16_t>(kLmqConfigSize));
}

void PrepareOldLibrary(int16_t oldHandle) {
  (void)SetResFile(oldHandle);
  for (const CarryItem& item : kCarryList) {
    (void)LoadResTraced(item.type, item.id);
    if (item.conversion != nullptr) item.conversion();
  }
  (void)IterateRes(oldHandle, "DCFG", [](const ResEntry& entry, ResFile&) -> int16_t {
    if ((entry.attributes & kResLoaded) == 0) (void)LoadResTraced("DCFG", entry.id);
    return 1;
  });
  // Two passes, so that no renumbered id meets an id that has not moved yet. Every XTBL
  // resource is renumbered in both passes, including those that were loaded already.
  (void)IterateRes(oldHandle, "XTBL", [](const ResEntry& entry, ResFile&) -> int16_t {
    if ((entry.attributes & kResLoaded) == 0) (void)LoadResTraced("XTBL", entry.id);
    RenumberXtbl(entry, kXtblFirstDelta);
    return 1;
  });
  (void)IterateRes(oldHandle, "XTBL", [](const ResEntry& entry, ResFile&) -> int16_t {
    RenumberXtbl(entry, kXtblSecondDelta);
    return 1;
  });
}

void CarryResources(int16_t newHandle, int16_t oldHandle) {
  (void)SetResFile(newHandle);
  (void)IterateTypes(oldHandle, [&](const TypeEntry& typeEntry, ResFile&) -> int16_t {
    char type[kMaxTypeLength + 1] = {};
    std::strncpy(type, TypeToStr(typeEntry.type), kMaxTypeLength);
    (void)IterateRes(oldHandle, type, [&](const ResEntry& entry, ResFile&) -> int16_t {
      if ((entry.attributes & kResLoaded) == 0) return 1;
      char name[kMaxNameLength + 2] = {};
      bool named = false;
      (void)SetResFile(oldHandle);
      ResEntry info;
      if (GetResInfo(type, entry.id, &info) == 0 && info.name != nullptr) {
        std::strncpy(name, info.name, kMaxNameLength);
        named = name[0] != '\0';
      }
      uint8_t* data = DetachRes(type, entry.id);
      (void)SetResFile(newHandle);
      if (data == nullptr) return 1;
      const int16_t attached = AttachRes(type, entry.id, data, entry.size);
      if (attached == RES_NOT_FOUND) {
        (void)AddOwnedRes(type, entry.id, named ? name : nullptr, data, entry.size);
      } else if (attached != 0) {
        // Not carried (for example a type the new library does not have).
        MemFree(data);
      }
      return 1;
    });
    return 1;
  });
}

int UpdateSecondPhase(int16_t oldHandle) {
  PrepareOldLibrary(oldHandle);
  const int16_t newHandle = LoadResFile(gUpdt.newPath.c_str());
  if (newHandle <= 0) {
    ReportResCode(gUpdt.newPath.c_str(), 1, newHandle);
    ReportNotRegularFile(gUpdt.newPath.c_str(), newHandle);
    (void)CloseResFile(oldHandle);
    return 1;
  }
  CarryResources(newHandle, oldHandle);
  const int16_t saved = SaveResFile(newHandle);
  if (saved == 0) {
    (void)CloseResFile(newHandle);
    (void)CloseResFile(oldHandle);
    return 0;
  }
  ReportSaveFailure(gUpdt.newPath.c_str(), 1, saved);
  (void)CloseResFile(oldHandle);
  (void)CloseResFile(newHandle);
  return 1;
}
