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
  const char* name = nullptr;
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t ordinal = 0;  // how many resources with the same type and id come before it
};

// An open library and its resources, in type-map order and then map order. The data of the
// resources that were not loaded is read into one block of its own.
struct Library {
  int16_t handle = -1;
  std::vector<Snapshot> res;
  std::vector<uint8_t> read;
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (handle >= 0) (void)CloseResFile(handle);
  }
};

std::string TypeText(uint32_t type) {
  std::string text(kMaxTypeLength, ' ');
  for (size_t i = 0; i < kMaxTypeLength; ++i) text[i] = static_cast<char>(type >> (8 * i));
  return text;
}

// The resource as show and list describe it.
ResLine LineOf(const Snapshot& s) {
  ResLine line;
  line.type = TypeText(s.type);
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
  std::string type = TypeText(s.type);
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
                   const std::vector<Snapshot>& earlier, ResFile& library, const ResEntry& entry,
                   std::vector<uint8_t>* block) {
  // Named only when something is reported.
  const auto subject = [&] {
    Snapshot named = s;
    named.ordinal =
        static_cast<size_t>(std::count_if(earlier.begin(), earlier.end(), [&s](const Snapshot& e) {
          return e.type == s.type && e.id == s.id;
        }));
    return path + ": " + What(named);
  };
  if (entry.size > kMaxReadCount) {
    return ReportCode(console, subject(), READ_ERROR,
                      "the resource holds " + std::to_string(entry.size) +
                          " bytes; the library loads at most " + std::to_string(kMaxReadCount));
  }
  if (library.header.fileHandle == -1) return ReportCode(console, subject(), SEEK_ERROR);
  const size_t at = block->size();
  block->resize(at + entry.size);
  if (ReadEntryData(&library, entry, block->data() + at) != 0) {
    return ReportCode(console, subject(), READ_ERROR);
  }
  return kExitOk;
}

// Opens the library at path and takes every resource with its data; false (reported) when the
// library cannot be opened or a resource cannot be read.
bool TakeSnapshot(Console& console, const std::string& path, Library* out) {
  out->handle = LoadResFile(path.c_str());
  if (out->handle < 0) {
    (void)ReportCode(console, path, out->handle, OpenFailureHint(out->handle));
    return false;
  }
  bool ok = true;
  // Where each resource's data lies in the block read, while the block may still grow.
  std::vector<size_t> readAt;
  const int16_t rc =
      IterateTypes(out->handle, [&](const TypeEntry& type, ResFile& library) -> int16_t {
        for (uint16_t r = 0; type.map != nullptr && r < type.count; ++r) {
          const ResEntry& e = type.map[r];
          Snapshot s;
          s.type = type.type;
          s.id = e.id;
          s.size = e.size;
          s.preload = (e.attributes & kResPreload) != 0;
          s.name = e.name;
          size_t at = SIZE_MAX;
          if ((e.attributes & kResLoaded) != 0) {
            s.data = e.data;
            if (s.data == nullptr) s.size = 0;
          } else if (e.size != 0) {
            at = out->read.size();
            if (ReadEntryBytes(console, path, s, out->res, library, e, &out->read) != kExitOk) {
              ok = false;
              return 0;
            }
          }
          out->res.push_back(s);
          readAt.push_back(at);
        }
        return 1;
      });
  if (rc != 0) {
    (void)ReportCode(console, path, rc);
    ok = false;
  }
  for (size_t i = 0; ok && i < out->res.size(); ++i) {
    if (readAt[i] != SIZE_MAX) out->res[i].data = out->read.data() + readAt[i];
  }
  return ok;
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
  const std::string beforeType = TypeText(before.type), afterType = TypeText(after.type);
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

constexpr size_t kNone = SIZE_MAX;

// Type and id in one number, and the resource's place in its library.
using Keyed = std::pair<uint64_t, size_t>;

std::vector<Keyed> SortedKeys(const std::vector<Snapshot>& res) {
  std::vector<Keyed> keys;
  keys.reserve(res.size());
  for (size_t i = 0; i < res.size(); ++i)
    keys.emplace_back(uint64_t{res[i].type} << 16 | static_cast<uint16_t>(res[i].id), i);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Numbers the resources that share a type and an id in their library's order: sorted by key
// and then by place, those with one key follow each other in that order.
void SetOrdinals(const std::vector<Keyed>& keys, std::vector<Snapshot>* res) {
  for (size_t i = 0; i < keys.size(); ++i) {
    const bool follows = i > 0 && keys[i - 1].first == keys[i].first;
    (*res)[keys[i].second].ordinal = follows ? (*res)[keys[i - 1].second].ordinal + 1 : 0;
  }
}

// For each resource of each library, the place of the one it is matched with in the other, or
// kNone: the same type, id and ordinal. One pass over the two sorted lists.
void Match(const std::vector<Snapshot>& before, const std::vector<Keyed>& beforeKeys,
           const std::vector<Snapshot>& after, const std::vector<Keyed>& afterKeys,
           std::vector<size_t>* beforeMatch, std::vector<size_t>* afterMatch) {
  beforeMatch->assign(before.size(), kNone);
  afterMatch->assign(after.size(), kNone);
  const auto rank = [](const std::vector<Snapshot>& res, const Keyed& k) {
    return std::pair<uint64_t, size_t>(k.first, res[k.second].ordinal);
  };
  size_t b = 0, a = 0;
  while (b < beforeKeys.size() && a < afterKeys.size()) {
    const auto rb = rank(before, beforeKeys[b]), ra = rank(after, afterKeys[a]);
    if (rb < ra) {
      ++b;
    } else if (ra < rb) {
      ++a;
    } else {
      (*beforeMatch)[beforeKeys[b].second] = afterKeys[a].second;
      (*afterMatch)[afterKeys[a].second] = beforeKeys[b].second;
      ++b;
      ++a;
    }
  }
}

// The types of both libraries, the new one's first, each once, in the order they come; and
// for each library its resources' places by type: one pass over each, however many types.
struct TypeLists {
  std::vector<uint32_t> types;
  std::vector<std::vector<size_t>> after, before;
};

size_t TypeSlot(std::vector<uint32_t>* types, uint32_t type) {
  const auto at = std::find(types->begin(), types->end(), type);
  if (at != types->end()) return static_cast<size_t>(at - types->begin());
  types->push_back(type);
  return types->size() - 1;
}

void ListByType(const std::vector<Snapshot>& res, std::vector<uint32_t>* types,
                std::vector<std::vector<size_t>>* lists) {
  size_t slot = 0;
  for (size_t i = 0; i < res.size(); ++i) {
    if (i == 0 || res[i].type != res[i - 1].type) slot = TypeSlot(types, res[i].type);
    if (lists->size() <= slot) lists->resize(slot + 1);
    (*lists)[slot].push_back(i);
  }
}

std::vector<Change> Changes(Library* before, Library* after, bool bytes) {
  const std::vector<Keyed> beforeKeys = SortedKeys(before->res);
  const std::vector<Keyed> afterKeys = SortedKeys(after->res);
  SetOrdinals(beforeKeys, &before->res);
  SetOrdinals(afterKeys, &after->res);
  std::vector<size_t> beforeMatch, afterMatch;
  Match(before->res, beforeKeys, after->res, afterKeys, &beforeMatch, &afterMatch);
  TypeLists lists;
  ListByType(after->res, &lists.types, &lists.after);
  ListByType(before->res, &lists.types, &lists.before);
  lists.after.resize(lists.types.size());
  lists.before.resize(lists.types.size());
  std::vector<Change> changes;
  for (size_t t = 0; t < lists.types.size(); ++t) {
    for (size_t i : lists.after[t]) {
      const Snapshot& s = after->res[i];
      Change change;
      if (afterMatch[i] == kNone) {
        change.after = &s;
        changes.push_back(std::move(change));
      } else if (Compare(before->res[afterMatch[i]], s, bytes, &change)) {
        changes.push_back(std::move(change));
      }
    }
    for (size_t i : lists.before[t]) {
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
    if (p.before != nullptr) *out += "  - " + *p.before + "\n";
    if (p.after != nullptr) *out += "  + " + *p.after + "\n";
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
  const std::string type = TypeText(s.type);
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
