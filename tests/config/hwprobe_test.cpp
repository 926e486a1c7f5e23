// Detection of the installed interface, the tick wait and the printer-port scan, on machines.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "config/hwprobe.h"
#include "platform/machine/machine.h"
#include "support/reset.h"

namespace {

// ResetAll runs on both sides of each test, so that no test begins with what the one before it set
// up.
class HwProbe : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  // The text lands directly after the [machine] section's clock line, so keys such as lpt1 may
  // come first in it, and further sections follow. A failed ASSERT leaves only this function; the
  // calling test goes on.
  void Use(const std::string& text) {
    ASSERT_EQ(MachineConfigure("[machine]\nclock = fast\n" + text, "probe.m"), "");
  }
};

// The first 58 characters of the identification text with its last one changed.
std::string AlmostGenuine() {
  std::string text(kLmqRomText, kLmqIdTextLength);
  // Choosing between two letters makes the result differ whatever the text ends in.
  text.back() = text.back() == 'x' ? 'y' : 'x';
  return text;
}

TEST_F(HwProbe, DetectInterfaceOverMachines) {
  // id is 0 where no probe succeeds. The cases with several devices fix the precedence: 10 wins
  // over all the others, 3 over 20 and 15, and 15 over 5.
  struct Case {
    const char* name;
    std::string machine;
    int16_t id;
  };
  const Case cases[] = {
      {"nothing", "", 0},
      {"rbx with a parallel port", "lpt1 = 0x378\n[rbx]\n", 10},
      {"rbx alone", "[rbx]\n", 10},
      {"everything: the order decides", "lpt1 = 0x378\n[rbx]\n[rb6]\n[lmq]\n[aspi]\n", 10},
      {"rb6 before lmq and aspi", "[rb6]\n[lmq]\n[aspi]\n", 3},
      {"an echo at 0x342 is no rbx card", "lpt1 = 0x342\n", 5},
      {"genuine lmq", "[lmq]\n", 20},
      {"lmq with the other id", "[lmq]\nbase = 0x180\nid = 0x60e9\nrom = 3\n", 20},
      {"lmq at every rom", "[lmq]\nbase = 0x140\nrom = 0\n", 20},
      {"lmq at rom 2", "[lmq]\nbase = 0x160\nrom = 2\n", 20},
      {"lmq text differs", "[lmq]\nrom_text = " + AlmostGenuine() + "\n", 0},
      {"lmq text differs, printer port next", "lpt1 = 0x378\n[lmq]\nrom_text = LMQ\n", 5},
      {"lmq text equal in the first 58 bytes",
       "[lmq]\nrom_text = " + std::string(kLmqRomText, kLmqIdTextLength) + "?\n", 20},
      {"lmq id unknown", "[lmq]\nid = 0x6128\n[aspi]\n", 15},
      {"aspi", "[aspi]\n", 15},
      {"aspi before printer ports", "lpt1 = 0x378\n[aspi]\n", 15},
      {"only printer ports", "lpt2 = 0x278\nlpt3 = 0x3bc\n", 5},
      {"only dead printer ports", "lpt1 = 0x378\ndead_ports = 0x378\n", 0},
      {"nt alone is not probed", "[nt]\n", 0},
  };
  for (const Case& c : cases) {
    // No ResetAll comes between the cases, so each configuration has to replace the one before:
    // the rb6 case expects 3 although its predecessor had an rbx card.
    Use(c.machine);
    EXPECT_EQ(DetectInterface(), c.id) << c.name;
  }
}

TEST_F(HwProbe, ProbesInOrderWriteOnlyWhereTheyShould) {
  Use("lpt1 = 0x378\nlpt3 = 0x278\n");
  MachineRecordTrace(true);
  EXPECT_EQ(DetectInterface(), 5);
  // The first port's answer does not end the scan: 0x278 is written as well. The whole list is
  // compared, so an extra write or another order fails.
  const std::vector<std::string> expected = {"out 0x342 0x5a", "out 0x378 0x55", "out 0x378 0xaa",
                                             "out 0x278 0x55", "out 0x278 0xaa"};
  EXPECT_EQ(MachineRecordedTrace(), expected);
}

TEST_F(HwProbe, WaitTicksCountsChanges) {
  Use("");
  for (uint16_t n : {0, 1, 2, 7}) {
    uint32_t before = MachinePeekDword(0x40, 0x6C);
    WaitTicks(n);
    // Peeking must not advance the counter itself: with n = 0 both peeks have to agree, and with n
    // = 7 they differ by 14.
    uint32_t after = MachinePeekDword(0x40, 0x6C);
    // In fast mode each round reads the counter twice.
    EXPECT_EQ(after - before, 2u * n) << n;
  }
}

// On the real clock two rounds last between one and two ticks (about 55 to 110 ms), asleep
// rather than spinning.
TEST_F(HwProbe, WaitTicksOnTheRealClockSleeps) {
  // Use would select the fast clock, so the machine is configured directly here.
  ASSERT_EQ(MachineConfigure("", "real.m"), "");
  const std::clock_t cpuStart = std::clock();
  const auto start = std::chrono::steady_clock::now();
  WaitTicks(2);
  const auto wall = std::chrono::steady_clock::now() - start;
  const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  EXPECT_GE(wall, std::chrono::milliseconds(50));
  EXPECT_LT(wall, std::chrono::milliseconds(400));
  // A wait that spun would use processor time for nearly the whole wait, at least 50 ms, and
  // exceed these 20 ms.
  EXPECT_LT(cpu, 0.02);
}

TEST_F(HwProbe, ScanPrinterPorts) {
  // number counts the responsive ports in slot order and stays 0 for an absent or dead one: lpt2
  // and lpt4 alone give {0, 1, 0, 2}. base keeps the slot's place.
  struct Case {
    const char* machine;
    uint16_t count;
    uint16_t number[4];
    uint16_t base[4];
  };
  const Case cases[] = {
      {"", 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"lpt1 = 0x378\n", 1, {1, 0, 0, 0}, {0x378, 0, 0, 0}},
      {"lpt2 = 0x278\nlpt4 = 0x3bc\n", 2, {0, 1, 0, 2}, {0, 0x278, 0, 0x3BC}},
      {"lpt1 = 0x3bc\nlpt2 = 0x378\nlpt3 = 0x278\nlpt4 = 0x2bc\n",
       4,
       {1, 2, 3, 4},
       {0x3BC, 0x378, 0x278, 0x2BC}},
      {"lpt1 = 0x3bc\nlpt2 = 0x378\ndead_ports = 0x3bc\n", 1, {0, 1, 0, 0}, {0, 0x378, 0, 0}},
  };
  for (const Case& c : cases) {
    Use(c.machine);
    PrinterPortScan scan;
    // A stale value planted here shows that the scan also clears slots without a port.
    scan.number[0] = 99;
    EXPECT_EQ(ScanPrinterPorts(&scan), c.count) << c.machine;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(scan.number[i], c.number[i]) << c.machine << i;
      EXPECT_EQ(scan.base[i], c.base[i]) << c.machine << i;
    }
  }
}

TEST_F(HwProbe, ResponsivePortIsLeftHoldingAA) {
  Use("lpt1 = 0x378\n");
  PrinterPortScan scan;
  EXPECT_EQ(ScanPrinterPorts(&scan), 1);
  // 0xAA is the second probe value; the scan does not put back what the port held before.
  EXPECT_EQ(MachineIn(0x378), 0xAA);
}

}  // namespace
