// An independent reader of resource library files, for checking the files the programs and
// the library wrote.
//
// It decodes a file through its header's offsets as the file format describes it and shares
// no code with the library under test. Besides what the file holds it tells whether the file
// has exactly the layout a save writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/tempdir.h"

struct ParsedRes {
  std::string type;  // the four characters as stored
  int16_t id = 0;
  uint16_t attributes = 0;
  uint32_t dataOffset = 0;
  Bytes data;
  std::string name;  // empty when the resource has no name
  bool named = false;
};

struct ParsedLib {
  bool ok = false;          // the file decoded: signature, check word and checksums right, and
                            // every part inside the file
  bool saveLayout = false;  // and its layout is the one a save writes (see ParseLibrary)
  std::string problem;      // what was wrong first, when ok or saveLayout is false
  uint16_t format = 0;
  uint16_t flags = 0;
  std::vector<ParsedRes> resources;  // in type-map order, then map order
};
// Also the updater tests' name for it.
using ParsedLibrary = ParsedLib;

// Decodes a file. The save layout: header flags clear; the data from offset 128 in type-map
// and map order, then the resource maps in type-map order, the type map and the name list
// (when there is one), back to back up to the end of the file; an empty library is the header
// alone.
ParsedLib ParseLibrary(const Bytes& file);
// ParseLibrary, strictly: ok only when the file also has the save layout.
ParsedLib ParseSavedLibrary(const Bytes& file);

// The resource of that type (blank padded to four characters) and id, or null.
const ParsedRes* FindRes(const ParsedLib& library, const std::string& type, int16_t id);
// The ids of one type, in map order.
std::vector<int16_t> IdsOf(const ParsedLib& library, const std::string& type);
