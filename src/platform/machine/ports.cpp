// The I/O port space: the RBX and RB-6 cards, the LMQ adapter, the printer ports, open bus.
#include <cstdio>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/state.h"

namespace {

constexpr uint8_t kOpenBus = 0xFF;
constexpr uint8_t kRbxHandshakeIn = 0x5A;
constexpr uint8_t kRbxHandshakeOut = 0xA5;

// The sum is an int, so a base close to 0xFFFF cannot wrap round to low ports.
bool InCard(uint16_t port, uint16_t base) {
  return port >= base && port < base + 16;
}

// The first entry whose three ports include the address wins. *reg is written only on a match, and
// the pointer refers into m.printers, so it must not outlive a change to that vector.
PrinterPortModel* PrinterAt(MachineState& m, uint16_t port, uint16_t* reg) {
  for (PrinterPortModel& p : m.printers) {
    if (port >= p.base && port < p.base + 3) {
      *reg = static_cast<uint16_t>(port - p.base);
      return &p;
    }
  }
  return nullptr;
}

uint8_t ReadPrinter(const PrinterPortModel& p, uint16_t reg) {
  if (p.dead) return kOpenBus;
  switch (reg) {
    case 0:
      return p.data;
    case 1:
      return 0xDF;  // not busy, acknowledged, selected, no error
    default:
      return static_cast<uint8_t>(0xE0 | p.control);
  }
}

// The RBX card watches every byte on port 0x378: after its firmware lead-in it takes the next
// 32 bytes as its configuration.
void RbxListen(MachineState& m, uint8_t value) {
  // Configuration bytes bypass the history, so a lead-in that occurs among the 32 is stored as
  // data and does not restart the count.
  if (m.rbxCollected >= 0) {
    m.rbxConfig[m.rbxCollected++] = value;
    if (m.rbxCollected == 32) {
      std::string line = "rbx-config";
      char hex[4];
      for (uint8_t b : m.rbxConfig) {
        std::snprintf(hex, sizeof hex, " %02x", b);
        line += hex;
      }
      TraceLine(line);
      m.rbxCollected = -1;
      for (uint8_t& h : m.rbxHistory) h = 0;
    }
    return;
  }
  // The window slides by one byte, so the lead-in is found after any number of unrelated bytes.
  for (int i = 0; i < 5; ++i) m.rbxHistory[i] = m.rbxHistory[i + 1];
  m.rbxHistory[5] = value;
  bool leadIn = true;
  for (int i = 0; i < 6; ++i) leadIn = leadIn && m.rbxHistory[i] == kRbxFirmwareLeadIn[i];
  if (leadIn) m.rbxCollected = 0;
}

}  // namespace

uint8_t PortRead(MachineState& m, uint16_t port) {
  const MachineSpec& s = m.spec;
  // Cards are tested before printers, so on reads a card hides a printer port that overlaps its 16
  // addresses.
  if (s.rbx && InCard(port, kRbxBase)) {
    if (port == kRbxBase + 2) return m.rbxLastWrite == kRbxHandshakeIn ? kRbxHandshakeOut : 0x00;
    return 0x00;
  }
  if (s.rb6 && InCard(port, kRb6Base)) {
    if (port == kRb6Base + 2) {
      // Reading changes state: from a toggle of 0, successive reads give 0x41, 0x40, 0x41.
      m.rb6Toggle ^= 1;
      return static_cast<uint8_t>(0x40 | m.rb6Toggle);
    }
    return 0x00;
  }
  if (s.lmq && InCard(port, s.lmqBase)) {
    // The default id 0x6127 reads as 0x27 at offset 5 and 0x61 at offset 6.
    switch (port - s.lmqBase) {
      case 5:
        return static_cast<uint8_t>(s.lmqId & 0xFF);
      case 6:
        return static_cast<uint8_t>(s.lmqId >> 8);
      case 10:
        return static_cast<uint8_t>((s.lmqRom & 3) << 6 | 0x05);
      default:
        return 0x00;
    }
  }
  uint16_t reg = 0;
  if (PrinterPortModel* p = PrinterAt(m, port, &reg)) return ReadPrinter(*p, reg);
  return kOpenBus;
}

void PortWrite(MachineState& m, uint16_t port, uint8_t value) {
  const MachineSpec& s = m.spec;
  if (s.rbx && port == kRbxBase + 2) m.rbxLastWrite = value;
  // Listening does not consume the byte; a printer at the same address still stores it below.
  if (s.rbx && port == kRbxListenPort) RbxListen(m, value);
  uint16_t reg = 0;
  if (PrinterPortModel* p = PrinterAt(m, port, &reg)) {
    if (reg == 0) p->data = value;
    if (reg == 2) p->control = static_cast<uint8_t>(value & 0x1F);
  }
}

uint8_t MachineIn(uint16_t port) {
  return PortRead(Machine(), port);
}

// Two ordinary byte reads, low port first, so any read side effect happens for both; port 0xFFFF
// is followed by port 0.
uint16_t MachineInWord(uint16_t port) {
  MachineState& m = Machine();
  uint8_t low = PortRead(m, port);
  uint8_t high = PortRead(m, static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(low | high << 8);
}

void MachineOut(uint16_t port, uint8_t value) {
  MachineState& m = Machine();
  char line[32];
  // Traced before the write, so the byte that completes an RBX configuration appears ahead of its
  // rbx-config line.
  std::snprintf(line, sizeof line, "out 0x%03x 0x%02x", port, value);
  TraceLine(line);
  PortWrite(m, port, value);
}
