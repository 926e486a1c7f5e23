// kvt_updt -g on machine files: the detected interface lands in CARD 1 slot 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/hosttree.h"
#include "support/libwriter.h"
#include "support/reset.h"
#include "support/tempdir.h"

namespace {

// The data of one resource in a library file the updater saved; empty when it is not there.
Bytes DataOf(const Bytes& file, const std::string& type, int16_t id) {
  // A library that does not parse is a non-fatal failure here, so the lookup still runs and the
  // caller's own checks follow.
  const ParsedLib lib = ParseLibrary(file);
  EXPECT_TRUE(lib.ok && lib.saveLayout) << lib.problem;
  const ParsedRes* res = FindRes(lib, type, id);
  // A missing resource and one without data both come back empty, so a caller that indexes into
  // the result has to check its size first.
  return res != nullptr ? res->data : Bytes{};
}

// CARD 1 with recognisable bytes in every slot.
const Bytes kCard = Fill(28, 0x40);

// Each driver's size is 101 times its id (3 gives 303, 20 gives 2020), so the size recorded in
// CARD 1 shows which driver was measured. The order matters as well: later tests change or erase
// CARD 1 as element 1 and DRVR 10 as element 4.
std::vector<FixtureRes> StandardLibrary() {
  return {{"VERS", 1, Bytes{1, 0}},    {"CARD", 1, kCard},          {"DRVR", 3, Fill(303, 0)},
          {"DRVR", 5, Fill(505, 0)},   {"DRVR", 10, Fill(1010, 0)}, {"DRVR", 15, Fill(1515, 0)},
          {"DRVR", 20, Fill(2020, 0)}, {"DCFG", 10, Fill(50, 0)}};
}

std::string Updater() {
  return BuildPath("src/updater/kvt_updt");
}

class Getcard : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }

  TempDir dir;

  // The machine text goes to pc.machine and the program's port writes to the trace file, both in
  // the test's own directory. The arguments reach the shell as they stand, so a caller puts its
  // own quotes around paths. In these expressions / binds tighter than +, so each path is joined
  // before the text around it.
  CommandResult Run(const std::string& machine, const std::string& args) {
    WriteFileBytes(dir / "pc.machine", Bytes(machine.begin(), machine.end()));
    return RunCommand("KVT_MACHINE='" + dir / "pc.machine" + "' KVT_MACHINE_TRACE='" +
                      dir / "trace" + "' '" + Updater() + "' " + args);
  }
  std::string Trace() {
    Bytes t = ReadFileBytes(dir / "trace");
    return std::string(t.begin(), t.end());
  }
};

// Text added right after this still belongs to the [machine] section, until a new section header
// such as [rbx] begins.
const char* kFast = "[machine]\nclock = fast\n";

TEST_F(Getcard, DetectedInterfaceIsRecorded) {
  struct Case {
    const char* name;
    std::string machine;
    uint16_t id;
    uint16_t driverSize;
  };
  // Several machines have more than one interface and so fix the order of preference: a card or an
  // ASPI manager wins over a printer port, and the RB-6 wins over ASPI. The last case puts a
  // printer port at 0x342, the address the first probe writes to, and it must still count as a
  // printer port.
  const Case cases[] = {
      {"only printer ports", std::string(kFast) + "lpt2 = 0x278\n", 5, 505},
      {"rbx and a printer port", std::string(kFast) + "lpt1 = 0x378\n[rbx]\n", 10, 1010},
      {"rb6", std::string(kFast) + "[rb6]\n[aspi]\n", 3, 303},
      {"lmq", std::string(kFast) + "[lmq]\nbase = 0x160\nrom = 2\n", 20, 2020},
      {"aspi", std::string(kFast) + "lpt1 = 0x378\n[aspi]\n", 15, 1515},
      {"echo at 0x342", std::string(kFast) + "lpt1 = 0x342\n", 5, 505},
  };
  for (const Case& c : cases) {
    // The run before has rewritten CARD 1, so each case starts from a newly built library.
    WriteFileBytes(dir / "KVT.RLB", BuildLibrary(StandardLibrary()));
    CommandResult r = Run(c.machine, "-g '" + dir / "KVT.RLB" + "'");
    EXPECT_EQ(r.status, 0) << c.name << r.out << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    Bytes lib = ReadFileBytes(dir / "KVT.RLB");
    Bytes card = DataOf(lib, "CARD", 1);
    ASSERT_EQ(card.size(), 28u) << c.name;
    // Both numbers are stored low byte first. For the RBX the card begins 10, 0, 0xF2, 0x03, since
    // 1010 is 0x03F2.
    EXPECT_EQ(Le16(card, 0), c.id) << c.name;
    EXPECT_EQ(Le16(card, 2), c.driverSize) << c.name;
    // Only the first four bytes may change; bytes 4 to 27 must keep the fill pattern.
    EXPECT_EQ(Bytes(card.begin() + 4, card.end()), Bytes(kCard.begin() + 4, kCard.end())) << c.name;
    // Everything else is still there.
    EXPECT_EQ(DataOf(lib, "DCFG", 10), Fill(50, 0)) << c.name;
    EXPECT_EQ(DataOf(lib, "DRVR", 20), Fill(2020, 0)) << c.name;
  }
}

TEST_F(Getcard, FailuresLeaveTheLibraryUnchanged) {
  std::vector<FixtureRes> noRbxDriver = StandardLibrary();
  // Element 4 is DRVR 10, the driver that the [rbx] machine needs.
  noRbxDriver.erase(noRbxDriver.begin() + 4);
  std::vector<FixtureRes> noCard = StandardLibrary();
  noCard.erase(noCard.begin() + 1);
  struct Case {
    const char* name;
    std::string machine;
    std::vector<FixtureRes> library;
    std::string args;
    std::string out;
  };
  // A missing driver is reported even without -v, while a missing CARD 1 is reported only with it.
  // Finding no interface prints nothing either way.
  const Case cases[] = {
      {"nothing found", kFast, StandardLibrary(), "-g", ""},
      {"nothing found, verbose", kFast, StandardLibrary(), "-v -g", ""},
      {"no driver for the interface", std::string(kFast) + "[rbx]\n", noRbxDriver, "-g",
       "There is no resource with an id of 10 in the DRVR type.\n"},
      {"no CARD 1", std::string(kFast) + "[rbx]\n", noCard, "-g", ""},
      {"no CARD 1, verbose", std::string(kFast) + "[rbx]\n", noCard, "-v -g",
       "Loading resource CARD:1 --Error\nThere is no resource with an id of 1 in the CARD type.\n"},
  };
  for (const Case& c : cases) {
    Bytes before = BuildLibrary(c.library);
    WriteFileBytes(dir / "KVT.RLB", before);
    CommandResult r = Run(c.machine, c.args + " '" + dir / "KVT.RLB" + "'");
    EXPECT_EQ(r.status, 255) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(ReadFileBytes(dir / "KVT.RLB"), before) << c.name;
    // The full listing also catches a temporary file left behind by a save that was given up.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"KVT.RLB", "pc.machine", "trace"})) << c.name;
  }
}

TEST_F(Getcard, MissingLibrary) {
  // The machine has an RBX card, so detection has something to find and the missing library is
  // what makes the run fail. The failed run must not create the file either.
  CommandResult r = Run(std::string(kFast) + "[rbx]\n", "-g '" + dir / "none.rlb" + "'");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "none.rlb"));
}

// A FIFO at the library's path is refused at once, with what it is (the timeout turns a wait
// into a failure instead of a hang).
TEST_F(Getcard, ALibraryThatIsAFifoIsRefusedAtOnce) {
  ASSERT_EQ(RunCommand("mkfifo '" + dir / "KVT.RLB" + "'").status, 0);
  WriteFileBytes(dir / "pc.machine", Bytes{});
  // Run() is not used because timeout has to stand between the variables and the program. When the
  // time is up, timeout itself exits with 124, which the check for 255 turns into a failure.
  CommandResult r = RunCommand("KVT_MACHINE='" + dir / "pc.machine" + "' timeout 10 '" + Updater() +
                               "' -g '" + dir / "KVT.RLB" + "'");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "The " + dir / "KVT.RLB" + " file is a FIFO, not a regular file.\n");
}

// With -v, a selection that was saved says what was recorded: the interface, the driver's size
// that slot 0 of CARD 1 now holds, and the library.
TEST_F(Getcard, VerboseSuccessSaysWhatWasRecorded) {
  WriteFileBytes(dir / "KVT.RLB", BuildLibrary(StandardLibrary()));
  CommandResult r = Run(std::string(kFast) + "[rbx]\n", "-v -g '" + dir / "KVT.RLB" + "'");
  EXPECT_EQ(r.status, 0);
  // The size is taken from the saved library, so the message is compared with the driver that is
  // really stored there.
  const Bytes driver = DataOf(ReadFileBytes(dir / "KVT.RLB"), "DRVR", 10);
  EXPECT_EQ(r.out,
            "Loading resource CARD:1 --OK\nRecorded interface 10 (RBX card) with its "
            "driver's size, " +
                std::to_string(driver.size()) + " bytes, in CARD:1 of " + dir / "KVT.RLB" + "\n");
  const Bytes card = DataOf(ReadFileBytes(dir / "KVT.RLB"), "CARD", 1);
  ASSERT_GE(card.size(), 4u);
  EXPECT_EQ(card[2] | card[3] << 8, static_cast<int>(driver.size()));
}

// A CARD 1 shorter than its 28 bytes is written back whole, padded with zeros.
TEST_F(Getcard, ShortCardIsWrittenBackWhole) {
  std::vector<FixtureRes> lib = StandardLibrary();
  // Interface 9 and size 1 are to be replaced, while 0x77 and 0x88 lie behind the first four bytes
  // and must survive.
  lib[1].data = Bytes{9, 0, 1, 0, 0x77, 0x88};
  WriteFileBytes(dir / "KVT.RLB", BuildLibrary(lib));
  CommandResult r = Run(std::string(kFast) + "lpt1 = 0x378\n", "-g '" + dir / "KVT.RLB" + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  Bytes card = DataOf(ReadFileBytes(dir / "KVT.RLB"), "CARD", 1);
  Bytes expected(28, 0);
  expected[0] = 5;
  // 505 is 0x01F9, so the low byte 0xF9 comes first and 0x01 follows.
  expected[2] = static_cast<uint8_t>(505 & 0xFF);
  expected[3] = static_cast<uint8_t>(505 >> 8);
  expected[4] = 0x77;
  expected[5] = 0x88;
  EXPECT_EQ(card, expected);
}

// A CARD 1 longer than 28 bytes is read as its first 28, and written back as those.
TEST_F(Getcard, LongCardIsReadAsItsFirst28Bytes) {
  std::vector<FixtureRes> lib = StandardLibrary();
  lib[1].data = Fill(40, 0x40);
  WriteFileBytes(dir / "KVT.RLB", BuildLibrary(lib));
  CommandResult r = Run(std::string(kFast) + "lpt1 = 0x378\n", "-g '" + dir / "KVT.RLB" + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  Bytes expected = Fill(28, 0x40);
  expected[0] = 5;
  // The high byte of the id needs setting here because expected starts from the fill pattern, not
  // from zeros as in the short card's test.
  expected[1] = 0;
  expected[2] = static_cast<uint8_t>(505 & 0xFF);
  expected[3] = static_cast<uint8_t>(505 >> 8);
  EXPECT_EQ(DataOf(ReadFileBytes(dir / "KVT.RLB"), "CARD", 1), expected);
}

// The probes run in their order and the trace shows what they wrote.
TEST_F(Getcard, TraceOfTheProbes) {
  WriteFileBytes(dir / "KVT.RLB", BuildLibrary(StandardLibrary()));
  CommandResult r = Run(std::string(kFast) + "lpt1 = 0x3bc\n", "-g '" + dir / "KVT.RLB" + "'");
  EXPECT_EQ(r.status, 0);
  // The write to 0x342 comes before any printer port is tried. A port is then tested with 0x55
  // followed by 0xaa at its base.
  EXPECT_EQ(Trace(), "out 0x342 0x5a\nout 0x3bc 0x55\nout 0x3bc 0xaa\n");
}

TEST_F(Getcard, BadMachineFileStopsTheProgram) {
  Bytes before = BuildLibrary(StandardLibrary());
  WriteFileBytes(dir / "KVT.RLB", before);
  CommandResult r =
      Run("[machine]\nclock = fast\nlpt1 = parallel\n", "-g '" + dir / "KVT.RLB" + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE((r.out + r.err).find(dir / "pc.machine" + ":3: lpt1 needs a port base"),
            std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(ReadFileBytes(dir / "KVT.RLB"), before);
  // An empty trace shows that the program stopped before any probe wrote to a port.
  EXPECT_EQ(Trace(), "");
}

// On the host machine the probes see the running system: a SCSI tape drive is an ASPI manager
// (a disk on the SCSI subsystem is not), its parallel ports are printer ports.
TEST_F(Getcard, TheHostMachineIsProbedAsItsSystemShowsIt) {
  struct Case {
    const char* name;
    std::string machine;  // KVT_MACHINE: "host" or a file's text
    std::vector<std::string> tapes, disks;
    bool ports;
    int status;
    uint16_t id;
    std::string trace;
  };
  const std::string kHost = "[machine]\nclock = fast\n[host]\n";
  const std::string kProbes = "out 0x342 0x5a\n";
  // The ports appear in the order they are added to the tree below, 0x378 and then 0x278.
  const std::string kPortScan = "out 0x378 0x55\nout 0x378 0xaa\nout 0x278 0x55\nout 0x278 0xaa\n";
  // The port scan is in the trace only when no card or tape drive was found earlier. In the last
  // case nothing is found, so the expected id is the one CARD 1 held before the run.
  const Case cases[] = {
      {"two tape drives and two ports", kHost, {"0:0:3:0", "0:0:4:0"}, {}, true, 0, 15, kProbes},
      {"the host alone", "host", {"0:0:3:0", "0:0:4:0"}, {}, true, 0, 15, kProbes},
      {"ports and a disk", kHost, {}, {"0:0:0:0"}, true, 0, 5, kProbes + kPortScan},
      {"a card before the drives", kHost + "[rbx]\n", {"0:0:3:0"}, {}, true, 0, 10, kProbes},
      {"nothing to tell", "host", {}, {}, false, 255, Le16(kCard, 0), kProbes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTree tree;
    // The second argument is the SCSI device type: 1 for a tape drive, 0 for a disk and 8 for a
    // changer.
    for (const std::string& address : c.tapes) tree.AddScsiDevice(address, 1, "HP", "C1533A");
    for (const std::string& address : c.disks) tree.AddScsiDevice(address, 0, "ATA", "DISK");
    if (c.ports) {
      // The changer is there in the case that expects interface 5 too, so it must not be taken for
      // an ASPI manager any more than the disk.
      tree.AddScsiDevice("0:0:4:1", 8, "HP", "CHANGER");
      // The first number is the port's base in decimal: 888 is 0x378, and 632 below is 0x278. The
      // second number of each pair lies 0x400 higher and is in no expected trace.
      tree.AddParport(0, "888\t1912\n");
      tree.AddParport(1, "632\t1656\n");
    }
    WriteFileBytes(dir / "KVT.RLB", BuildLibrary(StandardLibrary()));
    // All cases share one directory, so the trace is emptied to keep an earlier case's writes out
    // of the comparison.
    WriteFileBytes(dir / "trace", {});
    std::string machine = "host";
    if (c.machine != "host") {
      WriteFileBytes(dir / "pc.machine", Bytes(c.machine.begin(), c.machine.end()));
      machine = dir / "pc.machine";
    }
    // Run() always names a machine file, but here KVT_MACHINE may be the bare word host, and
    // KVT_HOST_ROOT has to point the probes at the made-up tree.
    CommandResult r = RunCommand("KVT_HOST_ROOT='" + tree.root() + "' KVT_MACHINE='" + machine +
                                 "' KVT_MACHINE_TRACE='" + dir / "trace" + "' '" + Updater() +
                                 "' -g '" + dir / "KVT.RLB" + "'");
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const Bytes card = DataOf(ReadFileBytes(dir / "KVT.RLB"), "CARD", 1);
    ASSERT_EQ(card.size(), 28u);
    EXPECT_EQ(Le16(card, 0), c.id);
    EXPECT_EQ(Trace(), c.trace);
  }
}

}  // namespace
