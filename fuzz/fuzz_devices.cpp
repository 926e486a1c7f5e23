// Drives the simulated PC's device models as the programs do: port reads and writes (the
// cards, the LMQ adapter, the printer ports, the RBX card's configuration transfer), the tick
// counter and its wait, memory reads and writes, the mouse driver, the keyboard flags and
// buffer, the DOS device of the ASPI manager and the multiplex interrupt, on a machine the
// input describes. Nothing may crash, and every answer must be the one the hardware gives:
// open bus where nothing answers, a printer port's data latch, a counter that moves on by one
// for every read of the fast clock and stays within a day, RAM that keeps what was written and
// ROM that does not, a mouse inside the screen, the two keystrokes put into the buffer, one
// trace line per port write and an "rbx-config" line for every complete transfer.
//
// The input: eight bytes that describe the machine, then operations of four bytes each.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/services.h"

namespace {

constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint8_t kLeadIn[6] = {0x1B, 0x52, 0x42, 0x58, 0xE7, 0x3C};
constexpr uint16_t kPrinterBases[] = {0, 0x378, 0x278, 0x3BC};
constexpr uint16_t kLmqBases[] = {0x140, 0x150, 0x160, 0x170, 0x180};
// Ports worth aiming at: the cards, the LMQ bases, the printer ports, the RBX listen port.
constexpr uint16_t kPorts[] = {0x340, 0x342, 0x34F, 0x360, 0x362, 0x140, 0x145, 0x146, 0x14A,
                               0x150, 0x155, 0x156, 0x15A, 0x160, 0x180, 0x18A, 0x378, 0x379,
                               0x37A, 0x278, 0x279, 0x27A, 0x3BC, 0x3BD, 0x3BE, 0x3BF, 0x000};

// A broken check names its line of this file before it stops the run.
void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check at line %d failed\n", line);
  std::abort();
}

struct Machine {
  bool fast = true;
  bool mouse = true;
  bool windows = false;
  bool rbx = false, rb6 = false, lmq = false, aspi = false;
  uint16_t lmqBase = 0x150;
  uint16_t lpt[4] = {};
  bool dead[4] = {};
};

// The machine file the description stands for.
std::string Describe(const uint8_t* d, Machine* m) {
  m->fast = (d[0] & 0x10) == 0;
  m->mouse = (d[0] & 0x08) == 0;
  m->windows = d[0] & 0x04;
  m->rbx = d[1] & 1;
  m->rb6 = d[1] & 2;
  m->lmq = d[1] & 4;
  m->aspi = d[1] & 8;
  m->lmqBase = kLmqBases[(d[1] >> 4) % 5];
  std::string text = "[machine]\n";
  text += std::string("display = ") + (d[0] & 1 ? "mono" : "color") + "\n";
  text += std::string("micro_channel = ") + (d[0] & 2 ? "yes" : "no") + "\n";
  text += std::string("windows = ") + (m->windows ? "yes" : "no") + "\n";
  text += std::string("mouse = ") + (m->mouse ? "yes" : "no") + "\n";
  text += std::string("clock = ") + (m->fast ? "fast" : "real") + "\n";
  std::string dead;
  for (int i = 0; i < 4; ++i) {
    const uint16_t base = kPrinterBases[(d[2] >> (2 * i)) & 3];
    bool taken = false;
    for (int j = 0; j < i; ++j) taken = taken || m->lpt[j] == base;
    if (base == 0 || taken) continue;
    m->lpt[i] = base;
    char line[32];
    std::snprintf(line, sizeof line, "lpt%d = 0x%x\n", i + 1, base);
    text += line;
    if (d[3] >> i & 1) {
      m->dead[i] = true;
      std::snprintf(line, sizeof line, "%s0x%x", dead.empty() ? "" : " ", base);
      dead += line;
    }
  }
  if (!dead.empty()) text += "dead_ports = " + dead + "\n";
  if (m->rbx) text += "[rbx]\n";
  if (m->rb6) text += "[rb6]\n";
  if (m->lmq) {
    char line[96];
    std::snprintf(line, sizeof line, "[lmq]\nbase = 0x%x\nid = 0x%02x%02x\nrom = %d\n", m->lmqBase,
                  d[4], d[5], d[6] & 3);
    text += line;
    if (d[6] & 4) text += "rom_text = not the maker's\n";
  }
  if (m->aspi) text += "[aspi]\ndrive = V | P | 0 1 2 3\n";
  return text;
}

bool InRange(uint16_t port, uint16_t base, uint16_t size) {
  return port >= base && port < base + size;
}

// Whether a device answers at port: a card, the LMQ adapter, a printer port.
bool Answered(const Machine& m, uint16_t port) {
  if (m.rbx && InRange(port, 0x340, 16)) return true;
  if (m.rb6 && InRange(port, 0x360, 16)) return true;
  if (m.lmq && InRange(port, m.lmqBase, 16)) return true;
  for (uint16_t b : m.lpt) {
    if (b != 0 && InRange(port, b, 3)) return true;
  }
  return false;
}

// The printer port whose registers hold port, alone there (no card on the same ports).
int PrinterAlone(const Machine& m, uint16_t port) {
  for (int i = 0; i < 4; ++i) {
    if (m.lpt[i] == 0 || !InRange(port, m.lpt[i], 3)) continue;
    if ((m.rbx && InRange(port, 0x340, 16)) || (m.rb6 && InRange(port, 0x360, 16)) ||
        (m.lmq && InRange(port, m.lmqBase, 16)))
      return -1;
    return i;
  }
  return -1;
}

// What the RBX card is expected to take from the bytes on port 0x378.
struct RbxModel {
  uint8_t history[6] = {};
  int collected = -1;
  uint8_t config[32] = {};
  // True when the byte completes a configuration.
  bool Take(uint8_t v) {
    if (collected >= 0) {
      config[collected++] = v;
      if (collected < 32) return false;
      collected = -1;
      for (uint8_t& h : history) h = 0;
      return true;
    }
    for (int i = 0; i < 5; ++i) history[i] = history[i + 1];
    history[5] = v;
    bool lead = true;
    for (int i = 0; i < 6; ++i) lead = lead && history[i] == kLeadIn[i];
    if (lead) collected = 0;
    return false;
  }
  std::string Line() const {
    std::string line = "rbx-config";
    char hex[4];
    for (uint8_t b : config) {
      std::snprintf(hex, sizeof hex, " %02x", b);
      line += hex;
    }
    return line;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  Machine m;
  const std::string text = Describe(data, &m);
  const std::string problem = MachineConfigure(text, "devices.ini");
  if (!problem.empty()) {
    std::fprintf(stderr, "refused:\n%s\n%s\n", text.c_str(), problem.c_str());
    std::abort();
  }
  MachineRecordTrace(true);
  size_t traced = 0;
  auto lines = [&] { return MachineRecordedTrace().size(); };
  RbxModel rbx;
  uint8_t latch[4] = {};
  bool latchKnown[4] = {};
  bool tableTouched = false;
  uint32_t lastTicks = 0;
  bool ticked = false;
  uint16_t dosHandle = 0;
  bool dosOpen = false;

  auto out = [&](uint16_t port, uint8_t v) {
    MachineOut(port, v);
    const auto& trace = MachineRecordedTrace();
    Check(lines() == traced + 1 || (m.rbx && port == 0x378 && lines() == traced + 2));
    char line[32];
    std::snprintf(line, sizeof line, "out 0x%03x 0x%02x", port, v);
    Check(trace[traced] == line);
    traced = lines();
    if (m.rbx && port == 0x378 && rbx.Take(v)) {
      Check(lines() >= 2 && trace[lines() - 1] == rbx.Line());
    } else {
      Check(trace.back() == line);
    }
    const int p = PrinterAlone(m, port);
    if (p >= 0 && port == m.lpt[p]) {
      latch[p] = v;
      latchKnown[p] = true;
    }
  };

  for (size_t at = 8; at + 4 <= size; at += 4) {
    const uint8_t op = data[at] % 14;
    const uint8_t a = data[at + 1], b = data[at + 2], c = data[at + 3];
    const uint16_t port = a < 0xC0 ? kPorts[a % (sizeof kPorts / sizeof kPorts[0])]
                                   : static_cast<uint16_t>(b << 8 | c);
    switch (op) {
      case 0:
        out(port, b);
        break;
      case 1: {
        const uint8_t v = MachineIn(port);
        if (!Answered(m, port)) Check(v == 0xFF);
        const int p = PrinterAlone(m, port);
        if (p >= 0 && m.dead[p]) Check(v == 0xFF);
        if (p >= 0 && !m.dead[p] && port == m.lpt[p] && latchKnown[p]) Check(v == latch[p]);
        if (p >= 0 && !m.dead[p] && port == m.lpt[p] + 1) Check(v == 0xDF);
        if (m.lmq && !m.rbx && !m.rb6 && port == m.lmqBase + 5 && PrinterAlone(m, port) < 0)
          Check(v == data[5]);
        break;
      }
      case 2:
        (void)MachineInWord(port);
        break;
      case 3: {
        const uint32_t t = MachineReadTickCounter();
        Check(t < kTicksPerDay);
        if (m.fast && ticked) Check(t == (lastTicks + 1) % kTicksPerDay);
        if (!m.fast && ticked) Check(t >= lastTicks || lastTicks - t > kTicksPerDay / 2);
        lastTicks = t;
        ticked = true;
        break;
      }
      case 4:
        // The real clock's wait sleeps until the next tick, too long for a fuzzer's input; the
        // fast clock's returns at once.
        if (m.fast) MachineAwaitNextTick();
        break;
      case 5: {
        const uint16_t segment = static_cast<uint16_t>(a << 8 | (b & 0xF0));
        const uint16_t offset = static_cast<uint16_t>(b << 8 | c);
        const uint32_t linear = (uint32_t{segment} * 16 + offset) & 0xFFFFF;
        const uint8_t before = MachinePeek(segment, offset);
        MachinePoke(segment, offset, static_cast<uint8_t>(c ^ 0xA5));
        const uint8_t after = MachinePeek(segment, offset);
        const bool ticks = linear >= 0x46C && linear < 0x470;
        // RAM and video memory take what is written; the ROMs from 0xC0000 on do not.
        if (linear >= 0xC0000) Check(after == before);
        if (linear < 0xC0000 && !ticks) Check(after == static_cast<uint8_t>(c ^ 0xA5));
        tableTouched = tableTouched || (linear >= 0x408 && linear < 0x410);
        // A write into the counter sets it: the next read moves on from there.
        if (ticks) ticked = false;
        break;
      }
      case 6: {
        MouseRegs r;
        r.ax = static_cast<uint16_t>(a % 6);
        r.cx = static_cast<uint16_t>(b * 9 - 300);
        r.dx = static_cast<uint16_t>(c * 3 - 100);
        MachineMouseCall(&r);
        if (m.mouse && a % 6 == 0) Check(r.ax == 0xFFFF && r.bx == 2);
        int16_t column = 0, row = 0;
        const bool has = MachineMousePosition(&column, &row);
        Check(has == m.mouse);
        if (has) Check(column >= 1 && column <= 80 && row >= 1 && row <= 25);
        traced = lines();
        break;
      }
      case 7:
        if (a & 1) {
          MachineMouseTrack(b - 40, c - 40);
        } else {
          MachineMoveMouse(static_cast<int16_t>(b - 40), static_cast<int16_t>(c - 40));
        }
        traced = lines();
        break;
      case 8:
        MachineSetShiftKeys(a & 1, a & 2);
        Check(MachineShiftHeld() == ((a & 3) != 0));
        break;
      case 9: {
        MachineSetKeyboardBuffer(a, b, c, static_cast<uint8_t>(a ^ c));
        traced = lines();
        uint16_t keys[4] = {};
        Check(MachineKeyboardBuffer(keys, 4) == 2);
        Check(keys[0] == (a << 8 | b) && keys[1] == (c << 8 | (a ^ c)));
        break;
      }
      case 10:
        if (dosOpen && (a & 1)) {
          Check(MachineDosClose(dosHandle) == 0);
          Check(MachineDosClose(dosHandle) == 6);
          dosOpen = false;
        } else {
          uint16_t h = 0;
          const int rc = MachineDosOpen(a & 2 ? "SCSIMGR$" : "NOSUCH$", b, &h);
          // Access modes 0 to 2 only (read, write, both).
          Check(rc == ((b & 7) > 2 ? 12 : m.aspi && (a & 2) ? 0 : 2));
          if (rc == 0 && !dosOpen) {
            dosHandle = h;
            dosOpen = true;
          } else if (rc == 0) {
            Check(MachineDosClose(h) == 0);
          }
        }
        break;
      case 11:
        (void)MachineMultiplex(static_cast<uint16_t>(b << 8 | c));
        Check(MachineWindowsRunning() == m.windows);
        break;
      case 12:
        if (!tableTouched) {
          for (int n = 1; n <= 4; ++n) Check(MachinePrinterPortBase(n) == m.lpt[n - 1]);
        }
        Check(MachinePrinterPortBase(0) == 0 && MachinePrinterPortBase(5) == 0);
        break;
      case 13:
        // A whole transfer to the RBX card: the lead-in, then 32 bytes.
        for (uint8_t v : kLeadIn) out(0x378, v);
        for (int i = 0; i < 32; ++i) out(0x378, static_cast<uint8_t>(a + i * b));
        break;
    }
    Check(lines() == traced);
  }
  MachineRecordTrace(false);
  return 0;
}
