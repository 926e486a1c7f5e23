// What a save does beside the rest of the host: links, owners, locks, the temporary file, and
// libraries too large to be opened again.
#include <dirent.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fixture.h"
#include "support/child.h"

namespace {

namespace fs = std::filesystem;

class SaveHostTest : public ResLibTest {
 protected:
  // Opens path, changes CARD 1 to the given bytes and saves.
  static int16_t ChangeAndSave(const std::string& path, const Bytes& card) {
    int16_t h = LoadResFile(path.c_str());
    EXPECT_GT(h, 0) << path;
    EXPECT_EQ(ChangeResData("CARD", 1, card.data(), static_cast<uint16_t>(card.size())), 0);
    int16_t rc = SaveResFile(h);
    EXPECT_EQ(CloseResFile(h), 0);
    return rc;
  }
  static Bytes CardOf(const std::string& path) {
    ParsedLib p = ParseSavedLibrary(ReadFileBytes(path));
    EXPECT_TRUE(p.ok) << path << ": " << p.problem;
    for (const ParsedRes& r : p.resources) {
      if (r.type == "CARD" && r.id == 1) return r.data;
    }
    return {};
  }
};

TEST_F(SaveHostTest, ASaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
  struct Case {
    const char* link;
    const char* points;  // what the link holds
    const char* target;  // the file it leads to
  };
  const std::string absolute = dir / "abs/KVT.RLB";
  const Case cases[] = {
      {"KVT.RLB", "real/KVT.RLB", "real/KVT.RLB"},           // relative, into a directory
      {"links/KVT.RLB", "../real/KVT.RLB", "real/KVT.RLB"},  // relative to the link's directory
      {"chain", "KVT.RLB", "real/KVT.RLB"},                  // a link to a link
      {"abs.rlb", absolute.c_str(), "abs/KVT.RLB"},
  };
  fs::create_directories("real");
  fs::create_directories("links");
  fs::create_directories("abs");
  uint8_t seed = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Write(c.target, {{"CARD", 1, Fill(28, 1)}, {"DRVR", 3, Fill(500, 2)}});
    if (!fs::is_symlink(c.link)) fs::create_symlink(c.points, c.link);
    Bytes card = Fill(28, ++seed);
    ASSERT_EQ(ChangeAndSave(c.link, card), 0);
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(fs::read_symlink(c.link), c.points);
    EXPECT_EQ(CardOf(c.target), card);
    EXPECT_FALSE(fs::exists("real/KVT.&'!"));
  }
  EXPECT_EQ(dir.Files(),
            (std::vector<std::string>{"KVT.RLB", "abs", "abs.rlb", "chain", "links", "real"}));
}

TEST_F(SaveHostTest, ANewLibraryBehindADanglingLinkIsCreatedAsItsTarget) {
  fs::create_directories("real");
  fs::create_symlink("real/new.rlb", "new.rlb");
  ASSERT_GT(NewResFile("new.rlb"), 0);
  ASSERT_EQ(AddRes("VERS", 1, nullptr, nullptr, 0), 0);
  ASSERT_EQ(SaveResFile(CurResFile()), 0);
  EXPECT_TRUE(fs::is_symlink("new.rlb"));
  EXPECT_TRUE(ParseSavedLibrary(ReadFileBytes("real/new.rlb")).ok);
}

TEST_F(SaveHostTest, ALoopOfLinksIsRefusedAndLeftAlone) {
  fs::create_symlink("b", "a");
  fs::create_symlink("a", "b");
  ASSERT_GT(NewResFile("a"), 0);
  EXPECT_EQ(SaveResFile(CurResFile()), NO_RES_FILE);
  EXPECT_TRUE(fs::is_symlink("a"));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SaveHostTest, OwnerGroupAndModeSurviveASave) {
  if (::geteuid() != 0) GTEST_SKIP() << "only a privileged process may give a file away";
  Write("lib.rlb", {{"CARD", 1, Fill(28, 1)}});
  ASSERT_EQ(::chown("lib.rlb", 4321, 8765), 0);
  ASSERT_EQ(::chmod("lib.rlb", 0640), 0);
  ASSERT_EQ(ChangeAndSave("lib.rlb", Fill(28, 5)), 0);
  struct stat st;
  ASSERT_EQ(::stat("lib.rlb", &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(CardOf("lib.rlb"), Fill(28, 5));
}

TEST_F(SaveHostTest, AFileSizeLimitIsAWriteError) {
  Write("lib.rlb", {{"CARD", 1, Fill(28, 1)}, {"DRVR", 3, Fill(20000, 2)}});
  const Bytes original = ReadFileBytes("lib.rlb");
  int status = InChild([] {
    struct rlimit limit = {8192, 8192};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    int16_t h = LoadResFile("lib.rlb");
    if (ChangeResData("CARD", 1, Fill(28, 9).data(), 28) != 0) return 101;
    return -SaveResFile(h);
  });
  EXPECT_EQ(status, -WRITE_ERROR);
  EXPECT_EQ(ReadFileBytes("lib.rlb"), original);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
}

TEST_F(SaveHostTest, ASaveWaitsForTheLockOnTheLibrary) {
  Write("lib.rlb", {{"CARD", 1, Fill(28, 1)}});
  const Bytes original = ReadFileBytes("lib.rlb");
  int lock = -1;
  ASSERT_EQ(FileLock("lib.rlb", &lock), 0);
  ASSERT_NE(lock, -1);
  int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 7).data(), 28), 0);
  int16_t rc = 1;
  std::thread saver([&] { rc = SaveResFile(h); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Held up before it touched anything.
  EXPECT_EQ(ReadFileBytes("lib.rlb"), original);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
  FileUnlock(lock);
  saver.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(CardOf("lib.rlb"), Fill(28, 7));
}

TEST_F(SaveHostTest, ASaveDoesNotUndoASaveMadeSinceTheLibraryWasOpened) {
  Write("lib.rlb", {{"CARD", 1, Fill(28, 1)}, {"DRVR", 3, Fill(900, 2)}});
  int16_t first = LoadResFile("lib.rlb");
  int16_t second = LoadResFile("lib.rlb");
  ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 7).data(), 28), 0);  // the second, current
  ASSERT_EQ(SetResFile(first), 0);
  ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 8).data(), 28), 0);
  ASSERT_EQ(SaveResFile(first), 0);
  const Bytes saved = ReadFileBytes("lib.rlb");
  EXPECT_EQ(SaveResFile(second), RES_CHANGED);
  EXPECT_EQ(ReadFileBytes("lib.rlb"), saved);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
  // The first, which wrote the file, saves again.
  ASSERT_EQ(SetResFile(first), 0);
  ASSERT_EQ(MarkResChanged("DRVR", 3), 0);
  EXPECT_EQ(SaveResFile(first), 0);
  EXPECT_EQ(CardOf("lib.rlb"), Fill(28, 8));

  // A new library whose file appeared meanwhile is not written over it.
  ASSERT_GT(NewResFile("new.rlb"), 0);
  ASSERT_EQ(AddRes("VERS", 1, nullptr, nullptr, 0), 0);
  Write("new.rlb", {{"CARD", 1, Fill(28, 3)}});
  EXPECT_EQ(SaveResFile(CurResFile()), FILE_EXHISTS);
  EXPECT_EQ(CardOf("new.rlb"), Fill(28, 3));
}

// A link at a name of the library's temporary files is neither followed nor taken for a
// left-over temporary file.
TEST_F(SaveHostTest, ALinkPlantedAtATemporaryNameIsLeftAlone) {
  Write("KVT.RLB", {{"CARD", 1, Fill(28, 1)}});
  WriteFileBytes("victim", {1, 2, 3});
  fs::create_symlink("victim", "KVT.RLB.&'!aaaaaaaa");
  ASSERT_EQ(ChangeAndSave("KVT.RLB", Fill(28, 4)), 0);
  EXPECT_EQ(ReadFileBytes("victim"), (Bytes{1, 2, 3}));
  EXPECT_FALSE(fs::is_symlink("KVT.RLB"));
  EXPECT_TRUE(fs::is_symlink("KVT.RLB.&'!aaaaaaaa"));
  EXPECT_EQ(CardOf("KVT.RLB"), Fill(28, 4));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"KVT.RLB", "KVT.RLB.&'!aaaaaaaa", "victim"}));
}

// An open library named like a left-over temporary file of the library being saved, or
// reached through a hard link of such a name, stays.
TEST_F(SaveHostTest, ASaveNeverRemovesALibraryThatIsOpen) {
  struct Case {
    const char* open;  // the other library, open while KVT.RLB is saved
    const char* name;  // how it is reached
  };
  const Case cases[] = {
      {"KVT.RLB.&'!0123abcd", "KVT.RLB.&'!0123abcd"},
      {"other.rlb", "KVT.RLB.&'!0123abcd"},  // a hard link
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("KVT.RLB", {{"CARD", 1, Fill(28, 1)}});
    Write(c.open, {{"CARD", 1, Fill(28, 2)}, {"DRVR", 1, Fill(700, 3)}});
    if (std::string(c.open) != c.name) fs::create_hard_link(c.open, c.name);
    const Bytes library = ReadFileBytes("KVT.RLB");
    const Bytes other = ReadFileBytes(c.open);
    ASSERT_GT(LoadResFile(c.open), 0);
    int16_t h = LoadResFile("KVT.RLB");
    ASSERT_EQ(MarkResChanged("CARD", 1), 0);
    EXPECT_EQ(SaveResFile(h), 0);
    EXPECT_EQ(CardOf("KVT.RLB"), Fill(28, 1));
    EXPECT_NE(ReadFileBytes("KVT.RLB"), library);  // saved anew
    EXPECT_EQ(ReadFileBytes(c.name), other);
    EXPECT_TRUE(fs::exists(c.open));
    ResetResLib();
    for (const std::string& f : dir.Files()) fs::remove(f);
  }
}

TEST_F(SaveHostTest, TheExtensionOfADirectoryIsNoneOfTheLibrarys) {
  fs::create_directories("inst.d");
  Write("inst.d/KVT", {{"CARD", 1, Fill(28, 1)}});
  WriteFileBytes("inst.&'!", {9, 9, 9});
  ASSERT_EQ(ChangeAndSave("inst.d/KVT", Fill(28, 6)), 0);
  EXPECT_EQ(ReadFileBytes("inst.&'!"), (Bytes{9, 9, 9}));
  EXPECT_EQ(CardOf("inst.d/KVT"), Fill(28, 6));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"inst.&'!", "inst.d"}));
  EXPECT_FALSE(fs::exists("inst.d/KVT.&'!"));
}

// A library too large to be opened again is refused before anything is written; one at the
// limit saves and opens.
TEST_F(SaveHostTest, ASaveTheLibraryCouldNotOpenAgainIsRefused) {
  struct Case {
    const char* what;
    int count;        // over the limit by one, or at it
    int16_t refused;  // the code when over the limit
    void (*grow)(int count);
  };
  const Case cases[] = {
      {"types", static_cast<int>(kMaxOpenTypes), NO_TYPES_LEFT,
       [](int n) {
         for (int t = 0; t < n; ++t) {
           char type[5] = {'T', static_cast<char>('A' + t / 676),
                           static_cast<char>('A' + t / 26 % 26), static_cast<char>('A' + t % 26),
                           0};
           ASSERT_EQ(AddRes(type, 1, nullptr, nullptr, 0), 0);
         }
       }},
      {"resources of a type", static_cast<int>(kMaxOpenResPerType), NO_RESOURCES_LEFT,
       [](int n) {
         for (int r = 0; r < n; ++r) {
           ASSERT_EQ(AddRes("XTBL", static_cast<int16_t>(r), nullptr, nullptr, 0), 0);
         }
       }},
      {"name list", static_cast<int>(kMaxReadCount / 60), STRING_TO_BIG,
       [](int n) {
         // 500 names of 59 characters and their terminators fill the list exactly.
         std::string name(59, 'n');
         for (int r = 0; r < n; ++r) {
           ASSERT_EQ(AddRes("XTBL", static_cast<int16_t>(r), name.c_str(), nullptr, 0), 0);
         }
       }},
  };
  for (const Case& c : cases) {
    for (int over : {1, 0}) {
      SCOPED_TRACE(std::string(c.what) + (over ? " over the limit" : " at the limit"));
      Write("lib.rlb", {{"CARD", 1, Fill(28, 1)}});
      const Bytes original = ReadFileBytes("lib.rlb");
      int16_t h = LoadResFile("lib.rlb");
      ASSERT_EQ(DelRes("CARD", 1), 0);
      c.grow(c.count + over);
      ResetFileFaults();
      if (over) {
        EXPECT_EQ(SaveResFile(h), c.refused);
        EXPECT_EQ(FileCallCount(FileCall::Resolve) + FileCallCount(FileCall::Lock) +
                      FileCallCount(FileCall::Open),
                  0);
        EXPECT_EQ(ReadFileBytes("lib.rlb"), original);
      } else {
        ASSERT_EQ(SaveResFile(h), 0);
        ResetResLib();
        EXPECT_GT(LoadResFile("lib.rlb"), 0);
      }
      EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
      ResetResLib();
    }
  }

  // A preloaded resource that grew past what one read can bring back.
  Write("lib.rlb", {{"DCFG", 3, Fill(50, 1), "", kResPreload}});
  const Bytes original = ReadFileBytes("lib.rlb");
  int16_t h = LoadResFile("lib.rlb");
  Bytes big = Fill(kMaxReadCount + 1, 2);
  ASSERT_EQ(ChangeResData("DCFG", 3, big.data(), static_cast<uint16_t>(big.size())), 0);
  EXPECT_EQ(SaveResFile(h), STRING_TO_BIG);
  EXPECT_EQ(ReadFileBytes("lib.rlb"), original);
  big.pop_back();
  ASSERT_EQ(ChangeResData("DCFG", 3, big.data(), static_cast<uint16_t>(big.size())), 0);
  EXPECT_EQ(SaveResFile(h), 0);
  ResetResLib();
  EXPECT_GT(LoadResFile("lib.rlb"), 0);
  EXPECT_EQ(DataOf("DCFG", 3), big);
}

// Old data copied by the host, copied in part by the host (the rest through the buffer), and
// copied through the buffer alone make the same file: big resources, an empty one, one added
// without data right after old data, and data from memory.
TEST_F(SaveHostTest, AHostWithoutItsOwnCopySavesTheSameBytes) {
  const std::vector<FixtureRes> library = {
      {"DRVR", 3, Fill(65535, 1), "big"}, {"CARD", 1, Fill(28, 2)}, {"DRVR", 4, Fill(0, 3)},
      {"DRVR", 5, Fill(40001, 4)},        {"DCFG", 3, Fill(50, 5)},
  };
  struct Case {
    bool kernelCopy;
    FileFaultPlan plan;
    int copies;  // calls of the host's copy: old data back to back is copied in one
  };
  const Case cases[] = {
      {true, {}, 2},
      {true, {FileCall::Copy, 1, FaultMode::Short, false}, 2},
      {false, {}, 1},
  };
  std::vector<Bytes> saved;
  for (const Case& c : cases) {
    Write("lib.rlb", library);
    ResetFileFaults();
    FileFaultsKernelCopy(c.kernelCopy);
    int16_t h = LoadResFile("lib.rlb");
    ASSERT_GT(h, 0);
    ASSERT_EQ(ChangeResData("CARD", 1, Fill(30, 9).data(), 30), 0);
    ASSERT_EQ(MarkResChanged("DRVR", 5), 0);
    ASSERT_EQ(AddRes("DRVR", 6, nullptr, nullptr, 3000), 0);
    FileFaultsPlan(c.plan);
    ASSERT_EQ(SaveResFile(h), 0);
    EXPECT_EQ(FileCallCount(FileCall::Copy), c.copies);
    ASSERT_EQ(CloseResFile(h), 0);
    saved.push_back(ReadFileBytes("lib.rlb"));
  }
  EXPECT_EQ(saved[0], saved[1]);
  EXPECT_EQ(saved[0], saved[2]);
  ParsedLib p = ParseSavedLibrary(saved[0]);
  ASSERT_TRUE(p.ok) << p.problem;
  ASSERT_EQ(p.resources.size(), 6u);
  EXPECT_EQ(p.resources[0].data, Fill(65535, 1));
  EXPECT_EQ(p.resources[1].data, Bytes{});
  EXPECT_EQ(p.resources[2].data, Fill(40001, 4));
  EXPECT_EQ(p.resources[3].data, Bytes(3000, 0));
  EXPECT_EQ(p.resources[4].data, Fill(30, 9));
  EXPECT_EQ(p.resources[5].data, Fill(50, 5));
}

// A library of some megabytes, written in gathered pieces that end at aligned offsets: data
// from memory, from the old file and added without bytes, of sizes that cross those offsets
// anywhere, and runs of small resources from memory longer than one gathered write takes.
TEST_F(SaveHostTest, ALargeLibrarySavesEveryByteWhereverThePiecesEnd) {
  constexpr int kDrivers = 60, kTables = 600;
  std::vector<FixtureRes> library;
  for (int i = 0; i < kDrivers; ++i) {
    const auto size = static_cast<size_t>(i % 3 == 0 ? 65535 : 40000 + i * 397);
    library.push_back({"DRVR", static_cast<int16_t>(i), Fill(size, static_cast<uint8_t>(i)),
                       i % 5 == 0 ? "driver " + std::to_string(i) : ""});
  }
  for (int i = 0; i < kTables; ++i) {
    library.push_back({"XTBL", static_cast<int16_t>(i), Fill(33 + i, static_cast<uint8_t>(i))});
  }
  Write("lib.rlb", library);
  int16_t h = LoadResFile("lib.rlb");
  ASSERT_GT(h, 0);
  // Half the drivers and all tables but two get new data in memory.
  std::vector<Bytes> expected;
  for (int i = 0; i < kDrivers + kTables; ++i) {
    const bool table = i >= kDrivers;
    const int id = table ? i - kDrivers : i;
    Bytes data = library[static_cast<size_t>(i)].data;
    if (table ? id % 300 != 0 : id % 2 == 0) {
      data = Fill(table ? 20 + id : 30000 + id * 601, static_cast<uint8_t>(100 + id));
      ASSERT_EQ(ChangeResData(table ? "XTBL" : "DRVR", static_cast<int16_t>(id), data.data(),
                              static_cast<uint16_t>(data.size())),
                0);
    }
    expected.push_back(data);
    if (i == kDrivers - 1) expected.push_back(Bytes(50000, 0));
  }
  ASSERT_EQ(AddRes("DRVR", 100, "zeros", nullptr, 50000), 0);
  ASSERT_EQ(SaveResFile(h), 0);
  ASSERT_EQ(CloseResFile(h), 0);
  const Bytes file = ReadFileBytes("lib.rlb");
  ASSERT_GT(file.size(), size_t{3} << 20);
  ParsedLib p = ParseSavedLibrary(file);
  ASSERT_TRUE(p.ok) << p.problem;
  ASSERT_EQ(p.resources.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p.resources[i].data, expected[i]) << p.resources[i].type << " " << p.resources[i].id;
  }
  EXPECT_EQ(p.resources[0].name, "driver 0");
  EXPECT_EQ(p.resources[kDrivers].name, "zeros");
}

}  // namespace

namespace {

// A directory the user may write and search but not read: the library in it is saved as
// anywhere else (no temporary files of earlier saves can be found there, and the directory
// cannot be flushed by this user).
TEST_F(SaveHostTest, ALibraryInADirectoryTheUserMayNotReadIsSaved) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the library to another user";
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(::mkdir("wo", 0733), 0);
  ASSERT_EQ(::chmod("wo", 0733), 0);
  Write("wo/lib.rlb", {{"CARD", 1, Fill(28, 1)}, {"DRVR", 3, Fill(900, 2)}});
  ASSERT_EQ(::chown("wo/lib.rlb", kNobody, kNobody), 0);
  const int status = InChild([] {
    if (!BecomeNobody()) return 100;
    if (::opendir("wo") != nullptr) return 101;
    return -ChangeAndSave("wo/lib.rlb", Fill(28, 4));
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CardOf("wo/lib.rlb"), Fill(28, 4));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator("wo")) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"lib.rlb"});
}

}  // namespace
