#include "config/hwprobe.h"

#include "platform/machine/machine.h"

namespace {

constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kLptTableOffset = 0x0008;

constexpr uint16_t kRbxRegister = 0x342;
constexpr uint8_t kRbxQuery = 0x5A;
constexpr uint8_t kRbxAnswer = 0xA5;

constexpr uint16_t kRb6Register = 0x362;

constexpr uint16_t kLmqBases[] = {0x140, 0x150, 0x160, 0x170, 0x180};
constexpr uint16_t kLmqIds[] = {0x6127, 0x60E9};
constexpr uint16_t kLmqIdPort = 5;
constexpr uint16_t kLmqRomPort = 10;
constexpr uint16_t kLmqRomSegments[] = {0xC800, 0xCA00, 0xCE00, 0xDE00};
constexpr uint16_t kLmqRomTextOffset = 0x009A;

constexpr uint8_t kDosReadOnly = 0;

// Writes value to port, waits two ticks and says whether it reads back.
bool Echoes(uint16_t port, uint8_t value) {
  MachineOut(port, value);
  WaitTicks(2);
  return MachineIn(port) == value;
}

}  // namespace

void WaitTicks(uint16_t n) {
  // Each read of the counter at 0040:006C is made with interrupts disabled around it.
  for (uint16_t round = 0; round < n; ++round) {
    // Read afresh each round, so only the first round can be shorter than a tick. Testing for a
    // change also ends the wait when the counter restarts at midnight.
    uint32_t start = MachineReadTickCounter();
    while (MachineReadTickCounter() == start) MachineAwaitNextTick();
  }
}

uint16_t ScanPrinterPorts(PrinterPortScan* result) {
  *result = PrinterPortScan{};
  uint16_t count = 0;
  for (int i = 0; i < 4; ++i) {
    uint16_t base =
        MachinePeekWord(kBiosDataSegment, static_cast<uint16_t>(kLptTableOffset + 2 * i));
    if (base == 0) continue;
    // The two patterns are complements, so every data line must read back once as 0 and once as 1.
    if (!Echoes(base, 0x55)) continue;
    if (!Echoes(base, 0xAA)) continue;
    ++count;
    // Numbers skip silent entries: if only LPT2 and LPT4 echo, number becomes {0, 1, 0, 2} and
    // base stays 0 for the other two.
    result->number[i] = count;
    result->base[i] = base;
  }
  return count;
}

bool ProbeRbxCard() {
  MachineOut(kRbxRegister, kRbxQuery);
  WaitTicks(2);
  return MachineIn(kRbxRegister) == kRbxAnswer;
}

bool ProbeRb6Card() {
  uint8_t first = MachineIn(kRb6Register);
  uint8_t second = MachineIn(kRb6Register);
  // Bit 0 must change between two successive reads, so a port that returns a constant value fails.
  return ((first ^ second) & 1) != 0;
}

bool ProbeLmqAdapter() {
  int found = -1;
  for (int i = 0; i < 5 && found < 0; ++i) {
    uint16_t id = MachineInWord(static_cast<uint16_t>(kLmqBases[i] + kLmqIdPort));
    if (id == kLmqIds[0] || id == kLmqIds[1]) found = i;
  }
  if (found < 0) return false;
  uint16_t select = MachineInWord(static_cast<uint16_t>(kLmqBases[found] + kLmqRomPort));
  uint16_t segment = kLmqRomSegments[(select & 0xFF) >> 6];
  for (int k = 0; k < kLmqIdTextLength && kLmqRomText[k] != '\0'; ++k) {
    uint8_t rom = MachinePeek(segment, static_cast<uint16_t>(kLmqRomTextOffset + k));
    if (rom != static_cast<uint8_t>(kLmqRomText[k])) return false;
  }
  return true;
}

bool ProbeAspiManager() {
  uint16_t handle = 0;
  if (MachineDosOpen("SCSIMGR$", kDosReadOnly, &handle) != 0) return false;
  // Only the success of the open matters, so the handle is given back at once.
  MachineDosClose(handle);
  return true;
}

int16_t DetectInterface() {
  if (ProbeRbxCard()) return kIfRbx;
  if (ProbeRb6Card()) return kIfRb6;
  if (ProbeLmqAdapter()) return kIfLmq;
  if (ProbeAspiManager()) return kIfAspi;
  // Comes last because an ordinary printer port passes this test too and would hide a more
  // specific interface.
  PrinterPortScan ports;
  if (ScanPrinterPorts(&ports) > 0) return kIfParallel;
  return kIfNone;
}
