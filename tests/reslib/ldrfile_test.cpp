#include "reslib/ldrfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fixture.h"

namespace {

class LdrFileTest : public ResLibTest {
 protected:
  void SetUp() override {
    ResLibTest::SetUp();
    Write("a.rlb", {{"DRVR", 3, Fill(40, 1), "RB6 Driver"},
                    {"CARD", 1, Fill(28, 2), ""},
                    {"DRVR", 10, Fill(30, 3), "RBX Driver"}});
    Write("b.rlb",
          {{"DCFG", 10, Fill(50, 4), "RBX Configuration Table"}, {"CARD", 1, Fill(28, 5), ""}});
  }
};

TEST_F(LdrFileTest, HandlesAreTheSmallestFreeNumberAndTheLastOpenedIsCurrent) {
  int16_t a = LoadResFile("a.rlb");
  int16_t b = LoadResFile("a.rlb");  // the same file twice: independent libraries
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(CurResFile(), 2);
  EXPECT_EQ(CloseResFile(1), 0);
  EXPECT_EQ(CurResFile(), 2);
  EXPECT_EQ(LoadResFile("b.rlb"), 1);
  EXPECT_EQ(CurResFile(), 1);
  EXPECT_EQ(SetResFile(2), 0);
  EXPECT_EQ(CurResFile(), 2);
  EXPECT_EQ(SetResFile(7), BAD_RES_REF);
  EXPECT_EQ(CloseResFile(7), BAD_RES_REF);
  EXPECT_EQ(CurResFile(), 2);
  EXPECT_EQ(LoadResFile("missing.rlb"), BAD_PATH);
  EXPECT_EQ(CountTypes(1), 2);
  EXPECT_EQ(CountTypes(2), 2);
  EXPECT_EQ(CountRes(2, "DRVR"), 2);
  EXPECT_EQ(CountRes(2, "XTBL"), TYPE_NOT_FOUND);
  EXPECT_EQ(CountRes(9, "DRVR"), BAD_RES_REF);
}

// A load into a caller buffer fills it anew every time, each time after a look at the file's
// stamp; the file's bytes are read once, ahead, for every load that follows. A load without a
// buffer keeps the data, and later loads neither read nor look at the file.
TEST_F(LdrFileTest, LoadResCachesWithoutBufferAndRereadsWithOne) {
  ASSERT_EQ(LoadResFile("a.rlb"), 1);
  uint8_t buffer[40];
  const int reads = FileCallCount(FileCall::Read);
  const int stats = FileCallCount(FileCall::Stat);
  ASSERT_EQ(LoadRes("DRVR", 3, buffer), buffer);
  EXPECT_EQ(Bytes(buffer, buffer + 40), Fill(40, 1));
  ResEntry e;
  ASSERT_EQ(GetResInfo("DRVR", 3, &e), 0);
  EXPECT_EQ(e.attributes & kResLoaded, 0);  // a caller buffer is not recorded
  std::fill(buffer, buffer + 40, uint8_t{0});
  ASSERT_EQ(LoadRes("DRVR", 3, buffer), buffer);
  EXPECT_EQ(Bytes(buffer, buffer + 40), Fill(40, 1));
  EXPECT_EQ(FileCallCount(FileCall::Stat), stats + 2);
  EXPECT_EQ(FileCallCount(FileCall::Read), reads + 1);

  uint8_t* first = LoadRes("DRVR", 3, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadRes("DRVR", 3, nullptr), first);
  EXPECT_EQ(LoadRes("DRVR", 3, buffer), first);  // loaded data wins over a buffer
  EXPECT_EQ(FileCallCount(FileCall::Stat), stats + 3);
  EXPECT_EQ(FileCallCount(FileCall::Read), reads + 1);
  ASSERT_EQ(GetResInfo("DRVR", 3, &e), 0);
  EXPECT_EQ(e.attributes, kResLoaded | kResOwned);
  EXPECT_EQ(e.data, first);
}

// Bytes read ahead belong to one library's file as it stands: two libraries with their data
// at the same offsets each read their own, and after a save, which moves the data, the loads
// read the new file.
TEST_F(LdrFileTest, BytesReadAheadAreTheLibrarysFileAsItStands) {
  Write("c.rlb", {{"DRVR", 3, Fill(40, 7), "RB6 Driver"},
                  {"CARD", 1, Fill(28, 8), ""},
                  {"DRVR", 10, Fill(30, 9), "RBX Driver"}});
  ASSERT_EQ(LoadResFile("a.rlb"), 1);
  ASSERT_EQ(LoadResFile("c.rlb"), 2);
  uint8_t buffer[40];
  for (int16_t h : {2, 1, 2, 1}) {
    SCOPED_TRACE(h);
    ASSERT_EQ(SetResFile(h), 0);
    ASSERT_EQ(LoadRes("DRVR", 10, buffer), buffer);
    EXPECT_EQ(Bytes(buffer, buffer + 30), Fill(30, h == 1 ? 3 : 9));
    ASSERT_EQ(LoadRes("CARD", 1, buffer), buffer);
    EXPECT_EQ(Bytes(buffer, buffer + 28), Fill(28, h == 1 ? 2 : 8));
  }
  ASSERT_EQ(SetResFile(1), 0);
  ASSERT_EQ(ChangeResData("DRVR", 3, Fill(60, 4).data(), 60), 0);
  ASSERT_EQ(SaveResFile(1), 0);
  ASSERT_EQ(LoadRes("DRVR", 10, buffer), buffer);
  EXPECT_EQ(Bytes(buffer, buffer + 30), Fill(30, 3));
  ASSERT_EQ(LoadRes("CARD", 1, buffer), buffer);
  EXPECT_EQ(Bytes(buffer, buffer + 28), Fill(28, 2));
}

TEST_F(LdrFileTest, LoadResSearchesEveryLibraryButGetResInfoOnlyTheCurrent) {
  ASSERT_EQ(LoadResFile("a.rlb"), 1);
  ASSERT_EQ(LoadResFile("b.rlb"), 2);
  EXPECT_EQ(DataOf("CARD", 1), Fill(28, 5));  // the front library's
  ASSERT_NE(LoadRes("DRVR", 10, nullptr), nullptr);
  ResEntry e;
  EXPECT_EQ(GetResInfo("DRVR", 10, &e), TYPE_NOT_FOUND);
  EXPECT_EQ(GetResInfo("DCFG", 3, &e), RES_NOT_FOUND);
  EXPECT_EQ(LoadRes("XTBL", 1, nullptr), nullptr);
  EXPECT_EQ(ResError(), RES_NOT_FOUND);
  EXPECT_EQ(GetResInfo("DCFG", 10, &e), 0);
  EXPECT_STREQ(e.name, "RBX Configuration Table");
  EXPECT_EQ(GetResInfo("DCFGX", 10, &e), 0);  // characters after the fourth do not count
}

TEST_F(LdrFileTest, UnloadResTakesTheFirstLibraryWhereTheResourceIsLoaded) {
  ASSERT_EQ(LoadResFile("a.rlb"), 1);
  ASSERT_NE(LoadRes("CARD", 1, nullptr), nullptr);  // loads library 1's CARD
  ASSERT_EQ(LoadResFile("b.rlb"), 2);
  UnloadRes("CARD", 1);
  EXPECT_EQ(ResError(), 0);
  ASSERT_EQ(SetResFile(1), 0);
  ResEntry e;
  ASSERT_EQ(GetResInfo("CARD", 1, &e), 0);
  EXPECT_EQ(e.attributes & kResLoaded, 0);
  UnloadRes("CARD", 1);
  EXPECT_EQ(ResError(), RES_NOT_FOUND);
}

TEST_F(LdrFileTest, DetachResHandsTheBlockOver) {
  EXPECT_EQ(DetachRes("CARD", 1), nullptr);
  EXPECT_EQ(ResError(), NO_RES_FILE);
  ASSERT_EQ(LoadResFile("a.rlb"), 1);
  struct Case {
    const char* type;
    int16_t id;
    int16_t code;
  };
  for (const Case& c : {Case{"XTBL", 1, TYPE_NOT_FOUND}, Case{"CARD", 2, RES_NOT_FOUND},
                        Case{"CARD", 1, NOT_LOADED}}) {
    EXPECT_EQ(DetachRes(c.type, c.id), nullptr);
    EXPECT_EQ(ResError(), c.code);
  }
  uint8_t* loaded = LoadRes("CARD", 1, nullptr);
  uint8_t* detached = DetachRes("CARD", 1);
  EXPECT_EQ(detached, loaded);
  EXPECT_EQ(ResError(), 0);
  ResEntry e;
  ASSERT_EQ(GetResInfo("CARD", 1, &e), 0);
  EXPECT_EQ(e.attributes, 0);
  EXPECT_EQ(e.data, nullptr);
  MemFree(detached);  // the caller's now
}

TEST_F(LdrFileTest, NoLibraryOpen) {
  ResEntry e;
  EXPECT_EQ(LoadRes("CARD", 1, nullptr), nullptr);
  EXPECT_EQ(ResError(), NO_RES_FILE);
  UnloadRes("CARD", 1);
  EXPECT_EQ(ResError(), NO_RES_FILE);
  EXPECT_EQ(GetResInfo("CARD", 1, &e), NO_RES_FILE);
  EXPECT_EQ(CurResFile(), 0);
}

TEST_F(LdrFileTest, IterationsVisitInMapOrderAndStopOnRequest) {
  ASSERT_EQ(LoadResFile("a.rlb"), 1);
  std::vector<std::string> types;
  EXPECT_EQ(IterateTypes(1,
                         [&](const TypeEntry& t, ResFile& lib) {
                           EXPECT_EQ(lib.header.handle, 1);
                           types.push_back(TypeToStr(t.type));
                           return int16_t{1};
                         }),
            0);
  EXPECT_EQ(types, (std::vector<std::string>{"DRVR", "CARD"}));
  std::vector<int16_t> ids;
  EXPECT_EQ(IterateRes(1, "DRVR",
                       [&](const ResEntry& e, ResFile&) {
                         ids.push_back(e.id);
                         return int16_t{0};  // anything but 1 ends it
                       }),
            0);
  EXPECT_EQ(ids, std::vector<int16_t>{3});
  EXPECT_EQ(IterateRes(1, "XTBL", [](const ResEntry&, ResFile&) { return int16_t{1}; }),
            TYPE_NOT_FOUND);
  EXPECT_EQ(IterateTypes(4, [](const TypeEntry&, ResFile&) { return int16_t{1}; }), BAD_RES_REF);
}

TEST_F(LdrFileTest, AFailedOpenLeavesTheOpenLibrariesAsTheyWere) {
  ASSERT_EQ(LoadResFile("a.rlb"), 1);
  Bytes bad = BuildLibrary({{"DRVR", 1, Fill(4, 1)}}).bytes;
  bad[130] ^= 1;  // data: undetected; a map byte then:
  bad[bad.size() - 20] ^= 1;
  WriteFileBytes("bad.rlb", bad);
  EXPECT_EQ(LoadResFile("bad.rlb"), FILE_DAMAGED);
  EXPECT_EQ(CurResFile(), 1);
  EXPECT_EQ(LoadResFile("b.rlb"), 2);
}

// An open tells the host's reason behind BAD_PATH; a path that names no regular file is refused
// at once (a writer is held on the FIFO and bytes are in it, so that an open or a read that
// waited would not wait for ever) and, as it exists, is no place for a new library.
TEST_F(LdrFileTest, APathThatIsNoRegularFileIsRefusedAtOnceAndTellsWhy) {
  ASSERT_EQ(::mkfifo("fifo.rlb", 0644), 0);
  const int writer = ::open("fifo.rlb", O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const Bytes junk(4096, 'x');
  ASSERT_EQ(::write(writer, junk.data(), junk.size()), 4096);
  ASSERT_EQ(::symlink("/dev/null", "null.rlb"), 0);
  ASSERT_EQ(::mkdir("dir.rlb", 0755), 0);
  struct Case {
    const char* path;
    int hostError;
  };
  const Case cases[] = {
      {"fifo.rlb", kFileIsFifo},
      {"null.rlb", kFileIsCharDevice},
      {"dir.rlb", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LoadResFile(c.path), BAD_PATH);
    EXPECT_EQ(ResHostError(), c.hostError);
    EXPECT_EQ(NewResFile(c.path), FILE_EXHISTS);
    ResFileHeader header;
    EXPECT_EQ(RestrictedOpenResFile(c.path, &header), NO_RES_FILE);
  }
  EXPECT_EQ(LoadResFile("missing.rlb"), BAD_PATH);
  EXPECT_EQ(ResHostError(), ENOENT);
  EXPECT_EQ(LoadResFile("a.rlb"), 1);
  EXPECT_EQ(ResHostError(), 0);
  ::close(writer);
}

}  // namespace
