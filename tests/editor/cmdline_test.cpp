// kvt_cfg started with a driver id: what it prints on standard output, what the library file
// holds afterwards and how the program ends, for every way the selection can go. The dialog is
// never drawn: not one frame reaches the screen.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/records.h"
#include "editor/cardopts_cmdline.h"
#include "editor/cardopts_items.h"
#include "editor/editor_fixture.h"
#include "platform/drivers/drivers.h"
#include "platform/memory.h"
#include "platform/support_faults.h"
#include "reslib/ldrfile.h"
#include "support/child.h"
#include "ui/cmn_msgs.h"
#include "ui/misc.h"

namespace {

class CmdlineTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ResetMsgs();
    ResetMisc();
    Misc().programPath = "/nonexistent/bin/kvt_cfg";
    ResetFileFaults();
    ResetMemFaults();
  }
  void TearDown() override {
    ResetFileFaults();
    ResetMemFaults();
    ResetMsgs();
    ResetMisc();
    EditorTest::TearDown();
  }
  // kvt_cfg's start with these arguments; answers what it printed on standard output.
  std::string Run(std::vector<const char*> args) {
    args.insert(args.begin(), "kvt_cfg");
    const std::string tail = CommandTailOf(static_cast<int>(args.size()), args.data());
    testing::internal::CaptureStdout();
    Start(tail);
    return testing::internal::GetCapturedStdout();
  }
};

// The list the standard library gives when the requested driver is missing, CARD 1 selecting
// driver 3; extra lines follow for drivers a case adds.
std::string DriverList(const std::string& extra = "") {
  return "\n"
         "Acceptable Driver ID's are:\n"
         "             Driver:   Id:\n"
         "            Driver 3   3   << Currently Selected\n"
         "            Driver 5   5\n"
         "           Driver 10   10\n"
         "           Driver 15   15\n"
         "           Driver 20   20\n"
         "           Driver 50   50\n" +
         extra;
}

std::string NoDriver(const std::string& requested, const std::string& extra = "") {
  return "There is no driver in ./KVT.RLB with an ID of \"" + requested + "\".\n" +
         DriverList(extra);
}

void AddEdgeDrivers(std::vector<FixtureRes>& r) {
  for (int16_t id : {int16_t{32767}, int16_t{-32768}}) {
    const std::string name = "Driver " + std::to_string(id);
    r.emplace_back("DRVR", id, StandInDriverImage(kIfRbx, name, 0, 700), name);
  }
}
const char kEdgeDrivers[] =
    "        Driver 32767   32767\n"
    "       Driver -32768   -32768\n";

const char kChanged10[] =
    "The file ./KVT.RLB was successful modified to use the Driver 10 \n"
    "driver.\n";

enum class Lib { kStandard, kNone, kNotALibrary };

struct Case {
  const char* name;
  std::vector<const char*> args;
  Lib lib;
  void (*change)(std::vector<FixtureRes>&);  // applied to the standard library
  void (*fault)();                           // planned once the file is written
  std::string output;
  int16_t selected;     // with driverSize: slot 0 of CARD 1 afterwards
  uint16_t driverSize;  // 0: the file is byte-identical afterwards
  int exitStatus;
};

TEST_F(CmdlineTest, EachArgumentPrintsItsLinesAndLeavesOrRecordsTheDriver) {
  const std::vector<Case> cases = {
      {"no KVT.RLB anywhere",
       {"10"},
       Lib::kNone,
       nullptr,
       nullptr,
       "Can't find the KVT.RLB file!\n",
       0,
       0,
       kExitFailed},
      {"not a library",
       {"10"},
       Lib::kNotALibrary,
       nullptr,
       nullptr,
       "LoadResFile returned a-1 error.\n",
       0,
       0,
       kExitFailed},
      {"old library without VERS",
       {"10"},
       Lib::kStandard,
       [](std::vector<FixtureRes>& r) { Remove(r, "VERS", 1); },
       nullptr,
       "This is an old KVT.RLB file. It can't be configured using KVT_CFG.\n",
       0,
       0,
       kExitFailed},
      {"VERS without id 1",
       {"10"},
       Lib::kStandard,
       [](std::vector<FixtureRes>& r) {
         Remove(r, "VERS", 1);
         r.emplace(r.begin(), "VERS", 2, Bytes{1, 0});
       },
       nullptr,
       "GetResInfo returned a-6 error.\n",
       0,
       0,
       kExitFailed},
      {"no driver 07", {"07"}, Lib::kStandard, nullptr, nullptr, NoDriver("07"), 0, 0, kExitFailed},
      {"a library without drivers",
       {"7"},
       Lib::kStandard,
       [](std::vector<FixtureRes>& r) {
         std::erase_if(r, [](const FixtureRes& f) { return f.type == "DRVR"; });
       },
       nullptr,
       "There is no driver in ./KVT.RLB with an ID of \"7\".\n\nAcceptable Driver ID's are:\n"
       "             Driver:   Id:\nError: NODRIVER.B>NoDriverMessage\n\nCan't find type DRVR.\n",
       0,
       0,
       kExitFailed},
      {"not a number is id 0",
       {"rbx"},
       Lib::kStandard,
       nullptr,
       nullptr,
       NoDriver("RBX"),
       0,
       0,
       kExitFailed},
      {"not a number selects driver 0",
       {"rbx"},
       Lib::kStandard,
       [](std::vector<FixtureRes>& r) {
         r.emplace_back("DRVR", 0, StandInDriverImage(kIfRbx, "Zero", 0, 650), "Zero");
       },
       nullptr,
       "The file ./KVT.RLB was successful modified to use the Zero driver.\n",
       0,
       650,
       kExitOk},
      {"10", {"10"}, Lib::kStandard, nullptr, nullptr, kChanged10, 10, DriverSizeOf(10), kExitOk},
      {"9.5 rounds to 10",
       {"9.5"},
       Lib::kStandard,
       nullptr,
       nullptr,
       kChanged10,
       10,
       DriverSizeOf(10),
       kExitOk},
      {"a 16-bit cut of 65546 would be 10",
       {"65546"},
       Lib::kStandard,
       nullptr,
       nullptr,
       NoDriver("65546"),
       0,
       0,
       kExitFailed},
      {"32767 is a driver id",
       {"32767"},
       Lib::kStandard,
       AddEdgeDrivers,
       nullptr,
       "The file ./KVT.RLB was successful modified to use the Driver 32767 \ndriver.\n",
       32767,
       700,
       kExitOk},
      {"32768 is beyond 16 bits",
       {"32768"},
       Lib::kStandard,
       AddEdgeDrivers,
       nullptr,
       NoDriver("32768", kEdgeDrivers),
       0,
       0,
       kExitFailed},
      {"-32769 is beyond 16 bits",
       {"-32769"},
       Lib::kStandard,
       AddEdgeDrivers,
       nullptr,
       NoDriver("-32769", kEdgeDrivers),
       0,
       0,
       kExitFailed},
      {"no CARD",
       {"10"},
       Lib::kStandard,
       [](std::vector<FixtureRes>& r) { Remove(r, "CARD", 1); },
       nullptr,
       "LoadRes returned a-6 error.\n",
       0,
       0,
       kExitFailed},
      {"CARD longer than its record",
       {"10"},
       Lib::kStandard,
       [](std::vector<FixtureRes>& r) { Put(r, "CARD", 1, Bytes(29, 0)); },
       nullptr,
       "LoadRes returned a-23 error.\n",
       0,
       0,
       kExitFailed},
      {"the save cannot write",
       {"10"},
       Lib::kStandard,
       nullptr,
       [] {
         FileFaultsPlan({FileCall::Write, 1, FaultMode::Fail, true});
       },
       "Error: CARDOPTS.F>cmdOk_Click\n\nA write error occured while trying to write "
       "./KVT.RLB (Input/output error).\n",
       0,
       0,
       kExitFailed},
  };
  const EnvVar kvt("KVT", dir_ / "empty");
  const EnvVar path("PATH", dir_ / "empty");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    std::vector<FixtureRes> resources = StandardLibrary(3);
    if (c.change != nullptr) c.change(resources);
    if (c.lib == Lib::kStandard) WriteLibrary(resources);
    if (c.lib == Lib::kNotALibrary) {
      original_ = Bytes(200, 'x');
      WriteFileBytes("KVT.RLB", original_);
    }
    if (c.fault != nullptr) c.fault();

    EXPECT_EQ(Run(c.args), c.output);
    ResetFileFaults();
    EXPECT_TRUE(Ended());
    EXPECT_EQ(CurResFile(), 0);  // closed also when a report ended the program
    EXPECT_EQ(Editor().exitStatus, c.exitStatus);
    EXPECT_TRUE(frames_.empty()) << frames_.front();
    if (c.lib == Lib::kNone) {
      EXPECT_EQ(dir_.Files(), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(dir_.Files(), std::vector<std::string>{"KVT.RLB"});
    if (c.driverSize == 0) {
      EXPECT_EQ(FileBytes(), Original());
      continue;
    }
    // Slot 0 holds the id and its driver's size; every other byte of the library is as it was.
    Bytes card = CardRecord(3, DriverSizeOf(3));
    SetLe16(card, 0, static_cast<uint16_t>(c.selected));
    SetLe16(card, 2, c.driverSize);
    Put(resources, "CARD", 1, card);
    EXPECT_EQ(Contents(Saved()), Contents(resources));
  }
}

// A CARD 1 shorter than its record grows to 28 bytes, so its change needs memory as well.
TEST_F(CmdlineTest, RunningOutOfMemoryAtAnyStepReportsThatStepAndLeavesTheFile) {
  std::set<std::string> reports;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 100) << "the selection never got through";
    Restart();
    std::vector<FixtureRes> resources = StandardLibrary(3);
    Put(resources, "CARD", 1, Bytes{3, 0, 0x5B, 2});
    WriteLibrary(resources);
    MemFaultsPlan(n);
    const std::string output = Run({"10"});
    ResetMemFaults();
    if (Editor().exitStatus == kExitOk) {
      EXPECT_EQ(output, kChanged10);
      EXPECT_EQ(Le16(SavedRes("CARD", 1), 0), 10);
      break;
    }
    EXPECT_EQ(FileBytes(), Original());
    EXPECT_TRUE(frames_.empty());
    reports.insert(output);
  }
  EXPECT_EQ(reports, (std::set<std::string>{"LoadResFile returned a-14 error.\n",
                                            "LoadRes returned a-14 error.\n",
                                            "ChangeResData returned a-14 error.\n"}));
}

// Names come from the library file: a control byte in one is printed escaped, in the driver
// list as in the line that confirms the change, and the list's columns stay aligned.
TEST_F(CmdlineTest, ControlBytesOfDriverNamesArePrintedEscaped) {
  const std::string evil = "\x1B]0;pwned\x07\x1B[2J";
  std::vector<FixtureRes> resources = StandardLibrary(3);
  Put(resources, "DRVR", 10, StandInDriverImage(kIfRbx, "Driver 10", 0, 700));
  for (FixtureRes& r : resources)
    if (r.type == "DRVR" && r.id == 10) r.name = evil;
  struct Case {
    const char* arg;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"10",
       "The file ./KVT.RLB was successful modified to use the \n"
       "\\x1B]0;pwned\\x07\\x1B[2J driver.\n"},
      {"7",
       "There is no driver in ./KVT.RLB with an ID of \"7\".\n\nAcceptable Driver ID's are:\n"
       "             Driver:   Id:\n"
       "            Driver 3   3   << Currently Selected\n"
       "            Driver 5   5\n"
       "\\x1B]0;pwned\\x07\\x1B[2J   10\n"
       "           Driver 15   15\n"
       "           Driver 20   20\n"
       "           Driver 50   50\n"},
      {"\x1B[2J", "There is no driver in ./KVT.RLB with an ID of \"\\x1B[2J\".\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    Restart();
    WriteLibrary(resources);
    const std::string output = Run({c.arg});
    EXPECT_EQ(output.find('\x1B'), std::string::npos) << output;
    EXPECT_EQ(output.find('\x07'), std::string::npos) << output;
    EXPECT_EQ(output.substr(0, c.output.size()), c.output);
  }
}

// The command line's driver id and the numbers of the dialog's items are read alike; only a
// value beyond 16 bits differs: no driver has such an id, while an item's number is cut to the
// range.
TEST(CommandLineDriverId, TheNumberTheArgumentStartsWithRoundedHalvesToEven) {
  struct Case {
    const char* tail;
    bool inRange;
    int16_t id;   // also the item's number when in range
    int16_t cut;  // the item's number otherwise
  };
  const Case cases[] = {
      {"10", true, 10, 0},
      {"010", true, 10, 0},
      {"  7X", true, 7, 0},
      {"\t 4", true, 4, 0},
      {"+3", true, 3, 0},
      {"10 X", true, 10, 0},
      {"9.5", true, 10, 0},
      {"10.5", true, 10, 0},
      {"-0.4", true, 0, 0},
      {".5", true, 0, 0},
      {"RBX", true, 0, 0},
      {"", true, 0, 0},
      {"-", true, 0, 0},
      {"32767.4", true, 32767, 0},
      {"-32768.5", true, -32768, 0},
      {"32767.5", false, 0, 32767},
      {"32768", false, 0, 32767},
      {"-32769", false, 0, -32768},
      {"65546", false, 0, 32767},
      {"99999999999999999999", false, 0, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    int16_t id = 99;
    EXPECT_EQ(CommandLineDriverId(c.tail, &id), c.inRange);
    EXPECT_EQ(id, c.inRange ? c.id : 99);
    EXPECT_EQ(ItemNumber(c.tail), c.inRange ? c.id : c.cut);
    EXPECT_EQ(ItemNumber(std::string("Port 1 <0378h>       ") + c.tail, kItemValueColumn),
              c.inRange ? c.id : c.cut);
  }
}

// The built program as a script runs it: standard input and output are no terminal, KVT.RLB is
// found through KVT.
class BuiltProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "lib");
    std::filesystem::create_directory(dir_ / "work");
  }
  CommandResult Run(const std::string& args) const {
    return RunCommand("cd work && env -i KVT=../lib PATH=/nonexistent '" +
                      BuildPath("src/editor/kvt_cfg") + "' " + args);
  }

  TempDir dir_;
};

TEST_F(BuiltProgramTest, EachArgumentPrintsPlainLinesAndEndsWithItsStatus) {
  struct Case {
    const char* args;
    void (*change)(std::vector<FixtureRes>&);  // null: no KVT.RLB
    std::string output;
    uint16_t selected;  // 0: the file is byte-identical afterwards
    int status;
  };
  auto keep = [](std::vector<FixtureRes>&) {};
  const std::string noDriver = "There is no driver in ../lib/KVT.RLB with an ID of ";
  const std::vector<Case> cases = {
      {"10", keep,
       "The file ../lib/KVT.RLB was successful modified to use the Driver 10 \ndriver.\n", 10,
       kExitOk},
      {"07", keep, noDriver + "\"07\".\n" + DriverList(), 0, kExitFailed},
      {"70000", keep, noDriver + "\"70000\".\n" + DriverList(), 0, kExitFailed},
      {"10", [](std::vector<FixtureRes>& r) { Remove(r, "VERS", 1); },
       "This is an old KVT.RLB file. It can't be configured using KVT_CFG.\n", 0, kExitFailed},
      {"10", nullptr, "Can't find the KVT.RLB file!\n", 0, kExitFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove(dir_ / "lib/KVT.RLB");
    std::vector<FixtureRes> resources = StandardLibrary(3);
    Bytes original;
    if (c.change != nullptr) {
      c.change(resources);
      original = BuildLibrary(resources).bytes;
      WriteFileBytes(dir_ / "lib/KVT.RLB", original);
    }
    const CommandResult r = Run(c.args);
    EXPECT_EQ(r.out, c.output);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ((r.out + r.err).find('\033'), std::string::npos);
    if (c.change == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(dir_ / "lib/KVT.RLB"));
      continue;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "lib"))
      files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"KVT.RLB"});
    const Bytes file = ReadFileBytes(dir_ / "lib/KVT.RLB");
    if (c.selected == 0) {
      EXPECT_EQ(file, original);
      continue;
    }
    Bytes card = CardRecord(3, DriverSizeOf(3));
    SetLe16(card, 0, c.selected);
    SetLe16(card, 2, DriverSizeOf(c.selected));
    Put(resources, "CARD", 1, card);
    EXPECT_EQ(Contents(ParseSavedLibrary(file)), Contents(resources));
  }
}

// The report comes after the save, and a report that cannot be written costs nothing but the
// status: the library is saved all the same and the program ends with 1, not by a signal.
// Standard error says that the report was lost and whether the library was saved, so that the
// status is not taken for a save that failed.
TEST_F(BuiltProgramTest, AReportThatCannotBeWrittenLeavesTheSaveAndGivesStatusOne) {
  const std::string program = BuildPath("src/editor/kvt_cfg");
  struct Case {
    const char* name;
    bool closedPipe;  // otherwise /dev/full
    std::vector<std::string> args;
    int16_t selected;  // CARD 1's slot afterwards; 0: the file is left as it was
    const char* err;
  };
  const char* saved = "kvt_cfg: standard output: cannot be written (./KVT.RLB was saved)\n";
  const char* lost = "kvt_cfg: standard output: cannot be written\n";
  const Case cases[] = {
      {"a selection to a reader that went away", true, {"10"}, 10, saved},
      {"a selection to a full disk", false, {"10"}, 10, saved},
      {"settings to a reader that went away", true, {"--set", "interface=RBX"}, 10, saved},
      {"settings to a full disk", false, {"--set", "interface=RBX"}, 10, saved},
      {"a dry run to a full disk", false, {"--set", "--dry-run", "interface=RBX"}, 0, lost},
      {"--get to a full disk", false, {"--get"}, 0, lost},
      {"--get to a reader that went away", true, {"--get", "--json"}, 0, lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes original = BuildLibrary(StandardLibrary(3)).bytes;
    WriteFileBytes(dir_ / "lib/KVT.RLB", original);
    const std::string errPath = dir_ / "err.txt";
    int pipeFds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]);
    std::vector<char*> argv;
    std::vector<std::string> words = {"kvt_cfg"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As a shell starts it: SIGPIPE as the default, the output a pipe nobody reads or a full
      // disk.
      (void)::signal(SIGPIPE, SIG_DFL);
      const int out = c.closedPipe ? pipeFds[1] : ::open("/dev/full", O_WRONLY);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
          ::chdir((dir_ / "lib").c_str()) != 0)
        ::_exit(100);
      char kvt[] = "KVT=.";
      char path[] = "PATH=/nonexistent";
      char* env[] = {kvt, path, nullptr};
      ::execve(program.c_str(), argv.data(), env);
      ExecFailed(STDERR_FILENO, program.c_str(), 101);
    }
    ::close(pipeFds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kExitFailed);
    const Bytes errBytes = ReadFileBytes(errPath);
    EXPECT_EQ(std::string(errBytes.begin(), errBytes.end()), c.err);
    const Bytes file = ReadFileBytes(dir_ / "lib/KVT.RLB");
    if (c.selected == 0) {
      EXPECT_EQ(file, original);
      continue;
    }
    LibContents stored = Contents(ParseSavedLibrary(file));
    const Bytes& card = stored[{"CARD", 1}].first;
    ASSERT_GE(card.size(), 2u);
    EXPECT_EQ(Le16(card, 0), c.selected);
  }
}

// On a terminal the messages wrap at its width less 10: on 60 columns no line is longer than 50.
TEST_F(BuiltProgramTest, OnATerminalMessagesWrapAtItsWidthLessTen) {
  WriteFileBytes(dir_ / "lib/KVT.RLB", BuildLibrary(StandardLibrary(3)).bytes);
  const CommandResult r = RunCommand(
      "cd work && env -i TERM=xterm-256color KVT=../lib PATH=/usr/bin:/bin script -qec \"stty "
      "cols 60 rows 24; '" +
      BuildPath("src/editor/kvt_cfg") + "' 07\" /dev/null </dev/null");
  EXPECT_EQ(r.status, kExitFailed) << r.err;
  std::string text;
  for (char ch : r.out)
    if (ch != '\r') text += ch;
  ASSERT_NE(text.find("There is no driver in ../lib/KVT.RLB"), std::string::npos) << text;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    EXPECT_LE(end - start, 50u) << text.substr(start, end - start);
    start = end + 1;
  }
}

// Run from a terminal, the selection still prints plain lines: no escape sequence, no
// alternate screen, no mode change.
TEST_F(BuiltProgramTest, OnATerminalTheSelectionTakesNothingOver) {
  WriteFileBytes(dir_ / "lib/KVT.RLB", BuildLibrary(StandardLibrary(3)).bytes);
  const CommandResult r = RunCommand(
      "cd work && env -i TERM=xterm-256color KVT=../lib PATH=/usr/bin:/bin script -qec \"'" +
      BuildPath("src/editor/kvt_cfg") + "' 10\" /dev/null </dev/null");
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.out.find("was successful modified to use the Driver 10"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\033'), std::string::npos) << r.out;
}

}  // namespace
