#include "platform/drivers/drivers.h"

#include <cstring>

#include "platform/machine/machine.h"

namespace {

// Which loaded driver a drive scan belongs to: where it was entered and the id it serves.
struct ScanOwner {
  uint16_t segment = 0;
  uint16_t entry = 0;
  uint16_t id = 0;
  bool operator==(const ScanOwner&) const = default;
};

struct DriverHostState {
  uint32_t configBuffer = 0;  // far pointer given with request 211
  ScanOwner scanOwner;
  size_t scanPosition = 0;
};

DriverHostState g_driverHost;

// Interface ids whose drivers have drives to report.
constexpr uint16_t kAspiId = 15;
constexpr uint16_t kNtId = 50;

struct Descriptor {
  bool present = false;
  uint16_t id = 0;
  uint16_t nameOffset = 0;
  uint16_t flags = 0;
};

uint16_t SegmentOf(uint32_t far) {
  return static_cast<uint16_t>(far >> 16);
}
uint16_t OffsetOf(uint32_t far) {
  return static_cast<uint16_t>(far & 0xFFFF);
}

uint8_t Peek(uint32_t far, uint16_t at) {
  return MachinePeek(SegmentOf(far), static_cast<uint16_t>(OffsetOf(far) + at));
}
void Poke(uint32_t far, uint16_t at, uint8_t value) {
  MachinePoke(SegmentOf(far), static_cast<uint16_t>(OffsetOf(far) + at), value);
}

Descriptor ReadDescriptor(uint16_t segment, uint16_t entry) {
  Descriptor d;
  for (size_t i = 0; i < sizeof kStandInMagic; ++i) {
    if (MachinePeek(segment, static_cast<uint16_t>(entry + kStandInMagicAt + i)) !=
        static_cast<uint8_t>(kStandInMagic[i])) {
      return d;
    }
  }
  d.present = true;
  d.id = MachinePeekWord(segment, static_cast<uint16_t>(entry + kStandInId));
  d.nameOffset = MachinePeekWord(segment, static_cast<uint16_t>(entry + kStandInName));
  d.flags = MachinePeekWord(segment, static_cast<uint16_t>(entry + kStandInFlags));
  return d;
}

// Whether the interface can work on this machine.
bool Usable(uint16_t id) {
  if (id == kNtId) return MachineNtRunning();
  if (id == kAspiId) return MachineAspiInstalled();
  return true;
}

// Writes text into a field of width bytes, NUL padded.
void PutText(uint32_t record, uint16_t at, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    Poke(record, static_cast<uint16_t>(at + i),
         i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
}

// Reads a NUL-terminated or NUL-padded field of up to width characters.
std::string GetText(uint32_t record, uint16_t at, size_t width) {
  std::string s;
  for (size_t i = 0; i < width; ++i) {
    char c = static_cast<char>(Peek(record, static_cast<uint16_t>(at + i)));
    if (c == '\0') break;
    s.push_back(c);
  }
  // The editor stores texts blank padded; a drive's name has no trailing blanks.
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The scan position of the driver entered at segment:entry; another driver's scan, or none,
// starts from the first drive.
size_t& ScanPosition(uint16_t segment, uint16_t entry, uint16_t id) {
  const ScanOwner owner{segment, entry, id};
  if (!(g_driverHost.scanOwner == owner)) {
    g_driverHost.scanOwner = owner;
    g_driverHost.scanPosition = 0;
  }
  return g_driverHost.scanPosition;
}

// Only the ASPI and the Windows NT drivers find drives; the others answer 0.
int32_t ReportDrive(uint16_t id, size_t& position, uint32_t record) {
  if ((id != kAspiId && id != kNtId) || !Usable(id)) return 0;
  const std::vector<MachineDrive>& drives = id == kAspiId ? MachineAspiDrives() : MachineNtDrives();
  if (position >= drives.size()) return 0;
  const MachineDrive& d = drives[position++];
  if (id == kAspiId) {
    PutText(record, 0, d.vendor, 9);
    PutText(record, 9, d.product, 17);
    for (uint16_t i = 0; i < 4; ++i) Poke(record, static_cast<uint16_t>(26 + i), d.address[i]);
    Poke(record, 30, 0);
    Poke(record, 31, 0);
    return 1;
  }
  for (uint16_t i = 0; i < 4; ++i) {
    Poke(record, i, 0);
    Poke(record, static_cast<uint16_t>(4 + i), d.address[i]);
  }
  PutText(record, 8, d.vendor, 9);
  PutText(record, 17, d.product, 17);
  return d.inUse ? kNtDriveInUse : kNtDriveUsable;
}

// 1 when the drive recorded in the configuration buffer reports a stacker.
int32_t StackerQuery(uint16_t id) {
  if (g_driverHost.configBuffer == 0 || (id != kAspiId && id != kNtId)) return 0;
  uint32_t cfg = g_driverHost.configBuffer;
  const std::vector<MachineDrive>& drives = id == kAspiId ? MachineAspiDrives() : MachineNtDrives();
  uint16_t addressAt = id == kAspiId ? 26 : 4;
  int addressBytes = id == kAspiId ? 3 : 4;
  std::string vendor = id == kAspiId ? GetText(cfg, 0, 8) : GetText(cfg, 8, 8);
  std::string product = id == kAspiId ? GetText(cfg, 9, 16) : GetText(cfg, 17, 16);
  for (const MachineDrive& d : drives) {
    bool same = d.vendor == vendor && d.product == product;
    for (int i = 0; same && i < addressBytes; ++i) {
      same = d.address[i] == Peek(cfg, static_cast<uint16_t>(addressAt + i));
    }
    if (same) return d.stacker ? 1 : 0;
  }
  return 0;
}

}  // namespace

uint32_t DriverHostCall(uint16_t segment, uint16_t entry, uint16_t request, uint32_t argument,
                        uint16_t extra) {
  (void)extra;
  Descriptor d = ReadDescriptor(segment, entry);
  if (!d.present) return 0;
  MachineTraceDriverRequest(d.id, request, argument);
  int32_t answer = 0;
  switch (request) {
    case kReqConfigBuffer:
      // The first request a driver gets once it is loaded: its scan starts again.
      g_driverHost.configBuffer = argument;
      ScanPosition(segment, entry, d.id) = 0;
      break;
    case kReqInterfaceId:
      answer = Usable(d.id) ? d.id : 0;
      break;
    case kReqName:
      return static_cast<uint32_t>(segment) << 16 | d.nameOffset;
    case kReqReselect:
      answer = (d.flags & kStandInRefuseReselect) ? -8 : 0;
      break;
    case kReqFirstDrive: {
      if (d.id == kAspiId) MachineRescanAspiDrives();
      if (d.id == kNtId) MachineRescanNtDrives();
      size_t& position = ScanPosition(segment, entry, d.id);
      position = 0;
      answer = ReportDrive(d.id, position, argument);
      break;
    }
    case kReqNextDrive:
      answer = ReportDrive(d.id, ScanPosition(segment, entry, d.id), argument);
      break;
    case kReqStackerQuery:
      answer = StackerQuery(d.id);
      break;
    default:
      break;
  }
  return static_cast<uint32_t>(answer);
}

void ResetDriverHost() {
  g_driverHost = DriverHostState{};
}

std::vector<uint8_t> StandInDriverImage(uint16_t interfaceId, const std::string& name,
                                        uint16_t flags, size_t minimumSize) {
  // Header (0..59: magic words, version, entry, information block, CARD copy at 20, CCIO
  // copy at 52), an information block of 4 bytes at 60, the descriptor at 64, the name at 80.
  constexpr uint16_t kInfoBlock = 60, kEntry = 64, kName = 80;
  std::vector<uint8_t> image(kName + name.size() + 1, 0);
  auto put16 = [&](size_t at, uint16_t v) {
    image[at] = static_cast<uint8_t>(v & 0xFF);
    image[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put16(0, 0xFDEC);
  put16(2, 0x90CB);
  put16(4, 2);
  put16(6, kEntry);
  put16(8, kInfoBlock);
  std::memcpy(&image[kEntry + kStandInMagicAt], kStandInMagic, sizeof kStandInMagic);
  put16(kEntry + kStandInId, interfaceId);
  put16(kEntry + kStandInName, kName);
  put16(kEntry + kStandInFlags, flags);
  std::memcpy(&image[kName], name.data(), name.size());
  if (image.size() < minimumSize) image.resize(minimumSize, 0);
  return image;
}
