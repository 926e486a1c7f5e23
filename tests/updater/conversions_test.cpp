// Converting the settings that old libraries kept inside their drivers and in STAK 1 into
// ConfigInfo records of the new library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "updater/updater_fixtures.h"

namespace {

std::string Dir(const TempDir& dir, const char* name) {
  RunCommand("mkdir -p '" + dir / name + "'");
  return dir / name + "/KVT.RLB";
}

// Runs an update of an old library of these resources into the standard new library.
struct Converted {
  UpdateRun run;
  ParsedLibrary lib;
  bool oldUnchanged = false;
};
Converted Update(const std::vector<FixtureRes>& oldRes, bool verbose = false) {
  TempDir dir;
  const std::string oldPath = Dir(dir, "old");
  const std::string newPath = Dir(dir, "new");
  const Bytes oldBytes = BuildLibrary(oldRes);
  WriteFileBytes(oldPath, oldBytes);
  WriteFileBytes(newPath, BuildLibrary(NewLibraryResources()));
  Converted c;
  c.run = RunUpdate(oldPath, newPath, verbose);
  c.lib = ParseLibrary(ReadFileBytes(newPath));
  c.oldUnchanged = ReadFileBytes(oldPath) == oldBytes;
  EXPECT_TRUE(c.lib.ok && c.lib.saveLayout) << c.lib.problem;
  EXPECT_TRUE(c.oldUnchanged);
  return c;
}

// An old-style library (no VERS) without the record the conversion builds.
std::vector<FixtureRes> OldStyle(const std::string& dropType, int dropId) {
  auto r = OldLibraryResources();
  Drop(r, "VERS");
  Drop(r, dropType, dropId);
  return r;
}

void Replace(std::vector<FixtureRes>& resources, const std::string& type, int16_t id, Bytes data) {
  Drop(resources, type, id);
  resources.push_back({type, id, std::move(data), "", 0});
}

Bytes ConfigTemplate() {
  Bytes t(50, 0);
  PutLe16(t, 8, 14);
  std::memcpy(&t[10], "QB32xx/QB36xx", 14);
  PutLe16(t, 32, 14);
  PutLe16(t, 34, 1024);
  return t;
}

const Bytes& NewRecord(int16_t id) {
  static const std::vector<FixtureRes> kNew = NewLibraryResources();
  for (const FixtureRes& r : kNew) {
    if (r.type == "DCFG" && r.id == id) return r.data;
  }
  static const Bytes kNone;
  return kNone;
}

// ---- RB-6 ----

// An old RB-6 driver of size bytes with the table at start (0xEFAC three times) and the four
// settings at their offsets, as far as they fit.
Bytes Rb6Driver(size_t size, size_t start, uint16_t io, uint16_t startStop, uint16_t irq,
                uint16_t drive) {
  Bytes d = DriverImage(size, 0x11);
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i] == 0xAC) d[i] = 0;  // no stray marks
  }
  for (size_t w = 0; w < 3 && start + 2 * w + 2 <= size; ++w) PutLe16(d, start + 2 * w, 0xEFAC);
  const size_t at[] = {46, 92, 184, 230};
  const uint16_t v[] = {io, startStop, irq, drive};
  for (int i = 0; i < 4; ++i) {
    if (start + at[i] + 2 <= size) PutLe16(d, start + at[i], v[i]);
  }
  d.resize(size);
  return d;
}

TEST(ConvertRb6, SettingsFromTheDriverTable) {
  struct Case {
    const char* name;
    Bytes driver;
    bool converts;
  };
  Bytes falseStart = Rb6Driver(900, 301, 0x340, 1, 5, 3);
  PutLe16(falseStart, 100, 0xEFAC);  // two marks and then another word
  PutLe16(falseStart, 102, 0xEFAC);
  Bytes oddAfterTwo = Rb6Driver(900, 205, 0x340, 1, 5, 3);
  PutLe16(oddAfterTwo, 201, 0xEFAC);  // two marks ending right before an odd-placed run
  PutLe16(oddAfterTwo, 203, 0xEFAC);
  const std::vector<Case> cases = {
      {"table at an even offset", Rb6Driver(900, 200, 0x340, 1, 5, 3), true},
      {"table at an odd offset", Rb6Driver(900, 301, 0x340, 1, 5, 3), true},
      {"after a false start", falseStart, true},
      {"table just fits", Rb6Driver(432, 200, 0x340, 1, 5, 3), true},
      {"table ends early", Rb6Driver(431, 200, 0x340, 1, 5, 3), false},
      {"marks at the very end", Rb6Driver(206, 200, 0x340, 1, 5, 3), false},
      {"no table", DriverImage(900, 0x11), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto oldRes = OldStyle("DCFG", 3);
    Replace(oldRes, "DRVR", 3, c.driver);
    const Converted r = Update(oldRes);
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, "");
    const ParsedRes* dcfg = FindRes(r.lib, "DCFG", 3);
    ASSERT_NE(dcfg, nullptr);
    if (c.converts) {
      Bytes expected = ConfigTemplate();
      PutLe16(expected, 0, 0x340);
      PutLe16(expected, 2, 1);
      PutLe16(expected, 4, 5);
      PutLe16(expected, 6, 3);
      EXPECT_EQ(dcfg->data, expected);
    } else {
      EXPECT_EQ(dcfg->data, NewRecord(3));
    }
    // The new library keeps its own driver.
    EXPECT_NE(FindRes(r.lib, "DRVR", 3)->data, c.driver);
  }
  // Marks run on: the table begins at the first of the first three marks in a row.
  auto oldRes = OldStyle("DCFG", 3);
  Replace(oldRes, "DRVR", 3, oddAfterTwo);
  const Converted r = Update(oldRes);
  ASSERT_NE(FindRes(r.lib, "DCFG", 3), nullptr);
  const Bytes& got = FindRes(r.lib, "DCFG", 3)->data;
  EXPECT_EQ(GetLe16(got, 0), GetLe16(oddAfterTwo, 201 + 46));
  EXPECT_EQ(GetLe16(got, 2), GetLe16(oddAfterTwo, 201 + 92));
  EXPECT_EQ(GetLe16(got, 4), GetLe16(oddAfterTwo, 201 + 184));
  EXPECT_EQ(GetLe16(got, 6), GetLe16(oddAfterTwo, 201 + 230));
  EXPECT_NE(GetLe16(got, 0), 0x340);
}

TEST(ConvertRb6, NamedAsTheUpdaterNamesIt) {
  auto oldRes = OldStyle("DCFG", 3);
  Replace(oldRes, "DRVR", 3, Rb6Driver(900, 200, 0x300, 0, 0, 0));
  auto newRes = NewLibraryResources();
  Drop(newRes, "DCFG", 3);
  TempDir dir;
  const std::string oldPath = Dir(dir, "old");
  const std::string newPath = Dir(dir, "new");
  WriteFileBytes(oldPath, BuildLibrary(oldRes));
  WriteFileBytes(newPath, BuildLibrary(newRes));
  ASSERT_EQ(RunUpdate(oldPath, newPath).status, 0);
  const ParsedLibrary lib = ParseLibrary(ReadFileBytes(newPath));
  ASSERT_NE(FindRes(lib, "DCFG", 3), nullptr);
  EXPECT_EQ(FindRes(lib, "DCFG", 3)->name, "RB6_QM/3 Configuration Table");
}

// ---- RBX ----

Bytes Cut(Bytes bytes, size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

Bytes RbxDriver(size_t size, size_t markAt, uint16_t io, uint16_t type) {
  Bytes d = DriverImage(size, 0x22);
  for (uint8_t& b : d) {
    if (b == 'I') b = 0;
  }
  std::memcpy(&d[markAt], "IOPATCHAREA", 11);
  d[markAt + 11] = 0;
  if (markAt + 20 <= size) {
    PutLe16(d, markAt + 12, io);
    PutLe16(d, markAt + 14, 0x1111);
    PutLe16(d, markAt + 16, 0x2222);
    PutLe16(d, markAt + 18, type);
  }
  d.resize(size);
  return d;
}

TEST(ConvertRbx, SettingsFromThePatchAreaAndTheDriveTable) {
  struct Case {
    const char* name;
    Bytes driver;
    Bytes table;  // empty: no DTBL 1
    bool converts;
    uint16_t type;
    size_t entryBytes;  // how much of entry type the table holds
  };
  const std::vector<Case> cases = {
      {"entry inside", RbxDriver(1000, 333, 0x280, 6), DriveTable(16, 0x90), true, 6, 32},
      {"last entry", RbxDriver(1000, 333, 0x280, 15), DriveTable(16, 0x90), true, 15, 32},
      {"entry cut short", RbxDriver(1000, 333, 0x280, 6), Cut(DriveTable(7, 0x90), 20), true, 6,
       12},
      {"entry beyond the table", RbxDriver(1000, 333, 0x280, 40), DriveTable(16, 0x90), true, 40,
       0},
      {"huge drive type", RbxDriver(1000, 333, 0x280, 0xFFFF), DriveTable(16, 0x90), true, 0xFFFF,
       0},
      {"patch area at the end", RbxDriver(345, 325, 0x280, 6), DriveTable(16, 0x90), true, 6, 32},
      {"patch area cut short", RbxDriver(344, 325, 0x280, 6), DriveTable(16, 0x90), false, 0, 0},
      {"no drive table", RbxDriver(1000, 333, 0x280, 6), {}, false, 0, 0},
      {"no patch area", DriverImage(1000, 0x22), DriveTable(16, 0x90), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto oldRes = OldStyle("DCFG", 10);
    Replace(oldRes, "DRVR", 10, c.driver);
    if (c.table.empty()) {
      Drop(oldRes, "DTBL");
    } else {
      Replace(oldRes, "DTBL", 1, c.table);
    }
    const Converted r = Update(oldRes);
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, "");
    const ParsedRes* dcfg = FindRes(r.lib, "DCFG", 10);
    ASSERT_NE(dcfg, nullptr);
    if (!c.converts) {
      EXPECT_EQ(dcfg->data, NewRecord(10));
      continue;
    }
    Bytes expected(50, 0);
    PutLe16(expected, 0, 0x280);
    PutLe16(expected, 8, c.type);
    for (size_t i = 0; i < c.entryBytes; ++i) expected[10 + i] = c.table[32 * c.type + i];
    EXPECT_EQ(dcfg->data, expected);
    // The new library keeps its own driver and drive table.
    EXPECT_EQ(FindRes(r.lib, "DTBL", 1)->data, DriveTable(16, 0x50));
  }
}

// ---- A record the old library has already ----

// An old library of the current layout whose RB-6 or RBX driver still holds the old settings:
// its own DCFG record wins over the converted one. That clash is expected and prints nothing;
// the verbose trace says the stored record was kept.
TEST(Conversions, RecordOfTheOldLibraryWinsQuietly) {
  struct Case {
    int16_t id;
    Bytes driver;
    uint8_t oldSeed;
  };
  const Case cases[] = {
      {3, Rb6Driver(900, 200, 0x350, 0, 7, 1), 0xA0},
      {10, RbxDriver(1000, 333, 0x280, 6), 0xA1},
  };
  for (const Case& c : cases) {
    for (bool verbose : {false, true}) {
      SCOPED_TRACE("DCFG " + std::to_string(c.id) + (verbose ? ", verbose" : ""));
      auto oldRes = OldLibraryResources();
      Replace(oldRes, "DRVR", c.id, c.driver);
      const Converted r = Update(oldRes, verbose);
      EXPECT_EQ(r.run.status, 0);
      EXPECT_EQ(r.run.out.find("in the DCFG type"), std::string::npos) << r.run.out;
      const std::string id = std::to_string(c.id);
      if (verbose) {
        // Right after the driver the conversion read.
        EXPECT_NE(r.run.out.find("Loading resource DRVR:" + id +
                                 " --OK\nKeeping stored resource DCFG:" + id + "\n"),
                  std::string::npos)
            << r.run.out;
      } else {
        EXPECT_EQ(r.run.out, "");
      }
      EXPECT_EQ(FindRes(r.lib, "DCFG", c.id)->data, Filled(50, c.oldSeed));
    }
  }
}

// ---- LMQ ----

TEST(ConvertLmq, StakBecomesTheLmqRecord) {
  struct Case {
    const char* name;
    size_t stakSize;
  };
  for (const Case& c :
       std::vector<Case>{{"longer", 300}, {"exact", 256}, {"shorter", 100}, {"empty", 0}}) {
    SCOPED_TRACE(c.name);
    auto oldRes = OldStyle("DCFG", 20);
    const Bytes stak = Filled(c.stakSize, 0x5C);
    oldRes.push_back({"STAK", 1, stak, "Stackers", 0});
    const Converted r = Update(oldRes);
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, "");
    const ParsedRes* dcfg = FindRes(r.lib, "DCFG", 20);
    ASSERT_NE(dcfg, nullptr);
    Bytes expected(256, 0);
    for (size_t i = 0; i < c.stakSize && i < 256; ++i) expected[i] = stak[i];
    EXPECT_EQ(dcfg->data, expected);
    EXPECT_EQ(dcfg->name, "LMQ Configuration Table");
    EXPECT_TRUE(IdsOf(r.lib, "STAK").empty());
  }
}

TEST(ConvertLmq, ExistingRecordIsCarriedWithoutAMessage) {
  auto oldRes = OldLibraryResources();
  oldRes.push_back({"STAK", 1, Filled(256, 0x5C), "", 0});
  const Converted r = Update(oldRes);
  EXPECT_EQ(r.run.status, 0);
  EXPECT_EQ(r.run.out, "");
  EXPECT_EQ(FindRes(r.lib, "DCFG", 20)->data, Filled(256, 0xA3));
  // As for the other two conversions, the verbose trace says the stored record was kept.
  const Converted traced = Update(oldRes, true);
  EXPECT_EQ(traced.run.status, 0);
  EXPECT_NE(traced.run.out.find("Loading resource STAK:1 --OK\nKeeping stored resource DCFG:20\n"),
            std::string::npos)
      << traced.run.out;
  EXPECT_EQ(FindRes(traced.lib, "DCFG", 20)->data, Filled(256, 0xA3));
}

// ---- All three at once, and memory running out on the way ----

std::vector<FixtureRes> EveryConversion() {
  auto oldRes = OldLibraryResources();
  Drop(oldRes, "VERS");
  Drop(oldRes, "DCFG");
  Replace(oldRes, "DRVR", 3, Rb6Driver(900, 200, 0x340, 1, 5, 3));
  Replace(oldRes, "DRVR", 10, RbxDriver(1000, 333, 0x280, 6));
  oldRes.push_back({"STAK", 1, Filled(256, 0x5C), "", 0});
  return oldRes;
}

TEST(Conversions, AllThreeInOneUpdate) {
  const Converted r = Update(EveryConversion());
  EXPECT_EQ(r.run.status, 0);
  EXPECT_EQ(r.run.out, "");
  EXPECT_EQ(FindRes(r.lib, "DCFG", 3)->name, "RB6_QM/3 Configuration Table");
  EXPECT_EQ(FindRes(r.lib, "DCFG", 10)->name, "RBX Configuration Table");
  EXPECT_EQ(FindRes(r.lib, "DCFG", 20)->name, "LMQ Configuration Table");
  EXPECT_EQ(GetLe16(FindRes(r.lib, "DCFG", 10)->data, 0), 0x280);
  EXPECT_EQ(GetLe16(FindRes(r.lib, "DCFG", 3)->data, 0), 0x340);
  // The new library's records that had no old counterpart stay.
  EXPECT_EQ(FindRes(r.lib, "DCFG", 15)->data, NewRecord(15));
}

// Each failure of the memory service ends the update unsaved (the two ConfigInfo records that
// cannot be made say so in the system's words) or lets it finish exactly as without faults.
TEST(Conversions, MemoryFailuresAtEveryStep) {
  TempDir dir;
  const std::string oldPath = Dir(dir, "old");
  const std::string newPath = Dir(dir, "new");
  const Bytes oldBytes = BuildLibrary(EveryConversion());
  const Bytes newBytes = BuildLibrary(NewLibraryResources());
  WriteFileBytes(oldPath, oldBytes);
  WriteFileBytes(newPath, newBytes);
  ResetMemFaults();
  ASSERT_EQ(RunUpdate(oldPath, newPath).status, 0);
  const Bytes updated = ReadFileBytes(newPath);
  const ParsedLibrary clean = ParseLibrary(updated);
  ASSERT_TRUE(clean.ok && clean.saveLayout) << clean.problem;
  const int requests = MemRequestCount();
  std::vector<std::string> mallocMessages;
  for (int n = 1; n <= requests; ++n) {
    SCOPED_TRACE("request " + std::to_string(n));
    WriteFileBytes(newPath, newBytes);
    ResetMemFaults();
    MemFaultsPlan(n);
    const UpdateRun run = RunUpdate(oldPath, newPath);
    ResetMemFaults();
    const size_t malloc = run.out.find("Can't malloc space for ConfigInfo resource.\n");
    if (malloc != std::string::npos) mallocMessages.push_back(run.out);
    EXPECT_EQ(ReadFileBytes(oldPath), oldBytes);
    if (run.status == 1) {
      EXPECT_NE(run.out, "");
      EXPECT_EQ(ReadFileBytes(newPath), newBytes);
    } else {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(ReadFileBytes(newPath), updated);
    }
  }
  // The RB-6 and RBX records each failed once, each reported where it was made.
  const std::string unchanged = "The " + newPath + " file was not updated.\n";
  EXPECT_EQ(mallocMessages,
            (std::vector<std::string>{"Error: CARRY.B>ConvertRb6Config:2\n"
                                      "Can't malloc space for ConfigInfo resource.\n" +
                                          unchanged,
                                      "Error: CARRY.B>ConvertRbxConfig:3\n"
                                      "Can't malloc space for ConfigInfo resource.\n" +
                                          unchanged}));
}

}  // namespace
