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
  const std::string text = ShowResource(s.line.type, s.line.id, s.data.data(), s.data.size());
  std::vector<std::string> lines;
  size_t pos = text.find('\n');
  while (pos != std::string::npos && pos + 1 < text.size()) {
    const size_t end = text.find('\n', pos + 1);
    std::string line = text.substr(pos + 1, end - pos - 1);
    if (line.compare(0, 2, "  ") == 0) line.erase(0, 2);
    lines.push_back(std::move(line));
    pos = end;
  }
  return lines;
}

// Lines that differ at the same position: the old one after "-", the new one after "+".
void DifferingLines(const std::vector<std::string>& before, const std::vector<std::string>& after,
                    std::string* out) {
  for (size_t i = 0; i < before.size() || i < after.size(); ++i) {
    const bool inBefore = i < before.size(), inAfter = i < after.size();
    if (inBefore && inAfter && before[i] == after[i]) continue;
    if (inBefore) *out += "  - " + before[i] + "\n";
    if (inAfter) *out += "  + " + after[i] + "\n";
  }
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

// The report of one resource both libraries hold; empty when nothing differs.
std::string Compare(const Snapshot& before, const Snapshot& after, bool bytes) {
  std::vector<std::string> parts;
  const bool dataChanged = before.data != after.data;
  if (dataChanged) {
    parts.push_back(before.data.size() == after.data.size()
                        ? "data"
                        : "data, " + Bytes(before.data.size()) + " -> " + Bytes(after.data.size()));
  }
  if (before.line.named != after.line.named || before.line.name != after.line.name) {
    parts.push_back(NameChange(before.line, after.line));
  }
  if (before.line.preload != after.line.preload) {
    parts.push_back(after.line.preload ? "preload mark added" : "preload mark removed");
  }
  if (parts.empty()) return {};
  std::string text = "changed " + What(after) + ": " + parts[0];
  for (size_t i = 1; i < parts.size(); ++i) text += "; " + parts[i];
  text += "\n";
  if (!dataChanged) return text;
  if (KnownRecord(before.line.type, before.line.id, before.data.size()) &&
      KnownRecord(after.line.type, after.line.id, after.data.size())) {
    DifferingLines(FieldLines(before), FieldLines(after), &text);
  }
  if (bytes) DifferingLines(HexRows(before.data), HexRows(after.data), &text);
  return text;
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

std::string Report(const std::vector<Snapshot>& before, const std::vector<Snapshot>& after,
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
  std::string text;
  for (size_t t = 0; t < types.size(); ++t) {
    for (size_t i : afterByType[t]) {
      const Snapshot& s = after[i];
      const size_t* found = Find(beforeIndex, KeyOf(s));
      text += found == nullptr ? "added " + What(s) + " " + Summary(s) + "\n"
                               : Compare(before[*found], s, bytes);
    }
    for (size_t i : beforeByType[t]) {
      const Snapshot& s = before[i];
      if (Find(afterIndex, KeyOf(s)) == nullptr) {
        text += "removed " + What(s) + " " + Summary(s) + "\n";
      }
    }
  }
  return text;
}

}  // namespace

int RunDiff(const Invocation& inv, Console& console) {
  std::vector<Snapshot> before;
  std::vector<Snapshot> after;
  if (!TakeSnapshot(console, inv.args[0].text, &before)) return kExitTrouble;
  if (!TakeSnapshot(console, inv.args[1].text, &after)) return kExitTrouble;
  const std::string report = Report(before, after, inv.Has("--bytes"));
  console.out << report;
  console.out.flush();
  if (!console.out) {
    (void)ReportFailure(console, "standard output", "cannot be written");
    return kExitTrouble;
  }
  return report.empty() ? kExitOk : kExitFailure;
}
