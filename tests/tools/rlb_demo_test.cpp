// kvt_rlb demo: the demo installation opens, lists and decodes, its machine file and settings
// file are complete, its stand-in drivers work through the driver access on its machine, and
// kvt_updt carries its settings into a second demo library.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "config/kvttape.h"
#include "platform/drivers/drivers.h"
#include "platform/machine/machine.h"
#include "rlb.h"

namespace {

// Paths are relative to the working directory, so a test creates its TempDir before it calls this
// or Demo.
std::string FileText(const std::string& path) {
  Bytes b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

// A text field of a record: up to width bytes, ending at the first NUL.
std::string Field(const Bytes& b, size_t at, size_t width) {
  // The loop ends at the field's width, at the end of the data or at a NUL, whichever comes first.
  // "KVTSTAND" fills its 8 bytes without a NUL, so there the width ends it. An offset past the end
  // gives an empty string, and a record that is too short then shows up as a failed comparison
  // instead of a read out of bounds.
  std::string s;
  for (size_t i = at; i < at + width && i < b.size() && b[i] != 0; ++i) s.push_back(char(b[i]));
  return s;
}

// Runs the demo command into dir and parses the library it wrote. The checks are EXPECT because
// ASSERT cannot be used in a function that returns a value. After a failed run the caller
// therefore still gets a result, and has to look at ok before relying on it.
ParsedLib Demo(const std::string& dir) {
  CommandResult r = Rlb({"demo", dir});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "wrote " + dir + "/KVT.RLB\nwrote " + dir + "/machine.ini\nwrote " + dir +
                       "/TESSEL.INI\n");
  return ParseSavedLibrary(ReadFileBytes(dir + "/KVT.RLB"));
}

// One row of the expected library. Since size 0 stands for any size, a row cannot demand that a
// resource be empty.
struct Want {
  const char* type;
  int16_t id;
  size_t size;  // 0: any
  const char* name;
};

// The rows stand in the order of the library, because the test compares them by index; a resource
// added to the demo needs its row at the same place. Sizes written as sums or products show the
// record's structure: DCFG 15 is 66 bytes followed by one stacker entry of 32, and DTBL 1 is 16
// entries of 32.
const Want kResources[] = {
    {"VERS", 1, 0, ""},
    {"CARD", 1, 28, ""},
    {"DRVR", 3, 0, "RB-6 Driver"},
    {"DRVR", 5, 0, "Parallel Port Driver"},
    {"DRVR", 10, 0, "RBX Driver"},
    {"DRVR", 15, 0, "ASPI Driver"},
    {"DRVR", 20, 0, "LMQ Driver"},
    {"DRVR", 50, 0, "Windows NT Driver"},
    {"DCFG", 3, 50, "RB6_QM/3 Configuration Table"},
    {"DCFG", 10, 50, "RBX Configuration Table"},
    {"DCFG", 15, 66 + 32, ""},
    {"DCFG", 20, 256, "LMQ Configuration Table"},
    {"DCFG", 50, 52, ""},
    {"CCIO", 5, 8, ""},
    {"CCIO", 20, 8, ""},
    {"CCIO", 261, 8, ""},
    {"DTBL", 1, 16 * 32, ""},
    {"XTBL", 1, 0, ""},
    {"XTBL", 2, 0, ""},
    {"XTBL", 3, 0, ""},
    {"XSET", 0, 0, ""},
};

// The index is the drive type's number, which the table also stores in each entry, so the order
// matters. A name must fit the 22 bytes that stand before that number.
const char* const kDriveTypes[16] = {
    "PE Streamer",   "Cipher F880",   "Cipher M990",     "Qualstar 1052",
    "Qualstar 1260", "M4 9905",       "M4 9914/QB 64xx", "Anritsu 2620",
    "Kennedy 9600",  "Kennedy 9610",  "Pertec FS2000",   "Start/Stop",
    "HP 88780B",     "Qualstar 34xx", "QB32xx/QB36xx",   "Cipher M995",
};

// Compares the library with kResources as the test parser sees it and as list --tsv prints it,
// then checks that records which repeat each other's values agree.
TEST(RlbDemo, LibraryOpensListsAndHoldsConsistentRecords) {
  TempDir dir;
  ParsedLib lib = Demo("demo");
  ASSERT_TRUE(lib.ok) << lib.problem;
  // The output directory is the one entry expected here, so a temporary file left beside it would
  // fail the test.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"demo"});
  CommandResult verify = Rlb({"verify", "demo/KVT.RLB"});
  EXPECT_EQ(verify.status, 0);
  EXPECT_EQ(verify.out, "demo/KVT.RLB: ok\n");

  // This has to be an ASSERT, since the loop uses the same index for both lists and would run past
  // kResources if the library held more.
  ASSERT_EQ(lib.resources.size(), std::size(kResources));
  std::string tsv;
  for (size_t i = 0; i < lib.resources.size(); ++i) {
    const ParsedRes& got = lib.resources[i];
    const Want& want = kResources[i];
    SCOPED_TRACE(std::string(want.type) + " " + std::to_string(want.id));
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.id, want.id);
    if (want.size != 0) {
      EXPECT_EQ(got.data.size(), want.size);
    }
    EXPECT_EQ(got.name, want.name);
    // The size comes from the parsed resource because a row may leave it open; type, id and name
    // come from the row. CARD 1 gives "CARD", "1", "28", "-" and an empty name, separated by tabs.
    tsv += std::string(want.type) + "\t" + std::to_string(want.id) + "\t" +
           std::to_string(got.data.size()) + "\t-\t" + want.name + "\n";
  }
  CommandResult list = Rlb({"list", "--tsv", "demo/KVT.RLB"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, tsv);

  // Read byte by byte, independently of the tool's record code.
  const Bytes& card = FindRes(lib, "CARD", 1)->data;
  // Slot 0 of CARD holds an interface id and, in the next word, the size of that interface's DRVR
  // resource. The two resources must change together: a driver image of another length needs a new
  // size here.
  EXPECT_EQ(Le16(card, 0), 10);
  EXPECT_EQ(Le16(card, 2), FindRes(lib, "DRVR", 10)->data.size());
  for (const ParsedRes& r : lib.resources) {
    if (r.type != "DRVR") continue;
    SCOPED_TRACE(r.id);
    // The diff tests show that a resource of 30001 bytes is reported as READ_ERROR, so a driver
    // image must stay within 30000.
    ASSERT_LE(r.data.size(), 30000u);
    EXPECT_EQ(Le16(r.data, 0), 0xFDEC);
    EXPECT_EQ(Le16(r.data, 2), 0x90CB);
    EXPECT_EQ(Le16(r.data, 4), 2);
    // The word at 6 is the offset of the descriptor within the image, so the descriptor is found
    // through it and not at a fixed place. In DRVR 10 it is 64, which puts the name at 64 to 71
    // and the interface id at 72.
    const size_t entry = Le16(r.data, 6);
    EXPECT_EQ(Field(r.data, entry, 8), "KVTSTAND");
    EXPECT_EQ(Le16(r.data, entry + 8), r.id);
  }
  const Bytes& table = FindRes(lib, "DTBL", 1)->data;
  for (uint16_t t = 0; t < 16; ++t) {
    // Entry t starts at 32 * t, with its name in the first 22 bytes and its own number in the word
    // after them. For type 6 the entry starts at 192 and the number stands at 214.
    EXPECT_EQ(Field(table, 32 * t, 22), kDriveTypes[t]);
    EXPECT_EQ(Le16(table, 32 * t + 22), t);
  }
  // These two configurations carry a copy of the drive-type entry they select, in bytes 10 to 41.
  // DCFG 10 selects type 4, so its copy must equal bytes 128 to 159 of the table. Changing a table
  // entry without the copies breaks this.
  for (int16_t id : {3, 10}) {
    const Bytes& cfg = FindRes(lib, "DCFG", id)->data;
    const uint16_t type = Le16(cfg, 8);
    // Stops the test before a type of 16 or more would take the iterators below past the end of
    // the 512-byte table.
    ASSERT_LT(type, 16);
    EXPECT_EQ(Bytes(cfg.begin() + 10, cfg.begin() + 42),
              Bytes(table.begin() + 32 * type, table.begin() + 32 * type + 32));
  }
  EXPECT_EQ(Le16(FindRes(lib, "DCFG", 10)->data, 0), 0x340);
  EXPECT_EQ(Field(FindRes(lib, "DCFG", 20)->data, 8, 4), "K260");
  EXPECT_EQ(Le16(FindRes(lib, "CCIO", 5)->data, 0), 0x378);
  const Bytes& aspi = FindRes(lib, "DCFG", 15)->data;
  // The word at 64 counts the stacker entries, which start at 66. The entry has 8 bytes of vendor
  // and then 16 of product, hence the offsets 66 and 74.
  EXPECT_EQ(Le16(aspi, 64), 1);
  EXPECT_EQ(Field(aspi, 66, 8) + "|" + Field(aspi, 74, 16), "EXABYTE|EXB-8505");
}

// Looks for selected lines in the output of show for each record. Neither their order nor further
// lines between them are checked, so show may print more without breaking this test.
TEST(RlbDemo, ShowDecodesEveryKnownRecord) {
  TempDir dir;
  ParsedLib lib = Demo("d");
  // The size of the driver image is not fixed in this test; it is taken from the library and put
  // into the expected lines.
  const std::string rbxSize = std::to_string(FindRes(lib, "DRVR", 10)->data.size());
  struct Case {
    const char* type;
    const char* id;
    std::vector<std::string> lines;
  } cases[] = {
      {"CARD",
       "1",
       {"CARD 1, 28 bytes: the interface selection",
        "  slot 0: interface 10 (RBX card), DRVR size " + rbxSize + "; the selected interface",
        "  slot 6: empty"}},
      {"DRVR",
       "10",
       {"DRVR 10, " + rbxSize + " bytes: driver image", "  magic words: 0xFDEC 0x90CB",
        "  interface version: 2", "  stand-in descriptor at 64: serves interface 10 (RBX card)",
        "  stand-in name at 80: \"RBX Controller Card\""}},
      {"DRVR", "50", {"  stand-in name at 80: \"Windows NT Interface\""}},
      {"DCFG",
       "3",
       {"  I/O address: 0x0000 (automatic)", "  drive type: 14 (QB32xx/QB36xx)",
        "  drive-type entry: name \"QB32xx/QB36xx\", number 14, word 24: 1024, text 26: \"\""}},
      {"DCFG",
       "10",
       {"DCFG 10, 50 bytes: RBX configuration", "  I/O address: 0x0340",
        "  drive type: 4 (Qualstar 1260)",
        "  drive-type entry: name \"Qualstar 1260\", number 4, word 24: 1024, text 26: \"\""}},
      {"DCFG",
       "15",
       {"  primary drive: vendor \"EXABYTE  \", product \"EXB-8505         \", address 0 4 0, "
        "fourth value 0",
        "  copy drive: vendor \"QUALSTAR \", product \"TLS-4000         \", address 0 3 0, "
        "fourth value 0",
        "  stacker entries: 1",
        "  stacker entry 0: vendor \"EXABYTE\", product \"EXB-8505\", reports a stacker 1, "
        "forced 0"}},
      {"DCFG",
       "20",
       {"DCFG 20, 256 bytes: LMQ configuration", "  entry 0: model \"K260\", stacker 1",
        "  entry 7: model \"\", stacker 0 (not used by the editor)"}},
      {"DCFG",
       "50",
       {"  drive address: 0 0 5 0", "  vendor: \"SONY    \"", "  product: \"SDT-9000        \""}},
      {"CCIO", "5", {"  form: 8 bytes", "  printer port base: 0x0378"}},
      {"CCIO", "261", {"  printer port base: 0x0278"}},
      {"DTBL",
       "1",
       {"DTBL 1, 512 bytes: drive-type table",
        "  type 6: name \"M4 9914/QB 64xx\", number 6, word 24: 1024, text 26: \"\"",
        "  type 15: name \"Cipher M995\", number 15, word 24: 1024, text 26: \"\""}},
      {"XSET",
       "0",
       {"XSET 0, 32 bytes: no known record; its bytes:",
        "0000  64 65 6D 6F 20 73 65 74 74 69 6E 67 73 00 00 00  demo settings..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.id);
    CommandResult r = Rlb({"show", "d/KVT.RLB", c.type, c.id});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (const std::string& want : c.lines) {
      // A whole line has to match, indentation included; a line that merely contains the wanted
      // text does not count.
      EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end())
          << "missing: " << want << "\nin:\n"
          << r.out;
    }
  }
}

// Loads the demo's machine file into the simulated machine and checks that ports, cards and drives
// are where the library's records say, so the two outputs cannot drift apart unnoticed.
TEST(RlbDemo, MachineFileDescribesThePcTheRecordsName) {
  TempDir dir;
  ParsedLib lib = Demo("d");
  // The machine is state shared by the tests of this program, so it is reset before use and again
  // at the end. The reset at the start matters because a failed ASSERT leaves the test before the
  // last line.
  ResetMachine();
  ASSERT_EQ(MachineConfigure(FileText("d/machine.ini"), "d/machine.ini"), "");
  // Segment 0x40 is the BIOS data area, whose words at 8 and 10 hold the bases of the first two
  // printer ports. They must be the bases recorded in CCIO 5 and CCIO 261.
  EXPECT_EQ(MachinePeekWord(0x40, 8), 0x378);
  EXPECT_EQ(MachinePeekWord(0x40, 10), 0x278);
  MachineOut(0x342, 0x5A);  // the RBX card's probe, at the base DCFG 10 records
  // The port at base + 2 answers with the complement of the byte written: 0x5A inverted is 0xA5.
  EXPECT_EQ(MachineIn(0x342), 0xA5);
  ASSERT_TRUE(MachineAspiInstalled());
  ASSERT_EQ(MachineAspiDrives().size(), 2u);
  const Bytes& aspi = FindRes(lib, "DCFG", 15)->data;
  // Counts the ASPI drives that match the library's stacker entry. Without the count, a machine
  // file whose drives match nothing would pass, as the check inside the loop would not run.
  int inStackerTable = 0;
  for (const MachineDrive& d : MachineAspiDrives()) {
    if (d.vendor == Field(aspi, 66, 8) && d.product == Field(aspi, 74, 16)) {
      ++inStackerTable;
      EXPECT_TRUE(d.stacker);
    }
  }
  EXPECT_EQ(inStackerTable, 1);
  ASSERT_TRUE(MachineNtRunning());
  ASSERT_EQ(MachineNtDrives().size(), 2u);
  // Adding the two flags requires that exactly one drive be in use, without saying which; the
  // driver test below depends on it being the second.
  EXPECT_EQ(MachineNtDrives()[0].inUse + MachineNtDrives()[1].inUse, 1);
  ResetMachine();
}

// Reads the settings file into a map and compares it as a whole, so an absent key, an extra one
// and a changed default all fail. Values are compared as written, with no trimming of spaces.
TEST(RlbDemo, SettingsFileHoldsEveryKeyWithItsDefault) {
  TempDir dir;
  Demo("d");
  const std::map<std::string, std::string> expected = {
      {"ABOUTDELAY", "4000"},
      {"ALWAYSUSEMONO", "0"},
      {"SHOWHEADSUP", "1"},
      {"ICRCDEFAULT", "0"},
      {"PROMPTFORICRC", "1"},
      {"NETWORKBACKUP", "QSV.EXE"},
      {"FORMFORECOLOR", "0,7"},
      {"FORMBACKCOLOR", "3,0"},
      {"MSGFORECOLOR", "0,0"},
      {"MSGBACKCOLOR", "7,7"},
      {"MSGTITLEFORECOLOR", "14,0"},
      {"MSGTITLEBACKCOLOR", "5,7"},
      {"HELPFORECOLOR", "15,0"},
      {"HELPBACKCOLOR", "7,7"},
      {"CONTROLFORECOLOR", "0,15"},
      {"HILITEONE", "14,15"},
      {"HILITETWO", "15,1"},
      {"ACCESSKEYFORECOLOR", "14,15"},
      {"ACTIVEBORDERBACKCOLOR", "3,0"},
      {"ACTIVEBORDERFORECOLOR", "8,7"},
      {"ACTIVEWINDOWSHADOW", "1,0"},
      {"COMBUTTONFORECOLOR", "0,7"},
      {"DESKTOPBACKCOLOR", "8,0"},
      {"DESKTOPFORECOLOR", "0,7"},
      {"DESKTOPPATTERN", "32,32"},
      {"DISABLEDITEMFORECOLOR", "8,7"},
      {"MENUBACKCOLOR", "3,7"},
      {"MENUFORECOLOR", "15,0"},
      {"MENUSELECTEDBACKCOLOR", "1,0"},
      {"MENUSELECTEDFORECOLOR", "15,7"},
      {"SCROLLBARBACKCOLOR", "3,0"},
      {"SCROLLBARFORECOLOR", "0,7"},
      {"THREED", "1,0"},
      {"TITLEBARBACKCOLOR", "5,7"},
      {"TITLEBARFORECOLOR", "14,0"},
  };
  std::istringstream in(FileText("d/TESSEL.INI"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "[tessel]");  // the whole first line, nothing around it
  std::map<std::string, std::string> got;
  while (std::getline(in, line)) {
    // getline removes the line feed but not a carriage return, which would otherwise end up at the
    // end of the value.
    ASSERT_EQ(line.find('\r'), std::string::npos);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    ASSERT_NE(eq, std::string::npos) << line;
    // emplace keeps the first value and returns false for a key already present. The final
    // comparison alone would not notice such a repeated key.
    EXPECT_TRUE(got.emplace(line.substr(0, eq), line.substr(eq + 1)).second) << line;
  }
  EXPECT_EQ(got, expected);
}

// Goes from the demo's files through the driver access to the drivers themselves: it selects each
// interface in the list, then enumerates drives through the Windows NT and ASPI drivers. The steps
// depend on the driver selected before them, so their order matters.
TEST(RlbDemo, StandInDriversAnswerOnTheDemoMachine) {
  TempDir dir;
  // The driver calls below are given no library path, which is why the demo is written into the
  // working directory itself.
  Demo(".");
  ResetMachine();
  ASSERT_EQ(MachineConfigure(FileText("machine.ini"), "machine.ini"), "");
  ResetDriverAccess();
  auto name = [] {
    // The request returns a far pointer, with the segment in the upper 16 bits and the offset in
    // the lower. The cast to unsigned keeps a segment of 0x8000 or more from being sign-extended
    // by the shift. The text is then read from the machine's memory, up to a NUL or 22 bytes.
    const uint32_t far = static_cast<uint32_t>(DriverCall(kReqName, 0, 0));
    std::string s;
    for (uint16_t i = 0; i < 22; ++i) {
      char c = static_cast<char>(MachinePeek(far >> 16, static_cast<uint16_t>((far & 0xFFFF) + i)));
      if (c == 0) break;
      s.push_back(c);
    }
    return s;
  };
  // The drive requests get this far pointer and leave their record there; recordText reads the
  // same place by segment and offset. The next request may overwrite it, so the text is checked
  // after each call.
  const uint32_t record = DataFarPointer(kCallerDataOffset);
  auto recordText = [](uint16_t at) {
    std::string s;
    for (uint16_t i = 0; i < 8; ++i) {
      char c = static_cast<char>(
          MachinePeek(kProgramDataSegment, static_cast<uint16_t>(kCallerDataOffset + at + i)));
      if (c == 0) break;
      s.push_back(c);
    }
    return s;
  };

  // The first request loads slot 0 of CARD 1: the RBX driver, with DCFG 10 in the buffer.
  EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), 10);
  EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), 10);
  EXPECT_EQ(name(), "RBX Controller Card");
  EXPECT_EQ(MachinePeekWord(kProgramDataSegment, kConfigBufferOffset), 0x340);

  // The selector is not always the interface id: selector 1 answers with id 5, like selector 5.
  // Both give the same name, and the port base alone, 0x278 against 0x378, tells that the other
  // printer port's record was used.
  struct Case {
    uint8_t selector;
    int32_t id;
    const char* name;
    uint16_t ccioBase;  // the image's copy of its CCIO record, 0 when there is none
  } cases[] = {
      {3, 3, "RB-6 Controller Card", 0},  {5, 5, "Parallel Port", 0x378},
      {1, 5, "Parallel Port", 0x278},     {20, 20, "LMQ Interface", 0},
      {15, 15, "ASPI SCSI Interface", 0}, {50, 50, "Windows NT Interface", 0},
  };
  // The last case has to remain Windows NT, because its driver is still selected when the drive
  // requests after the loop are made.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.selector));
    EXPECT_EQ(DriverCall(kReqSelect, c.selector, 0), c.id);
    EXPECT_EQ(name(), c.name);
    EXPECT_EQ(MachinePeekWord(kDriverAreaSegment, 52), c.ccioBase);
  }

  // Windows NT: a usable drive, then the one in use.
  EXPECT_EQ(DriverCall(kReqFirstDrive, record, 0), kNtDriveUsable);
  EXPECT_EQ(recordText(8), "SONY");
  EXPECT_EQ(DriverCall(kReqNextDrive, record, 0), kNtDriveInUse);
  EXPECT_EQ(recordText(8), "HP");
  EXPECT_EQ(DriverCall(kReqNextDrive, record, 0), 0);

  // ASPI: both drives in scan order; the recorded primary drive reports a stacker.
  EXPECT_EQ(DriverCall(kReqSelect, 15, 0), 15);
  EXPECT_EQ(DriverCall(kReqFirstDrive, record, 0), 1);
  EXPECT_EQ(recordText(0), "QUALSTAR");
  EXPECT_EQ(DriverCall(kReqNextDrive, record, 0), 1);
  EXPECT_EQ(recordText(0), "EXABYTE");
  EXPECT_EQ(DriverCall(kReqNextDrive, record, 0), 0);
  EXPECT_EQ(DriverCall(kReqStackerQuery, 0, 0), 1);

  ResetDriverAccess();
  ResetMachine();
}

// Each case puts something in the way of the demo, runs it, and requires exit status 1, nothing on
// standard output, the message, and a directory that looks as it did before.
TEST(RlbDemo, RefusesToOverwriteAndLeavesNothingOnFailure) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // made before, "name" or "name/" for a directory
    std::string dir;                 // the argument
    std::string message;
    int openFiles = 0;  // the most files the program may have open, 0 for the host's limit
  } cases[] = {
      {"a library", {"d/", "d/KVT.RLB"}, "d", "d/KVT.RLB: FILE_EXHISTS (-12)"},
      {"a machine file", {"d/", "d/machine.ini"}, "d", "d/machine.ini: already exists"},
      {"a settings file", {"d/", "d/TESSEL.INI"}, "d", "d/TESSEL.INI: already exists"},
      {"a leftover", {"d/", "d/kvt_rlb-demo.TESSEL.INI"}, "d", "is in the way"},
      {"a file for the directory", {"d"}, "d", "d: is not a directory"},
      {"a file above it", {"f"}, "f/d", "f/d: cannot be created"},
      // The save of the library cannot make its temporary file (no more files may be open):
      // the text files already written must go again.
      {"a failing save", {"d/"}, "d", "kvt_rlb-demo.KVT.RLB: NO_RES_FILE", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, so the files of one cannot get in the way of the next.
    TempDir dir;
    for (const std::string& f : c.files) {
      // The list is worked through in order, so a directory must come before the files inside it.
      if (f.back() == '/') {
        ASSERT_EQ(RunCommand("mkdir " + ShellQuote(f)).status, 0);
      } else {
        // The content includes the file's own name, so the check at the end notices both an
        // overwritten file and one exchanged for another.
        WriteFileBytes(f, Text("keep " + f));
      }
    }
    // The listing is sorted because find promises no order. It shows names and not contents, which
    // is why the kept files are read again at the end.
    const std::string before = RunCommand("find . | sort").out;
    CommandResult r = c.openFiles == 0
                          ? Rlb({"demo", c.dir})
                          : RunCommand("ulimit -n " + std::to_string(c.openFiles) + "; " +
                                       ShellQuote(BuildPath("tools/kvt_rlb/kvt_rlb")) + " demo " +
                                       ShellQuote(c.dir));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(RunCommand("find . | sort").out, before);
    for (const std::string& f : c.files) {
      if (f.back() != '/') {
        EXPECT_EQ(FileText(f), "keep " + f);
      }
    }
  }
}

// The bytes of a resource as extract gives them.
Bytes Extract(const std::string& path, const std::string& type, int16_t id) {
  CommandResult r = Rlb({"extract", path, type, std::to_string(id)});
  EXPECT_EQ(r.status, 0) << r.err;
  return Text(r.out);
}

// Puts data into the library through the tool, by way of a file named data that each call
// overwrites. A failing ASSERT leaves this function but not the test that called it.
void Replace(const std::string& path, const std::string& type, int16_t id, const Bytes& data) {
  WriteFileBytes("data", data);
  CommandResult r = Rlb({"replace", path, type, std::to_string(id), "data"});
  ASSERT_EQ(r.status, 0) << r.err;
}

// Changes resources of both kinds in the old library, those the updater carries and those it must
// leave alone, then compares each resource of the updated library with the side it should have
// come from.
TEST(RlbDemo, UpdaterCarriesTheSettingsIntoASecondDemo) {
  TempDir dir;
  ParsedLib first = Demo("one");
  // Parsed before the update, this is the reference for what must stay as it was in the new
  // library.
  ParsedLib second = Demo("two");
  ASSERT_TRUE(first.ok && second.ok);
  // The user's changes in the old library; CCIO 5 and the drive table are not carried.
  Bytes card = FindRes(first, "CARD", 1)->data;
  SetLe16(card, 0, 15);
  // The size beside the interface id has to follow it, as it did for interface 10, so that the
  // changed CARD still describes a driver in the library.
  SetLe16(card, 2, static_cast<uint16_t>(FindRes(first, "DRVR", 15)->data.size()));
  Replace("one/KVT.RLB", "CARD", 1, card);
  Bytes rbx = FindRes(first, "DCFG", 10)->data;
  SetLe16(rbx, 0, 0x300);
  Replace("one/KVT.RLB", "DCFG", 10, rbx);
  Replace("one/KVT.RLB", "CCIO", 20, Bytes{0x3C, 0x03, 1, 2, 3, 4, 5, 6});
  // This change and the one to DTBL below must not arrive. Without them both libraries would hold
  // equal data there, and a resource carried by mistake would go unnoticed.
  Replace("one/KVT.RLB", "CCIO", 5, Bytes{0xBC, 0x03, 0, 0, 0, 0, 0, 0});
  Replace("one/KVT.RLB", "XTBL", 2, Text("changed table"));
  Replace("one/KVT.RLB", "XSET", 0, Text("changed settings"));
  Replace("one/KVT.RLB", "DTBL", 1, Bytes(512, 0x77));
  // Taken after the last change, these bytes serve twice: to show that the update leaves the old
  // library untouched, and as the source of the expected carried data.
  const Bytes oldFile = ReadFileBytes("one/KVT.RLB");

  const std::string updt = ShellQuote(BuildPath("src/updater/kvt_updt"));
  CommandResult r = RunCommand(updt + " -u one/KVT.RLB two/KVT.RLB");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFileBytes("one/KVT.RLB"), oldFile);

  ParsedLib updated = ParseSavedLibrary(ReadFileBytes("two/KVT.RLB"));
  ASSERT_TRUE(updated.ok) << updated.problem;
  EXPECT_EQ(Rlb({"verify", "two/KVT.RLB"}).status, 0);
  ParsedLib old = ParseSavedLibrary(oldFile);
  ASSERT_EQ(updated.resources.size(), second.resources.size());
  for (size_t i = 0; i < updated.resources.size(); ++i) {
    const ParsedRes& got = updated.resources[i];
    SCOPED_TRACE(got.type + " " + std::to_string(got.id));
    EXPECT_EQ(got.type, second.resources[i].type);
    EXPECT_EQ(got.id, second.resources[i].id);
    // The name is expected from the second library even where the data is carried.
    EXPECT_EQ(got.name, second.resources[i].name);
    const bool carried = got.type == "CARD" || got.type == "DCFG" || got.type == "XTBL" ||
                         got.type == "XSET" || (got.type == "CCIO" && got.id != 5);
    // Carried data comes from the old library with its own length: XTBL 2 becomes the 13 bytes of
    // "changed table", whatever size it had in the second library.
    const Bytes& want = carried ? FindRes(old, got.type, got.id)->data : second.resources[i].data;
    EXPECT_EQ(got.data, want);
  }
  EXPECT_EQ(Extract("two/KVT.RLB", "CARD", 1), card);

  // Verbose: every resource the update looks for is there, except the old-library table.
  r = RunCommand(updt + " -v -u one/KVT.RLB two/KVT.RLB");
  EXPECT_EQ(r.status, 0);
  std::istringstream in(r.out);
  int loads = 0;
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 can match only at the start of the line, so it serves as a prefix
    // test. It also ensures that the line is long enough for the substr below.
    if (line.rfind("Loading resource ", 0) != 0) continue;
    ++loads;
    // Counted as a lookup, but its result is not checked, since the demo library has no STAK
    // resource.
    if (line.rfind("Loading resource STAK:1 ", 0) == 0) continue;
    EXPECT_EQ(line.substr(line.size() - 4), "--OK") << line;
  }
  // Without a lower bound the loop would also pass if the updater printed no such lines at all.
  EXPECT_GE(loads, 12);
}

}  // namespace
