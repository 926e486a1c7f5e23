// The card access of the editor: the printer-port record and the RBX card transfer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/records.h"
#include "platform/machine/machine.h"
#include "support/reset.h"

namespace {

// Resetting both before and after a test keeps a configured machine or a running trace from
// reaching the next test.
class Card : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  // The text follows the [machine] lines, so bare keys such as lpt1 fall into that section and
  // must stand before a section of their own such as [rbx]. Recording starts after the
  // configuration, so the trace begins empty for the code under test.
  void Use(const std::string& text) {
    ASSERT_EQ(MachineConfigure("[machine]\nclock = fast\n" + text, "card.m"), "");
    MachineRecordTrace(true);
  }
};

uint16_t Word(const uint8_t* r, int offset) {
  return static_cast<uint16_t>(r[offset] | r[offset + 1] << 8);
}

TEST_F(Card, PrinterPortRecord) {
  struct Case {
    const char* machine;
    uint16_t words[9];
  };
  // Word 0 counts the ports that answer; a number and a base follow for LPT1 to LPT4. Numbers are
  // handed out among answering ports, so LPT2 and LPT4 alone become 1 and 2. The dead LPT1 of the
  // last row keeps a zero pair and LPT3 becomes 1.
  const Case cases[] = {
      {"", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"lpt2 = 0x378\nlpt4 = 0x278\n", {2, 0, 0, 1, 0x378, 0, 0, 2, 0x278}},
      {"lpt1 = 0x3bc\nlpt3 = 0x278\ndead_ports = 0x3bc\n", {1, 0, 0, 0, 0, 1, 0x278, 0, 0}},
  };
  for (const Case& c : cases) {
    Use(c.machine);
    uint8_t record[kPortRecordSize + 2];
    // The filler is not zero, so a zero word in the result proves that it was written.
    for (uint8_t& b : record) b = 0xEE;
    EXPECT_EQ(ScanPrinterPortsInto(record), c.words[0]) << c.machine;
    for (int w = 0; w < 9; ++w) EXPECT_EQ(Word(record, 2 * w), c.words[w]) << c.machine << w;
    EXPECT_EQ(record[kPortRecordSize], 0xEE);  // nothing past the record
    EXPECT_EQ(record[kPortRecordSize + 1], 0xEE);
  }
}

// The card write works from the DCFG 10 record and sends the card's own settings block, so one
// source needs both records' sizes.
TEST_F(Card, CardSettingsAndRbxRecordSizesAreDistinct) {
  EXPECT_EQ(kRbxCardSettingsSize, 32);
  EXPECT_EQ(kRbxConfigInfoSize, 50u);
}

void CountDot(void* context) {
  ++*static_cast<int*>(context);
}

TEST_F(Card, RbxTransferWritesFortyBytesToPort378Only) {
  uint8_t config[32];
  // The bytes run from 0xC0 to 0xDF without a repeat, so a swapped or skipped byte shows in the
  // trace.
  for (int i = 0; i < 32; ++i) config[i] = static_cast<uint8_t>(0xC0 + i);
  std::string rbxLine = "rbx-config";
  for (uint8_t b : config) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", b);
    rbxLine += hex;
  }
  struct Case {
    const char* machine;
    bool card;
  };
  // The first row has neither port nor card and still expects the whole transfer at 0x378; the
  // last has a port at 0x278 that must stay untouched.
  const Case cases[] = {{"", false},
                        {"lpt1 = 0x378\n", false},
                        {"[rbx]\n", true},
                        {"lpt1 = 0x378\nlpt2 = 0x278\n[rbx]\n[rb6]\n", true}};
  for (const Case& c : cases) {
    Use(c.machine);
    int dots = 0;
    uint32_t before = MachinePeekDword(0x40, 0x6C);
    WriteRbxCard(config, CountDot, &dots);
    uint32_t after = MachinePeekDword(0x40, 0x6C);
    EXPECT_EQ(dots, kRbxTransferDots) << c.machine;
    // Forty bytes leave 39 gaps, and a two-tick wait moves the fast counter by 4, which makes 156.
    EXPECT_EQ(after - before, 39u * 2u * 2u) << "39 waits of two ticks";

    std::vector<std::string> expected;
    auto out = [&](uint8_t b) {
      char line[32];
      std::snprintf(line, sizeof line, "out 0x378 0x%02x", b);
      expected.push_back(line);
    };
    out(0);
    out(0);
    for (uint8_t b : kRbxLeadIn) out(b);
    for (uint8_t b : config) out(b);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kRbxTransferSize));
    // A card adds its own trace line with the 32 settings bytes, after the last byte has gone out.
    if (c.card) expected.push_back(rbxLine);
    EXPECT_EQ(MachineRecordedTrace(), expected) << c.machine;
  }
}

// The dots come after the second zero, after lead-in bytes 1, 3 and 5 and after every
// odd-numbered configuration byte.
TEST_F(Card, ProgressDotsFollowTheTransfer) {
  Use("");
  struct Log {
    std::vector<size_t> bytesAtDot;
  } log;
  auto dot = [](void* context) {
    static_cast<Log*>(context)->bytesAtDot.push_back(MachineRecordedTrace().size());
  };
  uint8_t config[32] = {};
  WriteRbxCard(config, dot, &log);
  // Without a card the trace holds one line for each byte sent, so its length is the byte count at
  // a dot. Two zeros and six lead-in bytes make 8; configuration byte 1 then gives 10 and byte 31
  // gives 40.
  std::vector<size_t> expected = {2, 4, 6, 8};
  for (size_t i = 1; i < 32; i += 2) expected.push_back(8 + i + 1);
  EXPECT_EQ(log.bytesAtDot, expected);
  // Without a callback the transfer is the same.
  MachineRecordTrace(true);
  WriteRbxCard(config, nullptr, nullptr);
  EXPECT_EQ(MachineRecordedTrace().size(), 40u);
}

}  // namespace
