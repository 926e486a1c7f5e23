#include "reslib/lookup.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"

namespace {

// The first type with the code: through the index, made here when the library has none.
TypeEntry* SearchType(ResFile* lib, uint32_t type) {
  ResFileHeader& h = lib->header;
  if (h.numTypes >= kIndexedTypeCount) {
    if (lib->typeIndex == nullptr) {
      auto* index = static_cast<uint16_t*>(MemAlloc(size_t{h.numTypes} * sizeof(uint16_t)));
      if (index != nullptr) {
        for (uint16_t t = 0; t < h.numTypes; ++t) index[t] = t;
        const TypeEntry* map = h.typeMap;
        std::sort(index, index + h.numTypes, [map](uint16_t a, uint16_t b) {
          return map[a].type != map[b].type ? map[a].type < map[b].type : a < b;
        });
        lib->typeIndex = index;
      }
    }
    if (const uint16_t* index = lib->typeIndex) {
      const TypeEntry* map = h.typeMap;
      const uint16_t* at =
          std::lower_bound(index, index + h.numTypes, type,
                           [map](uint16_t p, uint32_t code) { return map[p].type < code; });
      return at != index + h.numTypes && map[*at].type == type ? &h.typeMap[*at] : nullptr;
    }
  }
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    if (h.typeMap[t].type == type) return &h.typeMap[t];
  }
  return nullptr;
}

}  // namespace

TypeEntry* FindType(ResFile* lib, uint32_t type) {
  ResFileHeader& h = lib->header;
  if (lib->lastType >= 0 && lib->lastType < h.numTypes && h.typeMap[lib->lastType].type == type)
    return &h.typeMap[lib->lastType];
  TypeEntry* found = SearchType(lib, type);
  lib->lastType = found != nullptr ? static_cast<int32_t>(found - h.typeMap) : -1;
  return found;
}

void TypeIndexDrop(ResFile* lib) {
  MemFree(lib->typeIndex);
  lib->typeIndex = nullptr;
  lib->lastType = -1;
}

namespace {

// The first place in the type's order whose entry has an id of at least id.
uint16_t OrderBound(const TypeEntry* type, int16_t id) {
  const ResEntry* map = type->map;
  return static_cast<uint16_t>(
      std::lower_bound(type->order, type->order + type->count, id,
                       [map](uint16_t p, int16_t v) { return map[p].id < v; }) -
      type->order);
}

// The type's order, made now if it has none; null when it cannot be had.
const uint16_t* Order(TypeEntry* type) {
  if (type->order != nullptr) return type->order;
  auto* order = static_cast<uint16_t*>(MemAlloc(size_t{type->count} * sizeof(uint16_t)));
  if (order == nullptr) return nullptr;
  for (uint16_t r = 0; r < type->count; ++r) order[r] = r;
  const ResEntry* map = type->map;
  // A map in id order, as a saved library usually is, is its own order.
  const auto byId = [map](const ResEntry& a, const ResEntry& b) { return a.id < b.id; };
  if (!std::is_sorted(map, map + type->count, byId)) {
    std::sort(order, order + type->count, [map](uint16_t a, uint16_t b) {
      return map[a].id != map[b].id ? map[a].id < map[b].id : a < b;
    });
  }
  type->order = order;
  return order;
}

// Puts position into the order at its place: after every entry with a smaller id, and after
// every entry with the same id at a smaller position.
void OrderInsert(TypeEntry* type, uint16_t used, uint16_t position) {
  uint16_t* order = type->order;
  const ResEntry* map = type->map;
  const int16_t id = map[position].id;
  uint16_t at =
      static_cast<uint16_t>(std::lower_bound(order, order + used, position,
                                             [map, id](uint16_t p, uint16_t pos) {
                                               return map[p].id != id ? map[p].id < id : p < pos;
                                             }) -
                            order);
  std::memmove(order + at + 1, order + at, (used - at) * sizeof(uint16_t));
  order[at] = position;
}

}  // namespace

ResEntry* FindResId(TypeEntry* type, int16_t id) {
  if (type->count >= kOrderedTypeSize && Order(type) != nullptr) {
    // The id's place is the first in the order whose entry has an id of at least id (the order
    // is sorted by id, then by position, so an entry with the id there is the first in map
    // order). Before a search, the place found last, the one after it and the end are tried,
    // so that a lookup repeated, lookups in id order, and the checks that an id next to them
    // or beyond them all is free find their place at once. A lookup that finds nothing leaves
    // the place found last as it is.
    const uint16_t* order = type->order;
    const ResEntry* map = type->map;
    const uint32_t count = type->count;
    const auto placeOf = [&](uint32_t k) {
      return k <= count && (k == 0 || map[order[k - 1]].id < id) &&
             (k == count || map[order[k]].id >= id);
    };
    const uint32_t hint = type->orderHint;
    const auto at = static_cast<uint16_t>(placeOf(hint)       ? hint
                                          : placeOf(hint + 1) ? hint + 1
                                          : placeOf(count)    ? count
                                                              : OrderBound(type, id));
    if (at < type->count && map[order[at]].id == id) {
      type->orderHint = at;
      return &type->map[order[at]];
    }
    return nullptr;
  }
  for (uint16_t r = 0; r < type->count; ++r) {
    if (type->map[r].id == id) return &type->map[r];
  }
  return nullptr;
}

void OrderAppended(TypeEntry* type) {
  if (type->order == nullptr) return;
  auto* order =
      static_cast<uint16_t*>(MemResize(type->order, size_t{type->count} * sizeof(uint16_t)));
  if (order == nullptr) {
    OrderDrop(type);
    return;
  }
  type->order = order;
  OrderInsert(type, static_cast<uint16_t>(type->count - 1), static_cast<uint16_t>(type->count - 1));
}

void OrderRemoved(TypeEntry* type, uint16_t position) {
  if (type->order == nullptr) return;
  uint16_t* order = type->order;
  uint16_t kept = 0;
  for (uint16_t i = 0; i <= type->count; ++i) {
    if (order[i] == position) continue;
    order[kept++] = order[i] > position ? static_cast<uint16_t>(order[i] - 1) : order[i];
  }
}

void OrderRenumbered(TypeEntry* type, uint16_t position, int16_t oldId) {
  if (type->order == nullptr) return;
  uint16_t* order = type->order;
  // Where the entry stood under its old id: among the entries with that id, by position. The
  // entry was usually found just before, at the place found last.
  const ResEntry* map = type->map;
  uint16_t at = type->orderHint;
  if (at >= type->count || order[at] != position) {
    at = static_cast<uint16_t>(std::lower_bound(order, order + type->count, position,
                                                [map, oldId, position](uint16_t p, uint16_t pos) {
                                                  const int16_t pid =
                                                      p == position ? oldId : map[p].id;
                                                  return pid != oldId ? pid < oldId : p < pos;
                                                }) -
                               order);
  }
  if (at >= type->count || order[at] != position) {
    OrderDrop(type);  // not where it should be: start afresh at the next lookup
    return;
  }
  // The entry moves to its new place, and only the entries between the two places shift: a
  // renumbering by a small step moves few of them, however large the type.
  const int16_t id = map[position].id;
  const auto before = [map, id, position](uint16_t p) {
    return map[p].id != id ? map[p].id < id : p < position;
  };
  // A move to either end, as a renumbering past every other id makes, needs no search.
  uint16_t* const end = order + type->count;
  if (at > 0 && !before(order[at - 1])) {
    const uint16_t* to =
        !before(order[0]) ? order : std::partition_point(order, order + at, before);
    const auto shift = static_cast<size_t>(order + at - to);
    std::memmove(order + (to - order) + 1, to, shift * sizeof(uint16_t));
    order[to - order] = position;
  } else if (at + 1 < type->count && before(order[at + 1])) {
    const uint16_t* to = before(end[-1]) ? end : std::partition_point(order + at + 1, end, before);
    const auto shift = static_cast<size_t>(to - (order + at + 1));
    std::memmove(order + at, order + at + 1, shift * sizeof(uint16_t));
    order[at + shift] = position;
  }
}

void OrderDrop(TypeEntry* type) {
  MemFree(type->order);
  type->order = nullptr;
}
