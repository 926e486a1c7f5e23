// What diff writes about the resources it compares: one change at a time, appended to the text
// report or to the JSON document's list of changes, in the order they are found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kvt_rlb/cli.h"
#include "kvt_rlb/json.h"

// One resource of an open library as diff sees it. Its name and data are those the library or
// diff holds in memory while the two are compared.
struct DiffItem {
  uint32_t type = 0;  // the type's code: its four characters, the first in the low byte
  int16_t id = 0;
  bool preload = false;
  uint16_t size = 0;
  uint32_t ordinal = 0;  // how many resources with the same type and id come before it
  const char* name = nullptr;
  const uint8_t* data = nullptr;
};

// "TYPE ID" as show names a resource: the type without the blanks that pad it. A resource
// whose type and id an earlier one has already is told apart by its place: "XTBL 3 #2".
[[nodiscard]] std::string DiffWhat(const DiffItem& item);

// The changes found so far: as text, or as the JSON list of changes with --json. With bytes
// (--bytes) a change of data adds the rows of bytes that differ.
struct DiffReport {
  bool json = false;
  bool bytes = false;
  size_t changes = 0;
  std::string text;
  Json list = Json::array();
  // The decoded fields of the change at hand, kept from one change to the next for their memory.
  std::string fieldsBefore, fieldsAfter;
};

// A resource only the new library has, or only the old one has.
void ReportAdded(DiffReport* report, const DiffItem& after);
void ReportRemoved(DiffReport* report, const DiffItem& before);
// Whether the data, the name or the preload mark of a resource both libraries hold differ.
inline bool SameData(const DiffItem& a, const DiffItem& b) {
  return a.size == b.size && (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
}
inline bool SameName(const DiffItem& a, const DiffItem& b) {
  if (a.name == nullptr || b.name == nullptr) return a.name == b.name;
  return std::strcmp(a.name, b.name) == 0;
}
inline bool DiffItemsDiffer(const DiffItem& before, const DiffItem& after) {
  return before.preload != after.preload || !SameData(before, after) || !SameName(before, after);
}
// A resource both libraries hold that differs (DiffItemsDiffer). The decoded fields of a known
// record and the rows of bytes are those of the resource as each library holds it.
void ReportChanged(DiffReport* report, const DiffItem& before, const DiffItem& after);

// The JSON document of the changes reported, for the libraries the invocation names.
[[nodiscard]] std::string DiffJsonText(const Invocation& inv, DiffReport* report);
