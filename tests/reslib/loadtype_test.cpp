// LoadTypeRes: every resource of a type loaded in one call, after one look at the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fixture.h"

namespace {

// Twenty tables, enough for the type's lookup order; their data spans more than one read,
// and one is read straight to its block. Table 6 is preloaded; table 4 is there twice, and the
// second one is the one LoadRes cannot reach.
std::vector<FixtureRes> Tables() {
  std::vector<FixtureRes> r = {{"CARD", 1, Fill(28, 1), ""}};
  for (int16_t id = 1; id <= 18; ++id) {
    r.push_back({"XTBL", id, Fill(2000, static_cast<uint8_t>(id)), "",
                 id == 6 ? kResPreload : uint16_t{0}});
  }
  r.push_back({"XTBL", 4, Fill(100, 0xA4), "Again"});
  r.push_back({"XTBL", 30, Fill(20000, 0x30), ""});
  return r;
}

// The tables in map order, and whether LoadTypeRes finds them loaded (preloaded) or leaves
// them (a repeated id's later table).
struct Table {
  Bytes data;
  bool preloaded;
  bool repeated;
};

std::vector<Table> InMapOrder() {
  std::vector<Table> t;
  for (const FixtureRes& r : Tables()) {
    if (r.type == "XTBL")
      t.push_back({r.data, (r.attributes & kResPreload) != 0, r.id == 4 && r.data.size() == 100});
  }
  return t;
}

constexpr int kLoadable = 18;

class LoadTypeResTest : public ResLibTest {
 protected:
  void SetUp() override {
    ResLibTest::SetUp();
    Write("lib.rlb", Tables());
  }

  // The entries of the type in map order.
  static std::vector<ResEntry> Entries(int16_t h, const char* type) {
    std::vector<ResEntry> entries;
    EXPECT_EQ(IterateRes(h, type,
                         [&](const ResEntry& e, ResFile&) -> int16_t {
                           entries.push_back(e);
                           return 1;
                         }),
              0);
    return entries;
  }

  // The first `loaded` of the loadable tables are loaded, with their data; every other one is
  // as it was after the open.
  static void ExpectLoaded(int16_t h, int loaded, const std::string& where) {
    const std::vector<Table> tables = InMapOrder();
    const std::vector<ResEntry> entries = Entries(h, "XTBL");
    ASSERT_EQ(entries.size(), tables.size()) << where;
    int seen = 0;
    for (size_t i = 0; i < tables.size(); ++i) {
      const ResEntry& e = entries[i];
      const bool loadable = !tables[i].preloaded && !tables[i].repeated;
      const bool expected = tables[i].preloaded || (loadable && seen++ < loaded);
      EXPECT_EQ((e.attributes & kResLoaded) != 0, expected) << where << ", table " << i;
      if (expected) {
        ASSERT_NE(e.data, nullptr) << where;
        EXPECT_EQ(Bytes(e.data, e.data + e.size), tables[i].data) << where << ", table " << i;
      } else {
        EXPECT_EQ(e.data, nullptr) << where << ", table " << i;
      }
    }
  }
};

// The library looks at its file once and reads the data in few calls; a table already loaded
// keeps its block, a repeated id's later table and other types stay as they are, and a second
// call finds nothing left to load and does not look at the file.
TEST_F(LoadTypeResTest, LoadsEveryTableLoadResReachesAfterOneLook) {
  const int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(h, 1);
  uint8_t* first = LoadRes("XTBL", 1, nullptr);
  ASSERT_NE(first, nullptr);
  const int stats = FileCallCount(FileCall::Stat);
  const int reads = FileCallCount(FileCall::Read);
  uint16_t loaded = 99;
  EXPECT_EQ(LoadTypeRes(h, "XTBL", &loaded), 0);
  EXPECT_EQ(ResError(), 0);
  EXPECT_EQ(loaded, kLoadable - 1);  // table 1 was loaded before
  EXPECT_EQ(FileCallCount(FileCall::Stat), stats + 1);
  EXPECT_LE(FileCallCount(FileCall::Read), reads + 3);
  ExpectLoaded(h, kLoadable, "after the call");
  EXPECT_EQ(LoadRes("XTBL", 1, nullptr), first);
  ResEntry card;
  ASSERT_EQ(GetResInfo("CARD", 1, &card), 0);
  EXPECT_EQ(card.attributes & kResLoaded, 0);

  EXPECT_EQ(LoadTypeRes(h, "XTBL", &loaded), 0);
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(FileCallCount(FileCall::Stat), stats + 1);
}

// The library with the handle is the one loaded, also when it is not the current one.
TEST_F(LoadTypeResTest, LoadsTheLibraryOfTheHandle) {
  const int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(LoadResFile("lib.rlb"), 2);
  uint16_t loaded = 0;
  EXPECT_EQ(LoadTypeRes(h, "XTBL", &loaded), 0);
  EXPECT_EQ(loaded, kLoadable);
  ExpectLoaded(h, kLoadable, "the first library");
  ExpectLoaded(2, 0, "the current library");
}

TEST_F(LoadTypeResTest, RefusalsLoadNothing) {
  struct Case {
    const char* what;
    int16_t handle;
    const char* type;
    int16_t code;
  };
  const Case cases[] = {
      {"no library", 9, "XTBL", BAD_RES_REF},
      {"no such type", 1, "DRVR", TYPE_NOT_FOUND},
      {"a library without a file", 2, "XTBL", RES_NOT_FOUND},
  };
  ASSERT_EQ(LoadResFile("lib.rlb"), 1);
  // A new library's resource whose data was handed back has nowhere to be read from.
  ASSERT_EQ(NewResFile("new.rlb"), 2);
  ASSERT_EQ(AddRes("XTBL", 1, nullptr, nullptr, 0), 0);
  ASSERT_EQ(DetachRes("XTBL", 1), nullptr);
  ASSERT_EQ(ResError(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t loaded = 99;
    EXPECT_EQ(LoadTypeRes(c.handle, c.type, &loaded), c.code);
    EXPECT_EQ(ResError(), c.code);
    EXPECT_EQ(loaded, 0);
  }
  ExpectLoaded(1, 0, "the library");
}

// Another program rewrote the file in place since it was opened: nothing is read from the old
// offsets of the new bytes.
TEST_F(LoadTypeResTest, AFileRewrittenInPlaceIsNotRead) {
  const int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(h, 1);
  struct stat before;
  ASSERT_EQ(::stat("lib.rlb", &before), 0);
  Bytes other = BuildLibrary(Tables()).bytes;
  other.push_back(0);  // one byte longer: the stamp differs whatever the clock's grain
  WriteFileBytes("lib.rlb", other);
  struct stat after;
  ASSERT_EQ(::stat("lib.rlb", &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino) << "rewritten in place";
  const int reads = FileCallCount(FileCall::Read);
  uint16_t loaded = 99;
  EXPECT_EQ(LoadTypeRes(h, "XTBL", &loaded), RES_CHANGED);
  EXPECT_EQ(ResError(), RES_CHANGED);
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(FileCallCount(FileCall::Read), reads);
  ExpectLoaded(h, 0, "after the refusal");
}

// Whatever file call or allocation fails, the tables before it are loaded, it and those after
// it are as they were, the call says which code stopped it and how many it loaded, and
// nothing is left behind once the library is closed.
TEST_F(LoadTypeResTest, EveryFailureLeavesTheTablesBeforeItLoaded) {
  ASSERT_EQ(LoadResFile("lib.rlb"), 1);
  ResetFileFaults();
  ResetMemFaults();
  uint16_t loaded = 0;
  ASSERT_EQ(LoadTypeRes(1, "XTBL", &loaded), 0);
  const int stats = FileCallCount(FileCall::Stat);
  const int reads = FileCallCount(FileCall::Read);
  const int requests = MemRequestCount();
  ASSERT_EQ(stats, 1);
  ASSERT_GT(reads, 1);
  // A block for each table, and for the type's lookup order its block and the library's record
  // of its types' orders.
  ASSERT_EQ(requests, kLoadable + 2);
  ResetResLib();

  struct Fault {
    FileCall call;
    FaultMode mode;
    int calls;
  };
  const Fault faults[] = {{FileCall::Stat, FaultMode::Fail, stats},
                          {FileCall::Read, FaultMode::Fail, reads},
                          {FileCall::Read, FaultMode::Short, reads}};
  for (const Fault& f : faults) {
    for (int n = 1; n <= f.calls; ++n) {
      const std::string where = std::string(FileCallName(f.call)) + " #" + std::to_string(n) +
                                (f.mode == FaultMode::Short ? " short" : "");
      ASSERT_EQ(LoadResFile("lib.rlb"), 1);
      ResetFileFaults();
      FileFaultsPlan({f.call, n, f.mode, false});
      EXPECT_EQ(LoadTypeRes(1, "XTBL", &loaded), READ_ERROR) << where;
      EXPECT_EQ(ResError(), READ_ERROR) << where;
      EXPECT_EQ(ResHostError(), f.mode == FaultMode::Fail ? EIO : 0) << where;
      EXPECT_LT(loaded, kLoadable) << where;
      ExpectLoaded(1, loaded, where);
      ResetFileFaults();
      ResetResLib();
      EXPECT_EQ(MemLiveBlocks(), live_) << where;
    }
  }

  int failed = 0;
  for (int n = 1; n <= requests; ++n) {
    const std::string where = "allocation #" + std::to_string(n);
    ASSERT_EQ(LoadResFile("lib.rlb"), 1);
    ResetMemFaults();
    MemFaultsPlan(n);
    const int16_t rc = LoadTypeRes(1, "XTBL", &loaded);
    ResetMemFaults();
    // Without memory for the lookup order, lookups scan the map, with the same results.
    if (rc == 0) {
      EXPECT_EQ(loaded, kLoadable) << where;
    } else {
      ++failed;
      EXPECT_EQ(rc, NO_MEMORY) << where;
      EXPECT_EQ(ResError(), NO_MEMORY) << where;
      EXPECT_LT(loaded, kLoadable) << where;
    }
    ExpectLoaded(1, loaded, where);
    ResetResLib();
    EXPECT_EQ(MemLiveBlocks(), live_) << where;
  }
  EXPECT_EQ(failed, kLoadable);
}

}  // namespace
