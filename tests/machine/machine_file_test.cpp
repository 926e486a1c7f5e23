// The machine file: what it describes and how bad files are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/services.h"
#include "support/reset.h"
#include "support/tempdir.h"

namespace {

// Feeds descriptions of a simulated PC to its parser and checks the outcome twice: by the text
// returned, empty on success and otherwise the file's name and a reason, usually with a line
// number, and by the state of the machine afterwards. The description arrives as a string, from a
// path, or from a path named in the environment, and the queries and port reads then show what was
// built. The machine is shared by the whole process, so each test starts and ends with a reset,
// and a later configuration replaces an earlier one.
class MachineFile : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
};

// The full example of the documented format.
const char* kFullExample = R"(
[machine]
display = color          # color | mono: the BIOS equipment word's initial video mode
micro_channel = no       # yes | no
windows = no             # yes | no: the multiplex interrupt reports Windows
mouse = yes              # yes | no: a mouse driver is installed
clock = real             # real | fast
lpt1 = 0x378             # the BIOS printer-port table, LPT1 to LPT4; 0 = no entry
lpt2 = 0
lpt3 = 0
lpt4 = 0
dead_ports =             # printer-port bases in the table that do not echo what is written

[rbx]                    # an RBX card at base 0x340 (the section alone is enough)
[rb6]                    # an RB-6 card at base 0x360

[lmq]                    # an LMQ adapter
base = 0x150             # 0x140, 0x150, 0x160, 0x170 or 0x180
id = 0x6127              # the word read at base + 5
rom = 1                  # 0 to 3: bits 7-6 of the byte at base + 10 (ROM at 0xC800, 0xCA00, 0xCE00, 0xDE00)
rom_text = genuine       # genuine: the ROM holds the maker's identification text; otherwise this text

[aspi]                   # the ASPI manager is installed (the device SCSIMGR$ opens)
drive = VENDOR | PRODUCT | 0 3 0 1 | stacker     # ASPI drives in scan order: host adapter, target, LUN, fourth byte; optional flags

[nt]                     # Windows NT with its tape interface is running
drive = VENDOR | PRODUCT | 0 0 4 0 | in-use      # address numbers a b c d (0 to 9); flags: in-use, stacker
)";

TEST_F(MachineFile, DefaultMachineHasNothingAttached) {
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(MachinePrinterPortBase(n), 0) << n;
  EXPECT_FALSE(MachineMonochrome());
  EXPECT_FALSE(MachineMicroChannel());
  EXPECT_FALSE(MachineWindowsRunning());
  EXPECT_FALSE(MachineAspiInstalled());
  EXPECT_FALSE(MachineNtRunning());
  EXPECT_FALSE(MachineFastClock());
  int16_t col = 0, row = 0;
  // The mouse is the exception to an empty machine: its driver is present unless a file says
  // "mouse = no".
  EXPECT_TRUE(MachineMousePosition(&col, &row));
  // A port that nothing answers reads 0xFF. The list takes ports of each optional card and of the
  // usual printer ports, such as 0x155, which is the LMQ base 0x150 plus 5.
  for (uint16_t port : {0x340, 0x342, 0x362, 0x378, 0x155, 0x3BC}) EXPECT_EQ(MachineIn(port), 0xFF);
  uint16_t handle = 0;
  // 2 is the DOS error for a file not found: without the ASPI manager its device name does not
  // open.
  EXPECT_EQ(MachineDosOpen("SCSIMGR$", 0, &handle), 2);
}

TEST_F(MachineFile, FullExampleIsAccepted) {
  // The text begins with a newline, has comments after values and section names, and leaves
  // dead_ports empty, so acceptance covers all of these as well as the keys.
  ASSERT_EQ(MachineConfigure(kFullExample, "pc.machine"), "");
  EXPECT_EQ(MachinePrinterPortBase(1), 0x378);
  EXPECT_TRUE(MachineAspiInstalled());
  // The size is asserted, not just expected, because the next line indexes the list.
  ASSERT_EQ(MachineAspiDrives().size(), 1u);
  const MachineDrive& a = MachineAspiDrives()[0];
  EXPECT_EQ(a.vendor, "VENDOR");
  EXPECT_EQ(a.product, "PRODUCT");
  // The four numbers keep the order of the file: "0 3 0 1" gives target 3 at index 1 and the
  // fourth byte 1 at index 3.
  EXPECT_EQ(a.address[0], 0);
  EXPECT_EQ(a.address[1], 3);
  EXPECT_EQ(a.address[2], 0);
  EXPECT_EQ(a.address[3], 1);
  EXPECT_TRUE(a.stacker);
  EXPECT_FALSE(a.inUse);
  ASSERT_TRUE(MachineNtRunning());
  ASSERT_EQ(MachineNtDrives().size(), 1u);
  EXPECT_EQ(MachineNtDrives()[0].address[2], 4);
  EXPECT_TRUE(MachineNtDrives()[0].inUse);
  EXPECT_FALSE(MachineNtDrives()[0].stacker);
}

TEST_F(MachineFile, SettingsOfTheMachineSection) {
  // The lines end in CR LF, so a carriage return left on a value would make "mono" or "yes" fail.
  // The number for lpt4 is decimal: 956 is 0x3BC.
  ASSERT_EQ(
      MachineConfigure("[machine]\r\ndisplay = mono\r\nmicro_channel = yes\r\nwindows = yes\r\n"
                       "mouse = no\r\nclock = fast\r\nlpt2 = 0x278\r\nlpt4 = 956\r\n",
                       "m"),
      "");
  EXPECT_TRUE(MachineMonochrome());
  EXPECT_TRUE(MachineMicroChannel());
  EXPECT_TRUE(MachineWindowsRunning());
  EXPECT_TRUE(MachineFastClock());
  EXPECT_EQ(MachinePrinterPortBase(1), 0);
  EXPECT_EQ(MachinePrinterPortBase(2), 0x278);
  EXPECT_EQ(MachinePrinterPortBase(4), 0x3BC);
  // Printer ports count from 1 to 4. A number outside that range gives 0, the same answer as a
  // port with no entry.
  EXPECT_EQ(MachinePrinterPortBase(0), 0);
  EXPECT_EQ(MachinePrinterPortBase(5), 0);
  // Two printers in the equipment word's bits 14-15.
  EXPECT_EQ(MachinePeekWord(0x40, 0x10) >> 14, 2);
  // Both start at 7 so that the zeros below prove the failing call writes its outputs instead of
  // leaving them alone.
  int16_t col = 7, row = 7;
  EXPECT_FALSE(MachineMousePosition(&col, &row));
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 0);
}

TEST_F(MachineFile, BadFilesAreRefusedWithFileLineAndReason) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"display = mono\n", "bad.m:1: key \"display\" comes before any [section]"},
      {"[machine]\n\n# note\ndisplay = grey\n",
       "bad.m:4: display must be color or mono, not \"grey\""},
      {"[machine]\nmouse = maybe\n", "bad.m:2: mouse must be yes or no, not \"maybe\""},
      {"[machine]\nclock = slow\n", "bad.m:2: clock must be real or fast, not \"slow\""},
      {"[machine]\nlpt1 = 0x10000\n",
       "bad.m:2: lpt1 needs a port base from 0 to 0xffff, not \"0x10000\""},
      {"[machine]\nlpt5 = 0x378\n", "bad.m:2: unknown key \"lpt5\" in [machine]"},
      {"[machine]\nlpt1 = 0x378\nlpt1 = 0x278\n", "bad.m:3: key \"lpt1\" given twice in [machine]"},
      {"[machine]\nlpt1 = 0x378\ndead_ports = 0x3bc\n",
       "bad.m:3: dead port 0x3bc is not in the printer-port table"},
      {"[machine]\ndead_ports = 0x378 x\n",
       "bad.m:2: dead_ports needs printer-port bases, not \"x\""},
      {"[machine]\nnonsense\n", "bad.m:2: expected \"key = value\" or a [section]"},
      {"[printer]\n",
       "bad.m:1: unknown section [printer] (machine, rbx, rb6, lmq, aspi, nt or host)"},
      {"[rbx\n", "bad.m:1: a section name needs its closing \"]\""},
      {"[rbx] x\n", "bad.m:1: text after the section name"},
      {"[rbx]\n[rbx]\n", "bad.m:2: section [rbx] appears twice"},
      {"[rbx]\nbase = 0x300\n", "bad.m:2: [rbx] takes no keys"},
      {"[lmq]\nbase = 0x190\n",
       "bad.m:2: base must be 0x140, 0x150, 0x160, 0x170 or 0x180, not \"0x190\""},
      {"[lmq]\nrom = 4\n", "bad.m:2: rom must be 0, 1, 2 or 3, not \"4\""},
      {"[lmq]\nid = -1\n", "bad.m:2: id needs a number from 0 to 0xffff, not \"-1\""},
      {"[aspi]\ndrive = A | B\n",
       "bad.m:2: drive needs VENDOR | PRODUCT | four numbers, then optional flags"},
      {"[aspi]\ndrive = VENDORXYZ | B | 0 0 0 0\n",
       "bad.m:2: the drive's vendor needs 1 to 8 printable characters"},
      {"[aspi]\ndrive = V | 12345678901234567 | 0 0 0 0\n",
       "bad.m:2: the drive's product needs 1 to 16 printable characters"},
      {"[aspi]\ndrive = V | P | 0 0 0\n",
       "bad.m:2: the drive's address needs four numbers, not \"0 0 0\""},
      {"[aspi]\ndrive = V | P | 0 0 0 256\n",
       "bad.m:2: the drive's address numbers must be 0 to 255, not \"256\""},
      {"[nt]\ndrive = V | P | 0 0 10 0\n",
       "bad.m:2: the drive's address numbers must be 0 to 9, not \"10\""},
      {"[aspi]\ndrive = V | P | 0 0 0 0 | in-use\n",
       "bad.m:2: unknown drive flag \"in-use\" in [aspi] (stacker)"},
      {"[nt]\nslot = 1\n", "bad.m:2: unknown key \"slot\" in [nt]"},
      {"[machine]\nlpt2 = 0x342\n[rbx]\n",
       "bad.m:2: lpt2 = 0x342 overlaps the ports of the RBX card (0x340-0x34f)"},
      {"[lmq]\nbase = 0x170\n[machine]\nlpt1 = 0x16e\n",
       "bad.m:4: lpt1 = 0x16e overlaps the ports of the LMQ adapter (0x170-0x17f)"},
      // A double quote left open is refused with its line, even where a "#" follows it.
      {"[lmq]\n\nrom_text = \"Open text\n", "bad.m:3: a double quote is not closed"},
      {"[lmq]\nrom_text = \"a\" \"b # c\n", "bad.m:2: a double quote is not closed"},
      // Bytes that are not printable are shown escaped, never raw.
      {"[machine]\ndisplay = gr\x01"
       "ey\n",
       "bad.m:2: display must be color or mono, not \"gr\\x01ey\""},
      {"[machine]\nclock = \x1b[31mred\x7f\n",
       "bad.m:2: clock must be real or fast, not \"\\x1b[31mred\\x7f\""},
      {"[m\xc3\xa4"
       "chine]\n",
       "bad.m:1: unknown section [m\\xc3\\xa4chine] (machine, rbx, rb6, lmq, aspi, nt or host)"},
      // The byte-order mark counts only before the first line.
      {"[rbx]\n\xEF\xBB\xBF[rb6]\n", "bad.m:2: expected \"key = value\" or a [section]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MachineConfigure(c.text, "bad.m"), c.message) << c.text;
    // A refused file leaves the default PC.
    EXPECT_FALSE(MachineAspiInstalled()) << c.text;
    // An RBX card would answer 0x00 here, so 0xFF shows that even a valid [rbx] line ahead of the
    // error left no card behind.
    EXPECT_EQ(MachineIn(0x342), 0xFF) << c.text;
  }
}

TEST_F(MachineFile, GoodVariants) {
  struct Case {
    const char* text;
  };
  // The order of keys is free: dead_ports may name ports whose lpt lines come later. Unlike other
  // keys, drive may be repeated, one line per drive. A "#" inside double quotes is text, while a
  // quote inside a comment opens nothing.
  const Case cases[] = {
      {""},
      {"# only a comment\n\n   \n"},
      {"[machine]\ndead_ports = 0x378, 0x278\nlpt1 = 0x378\nlpt2=0x278\n"},
      {"[lmq]\nrom_text = \"Not # a comment\"\n"},
      {"[nt]\ndrive = V | P | 0 0 0 0 | in-use, stacker\ndrive = W | Q | 9 9 9 9\n"},
      {"[aspi]\n"},
      {"[lmq]\nrom_text = \"a\" \"b\" # c\n"},
      {"[machine]\nclock = fast # \"an open quote in a comment\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(MachineConfigure(c.text, "good.m"), "") << c.text;
}

// A byte-order mark an editor wrote before the first line is accepted.
TEST_F(MachineFile, ByteOrderMarkOnTheFirstLine) {
  EXPECT_EQ(MachineConfigure("\xEF\xBB\xBF[aspi]\ndrive = V | P | 0 1 0 0\n", "bom.m"), "");
  EXPECT_TRUE(MachineAspiInstalled());
  // A file holding nothing but the mark counts as an empty file, which is valid.
  EXPECT_EQ(MachineConfigure("\xEF\xBB\xBF", "bom.m"), "");
  EXPECT_EQ(MachineConfigure("\xEF\xBB\xBF\nlpt1 = 0x378\n", "bom.m"),
            "bom.m:2: key \"lpt1\" comes before any [section]");
}

// The file name in a message is shown escaped too.
TEST_F(MachineFile, FileNamesInMessagesAreEscaped) {
  // The name holds an escape and a bell character, which would act on a terminal if printed raw.
  EXPECT_EQ(MachineConfigure("[x]\n", "pc\x1b]0;t\x07.m"),
            "pc\\x1b]0;t\\x07.m:1: unknown section [x] (machine, rbx, rb6, lmq, aspi, nt or host)");
  // A raw newline in the name would split the message in two. No line number is given, since
  // nothing was read.
  EXPECT_EQ(MachineLoadFile("/no/such\n.m"), "/no/such\\x0a.m: cannot open the machine file");
}

// What names no regular file, and a file larger than 1 MiB, is refused before it is read;
// a file of exactly 1 MiB is read whole.
TEST_F(MachineFile, WhatIsNoRegularFileOrLargerThan1MiBIsRefusedWithItsName) {
  // The cases use bare file names, so the temporary directory has to be the current one for as
  // long as this object lives.
  TempDir dir;
  const std::string line = "# a comment line that fills the file\n";
  // The only section stands at the very end, so ASPI is installed only if the file was read to its
  // last line.
  const std::string last = "[aspi]\n";
  std::string exact;
  while (exact.size() + line.size() + last.size() < kMaxMachineFileSize) exact += line;
  // Pads with one comment line to the exact size. The strict "<" above leaves room for at least
  // the newline and the last line, so the subtraction cannot wrap. With 37-byte lines and 1048576
  // bytes in all, the loop stops at 1048543 and 25 "#" are added.
  exact += std::string(kMaxMachineFileSize - exact.size() - last.size() - 1, '#') + "\n" + last;
  ASSERT_EQ(exact.size(), kMaxMachineFileSize);
  WriteFileBytes("exact.m", Bytes(exact.begin(), exact.end()));
  // One more "#" at the front keeps the first line a comment, so the size is the sole reason to
  // refuse this file.
  const std::string over = "#" + exact;
  WriteFileBytes("over.m", Bytes(over.begin(), over.end()));
  struct Case {
    const char* path;
    std::string expected;
    bool aspi;
  };
  // The accepted file comes first: the refusals after it must also remove the ASPI manager it
  // installed.
  const Case cases[] = {
      {"exact.m", "", true},
      {"over.m", "over.m: the machine file is larger than 1 MiB", false},
      {"/dev/null", "/dev/null: the machine file is a character device, not a regular file", false},
      {".", ".: the machine file is a directory, not a regular file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(MachineLoadFile(c.path), c.expected);
    EXPECT_EQ(MachineAspiInstalled(), c.aspi);
  }
}

TEST_F(MachineFile, StartFromEnvironment) {
  TempDir dir;
  WriteFileBytes(dir / "bad.m", Bytes{'[', 'x', ']', '\n'});
  WriteFileBytes(dir / "good.m", Bytes{'[', 'a', 's', 'p', 'i', ']', '\n'});
  struct Case {
    const char* machine;  // null: unset
    std::string expected;
    bool aspi;
  };
  // An empty variable counts as unset and gives the default PC. A good file precedes the bad ones,
  // so their false shows that a failed start does not keep the earlier machine.
  const Case cases[] = {
      {nullptr, "", false},
      {"", "", false},
      {"good.m", "", true},
      {"bad.m", "bad.m:1: unknown section [x] (machine, rbx, rb6, lmq, aspi, nt or host)", false},
      {"missing.m", "missing.m: cannot open the machine file", false},
      {".", ".: the machine file is a directory, not a regular file", false},
  };
  for (const Case& c : cases) {
    // setenv needs a real string, so the null case removes the variable instead.
    if (c.machine == nullptr) {
      unsetenv("KVT_MACHINE");
    } else {
      setenv("KVT_MACHINE", c.machine, 1);
    }
    // A trace setting inherited from the caller's environment would otherwise take part in these
    // starts.
    unsetenv("KVT_MACHINE_TRACE");
    EXPECT_EQ(MachineStartFromEnvironment(), c.expected);
    EXPECT_EQ(MachineAspiInstalled(), c.aspi);
  }
  unsetenv("KVT_MACHINE");
  setenv("KVT_MACHINE_TRACE", (dir.path() + "/no/such/dir/trace").c_str(), 1);
  // Only part of the message is compared, because the path in the temporary directory differs from
  // run to run.
  EXPECT_NE(MachineStartFromEnvironment().find("cannot open the machine trace file"),
            std::string::npos);
  // setenv copies the value, so the temporary path string may go away after this statement.
  setenv("KVT_MACHINE_TRACE", (dir / "trace").c_str(), 1);
  EXPECT_EQ(MachineStartFromEnvironment(), "");
  // Neither port has a device on this default PC, yet both writes are traced.
  MachineOut(0x42, 5);
  MachineOut(0x3BC, 0xAA);
  // The reset has to come before the file is read: the check relies on the trace being fully
  // written once it returns.
  ResetMachine();
  unsetenv("KVT_MACHINE_TRACE");
  Bytes trace = ReadFileBytes(dir / "trace");
  // Ports are padded to three hex digits and values to two, in lower case: port 0x42 with value 5
  // becomes "out 0x042 0x05".
  EXPECT_EQ(std::string(trace.begin(), trace.end()), "out 0x042 0x05\nout 0x3bc 0xaa\n");
}

}  // namespace
