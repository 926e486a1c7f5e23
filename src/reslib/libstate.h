// The resource library's state and the lookups its two halves share. Internal to reslib.
#pragma once

#include <cstdint>

#include "reslib/ldrfile.h"

struct ResLibState {
  ResFile* front = nullptr;  // the current library
  ResFile* back = nullptr;
  int count = 0;
  int16_t lastError = 0;
  int hostError = 0;  // the host's error number behind the last failure, 0 when none told
  char nameBuffer[kMaxNameLength + 1] = {};
  char typeBuffer[kMaxTypeLength + 1] = {};
};

ResLibState& ResLib();

inline int16_t SetResError(int16_t code) {
  return ResLib().lastError = code;
}

[[nodiscard]] ResFile* FindLib(int16_t handle);
[[nodiscard]] TypeEntry* FindType(ResFile* lib, uint32_t type);
// The first entry of the type's map, in map order, that has the id, or null.
[[nodiscard]] ResEntry* FindResId(TypeEntry* type, int16_t id);

// The lookup order of a type: the positions of its map sorted by id (equal ids by position),
// made by the first FindResId in a type of kOrderedTypeSize or more resources and kept up to
// date by the changes below, so that a lookup in a large type is a binary search. It is memory
// of the allocation service; when it cannot be had or grown, it is dropped and lookups scan
// the map, with the same results.
inline constexpr uint16_t kOrderedTypeSize = 16;
// The entry at position count - 1 was appended.
void OrderAppended(TypeEntry* type);
// The entry that was at position was removed; count is already the new one.
void OrderRemoved(TypeEntry* type, uint16_t position);
// The entry at position, which had id oldId, has a new id.
void OrderRenumbered(TypeEntry* type, uint16_t position, int16_t oldId);
// Releases the order (before the type goes).
void OrderDrop(TypeEntry* type);

// The name of an entry of lib, or null when it has none or its offset lies outside the name
// list (which always ends in a terminator of its own, so every name found is terminated).
[[nodiscard]] const char* EntryName(const ResFile* lib, const ResEntry& entry);
// Recomputes every entry's name location from its name offset.
void FixNames(ResFile* lib);
