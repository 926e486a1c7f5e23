// The simulated PC's devices, clock, trace and services.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/services.h"
#include "platform/machine/state.h"
#include "support/reset.h"

namespace {

class Devices : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  void Use(const std::string& text) {
    ASSERT_EQ(MachineConfigure("[machine]\nclock = fast\n" + text, "test.m"), "");
    MachineRecordTrace(true);
  }
};

using Lines = std::vector<std::string>;

TEST_F(Devices, PrinterPortsEchoUnlessDead) {
  Use("lpt1 = 0x378\nlpt2 = 0x278\ndead_ports = 0x278\n");
  MachineOut(0x378, 0x55);
  MachineOut(0x278, 0x55);
  EXPECT_EQ(MachineIn(0x378), 0x55);
  EXPECT_EQ(MachineIn(0x278), 0xFF);
  MachineOut(0x378, 0xAA);
  EXPECT_EQ(MachineIn(0x378), 0xAA);
  EXPECT_EQ(MachineIn(0x3BC), 0xFF);
  EXPECT_EQ(MachineRecordedTrace(), (Lines{"out 0x378 0x55", "out 0x278 0x55", "out 0x378 0xaa"}));
}

TEST_F(Devices, RbxCardAnswersOnlyTheQuery) {
  Use("[rbx]\n");
  EXPECT_EQ(MachineIn(0x342), 0x00);
  MachineOut(0x342, 0x5A);
  EXPECT_EQ(MachineIn(0x342), 0xA5);
  MachineOut(0x342, 0x5B);
  EXPECT_EQ(MachineIn(0x342), 0x00);
}

TEST_F(Devices, RbxCardTakesConfigurationAfterItsLeadIn) {
  Use("[rbx]\n");
  const uint8_t leadIn[6] = {0x1B, 0x52, 0x42, 0x58, 0xE7, 0x3C};
  // Noise, a broken lead-in, then the real one.
  for (uint8_t b : {0x00, 0x00, 0x1B, 0x52, 0x42, 0x00}) MachineOut(0x378, b);
  for (uint8_t b : leadIn) MachineOut(0x378, b);
  std::string expected = "rbx-config";
  for (int i = 0; i < 32; ++i) {
    MachineOut(0x378, static_cast<uint8_t>(i * 7));
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", i * 7 & 0xFF);
    expected += hex;
  }
  const Lines& trace = MachineRecordedTrace();
  ASSERT_EQ(trace.size(), 6u + 6u + 32u + 1u);
  EXPECT_EQ(trace.back(), expected);
  EXPECT_EQ(trace[trace.size() - 2], "out 0x378 0xd9");
  // The 32 bytes were configuration, not the start of another lead-in.
  MachineRecordTrace(true);
  for (uint8_t b : leadIn) MachineOut(0x378, b);
  EXPECT_EQ(MachineRecordedTrace().size(), 6u);
}

TEST_F(Devices, NoCardNoConfiguration) {
  Use("lpt1 = 0x378\n");
  for (uint8_t b : {0x1B, 0x52, 0x42, 0x58, 0xE7, 0x3C}) MachineOut(0x378, b);
  for (int i = 0; i < 32; ++i) MachineOut(0x378, 1);
  for (const std::string& line : MachineRecordedTrace()) EXPECT_EQ(line.rfind("out ", 0), 0u);
}

TEST_F(Devices, Rb6RegisterBitZeroChangesBetweenReads) {
  Use("[rb6]\n");
  uint8_t a = MachineIn(0x362), b = MachineIn(0x362), c = MachineIn(0x362);
  EXPECT_NE(a & 1, b & 1);
  EXPECT_NE(b & 1, c & 1);
}

TEST_F(Devices, LmqAdapterIdRomSelectAndRom) {
  struct Case {
    uint16_t base;
    uint16_t id;
    int rom;
    uint16_t segment;
  };
  const Case cases[] = {
      {0x140, 0x6127, 0, 0xC800},
      {0x150, 0x60E9, 1, 0xCA00},
      {0x170, 0x1234, 2, 0xCE00},
      {0x180, 0x6127, 3, 0xDE00},
  };
  for (const Case& c : cases) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "[lmq]\nbase = 0x%x\nid = 0x%x\nrom = %d\nrom_text = Hello ROM\n", c.base, c.id,
                  c.rom);
    Use(text);
    EXPECT_EQ(MachineInWord(c.base + 5), c.id);
    EXPECT_EQ((MachineInWord(c.base + 10) & 0xFF) >> 6, c.rom);
    EXPECT_EQ(MachinePeekWord(c.segment, 0), 0xAA55);
    std::string rom;
    for (uint16_t k = 0; k < 12; ++k) rom += static_cast<char>(MachinePeek(c.segment, 0x9A + k));
    EXPECT_EQ(rom, std::string("Hello ROM\0\0\0", 12));
    // Other bases see nothing.
    for (uint16_t other : {0x140, 0x150, 0x160, 0x170, 0x180}) {
      if (other != c.base) {
        EXPECT_EQ(MachineInWord(other + 5), 0xFFFF);
      }
    }
  }
}

TEST_F(Devices, AspiManagerDevice) {
  Use("[aspi]\n");
  uint16_t h1 = 0, h2 = 0;
  ASSERT_EQ(MachineDosOpen("SCSIMGR$", 0, &h1), 0);
  ASSERT_EQ(MachineDosOpen("scsimgr$", 0, &h2), 0);
  EXPECT_NE(h1, h2);
  EXPECT_EQ(MachineDosOpen("SCSIMGR", 0, &h2), 2);
  EXPECT_EQ(MachineDosClose(h1), 0);
  EXPECT_EQ(MachineDosClose(h1), 6);
  // Opening and closing in turn, as each drive scan does, reuses the closed entry.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(MachineDosOpen("SCSIMGR$", 0, &h1), 0);
    ASSERT_EQ(MachineDosClose(h1), 0);
  }
  EXPECT_LE(Machine().dosHandles.size(), 2u);
  EXPECT_EQ(MachineDosClose(h2), 0);
}

TEST_F(Devices, FastClockMovesAtEveryRead) {
  Use("");
  uint32_t a = MachineReadTickCounter();
  uint32_t b = MachineReadTickCounter();
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(MachinePeekDword(0x40, 0x6C), b);
}

TEST_F(Devices, RealClockFollowsTheHost) {
  ASSERT_EQ(MachineConfigure("", "real.m"), "");
  // Waiting on the counter ends once it moved, asleep in between.
  uint32_t start = MachineReadTickCounter();
  uint32_t now = start;
  for (int reads = 0; now == start && reads < 100; ++reads) {
    MachineAwaitNextTick();
    now = MachineReadTickCounter();
  }
  EXPECT_NE(now, start);
  EXPECT_LT(now, 0x1800B0u);
  EXPECT_EQ(MachinePeekDword(0x40, 0x6C) - now < 20u, true);
}

// Reading the counter never waits, however often it returns the same value: a clock or a
// probe reading it stays quick. Sixty reads take far less than the second they would take if
// every third one slept until the next tick.
TEST_F(Devices, RealClockReadsNeverBlock) {
  ASSERT_EQ(MachineConfigure("", "real.m"), "");
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 60; ++i) (void)MachineReadTickCounter();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST_F(Devices, AwaitingTheNextTickSeesTheCounterMove) {
  ASSERT_EQ(MachineConfigure("", "real.m"), "");
  for (int round = 0; round < 3; ++round) {
    const uint32_t before = MachineReadTickCounter();
    MachineAwaitNextTick();
    EXPECT_NE(MachineReadTickCounter(), before) << round;
  }
  // The fast clock does not wait: its counter moves at every read.
  Use("");
  const uint32_t before = MachineReadTickCounter();
  MachineAwaitNextTick();
  EXPECT_EQ(MachineReadTickCounter(), before + 1);
}

TEST_F(Devices, MouseMovesClipAndTrace) {
  Use("");
  int16_t col = 0, row = 0;
  ASSERT_TRUE(MachineMousePosition(&col, &row));
  EXPECT_EQ(col, 41);
  EXPECT_EQ(row, 13);
  struct Case {
    int16_t col, row, wantCol, wantRow;
  };
  const Case cases[] = {{5, 7, 5, 7},      {1, 1, 1, 1},  {80, 25, 80, 25},      {12, 0, 12, 1},
                        {200, 90, 80, 25}, {-3, 3, 1, 3}, {32767, 32767, 80, 25}};
  Lines expected;
  for (const Case& c : cases) {
    MachineMoveMouse(c.col, c.row);
    ASSERT_TRUE(MachineMousePosition(&col, &row));
    EXPECT_EQ(col, c.wantCol) << c.col;
    EXPECT_EQ(row, c.wantRow) << c.row;
    expected.push_back("mouse-move " + std::to_string(c.wantCol) + " " + std::to_string(c.wantRow));
  }
  EXPECT_EQ(MachineRecordedTrace(), expected);
  MachineMouseTrack(3, 4);
  ASSERT_TRUE(MachineMousePosition(&col, &row));
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(MachineRecordedTrace().size(), expected.size());
}

TEST_F(Devices, NoMouseDriverNoMove) {
  Use("mouse = no\n");
  MachineMoveMouse(5, 5);
  EXPECT_TRUE(MachineRecordedTrace().empty());
  MouseRegs r;
  MachineMouseCall(&r);
  EXPECT_EQ(r.ax, 0);
}

TEST_F(Devices, KeyboardBufferAndShift) {
  Use("");
  uint16_t keys[4] = {};
  EXPECT_EQ(MachineKeyboardBuffer(keys, 4), 0);
  MachineSetKeyboardBuffer(12, 0, 34, 0);
  ASSERT_EQ(MachineKeyboardBuffer(keys, 4), 2);
  EXPECT_EQ(keys[0], 12 << 8);
  EXPECT_EQ(keys[1], 34 << 8);
  MachineSetKeyboardBuffer(3, 65, 4, 66);
  ASSERT_EQ(MachineKeyboardBuffer(keys, 4), 2);
  EXPECT_EQ(keys[0], 3 << 8 | 65);
  EXPECT_EQ(MachineRecordedTrace(),
            (Lines{"keyboard-buffer 12:0 34:0", "keyboard-buffer 3:65 4:66"}));

  EXPECT_FALSE(MachineShiftHeld());
  MachineSetShiftKeys(true, false);
  EXPECT_TRUE(MachineShiftHeld());
  MachineSetShiftKeys(false, true);
  EXPECT_TRUE(MachineShiftHeld());
  MachineSetShiftKeys(false, false);
  EXPECT_FALSE(MachineShiftHeld());
}

TEST_F(Devices, RomIsReadOnlyRamIsNot) {
  Use("[lmq]\n");
  MachinePoke(0xCA00, 0x9A, 'x');
  EXPECT_EQ(MachinePeek(0xCA00, 0x9A), 'L');
  MachinePoke(0x1000, 0, 0x12);
  EXPECT_EQ(MachinePeek(0x1000, 0), 0x12);
}

// The address space is filled in at its first use, whatever that use is, and then holds what
// the machine holds from its start: a program that reaches no hardware never pays for it.
TEST_F(Devices, TheAddressSpaceIsSetUpAtItsFirstUseAsItWouldHaveBeenAtOnce) {
  struct Case {
    const char* name;
    uint32_t (*firstUse)();
    uint32_t expected;
  };
  const Case cases[] = {
      {"counter read", [] { return MachineReadTickCounter(); }, 1},
      {"counter peek", [] { return MachinePeekDword(0x40, 0x6C); }, 0},
      {"equipment word", [] { return uint32_t{MachinePeekWord(0x40, 0x10)}; }, 0x4025},
      {"option ROM area", [] { return uint32_t{MachinePeek(0xD000, 0)}; }, 0xFF},
      {"ROM text", [] { return uint32_t{MachinePeek(0xCA00, 0x9A)}; }, 'L'},
      {"RAM write and read",
       [] {
         MachinePoke(0x1000, 0, 0x12);
         return uint32_t{MachinePeek(0x1000, 0)};
       },
       0x12},
      {"shift keys",
       [] {
         MachineSetShiftKeys(true, false);
         return uint32_t{MachinePeek(0x40, 0x17)};
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use("lpt1 = 0x378\n[lmq]\n");
    EXPECT_TRUE(Machine().memory.empty());
    (void)MachineIn(0x379);  // a port answers without memory
    EXPECT_TRUE(Machine().memory.empty());
    EXPECT_EQ(c.firstUse(), c.expected);
    EXPECT_FALSE(Machine().memory.empty());
    EXPECT_EQ(MachinePeekWord(0x40, 0x08), 0x378);
    EXPECT_EQ(MachinePeek(0xF000, 0xFFFE), 0xFC);
  }
}

// The ROM area is filled in a page at a time; whatever order it is read in, every byte is what
// the machine was built with: 0xFF where no ROM answers, the BIOS's configuration table, date
// and model byte, and the LMQ card's ROM with its text.
TEST_F(Devices, TheRomAreaReadsAsBuiltWhateverPageComesFirst) {
  const std::string text = "A text of the option ROM";
  std::vector<uint8_t> expected(0x40000, 0xFF);  // 0xC0000 on
  const auto at = [&](uint32_t linear) -> uint8_t& { return expected[linear - 0xC0000]; };
  const uint8_t config[10] = {8, 0, 0xFC, 0x04, 0, 0x72, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 10; ++i) at(0xFE6F5 + i) = config[i];
  for (uint32_t i = 0; i < 8; ++i) at(0xFFFF5 + i) = static_cast<uint8_t>("01/10/92"[i]);
  at(0xFFFFE) = 0xFC;
  at(0xCE000) = 0x55;
  at(0xCE001) = 0xAA;
  at(0xCE002) = 16;
  for (uint32_t i = 0; i < 64; ++i)
    at(0xCE09A + i) = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;

  struct Order {
    const char* name;
    uint32_t first;  // the linear address read first
  };
  for (const Order& o : {Order{"from the start", 0xC0000}, Order{"from the end", 0xFFFFF},
                         Order{"inside the LMQ ROM", 0xCE0A0}, Order{"the date", 0xFFFF7}}) {
    SCOPED_TRACE(o.name);
    ResetAll();
    Use("micro_channel = yes\n[lmq]\nrom = 2\nrom_text = " + text + "\n");
    EXPECT_EQ(MachinePeekWord(0x40, 0x10) & 0x30, 0x20);  // the BIOS data area alone
    EXPECT_EQ(Machine().memory.romPagesBuilt, 0u);
    EXPECT_EQ(MachinePeek(static_cast<uint16_t>(o.first >> 4), o.first & 0xF), at(o.first));
    EXPECT_EQ(Machine().memory.romPagesBuilt, uint64_t{1} << ((o.first - 0xC0000) / 0x1000));
    // A write to the ROM area changes nothing, even in a page not yet read.
    MachinePoke(0xF000, 0x0000, 0x12);
    int wrong = 0;
    for (uint32_t back = 0x40000; back > 0; --back) {
      const uint32_t linear = 0xC0000 + back - 1;
      if (MachinePeek(static_cast<uint16_t>(linear >> 4), linear & 0xF) != at(linear)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Machine().memory.romPagesBuilt, ~uint64_t{0});
  }
}

// A run of bytes lands where MachinePoke would put each: the offset wraps within its segment,
// the address space at 1 MiB, and bytes for the ROM area are dropped.
TEST_F(Devices, PokedBytesLandAsPokedOneByOne) {
  struct Case {
    const char* what;
    uint16_t segment;
    uint16_t offset;
    size_t size;
  };
  const Case cases[] = {
      {"in RAM", 0x2000, 0x0000, 5000},
      {"nothing", 0x2000, 0x0010, 0},
      {"wrapping in the segment", 0x3000, 0xFFF0, 0x40},
      {"into the ROM area", 0xBFFF, 0x0000, 0x40},
      {"past 1 MiB", 0xFFFF, 0x0008, 0x40},
  };
  // Where the bytes can land: from 64 below the segment's start to 64 past its end, and the
  // bottom of memory for the wrap at 1 MiB.
  const auto image = [](const Case& c) {
    std::vector<uint8_t> bytes;
    const uint32_t from = static_cast<uint32_t>(c.segment) * 16;
    for (uint32_t a = from - 64; a < from + 0x10000 + 64; ++a) {
      const uint32_t at = a % 0x100000;
      bytes.push_back(MachinePeek(static_cast<uint16_t>(at >> 4), at & 0xF));
    }
    for (uint32_t a = 0; a < 0x100; ++a) bytes.push_back(MachinePeek(0, static_cast<uint16_t>(a)));
    return bytes;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> data(c.size);
    for (size_t i = 0; i < c.size; ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
    ResetAll();
    Use("");
    for (size_t i = 0; i < c.size; ++i)
      MachinePoke(c.segment, static_cast<uint16_t>(c.offset + i), data[i]);
    const std::vector<uint8_t> oneByOne = image(c);
    ResetAll();
    Use("");
    MachinePokeBytes(c.segment, c.offset, data.data(), data.size());
    EXPECT_EQ(image(c), oneByOne);
  }
}

}  // namespace
