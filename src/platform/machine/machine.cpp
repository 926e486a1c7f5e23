/*
 * Holds one simulated PC in g_machine and answers memory, BIOS, DOS and drive queries from it. A
 * configuration, whether parsed from text, read from a file or left at its defaults, ends in
 * BuildMachine, which stores the spec and leaves the address space to be allocated on first
 * access. Public queries reach the state through Machine(), which builds the default PC if nothing
 * was configured. Single-byte accesses go through MemoryAt, which fills a ROM page when it is
 * first touched, while pokes are stopped at romStart. Peeks that overlap the tick counter bring
 * the clock up to date first.
 */
#include "platform/machine/machine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/machine/host.h"
#include "platform/machine/state.h"
#include "platform/support.h"

namespace {

MachineState g_machine;

// BIOS data area offsets (segment 0x40).
constexpr uint32_t kBda = 0x400;
constexpr uint32_t kBdaLpt = kBda + 0x08;
constexpr uint32_t kBdaEquipment = kBda + 0x10;
constexpr uint32_t kBdaMemorySize = kBda + 0x13;
constexpr uint32_t kBdaKeyboardHead = kBda + 0x1A;
constexpr uint32_t kBdaKeyboardTail = kBda + 0x1C;
constexpr uint32_t kBdaVideoMode = kBda + 0x49;
constexpr uint32_t kBdaColumns = kBda + 0x4A;
constexpr uint32_t kBdaCrtPort = kBda + 0x63;
constexpr uint32_t kBdaKeyboardStart = kBda + 0x80;
constexpr uint32_t kBdaKeyboardEnd = kBda + 0x82;
constexpr uint32_t kBdaRows = kBda + 0x84;

// The system configuration table of the BIOS (INT 15h, AH = C0h).
constexpr uint16_t kConfigSegment = 0xF000;
constexpr uint16_t kConfigOffset = 0xE6F5;

// Indexed by the spec's lmqRom, which the machine file limits to 0 to 3.
constexpr uint16_t kLmqRomSegments[4] = {0xC800, 0xCA00, 0xCE00, 0xDE00};
constexpr uint16_t kLmqTextOffset = 0x009A;

// Handles 0 to 4 are the standard handles that DOS opens for every program.
constexpr uint16_t kFirstDosHandle = 5;

// Wraps at the end of the address space: FFFF:0010 is 0xFFFF0 + 0x10 = 0x100000, which becomes
// address 0.
uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) * 16 + offset) % kMemorySize;
}

// The writes go through MemoryAt and so through MachineMemory again; the buffer must already be
// allocated, or they would start another build.
void BuildBiosDataArea(MachineState& m, const MachineSpec& s) {
  uint16_t printers = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    MemWrite16(m, kBdaLpt + 2 * i, s.lpt[i]);
    if (s.lpt[i] != 0) ++printers;
  }
  uint16_t equipment = 0x0001;            // a floppy drive
  equipment |= s.mono ? 0x0030 : 0x0020;  // initial video mode 80 x 25 mono or colour
  if (s.mouse) equipment |= 0x0004;       // pointing device
  // The printer count takes bits 14 and 15. A colour PC with a mouse and two printers gets 0x0001
  // + 0x0020 + 0x0004 + 0x8000 = 0x8025.
  equipment |= static_cast<uint16_t>((printers & 3) << 14);
  MemWrite16(m, kBdaEquipment, equipment);
  MemWrite16(m, kBdaMemorySize, 640);
  // Equal head and tail mean an empty keyboard buffer. The four values are offsets in segment
  // 0x40, and 0x1E to 0x3E leaves room for 16 two-byte keys.
  MemWrite16(m, kBdaKeyboardHead, 0x1E);
  MemWrite16(m, kBdaKeyboardTail, 0x1E);
  MemWrite16(m, kBdaKeyboardStart, 0x1E);
  MemWrite16(m, kBdaKeyboardEnd, 0x3E);
  MemWrite8(m, kBdaVideoMode, s.mono ? 7 : 3);
  MemWrite16(m, kBdaColumns, 80);
  MemWrite16(m, kBdaCrtPort, s.mono ? 0x3B4 : 0x3D4);
  MemWrite8(m, kBdaRows, 24);
}

// One page of the ROM area as the machine was built: 0xFF where no ROM answers, the BIOS's
// configuration table, date and model byte, and the LMQ card's ROM, each byte that falls in it.
void BuildRomPage(MachineState& m, uint32_t page) {
  // Writes straight into the buffer rather than through MemoryAt, since the page being built is
  // the one MemoryAt is about to return.
  uint8_t* bytes = m.memory.data();
  const MachineSpec& s = m.spec;
  std::memset(bytes + page, 0xFF, kRomPageSize);
  // Drops bytes outside this page, so the code below can put whole items without asking where they
  // lie; an item that spans two pages is completed when the other page is built.
  const auto put = [&](uint32_t address, uint8_t value) {
    if (address >= page && address < page + kRomPageSize) bytes[address] = value;
  };
  uint32_t table = Linear(kConfigSegment, kConfigOffset);
  // The first two bytes are the length of what follows, 8, low byte first. Offset 5 is feature
  // byte 1: 0x70, or 0x72 with a Micro Channel bus.
  const uint8_t config[10] = {8,    0,
                              0xFC, static_cast<uint8_t>(s.microChannel ? 0x04 : 0x01),
                              0,    static_cast<uint8_t>(0x70 | (s.microChannel ? 0x02 : 0)),
                              0,    0,
                              0,    0};
  for (uint32_t i = 0; i < sizeof config; ++i) put(table + i, config[i]);
  const char date[] = "01/10/92";
  for (uint32_t i = 0; i < 8; ++i) put(Linear(0xF000, 0xFFF5) + i, static_cast<uint8_t>(date[i]));
  put(Linear(0xF000, 0xFFFE), 0xFC);

  if (s.lmq) {
    // The mask keeps the index inside the four-entry table whatever the spec holds.
    uint32_t rom = Linear(kLmqRomSegments[s.lmqRom & 3], 0);
    put(rom, 0x55);
    put(rom + 1, 0xAA);
    put(rom + 2, 16);  // 8 KiB in 512-byte blocks
    const std::string_view text = s.lmqGenuine ? std::string_view(kLmqRomText) : s.lmqText;
    uint32_t at = rom + kLmqTextOffset;
    // Writes the text and a terminating zero, and zeros up to 64 bytes if the text is shorter: 3
    // characters are followed by 61 zeros. The second condition ends the loop at the page's end,
    // where put would drop the rest anyway.
    for (size_t i = 0; (i < 64 || i <= text.size()) && at + i < page + kRomPageSize; ++i)
      put(static_cast<uint32_t>(at + i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
}

void ApplyDefaultIfNeeded(MachineState& m) {
  if (!m.built) BuildMachine(m, MachineSpec{});
}

}  // namespace

MachineState& Machine() {
  ApplyDefaultIfNeeded(g_machine);
  return g_machine;
}

// Replaces the whole state but carries the trace and the recording over, so a new configuration
// does not end a running trace. spec must not refer to m.spec, because m is reset before spec is
// copied.
void BuildMachine(MachineState& m, const MachineSpec& spec) {
  int traceFd = m.traceFd;
  bool recording = m.recording;
  std::vector<std::string> recorded = std::move(m.recorded);
  m = MachineState{};
  m.traceFd = traceFd;
  m.recording = recording;
  m.recorded = std::move(recorded);
  m.built = true;
  m.spec = spec;
  m.romStart = 0xC0000;
  // Zero entries get no model, so an index in m.printers is not an LPT number: with only lpt2 set,
  // its model is at index 0.
  for (uint16_t base : spec.lpt) {
    if (base == 0) continue;
    PrinterPortModel p;
    p.base = base;
    for (uint16_t d : spec.deadPorts)
      if (d == base) p.dead = true;
    m.printers.push_back(p);
  }
}

// Allocates and fills the address space on the first call after BuildMachine; later calls only
// return it.
uint8_t* MachineMemory(MachineState& m) {
  if (m.memory.empty()) {
    // The address space as the machine was built: zeroed RAM, the BIOS data area, the ROMs
    // and the tick counter where the clock started.
    m.memory.bytes.reset(static_cast<uint8_t*>(std::calloc(kMemorySize, 1)));
    if (m.memory.empty()) std::abort();  // as a failed allocation of the C++ runtime ends
    m.memory.romPagesBuilt = 0;
    // MemWrite16 calls back into this function; that ends at once because the buffer is no longer
    // empty.
    BuildBiosDataArea(m, m.spec);
    // Must come before clockBase is read for the initial counter.
    ClockStart(m);
    const uint32_t ticks = m.spec.fastClock ? 0 : m.clockBase;
    // The 32-bit counter is stored as two words, low word first, which matches the byte order
    // MachinePeekDword reads.
    MemWrite16(m, kBda + 0x6C, static_cast<uint16_t>(ticks & 0xFFFF));
    MemWrite16(m, kBda + 0x6E, static_cast<uint16_t>(ticks >> 16));
  }
  return m.memory.data();
}

// The pointer is good for this one byte only: the next address may lie in a ROM page not yet
// built, or wrap to 0, so multi-byte accesses call this once per byte.
uint8_t* MemoryAt(MachineState& m, uint32_t address) {
  uint8_t* bytes = MachineMemory(m);
  address %= kMemorySize;
  if (address >= kRomArea) {
    const uint32_t index = (address - kRomArea) / kRomPageSize;
    // One bit per ROM page, so the ROM area may have at most 64 pages.
    const uint64_t bit = uint64_t{1} << index;
    if ((m.memory.romPagesBuilt & bit) == 0) {
      m.memory.romPagesBuilt |= bit;
      BuildRomPage(m, kRomArea + index * kRomPageSize);
    }
  }
  return bytes + address;
}

void ResetMachine() {
  // The trace and the recording are ended first because BuildMachine would carry them into the new
  // machine.
  CloseTrace(g_machine);
  g_machine.recording = false;
  g_machine.recorded.clear();
  BuildMachine(g_machine, MachineSpec{});
}

std::string MachineConfigure(const std::string& text, const std::string& fileName) {
  MachineSpec spec;
  std::string error = ParseMachineSpec(text, fileName, &spec);
  // Host drives and ports are looked up only for a spec that parsed; after an error the default PC
  // is built instead.
  if (error.empty()) ApplyHostMachine(&spec);
  BuildMachine(g_machine, error.empty() ? spec : MachineSpec{});
  return error;
}

namespace {

// The whole machine file, at most kMaxMachineFileSize bytes; empty on success, otherwise what
// is wrong with it.
std::string ReadMachineFile(const char* path, std::string* text) {
  int handle = -1;
  const int opened = FileOpen(path, kOpenRead, &handle);
  if (opened != 0) {
    // A null kind means the open failed for some reason other than the type of the file.
    if (const char* kind = FileKindName(opened))
      return std::string("the machine file is ") + kind + ", not a regular file";
    return "cannot open the machine file";
  }
  std::string problem;
  uint64_t length = 0;
  // A failing length query is no error here, because the loop below enforces the same limit on the
  // bytes actually read.
  if (FileLength(handle, &length) == 0 && length > kMaxMachineFileSize) {
    problem = "the machine file is larger than 1 MiB";
  }
  char chunk[16384];
  while (problem.empty()) {
    uint16_t got = 0;
    if (FileRead(handle, chunk, sizeof chunk, &got) != 0) {
      problem = "cannot read the machine file";
    } else if (got == 0) {
      break;
    } else if (text->size() + got > kMaxMachineFileSize) {
      problem = "the machine file is larger than 1 MiB";  // it grew while it was read
    } else {
      text->append(chunk, got);
    }
  }
  // Reached after success and after each read or size problem, so an opened handle is closed
  // either way.
  FileClose(handle);
  return problem;
}

}  // namespace

std::string MachineLoadFile(const char* path) {
  std::string text;
  if (std::string problem = ReadMachineFile(path, &text); !problem.empty()) {
    BuildMachine(g_machine, MachineSpec{});
    return ShownText(path) + ": " + problem;
  }
  return MachineConfigure(text, path);
}

std::string MachineStartFromEnvironment() {
  const char* path = std::getenv("KVT_MACHINE");
  std::string error;
  // The exact name selects the host machine before any file is tried, so a file called "host"
  // needs a path such as ./host.
  if (path != nullptr && std::strcmp(path, kHostMachineName) == 0) {
    error = MachineConfigure("[host]\n", kHostMachineName);
  } else if (path != nullptr && *path != '\0') {
    error = MachineLoadFile(path);
  } else {
    BuildMachine(g_machine, MachineSpec{});
  }
  // A configuration error returns before the trace file is opened.
  if (!error.empty()) return error;
  const char* trace = std::getenv("KVT_MACHINE_TRACE");
  if (!MachineTraceTo(trace)) return ShownText(trace) + ": cannot open the machine trace file";
  return {};
}

// ---- Memory ----

void MemWrite8(MachineState& m, uint32_t address, uint8_t value) {
  *MemoryAt(m, address) = value;
}

void MemWrite16(MachineState& m, uint32_t address, uint16_t value) {
  MemWrite8(m, address, static_cast<uint8_t>(value & 0xFF));
  MemWrite8(m, address + 1, static_cast<uint8_t>(value >> 8));
}

uint16_t MemRead16(MachineState& m, uint32_t address) {
  return static_cast<uint16_t>(*MemoryAt(m, address) | (*MemoryAt(m, address + 1) << 8));
}

namespace {

// Tests whether size bytes from address overlap the counter at 0x46C to 0x46F. A word at 0x46B
// reaches 0x46C and counts; a dword at 0x468 ends at 0x46B and does not.
bool TouchesTicks(uint32_t address, uint32_t size) {
  constexpr uint32_t ticks = kBda + 0x6C;
  return address < ticks + 4 && ticks < address + size;
}

uint8_t ReadByte(MachineState& m, uint32_t address) {
  return *MemoryAt(m, address);
}

}  // namespace

uint8_t MachinePeek(uint16_t segment, uint16_t offset) {
  MachineState& m = Machine();
  uint32_t a = Linear(segment, offset);
  // The counter in memory is only brought forward on demand, so this has to precede the read.
  if (TouchesTicks(a, 1)) ClockCatchUp(m);
  return ReadByte(m, a);
}

uint16_t MachinePeekWord(uint16_t segment, uint16_t offset) {
  MachineState& m = Machine();
  uint32_t a = Linear(segment, offset);
  if (TouchesTicks(a, 2)) ClockCatchUp(m);
  return static_cast<uint16_t>(ReadByte(m, a) | (ReadByte(m, a + 1) << 8));
}

uint32_t MachinePeekDword(uint16_t segment, uint16_t offset) {
  MachineState& m = Machine();
  uint32_t a = Linear(segment, offset);
  if (TouchesTicks(a, 4)) ClockCatchUp(m);
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(ReadByte(m, a + i)) << (8 * i);
  return v;
}

void MachinePoke(uint16_t segment, uint16_t offset, uint8_t value) {
  MachineState& m = Machine();
  uint32_t a = Linear(segment, offset);
  // Compared after wrapping, so an address past 1 MiB that wraps into low memory is written.
  if (a < m.romStart) *MemoryAt(m, a) = value;
}

void MachinePokeBytes(uint16_t segment, uint16_t offset, const uint8_t* bytes, size_t size) {
  MachineState& m = Machine();
  // Left unwrapped, unlike Linear, so that a range running past the end of memory fails the test
  // below.
  const uint32_t start = static_cast<uint32_t>(segment) * 16 + offset;
  if (offset + size <= 0x10000 && start + size <= m.romStart) {
    // Within the segment and below the ROMs: one copy.
    if (size > 0) std::memcpy(MachineMemory(m) + start, bytes, size);
    return;
  }
  // Wraps the offset byte by byte: 0x20 bytes from offset 0xFFF0 put the last 16 at offsets 0 to
  // 0x0F of the same segment.
  for (size_t i = 0; i < size; ++i) {
    const uint32_t a = Linear(segment, static_cast<uint16_t>(offset + i));
    if (a < m.romStart) *MemoryAt(m, a) = bytes[i];
  }
}

void MachinePokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  MachinePoke(segment, offset, static_cast<uint8_t>(value & 0xFF));
  MachinePoke(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

// ---- DOS and BIOS ----

int MachineDosOpen(const char* name, uint8_t accessMode, uint16_t* handle) {
  MachineState& m = Machine();
  constexpr int kFileNotFound = 2;
  constexpr int kInvalidAccess = 12;
  // The low three bits are the access: 0 read, 1 write, 2 both. This is checked before the name,
  // so a bad mode gives 12 even for an unknown device.
  if ((accessMode & 7) > 2) return kInvalidAccess;
  const char* device = "SCSIMGR$";
  // The lengths must be equal and the letters match in either case, so "scsimgr$" opens the device
  // too.
  bool match = name != nullptr && std::strlen(name) == std::strlen(device);
  for (size_t i = 0; match && device[i] != '\0'; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    match = c == device[i];
  }
  if (!match || !m.spec.aspi) return kFileNotFound;
  // Takes the lowest number from 5 up that no open entry holds: with 5 and 7 open, the result is
  // 6.
  uint16_t h = kFirstDosHandle;
  for (;; ++h) {
    bool used = false;
    for (const OpenDevice& d : m.dosHandles) used = used || (d.open && d.handle == h);
    if (!used) break;
  }
  // A closed entry is used again, so that opening and closing in turn keeps the list short.
  auto closed = std::find_if(m.dosHandles.begin(), m.dosHandles.end(),
                             [](const OpenDevice& d) { return !d.open; });
  if (closed != m.dosHandles.end()) {
    *closed = {h, true};
  } else {
    m.dosHandles.push_back({h, true});
  }
  *handle = h;
  return 0;
}

int MachineDosClose(uint16_t handle) {
  MachineState& m = Machine();
  for (OpenDevice& d : m.dosHandles) {
    if (d.open && d.handle == handle) {
      // The entry stays in the list, marked closed, for MachineDosOpen to use again.
      d.open = false;
      return 0;
    }
  }
  return 6;
}

bool MachineSystemConfiguration(uint16_t* segment, uint16_t* offset) {
  (void)Machine();
  *segment = kConfigSegment;
  *offset = kConfigOffset;
  return true;
}

uint16_t MachineMultiplex(uint16_t ax) {
  MachineState& m = Machine();
  // AL holds the major version, 3, and AH the minor, 0x0A = 10.
  if (ax == 0x1600 && m.spec.windows) return 0x0A03;  // enhanced mode, version 3.10
  return ax;
}

bool MachineAspiInstalled() {
  return Machine().spec.aspi;
}
// The reference is to the live list; a rescan or a new configuration replaces its elements, so
// pointers to single drives must not be kept across either.
const std::vector<MachineDrive>& MachineAspiDrives() {
  return Machine().spec.aspiDrives;
}
bool MachineNtRunning() {
  return Machine().spec.nt;
}
const std::vector<MachineDrive>& MachineNtDrives() {
  return Machine().spec.ntDrives;
}

void MachineRescanAspiDrives() {
  MachineSpec& spec = Machine().spec;
  // Both flags are needed: a list from the machine file is left alone, and so is a machine without
  // an ASPI manager.
  if (spec.hostAspi && spec.aspi) spec.aspiDrives = HostAspiDrives();
}

void MachineRescanNtDrives() {
  MachineSpec& spec = Machine().spec;
  if (spec.hostNt && spec.nt) spec.ntDrives = HostNtDrives();
}

bool MachineFastClock() {
  return Machine().spec.fastClock;
}
