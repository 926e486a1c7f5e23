/*
 * Changes libraries in memory through the resource calls, saves them, and checks the file's bytes,
 * name, mode and directory. Most of the round trips end in SaveAndParse, which closes the handle
 * and reads the result with the test's own parser, so a mistake shared by the library's reader and
 * writer cannot hide. A handle is spent after that; a test that goes on has to load the file
 * again. Data given by pointer comes either from Block, which the test keeps and frees, or
 * straight from MemAlloc when the library is to take it over. TearDown resets the library before
 * it frees the test's blocks.
 */
#include "reslib/saveresf.h"

#include <sys/stat.h>

#include <filesystem>

#include "fixture.h"
#include "platform/support_faults.h"

namespace {

class SaveResFileTest : public ResLibTest {
 protected:
  // A block from the memory service that stays valid until the test ends.
  uint8_t* Block(const Bytes& bytes) {
    auto* p = static_cast<uint8_t*>(MemAlloc(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), p);
    blocks_.push_back(p);
    return p;
  }
  // The order matters: the library lets go of its resources while the blocks they may point to
  // still exist, then the blocks are freed, and only then does the fixture's own TearDown look for
  // leaks.
  void TearDown() override {
    ResetAll();
    for (uint8_t* p : blocks_) MemFree(p);
    ResLibTest::TearDown();
  }
  // Saves, closes and reparses the file independently.
  ParsedLib SaveAndParse(int16_t handle, const std::string& path) {
    // These are EXPECT and not ASSERT because ASSERT needs a function that returns void. After a
    // failed save the parse still runs, so callers check the number of resources before they index
    // into it.
    EXPECT_EQ(SaveResFile(handle), 0);
    EXPECT_EQ(CloseResFile(handle), 0);
    ParsedLib p = ParseSavedLibrary(ReadFileBytes(path));
    EXPECT_TRUE(p.ok) << p.problem;
    return p;
  }
  // Blocks the test owns. One handed to AttachRes must not be in here, since the library releases
  // that one itself and TearDown would free it a second time.
  std::vector<uint8_t*> blocks_;
};

TEST_F(SaveResFileTest, NewEmptyLibrarySavesAsTheHeaderAlone) {
  int16_t h = NewResFile("new.rlb");
  ASSERT_EQ(h, 1);
  EXPECT_FALSE(FileExists("new.rlb"));  // nothing is written before the save
  ParsedLib p = SaveAndParse(h, "new.rlb");
  EXPECT_EQ(ReadFileBytes("new.rlb").size(), 128u);
  EXPECT_EQ(p.format, 10);
  EXPECT_EQ(p.flags, 0);
  EXPECT_EQ(NewResFile("new.rlb"), FILE_EXHISTS);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"new.rlb"});
}

TEST_F(SaveResFileTest, AddResNextFreeId) {
  struct Case {
    std::vector<int16_t> ids;
    int16_t expected;
  };
  // Id -1 asks for the lowest free id from 0 up: with 0, 1 and 3 taken it is 2, with 1 and 2 taken
  // it is 0. Negative ids do not count, so -4 and 0 give 1.
  const Case cases[] = {{{0, 1, 3}, 2}, {{1, 2}, 0}, {{}, 0}, {{-4, 0}, 1}};
  for (const Case& c : cases) {
    ASSERT_GT(NewResFile("n.rlb"), 0);
    for (int16_t id : c.ids) ASSERT_EQ(AddRes("XTBL", id, nullptr, nullptr, 0), 0);
    ASSERT_EQ(AddRes("XTBL", -1, nullptr, nullptr, 0), 0);
    ResEntry e;
    EXPECT_EQ(GetResInfo("XTBL", c.expected, &e), 0);
    EXPECT_EQ(CountRes(CurResFile(), "XTBL"), static_cast<int16_t>(c.ids.size() + 1));
    // Drops the library unsaved. No n.rlb ever reaches the disk, so NewResFile can take the same
    // name in the next case.
    ResetResLib();
  }
}

TEST_F(SaveResFileTest, ChangesWithoutALibraryOrATargetFail) {
  ResEntry e;
  EXPECT_EQ(AddRes("XTBL", 1, nullptr, nullptr, 0), NO_RES_FILE);
  EXPECT_EQ(DelRes("XTBL", 1), NO_RES_FILE);
  EXPECT_EQ(SaveResFile(1), BAD_RES_REF);
  Write("a.rlb", {{"CARD", 1, Fill(28, 1)}});
  ASSERT_EQ(LoadResFile("a.rlb"), 1);
  EXPECT_EQ(AddRes("CARD", 1, nullptr, nullptr, 0), ID_IN_USE);
  EXPECT_EQ(AddRes("CAR", 1, nullptr, nullptr, 0), 0);  // another type: fine
  // A type the library lacks and an id missing from a type it has are different errors: no XTBL is
  // here, while CARD exists without an id 2 or 9.
  EXPECT_EQ(DelRes("XTBL", 1), TYPE_NOT_FOUND);
  EXPECT_EQ(ChangeResData("CARD", 2, nullptr, 0), RES_NOT_FOUND);
  EXPECT_EQ(MarkResChanged("CARD", 2), RES_NOT_FOUND);
  EXPECT_EQ(AttachRes("XTBL", 2, nullptr, 0), TYPE_NOT_FOUND);
  EXPECT_EQ(SetResInfo("CARD", 9, &e), RES_NOT_FOUND);
  EXPECT_EQ(SetResPreload("CARD", 9, true), RES_NOT_FOUND);
}

TEST_F(SaveResFileTest, SaveWritesTheLayoutAndEveryChangeSurvivesAReopen) {
  Write("lib.rlb",
        {{"DRVR", 3, Fill(40, 1), "RB6 Driver"},
         {"CARD", 1, Fill(28, 2), ""},
         {"DRVR", 10, Fill(30, 3), "RBX Driver"},
         {"XTBL", 7, Fill(9, 4), "Table"}},
        Layout::Scattered);
  int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(h, 1);
  // The vector behind the pointer dies at the end of this statement, so the call has to copy the
  // bytes. AddRes below is given a Block instead, which outlives the save.
  ASSERT_EQ(ChangeResData("CARD", 1, Fill(12, 9).data(), 12), 0);  // not loaded, new size
  uint8_t* drv = LoadRes("DRVR", 10, nullptr);
  ASSERT_NE(drv, nullptr);
  drv[0] = 0x77;  // edited in place, then marked
  ASSERT_EQ(MarkResChanged("DRVR", 10), 0);
  ASSERT_EQ(DelRes("DRVR", 3), 0);  // a named resource goes; the others keep their names
  ASSERT_EQ(AddRes("DCFG", 10, "RBX Configuration Table", Block(Fill(50, 5)), 50), 0);
  ASSERT_EQ(DelRes("XTBL", 7), 0);  // the last of its type: the type goes
  // DRVR, CARD and DCFG: three types came from the file, DCFG was added and XTBL went with its
  // only resource.
  EXPECT_EQ(CountTypes(h), 3);
  ASSERT_EQ(SetResPreload("DCFG", 10, true), 0);

  ParsedLib p = SaveAndParse(h, "lib.rlb");
  // Four from the file, less DRVR 3 and XTBL 7, plus DCFG 10. The types keep the order they had in
  // the file, and a new one comes last.
  ASSERT_EQ(p.resources.size(), 3u);
  Bytes drvBytes = Fill(30, 3);
  drvBytes[0] = 0x77;
  EXPECT_EQ(p.resources[0].type, "DRVR");
  EXPECT_EQ(p.resources[0].id, 10);
  EXPECT_EQ(p.resources[0].data, drvBytes);
  EXPECT_EQ(p.resources[0].name, "RBX Driver");
  EXPECT_EQ(p.resources[1].type, "CARD");
  EXPECT_EQ(p.resources[1].data, Fill(12, 9));
  EXPECT_FALSE(p.resources[1].named);
  EXPECT_EQ(p.resources[2].type, "DCFG");
  EXPECT_EQ(p.resources[2].name, "RBX Configuration Table");
  EXPECT_TRUE(p.resources[2].attributes & kResPreload);
  EXPECT_EQ(p.flags, 0);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});  // no temporary file left

  // This time the library's own loader reads the file, after the independent parser has accepted
  // it.
  ASSERT_EQ(LoadResFile("lib.rlb"), 1);
  EXPECT_EQ(DataOf("DCFG", 10), Fill(50, 5));
  EXPECT_EQ(DataOf("CARD", 1), Fill(12, 9));
}

TEST_F(SaveResFileTest, ChangeResDataOnAnUnloadedResourceIsWhatLoadResReturns) {
  Write("lib.rlb", {{"CARD", 1, Fill(28, 2)}});
  ASSERT_EQ(LoadResFile("lib.rlb"), 1);
  ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 8).data(), 28), 0);
  EXPECT_EQ(DataOf("CARD", 1), Fill(28, 8));
  // Data that points into the resource's own block, with a new size.
  const uint8_t* own = LoadRes("CARD", 1, nullptr);
  // Bytes 4 to 11 of the current block become the whole resource, so they must be copied before
  // that block is released or overwritten.
  ASSERT_EQ(ChangeResData("CARD", 1, own + 4, 8), 0);
  Bytes all = Fill(28, 8);
  Bytes expected(all.begin() + 4, all.begin() + 12);
  EXPECT_EQ(DataOf("CARD", 1), expected);
}

TEST_F(SaveResFileTest, SavingAnUnchangedLibraryWritesNothing) {
  Write("lib.rlb", {{"CARD", 1, Fill(28, 2)}});
  int16_t h = LoadResFile("lib.rlb");
  // The mark alone makes the first save write. That save clears it, which leaves the second one
  // nothing to do.
  ASSERT_EQ(MarkResChanged("CARD", 1), 0);
  ASSERT_EQ(SaveResFile(h), 0);
  int opens = FileCallCount(FileCall::Open);
  std::filesystem::remove("lib.rlb");
  EXPECT_EQ(SaveResFile(h), 0);  // even with the file gone
  EXPECT_EQ(FileCallCount(FileCall::Open), opens);
}

// The temporary file is named after the whole file name of the library, so that two libraries
// of one directory never share one; a name too long for that keeps its beginning and a digest.
TEST_F(SaveResFileTest, TheTemporaryFileIsNamedAfterTheWholeLibraryName) {
  // The two long names differ only in their last character, which is cut off to make room for the
  // ending. Only the digest can tell their stems apart.
  const std::string longName(250, 'k');
  const std::string otherLong = std::string(249, 'k') + "j";
  struct Case {
    std::string name;
    std::string stem;
  };
  const Case cases[] = {
      {"KVT.RLB", "KVT.RLB.&'!"}, {"KVT.BAK", "KVT.BAK.&'!"}, {"KVT", "KVT.&'!"},
      {".RLB", ".RLB.&'!"},       {"KVT.&'!", "KVT.&'!.&'!"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResTempStem(c.name), c.stem) << c.name;
  const std::string stem = ResTempStem(longName);
  // The stem leaves exactly enough room for the unique part, so the finished name is as long as a
  // file name may be.
  EXPECT_EQ(stem.size() + kUniquePartLength, kMaxFileNameLength);
  EXPECT_EQ(stem.substr(0, 200), longName.substr(0, 200));
  EXPECT_EQ(stem.substr(stem.size() - 4), ".&'!");
  EXPECT_NE(ResTempStem(otherLong), stem);

  // The save creates it under the stem and a unique part, and renames it to the library.
  std::filesystem::create_directories("dir.d");
  for (const std::string& path :
       std::vector<std::string>{"KVT.RLB", "plain", "dir.d/.RLB", "dir.d/" + longName}) {
    SCOPED_TRACE(path);
    ASSERT_GT(NewResFile(path.c_str()), 0);
    // Recording starts after NewResFile, so the list holds the save's own file calls.
    FileRecordOps(true);
    EXPECT_EQ(SaveResFile(CurResFile()), 0);
    const std::vector<FileOp> ops = FileRecordedOps();
    FileRecordOps(false);
    // Without a slash, rfind gives npos, and adding 1 wraps it to 0, so the whole path is the
    // name. The save puts such a file under "./", hence the "." below.
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string directory = path.find('/') == std::string::npos ? "." : "dir.d";
    std::string created;
    for (const FileOp& op : ops) {
      if (op.kind == FileOpKind::Create) created = op.path;
    }
    // rfind with position 0 can match only at the start, so this checks that the temporary file is
    // made in the library's own directory.
    ASSERT_EQ(created.rfind(directory + "/", 0), 0u) << created;
    EXPECT_TRUE(ResIsTempName(created.substr(directory.size() + 1), name)) << created;
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(created));
    ResetResLib();
  }
}

TEST_F(SaveResFileTest, ALibraryNamedLikeItsTemporaryFileIsNotEmptied) {
  // Putting the ending in place of the extension would give this library's own name, and creating
  // the temporary file would empty it. Neither resource is loaded, so the save still needs the old
  // file to copy both from.
  Write("KVT.&'!", {{"CARD", 1, Fill(28, 2)}, {"DRVR", 1, Fill(900, 3)}});
  int16_t h = LoadResFile("KVT.&'!");
  ASSERT_EQ(MarkResChanged("CARD", 1), 0);
  ParsedLib p = SaveAndParse(h, "KVT.&'!");
  ASSERT_EQ(p.resources.size(), 2u);
  EXPECT_EQ(p.resources[1].data, Fill(900, 3));
}

TEST_F(SaveResFileTest, SaveKeepsTheLibrarysPermissions) {
  Write("lib.rlb", {{"CARD", 1, Fill(28, 2)}});
  ASSERT_EQ(::chmod("lib.rlb", 0600), 0);
  int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(MarkResChanged("CARD", 1), 0);
  SaveAndParse(h, "lib.rlb");
  struct stat st;
  ASSERT_EQ(::stat("lib.rlb", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SaveResFileTest, LongPathsWork) {
  std::string deep = std::string(70, 'd') + "/" + std::string(70, 'e');
  std::filesystem::create_directories(deep);
  // 70 + 1 + 70 + 8 makes a path of 149 characters.
  std::string path = deep + "/KVT.RLB";
  ASSERT_GT(NewResFile(path.c_str()), 0);
  ASSERT_EQ(AddRes("VERS", 1, nullptr, nullptr, 0), 0);
  ASSERT_EQ(SaveResFile(CurResFile()), 0);
  ResetResLib();
  ASSERT_GT(LoadResFile(path.c_str()), 0);
  EXPECT_EQ(CountTypes(CurResFile()), 1);
}

TEST_F(SaveResFileTest, SetResInfoRenumbersResizesAndRenames) {
  Write("lib.rlb", {{"XTBL", 1, Fill(10, 1), "first"},
                    {"XTBL", 2, Fill(10, 2), "second"},
                    {"XTBL", 3, Fill(10, 3), ""}});
  int16_t h = LoadResFile("lib.rlb");
  ResEntry e;
  ASSERT_EQ(GetResInfo("XTBL", 1, &e), 0);
  e.id = 2;
  // Id 2 belongs to another resource. The refusal leaves XTBL 1 as it was, and the first case
  // below still finds it under that id.
  EXPECT_EQ(SetResInfo("XTBL", 1, &e), ID_IN_USE);
  struct Case {
    int16_t id;
    int16_t newId;
    const char* name;  // null: no name
  };
  // The cases build on each other: the last one looks up id 9, which the first one gave to XTBL 1.
  const Case cases[] = {
      {1, 9, "FIRST"},                 // same length: overwritten in place
      {2, 2, "a longer second name"},  // other length: removed and appended
      {3, 3, "third"},                 // unnamed gets a name
      {9, 9, nullptr},                 // named loses its name
  };
  for (const Case& c : cases) {
    // Filling the entry afresh each time means that only the id and the name differ from what the
    // library holds.
    ASSERT_EQ(GetResInfo("XTBL", c.id, &e), 0);
    e.id = c.newId;
    e.name = c.name;
    ASSERT_EQ(SetResInfo("XTBL", c.id, &e), 0);
  }
  ASSERT_EQ(GetResInfo("XTBL", 2, &e), 0);
  uint8_t* block = Block(Fill(4, 7));
  e.data = block;
  e.size = 4;
  ASSERT_EQ(SetResInfo("XTBL", 2, &e), 0);

  ParsedLib p = SaveAndParse(h, "lib.rlb");
  ASSERT_EQ(p.resources.size(), 3u);
  // A new id does not move a resource: the former XTBL 1 is still first, with its 10 bytes.
  EXPECT_EQ(p.resources[0].id, 9);
  EXPECT_FALSE(p.resources[0].named);
  EXPECT_EQ(p.resources[0].data, Fill(10, 1));
  EXPECT_EQ(p.resources[1].name, "a longer second name");
  EXPECT_EQ(p.resources[1].data, Fill(4, 7));
  EXPECT_EQ(p.resources[2].name, "third");
}

TEST_F(SaveResFileTest, SetResInfoKeepsALongStoredNameThatIsGivenBack) {
  std::string longName(70, 'L');
  Write("lib.rlb", {{"DRVR", 6, Fill(4, 1), longName}});
  int16_t h = LoadResFile("lib.rlb");
  ResEntry e;
  ASSERT_EQ(GetResInfo("DRVR", 6, &e), 0);
  e.id = 7;
  e.name = longName.c_str();
  ASSERT_EQ(SetResInfo("DRVR", 6, &e), 0);
  ParsedLib p = SaveAndParse(h, "lib.rlb");
  ASSERT_EQ(p.resources.size(), 1u);
  EXPECT_EQ(p.resources[0].id, 7);
  EXPECT_EQ(p.resources[0].name, longName);
}

TEST_F(SaveResFileTest, AttachResGivesTheBlockToTheLibrary) {
  Write("lib.rlb", {{"STAK", 1, Fill(10, 1)}});
  ASSERT_EQ(LoadResFile("lib.rlb"), 1);
  ASSERT_NE(LoadRes("STAK", 1, nullptr), nullptr);
  // Taken from MemAlloc and not from Block, because AttachRes makes the library the owner that
  // frees it.
  auto* block = static_cast<uint8_t*>(MemAlloc(3));
  std::copy_n(Fill(3, 5).begin(), 3, block);
  ASSERT_EQ(AttachRes("STAK", 1, block, 3), 0);  // the old block is released
  ResEntry e;
  ASSERT_EQ(GetResInfo("STAK", 1, &e), 0);
  EXPECT_EQ(e.attributes, kResLoaded | kResOwned | kResChanged);
  EXPECT_EQ(DataOf("STAK", 1), Fill(3, 5));
  // Closing releases it: the fixture checks that nothing leaked.
}

TEST_F(SaveResFileTest, UnloadedChangeIsLostAndTheOldDataIsCopied) {
  Write("lib.rlb", {{"CARD", 1, Fill(28, 2)}});
  int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
  // The changed bytes were only in memory and go with the unload, so the save falls back to the 28
  // bytes in the file.
  UnloadRes("CARD", 1);
  ParsedLib p = SaveAndParse(h, "lib.rlb");
  ASSERT_EQ(p.resources.size(), 1u);
  EXPECT_EQ(p.resources[0].data, Fill(28, 2));
}

TEST_F(SaveResFileTest, ManyResourcesAndLargeDataRoundTrip) {
  std::vector<FixtureRes> res;
  // Sizes run from 0 to 36 bytes, empty resources included; XTBL 77, checked below, has 77 % 37 =
  // 3.
  for (int16_t i = 0; i < 1500; ++i)
    res.push_back({"XTBL", i, Fill(i % 37, static_cast<uint8_t>(i)), ""});
  res.push_back({"DRVR", 1, Fill(60000, 3), "big"});  // larger than one read: copied in pieces
  Write("lib.rlb", res);
  int16_t h = LoadResFile("lib.rlb");
  ASSERT_EQ(h, 1);
  // A resource can be too large to load and still be saved: the load fails with a read error, yet
  // the save carries all 60000 bytes over.
  EXPECT_EQ(LoadRes("DRVR", 1, nullptr), nullptr);
  EXPECT_EQ(ResError(), READ_ERROR);
  ASSERT_EQ(MarkResChanged("XTBL", 5), 0);
  ParsedLib p = SaveAndParse(h, "lib.rlb");
  ASSERT_EQ(p.resources.size(), res.size());
  // The XTBL resources take indexes 0 to 1499, so DRVR 1 is at 1500.
  EXPECT_EQ(p.resources[1500].data, Fill(60000, 3));
  EXPECT_EQ(p.resources[77].data, res[77].data);
}

}  // namespace
