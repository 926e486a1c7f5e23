#include "platform/machine/host.h"

#include <algorithm>
#include <set>
#include <string>

#include "platform/machine/hostfs.h"

namespace {

constexpr const char kScsiDevices[] = "/sys/bus/scsi/devices";
constexpr const char kTapeClass[] = "/sys/class/scsi_tape";
constexpr const char kParports[] = "/proc/sys/dev/parport";

constexpr int kSequentialAccess = 1;
constexpr int kMediumChanger = 8;

constexpr uint64_t kNumberLimit = 0xFFFFFFFFull;

// A decimal number of at most 32 bits from text[*at], moving *at past it.
bool TakeNumber(const std::string& text, size_t* at, uint64_t* value) {
  size_t i = *at;
  uint64_t v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    if (v > kNumberLimit) return false;
    ++i;
  }
  if (i == *at) return false;
  *at = i;
  *value = v;
  return true;
}

// The whole text is a decimal number (after the prefix).
bool WholeNumber(const std::string& text, size_t from, uint64_t* value) {
  size_t at = from;
  return TakeNumber(text, &at, value) && at == text.size();
}

// An attribute's number: blanks around it and the newline do not count.
bool AttributeNumber(const std::string& path, uint64_t* value) {
  std::string text;
  if (!HostReadAttribute(path, &text)) return false;
  size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos || !TakeNumber(text, &at, value)) return false;
  return text.find_first_not_of(" \t\n", at) == std::string::npos;
}

// An attribute's text as a drive shows it: its first width characters without the newline and
// the trailing blanks; a byte that is not a printable character becomes "?". Missing: empty.
std::string AttributeText(const std::string& path, size_t width) {
  std::string text;
  if (!HostReadAttribute(path, &text)) return {};
  const size_t newline = text.find('\n');
  if (newline != std::string::npos) text.resize(newline);
  if (text.size() > width) text.resize(width);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  return text;
}

// "H:C:T:L", four decimal numbers.
struct ScsiAddress {
  uint64_t n[4] = {};  // host, channel, target, LUN
  bool operator<(const ScsiAddress& o) const {
    return std::lexicographical_compare(n, n + 4, o.n, o.n + 4);
  }
  bool SameTarget(const ScsiAddress& o) const {
    return n[0] == o.n[0] && n[1] == o.n[1] && n[2] == o.n[2];
  }
  bool AllAtMost(uint64_t max) const {
    return std::all_of(n, n + 4, [max](uint64_t v) { return v <= max; });
  }
};

bool ParseAddress(const std::string& name, ScsiAddress* a) {
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && (at >= name.size() || name[at++] != ':')) return false;
    if (!TakeNumber(name, &at, &a->n[i])) return false;
  }
  return at == name.size();
}

struct ScsiDevice {
  ScsiAddress address;
  uint64_t type = 0;
  std::string path;  // its directory below the root
};

// The devices of the SCSI subsystem whose type can be read, in address order. A device that is
// listed but gone by the time its type is read is not there.
std::vector<ScsiDevice> ScsiDevices() {
  std::vector<ScsiDevice> devices;
  for (const std::string& name : HostListDirectory(kScsiDevices)) {
    ScsiDevice d;
    if (!ParseAddress(name, &d.address)) continue;
    d.path = std::string(kScsiDevices) + "/" + name;
    if (!AttributeNumber(d.path + "/type", &d.type)) continue;
    devices.push_back(d);
  }
  std::sort(devices.begin(), devices.end(),
            [](const ScsiDevice& a, const ScsiDevice& b) { return a.address < b.address; });
  return devices;
}

bool ChangerBeside(const std::vector<ScsiDevice>& devices, const ScsiAddress& drive) {
  return std::any_of(devices.begin(), devices.end(), [&](const ScsiDevice& d) {
    return d.type == kMediumChanger && d.address.SameTarget(drive);
  });
}

MachineDrive DriveAt(const std::string& path) {
  MachineDrive d;
  d.vendor = AttributeText(path + "/vendor", 8);
  d.product = AttributeText(path + "/model", 16);
  return d;
}

// The tape number of a node name "st" or "nst", the number, and at most one mode letter.
bool TapeNode(const std::string& name, uint64_t* number, bool* nonRewinding, bool* mode) {
  size_t at = name.compare(0, 3, "nst") == 0 ? 3 : name.compare(0, 2, "st") == 0 ? 2 : 0;
  if (at == 0) return false;
  *nonRewinding = at == 3;
  if (!TakeNumber(name, &at, number)) return false;
  *mode = at < name.size();
  if (*mode && (at + 1 != name.size() || std::string("alm").find(name[at]) == std::string::npos))
    return false;
  return true;
}

// The device files that processes have open below /dev, as their fd links name them.
std::set<std::string> OpenDeviceFiles() {
  std::set<std::string> open;
  for (const std::string& pid : HostListDirectory("/proc")) {
    uint64_t n;
    if (!WholeNumber(pid, 0, &n)) continue;
    const std::string fds = "/proc/" + pid + "/fd";
    for (const std::string& fd : HostListDirectory(fds)) {
      std::string target;
      if (HostReadLink(fds + "/" + fd, &target) && target.compare(0, 5, "/dev/") == 0)
        open.insert(target);
    }
  }
  return open;
}

// Whether one of the nodes (names in the tape class, their device numbers) is open: a file a
// process holds is the node's own name under /dev, or a character device there that has the
// node's device number.
bool NodesOpen(const std::set<std::string>& openFiles, const std::vector<std::string>& names,
               const std::set<uint64_t>& numbers) {
  for (const std::string& file : openFiles) {
    for (const std::string& name : names)
      if (file == "/dev/" + name) return true;
    uint64_t device;
    if (!numbers.empty() && HostCharacterDevice(file, &device) && numbers.count(device) != 0)
      return true;
  }
  return false;
}

bool Overlaps(uint16_t base, uint16_t first) {
  return base + 2u >= first && base < first + 16u;
}

}  // namespace

std::vector<MachineDrive> HostAspiDrives() {
  const std::vector<ScsiDevice> devices = ScsiDevices();
  std::vector<MachineDrive> drives;
  for (const ScsiDevice& s : devices) {
    if (s.type != kSequentialAccess || !s.address.AllAtMost(255)) continue;
    MachineDrive d = DriveAt(s.path);
    const uint64_t* n = s.address.n;
    const uint64_t order[4] = {n[0], n[2], n[3], n[1]};  // host adapter, target, LUN, channel
    for (int i = 0; i < 4; ++i) d.address[i] = static_cast<uint8_t>(order[i]);
    d.stacker = ChangerBeside(devices, s.address);
    drives.push_back(d);
  }
  return drives;
}

bool HostTapeDriver() {
  return HostIsDirectory(kTapeClass);
}

std::vector<MachineDrive> HostNtDrives() {
  struct Tape {
    uint64_t number = 0;
    std::string node;
  };
  const std::vector<std::string> nodes = HostListDirectory(kTapeClass);
  std::vector<Tape> tapes;
  for (const std::string& name : nodes) {
    Tape t;
    bool nonRewinding = false, mode = false;
    if (TapeNode(name, &t.number, &nonRewinding, &mode) && nonRewinding && !mode) {
      t.node = name;
      tapes.push_back(t);
    }
  }
  std::sort(tapes.begin(), tapes.end(),
            [](const Tape& a, const Tape& b) { return a.number < b.number; });
  std::vector<MachineDrive> drives;
  if (tapes.empty()) return drives;
  const std::vector<ScsiDevice> devices = ScsiDevices();
  const std::set<std::string> openFiles = OpenDeviceFiles();
  for (const Tape& t : tapes) {
    const std::string node = std::string(kTapeClass) + "/" + t.node;
    std::string link;
    if (!HostReadLink(node + "/device", &link)) continue;  // gone since it was listed
    // A link that leads nowhere names a device that is not there (or went since).
    if (!HostIsDirectory(node + "/device")) continue;
    ScsiAddress a;
    if (!ParseAddress(link.substr(link.find_last_of('/') + 1), &a) || !a.AllAtMost(9)) continue;
    MachineDrive d = DriveAt(node + "/device");
    for (int i = 0; i < 4; ++i) d.address[i] = static_cast<uint8_t>(a.n[i]);
    d.stacker = ChangerBeside(devices, a);
    // Every node of this tape (rewinding or not, each mode) counts.
    std::vector<std::string> names;
    std::set<uint64_t> numbers;
    for (const std::string& name : nodes) {
      uint64_t number = 0;
      bool nonRewinding = false, mode = false;
      if (!TapeNode(name, &number, &nonRewinding, &mode) || number != t.number) continue;
      names.push_back(name);
      std::string dev;
      uint64_t device;
      if (HostReadAttribute(std::string(kTapeClass) + "/" + name + "/dev", &dev) &&
          HostParseDeviceNumber(dev, &device))
        numbers.insert(device);
    }
    d.inUse = NodesOpen(openFiles, names, numbers);
    drives.push_back(d);
  }
  return drives;
}

std::vector<uint16_t> HostPrinterPorts() {
  std::vector<std::pair<uint64_t, std::string>> ports;
  for (const std::string& name : HostListDirectory(kParports)) {
    uint64_t n;
    if (name.compare(0, 7, "parport") == 0 && WholeNumber(name, 7, &n)) ports.emplace_back(n, name);
  }
  std::sort(ports.begin(), ports.end());
  std::vector<uint16_t> bases;
  for (const auto& [number, name] : ports) {
    std::string text;
    if (!HostReadAttribute(std::string(kParports) + "/" + name + "/base-addr", &text)) continue;
    size_t at = text.find_first_not_of(" \t");
    uint64_t base;
    if (at == std::string::npos || !TakeNumber(text, &at, &base)) continue;
    if (base == 0 || base > 0xFFFF) continue;
    bases.push_back(static_cast<uint16_t>(base));
  }
  return bases;
}

void ApplyHostMachine(MachineSpec* spec) {
  if (spec->hostAspi) {
    spec->aspiDrives = HostAspiDrives();
    spec->aspi = !spec->aspiDrives.empty();
  }
  if (spec->hostNt) {
    spec->nt = HostTapeDriver();
    spec->ntDrives = spec->nt ? HostNtDrives() : std::vector<MachineDrive>{};
  }
  if (spec->hostPrinterPorts) {
    std::vector<uint16_t> bases;
    for (uint16_t base : HostPrinterPorts()) {
      if ((spec->rbx && Overlaps(base, kRbxBase)) || (spec->rb6 && Overlaps(base, kRb6Base)) ||
          (spec->lmq && Overlaps(base, spec->lmqBase)))
        continue;
      bases.push_back(base);
    }
    for (size_t i = 0; i < 4; ++i) spec->lpt[i] = i < bases.size() ? bases[i] : 0;
  }
}
