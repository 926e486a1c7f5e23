// The host machine: the drives and printer ports of the running system, as a machine file's
// [host] section takes them (hostfs.h says where they are read and how).
//
// - ASPI: the sequential-access devices (type 1) of the SCSI subsystem, in address order, each
//   with its vendor (8 characters), model (16) and address: host adapter = H, target = T,
//   LUN = L and the fourth byte = C of the device's H:C:T:L. A device with a number above 255
//   is left out. A medium changer (type 8) at the same H:C:T marks the drive's stacker. The
//   ASPI manager is there when at least one such drive is.
// - Windows NT: the tape devices of the SCSI tape driver (its non-rewinding nodes nstN, in the
//   order of N), with the four numbers H, C, T and L of the device as their address; a device
//   with a number above 9 is left out. A drive is in use when a process has one of the drive's
//   tape nodes open, as its open files under /proc show (the tape is never opened here). The
//   interface is there when the SCSI tape driver is.
// - Printer ports: the first number of each parallel port's base-addr, in the order of the
//   ports, into LPT1 to LPT4 (a port without a base, or with one above 0xFFFF, is skipped;
//   ports after the fourth are left out).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/state.h"

[[nodiscard]] std::vector<MachineDrive> HostAspiDrives();
[[nodiscard]] bool HostTapeDriver();
[[nodiscard]] std::vector<MachineDrive> HostNtDrives();
// The parallel ports' bases, in the order of the ports (none is 0).
[[nodiscard]] std::vector<uint16_t> HostPrinterPorts();

// Fills what spec takes from the host: ASPI manager and drives, Windows NT and its drives,
// the printer-port table (a host port that would sit on the ports of one of the file's cards is
// left out).
void ApplyHostMachine(MachineSpec* spec);
