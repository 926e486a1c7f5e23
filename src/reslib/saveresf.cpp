#include "reslib/saveresf.h"

#include <cstring>
#include <string>

#include "platform/memory.h"
#include "platform/support.h"
#include "reslib/libstate.h"
#include "reslib/rescodes.h"

namespace {

// The current library, its type and its entry, or the code that says which is missing.
struct Target {
  ResFile* lib = nullptr;
  TypeEntry* type = nullptr;
  ResEntry* entry = nullptr;
  int16_t code = 0;
};

Target FindTarget(const char* type, int16_t id) {
  SetResError(0);
  Target t;
  t.lib = ResLib().front;
  if (t.lib == nullptr) {
    t.code = NO_RES_FILE;
  } else if ((t.type = FindType(t.lib, StrToType(type))) == nullptr) {
    t.code = TYPE_NOT_FOUND;
  } else if ((t.entry = FindResId(t.lib, t.type, id)) == nullptr) {
    t.code = RES_NOT_FOUND;
  }
  return t;
}

void MarkChanged(ResFile* lib, ResEntry* entry) {
  entry->attributes |= kResChanged;
  lib->header.flags |= kFileChanged;
}

// Appends the first 64 characters of name to the name list and gives it to entry.
int16_t AddName(ResFile* lib, ResEntry* entry, const char* name) {
  ResFileHeader& h = lib->header;
  size_t length = strnlen(name, kMaxNameLength);
  // A list whose last name lacks its zero gets one first (the list in memory always has a
  // terminator after its size), so that the new name does not run on from that name.
  size_t start = h.nameListSize;
  if (start > 0 && h.nameList[start - 1] != '\0') ++start;
  size_t newSize = start + length + 1;
  if (newSize > 0xFFFF) return NO_MEMORY;  // the list's size is a 16-bit count
  char* list = static_cast<char*>(MemResize(h.nameList, newSize + 1));
  if (list == nullptr) return NO_MEMORY;
  std::memcpy(list + start, name, length);
  list[start + length] = '\0';
  list[newSize] = '\0';
  entry->nameOffset = static_cast<uint16_t>(start);
  h.nameList = list;
  h.nameListSize = static_cast<uint16_t>(newSize);
  FixNames(lib);
  return 0;
}

// Cuts the entry's name out of the name list; the entry is left without a name.
void DelName(ResFile* lib, ResEntry* entry) {
  ResFileHeader& h = lib->header;
  const char* name = EntryName(lib, *entry);
  uint16_t offset = entry->nameOffset;
  entry->nameOffset = kNoName;
  entry->name = nullptr;
  if (name == nullptr) return;
  size_t cut = std::strlen(name) + 1;
  size_t end = size_t{offset} + cut;
  if (end > h.nameListSize) end = h.nameListSize;  // a name that runs into the terminator
  cut = end - offset;
  std::memmove(h.nameList + offset, h.nameList + end, h.nameListSize - end + 1);
  h.nameListSize = static_cast<uint16_t>(h.nameListSize - cut);
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    TypeEntry& type = h.typeMap[t];
    for (uint16_t r = 0; r < type.count; ++r) {
      ResEntry& e = type.map[r];
      if (e.nameOffset != kNoName && e.nameOffset > offset) {
        e.nameOffset = static_cast<uint16_t>(e.nameOffset - cut);
      }
    }
  }
  if (h.nameListSize == 0) {
    MemFree(h.nameList);
    h.nameList = nullptr;
  }
  FixNames(lib);
}

// Gives a loaded resource a new size without new data. Data that the file holds (a resource
// that was saved) is read from the file again: the block goes and the next load or save reads
// the new size from the old data offset. Data added since the last save lives only in memory:
// it moves into a block of the library's of the new size, cut or filled with zeros.
int16_t Resize(ResEntry* e, uint16_t size) {
  if (e->dataOffset != 0) {
    if (e->attributes & kResOwned) MemFree(e->data);
    e->data = nullptr;
    e->attributes &= static_cast<uint16_t>(~(kResLoaded | kResOwned));
    return 0;
  }
  auto* block = static_cast<uint8_t*>(MemAlloc(size));
  if (block == nullptr) return NO_MEMORY;
  uint16_t kept = e->size < size ? e->size : size;
  if (kept != 0) std::memcpy(block, e->data, kept);
  if (size > kept) std::memset(block + kept, 0, size - kept);
  if (e->attributes & kResOwned) MemFree(e->data);
  e->data = block;
  e->attributes |= kResOwned;
  return 0;
}

// The smallest id >= 0 that no resource of the type has, or -1 when every one is taken.
int16_t NextFreeId(ResFile* lib, TypeEntry* type) {
  for (int32_t id = 0; id <= 0x7FFF; ++id) {
    if (type == nullptr || FindResId(lib, type, static_cast<int16_t>(id)) == nullptr) {
      return static_cast<int16_t>(id);
    }
  }
  return -1;
}

}  // namespace

int16_t AddRes(const char* type, int16_t id, const char* name, uint8_t* data, uint16_t size) {
  SetResError(0);
  ResFile* lib = ResLib().front;
  if (lib == nullptr) return NO_RES_FILE;
  ResFileHeader& h = lib->header;
  uint32_t code = StrToType(type);
  TypeEntry* t = FindType(lib, code);
  if (id == -1) {
    id = NextFreeId(lib, t);
    if (id == -1) return ID_IN_USE;
  } else if (t != nullptr && FindResId(lib, t, id) != nullptr) {
    return ID_IN_USE;
  }
  if (t == nullptr) {
    if (h.numTypes == 0xFFFF) return NO_MEMORY;
    auto* map =
        static_cast<TypeEntry*>(MemResize(h.typeMap, (h.numTypes + 1u) * sizeof(TypeEntry)));
    if (map == nullptr) return NO_MEMORY;
    h.typeMap = map;
    t = new (&map[h.numTypes]) TypeEntry{};
    t->type = code;
    ++h.numTypes;
    TypeIndexDrop(lib);
    OrdersTypeAppended(lib);
    lib->header.flags |= kFileChanged;
  }
  if (t->count == 0xFFFF) return NO_MEMORY;
  if (!ResizeMap(t, t->count + 1u)) return NO_MEMORY;
  ResEntry* e = new (&t->map[t->count]) ResEntry{};
  ++t->count;
  e->id = id;
  e->attributes = kResLoaded | kResChanged;
  e->size = size;
  e->data = data;
  OrderAppended(lib, t);
  ++h.resCounter;
  h.flags |= kFileChanged;
  if (name != nullptr && name[0] != '\0') return AddName(lib, e, name);
  return 0;
}

int16_t DelRes(const char* type, int16_t id) {
  Target t = FindTarget(type, id);
  if (t.code != 0) return t.code;
  ResFileHeader& h = t.lib->header;
  ResEntry removed = *t.entry;
  size_t index = static_cast<size_t>(t.entry - t.type->map);
  std::memmove(t.entry, t.entry + 1, (t.type->count - index - 1) * sizeof(ResEntry));
  --t.type->count;
  OrderRemoved(t.lib, t.type, static_cast<uint16_t>(index));
  if (t.type->count == 0) {
    ReleaseMap(t.type);
    size_t typeIndex = static_cast<size_t>(t.type - h.typeMap);
    OrdersTypeRemoved(t.lib, static_cast<uint16_t>(typeIndex));
    std::memmove(t.type, t.type + 1, (h.numTypes - typeIndex - 1) * sizeof(TypeEntry));
    --h.numTypes;
    TypeIndexDrop(t.lib);
    if (h.numTypes == 0) {
      MemFree(h.typeMap);
      h.typeMap = nullptr;
    }
  }
  if (removed.attributes & kResOwned) MemFree(removed.data);
  // The removed entry's name is cut out through a stand-in entry with its name offset.
  DelName(t.lib, &removed);
  h.flags |= kFileChanged;
  return 0;
}

int16_t ChangeResData(const char* type, int16_t id, const uint8_t* data, uint16_t size) {
  Target t = FindTarget(type, id);
  if (t.code != 0) return t.code;
  ResEntry* e = t.entry;
  bool loaded = (e->attributes & kResLoaded) && e->data != nullptr;
  if (loaded && e->size == size) {
    if (size != 0) std::memmove(e->data, data, size);
  } else {
    // A new block of the library's, filled before the old one goes (data may point into
    // it). A caller's block stays the caller's and is left alone.
    auto* block = static_cast<uint8_t*>(MemAlloc(size));
    if (block == nullptr) return NO_MEMORY;
    if (size != 0) std::memcpy(block, data, size);
    if (e->attributes & kResOwned) MemFree(e->data);
    e->data = block;
    e->attributes |= kResLoaded | kResOwned;
  }
  e->size = size;
  MarkChanged(t.lib, e);
  return 0;
}

int16_t MarkResChanged(const char* type, int16_t id) {
  Target t = FindTarget(type, id);
  if (t.code != 0) return t.code;
  MarkChanged(t.lib, t.entry);
  return 0;
}

int16_t AttachRes(const char* type, int16_t id, uint8_t* data, uint16_t size) {
  Target t = FindTarget(type, id);
  if (t.code != 0) return t.code;
  ResEntry* e = t.entry;
  if ((e->attributes & kResLoaded) && (e->attributes & kResOwned) && e->data != data) {
    MemFree(e->data);
  }
  e->data = data;
  e->size = size;
  e->attributes |= kResLoaded | kResOwned;
  MarkChanged(t.lib, e);
  return 0;
}

int16_t SetResInfo(const char* type, int16_t id, const ResEntry* info) {
  Target t = FindTarget(type, id);
  if (t.code != 0) return t.code;
  if (info->id != id && FindResId(t.lib, t.type, info->id) != nullptr) return ID_IN_USE;
  ResEntry* e = t.entry;
  bool loaded = (e->attributes & kResLoaded) != 0;
  if (info->data != nullptr && info->data != e->data) {
    if (loaded && (e->attributes & kResOwned)) MemFree(e->data);
    e->data = info->data;
    e->attributes = static_cast<uint16_t>((e->attributes | kResLoaded) & ~kResOwned);
  } else if (loaded && info->size != e->size) {
    int16_t code = Resize(e, info->size);
    if (code != 0) return code;
  }
  if (e->id != info->id) {
    const int16_t oldId = e->id;
    e->id = info->id;
    OrderRenumbered(t.lib, t.type, static_cast<uint16_t>(e - t.type->map), oldId);
  }
  e->size = info->size;
  const char* oldName = EntryName(t.lib, *e);
  const char* old = oldName ? oldName : "";
  // The name given is compared whole: a stored name longer than 64 characters that is given
  // back unchanged stays as it is.
  if (std::strcmp(old, info->name != nullptr ? info->name : "") != 0) {
    // The new name may lie in the name list itself; work on a copy.
    char newName[kMaxNameLength + 1] = {};
    if (info->name != nullptr) std::strncpy(newName, info->name, kMaxNameLength);
    size_t newLength = std::strlen(newName);
    const size_t oldLength = std::strlen(old);
    if (oldLength != 0 && oldLength == newLength) {
      std::memcpy(t.lib->header.nameList + e->nameOffset, newName, newLength);
    } else {
      DelName(t.lib, e);
      // A name that cannot be stored leaves the resource without one.
      if (newLength != 0) (void)AddName(t.lib, e, newName);
    }
  }
  MarkChanged(t.lib, e);
  return 0;
}

namespace {

// Whether two entries of the type share an id; order, when not null, is its lookup order.
bool IdRepeated(const TypeEntry* type, const uint16_t* order) {
  const ResEntry* map = type->map;
  if (order != nullptr) {
    for (uint16_t k = 1; k < type->count; ++k) {
      if (map[order[k - 1]].id == map[order[k]].id) return true;
    }
    return false;
  }
  for (uint16_t r = 0; r < type->count; ++r) {
    for (uint16_t s = 0; s < r; ++s) {
      if (map[s].id == map[r].id) return true;
    }
  }
  return false;
}

int16_t Shifted(int16_t id, uint16_t delta) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(id) + delta));
}

// Finds, during a pass of ShiftResIds, the entry that had an id before the pass began: the
// type's lookup order of before the pass, and which entries the pass renumbered since (their
// ids are delta above those they had).
struct IdsBefore {
  const TypeEntry* type;
  const uint16_t* order;
  const uint8_t* renumbered;
  uint16_t delta;
  uint32_t hint = 0;  // the place found last

  [[nodiscard]] int16_t IdAt(uint32_t k) const {
    const uint16_t p = order[k];
    const int16_t id = type->map[p].id;
    return renumbered[p] != 0 ? Shifted(id, static_cast<uint16_t>(0u - delta)) : id;
  }
  // The position of the entry that had the id, or type->count when none had. Ids outside the
  // range the type had, and the place after the one found last, need no search.
  uint32_t Find(int16_t id) {
    const uint32_t count = type->count;
    if (id < IdAt(0) || id > IdAt(count - 1)) return count;
    const auto placeOf = [&](uint32_t k) {
      return k < count && (k == 0 || IdAt(k - 1) < id) && IdAt(k) >= id;
    };
    uint32_t k = hint;
    if (!placeOf(k) && !placeOf(++k)) {
      uint32_t low = 0;
      uint32_t high = count;  // IdAt(count - 1) >= id, so the place is below count
      while (low < high) {
        const uint32_t middle = (low + high) / 2;
        if (IdAt(middle) < id) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      k = low;
    }
    hint = k;
    return IdAt(k) == id ? order[k] : count;
  }
};

}  // namespace

int16_t ShiftResIds(int16_t handle, const char* type, uint16_t delta) {
  SetResError(0);
  ResFile* lib = FindLib(handle);
  if (lib == nullptr) return SetResError(BAD_RES_REF);
  TypeEntry* t = FindType(lib, StrToType(type));
  if (t == nullptr) return SetResError(TYPE_NOT_FOUND);
  const uint16_t* order = LookupOrder(lib, t);
  if (IdRepeated(t, order)) return SetResError(ID_IN_USE);
  ResEntry* map = t->map;
  const uint16_t count = t->count;
  // With the ids all different, an entry's new id is in use exactly when an entry not
  // renumbered yet (later in map order, or one that kept its id) has it: renumbered entries
  // have ids delta above ids that were all different. So the order of the ids as they were
  // answers every question of the pass, and is made anew once, after it.
  auto* renumbered =
      order != nullptr && delta != 0 ? static_cast<uint8_t*>(MemAlloc(count)) : nullptr;
  if (renumbered != nullptr) {
    std::memset(renumbered, 0, count);
    IdsBefore before{t, order, renumbered, delta};
    for (uint16_t r = 0; r < count; ++r) {
      const int16_t id = Shifted(map[r].id, delta);
      const uint32_t had = before.Find(id);
      if (had != count && renumbered[had] == 0) continue;
      map[r].id = id;
      renumbered[r] = 1;
      MarkChanged(lib, &map[r]);
    }
    MemFree(renumbered);
    OrderDropped(lib, t);
    return 0;
  }
  // Without that memory, one entry after the other, the lookups following each renumbering.
  for (uint16_t r = 0; r < count; ++r) {
    const int16_t oldId = map[r].id;
    const int16_t id = Shifted(oldId, delta);
    if (id != oldId) {
      if (FindResId(lib, t, id) != nullptr) continue;
      map[r].id = id;
      OrderRenumbered(lib, t, r, oldId);
    }
    MarkChanged(lib, &map[r]);
  }
  return 0;
}

int16_t SetResPreload(const char* type, int16_t id, bool preload) {
  Target t = FindTarget(type, id);
  if (t.code != 0) return t.code;
  if (preload) {
    t.entry->attributes |= kResPreload;
  } else {
    t.entry->attributes &= static_cast<uint16_t>(~kResPreload);
  }
  MarkChanged(t.lib, t.entry);
  return 0;
}
