// A power loss at any moment of a save leaves, at the library's path, the old library or the
// new one, byte for byte, and the next save puts everything right (a temporary file left over
// goes). The saves run in this process with their file operations recorded; every state the
// disk could be left in is rebuilt from the record (power/explorer.h) and checked, and the
// save is run again on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kvt_rlb/cli.h"
#include "kvt_rlb/commands.h"
#include "kvt_rlb/output.h"
#include "platform/support.h"
#include "platform/support_faults.h"
#include "power/explorer.h"
#include "power/saves.h"
#include "reslib/ldrfile.h"
#include "reslib/saveresf.h"
#include "support/libparser.h"
#include "support/libwriter.h"
#include "support/reset.h"
#include "updater/kvt_updt.h"

namespace {

constexpr char kOld[] = "OLD.RLB";
constexpr char kData[] = "data";

// A small library: a version, four resources of a few sectors each, names.
std::vector<FixtureRes> SmallLibrary() {
  std::vector<FixtureRes> r = {{"VERS", 1, Text("4.0"), "Version"}};
  for (int16_t id = 1; id <= 4; ++id) {
    r.push_back({"BULK", id, Noise(900 + 400 * id, static_cast<uint32_t>(id)),
                 id % 2 ? "Bulk " + std::to_string(id) : ""});
  }
  r.push_back({"TEXT", 7, Text("carried along"), ""});
  return r;
}

Bytes CardOf(uint16_t id) {
  Bytes card(28, 0);
  card[0] = static_cast<uint8_t>(id);
  card[2] = 0xE8;
  card[3] = 0x03;
  return card;
}

// The library the updater carries settings into, and the one it carries them from.
std::vector<FixtureRes> NewInstall() {
  return {{"VERS", 1, Text("4.1"), ""},
          {"CARD", 1, CardOf(5), "Card"},
          {"DRVR", 5, Noise(1500, 50), "Parallel port driver"},
          {"DCFG", 3, Noise(50, 30), "RB6_QM/3 Configuration Table"},
          {"DCFG", 10, Noise(50, 31), "RBX Configuration Table"},
          {"CCIO", 20, Noise(8, 32), ""}};
}
std::vector<FixtureRes> OldInstall() {
  return {{"VERS", 1, Text("4.0"), ""},
          {"CARD", 1, CardOf(10), "Card"},
          {"DRVR", 5, Noise(1200, 60), "Old driver"},
          {"DCFG", 3, Noise(50, 40), "RB6_QM/3 Configuration Table"},
          {"DCFG", 10, Noise(50, 41), "RBX Configuration Table"},
          {"CCIO", 20, Noise(8, 42), ""}};
}

int LibrarySave() {
  const int16_t handle = LoadResFile(kLib);
  if (handle <= 0) return handle;
  const Bytes data = Noise(1700, 99);
  int rc = ChangeResData("BULK", 2, data.data(), static_cast<uint16_t>(data.size()));
  if (rc == 0) rc = SaveResFile(handle);
  (void)CloseResFile(handle);
  return rc;
}

int RlbReplace() {
  Stream out, err;
  Console console{out, err};
  ParseResult parsed = ParseCommandLine(Commands(), {"replace", kLib, "BULK", "3", kData});
  if (parsed.kind != ParseResult::Kind::Run) return -1;
  return parsed.invocation.command->run(parsed.invocation, console);
}

int Update() {
  ResetUpdt();
  g_updt.oldPath = kOld;
  g_updt.newPath = kLib;
  return update();
}

std::vector<SaveCase> SaveCases() {
  return {
      {"the library's save",
       [] {
         return DiskState{{kLib, BuildLibrary(SmallLibrary())}};
       },
       LibrarySave},
      {"kvt_rlb replace",
       [] {
         return DiskState{{kLib, BuildLibrary(SmallLibrary())}, {kData, Noise(2500, 77)}};
       },
       RlbReplace},
      {"kvt_updt -u",
       [] {
         return DiskState{{kLib, BuildLibrary(NewInstall())}, {kOld, BuildLibrary(OldInstall())}};
       },
       Update},
  };
}

TEST(PowerLoss, EveryStateASaveCanLeaveHoldsTheOldOrTheNewLibrary) {
  size_t total = 0;
  for (const SaveCase& c : SaveCases()) {
    SCOPED_TRACE(c.what);
    WorkDir dir;
    Recorded r;
    Record(c, &r);
    if (HasFatalFailure()) return;
    // The record holds what makes a save durable: the new file flushed before its rename over
    // the library, the directory after it.
    total += ExpectEveryCrashStateRight(c, r);
  }
  std::printf("crash states checked: %zu\n", total);
  RecordProperty("crash_states", static_cast<int>(total));
}

// The operations of a save with its flush of the temporary file moved or taken away.
std::vector<FileOp> FlushMoved(const std::vector<FileOp>& ops, bool keep) {
  std::vector<FileOp> out;
  FileOp flush;
  bool held = false;
  for (const FileOp& op : ops) {
    if (op.kind == FileOpKind::SyncFile && IsTemp(op.path) && !held) {
      flush = op;
      held = true;
      continue;
    }
    out.push_back(op);
    if (op.kind == FileOpKind::Rename && held && keep) out.push_back(flush);
  }
  return out;
}

std::vector<FileOp> DirFlushDropped(const std::vector<FileOp>& ops) {
  std::vector<FileOp> out;
  for (const FileOp& op : ops) {
    if (op.kind != FileOpKind::SyncDir) out.push_back(op);
  }
  return out;
}

// The directory's flush moved before the rename of the temporary file.
std::vector<FileOp> DirFlushBeforeRename(const std::vector<FileOp>& ops) {
  std::vector<FileOp> out;
  std::vector<FileOp> flushes;
  for (const FileOp& op : ops) {
    if (op.kind == FileOpKind::SyncDir) flushes.push_back(op);
  }
  for (const FileOp& op : ops) {
    if (op.kind == FileOpKind::SyncDir) continue;
    if (op.kind == FileOpKind::Rename && IsTemp(op.path)) {
      out.insert(out.end(), flushes.begin(), flushes.end());
    }
    out.push_back(op);
  }
  return out;
}

TEST(PowerLoss, ASaveThatFlushesOutOfOrderIsCaught) {
  WorkDir dir;
  const SaveCase c = SaveCases()[0];
  Recorded r;
  Record(c, &r);
  ASSERT_FALSE(HasFatalFailure());
  struct Order {
    std::string what;
    std::vector<FileOp> ops;
    size_t dropped;      // operations taken out of the record
    const char* caught;  // what the check finds wrong, or null
  };
  const std::vector<Order> orders = {
      {"as the save made them", r.ops, 0, nullptr},
      {"the temporary file flushed after the rename", FlushMoved(r.ops, true), 0,
       "neither the old one nor the new one"},
      {"the temporary file never flushed", FlushMoved(r.ops, false), 1,
       "neither the old one nor the new one"},
      // Without the directory's flush after the rename, the rename may be lost after the save
      // has returned.
      {"the directory never flushed", DirFlushDropped(r.ops), 1,
       "the old library, after the save returned success"},
      {"the directory flushed before the rename", DirFlushBeforeRename(r.ops), 0,
       "the old library, after the save returned success"},
  };
  for (const Order& o : orders) {
    SCOPED_TRACE(o.what);
    ASSERT_EQ(o.ops.size() + o.dropped, r.ops.size());
    size_t checked = 0, bad = 0;
    const std::string problems = BadStates(r, o.ops, nullptr, &checked, &bad);
    EXPECT_EQ(bad > 0, o.caught != nullptr) << problems << "operations:\n" << DescribeOps(o.ops);
    if (o.caught != nullptr) {
      EXPECT_NE(problems.find(o.caught), std::string::npos) << problems;
    }
  }
}

// The directory's flush after the rename fails: kvt_rlb replace fails with the host's reason
// and says that the new library is in place, which it is.
TEST(PowerLoss, AFailedFlushOfTheDirectoryFailsTheSave) {
  WorkDir dir;
  WriteDiskState(".", {{kLib, BuildLibrary(SmallLibrary())}, {kData, Noise(2500, 77)}});
  ResetAll();
  FileFaultsPlan({FileCall::Sync, 2, FaultMode::Fail, false});
  Stream out, err;
  Console console{out, err};
  ParseResult parsed = ParseCommandLine(Commands(), {"replace", kLib, "BULK", "3", kData});
  ASSERT_EQ(parsed.kind, ParseResult::Kind::Run);
  EXPECT_EQ(parsed.invocation.command->run(parsed.invocation, console), 1);
  EXPECT_EQ(FileCallCount(FileCall::Sync), 2);
  ResetAll();
  EXPECT_NE(err.str().find("WRITE_ERROR"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("Input/output error; the directory could not be flushed"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("The new KVT.RLB is in place, but the disk has not confirmed it"),
            std::string::npos)
      << err.str();
  const ParsedLib saved = ParseSavedLibrary(ReadFileBytes(kLib));
  ASSERT_TRUE(saved.ok) << saved.problem;
  EXPECT_EQ(saved.resources.at(3).data, Noise(2500, 77));
  EXPECT_EQ(ReadDiskState(".").size(), 2u);  // nothing left beside the library and the data
}

// On a file system without advisory locks kvt_rlb replace saves and warns on standard error.
TEST(PowerLoss, ASaveWithoutLocksWarns) {
  WorkDir dir;
  WriteDiskState(".", {{kLib, BuildLibrary(SmallLibrary())}, {kData, Noise(2500, 77)}});
  ResetAll();
  FileFaultsPlan({FileCall::Lock, 1, FaultMode::Short, true});
  Stream out, err;
  Console console{out, err};
  ParseResult parsed = ParseCommandLine(Commands(), {"replace", kLib, "BULK", "3", kData});
  ASSERT_EQ(parsed.kind, ParseResult::Kind::Run);
  EXPECT_EQ(parsed.invocation.command->run(parsed.invocation, console), 0);
  ResetAll();
  EXPECT_EQ(err.str(),
            "Warning: KVT.RLB was saved without a lock, which its file system does not offer: a "
            "save by another program at the same time was not kept out.\n");
  const ParsedLib saved = ParseSavedLibrary(ReadFileBytes(kLib));
  ASSERT_TRUE(saved.ok) << saved.problem;
  EXPECT_EQ(saved.resources.at(3).data, Noise(2500, 77));
}

// The model itself, on records written by hand: what a loss keeps of writes, flushes and
// renames.
TEST(PowerLoss, TheModelKeepsWhatWasFlushed) {
  auto write = [](const char* path, uint64_t offset, Bytes bytes) {
    return FileOp{FileOpKind::Write, path, {}, offset, std::move(bytes)};
  };
  auto op = [](FileOpKind kind, const char* path, const char* to = "") {
    return FileOp{kind, path, to, 0, {}};
  };
  // Runs of one byte each, one after the other.
  const auto runs = [](std::initializer_list<std::pair<size_t, uint8_t>> parts) {
    Bytes out;
    for (const auto& [size, byte] : parts) out.resize(out.size() + size, byte);
    return out;
  };
  const Bytes a = runs({{1024, 'a'}});
  const Bytes b = runs({{600, 'b'}});
  const Bytes ab = runs({{1024, 'a'}, {600, 'b'}});
  const Bytes aCut = runs({{512, 'a'}});
  const Bytes abCut = runs({{1024, 'a'}, {512, 'b'}});
  const Bytes bOnly = runs({{1024, 0}, {600, 'b'}});
  struct Case {
    std::string what;
    std::vector<FileOp> ops;
    std::vector<DiskState> expected;  // every state a loss may leave, in any order
  };
  const DiskState start = {{"f", Text("old")}};
  const std::vector<Case> cases = {
      {"a new file's writes without any flush",
       {op(FileOpKind::Create, "./n"), write("./n", 0, a), write("./n", 1024, b)},
       {start,
        {{"f", Text("old")}, {"n", {}}},
        {{"f", Text("old")}, {"n", aCut}},
        {{"f", Text("old")}, {"n", a}},
        {{"f", Text("old")}, {"n", abCut}},
        {{"f", Text("old")}, {"n", ab}},
        {{"f", Text("old")}, {"n", bOnly}},
        // The size grown, the data not.
        {{"f", Text("old")}, {"n", Bytes(1024, 0)}},
        {{"f", Text("old")}, {"n", Bytes(1624, 0)}}}},
      {"a flushed file renamed over another, the directory flushed",
       {op(FileOpKind::Create, "n"), write("n", 0, Text("new")), op(FileOpKind::SyncFile, "n"),
        op(FileOpKind::Rename, "n", "f"), op(FileOpKind::SyncDir, ".")},
       {start,
        {{"f", Text("old")}, {"n", {}}},
        {{"f", Text("old")}, {"n", Text("new")}},
        {{"f", Text("old")}, {"n", Bytes(3, 0)}},
        {{"f", Text("new")}}}},
      {"a file removed, the directory not flushed", {op(FileOpKind::Delete, "dir/f")}, {start, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::set<DiskState> got;
    for (const CrashState& s : CrashStates(start, c.ops)) got.insert(s.files);
    const std::set<DiskState> expected(c.expected.begin(), c.expected.end());
    EXPECT_EQ(got, expected);
  }

  // Three pages written at once reach the disk in any subset, the size grown or not.
  const Bytes pages = runs({{4096, 'x'}, {4096, 'y'}, {4096, 'z'}});
  std::set<DiskState> got;
  for (const CrashState& s :
       CrashStates(start, {op(FileOpKind::Create, "n"), write("n", 0, pages)}))
    got.insert(s.files);
  for (const Bytes& left :
       {runs({{4096, 0}, {4096, 'y'}, {4096, 0}}), runs({{4096, 'x'}, {4096, 0}, {4096, 'z'}}),
        runs({{12288, 0}}), runs({{4096, 0}, {4096, 0}, {4096, 'z'}})}) {
    EXPECT_TRUE(got.count({{"f", Text("old")}, {"n", left}})) << left.size();
  }
  // Each state at the moment after the last operation is told as such.
  size_t afterLast = 0;
  for (const CrashState& s : CrashStates(start, {op(FileOpKind::Delete, "f")})) {
    if (s.afterLast) ++afterLast;
  }
  EXPECT_EQ(afterLast, 2u);  // the removal lost or made
}

}  // namespace

namespace {

// The seam's record: what the calls that succeeded did, in order, with the bytes written where
// they went; a handle names its file by the file's latest name.
TEST(PowerLoss, TheRecordHoldsWhatTheCallsDid) {
  WorkDir dir;
  ResetAll();
  FileRecordOps(true);
  int h = -1;
  ASSERT_EQ(FileOpen("a", kOpenCreate | kOpenExclusive | kOpenWrite, &h), 0);
  uint16_t n = 0;
  ASSERT_EQ(FileWrite(h, "hello", 5, &n), 0);
  ASSERT_EQ(FileSeek(h, 1), 0);
  const FilePiece pieces[] = {{"AB", 2}, {"C", 1}};
  uint32_t m = 0;
  ASSERT_EQ(FileWritePieces(h, pieces, 2, &m), 0);
  ASSERT_EQ(FileRename("a", "b"), 0);
  ASSERT_EQ(FileSync(h), 0);
  ASSERT_EQ(FileClose(h), 0);
  ASSERT_EQ(DirSync("b"), 0);
  EXPECT_NE(FileRename("nothing", "b"), 0);
  ASSERT_EQ(FileDeleteIfThere("nothing"), 0);
  ASSERT_EQ(FileRenameNew("b", "c"), 0);
  ASSERT_EQ(FileDeleteIfThere("c"), 0);
  std::vector<FileOp> ops = FileRecordedOps();
  FileRecordOps(false);
  struct Want {
    FileOpKind kind;
    std::string path, to;
    uint64_t offset;
    std::string bytes;
  };
  const std::vector<Want> want = {
      {FileOpKind::Create, "a", "", 0, ""},   {FileOpKind::Write, "a", "", 0, "hello"},
      {FileOpKind::Write, "a", "", 1, "ABC"}, {FileOpKind::Rename, "a", "b", 0, ""},
      {FileOpKind::SyncFile, "b", "", 0, ""}, {FileOpKind::SyncDir, ".", "", 0, ""},
      {FileOpKind::Rename, "b", "c", 0, ""},  {FileOpKind::Delete, "c", "", 0, ""},
  };
  ASSERT_EQ(ops.size(), want.size()) << DescribeOps(ops);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(ops[i].kind, want[i].kind);
    EXPECT_EQ(ops[i].path, want[i].path);
    EXPECT_EQ(ops[i].to, want[i].to);
    EXPECT_EQ(ops[i].offset, want[i].offset);
    EXPECT_EQ(std::string(ops[i].bytes.begin(), ops[i].bytes.end()), want[i].bytes);
  }
}

}  // namespace
