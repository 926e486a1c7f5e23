// diff: what changed between two libraries, resource by resource.
//
// Resources are matched by type and id. Lines follow the new library's type map and, within a
// type, its resource map; resources of a type that only the old library has, and the old
// library's resources that the new one lacks, follow in the old library's order. Records that
// show decodes are compared field by field; --bytes adds the rows of changed bytes.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "library.h"
#include "reslib/ldrfile.h"
#include "show.h"

namespace {

// Exit status of diff when a library cannot be read, as for a usage error (diff's "trouble").
constexpr int kExitTrouble = kExitUsage;

struct Snapshot {
  ResLine line;
  std::vector<uint8_t> data;
};

// "TYPE ID" as show names a resource: the type without the blanks that pad it.
std::string What(const ResLine& line) {
  std::string type = line.type;
  while (type.size() > 1 && type.back() == ' ') type.pop_back();
  return Escaped(type) + " " + std::to_string(line.id);
}

// Every resource of the library at path with a copy of its data; false (reported) when the
// library cannot be opened or a resource cannot be loaded.
bool TakeSnapshot(Console& console, const std::string& path, std::vector<Snapshot>* out) {
  const int16_t handle = LoadResFile(path.c_str());
  if (handle < 0) {
    (void)ReportCode(console, path, handle, OpenFailureHint(handle));
    return false;
  }
  std::vector<ResLine> lines;
  bool ok = true;
  if (int16_t rc = CollectResources(handle, &lines); rc != 0) {
    (void)ReportCode(console, path, rc);
    ok = false;
  }
  for (size_t i = 0; ok && i < lines.size(); ++i) {
    const ResLine& line = lines[i];
    const uint8_t* data = nullptr;
    uint16_t size = 0;
    const std::string subject = path + ": " + What(line);
    if (LoadForReading(console, subject, line.type, line.id, &data, &size) != kExitOk) {
      ok = false;
      break;
    }
    Snapshot s{line, {}};
    if (data != nullptr) s.data.assign(data, data + size);
    out->push_back(std::move(s));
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
  std::string text = "changed " + What(after.line) + ": " + parts[0];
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

using Key = std::pair<std::string, int16_t>;

std::map<Key, size_t> Index(const std::vector<Snapshot>& library) {
  std::map<Key, size_t> index;
  for (size_t i = 0; i < library.size(); ++i) {
    index.emplace(Key{library[i].line.type, library[i].line.id}, i);
  }
  return index;
}

std::string Report(const std::vector<Snapshot>& before, const std::vector<Snapshot>& after,
                   bool bytes) {
  const std::map<Key, size_t> beforeIndex = Index(before);
  const std::map<Key, size_t> afterIndex = Index(after);
  std::vector<std::string> types;
  for (const std::vector<Snapshot>* library : {&after, &before}) {
    for (const Snapshot& s : *library) {
      if (std::find(types.begin(), types.end(), s.line.type) == types.end()) {
        types.push_back(s.line.type);
      }
    }
  }
  std::string text;
  for (const std::string& type : types) {
    for (const Snapshot& s : after) {
      if (s.line.type != type) continue;
      auto found = beforeIndex.find(Key{type, s.line.id});
      text += found == beforeIndex.end() ? "added " + What(s.line) + " " + Summary(s) + "\n"
                                         : Compare(before[found->second], s, bytes);
    }
    for (const Snapshot& s : before) {
      if (s.line.type == type && afterIndex.count(Key{type, s.line.id}) == 0) {
        text += "removed " + What(s.line) + " " + Summary(s) + "\n";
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
