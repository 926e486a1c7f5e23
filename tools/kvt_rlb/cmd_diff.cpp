// diff: what changed between two libraries, resource by resource.
//
// Resources are matched by type, id and place among equals: ids may repeat within a type and a
// type may have more than one entry in the type map, so the k-th resource with a type and an id
// in the old library is matched with the k-th one in the new library. Lines follow the new
// library's type map and, within a type, its resource map; resources of a type that only the old
// library has, and the old library's resources that the new one lacks, follow in the old library's
// order. Records that show decodes are compared field by field; --bytes adds the rows of changed
// bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kvt_rlb/commands.h"
#include "kvt_rlb/json.h"
#include "kvt_rlb/show.h"
#include "platform/support.h"
#include "reslib/format.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"

namespace {

// Exit status of diff when a library cannot be read, as for a usage error (diff's "trouble").
constexpr int kExitTrouble = kExitUsage;

// One resource of an open library. Its name and, when it was loaded, its data are those the
// library holds in memory; the library stays open while the two are compared.
struct Snapshot {
  uint32_t type = 0;  // the type's code: its four characters, the first in the low byte
  int16_t id = 0;
  bool preload = false;
  uint16_t size = 0;
  uint32_t ordinal = 0;  // how many resources with the same type and id come before it
  const char* name = nullptr;
  const uint8_t* data = nullptr;
};

// A stretch of resources of one type that follow each other in the library's order.
struct Run {
  uint32_t type = 0;
  uint32_t begin = 0;  // the place of its first resource
  uint32_t end = 0;    // and the place after its last
};

// An open library and its resources, in type-map order and then map order, and the stretches
// of one type among them. The data of the resources that were not loaded is read into one
// block of its own, made as large as it needs to be before the first read.
struct Library {
  int16_t handle = -1;
  std::vector<Snapshot> res;
  std::vector<Run> runs;
  std::unique_ptr<uint8_t[]> read;
  size_t readSize = 0;  // the bytes of read that hold data
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (handle >= 0) (void)CloseResFile(handle);
  }
};

// The resource as show and list describe it.
ResLine LineOf(const Snapshot& s) {
  ResLine line;
  line.type = TypeText(s.type).str();
  line.id = s.id;
  line.size = static_cast<uint16_t>(s.size);
  line.preload = s.preload;
  line.named = s.name != nullptr;
  if (s.name != nullptr) line.name = s.name;
  return line;
}

// "TYPE ID" as show names a resource: the type without the blanks that pad it. A resource
// whose type and id an earlier one has already is told apart by its place: "XTBL 3 #2".
std::string What(const Snapshot& s) {
  std::string type = TypeText(s.type).str();
  while (type.size() > 1 && type.back() == ' ') type.pop_back();
  std::string text = Escaped(type) + " " + std::to_string(s.id);
  if (s.ordinal > 0) text += " #" + std::to_string(s.ordinal + 1);
  return text;
}

// The data of one entry of an open library, when it is not loaded. Loading by type and id
// would give the first of resources that share them, so the entry's own data is read from the
// library's file at the entry's offset, as LoadRes reads it, to the end of the block.
// The resources before it are earlier: a report names it by its place among equals.
int ReadEntryBytes(Console& console, const std::string& path, const Snapshot& s,
                   const Snapshot* earlier, size_t earlierCount, ResFile& library,
                   const ResEntry& entry, uint8_t* block) {
  // Named only when something is reported.
  const auto subject = [&] {
    Snapshot named = s;
    named.ordinal = static_cast<uint32_t>(
        std::count_if(earlier, earlier + earlierCount,
                      [&s](const Snapshot& e) { return e.type == s.type && e.id == s.id; }));
    return path + ": " + What(named);
  };
  if (entry.size > kMaxReadCount) {
    return ReportCode(console, subject(), READ_ERROR,
                      "the resource holds " + std::to_string(entry.size) +
                          " bytes; the library loads at most " + std::to_string(kMaxReadCount));
  }
  if (library.header.fileHandle == -1) return ReportCode(console, subject(), SEEK_ERROR);
  if (ReadEntryData(&library, entry, block) != 0) {
    return ReportCode(console, subject(), READ_ERROR);
  }
  return kExitOk;
}

// A resource whose data is read, and where its data lies in the library's file.
struct Pending {
  uint32_t place = 0;  // in the library's resources
  uint32_t dataOffset = 0;
};

// Reads the data of the resources pending, in their order, into the library's block: the data
// of resources that lie one after the other in the file, up to kMaxReadCount bytes, in one
// read (a large one straight into the block), the others one by one. Where a read of several
// fails, they are read one by one, so that the first that cannot be read is the one reported,
// as when each is read alone; false (reported) then.
bool ReadPending(Console& console, const std::string& path, ResFile& library,
                 const std::vector<Pending>& pending, Library* out) {
  std::vector<Snapshot>& res = out->res;
  for (size_t k = 0; k < pending.size();) {
    size_t m = k;
    size_t total = 0;
    for (; m < pending.size(); ++m) {
      const size_t size = res[pending[m].place].size;
      if (size > kMaxReadCount || total + size > kMaxReadCount) break;
      if (m > k && uint64_t{pending[m - 1].dataOffset} + res[pending[m - 1].place].size !=
                       pending[m].dataOffset)
        break;
      total += size;
    }
    uint8_t* at = out->read.get() + out->readSize;
    bool read = false;
    if (m - k > 1 && library.header.fileHandle != -1) {
      ResEntry span;
      span.dataOffset = pending[k].dataOffset;
      span.size = static_cast<uint16_t>(total);
      read = ReadEntryData(&library, span, at) == 0;
    }
    if (m == k) m = k + 1;  // more than the library loads: reported below
    for (size_t j = k; j < m; ++j) {
      Snapshot& s = res[pending[j].place];
      if (!read) {
        ResEntry entry;
        entry.dataOffset = pending[j].dataOffset;
        entry.size = s.size;
        if (ReadEntryBytes(console, path, s, res.data(), pending[j].place, library, entry, at) !=
            kExitOk)
          return false;
      }
      s.data = at;
      at += s.size;
      out->readSize += s.size;
    }
    k = m;
  }
  return true;
}

// Opens the library at path and takes every resource with its data; false (reported) when the
// library cannot be opened or a resource cannot be read.
bool TakeSnapshot(Console& console, const std::string& path, Library* out) {
  out->handle = LoadResFile(path.c_str());
  if (out->handle < 0) {
    (void)ReportCode(console, path, out->handle, OpenFailureHint(out->handle));
    return false;
  }
  // How many resources there are and how many bytes their data needs, so that nothing grows
  // (and moves) while it is filled: the data taken stays where it was read.
  size_t count = 0, loaded = 0, unloaded = 0, runs = 0;
  int16_t rc = IterateTypes(out->handle, [&](const TypeEntry& type, ResFile&) -> int16_t {
    ++runs;
    for (uint16_t r = 0; type.map != nullptr && r < type.count; ++r) {
      const ResEntry& e = type.map[r];
      ++count;
      if ((e.attributes & kResLoaded) != 0 || e.size == 0)
        ++loaded;
      else if (e.size <= kMaxReadCount)
        unloaded += e.size;
    }
    return 1;
  });
  out->res.reserve(count);
  out->runs.reserve(runs);
  if (unloaded > 0) out->read.reset(new (std::nothrow) uint8_t[unloaded]);
  if (unloaded > 0 && out->read == nullptr) {
    (void)ReportCode(console, path, NO_MEMORY);
    return false;
  }
  std::vector<Pending> pending;
  pending.reserve(count - std::min(count, loaded));
  ResFile* lib = nullptr;
  if (rc == 0) {
    rc = IterateTypes(out->handle, [&](const TypeEntry& type, ResFile& library) -> int16_t {
      lib = &library;
      const auto begin = static_cast<uint32_t>(out->res.size());
      for (uint16_t r = 0; type.map != nullptr && r < type.count; ++r) {
        const ResEntry& e = type.map[r];
        Snapshot s;
        s.type = type.type;
        s.id = e.id;
        s.size = e.size;
        s.preload = (e.attributes & kResPreload) != 0;
        s.name = e.name;
        if ((e.attributes & kResLoaded) != 0) {
          s.data = e.data;
          if (s.data == nullptr) s.size = 0;
        } else if (e.size != 0) {
          pending.push_back({static_cast<uint32_t>(out->res.size()), e.dataOffset});
        }
        out->res.push_back(s);
      }
      const auto end = static_cast<uint32_t>(out->res.size());
      if (!out->runs.empty() && out->runs.back().type == type.type)
        out->runs.back().end = end;
      else if (end > begin)
        out->runs.push_back({type.type, begin, end});
      return 1;
    });
  }
  if (rc != 0) {
    (void)ReportCode(console, path, rc);
    return false;
  }
  return pending.empty() || ReadPending(console, path, *lib, pending, out);
}

std::string NameText(const char* name) {
  std::string text = "\"";
  text += Escaped(name);
  text += '"';
  return text;
}

std::string Bytes(size_t size) {
  return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

// "(12 bytes, preload, name "X")" for an added or removed resource.
std::string Summary(const Snapshot& s) {
  std::string text = "(";
  text += Bytes(s.size);
  if (s.preload) text += ", preload";
  if (s.name != nullptr) {
    text += ", name ";
    text += NameText(s.name);
  }
  return text + ")";
}

// Lines that differ at the same position, old and new; a line one side lacks is null there.
struct LinePair {
  const std::string* before = nullptr;
  const std::string* after = nullptr;
};

std::vector<LinePair> DifferingLines(const std::vector<std::string>& before,
                                     const std::vector<std::string>& after) {
  std::vector<LinePair> pairs;
  for (size_t i = 0; i < before.size() || i < after.size(); ++i) {
    const bool inBefore = i < before.size(), inAfter = i < after.size();
    if (inBefore && inAfter && before[i] == after[i]) continue;
    pairs.push_back({inBefore ? &before[i] : nullptr, inAfter ? &after[i] : nullptr});
  }
  return pairs;
}

std::vector<std::string> HexRows(const Snapshot& s) {
  std::vector<std::string> rows;
  for (size_t row = 0; row < s.size; row += 16) rows.push_back(HexDumpRow(s.data, s.size, row));
  return rows;
}

std::string NameChange(const Snapshot& before, const Snapshot& after) {
  if (before.name == nullptr) return "name added " + NameText(after.name);
  if (after.name == nullptr) return "name removed " + NameText(before.name);
  return "name " + NameText(before.name) + " -> " + NameText(after.name);
}

// One difference: a resource only the new library has (before is null), only the old one has
// (after is null), or one that both hold and that differs. The lines of the fields and of the
// bytes are those of the resource as each library holds it.
struct Change {
  const Snapshot* before = nullptr;
  const Snapshot* after = nullptr;
  bool data = false;
  bool name = false;
  bool preload = false;
  std::vector<std::string> fieldsBefore, fieldsAfter;
  std::vector<std::string> rowsBefore, rowsAfter;
};

bool SameData(const Snapshot& a, const Snapshot& b) {
  return a.size == b.size && (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
}

bool SameName(const Snapshot& a, const Snapshot& b) {
  if (a.name == nullptr || b.name == nullptr) return a.name == b.name;
  return std::strcmp(a.name, b.name) == 0;
}

// The change of a resource both libraries hold; false when nothing differs.
bool Compare(const Snapshot& before, const Snapshot& after, bool bytes, Change* change) {
  change->before = &before;
  change->after = &after;
  change->data = !SameData(before, after);
  change->name = !SameName(before, after);
  change->preload = before.preload != after.preload;
  if (!change->data) return change->name || change->preload;
  const std::string beforeType = TypeText(before.type).str(),
                    afterType = TypeText(after.type).str();
  if (KnownRecord(beforeType, before.id, before.size) &&
      KnownRecord(afterType, after.id, after.size)) {
    change->fieldsBefore = DecodeRecord(beforeType, before.id, before.data, before.size).lines;
    change->fieldsAfter = DecodeRecord(afterType, after.id, after.data, after.size).lines;
  }
  if (bytes) {
    change->rowsBefore = HexRows(before);
    change->rowsAfter = HexRows(after);
  }
  return true;
}

constexpr uint32_t kNone = UINT32_MAX;

// The resources of one library in the order of the report: by the slot of their type, and in
// their library's order within a slot. The resources of slot s are places[start[s]] up to
// places[start[s + 1]].
struct ByType {
  std::vector<uint32_t> places;
  std::vector<uint32_t> start;
};

// The types' slots: the stretches of the new library and then those of the old one are
// numbered in turn, and every stretch of a type takes the number of the first stretch of that
// type, so that the types come in the order they first come, the new library's first. Found
// by sorting the stretches' types, however many types there are.
std::vector<uint32_t> TypeSlots(const Library& after, const Library& before) {
  std::vector<std::pair<uint32_t, uint32_t>> index;  // type, number of the stretch
  index.reserve(after.runs.size() + before.runs.size());
  for (const Run& run : after.runs)
    index.emplace_back(run.type, static_cast<uint32_t>(index.size()));
  for (const Run& run : before.runs)
    index.emplace_back(run.type, static_cast<uint32_t>(index.size()));
  std::sort(index.begin(), index.end());
  std::vector<uint32_t> slots(index.size());
  for (size_t k = 0; k < index.size(); ++k) {
    const bool same = k > 0 && index[k - 1].first == index[k].first;
    slots[index[k].second] = same ? slots[index[k - 1].second] : index[k].second;
  }
  return slots;
}

// A stable counting sort of the library's resources by the slots of their stretches (slot
// holds one for each stretch).
ByType SortByType(const Library& lib, const uint32_t* slot, size_t slotCount) {
  ByType out;
  out.start.assign(slotCount + 1, 0);
  for (size_t r = 0; r < lib.runs.size(); ++r)
    out.start[slot[r] + 1] += lib.runs[r].end - lib.runs[r].begin;
  for (size_t s = 0; s < slotCount; ++s) out.start[s + 1] += out.start[s];
  std::vector<uint32_t> next(out.start.begin(), out.start.end() - 1);
  out.places.resize(lib.res.size());
  for (size_t r = 0; r < lib.runs.size(); ++r) {
    for (uint32_t i = lib.runs[r].begin; i < lib.runs[r].end; ++i) out.places[next[slot[r]]++] = i;
  }
  return out;
}

// An id and a place among the resources of a slot.
using Keyed = std::pair<uint16_t, uint32_t>;

// The resources of one slot in one library, sorted by id and place, their ordinals set.
std::vector<Keyed> SlotKeys(std::vector<Snapshot>* res, const uint32_t* places, size_t count) {
  std::vector<Keyed> keys;
  keys.reserve(count);
  for (size_t k = 0; k < count; ++k)
    keys.emplace_back(static_cast<uint16_t>((*res)[places[k]].id), places[k]);
  if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
  for (size_t i = 1; i < keys.size(); ++i) {
    if (keys[i - 1].first == keys[i].first)
      (*res)[keys[i].second].ordinal = (*res)[keys[i - 1].second].ordinal + 1;
  }
  return keys;
}

// Whether the ids of a slot's resources rise strictly: then none repeats, every ordinal is 0,
// and the places are in the order of their ids.
bool IdsRise(const std::vector<Snapshot>& res, const uint32_t* places, size_t count) {
  for (size_t k = 1; k < count; ++k) {
    if (static_cast<uint16_t>(res[places[k - 1]].id) >= static_cast<uint16_t>(res[places[k]].id))
      return false;
  }
  return true;
}

// Matches the resources of one slot: the k-th with a type and an id in the old library with
// the k-th in the new one. One merge of the two lists in id order; when the ids of both rise
// already, of the places themselves.
void MatchSlot(std::vector<Snapshot>* before, const uint32_t* beforePlaces, size_t beforeCount,
               std::vector<Snapshot>* after, const uint32_t* afterPlaces, size_t afterCount,
               std::vector<uint32_t>* beforeMatch, std::vector<uint32_t>* afterMatch) {
  const auto merge = [&](const auto& beforeKey, const auto& afterKey, const auto& beforeAt,
                         const auto& afterAt) {
    size_t b = 0, a = 0;
    while (b < beforeCount && a < afterCount) {
      const auto kb = beforeKey(b), ka = afterKey(a);
      if (kb < ka) {
        ++b;
      } else if (ka < kb) {
        ++a;
      } else {
        (*beforeMatch)[beforeAt(b)] = afterAt(a);
        (*afterMatch)[afterAt(a)] = beforeAt(b);
        ++b;
        ++a;
      }
    }
  };
  if (IdsRise(*before, beforePlaces, beforeCount) && IdsRise(*after, afterPlaces, afterCount)) {
    merge([&](size_t b) { return static_cast<uint16_t>((*before)[beforePlaces[b]].id); },
          [&](size_t a) { return static_cast<uint16_t>((*after)[afterPlaces[a]].id); },
          [&](size_t b) { return beforePlaces[b]; }, [&](size_t a) { return afterPlaces[a]; });
    return;
  }
  const std::vector<Keyed> beforeKeys = SlotKeys(before, beforePlaces, beforeCount);
  const std::vector<Keyed> afterKeys = SlotKeys(after, afterPlaces, afterCount);
  merge(
      [&](size_t b) {
        return std::pair<uint16_t, uint32_t>(beforeKeys[b].first,
                                             (*before)[beforeKeys[b].second].ordinal);
      },
      [&](size_t a) {
        return std::pair<uint16_t, uint32_t>(afterKeys[a].first,
                                             (*after)[afterKeys[a].second].ordinal);
      },
      [&](size_t b) { return beforeKeys[b].second; },
      [&](size_t a) { return afterKeys[a].second; });
}

std::vector<Change> Changes(Library* before, Library* after, bool bytes) {
  const std::vector<uint32_t> slots = TypeSlots(*after, *before);
  const ByType afterByType = SortByType(*after, slots.data(), slots.size());
  const ByType beforeByType = SortByType(*before, slots.data() + after->runs.size(), slots.size());
  std::vector<uint32_t> beforeMatch(before->res.size(), kNone);
  std::vector<uint32_t> afterMatch(after->res.size(), kNone);
  for (size_t t = 0; t < slots.size(); ++t) {
    const uint32_t b = beforeByType.start[t], a = afterByType.start[t];
    const size_t bn = beforeByType.start[t + 1] - b, an = afterByType.start[t + 1] - a;
    if (bn == 0 && an == 0) continue;
    MatchSlot(&before->res, beforeByType.places.data() + b, bn, &after->res,
              afterByType.places.data() + a, an, &beforeMatch, &afterMatch);
  }
  std::vector<Change> changes;
  for (size_t t = 0; t < slots.size(); ++t) {
    for (uint32_t k = afterByType.start[t]; k < afterByType.start[t + 1]; ++k) {
      const uint32_t i = afterByType.places[k];
      const Snapshot& s = after->res[i];
      if (afterMatch[i] == kNone) {
        Change change;
        change.after = &s;
        changes.push_back(std::move(change));
        continue;
      }
      const Snapshot& was = before->res[afterMatch[i]];
      if (SameData(was, s) && SameName(was, s) && was.preload == s.preload) continue;
      Change change;
      if (Compare(was, s, bytes, &change)) changes.push_back(std::move(change));
    }
    for (uint32_t k = beforeByType.start[t]; k < beforeByType.start[t + 1]; ++k) {
      const uint32_t i = beforeByType.places[k];
      if (beforeMatch[i] != kNone) continue;
      Change change;
      change.before = &before->res[i];
      changes.push_back(std::move(change));
    }
  }
  return changes;
}

void PairLines(const std::vector<LinePair>& pairs, std::string* out) {
  for (const LinePair& p : pairs) {
    if (p.before != nullptr) out->append("  - ").append(*p.before).append("\n");
    if (p.after != nullptr) out->append("  + ").append(*p.after).append("\n");
  }
}

std::string ChangeText(const Change& c) {
  if (c.before == nullptr) return "added " + What(*c.after) + " " + Summary(*c.after) + "\n";
  if (c.after == nullptr) return "removed " + What(*c.before) + " " + Summary(*c.before) + "\n";
  std::vector<std::string> parts;
  if (c.data) {
    const size_t was = c.before->size, is = c.after->size;
    parts.push_back(was == is ? "data" : "data, " + Bytes(was) + " -> " + Bytes(is));
  }
  if (c.name) parts.push_back(NameChange(*c.before, *c.after));
  if (c.preload) parts.push_back(c.after->preload ? "preload mark added" : "preload mark removed");
  std::string text = "changed " + What(*c.after) + ": " + parts[0];
  for (size_t i = 1; i < parts.size(); ++i) text += "; " + parts[i];
  text += "\n";
  PairLines(DifferingLines(c.fieldsBefore, c.fieldsAfter), &text);
  PairLines(DifferingLines(c.rowsBefore, c.rowsAfter), &text);
  return text;
}

std::string Report(const std::vector<Change>& changes) {
  std::string text;
  for (const Change& c : changes) text += ChangeText(c);
  return text;
}

Json SideJson(const Snapshot* s) {
  if (s == nullptr) return nullptr;
  Json j = ResourceJson(LineOf(*s));
  j.erase("type");
  j.erase("type_hex");
  j.erase("id");
  return j;
}

Json PairsJson(const std::vector<LinePair>& pairs) {
  Json list = Json::array();
  for (const LinePair& p : pairs) {
    Json pair;
    pair["old"] = p.before != nullptr ? Json(*p.before) : Json(nullptr);
    pair["new"] = p.after != nullptr ? Json(*p.after) : Json(nullptr);
    list.push_back(std::move(pair));
  }
  return list;
}

Json ChangeJson(const Change& c, bool bytes) {
  const Snapshot& s = c.after != nullptr ? *c.after : *c.before;
  Json j;
  j["change"] = c.before == nullptr ? "added" : c.after == nullptr ? "removed" : "changed";
  j["what"] = What(s);
  const std::string type = TypeText(s.type).str();
  j["type"] = TypeJsonText(type);
  j["type_hex"] = HexText(type);
  j["id"] = s.id;
  j["place"] = s.ordinal + 1;
  Json parts = Json::array();
  if (c.data) parts.push_back("data");
  if (c.name) parts.push_back("name");
  if (c.preload) parts.push_back("preload");
  j["changed"] = std::move(parts);
  j["old"] = SideJson(c.before);
  j["new"] = SideJson(c.after);
  j["fields"] = PairsJson(DifferingLines(c.fieldsBefore, c.fieldsAfter));
  if (bytes) j["rows"] = PairsJson(DifferingLines(c.rowsBefore, c.rowsAfter));
  return j;
}

std::string ReportJson(const Invocation& inv, const std::vector<Change>& changes) {
  const bool bytes = inv.Has("--bytes");
  Json list = Json::array();
  for (const Change& c : changes) list.push_back(ChangeJson(c, bytes));
  Json document;
  document["old_file"] = PathJson(inv.args[0].text);
  document["new_file"] = PathJson(inv.args[1].text);
  document["differ"] = !changes.empty();
  document["changes"] = std::move(list);
  return JsonText(document);
}

}  // namespace

int RunDiff(const Invocation& inv, Console& console) {
  Library before;
  Library after;
  if (!TakeSnapshot(console, inv.args[0].text, &before)) return kExitTrouble;
  if (!TakeSnapshot(console, inv.args[1].text, &after)) return kExitTrouble;
  const std::vector<Change> changes = Changes(&before, &after, inv.Has("--bytes"));
  console.out << (inv.Has("--json") ? ReportJson(inv, changes) : Report(changes));
  console.out.flush();
  if (!console.out) {
    (void)ReportFailure(console, "standard output", "cannot be written");
    return kExitTrouble;
  }
  return changes.empty() ? kExitOk : kExitFailure;
}
