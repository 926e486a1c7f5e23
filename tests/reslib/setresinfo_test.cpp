// SetResInfo that changes the size of a loaded resource without new data: the block in memory
// holds the old size, so the data becomes the file's again, with the new size.
#include <cstring>

#include "fixture.h"

namespace {

class SetResInfoSizeTest : public ResLibTest {
 protected:
  void SetUp() override {
    ResLibTest::SetUp();
    WriteLibrary();
  }
  void TearDown() override {
    ResetAll();
    MemFree(block_);
    ResLibTest::TearDown();
  }
  // Stored back to back: the 10 bytes of XTBL 1, then the 10 of XTBL 2.
  void WriteLibrary() { Write("lib.rlb", {{"XTBL", 1, Fill(10, 1)}, {"XTBL", 2, Fill(10, 2)}}); }
  // Ends one case: the library was closed; the caller's block goes and the file is restored.
  void NextCase() {
    MemFree(block_);
    block_ = nullptr;
    EXPECT_EQ(MemLiveBlocks(), live_) << "blocks leaked";
    WriteLibrary();
  }
  // Loads XTBL 1 into the library's memory, or gives it a block of the test's.
  void LoadFirst(bool callerBlock) {
    if (!callerBlock) {
      ASSERT_NE(LoadRes("XTBL", 1, nullptr), nullptr);
      return;
    }
    block_ = static_cast<uint8_t*>(MemAlloc(10));
    Bytes bytes = Fill(10, 9);
    std::memcpy(block_, bytes.data(), bytes.size());
    ResEntry e;
    ASSERT_EQ(GetResInfo("XTBL", 1, &e), 0);
    e.data = block_;
    ASSERT_EQ(SetResInfo("XTBL", 1, &e), 0);
  }
  // The first size bytes stored from XTBL 1's data offset on.
  static Bytes Stored(uint16_t size) {
    Bytes area = Fill(10, 1);
    Bytes second = Fill(10, 2);
    area.insert(area.end(), second.begin(), second.end());
    return Bytes(area.begin(), area.begin() + size);
  }
  uint8_t* block_ = nullptr;
};

struct SizeCase {
  const char* what;
  bool callerBlock;  // the data is a block of the caller's, not the library's
  bool giveCurrent;  // the entry given holds the current data location, not null
  uint16_t size;
};

const SizeCase kSizeCases[] = {
    {"library's block, grown, null location", false, false, 16},
    {"library's block, grown, current location", false, true, 16},
    {"library's block, shrunk", false, true, 4},
    {"caller's block, grown, current location", true, true, 20},
    {"caller's block, grown, null location", true, false, 12},
};

TEST_F(SetResInfoSizeTest, ANewSizeWithoutDataReadsTheFile) {
  for (const SizeCase& c : kSizeCases) {
    SCOPED_TRACE(c.what);
    int16_t h = LoadResFile("lib.rlb");
    ASSERT_EQ(h, 1);
    LoadFirst(c.callerBlock);
    ResEntry e;
    ASSERT_EQ(GetResInfo("XTBL", 1, &e), 0);
    ASSERT_NE(e.attributes & kResLoaded, 0);
    if (!c.giveCurrent) e.data = nullptr;
    e.size = c.size;
    ASSERT_EQ(SetResInfo("XTBL", 1, &e), 0);
    ASSERT_EQ(GetResInfo("XTBL", 1, &e), 0);
    EXPECT_EQ(e.attributes & (kResLoaded | kResOwned), 0);
    EXPECT_EQ(e.data, nullptr);
    EXPECT_EQ(e.size, c.size);
    // The save copies the new size from the file.
    ASSERT_EQ(SaveResFile(h), 0);
    ASSERT_EQ(CloseResFile(h), 0);
    ParsedLib p = ParseSavedLibrary(ReadFileBytes("lib.rlb"));
    ASSERT_TRUE(p.ok) << p.problem;
    ASSERT_EQ(p.resources.size(), 2u);
    EXPECT_EQ(p.resources[0].data, Stored(c.size));
    EXPECT_EQ(p.resources[1].data, Fill(10, 2));
    NextCase();
  }
}

TEST_F(SetResInfoSizeTest, ChangeResDataAfterANewSizeFillsABlockOfThatSize) {
  for (bool callerBlock : {false, true}) {
    SCOPED_TRACE(callerBlock ? "caller's block" : "library's block");
    int16_t h = LoadResFile("lib.rlb");
    ASSERT_EQ(h, 1);
    LoadFirst(callerBlock);
    ResEntry e;
    ASSERT_EQ(GetResInfo("XTBL", 1, &e), 0);
    e.size = 30;
    ASSERT_EQ(SetResInfo("XTBL", 1, &e), 0);
    Bytes bytes = Fill(30, 5);
    ASSERT_EQ(ChangeResData("XTBL", 1, bytes.data(), 30), 0);
    EXPECT_EQ(DataOf("XTBL", 1), bytes);
    ASSERT_EQ(SaveResFile(h), 0);
    ASSERT_EQ(CloseResFile(h), 0);
    ParsedLib p = ParseSavedLibrary(ReadFileBytes("lib.rlb"));
    ASSERT_TRUE(p.ok) << p.problem;
    ASSERT_EQ(p.resources.size(), 2u);
    EXPECT_EQ(p.resources[0].data, bytes);
    NextCase();
  }
}

TEST_F(SetResInfoSizeTest, TheBindingsLoadResCopiesTheNewSizeFromTheFile) {
  ASSERT_EQ(res_wapr::LoadResFile("lib.rlb"), 1);
  uint8_t record[16] = {};
  ASSERT_EQ(res_wapr::LoadRes("XTBL", 1, record, sizeof record), 0);
  ResInfo info;
  ASSERT_EQ(res_wapr::GetResInfo("XTBL", 1, &info), 0);
  ASSERT_NE(info.data, nullptr);
  info.size = 16;  // the location stays the library's block of 10 bytes
  ASSERT_EQ(res_wapr::SetResInfo("XTBL", 1, &info), 0);
  ASSERT_EQ(res_wapr::LoadRes("XTBL", 1, record, sizeof record), 0);
  EXPECT_EQ(Bytes(record, record + 16), Stored(16));
  // A size that passes the end of the file is a read error, not a read of memory.
  ASSERT_EQ(res_wapr::GetResInfo("XTBL", 1, &info), 0);
  info.size = 100;
  ASSERT_EQ(res_wapr::SetResInfo("XTBL", 1, &info), 0);
  uint8_t large[100];
  EXPECT_EQ(res_wapr::LoadRes("XTBL", 1, large, sizeof large), READ_ERROR);
}

// Data added since the last save is nowhere but in memory: a new size keeps it.
TEST_F(SetResInfoSizeTest, AResourceAddedInMemoryKeepsItsDataAcrossANewSize) {
  int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(h, 1);
  block_ = static_cast<uint8_t*>(MemAlloc(4));
  const Bytes added{1, 2, 3, 4};
  std::memcpy(block_, added.data(), added.size());
  ASSERT_EQ(AddRes("XTBL", 7, nullptr, block_, 4), 0);
  ResEntry e;
  ASSERT_EQ(GetResInfo("XTBL", 7, &e), 0);
  e.size = 6;
  ASSERT_EQ(SetResInfo("XTBL", 7, &e), 0);
  // No memory for the new block: NO_MEMORY and the resource as it was.
  ASSERT_EQ(GetResInfo("XTBL", 7, &e), 0);
  e.size = 8;
  ResetMemFaults();
  MemFaultsPlan(1);
  EXPECT_EQ(SetResInfo("XTBL", 7, &e), NO_MEMORY);
  ResetMemFaults();
  const Bytes kept{1, 2, 3, 4, 0, 0};
  EXPECT_EQ(DataOf("XTBL", 7), kept);
  ASSERT_EQ(SaveResFile(h), 0);
  ASSERT_EQ(CloseResFile(h), 0);
  ParsedLib p = ParseSavedLibrary(ReadFileBytes("lib.rlb"));
  ASSERT_TRUE(p.ok) << p.problem;
  ASSERT_EQ(p.resources.size(), 3u);
  EXPECT_EQ(p.resources[2].data, kept);
  NextCase();
}

}  // namespace
