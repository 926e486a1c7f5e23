// The report of what a scripted run changed: the resources the panels and the interface choice
// store, taken before and after, and the lines kvt_rlb diff prints for those that differ.
#include "editor/cardopts_changes.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "config/decode.h"
#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_units.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"

namespace {

// The resources the interface choice (CARD 1) and the units store, for the report of what
// changed: CARD 1, then those of each unit in list order.
std::vector<StoredRes> StoredResources() {
  std::vector<StoredRes> stored{{"CARD", kCardResId}};
  for (const InterfaceUnit* unit : InterfaceUnits())
    stored.insert(stored.end(), unit->stores.begin(), unit->stores.end());
  return stored;
}
// Larger than any of those records.
constexpr size_t kSnapshotBuffer = 4096;

// The stored resources in the library's order, type by type and within a type in map order,
// as the report of kvt_rlb diff follows it; any the iteration did not reach follow in table
// order.
std::vector<ResSnapshot> OrderedResources() {
  std::vector<ResSnapshot> order;
  const std::vector<StoredRes> stored = StoredResources();
  const auto wanted = [&stored](const std::string& type, int16_t id) {
    return std::any_of(stored.begin(), stored.end(),
                       [&](const StoredRes& r) { return type == r.type && id == r.id; });
  };
  const auto listed = [&order](const std::string& type, int16_t id) {
    return std::any_of(order.begin(), order.end(),
                       [&](const ResSnapshot& s) { return s.type == type && s.id == id; });
  };
  (void)IterateTypes(Editor().libraryHandle, [&](const TypeEntry& type, ResFile&) -> int16_t {
    const std::string text = TypeText(type.type).str();
    for (uint16_t r = 0; type.map != nullptr && r < type.count; ++r) {
      if (wanted(text, type.map[r].id) && !listed(text, type.map[r].id))
        order.push_back({text, type.map[r].id, false, {}});
    }
    return 1;
  });
  for (const StoredRes& r : stored) {
    if (!listed(r.type, r.id)) order.push_back({r.type, r.id, false, {}});
  }
  return order;
}

std::string Bytes(size_t size) {
  return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

// The lines kvt_rlb show prints for a record's fields, without its heading and indentation.
std::vector<std::string> FieldLines(const ResSnapshot& s) {
  return DecodeRecord(s.type, s.id, s.data.data(), s.data.size()).lines;
}

}  // namespace

std::vector<ResSnapshot> SnapshotStoredResources() {
  std::vector<ResSnapshot> snapshot = OrderedResources();
  std::vector<uint8_t> buffer(kSnapshotBuffer);
  for (ResSnapshot& s : snapshot) {
    size_t size = 0;
    if (int16_t rc = LoadInto(s.type.c_str(), s.id, buffer.data(), buffer.size(), &size)) {
      if (rc != RES_NOT_FOUND && rc != TYPE_NOT_FOUND && rc != RES_TOO_BIG) s.failure = rc;
      continue;
    }
    s.present = true;
    s.data.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
  }
  return snapshot;
}

std::vector<std::string> ChangeLines(const std::vector<ResSnapshot>& before,
                                     const std::vector<ResSnapshot>& after) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    const ResSnapshot& b = before[i];
    const ResSnapshot& a = after[i];
    if (!b.present || !a.present || b.data == a.data) continue;
    std::string head = "changed " + a.type + " " + std::to_string(a.id) + ": data";
    if (b.data.size() != a.data.size())
      head += ", " + Bytes(b.data.size()) + " -> " + Bytes(a.data.size());
    lines.push_back(head);
    if (!KnownRecord(b.type, b.id, b.data.size()) || !KnownRecord(a.type, a.id, a.data.size()))
      continue;
    const std::vector<std::string> old = FieldLines(b);
    const std::vector<std::string> now = FieldLines(a);
    for (size_t l = 0; l < old.size() || l < now.size(); ++l) {
      if (l < old.size() && l < now.size() && old[l] == now[l]) continue;
      if (l < old.size()) lines.push_back("  - " + old[l]);
      if (l < now.size()) lines.push_back("  + " + now[l]);
    }
  }
  return lines;
}
