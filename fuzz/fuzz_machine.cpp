// Feeds arbitrary text to the machine-file reader. It must either accept the text or refuse it
// with "FILE:LINE: reason", LINE being a line of the text, and a refused text leaves the
// default PC. Only the reader runs here: building the simulated PC from what it read sets up a
// whole address space, which would make each input a thousand times slower.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/machine/state.h"

namespace {

const char kFileName[] = "fuzz.ini";

// The line number of a refusal, or 0 when the message is not "fuzz.ini:LINE: reason".
size_t RefusedLine(const std::string& message) {
  const std::string lead = std::string(kFileName) + ":";
  if (message.compare(0, lead.size(), lead) != 0) return 0;
  size_t line = 0;
  size_t i = lead.size();
  for (; i < message.size() && message[i] >= '0' && message[i] <= '9' && i < lead.size() + 9; ++i)
    line = line * 10 + static_cast<size_t>(message[i] - '0');
  if (message.compare(i, 2, ": ") != 0 || message.size() == i + 2) return 0;
  return line;
}

bool Printable(const std::string& s, size_t most) {
  if (s.empty() || s.size() > most) return false;
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// What an accepted file may describe.
bool Sound(const MachineSpec& s) {
  for (uint16_t d : s.deadPorts) {
    bool listed = false;
    for (uint16_t b : s.lpt) listed = listed || (b != 0 && b == d);
    if (!listed) return false;
  }
  if (s.lmqBase < 0x140 || s.lmqBase > 0x180 || s.lmqBase % 0x10 != 0 || s.lmqRom > 3) return false;
  if (!s.lmqGenuine && s.lmqText.size() > 200) return false;
  for (const auto* drives : {&s.aspiDrives, &s.ntDrives}) {
    for (const MachineDrive& d : *drives) {
      if (!Printable(d.vendor, 8) || !Printable(d.product, 16)) return false;
      for (uint8_t a : d.address)
        if (drives == &s.ntDrives && a > 9) return false;
      if (drives == &s.aspiDrives && d.inUse) return false;
    }
  }
  if ((!s.aspi && !s.aspiDrives.empty()) || (!s.nt && !s.ntDrives.empty())) return false;
  // What the host gives is not described by the file as well.
  if ((s.hostAspi && s.aspi) || (s.hostNt && s.nt)) return false;
  if (s.hostPrinterPorts && !s.deadPorts.empty()) return false;
  for (uint16_t b : s.lpt)
    if (s.hostPrinterPorts && b != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  MachineSpec spec;
  spec.mouse = false;  // something the reader must replace
  const std::string error = ParseMachineSpec(text, kFileName, &spec);
  if (error.empty()) {
    if (!Sound(spec)) std::abort();
    return 0;
  }
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  size_t line = RefusedLine(error);
  if (line < 1 || line > lines) std::abort();
  // A refused file describes nothing: the default PC.
  const MachineSpec plain;
  if (spec.mono != plain.mono || spec.mouse != plain.mouse || spec.rbx || spec.rb6 || spec.lmq ||
      spec.aspi || spec.nt || !spec.aspiDrives.empty() || !spec.ntDrives.empty() ||
      !spec.deadPorts.empty() || spec.lpt[0] != 0 || spec.hostAspi || spec.hostNt ||
      spec.hostPrinterPorts)
    std::abort();
  return 0;
}
