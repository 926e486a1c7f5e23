// Libraries the updater's tests start from, and a way to run the update command in-process.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/libparser.h"
#include "support/tempdir.h"
#include "updater/rlb_fixture.h"

// A driver image of size bytes: the magic words, interface version 2, then filler from seed.
Bytes DriverImage(size_t size, uint8_t seed);
// A 28-byte CARD 1 whose slot 0 is id and driverSize; the other slots hold recognisable values.
Bytes CardRecord(uint16_t id, uint16_t driverSize);
// A drive-type table of count 32-byte entries; entry n begins with the byte seed + n.
Bytes DriveTable(size_t count, uint8_t seed);

// A newly installed library of the current layout: VERS 1, CARD 1, a driver for every
// interface, DCFG 3, 10, 15, 20, 50, CCIO 5 and 20, DTBL 1, XSET 0 and XTBL 1 to 3.
std::vector<FixtureRes> NewLibraryResources();
// An old library of the current layout with the user's settings (different bytes everywhere).
std::vector<FixtureRes> OldLibraryResources();
// Removes every resource of a type (and one id, unless id is omitted).
void Drop(std::vector<FixtureRes>& resources, const std::string& type, int id = -100000);

struct UpdateRun {
  int status = -1;
  std::string out;
};
// Runs the update command in this process on two library files, with fresh library and
// updater state, and checks that it closed every library and released every block.
UpdateRun RunUpdate(const std::string& oldPath, const std::string& newPath, bool verbose = false);

// An old and a new library written into folders of their own (old/KVT.RLB, new/KVT.RLB) of a
// private directory, with their bytes kept for comparing afterwards.
struct Libraries {
  TempDir dir;
  std::string oldPath = dir / "old" + "/KVT.RLB";
  std::string newPath = dir / "new" + "/KVT.RLB";
  Bytes oldBytes;
  Bytes newBytes;

  Libraries(const std::vector<FixtureRes>& oldRes, const std::vector<FixtureRes>& newRes) {
    RunCommand("mkdir -p '" + dir / "old" + "' '" + dir / "new" + "'");
    oldBytes = BuildLibrary(oldRes);
    newBytes = BuildLibrary(newRes);
    WriteFileBytes(oldPath, oldBytes);
    WriteFileBytes(newPath, newBytes);
  }
  ParsedLibrary Result() const { return ParseLibrary(ReadFileBytes(newPath)); }
  void ExpectOldUnchanged() const { EXPECT_EQ(ReadFileBytes(oldPath), oldBytes); }
  void ExpectNewUnchanged() const { EXPECT_EQ(ReadFileBytes(newPath), newBytes); }
  // Only the two libraries remain: no temporary file is left beside either.
  void ExpectNoStrayFiles() const {
    EXPECT_EQ(RunCommand("ls -A '" + dir / "new" + "'").out, "KVT.RLB\n");
    EXPECT_EQ(RunCommand("ls -A '" + dir / "old" + "'").out, "KVT.RLB\n");
  }
};
