#include "updater/carry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "config/records.h"
#include "platform/memory.h"
#include "reslib/format.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"
#include "reslib/scoped.h"
#include "updater/kvt_updt.h"

namespace {

using Conversion = CarryFailure (*)();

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

CarryFailure Failure(const char* procedure, int place, int16_t code, const char* type, int16_t id,
                     const char* text = nullptr) {
  CarryFailure failure;
  failure.procedure = procedure;
  failure.place = place;
  failure.code = code;
  // At most four characters; the record's last byte stays the terminator.
  for (size_t i = 0; i < kMaxTypeLength && type[i] != '\0'; ++i) failure.type[i] = type[i];
  failure.id = id;
  failure.text = text;
  return failure;
}

// Loads a resource with the traced load. A resource that is not there (its type or its id
// missing) is no failure: *data is then null and the result 0. Any other failure to load is
// returned as its code.
int16_t LoadForCarry(const char* type, int16_t id, uint8_t** data) {
  *data = LoadResTraced(type, id);
  if (*data != nullptr) return 0;
  const int16_t code = ResError();
  return code == RES_NOT_FOUND || code == TYPE_NOT_FOUND ? 0 : code;
}

// Adds block (from the memory service) as a resource of the current library and hands it to
// the library, which then releases it. When the resource could not be added, the block is
// released here. Returns AddRes's result (NO_MEMORY also when the resource was added without
// its name).
int16_t AddOwnedRes(const char* type, int16_t id, const char* name, uint8_t* block, uint16_t size) {
  const int16_t result = AddRes(type, id, name, block, size);
  // Whether it was added shows in the entry that holds the block: the one of the id given (an
  // id in use adds nothing), or, where AddRes chose the id (-1), the one a walk finds. Any
  // code of the lookup or the walk (no current library, no such type) means that the resource
  // was not added.
  bool added = false;
  if (id != -1) {
    ResEntry entry;
    added = GetResInfo(type, id, &entry) == 0 && entry.data == block;
  } else {
    (void)IterateRes(CurResFile(), type, [&](const ResEntry& entry, ResFile&) -> int16_t {
      if (entry.data != block) return 1;
      added = true;
      id = entry.id;
      return 0;
    });
  }
  if (added) {
    // Added (perhaps without its name): the library owns the block from now on. AttachRes
    // cannot fail on a resource that was just found.
    (void)AttachRes(type, id, block, size);
  } else {
    MemFree(block);
  }
  return result;
}

// IterateRes over a type that the old library may lack: a library without the type has none
// to walk (TYPE_NOT_FOUND is passed over). Any other code (BAD_RES_REF: no library has the
// handle) is returned.
int16_t IterateIfAny(int16_t handle, const char* type, const ResCallback& callback) {
  const int16_t code = IterateRes(handle, type, callback);
  return code == TYPE_NOT_FOUND ? 0 : code;
}

static_assert(kConfigTemplateSize >= kRb6ConfigSize && kConfigTemplateSize >= kRbxConfigInfoSize,
              "a converted record fits the template");

// The record's fields at offsets checked when this is compiled.
template <size_t Size>
FixedRecord<Size> FieldsOf(uint8_t* record) {
  return FixedRecord(std::span<uint8_t, Size>(record, Size));
}

// A new ConfigInfo record from the template; null when no memory is available.
uint8_t* NewConfigInfo() {
  auto* record = static_cast<uint8_t*>(MemAlloc(kConfigTemplateSize));
  if (record != nullptr) MakeConfigInfoTemplate(record);
  return record;
}

uint16_t ResourceSize(const char* type, int16_t id) {
  ResEntry entry;
  return GetResInfo(type, id, &entry) == 0 ? entry.size : 0;
}

// What adding a converted DCFG record returned. A record the old library holds already wins
// over the converted one: that clash is expected and no failure, only the verbose trace says
// that the stored record was kept.
CarryFailure ConvertedAdd(const char* procedure, int place, int16_t id, int16_t added) {
  if (added == 0) return {};
  if (added == ID_IN_USE) {
    if (g_updt.verbose) std::printf("Keeping stored resource DCFG:%d\n", id);
    return {};
  }
  return Failure(procedure, place, added, "DCFG", id);
}

// Whether no two of the ids differ. Ids in map order, as a saved library usually holds them,
// need no sort to show it.
bool Distinct(std::vector<int16_t> ids) {
  if (std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end()) return true;
  std::sort(ids.begin(), ids.end());
  return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// The type codes of the library's type map, sorted: a code that is there more than once is
// there as often.
std::vector<uint32_t> TypeCodes(int16_t handle) {
  std::vector<uint32_t> codes;
  (void)IterateTypes(handle, [&](const TypeEntry& type, ResFile&) -> int16_t {
    codes.push_back(type.type);
    return 1;
  });
  std::sort(codes.begin(), codes.end());
  return codes;
}

// Whether no two of the resources share an id among those of the type that the library's
// calls by type name find and walk. When the type map holds the type once (codes as TypeCodes
// gives them), that is entry, the one the type map holds; otherwise the walk tells.
bool DistinctIds(int16_t handle, const char* type, const TypeEntry* entry,
                 const std::vector<uint32_t>& codes) {
  std::vector<int16_t> ids;
  const auto same = std::equal_range(codes.begin(), codes.end(), StrToType(type));
  if (entry != nullptr && same.second - same.first == 1) {
    ids.reserve(entry->count);
    for (uint16_t r = 0; entry->map != nullptr && r < entry->count; ++r)
      ids.push_back(entry->map[r].id);
  } else {
    // A library without the type (TYPE_NOT_FOUND) has no ids to share.
    (void)IterateRes(handle, type, [&](const ResEntry& walked, ResFile&) -> int16_t {
      ids.push_back(walked.id);
      return 1;
    });
  }
  return Distinct(std::move(ids));
}

// 0, or the code of a renumbering that failed for another reason than a target id in use, for
// tables some of which share an id.
int16_t RenumberXtbl(const ResEntry& entry, uint16_t delta, bool oldStyle) {
  if (!oldStyle) return 0;
  // SetResInfo changes the first resource with the id. Ids repeat here: when that is another
  // resource (one that could not move), it would take this one's size, name and data block,
  // which this one still holds, so this one keeps its id instead.
  ResEntry addressed;
  if (GetResInfo("XTBL", entry.id, &addressed) != 0 || addressed.dataOffset != entry.dataOffset ||
      addressed.size != entry.size || addressed.nameOffset != entry.nameOffset ||
      (entry.data != nullptr && addressed.data != entry.data))
    return 0;
  ResEntry renumbered = entry;
  renumbered.id = static_cast<int16_t>(static_cast<uint16_t>(entry.id) + delta);
  // A target id in use leaves the resource under its old id.
  const int16_t result = SetResInfo("XTBL", entry.id, &renumbered);
  return result == ID_IN_USE ? 0 : result;
}

// Loads the XTBL resources of the old library (the current one) that are not loaded yet in one
// call of the library, which looks at the file once rather than once a table; the traced loads
// of the first renumbering pass then find them loaded. That is the same as loading each in its
// turn only while every table has an id of its own: LoadTypeRes leaves a repeated id's later
// tables alone, and in the first pass such a table may be loaded after an earlier one moved,
// so with repeated ids this does nothing and the pass loads as it goes. With the verbose flag
// set, the trace says what was loaded, in order, as the loads one by one say it.
CarryFailure LoadTables(int16_t oldHandle, const char* procedure, bool distinct) {
  std::vector<int16_t> waiting;  // the ids of the tables not loaded, in map order
  // Without tables (TYPE_NOT_FOUND) there is nothing to load; the passes that follow tell any
  // other code.
  if (!distinct ||
      IterateRes(oldHandle, "XTBL",
                 [&](const ResEntry& entry, ResFile&) -> int16_t {
                   if ((entry.attributes & kResLoaded) == 0) waiting.push_back(entry.id);
                   return 1;
                 }) != 0 ||
      waiting.empty())
    return {};
  uint16_t loaded = 0;
  const int16_t code = LoadTypeRes(oldHandle, "XTBL", &loaded);
  for (uint16_t i = 0; i < loaded && i < waiting.size(); ++i) TraceLoad("XTBL", waiting[i], true);
  if (code == 0) return {};
  const int16_t failed = loaded < waiting.size() ? waiting[loaded] : waiting.back();
  TraceLoad("XTBL", failed, false);
  return Failure(procedure, 3, code, "XTBL", failed);
}

}  // namespace

void MakeConfigInfoTemplate(uint8_t* record) {
  std::memset(record, 0, kConfigTemplateSize);
  const auto fields = FieldsOf<kConfigTemplateSize>(record);
  fields.SetU16<kRb6DriveType>(kDefaultDriveType);
  WriteDefaultDriveEntry(fields.Field<kRb6DriveEntry, kDriveEntrySize>().data());
}

void ReportCarryFailure(const CarryFailure& failure, const char* newPath) {
  if (failure.place == 0) {
    std::printf("Error: CARRY.B>%s\n", failure.procedure);
  } else {
    std::printf("Error: CARRY.B>%s:%d\n", failure.procedure, failure.place);
  }
  if (failure.text != nullptr) {
    std::printf("%s\n", failure.text);
  } else if (!ReportResCode(failure.type, failure.id, failure.code)) {
    std::printf("Unknown resource error:%d.\n", failure.code);
  }
  std::printf("The %s file was not updated.\n", newPath);
}

CarryFailure ConvertRb6Config() {
  constexpr const char* kProcedure = "ConvertRb6Config";
  uint8_t* image = nullptr;
  if (int16_t code = LoadForCarry("DRVR", kIfRb6, &image); code != 0) {
    return Failure(kProcedure, 1, code, "DRVR", kIfRb6);
  }
  const ScopedLoad driver("DRVR", kIfRb6, image);
  ResEntry info;
  if (GetResInfo("DRVR", kIfRb6, &info) != 0) return {};
  size_t table = 0;
  Rb6Settings settings;
  if (image == nullptr || !FindRb6Table(image, info.size, &table) ||
      !ReadRb6Table(image, info.size, table, &settings)) {
    return {};
  }
  uint8_t* record = NewConfigInfo();
  if (record == nullptr) return Failure(kProcedure, 2, NO_MEMORY, "DCFG", kIfRb6, kMallocFailed);
  const auto fields = FieldsOf<kRb6ConfigSize>(record);
  fields.SetU16<kRb6IoAddress>(settings.ioAddress);
  fields.SetU16<kRb6StartStop>(settings.startStop);
  fields.SetU16<kRb6Irq>(settings.irq);
  fields.SetU16<kRb6DriveAddress>(settings.driveAddress);
  const int16_t added =
      AddOwnedRes("DCFG", kIfRb6, FindInterface(kIfRb6)->createdName, record, kRb6ConfigSize);
  return ConvertedAdd(kProcedure, 3, kIfRb6, added);
}

CarryFailure ConvertRbxConfig() {
  constexpr const char* kProcedure = "ConvertRbxConfig";
  uint8_t* table = nullptr;
  if (int16_t code = LoadForCarry("DTBL", kDtblResId, &table); code != 0) {
    return Failure(kProcedure, 1, code, "DTBL", kDtblResId);
  }
  uint8_t* image = nullptr;
  if (int16_t code = LoadForCarry("DRVR", kIfRbx, &image); code != 0) {
    return Failure(kProcedure, 2, code, "DRVR", kIfRbx);
  }
  // The driver is unloaded after the table.
  const ScopedLoad driver("DRVR", kIfRbx, image);
  const ScopedLoad drives("DTBL", kDtblResId, table);
  if (table == nullptr) return {};
  ResEntry info;
  if (GetResInfo("DRVR", kIfRbx, &info) != 0 || image == nullptr) return {};
  size_t patch = 0;
  uint16_t ioAddress = 0;
  uint16_t driveType = 0;
  if (!FindRbxPatchArea(image, info.size, &patch) ||
      !ReadRbxPatchArea(image, info.size, patch, &ioAddress, &driveType)) {
    return {};
  }
  uint8_t* record = NewConfigInfo();
  if (record == nullptr) return Failure(kProcedure, 3, NO_MEMORY, "DCFG", kIfRbx, kMallocFailed);
  const auto fields = FieldsOf<kRbxConfigInfoSize>(record);
  fields.SetU16<kRbxIoAddress>(ioAddress);
  const auto reserved = fields.Field<kRbxReserved, 2 * kRbxReservedWords>();
  std::fill(reserved.begin(), reserved.end(), uint8_t{0});
  fields.SetU16<kRbxDriveType>(driveType);
  // Only as much of the entry as the table holds; the rest stays zero.
  (void)CopyDriveEntry(table, ResourceSize("DTBL", kDtblResId), driveType, record + kRbxDriveEntry);
  const int16_t added =
      AddOwnedRes("DCFG", kIfRbx, FindInterface(kIfRbx)->createdName, record, kRbxConfigInfoSize);
  return ConvertedAdd(kProcedure, 4, kIfRbx, added);
}

CarryFailure ConvertLmqConfig() {
  constexpr const char* kProcedure = "ConvertLmqConfig";
  uint8_t* stak = nullptr;
  if (int16_t code = LoadForCarry("STAK", 1, &stak); code != 0) {
    return Failure(kProcedure, 1, code, "STAK", 1);
  }
  if (stak == nullptr) return {};
  const uint16_t size = ResourceSize("STAK", 1);
  uint8_t* block = DetachRes("STAK", 1);
  if (block == nullptr) return Failure(kProcedure, 2, ResError(), "STAK", 1);
  uint8_t* record = block;
  if (size < kLmqConfigSize) {
    // A short table is carried in a full-sized record whose missing bytes are zero.
    record = static_cast<uint8_t*>(MemAlloc(kLmqConfigSize));
    if (record != nullptr) {
      std::memset(record, 0, kLmqConfigSize);
      std::memcpy(record, block, size);
    }
    MemFree(block);
    if (record == nullptr) return Failure(kProcedure, 3, NO_MEMORY, "DCFG", kIfLmq, kMallocFailed);
  }
  const int16_t added = AddOwnedRes("DCFG", kIfLmq, FindInterface(kIfLmq)->createdName, record,
                                    static_cast<uint16_t>(kLmqConfigSize));
  return ConvertedAdd(kProcedure, 4, kIfLmq, added);
}

CarryFailure PrepareOldLibrary(int16_t oldHandle, bool oldStyle) {
  constexpr const char* kProcedure = "PrepareOldLibrary";
  (void)SetResFile(oldHandle);
  for (const CarryItem& item : kCarryList) {
    uint8_t* data = nullptr;
    if (int16_t code = LoadForCarry(item.type, item.id, &data); code != 0) {
      return Failure(kProcedure, 1, code, item.type, item.id);
    }
    if (item.conversion != nullptr) {
      if (CarryFailure failure = item.conversion(); failure.failed()) return failure;
    }
  }
  // A library without DCFG or XTBL resources has nothing more to load.
  CarryFailure failure;
  int16_t walked = IterateIfAny(oldHandle, "DCFG", [&](const ResEntry& entry, ResFile&) -> int16_t {
    if ((entry.attributes & kResLoaded) != 0) return 1;
    uint8_t* data = nullptr;
    if (int16_t code = LoadForCarry("DCFG", entry.id, &data); code != 0) {
      failure = Failure(kProcedure, 2, code, "DCFG", entry.id);
      return 0;
    }
    return 1;
  });
  if (failure.failed()) return failure;
  if (walked != 0) return Failure(kProcedure, 2, walked, "DCFG", 0);
  // Whether the tables' ids are all different, which they stay while they are renumbered.
  bool distinct = true;
  {
    const std::vector<uint32_t> codes = TypeCodes(oldHandle);
    TypeEntry tables;
    bool found = false;
    (void)IterateTypes(oldHandle, [&](const TypeEntry& type, ResFile&) -> int16_t {
      if (type.type != StrToType("XTBL")) return 1;
      tables = type;
      found = true;
      return 0;
    });
    distinct = DistinctIds(oldHandle, "XTBL", found ? &tables : nullptr, codes);
  }
  if (CarryFailure tables = LoadTables(oldHandle, kProcedure, distinct); tables.failed())
    return tables;
  // Where the ids are all different, every table is loaded now, and both passes are each one
  // call of the library, which renumbers the tables in map order as the walks below do.
  if (distinct) {
    if (!oldStyle) return {};
    int16_t code = ShiftResIds(oldHandle, "XTBL", kXtblFirstDelta);
    if (code == 0) code = ShiftResIds(oldHandle, "XTBL", kXtblSecondDelta);
    if (code == 0 || code == TYPE_NOT_FOUND) return {};
    return Failure(kProcedure, 4, code, "XTBL", 0);
  }
  // Two passes, so that no renumbered id meets an id that has not moved yet. Every XTBL
  // resource is renumbered in both passes, including those that were loaded already; where
  // ids repeat, a table is loaded as the first pass reaches it.
  walked = IterateIfAny(oldHandle, "XTBL", [&](const ResEntry& entry, ResFile&) -> int16_t {
    if ((entry.attributes & kResLoaded) == 0) {
      uint8_t* data = nullptr;
      if (int16_t code = LoadForCarry("XTBL", entry.id, &data); code != 0) {
        failure = Failure(kProcedure, 3, code, "XTBL", entry.id);
        return 0;
      }
    }
    if (int16_t code = RenumberXtbl(entry, kXtblFirstDelta, oldStyle); code != 0) {
      failure = Failure(kProcedure, 4, code, "XTBL", entry.id);
      return 0;
    }
    return 1;
  });
  if (failure.failed()) return failure;
  if (walked != 0) return Failure(kProcedure, 3, walked, "XTBL", 0);
  walked = IterateIfAny(oldHandle, "XTBL", [&](const ResEntry& entry, ResFile&) -> int16_t {
    if (int16_t code = RenumberXtbl(entry, kXtblSecondDelta, oldStyle); code != 0) {
      failure = Failure(kProcedure, 5, code, "XTBL", entry.id);
      return 0;
    }
    return 1;
  });
  if (failure.failed()) return failure;
  if (walked != 0) return Failure(kProcedure, 5, walked, "XTBL", 0);
  return {};
}

CarryFailure CarryResources(int16_t newHandle, int16_t oldHandle) {
  constexpr const char* kProcedure = "CarryResources";
  CarryFailure failure;
  (void)SetResFile(newHandle);
  const std::vector<uint32_t> codes = TypeCodes(oldHandle);
  // Every type walked is one of the old library's, and the old library is open: no code of
  // the walks is passed over.
  int16_t walked = IterateTypes(oldHandle, [&](const TypeEntry& typeEntry, ResFile&) -> int16_t {
    const TypeText text(typeEntry.type);
    const char* type = text.c_str();
    // Where no two resources of the type share an id, the one the library finds by its id is
    // the one walked, and its name is the one the walk gives.
    const bool distinct = DistinctIds(oldHandle, type, &typeEntry, codes);
    const int16_t inType =
        IterateRes(oldHandle, type, [&](const ResEntry& entry, ResFile&) -> int16_t {
          if ((entry.attributes & kResLoaded) == 0) return 1;
          char name[kMaxNameLength + 2] = {};
          bool named = false;
          (void)SetResFile(oldHandle);
          ResEntry info;
          info.name = entry.name;
          const int16_t found = distinct ? 0 : GetResInfo(type, entry.id, &info);
          if (found == 0 && info.name != nullptr) {
            std::strncpy(name, info.name, kMaxNameLength);
            named = name[0] != '\0';
          }
          uint8_t* data = found == 0 ? DetachRes(type, entry.id) : nullptr;
          const int16_t detached = ResError();
          (void)SetResFile(newHandle);
          if (found != 0) {
            failure = Failure(kProcedure, 1, found, type, entry.id);
            return 0;
          }
          if (data == nullptr) {
            // A loaded resource without data (ResError 0) has nothing to carry.
            if (detached == 0) return 1;
            failure = Failure(kProcedure, 2, detached, type, entry.id);
            return 0;
          }
          const int16_t attached = AttachRes(type, entry.id, data, entry.size);
          if (attached == 0) return 1;
          if (attached == TYPE_NOT_FOUND) {
            // Not carried: the new library does not have the type.
            MemFree(data);
            return 1;
          }
          if (attached != RES_NOT_FOUND) {
            MemFree(data);
            failure = Failure(kProcedure, 3, attached, type, entry.id);
            return 0;
          }
          const int16_t added =
              AddOwnedRes(type, entry.id, named ? name : nullptr, data, entry.size);
          if (added != 0) {
            failure = Failure(kProcedure, 4, added, type, entry.id);
            return 0;
          }
          return 1;
        });
    if (inType != 0 && !failure.failed()) failure = Failure(kProcedure, 1, inType, type, 0);
    return failure.failed() ? 0 : 1;
  });
  if (walked != 0 && !failure.failed()) failure = Failure(kProcedure, 1, walked, "", 0);
  return failure;
}

int UpdateSecondPhase(int16_t oldHandle, const char* newPath, bool oldStyle) {
  // Both libraries are closed on every way out, the new one first; the new library is saved
  // only when everything was carried, and otherwise its file stays as it was.
  const ScopedResFile oldLibrary(oldHandle);
  if (const CarryFailure prepared = PrepareOldLibrary(oldHandle, oldStyle); prepared.failed()) {
    ReportCarryFailure(prepared, newPath);
    return 1;
  }
  const ScopedResFile newLibrary(LoadResFile(newPath));
  const int16_t newHandle = newLibrary.handle();
  if (newHandle <= 0) {
    ReportResCode(newPath, 1, newHandle);
    ReportNotRegularFile(newPath, newHandle);
    return 1;
  }
  if (const CarryFailure carried = CarryResources(newHandle, oldHandle); carried.failed()) {
    ReportCarryFailure(carried, newPath);
    return 1;
  }
  const int16_t saved = SaveResFile(newHandle);
  if (saved == 0) {
    g_updt.saved = 1;
    ReportSaveNotes(newPath);
    return 0;
  }
  ReportSaveFailure(newPath, 1, saved, ResHostError());
  return 1;
}
