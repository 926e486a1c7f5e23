// The simulated PC: the hardware the programs reach directly.
//
// A real-mode address space of 1 MiB (BIOS data area, option ROMs, the BIOS's system
// configuration table), an I/O port space with the controller cards, the LMQ adapter and the
// printer ports, the BIOS tick clock, the DOS device of the ASPI manager, and the answers of
// the BIOS, the mouse driver and the multiplex interrupt. A machine file (KVT_MACHINE)
// describes what is attached, and its [host] section takes the drives and printer ports of the
// running system (host.h); without one the machine is a colour PC with a mouse and nothing
// else. Port writes and a few other events can be traced to a file (KVT_MACHINE_TRACE).
//
// The machine is usable without being started: it then is the default PC with the real clock
// and no trace. Programs call MachineStartFromEnvironment first thing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The maker's identification text that a genuine LMQ adapter's ROM holds at offset 0x009A
// (machine file: rom_text = genuine), which the programs' probe looks for.
inline constexpr char kLmqRomText[] =
    "LMQ Tape Interface BIOS 2.10 (C) Copyright KVT Tape Systems 1992. All rights reserved.";

// ---- Lifecycle ------------------------------------------------------------------------------

// The KVT_MACHINE value that names the host machine rather than a file: a machine whose
// drives and printer ports are those of the running system, as a file of "[host]" alone.
inline constexpr char kHostMachineName[] = "host";

// Configures the machine from KVT_MACHINE (a machine file, or kHostMachineName; unset or
// empty: the default PC) and opens the trace named by KVT_MACHINE_TRACE. Empty on success,
// otherwise a message naming the file, the line and what is wrong; the machine is then the default
// PC. A program prints the message and exits with status 2 before doing anything else.
[[nodiscard]] std::string MachineStartFromEnvironment();

// Configures the machine from machine-file text; fileName is only used in messages. Empty on
// success, otherwise the message (and the machine is the default PC). The trace is kept.
[[nodiscard]] std::string MachineConfigure(const std::string& text, const std::string& fileName);

// The largest machine file read, in bytes (1 MiB); a larger one is refused.
inline constexpr uint64_t kMaxMachineFileSize = 1024 * 1024;

// Reads and applies a machine file. Empty on success, otherwise the message. A path that
// names no regular file (a FIFO, a device, a socket, a directory) is refused at once with what
// it names; so is a file larger than kMaxMachineFileSize.
[[nodiscard]] std::string MachineLoadFile(const char* path);

// Back to the default PC with no trace, no recording and the clock in real mode.
void ResetMachine();

// ---- I/O ports ------------------------------------------------------------------------------

// A byte read; an address nothing answers reads 0xFF (open bus).
[[nodiscard]] uint8_t MachineIn(uint16_t port);
// A 16-bit read: the byte at port, then the byte at port + 1 as the high byte.
[[nodiscard]] uint16_t MachineInWord(uint16_t port);
// A byte write; it is traced as "out PORT VALUE".
void MachineOut(uint16_t port, uint8_t value);

// ---- Memory ---------------------------------------------------------------------------------

// Reads of the real-mode address space (segment * 16 + offset, wrapping at 1 MiB).
[[nodiscard]] uint8_t MachinePeek(uint16_t segment, uint16_t offset);
[[nodiscard]] uint16_t MachinePeekWord(uint16_t segment, uint16_t offset);
[[nodiscard]] uint32_t MachinePeekDword(uint16_t segment, uint16_t offset);
// Writes into memory below the ROM areas (RAM and the video memory); writes into ROM areas are
// ignored.
void MachinePoke(uint16_t segment, uint16_t offset, uint8_t value);
void MachinePokeWord(uint16_t segment, uint16_t offset, uint16_t value);
// size bytes from offset on, each written as MachinePoke writes it (the offset wraps within
// the segment).
void MachinePokeBytes(uint16_t segment, uint16_t offset, const uint8_t* bytes, size_t size);

// ---- Time -----------------------------------------------------------------------------------

// The BIOS tick counter (0040:006C), read with interrupts disabled around the read. A read
// never blocks. Real clock: the counter follows the host clock at about 18.2 ticks a second,
// counted from local midnight. Fast clock: every read moves the counter on by one.
[[nodiscard]] uint32_t MachineReadTickCounter();
// Halts until the next timer tick is due, as a processor halts until the timer interrupt, so
// that a wait on the counter sleeps instead of spinning. Fast clock: returns at once (the next
// read moves the counter anyway).
void MachineAwaitNextTick();
// True when the machine runs the fast clock.
[[nodiscard]] bool MachineFastClock();

// ---- DOS and BIOS calls ---------------------------------------------------------------------

// DOS open (function 0x3D) of a character device by name; only devices exist here. 0 and a
// handle on success, otherwise the DOS error (2, file not found).
[[nodiscard]] int MachineDosOpen(const char* name, uint8_t accessMode, uint16_t* handle);
// DOS close (function 0x3E): 0, or 6 (invalid handle).
int MachineDosClose(uint16_t handle);

// INT 15h, AH = C0h: true and the location of the system configuration table (its feature
// byte 1 is at offset 5), or false when the BIOS does not answer.
[[nodiscard]] bool MachineSystemConfiguration(uint16_t* segment, uint16_t* offset);

// INT 2Fh with AX as given; returns AX afterwards (unchanged when nobody answers).
[[nodiscard]] uint16_t MachineMultiplex(uint16_t ax);

// INT 33h, the mouse driver. Registers in and out; without a mouse driver nothing changes.
struct MouseRegs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
void MachineMouseCall(MouseRegs* regs);

// ---- What the terminal layer feeds in -------------------------------------------------------

// The user moved the mouse to a 1-based text column and row (clipped to 80 x 25); not traced.
void MachineMouseTrack(int column, int row);
// Sets the Shift bits of the BIOS keyboard flags (0040:0017, bits 0 and 1).
void MachineSetShiftKeys(bool leftShift, bool rightShift);

// ---- Drives seen by the driver host ---------------------------------------------------------

struct MachineDrive {
  std::string vendor;   // at most 8 characters
  std::string product;  // at most 16 characters
  uint8_t address[4] = {};
  bool stacker = false;
  bool inUse = false;  // Windows NT only
};

[[nodiscard]] bool MachineAspiInstalled();
[[nodiscard]] const std::vector<MachineDrive>& MachineAspiDrives();
[[nodiscard]] bool MachineNtRunning();
[[nodiscard]] const std::vector<MachineDrive>& MachineNtDrives();
// A drive scan starts: drives the machine takes from the host are read again, so that a scan
// sees drives that came, went or were freed since. Drives a machine file lists stay as they are.
void MachineRescanAspiDrives();
void MachineRescanNtDrives();

// ---- Trace ----------------------------------------------------------------------------------

// Appends trace lines to the file at path from now on (null or empty: no file). False when
// the file cannot be opened.
[[nodiscard]] bool MachineTraceTo(const char* path);
// Traces a far call into a stand-in driver: "driver ID REQUEST ARGUMENT", the interface id the
// driver serves and the request in decimal, the 32-bit argument as 0x and eight hexadecimal
// digits.
void MachineTraceDriverRequest(uint16_t id, uint16_t request, uint32_t argument);
// Keeps every trace line in memory as well (for tests), starting with an empty record.
void MachineRecordTrace(bool on);
[[nodiscard]] const std::vector<std::string>& MachineRecordedTrace();
