// Libraries and situations the editor cannot work with: each is reported with its location
// text and ends the program (or, inside a panel, leaves the dialog open), and the file keeps
// its content.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "editor/editor_fixture.h"
#include "platform/machine/machine.h"
#include "platform/memory.h"
#include "reslib/ldrfile.h"
#include "reslib/res_wapr.h"
#include "support/child.h"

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
    Restart();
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

// A KVT.RLB that is no regular file is refused at once with the open failure's box and what
// it is (a writer is held on the FIFO and bytes are in it, so that an open or a read that
// waited would not wait for ever).
TEST_F(EditorTest, ALibraryThatIsNoRegularFileIsRefusedWithWhatItIs) {
  struct Case {
    const char* what;
    bool fifo;  // otherwise a link to /dev/null
    std::string line;
  };
  const Case cases[] = {
      {"a FIFO", true, "It is a FIFO, not a regular file."},
      {"a character device", false, "It is a character device, not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    int writer = -1;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo("KVT.RLB", 0644), 0);
      writer = ::open("KVT.RLB", O_RDWR | O_NONBLOCK);
      ASSERT_GE(writer, 0);
      // Bytes to read, so that a read of a FIFO that was opened returns instead of waiting.
      const Bytes junk(4096, 'x');
      ASSERT_EQ(::write(writer, junk.data(), junk.size()), 4096);
    } else {
      ASSERT_EQ(::symlink("/dev/null", "KVT.RLB"), 0);
    }
    Start();
    EXPECT_TRUE(Ended());
    EXPECT_TRUE(Seen("Error: CARDOPTS.F>Form_Load:1"));
    EXPECT_TRUE(Seen("Can't open the file ./KVT.RLB."));
    EXPECT_TRUE(Seen(c.line)) << (frames_.empty() ? "" : frames_.back());
    EXPECT_EQ(Editor().exitStatus, kExitFailed);
    if (writer >= 0) ::close(writer);
    std::remove("KVT.RLB");
  }
}

// A message box that cannot be shown while the settings are read (the message colour is one
// the toolkit refuses) ends the program there: one report, and the start goes no further.
TEST_F(EditorTest, ABoxThatCannotBeShownAtTheStartEndsTheProgramThere) {
  for (bool library : {true, false}) {
    SCOPED_TRACE(library ? "with a library" : "without a library");
    Restart();
    if (library) WriteLibrary(StandardLibrary(10));
    const std::string ini = "[tessel]\nMSGBACKCOLOR=16,16\nNOSUCHKEY=1\n";
    WriteFileBytes("TESSEL.INI", Bytes(ini.begin(), ini.end()));
    const size_t before = screen_.Console().size();
    Start();
    EXPECT_TRUE(Ended());
    const std::vector<std::string> console(screen_.Console().begin() + before,
                                           screen_.Console().end());
    EXPECT_EQ(console, (std::vector<std::string>{"Error: CMN_MSGS.B>ShowMsgBox", "",
                                                 "Invalid property value"}));
    EXPECT_EQ(Editor().libraryHandle, 0);
    EXPECT_EQ(Editor().exitStatus, kExitFailed);
    EXPECT_EQ(Trace(), std::vector<std::string>{});
    std::remove("TESSEL.INI");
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
    Restart();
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
  ChooseInterface(kIfParallel);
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

namespace {

constexpr int kOpen = -1;

// A record of the open library replaced behind the editor's back, after the panel was built:
// one larger than the editor's buffer makes its read fail; one shorter than what the editor
// writes back needs a new block, so that the write fails when the memory service refuses it.
struct StoreFailureCase {
  const char* what;
  uint16_t cardId;
  std::function<void(std::vector<FixtureRes>&)> library;  // changes before the start, or null
  std::function<void()> change;                           // the user's change on the panel
  const char* type;
  int16_t id;
  Bytes data;
  bool failMemory;  // the next block the library asks for is refused
  std::function<void()> act;
  std::string title;
  std::string message;
  int status;  // how the program ended; kOpen: the dialog stays open
};
// A panel that cannot be stored when Ok is pressed drops its change: the program ends with
// status 1 although the save that follows has nothing to write.

Bytes Filled(size_t size) {
  return Bytes(size, 0);
}

Bytes LmqShortK260() {
  Bytes b(20, 0);
  std::memcpy(b.data() + 8, "K260", 4);
  return b;
}

TEST_F(EditorTest, StoreFailuresAreReportedWithTheirPlace) {
  const std::string tooBig = "resource is larger than the editor can take.";
  const std::string noMemory = "Not enough memory free to perform this operation.";
  const auto ok = [this] { PressOk(); };
  const auto okYes = [this] { PressOk("y"); };
  const auto pick = [this](const char* list, int32_t index) {
    return [this, list, index] { Choose(list, index); };
  };
  const auto toggle = [this] {
    Focus("chkStopStart");
    Key(keys::kSpace);
    Pump();
  };
  const auto otherNtDrive = [](std::vector<FixtureRes>& lib) {
    const uint8_t other[4] = {1, 2, 3, 4};
    Put(lib, "DCFG", 50, NtRecord("OTHER", "DRIVE", other));
  };
  const std::vector<StoreFailureCase> cases = {
      {"CARD too big", 10, nullptr, nullptr, "CARD", 1, Filled(30), false,
       [this] { ChooseInterface(kIfRb6); }, "Error: CARDOPTS.F>saveCardRes:1", tooBig, kExitFailed},
      {"CARD not written", 10, nullptr, nullptr, "CARD", 1, Filled(24), true,
       [this] { ChooseInterface(kIfRb6); }, "Error: CARDOPTS.F>saveCardRes:3", noMemory,
       kExitFailed},
      {"CCIO not read", 10, nullptr, nullptr, nullptr, 0, Bytes(), true,
       [this] { ChooseInterface(kIfParallel); }, "Error: CARDOPTS.F>getPPort:2", noMemory, kOpen},
      {"ASPI not read", 15, nullptr, pick("cboList1", 0), "DCFG", 15, Filled(300), false, ok,
       "Error: CARDOPTS.F>setASPI:1", tooBig, kExitFailed},
      {"ASPI not written", 15, nullptr, pick("cboList1", 0), "DCFG", 15, Filled(64), true, ok,
       "Error: CARDOPTS.F>setASPI:2", noMemory, kExitFailed},
      {"NT not read", 50, otherNtDrive, pick("cboList1", 0), "DCFG", 50, Filled(60), false, ok,
       "Error: CARDOPTS.F>setNT:1", tooBig, kExitFailed},
      {"NT not written", 50, otherNtDrive, pick("cboList1", 0), "DCFG", 50, Filled(40), true, ok,
       "Error: CARDOPTS.F>setNT:2", noMemory, kExitFailed},
      {"CCIO not read when storing", 5, nullptr, pick("cboList1", 0), "CCIO", 5, Filled(9), false,
       ok, "Error: CARDOPTS.F>setPPort:1", tooBig, kExitFailed},
      {"CCIO not written", 5, nullptr, pick("cboList1", 0), "CCIO", 5, Filled(7), true, ok,
       "Error: CARDOPTS.F>setPPort:2", noMemory, kExitFailed},
      {"LMQ not read", 20, nullptr, toggle, "DCFG", 20, Filled(400), false, ok,
       "Error: CARDOPTS.F>setLMQ:1", tooBig, kExitFailed},
      {"LMQ not written", 20, nullptr, toggle, "DCFG", 20, LmqShortK260(), true, ok,
       "Error: CARDOPTS.F>setLMQ:2", noMemory, kExitFailed},
      {"RB-6 not read", 3, nullptr, pick("cboList1", 0), "DCFG", 3, Filled(60), false, ok,
       "Error: CARDOPTS.F>setRB6:1", tooBig, kExitFailed},
      {"RB-6 not written", 3, nullptr, pick("cboList1", 0), "DCFG", 3, Filled(40), true, ok,
       "Error: CARDOPTS.F>setRB6:2", noMemory, kExitFailed},
      {"RBX not read", 10, nullptr, pick("cboList1", 0), "DCFG", 10, Filled(60), false, ok,
       "Error: CARDOPTS.F>setRBX:1", tooBig, kExitFailed},
      {"RBX not written", 10, nullptr, pick("cboList1", 0), "DCFG", 10, Filled(40), true, ok,
       "Error: CARDOPTS.F>setRBX:3", noMemory, kExitFailed},
      {"RBX not read for the card", 10, nullptr, nullptr, "DCFG", 10, Filled(60), false, okYes,
       "Error: CARDOPTS.F>writeRbxChangesToCard", tooBig, kExitFailed},
  };
  for (const StoreFailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    std::vector<FixtureRes> lib = StandardLibrary(c.cardId);
    if (c.library) c.library(lib);
    WriteLibrary(lib);
    Start();
    ASSERT_FALSE(Ended());
    if (c.change) c.change();
    if (c.type != nullptr) {
      ASSERT_EQ(res_wapr::ChangeResData(c.type, c.id, c.data.data(),
                                        static_cast<uint16_t>(c.data.size())),
                0);
    }
    // The drive type table is in memory already, so that only the write asks for a block.
    uint8_t table[1056];
    ASSERT_EQ(res_wapr::LoadRes("DTBL", 1, table, sizeof table), 0);
    ResetMemFaults();
    if (c.failMemory) MemFaultsPlan(1);
    c.act();
    ResetMemFaults();
    EXPECT_TRUE(Seen(c.title));
    EXPECT_TRUE(Seen(c.message));
    EXPECT_EQ(Ended(), c.status != kOpen);
    if (c.status != kOpen) {
      EXPECT_EQ(Editor().exitStatus, c.status);
    }
  }
}

// A save that cannot be done says what happened to the file, not a resource or handle text.
TEST_F(EditorTest, AFailedSaveSaysWhatHappenedToTheFile) {
  StartOn(10);
  ChooseInterface(kIfQm3);
  // Another program puts a new library in place while the dialog is open.
  const Bytes other = BuildLibrary(StandardLibrary(5)).bytes;
  WriteFileBytes("other.rlb", other);
  ASSERT_EQ(std::rename("other.rlb", "KVT.RLB"), 0);
  PressOk();
  ASSERT_TRUE(Ended());
  EXPECT_TRUE(Seen("Error: CARDOPTS.F>cmdOk_Click"));
  EXPECT_TRUE(Seen("The ./KVT.RLB file was changed by another program while it was open;"));
  EXPECT_FALSE(Seen("resource has changed"));
  EXPECT_EQ(FileBytes(), other);
  EXPECT_EQ(Editor().exitStatus, kExitFailed);
}

// Whatever another program does to the library while the dialog is open, Ok reports that it
// could not save and the program ends with status 1: the status never says "saved" for a
// change that is not on the disk. Both ways of reaching the disk are walked: a panel whose
// store reads the library (RBX reads the drive type table) and a choice of interface that only
// the save writes. The library lives in a directory of its own, found through KVT, so that the
// directory can go too.
TEST_F(EditorTest, OkOnALibraryAnotherProgramChangedEndsWithStatus1) {
  const std::string sub = dir_ / "lib";
  const std::string path = sub + "/KVT.RLB";
  const Bytes mine = BuildLibrary(StandardLibrary(10)).bytes;
  std::vector<FixtureRes> longer = StandardLibrary(5);
  Put(longer, "NOTE", 1, Bytes(64, 0x4E));
  const Bytes other = BuildLibrary(longer).bytes;
  ASSERT_GT(other.size(), mine.size());
  const auto rewrite = [&](Bytes bytes) {
    // In place, as cp does: the same file, truncated and written again.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(f), 0), 0);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
  };
  struct Change {
    const char* what;
    std::function<void()> act;
    bool gone;   // the library and its directory are removed
    Bytes left;  // what the file holds afterwards
  };
  Bytes sameSize = mine;
  sameSize[sameSize.size() - 1] ^= 0x5A;
  Bytes appended = mine;
  appended.insert(appended.end(), 100, 0x41);
  const Bytes truncated(mine.begin(), mine.begin() + static_cast<long>(mine.size() / 2));
  const std::vector<Change> changes = {
      {"cp of a longer library over it", [&] { rewrite(other); }, false, other},
      {"rewritten in place, same size", [&] { rewrite(sameSize); }, false, sameSize},
      {"truncated",
       [&] { ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(truncated.size())), 0); }, false,
       truncated},
      {"appended to", [&] { rewrite(appended); }, false, appended},
      {"renamed over",
       [&] {
         WriteFileBytes(sub + "/new.rlb", other);
         ASSERT_EQ(std::rename((sub + "/new.rlb").c_str(), path.c_str()), 0);
       },
       false, other},
      {"its directory removed",
       [&] {
         ASSERT_EQ(std::remove(path.c_str()), 0);
         ASSERT_EQ(::rmdir(sub.c_str()), 0);
       },
       true,
       {}},
  };
  struct Flow {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Flow> flows = {
      {"an RBX address", [&] { Choose("cboList1", Index("cboList1") == 0 ? 1 : 0); }},
      {"another interface", [&] { ChooseInterface(kIfQm3); }},
  };
  const EnvVar kvt("KVT", sub);
  for (const Flow& flow : flows) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(flow.what) + ", " + c.what);
      Restart();
      (void)::mkdir(sub.c_str(), 0755);
      WriteFileBytes(path, mine);
      Start();
      ASSERT_FALSE(Ended());
      flow.change();
      ASSERT_FALSE(Ended());
      c.act();
      PressOk();
      ASSERT_TRUE(Ended());
      EXPECT_TRUE(Seen("Error: CARDOPTS.F>")) << frames_.back();
      if (!c.gone) {
        EXPECT_TRUE(SeenWrapped("the " + path + " file was changed by another program") ||
                    SeenWrapped("The " + path + " file was changed by another program"))
            << frames_.back();
      }
      EXPECT_EQ(Editor().exitStatus, kExitFailed);
      if (c.gone) {
        EXPECT_NE(::access(sub.c_str(), F_OK), 0);
      } else {
        EXPECT_EQ(ReadFileBytes(path), c.left);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(sub))
          names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"KVT.RLB"});
      }
    }
  }
}

// Another program rewrites the library in place (same file, new bytes) while the dialog is
// open: a panel read afterwards is refused rather than built from the old offsets, and so is
// the save; the file stays as the other program wrote it.
TEST_F(EditorTest, ALibraryRewrittenInPlaceIsNeitherReadNorSaved) {
  StartOn(10);
  std::vector<FixtureRes> resources = StandardLibrary(5);
  for (FixtureRes& r : resources)
    if (r.type == "DCFG") std::fill(r.data.begin(), r.data.end(), uint8_t{0x5A});
  const Bytes other = BuildLibrary(resources).bytes;
  WriteFileBytes("KVT.RLB", other);
  ChooseInterface(kIfRb6);
  EXPECT_TRUE(Seen("Error: CARDOPTS.F>getRB6"));
  EXPECT_TRUE(
      SeenWrapped("The DCFG: 3 resource can't be read: the ./KVT.RLB file was changed by "
                  "another program while it was open."));
  PressOk();
  ASSERT_TRUE(Ended());
  EXPECT_TRUE(Seen("The ./KVT.RLB file was changed by another program while it was open;"));
  EXPECT_EQ(FileBytes(), other);
  EXPECT_EQ(Editor().exitStatus, kExitFailed);
}

// A save that fails on a host call names the file that was not saved (and the host's reason
// when the library gives one), never a handle or resource text: in a directory the user may
// not write the temporary file cannot be created; under a file-size limit, as on a full disk,
// it cannot be written.
TEST_F(EditorTest, ASaveThatFailsOnAHostCallNamesTheFile) {
  struct Case {
    const char* name;
    bool (*inChild)();  // runs in the child before the editor starts; false: it could not
    std::vector<std::string> anyOf;
  };
  const Case cases[] = {
      {"a directory the user may not write",
       [] { return ::geteuid() == 0 ? BecomeNobody() : ::chmod(".", 0555) == 0; },
       {"Can't save the file ./KVT.RLB", "You may not write the file ./KVT.RLB"}},
      {"a file-size limit",
       [] {
         (void)std::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{1024, 1024};
         return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
       },
       {"A write error occured while trying to write ./KVT.RLB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    WriteLibrary(StandardLibrary(10));
    ASSERT_EQ(::chmod(".", 0755), 0);
    // The library is the user's own: root gives it to nobody, whom the child becomes.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown("KVT.RLB", kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod("KVT.RLB", 0644), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!c.inChild()) ::_exit(16);
      Start();
      ChooseInterface(kIfQm3);
      PressOk();
      int failed = 0;
      if (!Seen("Error: CARDOPTS.F>cmdOk_Click")) failed |= 1;
      if (std::none_of(c.anyOf.begin(), c.anyOf.end(),
                       [&](const std::string& t) { return Seen(t); }))
        failed |= 2;
      if (Seen("is not a valid resource file handle")) failed |= 4;
      if (Editor().exitStatus != kExitFailed) failed |= 8;
      ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no report, 2: no file named, 4: a handle text, "
                                         "8: the program did not fail, 16: no setting up";
    EXPECT_EQ(FileBytes(), Original());
    EXPECT_EQ(dir_.Files(), std::vector<std::string>{"KVT.RLB"});
  }
}

}  // namespace
