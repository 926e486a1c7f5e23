// Hardware probes shared by both programs: the BIOS tick wait, the printer-port scan, and the
// detection of the installed tape interface.
//
// Everything here reaches the hardware through the simulated PC's port, memory and DOS
// functions, exactly as a real-mode program would.
#pragma once

#include <cstdint>

#include "config/records.h"

// Returns after the BIOS tick counter has changed n times (n = 0 returns at once); two rounds
// last between one and two timer ticks.
void WaitTicks(uint16_t n);

// The result of a printer-port scan, per BIOS entry LPT1 to LPT4: the entry's number among the
// responding ports (1 = first, 0 = did not respond or no entry) and its base when it responded.
struct PrinterPortScan {
  uint16_t number[4] = {};
  uint16_t base[4] = {};
};

// Writes 0x55 and then 0xAA to the data port of each entry of the BIOS printer-port table,
// reading each back after two ticks; returns how many ports echoed both.
[[nodiscard]] uint16_t ScanPrinterPorts(PrinterPortScan* result);

// Probes the RBX card, the RB-6 card, the LMQ adapter, the ASPI manager and the printer ports,
// in that order, and returns the id of the first that answers, or 0.
[[nodiscard]] int16_t DetectInterface();

// The single probes, in the order DetectInterface runs them.
[[nodiscard]] bool ProbeRbxCard();
[[nodiscard]] bool ProbeRb6Card();
[[nodiscard]] bool ProbeLmqAdapter();
[[nodiscard]] bool ProbeAspiManager();

// Of the maker's identification text that a genuine LMQ adapter's ROM holds (kLmqRomText,
// machine.h), the first kLmqIdTextLength characters are compared.
inline constexpr int kLmqIdTextLength = 58;
