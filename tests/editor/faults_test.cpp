// Walks every file call and every allocation of the two ways the editor saves, Ok in the dialog
// and kvt_cfg ID, failing each in turn (reads and writes also shortened), once or from then on.
// Every run ends the program, either with the library saved or with the failure reported and
// the library byte for byte as it was; no temporary file stays and no block is kept.
#include <algorithm>
#include <cerrno>
#include <map>
#include <new>
#include <set>
#include <utility>

#include "config/records.h"
#include "editor/cardopts_cmdline.h"
#include "editor/editor_fixture.h"
#include "platform/memory.h"
#include "platform/support_faults.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "support/faultnew.h"
#include "ui/cmn_msgs.h"

namespace {

// One way of failing: the n-th call of a file call kind (or the n-th request for memory), and
// with persistent every later one too.
struct Fault {
  bool memory;
  FileCall call;
  FaultMode mode;
  bool persistent;
};

std::vector<Fault> AllFaults() {
  std::vector<Fault> faults;
  for (bool persistent : {false, true}) {
    for (int k = 0; k < static_cast<int>(FileCall::Kinds); ++k) {
      const FileCall call = static_cast<FileCall>(k);
      faults.push_back({false, call, FaultMode::Fail, persistent});
      if (call == FileCall::Read || call == FileCall::Write || call == FileCall::Copy)
        faults.push_back({false, call, FaultMode::Short, persistent});
    }
    faults.push_back({true, FileCall::Kinds, FaultMode::Fail, persistent});
  }
  return faults;
}

std::string Describe(const Fault& f, int n) {
  std::string what = f.memory ? "allocation" : FileCallName(f.call);
  if (f.mode == FaultMode::Short) what += " short";
  return what + " #" + std::to_string(n) + (f.persistent ? " and after" : "");
}

void Arm(const Fault& f, int n) {
  ResetFileFaults();
  ResetMemFaults();
  if (f.memory) {
    MemFaultsPlan(n, f.persistent);
  } else {
    FileFaultsPlan({f.call, n, f.mode, f.persistent});
  }
}

// Whether the planned call was made; the counts stay until the next reset.
bool Hit(const Fault& f, int n) {
  return (f.memory ? MemRequestCount() : FileCallCount(f.call)) >= n;
}

void Disarm() {
  ResetFileFaults();
  ResetMemFaults();
}

// The code that reports a failing call of the fault's kind while a library is opened or one of
// its resources read or changed, and while it is saved; 0 where such a failure is not
// reported (the step has no such call, or gets by without it).
struct Codes {
  int16_t load;
  int16_t save;
};
Codes CodesOf(const Fault& f) {
  if (f.memory) return {NO_MEMORY, 0};  // the save falls back to a smaller copy buffer
  switch (f.call) {
    case FileCall::Open:
      return {BAD_PATH, NO_RES_FILE};
    case FileCall::Read:
      return {READ_ERROR, READ_ERROR};
    case FileCall::Stat:
      return {READ_ERROR, NO_RES_FILE};
    case FileCall::Delete:
      return {0, NO_RES_FILE};
    case FileCall::Seek:
      return {SEEK_ERROR, SEEK_ERROR};
    case FileCall::Write:
    case FileCall::Close:
    case FileCall::Sync:
      return {0, WRITE_ERROR};
    case FileCall::Rename:
    case FileCall::Lock:
    case FileCall::Resolve:
      return {0, NO_RES_FILE};
    default:
      return {0, 0};
  }
}

// The code that reports a failing call of the fault's kind when the library is closed as the
// program ends.
int16_t CloseCodeOf(const Fault& f) {
  return !f.memory && f.call == FileCall::Close ? WRITE_ERROR : 0;
}

// The host's error number behind a save that the fault makes fail: an injected failure of a
// file call reads as EIO; a shortened transfer or a refused allocation tells none.
int SaveHostErrorOf(const Fault& f) {
  return !f.memory && f.mode == FaultMode::Fail ? EIO : 0;
}

// The standard library cut down to what the RBX panel and the selection of driver 10 use, with
// the RB-6 driver and its record as resources a save copies from the old file.
std::vector<FixtureRes> SmallLibrary(uint16_t cardId) {
  std::vector<FixtureRes> r = StandardLibrary(cardId);
  std::erase_if(r, [](const FixtureRes& res) {
    return res.type != "VERS" && res.type != "CARD" && res.type != "DTBL" && res.id != 10 &&
           res.id != 3;
  });
  return r;
}

class FaultsTest : public EditorTest {
 protected:
  void TearDown() override {
    Disarm();
    EditorTest::TearDown();
  }
  // The location texts of the resource error messages that came up.
  std::set<std::string> Locations() const {
    std::set<std::string> found;
    for (const std::string& frame : frames_) {
      for (size_t at = frame.find("Error: "); at != std::string::npos;
           at = frame.find("Error: ", at + 1)) {
        const size_t start = at + 7;
        found.insert(frame.substr(start, frame.find(' ', start) - start));
      }
    }
    return found;
  }
  // Whatever happened, the program ended, the directory holds the library alone, the library
  // is closed and every block the run obtained is released again.
  void ExpectNothingLeft(long live) {
    EXPECT_TRUE(Ended());
    EXPECT_EQ(dir_.Files(), std::vector<std::string>{"KVT.RLB"});
    EXPECT_EQ(CurResFile(), 0);
    EXPECT_EQ(MemLiveBlocks(), live);
  }
};

TEST_F(FaultsTest, EveryFailureFromOkOnIsReportedOrTheChangeIsSaved) {
  std::vector<FixtureRes> changed = SmallLibrary(10);
  // Storing the panel also copies drive type 4's entry of DTBL 1 into the record.
  Bytes rbx = RbxRecord(0x300, 4);
  const Bytes table = DriveTableRecord();
  std::copy_n(table.begin() + 4 * 32, 32, rbx.begin() + 10);
  Put(changed, "DCFG", 10, rbx);
  // What Ok can report, by location: the code, the name and id the message names, and whether
  // the change is saved all the same (closing the library after the save failed). Every report
  // is the program's failure: a failed store leaves the library unchanged, so the change is
  // dropped although the save that follows has nothing to write.
  struct Report {
    int16_t (*code)(const Fault&);
    const char* name;
    int16_t id;
    bool saved = false;
  };
  const auto load = [](const Fault& f) { return CodesOf(f).load; };
  const auto memory = [](const Fault& f) { return f.memory ? NO_MEMORY : int16_t{0}; };
  const std::map<std::string, Report> reports = {
      {"CARDOPTS.F>setRBX:1", {load, "DCFG", 10}},
      {"CARDOPTS.F>setRBX:2", {load, "DTBL", 1}},
      {"CARDOPTS.F>setRBX:3", {memory, "DCFG", 10}},
      {"CARDOPTS.F>writeRbxChangesToCard", {load, "DCFG", 10}},
      {"CARDOPTS.F>cmdOk_Click", {[](const Fault& f) { return CodesOf(f).save; }, "./KVT.RLB", 0}},
      {"CARDOPTS.F>Form_Unload", {CloseCodeOf, "./KVT.RLB", 0, true}},
  };

  for (const Fault& f : AllFaults()) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(Describe(f, n));
      ASSERT_LT(n, 100) << "the walk does not end";
      SetUp();
      const long live = MemLiveBlocks();
      // The screens are kept from Ok on, where the faults are.
      auto keep = std::exchange(screen_.onPresent, nullptr);
      WriteLibrary(SmallLibrary(10));
      Start();
      const std::vector<std::string> addresses = Items("cboList1");
      const auto address =
          std::find(addresses.begin(), addresses.end(), "0x300                768");
      ASSERT_NE(address, addresses.end());
      Choose("cboList1", static_cast<int32_t>(address - addresses.begin()));
      ASSERT_EQ(Editor().changeFlags, kChangedList1);
      Focus("cmdOk");
      screen_.onPresent = keep;
      Arm(f, n);
      Key(keys::kReturn);
      // The card question gets its cautious answer: writing the card reads DCFG 10 again, which
      // the panel has loaded, so it makes no file call and asks for no memory.
      Pump();
      const bool hit = Hit(f, n);
      Disarm();

      ExpectNothingLeft(live);
      const std::set<std::string> locations = Locations();
      if (locations.empty()) {
        EXPECT_EQ(Editor().exitStatus, kExitOk);
        EXPECT_EQ(Contents(Saved()), Contents(changed));
      } else {
        // One report, and when closing fails from then on, the close's after it.
        ASSERT_LE(locations.size(), locations.count("CARDOPTS.F>Form_Unload") + 1)
            << *locations.begin();
        bool saved = true;
        for (const std::string& location : locations) {
          const auto report = reports.find(location);
          ASSERT_NE(report, reports.end()) << location;
          const Report& r = report->second;
          const int16_t code = r.code(f);
          EXPECT_NE(code, 0);
          // A failed save names the file; every other report is the resource's message.
          const std::string message = location == "CARDOPTS.F>cmdOk_Click"
                                          ? SaveErrorMessage(code, r.name, SaveHostErrorOf(f))
                                          : ResErrorMessage(code, r.name, r.id);
          EXPECT_TRUE(SeenWrapped(message)) << message;
          saved = saved && r.saved;
        }
        EXPECT_EQ(Editor().exitStatus, kExitFailed);
        // A failed flush of the directory, after the rename, fails the save with the new
        // library in place, and says so.
        const bool inPlace = !f.memory && f.call == FileCall::Sync && n == 2;
        if (inPlace) {
          EXPECT_TRUE(SeenWrapped("The new ./KVT.RLB is in place, but the disk has not confirmed"));
        }
        if (saved || inPlace) {
          EXPECT_EQ(Contents(Saved()), Contents(changed));
        } else {
          EXPECT_EQ(FileBytes(), Original());
        }
      }
      if (!hit) {
        EXPECT_TRUE(locations.empty()) << "a run without a fault saves";
        break;
      }
    }
  }
}

// Every allocation from Ok on refused in turn, the C++ runtime's (strings, containers) as well
// as the library's, once or from then on: the dialog saves, or shows the system's report of
// memory that ran out in its box and ends with status 1, the library as it was (or saved, and
// then the box says so). No exception leaves the program.
TEST_F(FaultsTest, EveryAllocationFromOkOnIsReportedInTheBoxOrTheChangeIsSaved) {
  std::vector<FixtureRes> changed = SmallLibrary(10);
  Bytes rbx = RbxRecord(0x300, 4);
  const Bytes table = DriveTableRecord();
  std::copy_n(table.begin() + 4 * 32, 32, rbx.begin() + 10);
  Put(changed, "DCFG", 10, rbx);
  int reported = 0;
  for (bool persistent : {false, true}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE("allocation #" + std::to_string(n) + (persistent ? " and after" : ""));
      ASSERT_LT(n, 2000) << "the walk does not end";
      SetUp();
      const long live = MemLiveBlocks();
      WriteLibrary(SmallLibrary(10));
      Start();
      const std::vector<std::string> addresses = Items("cboList1");
      const auto address =
          std::find(addresses.begin(), addresses.end(), "0x300                768");
      ASSERT_NE(address, addresses.end());
      Choose("cboList1", static_cast<int32_t>(address - addresses.begin()));
      Focus("cmdOk");
      frames_.clear();
      // The screens the test keeps are its own allocations.
      auto keep = std::exchange(screen_.onPresent, nullptr);
      screen_.onPresent = [keep] {
        const RuntimeFaultsPaused paused;
        keep();
      };
      Key(keys::kReturn);
      ResetFileFaults();
      ResetMemFaults();
      MemFaultsPlan(n, persistent, true);
      // Only when not even the box can be had does the exception go on, to the report that
      // kvt_cfg's main prints once the screen is given back.
      bool escaped = false;
      try {
        Pump();
      } catch (const std::bad_alloc&) {
        escaped = true;
      }
      const bool hit = MemRequestCount() >= n;
      Disarm();
      if (escaped) {
        EXPECT_TRUE(persistent);
        EXPECT_EQ(Editor().exitStatus, kExitFailed);
        EXPECT_EQ(dir_.Files(), std::vector<std::string>{"KVT.RLB"});
        EXPECT_TRUE(FileBytes() == Original() || Contents(Saved()) == Contents(changed));
        ++reported;
        continue;
      }

      ExpectNothingLeft(live);
      if (Editor().exitStatus == kExitOk) {
        EXPECT_EQ(Contents(Saved()), Contents(changed));
      } else {
        ++reported;
        EXPECT_EQ(Editor().exitStatus, kExitFailed);
        const bool saved = FileBytes() != Original();
        if (saved) {
          EXPECT_EQ(Contents(Saved()), Contents(changed));
        }
        // The box of the failure that the library reports with its code, or the system's
        // report of the memory that ran out inside a handler.
        EXPECT_TRUE(SeenWrapped(ResErrorMessage(NO_MEMORY, "", 0)) ||
                    SeenWrapped(SaveErrorMessage(NO_MEMORY, "./KVT.RLB", ENOMEM)))
            << (frames_.empty() ? std::string() : frames_.back());
        if (saved && !Seen("Error: CARDOPTS.F>Form_Unload")) {
          EXPECT_TRUE(SeenWrapped("The library was saved."))
              << (frames_.empty() ? std::string() : frames_.back());
        }
      }
      if (!hit) break;
    }
  }
  EXPECT_GT(reported, 0);
}

TEST_F(FaultsTest, EveryFailureOfTheCommandLineSelectionIsReportedOrTheDriverIsRecorded) {
  std::vector<FixtureRes> changed = SmallLibrary(3);
  Bytes card = CardRecord(3, DriverSizeOf(3));
  SetLe16(card, 0, 10);
  SetLe16(card, 2, DriverSizeOf(10));
  Put(changed, "CARD", 1, card);
  const std::string recorded =
      "The file ./KVT.RLB was successful modified to use the Driver 10 \ndriver.\n";
  const EnvVar kvt("KVT", dir_ / "empty");
  const EnvVar path("PATH", dir_ / "empty");

  for (const Fault& f : AllFaults()) {
    const Codes codes = CodesOf(f);
    // The rows of the selection's failures that a failing call of this kind can give.
    std::set<std::string> reports;
    auto returned = [&](const char* operation, int16_t code) {
      if (code != 0)
        reports.insert(std::string(operation) + " returned a" + std::to_string(code) + " error.\n");
    };
    if (f.call == FileCall::Open) reports.insert("Can't find the KVT.RLB file!\n");
    returned("LoadResFile", codes.load);
    returned("LoadRes", codes.load);
    returned("ChangeResData", f.memory ? NO_MEMORY : 0);
    // A failed save is reported alone: the change is confirmed only once it is saved.
    const std::string saveReport =
        codes.save == 0 ? std::string()
                        : "Error: CARDOPTS.F>cmdOk_Click\n\n" +
                              SaveErrorMessage(codes.save, "./KVT.RLB", SaveHostErrorOf(f)) + "\n";
    if (codes.save != 0) reports.insert(saveReport);
    // A failed flush of the directory, after the rename, leaves the new library in place.
    const std::string inPlaceReport =
        saveReport +
        "The new ./KVT.RLB is in place, but the disk has not confirmed it: a loss of power may "
        "still bring back the old one.\n";
    if (f.call == FileCall::Sync && !f.memory) reports.insert(inPlaceReport);
    // Closing the library as the program ends fails after the save, or after the save failed
    // too.
    const std::string closeReport =
        "Error: CARDOPTS.F>Form_Unload\n\n" + ResErrorMessage(WRITE_ERROR, "./KVT.RLB", 0) + "\n";
    if (CloseCodeOf(f) != 0) {
      reports.insert(recorded + closeReport);
      reports.insert(saveReport + closeReport);
    }

    for (int n = 1;; ++n) {
      SCOPED_TRACE(Describe(f, n));
      ASSERT_LT(n, 100) << "the walk does not end";
      SetUp();
      const long live = MemLiveBlocks();
      WriteLibrary(SmallLibrary(3));
      const char* args[] = {"kvt_cfg", "10"};
      const std::string tail = CommandTailOf(2, args);
      Arm(f, n);
      testing::internal::CaptureStdout();
      Start(tail);
      const std::string output = testing::internal::GetCapturedStdout();
      const bool hit = Hit(f, n);
      Disarm();

      ExpectNothingLeft(live);
      EXPECT_TRUE(frames_.empty());
      if (Editor().exitStatus == kExitOk) {
        EXPECT_EQ(output, recorded);
        EXPECT_EQ(Contents(Saved()), Contents(changed));
      } else {
        EXPECT_EQ(Editor().exitStatus, kExitFailed);
        EXPECT_EQ(reports.count(output), 1u) << output;
        if (output == recorded + closeReport || output == inPlaceReport) {
          EXPECT_EQ(Contents(Saved()), Contents(changed));
        } else {
          EXPECT_EQ(FileBytes(), Original());
        }
      }
      if (!hit) {
        EXPECT_EQ(Editor().exitStatus, kExitOk) << "a run without a fault saves";
        break;
      }
    }
  }
}

}  // namespace
