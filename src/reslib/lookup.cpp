#include "reslib/lookup.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/memory.h"
#include "reslib/libstate.h"

namespace {

// The first type with the code: through the index, made here when the library has none.
TypeEntry* FirstType(ResFile* lib, uint32_t type) {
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

TypeEntry* SearchType(ResFile* lib, uint32_t type) {
  TypeEntry* found = FirstType(lib, type);
  lib->lastType = found != nullptr ? static_cast<int32_t>(found - lib->header.typeMap) : -1;
  return found;
}

void TypeIndexDrop(ResFile* lib) {
  MemFree(lib->typeIndex);
  lib->typeIndex = nullptr;
  lib->lastType = -1;
}

namespace {

// The first place in the type's order whose entry has an id of at least id.
uint16_t OrderBound(const IdOrder* o, const TypeEntry* type, int16_t id) {
  const ResEntry* map = type->map;
  return static_cast<uint16_t>(
      std::lower_bound(o->order, o->order + type->count, id,
                       [map](uint16_t p, int16_t v) { return map[p].id < v; }) -
      o->order);
}

// The block the order lies in, with free places before and after it so that an entry that
// moves far in the order can move the order in its block by one place instead of the entries
// it passes (see OrderRenumbered). The order lies in the middle at first.
uint16_t* Block(const IdOrder* o) {
  return o->order - o->before;
}

// Moves the order, of used places, to the middle of its block.
void Recenter(IdOrder* o, size_t used) {
  const uint32_t room = o->before + o->after;
  uint16_t* block = Block(o);
  const uint32_t before = room / 2;
  std::memmove(block + before, o->order, used * sizeof(uint16_t));
  o->order = block + before;
  o->before = before;
  o->after = room - before;
}

// Releases one order.
void Drop(IdOrder* o) {
  if (o->order != nullptr) MemFree(Block(o));
  *o = IdOrder{};
}

// Releases the library's orders, which are those of its first types types.
void DropOrders(ResFile* lib, size_t types) {
  if (lib->orders == nullptr) return;
  for (size_t t = 0; t < types; ++t) Drop(&lib->orders[t]);
  MemFree(lib->orders);
  lib->orders = nullptr;
}

// The record of the type's order, with the library's orders made now if it has none; null when
// they cannot be had.
IdOrder* OrderRecord(ResFile* lib, const TypeEntry* type) {
  const uint16_t types = lib->header.numTypes;
  if (lib->orders == nullptr) {
    auto* orders = static_cast<IdOrder*>(MemAlloc(size_t{types} * sizeof(IdOrder)));
    if (orders == nullptr) return nullptr;
    for (uint16_t t = 0; t < types; ++t) new (&orders[t]) IdOrder{};
    lib->orders = orders;
  }
  return &lib->orders[type - lib->header.typeMap];
}

// The record of the type's order when it has one, else null.
IdOrder* ExistingOrder(ResFile* lib, const TypeEntry* type) {
  if (lib->orders == nullptr) return nullptr;
  IdOrder* o = &lib->orders[type - lib->header.typeMap];
  return o->order != nullptr ? o : nullptr;
}

// The type's order, made now; null when it cannot be had. Kept out of the lookups, which find
// the order made nearly always.
[[gnu::noinline]] IdOrder* MakeOrder(ResFile* lib, const TypeEntry* type) {
  IdOrder* o = OrderRecord(lib, type);
  if (o == nullptr || o->order != nullptr) return o;
  const uint32_t room = type->count;
  const uint32_t places = uint32_t{type->count} + room;
  auto* block = static_cast<uint16_t*>(MemAlloc(size_t{places} * sizeof(uint16_t)));
  if (block == nullptr) return nullptr;
  o->places = places;
  o->before = room / 2;
  o->after = room - room / 2;
  o->hint = 0;
  uint16_t* order = block + o->before;
  for (uint16_t r = 0; r < type->count; ++r) order[r] = r;
  const ResEntry* map = type->map;
  // A map in id order, as a saved library usually is, is its own order.
  const auto byId = [](const ResEntry& a, const ResEntry& b) { return a.id < b.id; };
  if (!std::is_sorted(map, map + type->count, byId)) {
    std::sort(order, order + type->count, [map](uint16_t a, uint16_t b) {
      return map[a].id != map[b].id ? map[a].id < map[b].id : a < b;
    });
  }
  o->order = order;
  return o;
}

// The type's order, made now if it has none; null when it cannot be had.
IdOrder* Order(ResFile* lib, const TypeEntry* type) {
  if (IdOrder* o = ExistingOrder(lib, type)) return o;
  return MakeOrder(lib, type);
}

// Puts position into the order at its place: after every entry with a smaller id, and after
// every entry with the same id at a smaller position.
void OrderInsert(IdOrder* o, const TypeEntry* type, uint16_t used, uint16_t position) {
  uint16_t* order = o->order;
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

ResEntry* FindResId(ResFile* lib, TypeEntry* type, int16_t id) {
  if (type->count >= kOrderedTypeSize) {
    if (IdOrder* o = Order(lib, type)) {
      // The id's place is the first in the order whose entry has an id of at least id (the
      // order is sorted by id, then by position, so an entry with the id there is the first
      // in map order). Before a search, the place found last, the one after it and the end
      // are tried, so that a lookup repeated, lookups in id order, and the checks that an id
      // next to them or beyond them all is free find their place at once. A lookup that finds
      // nothing leaves the place found last as it is.
      const uint16_t* order = o->order;
      const ResEntry* map = type->map;
      const uint32_t count = type->count;
      const auto placeOf = [&](uint32_t k) {
        return k <= count && (k == 0 || map[order[k - 1]].id < id) &&
               (k == count || map[order[k]].id >= id);
      };
      const uint32_t hint = o->hint;
      const auto at = static_cast<uint16_t>(placeOf(hint)       ? hint
                                            : placeOf(hint + 1) ? hint + 1
                                            : placeOf(count)    ? count
                                                                : OrderBound(o, type, id));
      if (at < type->count && map[order[at]].id == id) {
        o->hint = at;
        return &type->map[order[at]];
      }
      return nullptr;
    }
  }
  for (uint16_t r = 0; r < type->count; ++r) {
    if (type->map[r].id == id) return &type->map[r];
  }
  return nullptr;
}

const uint16_t* LookupOrder(ResFile* lib, const TypeEntry* type) {
  if (type->count < kOrderedTypeSize) return nullptr;
  const IdOrder* o = Order(lib, type);
  return o != nullptr ? o->order : nullptr;
}

void OrderDropped(ResFile* lib, const TypeEntry* type) {
  if (IdOrder* o = ExistingOrder(lib, type)) Drop(o);
}

void OrderAppended(ResFile* lib, const TypeEntry* type) {
  IdOrder* o = ExistingOrder(lib, type);
  if (o == nullptr) return;
  // The order has count - 1 places and needs one more after it: the block grows by as many
  // again when it has no free place left.
  const size_t used = size_t{type->count} - 1;
  if (o->after == 0 && o->before != 0) Recenter(o, used);
  if (o->after == 0) {
    const size_t size = size_t{o->before} + used + type->count;
    auto* block = static_cast<uint16_t*>(MemResize(Block(o), size * sizeof(uint16_t)));
    if (block == nullptr) {
      Drop(o);
      return;
    }
    o->order = block + o->before;
    o->after = type->count;
    o->places = static_cast<uint32_t>(size);
  }
  --o->after;
  OrderInsert(o, type, static_cast<uint16_t>(type->count - 1),
              static_cast<uint16_t>(type->count - 1));
}

void OrderRemoved(ResFile* lib, const TypeEntry* type, uint16_t position) {
  IdOrder* o = ExistingOrder(lib, type);
  if (o == nullptr) return;
  uint16_t* order = o->order;
  uint16_t kept = 0;
  for (uint16_t i = 0; i <= type->count; ++i) {
    if (order[i] == position) continue;
    order[kept++] = order[i] > position ? static_cast<uint16_t>(order[i] - 1) : order[i];
  }
  ++o->after;
}

void OrderRenumbered(ResFile* lib, const TypeEntry* type, uint16_t position, int16_t oldId) {
  IdOrder* o = ExistingOrder(lib, type);
  if (o == nullptr) return;
  uint16_t* order = o->order;
  // Where the entry stood under its old id: among the entries with that id, by position. The
  // entry was usually found just before, at the place found last.
  const ResEntry* map = type->map;
  uint16_t at = o->hint;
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
    Drop(o);  // not where it should be: start afresh at the next lookup
    return;
  }
  // The entry moves to its new place: a renumbering by a small step moves few entries, however
  // large the type, and so does one past nearly all of them.
  const int16_t id = map[position].id;
  const auto before = [map, id, position](uint16_t p) {
    return map[p].id != id ? map[p].id < id : p < position;
  };
  // A move to either end, as a renumbering past every other id makes, needs no search.
  const size_t count = type->count;
  uint16_t* const end = order + count;
  size_t to = at;  // the entry's new place
  if (at > 0 && !before(order[at - 1])) {
    to = static_cast<size_t>(
        (!before(order[0]) ? order : std::partition_point(order, order + at, before)) - order);
  } else if (size_t{at} + 1 < count && before(order[at + 1])) {
    to = static_cast<size_t>(
             (before(end[-1]) ? end : std::partition_point(order + at + 1, end, before)) - order) -
         1;
  } else {
    return;
  }
  // The entries between the two places shift by one, or, when they are more, the others do
  // and the order moves by one place in its block: either way the order is the same.
  const size_t between = to > at ? to - at : at - to;
  const size_t others = count - 1 - between;
  bool moveBlock = others < between;
  if (moveBlock && (to > at ? o->after : o->before) == 0 && o->before + o->after >= 2)
    Recenter(o, count);
  moveBlock = moveBlock && (to > at ? o->after : o->before) != 0;
  order = o->order;
  if (!moveBlock) {
    if (to > at) {
      std::memmove(order + at, order + at + 1, between * sizeof(uint16_t));
    } else {
      std::memmove(order + to + 1, order + to, between * sizeof(uint16_t));
    }
    order[to] = position;
  } else if (to > at) {
    // One place to the right: the entries after the new place, and those before the old one.
    std::memmove(order + to + 2, order + to + 1, (count - 1 - to) * sizeof(uint16_t));
    std::memmove(order + 1, order, at * sizeof(uint16_t));
    o->order = order + 1;
    o->order[to] = position;
    ++o->before;
    --o->after;
  } else {
    // One place to the left: the entries before the new place, and those after the old one.
    std::memmove(order - 1, order, to * sizeof(uint16_t));
    std::memmove(order + at, order + at + 1, (count - 1 - at) * sizeof(uint16_t));
    o->order = order - 1;
    o->order[to] = position;
    --o->before;
    ++o->after;
  }
}

void OrdersTypeAppended(ResFile* lib) {
  if (lib->orders == nullptr) return;
  const uint16_t types = lib->header.numTypes;
  auto* orders = static_cast<IdOrder*>(MemResize(lib->orders, size_t{types} * sizeof(IdOrder)));
  if (orders == nullptr) {
    // The orders go: the next lookups make them anew. The block holds those of the types
    // before the one appended.
    DropOrders(lib, types - 1u);
    return;
  }
  new (&orders[types - 1]) IdOrder{};
  lib->orders = orders;
}

void OrdersTypeRemoved(ResFile* lib, uint16_t typeIndex) {
  if (lib->orders == nullptr) return;
  const uint16_t types = lib->header.numTypes;
  Drop(&lib->orders[typeIndex]);
  if (types == 1) {
    MemFree(lib->orders);
    lib->orders = nullptr;
    return;
  }
  std::memmove(&lib->orders[typeIndex], &lib->orders[typeIndex + 1],
               (size_t{types} - typeIndex - 1) * sizeof(IdOrder));
}

void OrdersDrop(ResFile* lib) {
  DropOrders(lib, lib->header.numTypes);
}

const char* LookupFault(const ResFile* lib) {
  const ResFileHeader& h = lib->header;
  if (lib->lastType < -1 || lib->lastType >= int32_t{h.numTypes}) return "type found last";
  if (const uint16_t* index = lib->typeIndex) {
    if (h.numTypes < kIndexedTypeCount) return "type index of a small library";
    std::vector<bool> seen(h.numTypes);
    for (uint16_t k = 0; k < h.numTypes; ++k) {
      if (index[k] >= h.numTypes || seen[index[k]]) return "type index: not the map's positions";
      seen[index[k]] = true;
      if (k == 0) continue;
      const TypeEntry& a = h.typeMap[index[k - 1]];
      const TypeEntry& b = h.typeMap[index[k]];
      if (a.type > b.type || (a.type == b.type && index[k - 1] > index[k]))
        return "type index: out of order";
    }
  }
  if (lib->orders == nullptr) return nullptr;
  for (uint16_t t = 0; t < h.numTypes; ++t) {
    const IdOrder& o = lib->orders[t];
    const TypeEntry& type = h.typeMap[t];
    if (o.order == nullptr) {
      if (o.places != 0 || o.before != 0 || o.after != 0) return "lookup order: free places";
      continue;
    }
    if (uint64_t{o.before} + type.count + o.after != o.places) return "lookup order: places";
    std::vector<bool> seen(type.count);
    for (uint16_t k = 0; k < type.count; ++k) {
      const uint16_t p = o.order[k];
      if (p >= type.count || seen[p]) return "lookup order: not the map's positions";
      seen[p] = true;
      if (k == 0) continue;
      const ResEntry& a = type.map[o.order[k - 1]];
      const ResEntry& b = type.map[p];
      if (a.id > b.id || (a.id == b.id && o.order[k - 1] > p)) return "lookup order: out of order";
    }
  }
  return nullptr;
}

const char* LookupFault(int16_t handle) {
  const ResFile* lib = FindLib(handle);
  return lib != nullptr ? LookupFault(lib) : "no such library";
}
