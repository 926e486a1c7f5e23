// What a scripted run changed in the library, reported as kvt_rlb diff reports it: for each
// stored resource whose data differs, "changed TYPE ID: data" (with the sizes when they differ)
// and the record's differing field lines as kvt_rlb show prints them, the old one after "  - ",
// the new one after "  + ". Resources follow the library's type map and, within a type, its
// resource map, as diff follows the new library's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One resource's data in the open library, as the editor reads it.
struct ResSnapshot {
  std::string type;
  int16_t id = 0;
  bool present = false;
  std::vector<uint8_t> data;
  int16_t failure = 0;  // the code when the library has the resource but it could not be read
};

// The resources the panels and the interface choice store (CARD 1, CCIO 5, the DCFG records),
// in the library's order, with their data in memory. One that could not be read (no memory
// for it, a library changed meanwhile) is not present and carries the code.
std::vector<ResSnapshot> SnapshotStoredResources();
// The report's lines for two snapshots of the same library; empty when nothing changed.
std::vector<std::string> ChangeLines(const std::vector<ResSnapshot>& before,
                                     const std::vector<ResSnapshot>& after);
