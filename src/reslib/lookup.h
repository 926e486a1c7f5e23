// Finding types and resources in an open library: the type index by code and the lookup order
// of a type's ids, kept up to date by the changes that add, remove or renumber entries.
// Internal to reslib.
#pragma once

#include <cstdint>

#include "reslib/ldrfile.h"

// The first type of the map with the code, or null. The type found last is tried first; in a
// library of kIndexedTypeCount or more types the lookup is a binary search of the type index,
// made by the first lookup; an index that cannot be had means a scan, with the same result.
// Whatever adds or removes a type drops the index and the type found last (TypeIndexDrop).
inline constexpr uint16_t kIndexedTypeCount = 16;
// FindType past the type found last, which it then records.
[[nodiscard]] TypeEntry* SearchType(ResFile* lib, uint32_t type);
[[nodiscard]] inline TypeEntry* FindType(ResFile* lib, uint32_t type) {
  ResFileHeader& h = lib->header;
  const int32_t last = lib->lastType;
  if (last >= 0 && last < h.numTypes && h.typeMap[last].type == type) return &h.typeMap[last];
  return SearchType(lib, type);
}
void TypeIndexDrop(ResFile* lib);
// The first entry of the type's map, in map order, that has the id, or null.
[[nodiscard]] ResEntry* FindResId(TypeEntry* type, int16_t id);

// The lookup order of a type: the positions of its map sorted by id (equal ids by position),
// made by the first FindResId in a type of kOrderedTypeSize or more resources and kept up to
// date by the changes below, so that a lookup in a large type is a binary search; the place
// found last and the next one are tried before it. It lies in a block of the allocation
// service with free places on both sides, as many as its entries at first; when the block
// cannot be had or grown, the order is dropped and lookups scan the map, with the same
// results.
inline constexpr uint16_t kOrderedTypeSize = 16;
// The entry at position count - 1 was appended.
void OrderAppended(TypeEntry* type);
// The entry that was at position was removed; count is already the new one.
void OrderRemoved(TypeEntry* type, uint16_t position);
// The entry at position, which had id oldId, has a new id.
void OrderRenumbered(TypeEntry* type, uint16_t position, int16_t oldId);
// Releases the order (before the type goes).
void OrderDrop(TypeEntry* type);
