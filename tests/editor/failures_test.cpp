// Libraries and situations the editor cannot work with: each is reported with its location
// text and ends the program (or, inside a panel, leaves the dialog open), and the file keeps
// its content.
#include "editor/editor_fixture.h"
#include "platform/machine/machine.h"
#include "reslib/ldrfile.h"

namespace {

struct FatalCase {
  const char* what;
  std::vector<FixtureRes> library;  // empty: no KVT.RLB at all
  Bytes rawFile;                    // written instead of library when not empty
  std::string seen;                 // the title or text of the box
};

TEST_F(EditorTest, FatalStartFailuresAreReportedAndEndTheProgram) {
  std::vector<FixtureRes> noVersType = StandardLibrary(10);
  Remove(noVersType, "VERS", 1);
  std::vector<FixtureRes> noVers1 = StandardLibrary(10);
  Put(noVers1, "VERS", 2, Bytes{1, 0});
  Remove(noVers1, "VERS", 1);
  std::vector<FixtureRes> noCard = StandardLibrary(10);
  Remove(noCard, "CARD", 1);
  std::vector<FixtureRes> bigCard = StandardLibrary(10);
  Put(bigCard, "CARD", 1, Bytes(30, 0));
  const std::vector<FatalCase> cases = {
      {"no library", {}, {}, "Can't Find Program"},
      {"not a library", {}, Bytes(300, 0x41), "Error: CARDOPTS.F>Form_Load:1"},
      {"old library", noVersType, {}, "Old KVT.RLB File"},
      {"no VERS 1", noVers1, {}, "Error: CARDOPTS.F>Form_Load:2"},
      {"no CARD", noCard, {}, "Error: CARDOPTS.F>loadCardRes"},
      {"CARD too long", bigCard, {}, "Error: CARDOPTS.F>loadCardRes"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (!c.rawFile.empty()) {
      original_ = c.rawFile;
      WriteFileBytes("KVT.RLB", original_);
    } else if (!c.library.empty()) {
      WriteLibrary(c.library);
    }
    Start();
    EXPECT_TRUE(Ended());
    EXPECT_TRUE(Seen(c.seen)) << (frames_.empty() ? "" : frames_.back());
    EXPECT_EQ(Editor().exitStatus, kExitFailed);
    if (!original_.empty()) {
      EXPECT_EQ(FileBytes(), original_);
    }
  }
}

TEST_F(EditorTest, AnOldLibraryShowsTheSevenLinesAndChangesNothing) {
  std::vector<FixtureRes> lib = StandardLibrary(10);
  Remove(lib, "VERS", 1);
  WriteLibrary(lib);
  Start();
  ASSERT_TRUE(Ended());
  for (const char* line : {"The revision of the KVT.RLB file you are trying to configure is",
                           "too old to be configured using KVT_CFG. To configure this file,",
                           "you must use one of the old configuration utilities:",
                           "  MUVRA.EXE   PELNOK.EXE  DRASTI.EXE    WOLMEX.EXE",
                           "  GANTRO.EXE  FESKIL.EXE    K260.EXE",
                           "See your OLD Trelane Installation manual for more", "information."})
    EXPECT_TRUE(Seen(line)) << line;
  EXPECT_EQ(FileBytes(), Original());
}

struct PanelFailureCase {
  const char* what;
  uint16_t cardId;
  const char* type;
  int16_t id;
  Bytes data;  // empty: the resource is removed
  std::string title;
};

TEST_F(EditorTest, PanelReadFailuresAreReportedAndTheDialogStaysOpen) {
  const std::vector<PanelFailureCase> cases = {
      {"RBX record too big", 10, "DCFG", 10, Bytes(60, 0), "Error: CARDOPTS.F>getRBX"},
      {"RBX record missing", 10, "DCFG", 10, {}, "Error: CARDOPTS.F>getRBX"},
      {"RB-6 record too big", 3, "DCFG", 3, Bytes(51, 0), "Error: CARDOPTS.F>getRB6"},
      {"LMQ record too big", 20, "DCFG", 20, Bytes(353, 0), "Error: CARDOPTS.F>getLMQ"},
      {"ASPI record too big", 15, "DCFG", 15, Bytes(259, 0), "Error: CARDOPTS.F>getASPI:2"},
      {"NT record too big", 50, "DCFG", 50, Bytes(53, 0), "Error: CARDOPTS.F>getNT:2"},
      {"CCIO missing", 5, "CCIO", 5, {}, "Error: CARDOPTS.F>getPPort:1"},
  };
  for (const PanelFailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::vector<FixtureRes> lib = StandardLibrary(c.cardId);
    if (c.data.empty()) {
      Remove(lib, c.type, c.id);
    } else {
      Put(lib, c.type, c.id, c.data);
    }
    WriteLibrary(lib);
    Start();
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(Seen(c.title));
    PressOk();
    EXPECT_EQ(FileBytes(), Original());
  }
}

TEST_F(EditorTest, ASmallRecordIsReadIntoTheZeroedBuffer) {
  std::vector<FixtureRes> lib = StandardLibrary(10);
  Bytes small(10, 0);
  SetLe16(small, 0, 0x300);
  SetLe16(small, 8, 3);
  Put(lib, "DCFG", 10, small);
  WriteLibrary(lib);
  Start();
  EXPECT_EQ(Selected("cboList1"), "0x300                768");
  EXPECT_EQ(Selected("cboList2"), "Qualstar 1052        3");
}

TEST_F(EditorTest, ADriveTypeTableLargerThanTheBufferIsRefusedWhenStoring) {
  std::vector<FixtureRes> lib = StandardLibrary(10);
  Put(lib, "DTBL", 1, DriveTableRecord(34));
  WriteLibrary(lib);
  Start();
  Choose("cboList1", 0);
  PressOk();
  ASSERT_TRUE(Ended());
  EXPECT_TRUE(Seen("Error: CARDOPTS.F>setRBX:2"));
  EXPECT_FALSE(Seen("Save Changes To Card?"));
  EXPECT_EQ(FileBytes(), Original());
}

TEST_F(EditorTest, ChoosingAnInterfaceWithoutDriverLeavesCardAsItWas) {
  std::vector<FixtureRes> lib = StandardLibrary(10);
  Remove(lib, "DRVR", 5);
  WriteLibrary(lib);
  Start();
  ChooseInterface(kIndexParallel);
  EXPECT_FALSE(Ended());
  EXPECT_TRUE(Seen("Error: CARDOPTS.F>saveCardRes:2"));
  PressOk();
  EXPECT_EQ(FileBytes(), Original());
}

}  // namespace

namespace {

TEST_F(EditorTest, AFailingCloseIsReportedAndTheProgramStillEnds) {
  StartOn(10);
  ASSERT_EQ(CloseResFile(Editor().libraryHandle), 0);  // gone behind the editor's back
  PressCancel();
  EXPECT_TRUE(Ended());
  EXPECT_TRUE(Seen("Error: CARDOPTS.F>Form_Unload"));
  EXPECT_TRUE(Seen("Bad resource reference."));
  EXPECT_EQ(Editor().exitStatus, kExitFailed);
}

}  // namespace
