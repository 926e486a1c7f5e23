// The host machine: drives and printer ports read from a made-up running system.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/services.h"
#include "support/child.h"
#include "support/hosttree.h"
#include "support/reset.h"

namespace {

// Checks how a machine configured with a [host] section takes its tape drives and printer ports
// from the system it runs on. A test usually lays out a made-up sys, proc or dev tree in HostTree,
// has Use() configure the machine from it, then reads the result back through the Machine calls.
// Configuring takes a snapshot, so the tree has to be complete before Use(); later changes show
// only after another Use() or a rescan. Drives() reduces the drive lists to Drive values, which
// compare and print as a whole. The configured machine is shared by the whole process, so the
// fixture resets it around the tests.
struct Drive {
  std::string vendor;
  std::string product;
  // The order depends on the list it came from. An ASPI drive gives host, target, LUN, channel, so
  // 2:1:10:0 becomes {2, 10, 0, 1}; an NT drive keeps the kernel's order of host, channel, target,
  // LUN, so 1:0:2:0 stays {1, 0, 2, 0}.
  std::vector<int> address;
  // True when a changer answers at another LUN of the same host, channel and target.
  bool stacker = false;
  bool inUse = false;
  // Compares member by member, so an expected value that leaves out the two flags also asserts
  // that both are false.
  bool operator==(const Drive&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show drives when a comparison
// fails; without it the message would hold raw bytes.
std::ostream& operator<<(std::ostream& os, const Drive& d) {
  os << d.vendor << "|" << d.product << "|";
  for (int n : d.address) os << n << " ";
  return os << (d.stacker ? "stacker " : "") << (d.inUse ? "in-use" : "");
}

// Keeps the order of the source list, because the tests check order as well as content.
std::vector<Drive> Drives(const std::vector<MachineDrive>& drives) {
  std::vector<Drive> out;
  for (const MachineDrive& m : drives)
    out.push_back({m.vendor,
                   m.product,
                   {m.address[0], m.address[1], m.address[2], m.address[3]},
                   m.stacker,
                   m.inUse});
  return out;
}

// The reset before a test drops what earlier tests in the process configured, and the one after it
// keeps this machine from reaching later ones.
class Host : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  // The machine of "[host]" and more lines, on the tree.
  std::string Use(const std::string& text = "[host]\n") {
    // The scope lasts only for this one call. A test that makes the host be read again afterwards
    // has to open a scope of its own.
    HostRootScope scope(tree.root());
    // The name given here is what error messages start with, as in "test.m:2: ...".
    return MachineConfigure(text, "test.m");
  }
  // Ports are numbered from 1, and a base of 0 means there is no such port.
  std::vector<uint16_t> Ports() {
    std::vector<uint16_t> ports;
    for (int i = 1; i <= 4; ++i) ports.push_back(MachinePrinterPortBase(i));
    return ports;
  }
  // GoogleTest builds a new fixture object for each test, so no test sees the devices of another.
  HostTree tree;
};

// Addresses sort as numbers: host 10 comes after host 2, where a text sort would put it first. The
// disk and the lone changer are no tape drives and do not appear.
TEST_F(Host, AspiDrivesComeInAddressOrderWithTheChangerBesideThem) {
  // The second argument is the SCSI device type: 0 is a disk, 1 a tape drive, 8 a medium changer.
  tree.AddScsiDevice("0:0:0:0", 0, "ATA", "SAMSUNG SSD");
  tree.AddScsiDevice("2:0:10:0", 1, "EXABYTE", "EXB-8505");
  // Shares host 2, channel 0 and target 10 with the EXB-8505 and differs only in LUN, so it sets
  // that drive's stacker flag instead of being listed.
  tree.AddScsiDevice("2:0:10:1", 8, "EXABYTE", "EXB-210");
  tree.AddScsiDevice("0:0:9:0", 1, "QUALSTAR", "TLS-4000");
  tree.AddScsiDevice("10:0:1:0", 1, "HP", "C1533A");
  tree.AddScsiDevice("2:1:10:0", 1, "SONY", "SDT-9000");  // another channel: not beside
  tree.AddScsiDevice("2:0:11:0", 8, "ADIC", "FASTSTOR");  // a changer on its own
  ASSERT_EQ(Use(), "");
  EXPECT_TRUE(MachineAspiInstalled());
  EXPECT_EQ(Drives(MachineAspiDrives()), (std::vector<Drive>{
                                             {"QUALSTAR", "TLS-4000", {0, 9, 0, 0}},
                                             {"EXABYTE", "EXB-8505", {2, 10, 0, 0}, true},
                                             {"SONY", "SDT-9000", {2, 10, 0, 1}},
                                             {"HP", "C1533A", {10, 1, 0, 0}},
                                         }));
  uint16_t handle = 0;
  // The DOS device name can be opened exactly when the manager is installed; 0 is success.
  EXPECT_EQ(MachineDosOpen("SCSIMGR$", 0, &handle), 0);
}

// Without a tape drive no manager is installed at all, rather than one with an empty list.
TEST_F(Host, TheAspiManagerNeedsATapeDrive) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> devices;
  };
  const Case cases[] = {
      {"no SCSI subsystem", {}},
      {"only a disk and a changer", {{"0:0:0:0", 0}, {"0:0:1:0", 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the devices of the case before. In the first case nothing is added back, so the sys
    // directory itself is absent.
    tree.Remove("sys");
    for (const auto& [address, type] : c.devices) tree.AddScsiDevice(address, type, "V", "M");
    ASSERT_EQ(Use(), "");
    EXPECT_FALSE(MachineAspiInstalled());
    EXPECT_TRUE(MachineAspiDrives().empty());
    uint16_t handle = 0;
    // 2 is the DOS error for a file that is not found.
    EXPECT_EQ(MachineDosOpen("SCSIMGR$", 0, &handle), 2);
  }
}

// The type decides whether a drive is listed, while the vendor only changes the text shown. The
// type must be a whole number with nothing but blanks around it: " 1 " counts, "1x" does not.
TEST_F(Host, AttributesAreTakenInTheShapesTheKernelGives) {
  struct Case {
    const char* what;
    std::string type;    // the type file's text
    std::string vendor;  // the vendor file's text; "-": no file
    bool listed;
    std::string shown;
  };
  // Vendor text is cut to 8 characters, loses its trailing blanks, and shows control bytes as "?".
  // The control-byte literal is split in two because a hex escape takes in all hex digits that
  // follow, so the "B" would otherwise become part of it.
  const Case cases[] = {
      {"padded and ended", "1\n", "HP      \n", true, "HP"},
      {"no newline", "1", "HP", true, "HP"},
      {"blanks around the type", " 1 \n", "HP\t\n", true, "HP"},
      {"longer than the field", "1\n", "ABCDEFGHIJ\n", true, "ABCDEFGH"},
      {"control bytes", "1\n",
       "A\x01\x1b"
       "B\n",
       true, "A??B"},
      {"no vendor file", "1\n", "-", true, ""},
      {"empty type", "", "HP\n", false, ""},
      {"type with garbage", "1x\n", "HP\n", false, ""},
      {"type too large", "99999999999\n", "HP\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.Remove("sys");
    // Starts from a complete tape drive, then replaces only the attributes under test.
    tree.AddScsiDevice("0:0:3:0", 1, "X", "TLS-4000");
    const std::string device = "sys/bus/scsi/devices/0:0:3:0/";
    tree.Write(device + "type", c.type);
    if (c.vendor == "-") {
      tree.Remove(device + "vendor");
    } else {
      tree.Write(device + "vendor", c.vendor);
    }
    ASSERT_EQ(Use(), "");
    const std::vector<Drive> drives = Drives(MachineAspiDrives());
    // Has to stop the test on a mismatch, since drives[0] is read below.
    ASSERT_EQ(drives.size(), c.listed ? 1u : 0u);
    if (c.listed) {
      EXPECT_EQ(drives[0].vendor, c.shown);
      EXPECT_EQ(drives[0].product, "TLS-4000");
    }
  }
}

// An unreadable type drops the drive, but an unreadable vendor only leaves that text empty, which
// is why the ZERO drive is still expected.
TEST_F(Host, WhatCannotBeReadIsNotThere) {
  tree.AddScsiDevice("0:0:1:0", 1, "GONE", "LINK");
  tree.AddScsiDevice("0:0:2:0", 1, "FIFO", "TYPE");
  tree.AddScsiDevice("0:0:3:0", 1, "DIR", "TYPE");
  tree.AddScsiDevice("0:0:4:0", 1, "KEPT", "DRIVE");
  tree.AddScsiDevice("0:0:5:0", 1, "BIG", "TYPE");
  tree.AddScsiDevice("0:0:6:0", 1, "ZERO", "VENDOR");
  // The kernel lists hosts and targets in the same directory as devices. Their names are not
  // four-part addresses, so they must be passed over.
  tree.Link("sys/bus/scsi/devices/host0", "../../../devices/pci0000:00/0000:00:10.0/host0");
  tree.Link("sys/bus/scsi/devices/target0:0:4", "../../../devices/pci0000:00/x");
  // Listed, then gone: the link leads nowhere.
  tree.Remove("sys/devices/pci0000:00/0000:00:10.0/host0/target0:0:1");
  // A FIFO would block a plain read; a directory is no attribute; a huge file is cut.
  tree.Remove("sys/bus/scsi/devices/0:0:2:0/type");
  ASSERT_EQ(::mkfifo((tree / "sys/bus/scsi/devices/0:0:2:0/type").c_str(), 0644), 0);
  tree.Remove("sys/bus/scsi/devices/0:0:3:0/type");
  // Writing a file below "type" turns that attribute into a directory.
  tree.Write("sys/bus/scsi/devices/0:0:3:0/type/x", "1\n");
  tree.Write("sys/bus/scsi/devices/0:0:5:0/type", "1" + std::string(5000, ' ') + "\n");
  // A device file is no attribute either: it is not read from.
  tree.Link("sys/bus/scsi/devices/0:0:6:0/vendor", "/dev/zero");
  ASSERT_EQ(Use(), "");
  // The large type ends in blanks only within what is read, so it still counts.
  EXPECT_EQ(Drives(MachineAspiDrives()), (std::vector<Drive>{{"KEPT", "DRIVE", {0, 4, 0, 0}},
                                                             {"BIG", "TYPE", {0, 5, 0, 0}},
                                                             {"", "VENDOR", {0, 6, 0, 0}}}));
}

// Root may read files whatever their mode, so the check runs in a child process that has given up
// root's rights. The parent keeps its own.
TEST_F(Host, AnAttributeTheUserMayNotReadIsNotThere) {
  tree.AddScsiDevice("0:0:1:0", 1, "HIDDEN", "TYPE");
  tree.AddScsiDevice("0:0:2:0", 1, "HIDDEN", "VENDOR");
  // The child, no longer the owner's equal, must still be able to enter the tree; only the two
  // attributes below are closed to it.
  ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((tree / "sys/bus/scsi/devices/0:0:1:0/type").c_str(), 0), 0);
  ASSERT_EQ(::chmod((tree / "sys/bus/scsi/devices/0:0:2:0/vendor").c_str(), 0), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // A failed assertion in the child would not reach the parent, so the exit status carries the
  // result: 0 as expected, 1 configuration refused, 2 wrong drives, 9 rights not dropped. Leaving
  // by _exit skips the fixture's cleanup, which belongs to the parent.
  if (child == 0) {
    if (!DropRootRights()) _exit(9);
    int status = 1;
    if (Use() == "") {
      const std::vector<Drive> drives = Drives(MachineAspiDrives());
      status = drives == std::vector<Drive>{{"", "VENDOR", {0, 2, 0, 0}}} ? 0 : 2;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Fails if a signal ended the child, in which case there is no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "9: root could not become nobody";
}

// ASPI addresses go up to 255 in each part. The NT list is narrower: 9:9:9:9 is taken, but
// 12:0:3:0 and 255:255:255:255 are not, though both have tape nodes.
TEST_F(Host, NumbersTheItemsCannotHoldLeaveTheDriveOut) {
  // One more than 255; cut to a byte it would turn into host 0.
  tree.AddScsiDevice("256:0:0:0", 1, "WIDE", "HOST");
  // 4294967296 is 2 to the power 32, which would wrap to LUN 0 if parsed into 32 bits without a
  // range check.
  tree.AddScsiDevice("0:0:0:4294967296", 1, "WIDE", "LUN");
  tree.AddScsiDevice("0:300:0:0", 1, "WIDE", "CHANNEL");
  tree.AddScsiDevice("12:0:3:0", 1, "TWO", "DIGITS");
  tree.AddScsiDevice("255:255:255:255", 1, "MOST", "ASPI");
  tree.AddTape(0, "12:0:3:0");
  tree.AddTape(1, "255:255:255:255");
  tree.AddScsiDevice("9:9:9:9", 1, "MOST", "NT");
  tree.AddTape(2, "9:9:9:9");
  ASSERT_EQ(Use(), "");
  EXPECT_EQ(Drives(MachineAspiDrives()), (std::vector<Drive>{
                                             {"MOST", "NT", {9, 9, 9, 9}},
                                             {"TWO", "DIGITS", {12, 3, 0, 0}},
                                             {"MOST", "ASPI", {255, 255, 255, 255}},
                                         }));
  EXPECT_EQ(Drives(MachineNtDrives()), (std::vector<Drive>{{"MOST", "NT", {9, 9, 9, 9}}}));
}

// The order follows the number of the tape node, not the SCSI address: nodes 0, 2 and 10 give
// EXABYTE, SONY, HP. Sorted as text, 10 would come before 2.
TEST_F(Host, NtDrivesAreTheTapeNodesInTheirOrder) {
  tree.AddScsiDevice("0:0:4:0", 1, "HP", "C1533A");
  tree.AddScsiDevice("0:0:5:0", 1, "SONY", "SDT-9000");
  tree.AddScsiDevice("0:0:5:1", 8, "SONY", "TSL-A500C");
  tree.AddScsiDevice("1:0:2:0", 1, "EXABYTE", "EXB-8505");
  tree.AddScsiDevice("1:0:6:0", 1, "GONE", "DRIVE");
  tree.AddTape(10, "0:0:4:0");
  tree.AddTape(2, "0:0:5:0");
  tree.AddTape(0, "1:0:2:0");
  tree.AddTape(3, "1:0:6:0");
  // Listed, then gone: the node's device link went with the device.
  tree.Remove("sys/devices/pci0000:00/0000:00:10.0/host1/target1:0:6/1:0:6:0/scsi_tape/nst3");
  ASSERT_EQ(Use(), "");
  EXPECT_TRUE(MachineNtRunning());
  EXPECT_EQ(Drives(MachineNtDrives()), (std::vector<Drive>{
                                           {"EXABYTE", "EXB-8505", {1, 0, 2, 0}},
                                           {"SONY", "SDT-9000", {0, 0, 5, 0}, true},
                                           {"HP", "C1533A", {0, 0, 4, 0}},
                                       }));
}

// A tape node whose device link dangles (it names a SCSI address that does not exist) names no
// drive: it is left out, the others are offered.
TEST_F(Host, ATapeNodeWhoseDeviceLinkLeadsNowhereIsNoDrive) {
  struct Case {
    const char* what;
    std::string target;  // the nst0 node's device link
  };
  const Case cases[] = {
      {"an address that does not exist", "../../../0:9:9:9"},
      {"an absolute path that does not exist", "/sys/devices/nowhere/0:0:7:0"},
  };
  const std::string node =
      "sys/devices/pci0000:00/0000:00:10.0/host0/target0:0:4/0:0:4:0/"
      "scsi_tape/nst0/device";
  tree.AddScsiDevice("0:0:4:0", 1, "HP", "C1533A");
  tree.AddScsiDevice("0:0:5:0", 1, "SONY", "SDT-9000");
  tree.AddTape(0, "0:0:4:0");
  tree.AddTape(1, "0:0:5:0");
  // Shows that both drives are found while the links are whole, so a drive missing below is due to
  // the link alone.
  ASSERT_EQ(Use(), "");
  ASSERT_EQ(Drives(MachineNtDrives()).size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The link from the setup or from the case before must go before a new one can take its name.
    tree.Remove(node);
    tree.Link(node, c.target);
    ASSERT_EQ(Use(), "");
    EXPECT_TRUE(MachineNtRunning());
    EXPECT_EQ(Drives(MachineNtDrives()), (std::vector<Drive>{{"SONY", "SDT-9000", {0, 0, 5, 0}}}));
  }
}

// The SCSI tape drive alone does not make NT run. With the driver present NT runs, but its list
// stays empty because no tape node exists.
TEST_F(Host, WindowsNtNeedsTheTapeDriver) {
  tree.AddScsiDevice("0:0:4:0", 1, "HP", "C1533A");
  ASSERT_EQ(Use(), "");
  EXPECT_FALSE(MachineNtRunning());
  EXPECT_TRUE(MachineNtDrives().empty());
  tree.AddTapeDriver();
  ASSERT_EQ(Use(), "");
  EXPECT_TRUE(MachineNtRunning());
  EXPECT_TRUE(MachineNtDrives().empty());
}

// Matching takes the whole node name: "/dev/nst10" does not hold tape 1, and a file called nst0
// outside /dev holds nothing. The rewinding node and the mode nodes count for the same drive.
TEST_F(Host, ADriveAProcessHoldsIsInUse) {
  tree.AddScsiDevice("0:0:4:0", 1, "HP", "C1533A");
  tree.AddScsiDevice("0:0:5:0", 1, "SONY", "SDT-9000");
  tree.AddTape(0, "0:0:4:0");
  tree.AddTape(1, "0:0:5:0");
  struct Case {
    const char* what;
    std::vector<std::string> open;  // what processes hold
    // One flag for each drive, in node order: tape 0, then tape 1.
    std::vector<bool> inUse;
  };
  const Case cases[] = {
      {"nothing held", {"/dev/null", "pipe:[1234]", "/dev/nst", "/home/u/nst0"}, {false, false}},
      {"the non-rewinding node", {"/dev/nst0"}, {true, false}},
      {"the rewinding node", {"/dev/st1"}, {false, true}},
      {"a mode node", {"/dev/nst1l"}, {false, true}},
      {"another tape's node name", {"/dev/nst10"}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the processes of the case before. The entries written next are not process numbers,
    // and the scan has to cope with them.
    tree.Remove("proc");
    tree.Write("proc/self/fd/0", "");
    tree.Write("proc/meminfo", "MemTotal: 1 kB\n");
    for (size_t i = 0; i < c.open.size(); ++i)
      tree.AddOpenFile(100 + static_cast<int>(i), 3, c.open[i]);
    ASSERT_EQ(Use(), "");
    std::vector<bool> inUse;
    for (const MachineDrive& d : MachineNtDrives()) inUse.push_back(d.inUse);
    EXPECT_EQ(inUse, c.inUse);
  }
}

// The open file's name says nothing about a tape here, so only the node's major and minor number
// can tie it to a drive.
TEST_F(Host, ANodeOfAnotherNameIsKnownByItsDeviceNumber) {
  tree.AddScsiDevice("0:0:4:0", 1, "HP", "C1533A");
  tree.AddScsiDevice("0:0:5:0", 1, "SONY", "SDT-9000");
  tree.AddTape(0, "0:0:4:0");
  tree.AddTape(1, "0:0:5:0");
  // Writing any file creates the dev directory that mknod needs.
  tree.Write("dev/.keep", "");
  const dev_t nst1 = makedev(9, HostTree::TapeMinor(1, true));
  // Making a device node takes a privilege that ordinary users and many containers lack, so a
  // refusal skips the test instead of failing it.
  if (::mknod((tree / "dev/tape").c_str(), S_IFCHR | 0600, nst1) != 0)
    GTEST_SKIP() << "this host does not let the test make a device node";
  // Has the same major number but a minor of neither drive, so holding it must mark nothing.
  ASSERT_EQ(::mknod((tree / "dev/other").c_str(), S_IFCHR | 0600, makedev(9, 5)), 0);
  tree.AddOpenFile(200, 4, "/dev/other");
  ASSERT_EQ(Use(), "");
  // Guards the indexing of the list below.
  ASSERT_EQ(MachineNtDrives().size(), 2u);
  EXPECT_FALSE(MachineNtDrives()[1].inUse);
  tree.AddOpenFile(300, 7, "/dev/tape");
  ASSERT_EQ(Use(), "");
  EXPECT_FALSE(MachineNtDrives()[0].inUse);
  EXPECT_TRUE(MachineNtDrives()[1].inUse);
}

// The two lists are snapshots that are renewed separately: an NT rescan leaves the ASPI list as it
// was.
TEST_F(Host, AScanStartingOverReadsTheDrivesAgain) {
  tree.AddScsiDevice("0:0:4:0", 1, "HP", "C1533A");
  tree.AddTape(0, "0:0:4:0");
  tree.AddOpenFile(100, 3, "/dev/nst0");
  ASSERT_EQ(Use(), "");
  // Rescans read the host again, and the scope inside Use() has already ended.
  HostRootScope scope(tree.root());
  ASSERT_TRUE(MachineNtDrives().at(0).inUse);
  tree.Remove("proc/100");
  tree.AddScsiDevice("0:0:5:0", 1, "SONY", "SDT-9000");
  // The tree has changed, but without a rescan the old answers stand.
  EXPECT_TRUE(MachineNtDrives().at(0).inUse);
  EXPECT_EQ(MachineAspiDrives().size(), 1u);
  MachineRescanNtDrives();
  EXPECT_FALSE(MachineNtDrives().at(0).inUse);
  EXPECT_EQ(MachineAspiDrives().size(), 1u);
  MachineRescanAspiDrives();
  EXPECT_EQ(MachineAspiDrives().size(), 2u);
  // Drives a machine file lists are not the host's.
  ASSERT_EQ(MachineConfigure("[host]\naspi = no\n[aspi]\ndrive = A | B | 0 1 0 0\n", "test.m"), "");
  // The tree still holds two tape drives, yet the rescan must leave the single drive from the
  // machine file in place.
  MachineRescanAspiDrives();
  EXPECT_EQ(Drives(MachineAspiDrives()), (std::vector<Drive>{{"A", "B", {0, 1, 0, 0}}}));
}

// The first number in a port's text is its base in decimal: 888 is 0x378, 632 is 0x278, 956 is
// 0x3BC. Ports fill the table by number, and one that cannot be used leaves no gap: with ports 0
// to 2 unusable, port 3 becomes the first entry.
TEST_F(Host, PrinterPortsComeFromTheParallelPorts) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> ports;
    // Goes right after the "[host]" line, so keys before the next section header still belong to
    // [host].
    std::string file;  // more of the machine file
    std::vector<uint16_t> table;
  };
  const Case cases[] = {
      {"none", {}, "", {0, 0, 0, 0}},
      {"two", {{0, "888\t1912\n"}, {1, "632\t1656\n"}}, "", {0x378, 0x278, 0, 0}},
      {"in number order",
       {{10, "1008\n"}, {2, "956\n"}, {1, "  632 \n"}},
       "",
       {0x278, 0x3BC, 0x3F0, 0}},
      {"four at most",
       {{0, "888\n"}, {1, "632\n"}, {2, "956\n"}, {3, "1000\n"}, {4, "1016\n"}},
       "",
       {0x378, 0x278, 0x3BC, 0x3E8}},
      {"without a base, unreadable or too large",
       {{0, "0\t0\n"}, {1, "x\n"}, {2, "65536\n"}, {3, "632\n"}},
       "",
       {0x278, 0, 0, 0}},
      {"on a card's ports", {{0, "832\n"}, {1, "888\n"}}, "[rbx]\n", {0x378, 0, 0, 0}},
      {"not taken",
       {{0, "888\n"}},
       "printer_ports = no\n[machine]\nlpt2 = 0x3bc\n",
       {0, 0x3BC, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.Remove("proc");
    // The kernel keeps a "default" directory beside the numbered ports, which must not be taken
    // for a port.
    tree.Write("proc/sys/dev/parport/default/timeslice", "200\n");
    for (const auto& [n, text] : c.ports) tree.AddParport(n, text);
    ASSERT_EQ(Use("[host]\n" + c.file), "");
    EXPECT_EQ(Ports(), c.table);
  }
}

TEST_F(Host, HostPrinterPortsEchoAndAreCounted) {
  tree.AddParport(0, "888\t1912\n");
  tree.AddParport(1, "632\t1656\n");
  ASSERT_EQ(Use("[machine]\nclock = fast\n[host]\n"), "");
  MachineRecordTrace(true);
  // 0x55 and 0xAA are complements, so together they show that every data bit reads back both as 0
  // and as 1.
  for (uint16_t base : {0x378, 0x278}) {
    MachineOut(base, 0x55);
    EXPECT_EQ(MachineIn(base), 0x55);
    MachineOut(base, 0xAA);
    EXPECT_EQ(MachineIn(base), 0xAA);
  }
  // The BIOS equipment word at 0040:0010 holds the number of printer ports in its top two bits.
  EXPECT_EQ(MachinePeekWord(0x40, 0x10) >> 14, 2);
  EXPECT_TRUE(MachineFastClock());
}

// A conflict is reported at the line that clashes with [host], even when [host] comes later in the
// file, so it can only be judged once the sections are known. Merely giving the key is enough:
// "lpt1 = 0" and an empty dead_ports are refused too.
TEST_F(Host, TheHostSectionIsCheckedAgainstTheRestOfTheFile) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"[host]\n", ""},
      {"[host]\naspi = no\nnt = no\nprinter_ports = no\n[aspi]\n[nt]\n[machine]\nlpt1 = 0x378\n",
       ""},
      {"[host]\naspi = maybe\n", "test.m:2: aspi must be yes or no, not \"maybe\""},
      {"[host]\nscsi = yes\n",
       "test.m:2: unknown key \"scsi\" in [host] (aspi, nt or printer_ports)"},
      {"[host]\nnt = yes\nnt = no\n", "test.m:3: key \"nt\" given twice in [host]"},
      {"[host]\n[host]\n", "test.m:2: section [host] appears twice"},
      {"[aspi]\ndrive = A | B | 0 1 0 0\n[host]\n",
       "test.m:1: [aspi] describes ASPI drives that [host] takes from the host (aspi = no there)"},
      {"[host]\naspi = no\n[nt]\n",
       "test.m:3: [nt] describes Windows NT drives that [host] takes from the host (nt = no "
       "there)"},
      {"[host]\n[machine]\nlpt3 = 0x3bc\n",
       "test.m:3: lpt3 is a printer port that [host] takes from the host (printer_ports = no "
       "there)"},
      {"[machine]\nlpt1 = 0\n[host]\n",
       "test.m:2: lpt1 is a printer port that [host] takes from the host (printer_ports = no "
       "there)"},
      {"[machine]\ndead_ports =\n[host]\nprinter_ports = yes\n",
       "test.m:2: dead_ports names printer ports that [host] takes from the host (printer_ports "
       "= no there)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Use(c.text), c.error);
  }
}

// KVT_MACHINE set to "host" acts like a file holding only "[host]", with no fast clock.
TEST_F(Host, TheMachineNamedHostIsTheHostAlone) {
  tree.AddScsiDevice("0:0:3:0", 1, "QUALSTAR", "TLS-4000");
  tree.AddParport(0, "956\n");
  tree.Write("host", "[machine]\nlpt1 = 0x278\n");  // a file of that name is not read
  HostRootScope scope(tree.root());
  ::setenv("KVT_MACHINE", "host", 1);
  // The working directory belongs to the whole process, so it is kept here and put back at the
  // end.
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  // Makes the decoy file "host" reachable by its bare name. Were it read, the first port would be
  // 0x278 instead of 956, which is 0x3BC.
  ASSERT_EQ(::chdir(tree.root().c_str()), 0);
  EXPECT_EQ(MachineStartFromEnvironment(), "");
  EXPECT_TRUE(MachineAspiInstalled());
  EXPECT_EQ(MachineAspiDrives().size(), 1u);
  EXPECT_EQ(MachinePrinterPortBase(1), 0x3BC);
  EXPECT_FALSE(MachineFastClock());
  // A system that has nothing to tell: an empty PC.
  ::setenv("KVT_HOST_ROOT", (tree / "empty").c_str(), 1);
  EXPECT_EQ(MachineStartFromEnvironment(), "");
  EXPECT_FALSE(MachineAspiInstalled());
  EXPECT_FALSE(MachineNtRunning());
  EXPECT_EQ(MachinePrinterPortBase(1), 0);
  // Unset, the machine is the plain PC whatever the host has.
  ::unsetenv("KVT_MACHINE");
  ::setenv("KVT_HOST_ROOT", tree.root().c_str(), 1);
  EXPECT_EQ(MachineStartFromEnvironment(), "");
  EXPECT_FALSE(MachineAspiInstalled());
  EXPECT_EQ(MachinePrinterPortBase(1), 0);
  ASSERT_EQ(::chdir(previous), 0);
}

}  // namespace
