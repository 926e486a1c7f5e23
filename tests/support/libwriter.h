// An independent writer of resource library files for test fixtures.
//
// It knows the file format from first principles and shares no code with the library under
// test, so that a fault in the library's reading or writing cannot hide behind the same fault
// here. It writes data, maps, type map and name list in the order a save writes them, or in
// the reverse order with gaps between them (Layout::Scattered), and can be told to break any
// checksum or field. The reader beside it (support/libparser.h) checks what a save wrote.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/liblayout.h"
#include "support/libparser.h"
#include "support/tempdir.h"

struct FixtureRes {
  FixtureRes(std::string type_, int16_t id_, Bytes data_, std::string name_ = "",
             uint16_t attributes_ = 0)
      : type(std::move(type_)),
        id(id_),
        data(std::move(data_)),
        name(std::move(name_)),
        attributes(attributes_) {}
  std::string type;  // up to four characters, blank padded
  int16_t id = 0;
  Bytes data;
  std::string name;  // empty: no name
  uint16_t attributes = 0;
  // The index of an earlier resource whose data this one's entry points at, with that data's
  // size (its own data is ignored and not written), or -1: libraries far larger than their
  // file.
  int sharesDataOf = -1;
};

enum class Layout { AsSaved, Scattered };

struct LibImage {
  Bytes bytes;
  // Where the writer put things, for tests that damage them.
  uint32_t typeMapOffset = 0;
  uint32_t firstMapOffset = 0;
  uint32_t nameListOffset = 0;
  std::vector<uint32_t> mapOffsets;   // per type, in type order
  std::vector<uint32_t> dataOffsets;  // per resource, in the order given

  // The file's bytes, for tests that only write the file.
  operator Bytes() const { return bytes; }  // NOLINT: implicit on purpose
};

// Types appear in the type map in the order of their first resource; resources within a
// type in the order given.
LibImage BuildLibrary(const std::vector<FixtureRes>& resources, Layout layout = Layout::AsSaved,
                      uint16_t format = 10);
// The same, but every run of consecutive resources of one type gets a type entry of its own, so
// that a type given again after another type appears in the type map more than once.
LibImage BuildLibraryInRuns(const std::vector<FixtureRes>& resources,
                            Layout layout = Layout::AsSaved);

// Recomputes the header check word after a test changed header bytes on purpose.
void FixHeaderCheck(Bytes& b);
