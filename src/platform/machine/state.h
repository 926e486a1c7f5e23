// Inside the simulated PC: the description a machine file gives, and the machine's one state
// record. Only the machine's own sources include this header.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

// What a machine file describes; the defaults are the plain colour PC with a mouse.
struct MachineSpec {
  bool mono = false;
  bool microChannel = false;
  bool windows = false;
  bool mouse = true;
  bool fastClock = false;
  uint16_t lpt[4] = {};
  std::vector<uint16_t> deadPorts;

  bool rbx = false;
  bool rb6 = false;

  bool lmq = false;
  uint16_t lmqBase = 0x150;
  uint16_t lmqId = 0x6127;
  uint8_t lmqRom = 1;
  bool lmqGenuine = true;
  std::string lmqText;

  bool aspi = false;
  std::vector<MachineDrive> aspiDrives;
  bool nt = false;
  std::vector<MachineDrive> ntDrives;

  // What a [host] section takes from the running system instead (host.h).
  bool hostAspi = false;
  bool hostNt = false;
  bool hostPrinterPorts = false;
};

// The text for a message: every byte outside the printable characters 0x20 to 0x7E is shown as
// \xNN (two lower-case hexadecimal digits), so a message never carries raw control bytes.
[[nodiscard]] std::string ShownText(const std::string& text);

// Parses machine-file text. Empty on success, otherwise "FILE:LINE: reason".
[[nodiscard]] std::string ParseMachineSpec(const std::string& text, const std::string& fileName,
                                           MachineSpec* spec);

// The RBX card's firmware lead-in on port 0x378 before its 32 configuration bytes.
inline constexpr uint8_t kRbxFirmwareLeadIn[6] = {0x1B, 0x52, 0x42, 0x58, 0xE7, 0x3C};
inline constexpr uint16_t kRbxBase = 0x340;
inline constexpr uint16_t kRb6Base = 0x360;
inline constexpr uint16_t kRbxListenPort = 0x378;

inline constexpr uint32_t kMemorySize = 0x100000;
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

struct PrinterPortModel {
  uint16_t base = 0;
  bool dead = false;
  uint8_t data = 0;
  uint8_t control = 0x0C;
};

struct OpenDevice {
  uint16_t handle = 0;
  bool open = false;
};

inline constexpr uint32_t kRomArea = 0xC0000;  // the ROMs' area, up to the end of memory
inline constexpr uint32_t kRomPageSize = 0x1000;

// The address space's bytes: zeroed memory of the host (calloc), whose pages become real only
// where they are written, so that RAM the programs never touch costs nothing. The ROM area is
// filled in a page at a time, at the first access of the page (MemoryAt).
struct MachineRam {
  struct Release {
    void operator()(uint8_t* block) const { std::free(block); }
  };
  std::unique_ptr<uint8_t[], Release> bytes;
  uint64_t romPagesBuilt = 0;  // bit i: the ROM page at kRomArea + i * kRomPageSize
  [[nodiscard]] bool empty() const { return bytes == nullptr; }
  [[nodiscard]] uint8_t* data() { return bytes.get(); }
  uint8_t& operator[](size_t at) { return bytes[at]; }
};

struct MachineState {
  bool built = false;
  MachineSpec spec;
  MachineRam memory;            // kMemorySize bytes from its first use (MachineMemory)
  uint32_t romStart = 0xA0000;  // writes at or above are ignored

  // Devices.
  std::vector<PrinterPortModel> printers;
  uint8_t rbxLastWrite = 0;
  uint8_t rbxHistory[6] = {};  // the last six bytes seen on port 0x378, oldest first
  int rbxCollected = -1;       // -1: waiting for the lead-in, else configuration bytes taken
  uint8_t rbxConfig[32] = {};
  uint8_t rb6Toggle = 0;
  std::vector<OpenDevice> dosHandles;

  // Mouse, in pixels of a 640 x 200 screen.
  int mouseX = 320;
  int mouseY = 96;

  // Clock.
  bool clockStarted = false;
  timespec clockStart = {};
  uint32_t clockBase = 0;  // ticks since midnight when the clock started

  // Trace.
  int traceFd = -1;
  bool recording = false;
  std::vector<std::string> recorded;
};

// The one machine, built on first use.
MachineState& Machine();
// Rebuilds the devices from spec, keeping the trace; the address space is filled in at its
// first use, so that a program that reaches no hardware does not pay for it.
void BuildMachine(MachineState& m, const MachineSpec& spec);
// The 1 MiB address space, built at the first call after BuildMachine: the RAM below kRomArea.
// The ROM area's bytes are read and written through MemoryAt.
[[nodiscard]] uint8_t* MachineMemory(MachineState& m);
// The byte at address (modulo kMemorySize), its ROM page filled in first where it is not yet.
[[nodiscard]] uint8_t* MemoryAt(MachineState& m, uint32_t address);

void TraceLine(const std::string& line);
void CloseTrace(MachineState& m);

// Moves the counter in memory to where the clock stands (real clock only).
void ClockCatchUp(MachineState& m);
// Starts the clock at its first use (the machine's build does not); later calls do nothing.
void ClockStart(MachineState& m);

// Port models.
[[nodiscard]] uint8_t PortRead(MachineState& m, uint16_t port);
void PortWrite(MachineState& m, uint16_t port, uint8_t value);

// Little-endian access to the address space.
void MemWrite8(MachineState& m, uint32_t address, uint8_t value);
void MemWrite16(MachineState& m, uint32_t address, uint16_t value);
[[nodiscard]] uint16_t MemRead16(MachineState& m, uint32_t address);
