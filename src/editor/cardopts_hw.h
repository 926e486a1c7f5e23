// The dialog's direct hardware access: finding the printer ports for the parallel-port panel
// and sending a settings block to the RBX card.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "config/config.h"
#include "config/hwprobe.h"

// Per BIOS entry LPT1 to LPT4, its number among the listed ports (0: not listed) and its base.
// With Windows running nothing is tested: every entry of the BIOS table with a base is listed
// under its own number. Otherwise the ports are scanned and numbered in the order they answer.
PrinterPortScan FindPrinterPorts(bool windowsRunning);

// Sends the block to the card through port 0x378, adding a dot to the help line (drawn at once)
// at each step of the transfer.
void SendRbxCardBlock(const uint8_t* block);

// The settings block the card takes, built from a DCFG 10 record of size bytes: the I/O
// address divided by 8, word 24 and bytes 26-31 of the drive-type entry the record holds, and
// the drive type number; zeros elsewhere.
std::array<uint8_t, kRbxCardSettingsSize> RbxCardBlock(const uint8_t* config, size_t size);
