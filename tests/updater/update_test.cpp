// The update command on libraries written byte by byte: what the new library receives, what
// it keeps, the checks of both libraries, and the untouched old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/support_faults.h"
#include "updater/updater_fixtures.h"

namespace {

std::string Program() {
  return BuildPath("src/updater/kvt_updt");
}

const FixtureRes& Get(const std::vector<FixtureRes>& resources, const std::string& type,
                      int16_t id) {
  for (const FixtureRes& r : resources) {
    if (r.type == type && r.id == id) return r;
  }
  static const FixtureRes kMissing{"????", 0, {}, "", 0};
  ADD_FAILURE() << "fixture has no " << type << " " << id;
  return kMissing;
}

// Checks that the new library holds res's data (and, when given, its name).
void ExpectRes(const ParsedLibrary& lib, const FixtureRes& res, const std::string& from) {
  SCOPED_TRACE(res.type + " " + std::to_string(res.id) + " from the " + from + " library");
  const ParsedRes* got = FindRes(lib, res.type, res.id);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->data, res.data);
}

TEST(Update, CurrentLayoutCarriesSettingsAndKeepsTheNewDrivers) {
  const auto oldRes = OldLibraryResources();
  const auto newRes = NewLibraryResources();
  Libraries libs(oldRes, newRes);
  const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  libs.ExpectOldUnchanged();
  libs.ExpectNoStrayFiles();

  const ParsedLibrary lib = libs.Result();
  ASSERT_TRUE(lib.ok) << lib.problem;
  EXPECT_TRUE(lib.saveLayout) << lib.problem;
  EXPECT_EQ(lib.format, 10);
  // Carried from the old library.
  ExpectRes(lib, Get(oldRes, "CARD", 1), "old");
  for (int id : {3, 10, 15, 20, 50, 99}) ExpectRes(lib, Get(oldRes, "DCFG", id), "old");
  for (int id : {20, 261}) ExpectRes(lib, Get(oldRes, "CCIO", id), "old");
  ExpectRes(lib, Get(oldRes, "XSET", 0), "old");
  for (int id : {1, 2, 7}) ExpectRes(lib, Get(oldRes, "XTBL", id), "old");
  // Kept from the new library.
  ExpectRes(lib, Get(newRes, "VERS", 1), "new");
  for (int id : {3, 5, 10, 15, 20, 50}) ExpectRes(lib, Get(newRes, "DRVR", id), "new");
  ExpectRes(lib, Get(newRes, "CCIO", 5), "new");
  ExpectRes(lib, Get(newRes, "DTBL", 1), "new");
  ExpectRes(lib, Get(newRes, "XTBL", 3), "new");
  // Resources the new library lacked were added with their old names; replaced ones keep
  // the new library's names.
  EXPECT_EQ(FindRes(lib, "DCFG", 99)->name, "Extra configuration");
  EXPECT_EQ(FindRes(lib, "CCIO", 261)->name, "Second port");
  EXPECT_EQ(FindRes(lib, "DRVR", 3)->name, "New driver 3");
  EXPECT_EQ(FindRes(lib, "CARD", 1)->name, "Card");
  EXPECT_EQ(FindRes(lib, "XTBL", 7)->name, "");
  EXPECT_EQ(lib.resources.size(), newRes.size() + 3);
}

TEST(Update, OldStyleLibraryMovesEveryXtblIdUpByTwo) {
  auto oldRes = OldLibraryResources();
  Drop(oldRes, "VERS");
  Drop(oldRes, "XTBL");
  const std::vector<int16_t> oldIds = {-1, 1, 2, 3, 5, 32766};
  for (int16_t id : oldIds) {
    oldRes.push_back({"XTBL", id, Filled(30, static_cast<uint8_t>(id * 3)), "", 0});
  }
  oldRes.back().name = "Last table";
  for (FixtureRes& r : oldRes) {
    if (r.type == "XTBL" && r.id == 3) r.attributes = 0x0008;  // preloaded when opened
  }
  const auto newRes = NewLibraryResources();
  Libraries libs(oldRes, newRes);
  const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  libs.ExpectOldUnchanged();

  const ParsedLibrary lib = libs.Result();
  ASSERT_TRUE(lib.ok) << lib.problem;
  EXPECT_TRUE(lib.saveLayout) << lib.problem;
  for (int16_t id : oldIds) {
    const auto moved = static_cast<int16_t>(static_cast<uint16_t>(id) + 2);
    SCOPED_TRACE("old XTBL " + std::to_string(id));
    const ParsedRes* got = FindRes(lib, "XTBL", moved);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->data, Get(oldRes, "XTBL", id).data);
  }
  EXPECT_EQ(FindRes(lib, "XTBL", -32768)->name, "Last table");
  // The new library's own XTBL 2 was not replaced; its 1 and 3 were.
  ExpectRes(lib, Get(newRes, "XTBL", 2), "new");
  std::vector<int16_t> ids = IdsOf(lib, "XTBL");
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int16_t>{-32768, 1, 2, 3, 4, 5, 7}));
  // Everything else is carried as from a current library.
  ExpectRes(lib, Get(oldRes, "CARD", 1), "old");
  ExpectRes(lib, Get(oldRes, "DCFG", 15), "old");
}

// A resource the old library marks preload is loaded when that library opens, so it is carried
// whatever its type; only the sources the conversions read (DRVR 3 and 10, DTBL 1) are
// released again.
TEST(Update, PreloadedResourcesOfTheOldLibraryAreCarried) {
  auto oldRes = OldLibraryResources();
  for (FixtureRes& r : oldRes) {
    if (r.type == "DRVR" || r.type == "DTBL" || (r.type == "CCIO" && r.id == 5)) {
      r.attributes = 0x0008;  // preload
    }
  }
  const auto newRes = NewLibraryResources();
  Libraries libs(oldRes, newRes);
  const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  libs.ExpectOldUnchanged();
  const ParsedLibrary lib = libs.Result();
  ASSERT_TRUE(lib.ok) << lib.problem;
  for (int id : {5, 15, 20, 50}) ExpectRes(lib, Get(oldRes, "DRVR", id), "old");
  ExpectRes(lib, Get(oldRes, "CCIO", 5), "old");
  for (int id : {3, 10}) ExpectRes(lib, Get(newRes, "DRVR", id), "new");
  ExpectRes(lib, Get(newRes, "DTBL", 1), "new");
}

TEST(Update, TypeTheNewLibraryLacksIsDroppedSilently) {
  const auto oldRes = OldLibraryResources();
  auto newRes = NewLibraryResources();
  Drop(newRes, "XSET");
  Drop(newRes, "CCIO");
  Libraries libs(oldRes, newRes);
  const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  const ParsedLibrary lib = libs.Result();
  ASSERT_TRUE(lib.ok) << lib.problem;
  EXPECT_TRUE(lib.saveLayout) << lib.problem;
  EXPECT_TRUE(IdsOf(lib, "XSET").empty());
  EXPECT_TRUE(IdsOf(lib, "CCIO").empty());
  ExpectRes(lib, Get(oldRes, "CARD", 1), "old");
  libs.ExpectOldUnchanged();
}

TEST(Update, NewLibraryWithoutVersIsRefusedAndLeftAlone) {
  auto newRes = NewLibraryResources();
  Drop(newRes, "VERS");
  Libraries libs(OldLibraryResources(), newRes);
  for (const std::string args : {"-u", "-v -u"}) {
    const CommandResult r =
        RunCommand(Program() + " " + args + " '" + libs.oldPath + "' '" + libs.newPath + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Can't update old style KVT.RLB\n");
    EXPECT_EQ(r.out, "");
    libs.ExpectNewUnchanged();
    libs.ExpectOldUnchanged();
    libs.ExpectNoStrayFiles();
  }
}

// The first phase reports why a library cannot be used; nothing is written.
TEST(Update, FirstPhaseFailuresAreReported) {
  struct Case {
    std::string name;
    bool breakOld;  // otherwise the new library is broken
    Bytes bytes;    // what the broken library file holds; empty: the file is missing
    std::string out;
  };
  Bytes notLibrary = BuildLibrary(NewLibraryResources());
  notLibrary[15] = 'X';
  Bytes damaged = BuildLibrary(NewLibraryResources());
  damaged[40] ^= 1;
  Bytes mapDamaged = BuildLibrary(NewLibraryResources());
  mapDamaged[mapDamaged.size() - 200] ^= 1;  // inside the maps
  auto otherVers = NewLibraryResources();
  for (FixtureRes& r : otherVers) {
    if (r.type == "VERS") r.id = 2;
  }
  const std::vector<Case> cases = {
      {"old missing", true, {}, "BAD_PATH\n"},
      {"new missing", false, {}, "BAD_PATH\n"},
      {"old not a library", true, notLibrary,
       "The OLD file does not appear to be a KVT.RLB file\n"},
      {"new not a library", false, notLibrary,
       "The NEW file does not appear to be a KVT.RLB file\n"},
      {"old damaged", true, damaged, "The OLD file appears to have been damaged.\n"},
      {"new map damaged", false, mapDamaged, "The NEW file appears to have been damaged.\n"},
      {"new without VERS 1", false, BuildLibrary(otherVers),
       "There is no resource with an id of 1 in the VERS type.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Libraries libs(OldLibraryResources(), NewLibraryResources());
    const std::string& broken = c.breakOld ? libs.oldPath : libs.newPath;
    if (c.bytes.empty()) {
      RunCommand("rm '" + broken + "'");
    } else {
      WriteFileBytes(broken, c.bytes);
    }
    const Bytes before = ReadFileBytes(c.breakOld ? libs.newPath : libs.oldPath);
    std::string out = c.out;
    const std::string word = c.breakOld ? "OLD" : "NEW";
    if (out.find(word) != std::string::npos) out.replace(out.find(word), 3, broken);
    const CommandResult r =
        RunCommand(Program() + " -u '" + libs.oldPath + "' '" + libs.newPath + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFileBytes(c.breakOld ? libs.newPath : libs.oldPath), before);
    if (!c.bytes.empty()) {
      EXPECT_EQ(ReadFileBytes(broken), c.bytes);
    }
  }
}

// A library path that names no regular file is refused at once with what it names: a FIFO is
// never waited on (the timeout turns a wait into a failure instead of a hang).
TEST(Update, ALibraryThatIsNoRegularFileIsRefusedAtOnceWithWhatItIs) {
  struct Case {
    const char* name;
    bool breakOld;     // otherwise the new library is replaced
    std::string make;  // the shell command that puts the thing at the path
    std::string kind;
  };
  const Case cases[] = {
      {"old a FIFO", true, "mkfifo", "a FIFO"},
      {"new a FIFO", false, "mkfifo", "a FIFO"},
      {"old a character device", true, "ln -s /dev/null", "a character device"},
      {"new a directory", false, "mkdir", "a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Libraries libs(OldLibraryResources(), NewLibraryResources());
    const std::string& broken = c.breakOld ? libs.oldPath : libs.newPath;
    ASSERT_EQ(RunCommand("rm '" + broken + "' && " + c.make + " '" + broken + "'").status, 0);
    const Bytes before = ReadFileBytes(c.breakOld ? libs.newPath : libs.oldPath);
    const CommandResult r =
        RunCommand("timeout 10 " + Program() + " -u '" + libs.oldPath + "' '" + libs.newPath + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "BAD_PATH\nThe " + broken + " file is " + c.kind + ", not a regular file.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFileBytes(c.breakOld ? libs.newPath : libs.oldPath), before);
  }
}

TEST(Update, VerboseTracesEveryLoadInOrder) {
  Libraries libs(OldLibraryResources(), NewLibraryResources());
  const std::string expected =
      "Loading resource CARD:1 --OK\n"
      "Loading resource DCFG:3 --OK\n"
      "Loading resource DRVR:3 --OK\n"
      "Loading resource DCFG:10 --OK\n"
      "Loading resource DTBL:1 --OK\n"
      "Loading resource DRVR:10 --OK\n"
      "Loading resource DCFG:20 --OK\n"
      "Loading resource STAK:1 --Error\n"
      "There is no resource with an id of 1 in the STAK type.\n"
      "Loading resource CCIO:20 --OK\n"
      "Loading resource CCIO:261 --OK\n"
      "Loading resource XSET:0 --OK\n"
      "Loading resource DCFG:15 --OK\n"
      "Loading resource DCFG:50 --OK\n"
      "Loading resource DCFG:99 --OK\n"
      "Loading resource XTBL:1 --OK\n"
      "Loading resource XTBL:2 --OK\n"
      "Loading resource XTBL:7 --OK\n";
  for (const std::string args : {"-v -u OLD NEW", "-u OLD NEW -v", "-u OLD NEW -verbose"}) {
    SCOPED_TRACE(args);
    Libraries fresh(OldLibraryResources(), NewLibraryResources());
    std::string line = args;
    line.replace(line.find("OLD"), 3, "'" + fresh.oldPath + "'");
    line.replace(line.find("NEW"), 3, "'" + fresh.newPath + "'");
    const CommandResult r = RunCommand(Program() + " " + line);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    fresh.ExpectOldUnchanged();
  }
  // The program's result equals the in-process run.
  const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath, true);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected);
}

TEST(Update, MissingCarryListEntriesShowInTheTrace) {
  auto oldRes = OldLibraryResources();
  Drop(oldRes, "CCIO", 261);
  Drop(oldRes, "XSET");
  Drop(oldRes, "CARD");
  Libraries libs(oldRes, NewLibraryResources());
  const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath, true);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Loading resource CARD:1 --Error\n"
                         "There is no resource with an id of 1 in the CARD type.\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("Loading resource CCIO:261 --Error\n"
                         "There is no resource with an id of 261 in the CCIO type.\n"),
            std::string::npos);
  const ParsedLibrary lib = libs.Result();
  ASSERT_TRUE(lib.ok);
  ExpectRes(lib, Get(NewLibraryResources(), "CARD", 1), "new");
}

TEST(Update, FailedSaveReportsAndLeavesBothFiles) {
  Libraries libs(OldLibraryResources(), NewLibraryResources());
  ResetFileFaults();
  FileFaultsPlan({FileCall::Write, 1, FaultMode::Fail, true});
  const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath);
  ResetFileFaults();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "A write error occured while trying to save the " + libs.newPath +
                         " file.\nThe host reported: Input/output error.\n");
  libs.ExpectNewUnchanged();
  libs.ExpectOldUnchanged();
  libs.ExpectNoStrayFiles();
}

// An old-style library whose XTBL ids move, with a table of its own; with repeated, the
// first id is there twice, so that the tables are loaded one by one as the renumbering reaches
// them rather than all at once.
std::vector<FixtureRes> OldStyleResources(bool repeated) {
  auto oldRes = OldLibraryResources();
  Drop(oldRes, "VERS");
  oldRes.push_back({"XTBL", 3, Filled(20, 0x33), "Third", 0});
  if (repeated) oldRes.push_back({"XTBL", 1, Filled(24, 0x34), "Again", 0});
  return oldRes;
}

// Whatever request of the memory service fails, the update ends with a status, releases
// what it obtained and leaves the old file alone. It is whole or nothing: a failed update says
// why and leaves the new library byte for byte as it was, a finished one leaves it exactly as
// an update without faults does.
TEST(Update, MemoryFailuresAtEveryStep) {
  // A library of the current layout, and old-style ones whose XTBL ids move.
  struct Case {
    const char* what;
    std::vector<FixtureRes> oldRes;
  };
  const Case cases[] = {{"current layout", OldLibraryResources()},
                        {"old style", OldStyleResources(false)},
                        {"old style, a repeated id", OldStyleResources(true)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<FixtureRes>& oldRes = c.oldRes;
    Libraries libs(oldRes, NewLibraryResources());
    ResetMemFaults();
    ASSERT_EQ(RunUpdate(libs.oldPath, libs.newPath).status, 0);
    const Bytes updated = ReadFileBytes(libs.newPath);
    ASSERT_NE(updated, libs.newBytes);
    const ParsedLibrary lib = ParseLibrary(updated);
    ASSERT_TRUE(lib.ok && lib.saveLayout) << lib.problem;
    const int requests = MemRequestCount();
    ASSERT_GT(requests, 10);
    int failed = 0;
    for (int n = 1; n <= requests; ++n) {
      SCOPED_TRACE("request " + std::to_string(n));
      WriteFileBytes(libs.newPath, libs.newBytes);
      ResetMemFaults();
      MemFaultsPlan(n);
      const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath);
      ResetMemFaults();
      libs.ExpectOldUnchanged();
      if (run.status == 1) {
        ++failed;
        EXPECT_NE(run.out, "");
        libs.ExpectNewUnchanged();
      } else {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadFileBytes(libs.newPath), updated);
      }
    }
    EXPECT_GT(failed, 10);
  }
}

// A failure while preparing or carrying names the place it was detected and the resource, and
// nothing is saved. Each case cuts the old file one byte short inside the data of one resource
// (the writer's scattered layout puts the data last, in map order), so that loading it fails.
TEST(Update, AResourceThatCannotBeLoadedEndsTheUpdateUnsaved) {
  struct Case {
    std::string type;
    int16_t id;
    bool oldStyle;      // no VERS 1, no DCFG: the conversions read their sources
    std::string place;  // after "Error: CARRY.B>"
  };
  const std::vector<Case> cases = {
      {"CARD", 1, false, "PrepareOldLibrary:1"},  {"XSET", 0, false, "PrepareOldLibrary:1"},
      {"DCFG", 99, false, "PrepareOldLibrary:2"}, {"XTBL", 7, false, "PrepareOldLibrary:3"},
      {"XTBL", 7, true, "PrepareOldLibrary:3"},   {"DRVR", 3, true, "ConvertRb6Config:1"},
      {"DTBL", 1, true, "ConvertRbxConfig:1"},    {"DRVR", 10, true, "ConvertRbxConfig:2"},
      {"STAK", 1, true, "ConvertLmqConfig:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + std::to_string(c.id) + (c.oldStyle ? " old style" : ""));
    std::vector<FixtureRes> oldRes = OldLibraryResources();
    oldRes.push_back({"STAK", 1, Filled(256, 0x5C), "", 0});
    if (c.oldStyle) {
      Drop(oldRes, "VERS");
      Drop(oldRes, "DCFG");
    }
    // The broken resource's type last, the broken resource last of all.
    std::vector<FixtureRes> others;
    std::vector<FixtureRes> last;
    for (FixtureRes& r : oldRes) (r.type == c.type ? last : others).push_back(std::move(r));
    std::stable_partition(last.begin(), last.end(),
                          [&](const FixtureRes& r) { return r.id != c.id; });
    ASSERT_EQ(last.back().id, c.id);
    others.insert(others.end(), last.begin(), last.end());
    Bytes cut = BuildLibrary(others, Layout::Scattered);
    cut.pop_back();
    Libraries libs({}, NewLibraryResources());
    WriteFileBytes(libs.oldPath, cut);
    const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Error: CARRY.B>" + c.place +
                           "\nA read error occured while trying to read the " + c.type +
                           " file.\nThe " + libs.newPath + " file was not updated.\n");
    libs.ExpectNewUnchanged();
    EXPECT_EQ(ReadFileBytes(libs.oldPath), cut);
    libs.ExpectNoStrayFiles();
    // The verbose trace says it too, where it happened.
    const UpdateRun traced = RunUpdate(libs.oldPath, libs.newPath, true);
    EXPECT_EQ(traced.status, 1);
    EXPECT_NE(traced.out.find("Loading resource " + c.type + ":" + std::to_string(c.id) +
                              " --Error\nA read error occured while trying to read the " + c.type +
                              " file.\nError: CARRY.B>" + c.place + "\n"),
              std::string::npos)
        << traced.out;
    libs.ExpectNewUnchanged();
  }
}

}  // namespace

namespace {

// Paths are used whole, however long, and may begin with "/".
TEST(Update, LongAbsolutePaths) {
  TempDir dir;
  const std::string deep = dir / std::string(90, 'd') + "/" + std::string(40, 'e');
  RunCommand("mkdir -p '" + deep + "'");
  const std::string oldPath = deep + "/OLD.RLB";
  const std::string newPath = deep + "/KVT.RLB";
  ASSERT_EQ(oldPath[0], '/');
  const Bytes oldBytes = BuildLibrary(OldLibraryResources());
  WriteFileBytes(oldPath, oldBytes);
  WriteFileBytes(newPath, BuildLibrary(NewLibraryResources()));
  const CommandResult r = RunCommand(Program() + " -u " + oldPath + " " + newPath);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFileBytes(oldPath), oldBytes);
  const ParsedLibrary lib = ParseLibrary(ReadFileBytes(newPath));
  ASSERT_TRUE(lib.ok && lib.saveLayout) << lib.problem;
  EXPECT_EQ(FindRes(lib, "CARD", 1)->data, CardRecord(10, 2100));
  EXPECT_EQ(RunCommand("ls -A '" + deep + "'").out, "KVT.RLB\nOLD.RLB\n");
}

}  // namespace

namespace {

TEST(Update, EmptyResourcesAreCarriedToo) {
  auto oldRes = OldLibraryResources();
  oldRes.push_back({"XTBL", 9, {}, "Empty table", 0});
  oldRes.push_back({"DCFG", 77, {}, "", 0});
  auto newRes = NewLibraryResources();
  newRes.push_back({"XTBL", 9, Filled(10, 1), "", 0});
  Libraries libs(oldRes, newRes);
  const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  const ParsedLibrary lib = libs.Result();
  ASSERT_TRUE(lib.ok && lib.saveLayout) << lib.problem;
  ASSERT_NE(FindRes(lib, "XTBL", 9), nullptr);
  EXPECT_TRUE(FindRes(lib, "XTBL", 9)->data.empty());
  ASSERT_NE(FindRes(lib, "DCFG", 77), nullptr);
  EXPECT_TRUE(FindRes(lib, "DCFG", 77)->data.empty());
  libs.ExpectOldUnchanged();
}

}  // namespace

namespace {

// Whatever file call fails, the old file stays as it was; a failed update leaves the new file
// as it was too, and a finished one leaves it exactly as an update without faults does. The
// tables are loaded all at once from a library of the current layout, one by one from the
// old-style library with a repeated id.
TEST(Update, FileFailuresAtEveryCall) {
  for (bool oldStyle : {false, true}) {
    SCOPED_TRACE(oldStyle ? "old style, a repeated id" : "current layout");
    Libraries libs(oldStyle ? OldStyleResources(true) : OldLibraryResources(),
                   NewLibraryResources());
    ResetFileFaults();
    ASSERT_EQ(RunUpdate(libs.oldPath, libs.newPath).status, 0);
    const Bytes updated = ReadFileBytes(libs.newPath);
    const ParsedLibrary lib = ParseLibrary(updated);
    ASSERT_TRUE(lib.ok && lib.saveLayout) << lib.problem;
    int walked = 0;
    for (int k = 0; k < static_cast<int>(FileCall::Kinds); ++k) {
      const FileCall kind = FileCall(k);
      for (FaultMode mode : {FaultMode::Fail, FaultMode::Short}) {
        if (mode == FaultMode::Short && kind != FileCall::Read && kind != FileCall::Write &&
            kind != FileCall::Copy)
          continue;
        WriteFileBytes(libs.newPath, libs.newBytes);
        ResetFileFaults();
        ASSERT_EQ(RunUpdate(libs.oldPath, libs.newPath).status, 0);
        const int calls = FileCallCount(kind);
        if (calls > 0) ++walked;
        for (int n = 1; n <= calls; ++n) {
          SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(kind)) + " number " +
                       std::to_string(n) + (mode == FaultMode::Short ? " short" : ""));
          WriteFileBytes(libs.newPath, libs.newBytes);
          ResetFileFaults();
          FileFaultsPlan({kind, n, mode, false});
          const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath);
          ResetFileFaults();
          libs.ExpectOldUnchanged();
          // The directory's flush fails after the rename: the new library is in place, and
          // the update says so and fails.
          const bool inPlace = kind == FileCall::Sync && n == 2;
          if (inPlace) {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.out.find(" is in place, but the disk has not confirmed it"),
                      std::string::npos)
                << run.out;
            EXPECT_EQ(ReadFileBytes(libs.newPath), updated);
          } else if (run.status == 1) {
            EXPECT_NE(run.out, "");
            libs.ExpectNewUnchanged();
          } else {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(ReadFileBytes(libs.newPath), updated);
          }
        }
      }
    }
    // Every kind an update makes, and each way a read, a write and a copy can go wrong: open,
    // close, read (2), write (2), seek, rename, sync, lock, resolve, copy (2) and stat (a save
    // deletes only temporary files left over, and there are none).
    EXPECT_EQ(walked, 14);
    ResetFileFaults();
  }
}

}  // namespace

namespace {

// An old library named like a temporary file of the new one's saves (or reached through a
// link of such a name) is read, carried from and left as it is: the save makes a file of its
// own and removes no file a library reads.
TEST(Update, AnOldLibraryNamedLikeATemporaryFileOfTheNewOneIsLeftAsItIs) {
  struct Case {
    const char* old;   // the old library's path, under the new library's directory
    const char* link;  // a link of such a name to the old library, or null
  };
  const Case cases[] = {{"KVT.RLB.&'!0000abcd", nullptr}, {"elsewhere.rlb", "KVT.RLB.&'!0000abcd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old);
    TempDir dir;
    const std::string oldPath = dir / c.old;
    const std::string newPath = dir / "KVT.RLB";
    const Bytes oldBytes = BuildLibrary(OldLibraryResources());
    WriteFileBytes(oldPath, oldBytes);
    WriteFileBytes(newPath, BuildLibrary(NewLibraryResources()));
    if (c.link != nullptr) RunCommand("ln -s '" + oldPath + "' \"" + dir / c.link + "\"");
    const std::string given = c.link != nullptr ? dir / c.link : oldPath;
    const UpdateRun run = RunUpdate(given, newPath);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ReadFileBytes(oldPath), oldBytes);
    const ParsedLibrary lib = ParseLibrary(ReadFileBytes(newPath));
    EXPECT_TRUE(lib.ok && lib.saveLayout) << lib.problem;
    if (c.link != nullptr) {
      EXPECT_TRUE(std::filesystem::is_symlink(dir / c.link));
    }
  }
}

}  // namespace
