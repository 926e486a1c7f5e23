// Finding types and resources in an open library: the type index by code and the lookup order
// of a type's ids, which the open library owns beside its type map, kept up to date by the
// changes that add, remove or renumber entries. Internal to reslib.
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

// The lookup order of a type: the positions of its map sorted by id (equal ids by position),
// made by the first FindResId in a type of kOrderedTypeSize or more resources and kept up to
// date by the changes below, so that a lookup in a large type is a binary search; the place
// found last and the next one are tried before it. It lies in a block of the allocation
// service with free places on both sides, as many as its entries at first; when the block
// cannot be had or grown, the order is dropped and lookups scan the map, with the same
// results.
inline constexpr uint16_t kOrderedTypeSize = 16;
struct IdOrder {
  uint16_t* order = nullptr;  // the type's count of places in the block, or null: no order
  uint32_t places = 0;        // the size of the block, in places
  // Free places before the order in its block and after it: wider than a count, since
  // removals add to them and a block may hold more places than a type can have. Together
  // with the order they fill the block.
  uint32_t before = 0;
  uint32_t after = 0;
  uint16_t hint = 0;  // the place in the order found last
};
// The library's orders (ResFile::orders) are one per type, in type-map order, made with the
// first order and released with the library; null until then.

// The first entry of the type's map, in map order, that has the id, or null.
[[nodiscard]] ResEntry* FindResId(ResFile* lib, TypeEntry* type, int16_t id);
// The type's lookup order (its count of map positions, sorted by id, then by position), made
// now if it has none; null for a type of fewer than kOrderedTypeSize resources or when the
// order cannot be had. It stays valid until the next change of the type.
[[nodiscard]] const uint16_t* LookupOrder(ResFile* lib, const TypeEntry* type);
// The type's order goes, for a change that renumbers many of its entries at once: the next
// lookup makes it anew from the map.
void OrderDropped(ResFile* lib, const TypeEntry* type);
// The entry at position count - 1 of the type was appended.
void OrderAppended(ResFile* lib, const TypeEntry* type);
// The entry that was at position was removed; count is already the new one.
void OrderRemoved(ResFile* lib, const TypeEntry* type, uint16_t position);
// The entry at position, which had id oldId, has a new id.
void OrderRenumbered(ResFile* lib, const TypeEntry* type, uint16_t position, int16_t oldId);
// A type was appended to the type map (numTypes is already the new count).
void OrdersTypeAppended(ResFile* lib);
// The type at typeIndex is about to be removed from the type map (numTypes is still the old
// count): its order goes, and the orders after it move down with their types.
void OrdersTypeRemoved(ResFile* lib, uint16_t typeIndex);
// Releases every order of the library (before the library goes).
void OrdersDrop(ResFile* lib);

// Whether the type index and the lookup orders hold what they promise: null, or what is wrong
// (for the fuzz targets and tests, which check it after every change).
[[nodiscard]] const char* LookupFault(const ResFile* lib);
// The same for the library with the handle ("no such library" without one).
[[nodiscard]] const char* LookupFault(int16_t handle);
