// Walks every file call and every allocation of opening and saving a library, failing (and,
// for reads and writes, shortening) each in turn.
#include <cerrno>

#include "fixture.h"

namespace {

const std::vector<FixtureRes> kLibrary = {
    {"DRVR", 3, Fill(3000, 1), "RB6 Driver", kResPreload},
    {"CARD", 1, Fill(28, 2), ""},
    {"DRVR", 10, Fill(20000, 3), "RBX Driver"},
    {"DCFG", 10, Fill(50, 4), "RBX Configuration Table", kResPreload},
};

struct Fault {
  FileCall call;
  FaultMode mode;
};

const Fault kFaults[] = {
    {FileCall::Open, FaultMode::Fail},   {FileCall::Close, FaultMode::Fail},
    {FileCall::Read, FaultMode::Fail},   {FileCall::Read, FaultMode::Short},
    {FileCall::Write, FaultMode::Fail},  {FileCall::Write, FaultMode::Short},
    {FileCall::Seek, FaultMode::Fail},   {FileCall::Delete, FaultMode::Fail},
    {FileCall::Rename, FaultMode::Fail}, {FileCall::Sync, FaultMode::Fail},
    {FileCall::Lock, FaultMode::Fail},   {FileCall::Resolve, FaultMode::Fail},
    {FileCall::Copy, FaultMode::Fail},   {FileCall::Copy, FaultMode::Short},
    {FileCall::Stat, FaultMode::Fail},
};

class FaultsTest : public ResLibTest {};

TEST_F(FaultsTest, EveryFailureOfAnOpenLeavesNothingBehind) {
  Write("lib.rlb", kLibrary);
  ResetFileFaults();
  ASSERT_EQ(LoadResFile("lib.rlb"), 1);
  int counts[static_cast<int>(FileCall::Kinds)];
  for (int k = 0; k < static_cast<int>(FileCall::Kinds); ++k)
    counts[k] = FileCallCount(FileCall(k));
  ResetResLib();

  // An open opens, takes the stamp and reads (the header, then the maps, the preloaded data
  // and the names in as few reads as their places allow).
  for (FileCall kind : {FileCall::Open, FileCall::Stat, FileCall::Read})
    EXPECT_GT(counts[static_cast<int>(kind)], 0) << FileCallName(kind);
  EXPECT_GT(counts[static_cast<int>(FileCall::Read)], 2);
  int walked = 0;
  for (const Fault& f : kFaults) {
    for (int n = 1; n <= counts[static_cast<int>(f.call)]; ++n, ++walked) {
      ResetFileFaults();
      FileFaultsPlan({f.call, n, f.mode, false});
      int16_t rc = LoadResFile("lib.rlb");
      int16_t expected = f.call == FileCall::Open   ? BAD_PATH
                         : f.call == FileCall::Seek ? SEEK_ERROR
                                                    : READ_ERROR;
      EXPECT_EQ(rc, expected) << FileCallName(f.call) << " #" << n;
      EXPECT_EQ(ResHostError(), f.mode == FaultMode::Fail ? EIO : 0)
          << FileCallName(f.call) << " #" << n;
      EXPECT_EQ(CurResFile(), 0);
      EXPECT_EQ(MemLiveBlocks(), live_) << FileCallName(f.call) << " #" << n;
    }
  }
  EXPECT_GE(walked, 10);

  ResetFileFaults();
  ResetMemFaults();
  ASSERT_EQ(LoadResFile("lib.rlb"), 1);
  int requests = MemRequestCount();
  ResetResLib();
  for (int n = 1; n <= requests; ++n) {
    ResetMemFaults();
    MemFaultsPlan(n);
    EXPECT_EQ(LoadResFile("lib.rlb"), NO_MEMORY) << "allocation #" << n;
    EXPECT_EQ(CurResFile(), 0);
    EXPECT_EQ(MemLiveBlocks(), live_) << "allocation #" << n;
  }
}

// Opens the library and changes it: one resource from memory, one renamed, one added, the
// large driver copied from the file.
int16_t OpenAndChange(uint8_t* added) {
  int16_t h = LoadResFile("lib.rlb");
  EXPECT_EQ(h, 1);
  EXPECT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
  ResEntry e;
  EXPECT_EQ(GetResInfo("DRVR", 3, &e), 0);
  e.name = "RB-6 Driver";
  EXPECT_EQ(SetResInfo("DRVR", 3, &e), 0);
  EXPECT_EQ(AddRes("XTBL", 1, "table", added, 5), 0);
  return h;
}

void ExpectChangedContent(const Bytes& file) {
  ParsedLib p = ParseSavedLibrary(file);
  ASSERT_TRUE(p.ok) << p.problem;
  ASSERT_EQ(p.resources.size(), 5u);
  EXPECT_EQ(p.resources[0].name, "RB-6 Driver");
  EXPECT_EQ(p.resources[1].data, Fill(20000, 3));
  EXPECT_EQ(p.resources[2].data, Fill(28, 9));
  EXPECT_EQ(p.resources[4].data, Fill(5, 6));
}

// Walked twice: with old data copied from file to file by the host, and as on a host that
// cannot, through the copy buffer.
TEST_F(FaultsTest, EveryFailureOfASaveKeepsTheStoredLibraryAndTheChanges) {
  Write("lib.rlb", kLibrary);
  const Bytes original = ReadFileBytes("lib.rlb");
  auto* added = static_cast<uint8_t*>(MemAlloc(5));
  std::copy_n(Fill(5, 6).begin(), 5, added);

  int readsWithCopy = 0;
  for (bool kernelCopy : {true, false}) {
    auto reset = [kernelCopy] {
      ResetFileFaults();
      FileFaultsKernelCopy(kernelCopy);
    };
    WriteFileBytes("lib.rlb", original);
    int16_t h = OpenAndChange(added);
    reset();
    ASSERT_EQ(SaveResFile(h), 0);
    int counts[static_cast<int>(FileCall::Kinds)];
    for (int k = 0; k < static_cast<int>(FileCall::Kinds); ++k)
      counts[k] = FileCallCount(FileCall(k));
    // Two resources come from the old file: copied by the host, or, once the host has said
    // that it cannot, read and written through the buffer.
    EXPECT_EQ(counts[static_cast<int>(FileCall::Copy)], kernelCopy ? 2 : 1);
    // Besides, the header and the maps of the old file are read before the save and again
    // before the rename.
    if (kernelCopy) readsWithCopy = counts[static_cast<int>(FileCall::Read)];
    EXPECT_GT(counts[static_cast<int>(FileCall::Read)], 0);
    if (!kernelCopy) {
      EXPECT_GT(counts[static_cast<int>(FileCall::Read)], readsWithCopy);
    }
    ExpectChangedContent(ReadFileBytes("lib.rlb"));
    ResetResLib();

    for (const Fault& f : kFaults) {
      for (int n = 1; n <= counts[static_cast<int>(f.call)]; ++n) {
        WriteFileBytes("lib.rlb", original);
        h = OpenAndChange(added);
        reset();
        FileFaultsPlan({f.call, n, f.mode, false});
        int16_t rc = SaveResFile(h);
        // The closes (the old file, the directory) and the last stat (the new file's stamp)
        // come after the point of no return. The second flush (the directory, after the
        // rename) fails the save with the new library in place. Whatever the host's copy
        // leaves undone is copied through the buffer. No delete is made: there is no
        // left-over temporary file.
        int16_t expected = 0;
        switch (f.call) {
          case FileCall::Open:
          case FileCall::Rename:
          case FileCall::Lock:
          case FileCall::Resolve:
            expected = NO_RES_FILE;
            break;
          case FileCall::Delete:
            expected = n == 1 ? NO_RES_FILE : 0;
            break;
          case FileCall::Stat:
            expected = n < counts[static_cast<int>(FileCall::Stat)] ? NO_RES_FILE : 0;
            break;
          case FileCall::Seek:
            expected = SEEK_ERROR;
            break;
          case FileCall::Read:
            expected = READ_ERROR;
            break;
          case FileCall::Write:
            expected = WRITE_ERROR;
            break;
          case FileCall::Sync:
            expected = WRITE_ERROR;
            break;
          default:
            break;
        }
        std::string where = std::string(FileCallName(f.call)) + " #" + std::to_string(n) +
                            (f.mode == FaultMode::Short ? " short" : "") +
                            (kernelCopy ? "" : " without the host's copy");
        EXPECT_EQ(rc, expected) << where;
        // A failed host call tells its reason; a short transfer tells none.
        if (rc != 0) {
          EXPECT_EQ(ResHostError(), f.mode == FaultMode::Fail ? EIO : 0) << where;
        }
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"}) << where;
        const bool inPlace = f.call == FileCall::Sync && n == 2;
        EXPECT_EQ(ResSaveNotesOf().notFlushed, inPlace) << where;
        reset();
        if (rc != 0 && !inPlace) {
          EXPECT_EQ(ReadFileBytes("lib.rlb"), original) << where;
          // The open library still reads its old file, and a later save keeps every change.
          EXPECT_EQ(DataOf("DRVR", 10), Fill(20000, 3)) << where;
          UnloadRes("DRVR", 10);
          EXPECT_EQ(SaveResFile(h), 0) << where;
        }
        ExpectChangedContent(ReadFileBytes("lib.rlb"));
        ResetResLib();
        EXPECT_EQ(MemLiveBlocks(), live_ + 1) << where;  // only the test's own block
      }
    }
  }

  // Allocations: the copy buffer falls back to smaller ones, down to a fixed one.
  ResetFileFaults();
  FileFaultsKernelCopy(false);
  WriteFileBytes("lib.rlb", original);
  int16_t h = OpenAndChange(added);
  ResetMemFaults();
  MemFaultsPlan(1, true);
  EXPECT_EQ(SaveResFile(h), 0);
  ResetMemFaults();
  ExpectChangedContent(ReadFileBytes("lib.rlb"));
  ResetResLib();
  MemFree(added);
}

}  // namespace
