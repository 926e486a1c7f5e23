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
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commands.h"
#include "json.h"
#include "platform/support.h"
#include "reslib/format.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "show.h"

namespace {

// Exit status of diff when a library cannot be read, as for a usage error (diff's "trouble").
constexpr int kExitTrouble = kExitUsage;

struct Snapshot {
  ResLine line;
  std::vector<uint8_t> data;
  size_t ordinal = 0;  // how many resources with the same type and id come before it
};

// "TYPE ID" as show names a resource: the type without the blanks that pad it. A resource
// whose type and id an earlier one has already is told apart by its place: "XTBL 3 #2".
std::string What(const Snapshot& s) {
  std::string type = s.line.type;
  while (type.size() > 1 && type.back() == ' ') type.pop_back();
  std::string text = Escaped(type) + " " + std::to_string(s.line.id);
  if (s.ordinal > 0) text += " #" + std::to_string(s.ordinal + 1);
  return text;
}

std::string TypeText(uint32_t type) {
  std::string text(kMaxTypeLength, ' ');
  for (size_t i = 0; i < kMaxTypeLength; ++i) text[i] = static_cast<char>(type >> (8 * i));
  return text;
}

// The data of one entry of an open library. Loading by type and id would give the first of
// resources that share them, so the entry's own data is taken: from memory when it is loaded,
// otherwise from the library's file at the entry's offset, read as LoadRes reads it.
int ReadEntryBytes(Console& console, const std::string& path, const Snapshot& s, ResFile& library,
                   const ResEntry& entry, std::vector<uint8_t>* data) {
  // Named only when something is reported.
  const auto subject = [&] { return path + ": " + What(s); };
  if ((entry.attributes & kResLoaded) != 0) {
    if (entry.data != nullptr) data->assign(entry.data, entry.data + entry.size);
    return kExitOk;
  }
  if (entry.size == 0) return kExitOk;
  if (entry.size > kMaxReadCount) {
    return ReportCode(console, subject(), READ_ERROR,
                      "the resource holds " + std::to_string(entry.size) +
                          " bytes; the library loads at most " + std::to_string(kMaxReadCount));
  }
  if (library.header.fileHandle == -1) return ReportCode(console, subject(), SEEK_ERROR);
  data->resize(entry.size);
  if (ReadEntryData(&library, entry, data->data()) != 0) {
    return ReportCode(console, subject(), READ_ERROR);
  }
  return kExitOk;
}

// Every resource of the library at path, in type-map order and then map order, with a copy of
// its data; false (reported) when the library cannot be opened or a resource cannot be read.
bool TakeSnapshot(Console& console, const std::string& path, std::vector<Snapshot>* out) {
  const int16_t handle = LoadResFile(path.c_str());
  if (handle < 0) {
    (void)ReportCode(console, path, handle, OpenFailureHint(handle));
    return false;
  }
  bool ok = true;
  // How many resources with a type code and an id came so far.
  std::unordered_map<uint64_t, size_t> seen;
  const int16_t rc = IterateTypes(handle, [&](const TypeEntry& type, ResFile& library) -> int16_t {
    for (uint16_t r = 0; type.map != nullptr && r < type.count; ++r) {
      const ResEntry& e = type.map[r];
      Snapshot s;
      s.line.type = TypeText(type.type);
      s.line.id = e.id;
      s.line.size = e.size;
      s.line.preload = (e.attributes & kResPreload) != 0;
      s.line.named = e.name != nullptr;
      if (e.name != nullptr) s.line.name = e.name;
      s.ordinal = seen[uint64_t{type.type} << 16 | static_cast<uint16_t>(e.id)]++;
      if (ReadEntryBytes(console, path, s, library, e, &s.data) != kExitOk) {
        ok = false;
        return 0;
      }
      out->push_back(std::move(s));
    }
    return 1;
  });
  if (rc != 0) {
    (void)ReportCode(console, path, rc);
    ok = false;
  }
  CloseResFile(handle);
  return ok;
}

std::string NameText(const ResLine& line) {
  std::string text = "\"";
  text += Escaped(line.name);
  text += '"';
  return text;
}

std::string Bytes(size_t size) {
  return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

// "(12 bytes, preload, name "X")" for an added or removed resource.
std::string Summary(const Snapshot& s) {
  std::string text = "(";
  text += Bytes(s.data.size());
  if (s.line.preload) text += ", preload";
  if (s.line.named) {
    text += ", name ";
    text += NameText(s.line);
  }
  return text + ")";
}

// The lines show prints for the record's fields, without its heading and indentation.
std::vector<std::string> FieldLines(const Snapshot& s) {
  return DecodeResource(s.line.type, s.line.id, s.data.data(), s.data.size()).lines;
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

std::vector<std::string> HexRows(const std::vector<uint8_t>& data) {
  std::vector<std::string> rows;
  for (size_t row = 0; row < data.size(); row += 16) {
    rows.push_back(HexDumpRow(data.data(), data.size(), row));
  }
  return rows;
}

std::string NameChange(const ResLine& before, const ResLine& after) {
  if (!before.named) return "name added " + NameText(after);
  if (!after.named) return "name removed " + NameText(before);
  return "name " + NameText(before) + " -> " + NameText(after);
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

// The change of a resource both libraries hold; false when nothing differs.
bool Compare(const Snapshot& before, const Snapshot& after, bool bytes, Change* change) {
  change->before = &before;
  change->after = &after;
  change->data = before.data != after.data;
  change->name = before.line.named != after.line.named || before.line.name != after.line.name;
  change->preload = before.line.preload != after.line.preload;
  if (!change->data) return change->name || change->preload;
  if (KnownRecord(before.line.type, before.line.id, before.data.size()) &&
      KnownRecord(after.line.type, after.line.id, after.data.size())) {
    change->fieldsBefore = FieldLines(before);
    change->fieldsAfter = FieldLines(after);
  }
  if (bytes) {
    change->rowsBefore = HexRows(before.data);
    change->rowsAfter = HexRows(after.data);
  }
  return true;
}

// Type, id and place among the resources with that type and id.
// The type is taken as its code (its four characters, the first in the low byte): a number is
// compared more quickly than a text.
using Key = std::tuple<uint32_t, int16_t, size_t>;

Key KeyOf(const Snapshot& s) {
  uint32_t code = 0;
  for (size_t i = 0; i < s.line.type.size() && i < 4; ++i)
    code |= uint32_t{static_cast<uint8_t>(s.line.type[i])} << (8 * i);
  return Key{code, s.line.id, s.ordinal};
}

// Each resource's key and place, sorted by key (keys are unique: the place among equals is
// part of them).
using Index = std::vector<std::pair<Key, size_t>>;

Index IndexOf(const std::vector<Snapshot>& library) {
  Index index;
  index.reserve(library.size());
  for (size_t i = 0; i < library.size(); ++i) index.emplace_back(KeyOf(library[i]), i);
  std::sort(index.begin(), index.end());
  return index;
}

// The place of the resource with the key, or none.
const size_t* Find(const Index& index, const Key& key) {
  auto at =
      std::lower_bound(index.begin(), index.end(), key,
                       [](const std::pair<Key, size_t>& e, const Key& k) { return e.first < k; });
  return at != index.end() && at->first == key ? &at->second : nullptr;
}

std::vector<Change> Changes(const std::vector<Snapshot>& before, const std::vector<Snapshot>& after,
                            bool bytes) {
  const Index beforeIndex = IndexOf(before);
  const Index afterIndex = IndexOf(after);
  std::vector<std::string> types;
  for (const std::vector<Snapshot>* library : {&after, &before}) {
    for (const Snapshot& s : *library) {
      if (std::find(types.begin(), types.end(), s.line.type) == types.end()) {
        types.push_back(s.line.type);
      }
    }
  }
  // Each library's resources by type, in their order: one pass over each, however many types.
  const auto byType = [&types](const std::vector<Snapshot>& library) {
    std::vector<std::vector<size_t>> lists(types.size());
    size_t last = 0;
    for (size_t i = 0; i < library.size(); ++i) {
      if (types[last] != library[i].line.type)
        last = static_cast<size_t>(std::find(types.begin(), types.end(), library[i].line.type) -
                                   types.begin());
      lists[last].push_back(i);
    }
    return lists;
  };
  const std::vector<std::vector<size_t>> afterByType = byType(after);
  const std::vector<std::vector<size_t>> beforeByType = byType(before);
  std::vector<Change> changes;
  for (size_t t = 0; t < types.size(); ++t) {
    for (size_t i : afterByType[t]) {
      const Snapshot& s = after[i];
      const size_t* found = Find(beforeIndex, KeyOf(s));
      Change change;
      if (found == nullptr) {
        change.after = &s;
        changes.push_back(std::move(change));
      } else if (Compare(before[*found], s, bytes, &change)) {
        changes.push_back(std::move(change));
      }
    }
    for (size_t i : beforeByType[t]) {
      const Snapshot& s = before[i];
      if (Find(afterIndex, KeyOf(s)) == nullptr) {
        Change change;
        change.before = &s;
        changes.push_back(std::move(change));
      }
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
    const size_t was = c.before->data.size(), is = c.after->data.size();
    parts.push_back(was == is ? "data" : "data, " + Bytes(was) + " -> " + Bytes(is));
  }
  if (c.name) parts.push_back(NameChange(c.before->line, c.after->line));
  if (c.preload)
    parts.push_back(c.after->line.preload ? "preload mark added" : "preload mark removed");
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
  ResLine line = s->line;
  line.size = static_cast<uint16_t>(s->data.size());
  Json j = ResourceJson(line);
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
  j["type"] = TypeJsonText(s.line.type);
  j["type_hex"] = HexText(s.line.type);
  j["id"] = s.line.id;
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
  std::vector<Snapshot> before;
  std::vector<Snapshot> after;
  if (!TakeSnapshot(console, inv.args[0].text, &before)) return kExitTrouble;
  if (!TakeSnapshot(console, inv.args[1].text, &after)) return kExitTrouble;
  const std::vector<Change> changes = Changes(before, after, inv.Has("--bytes"));
  console.out << (inv.Has("--json") ? ReportJson(inv, changes) : Report(changes));
  console.out.flush();
  if (!console.out) {
    (void)ReportFailure(console, "standard output", "cannot be written");
    return kExitTrouble;
  }
  return changes.empty() ? kExitOk : kExitFailure;
}
