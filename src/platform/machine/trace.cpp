// The machine trace: one line per event, appended to the file of KVT_MACHINE_TRACE.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/machine/machine.h"
#include "platform/machine/state.h"

void TraceLine(const std::string& line) {
  MachineState& m = Machine();
  // Recording and the file are independent: a line can go to both, and only the file's copy gets
  // the line feed.
  if (m.recording) m.recorded.push_back(line);
  if (m.traceFd < 0) return;
  std::string out = line + "\n";
  const char* p = out.data();
  size_t left = out.size();
  // write may accept part of the line, so the rest is sent again. An interrupted call is retried;
  // another error drops the remainder.
  while (left > 0) {
    ssize_t n = ::write(m.traceFd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void MachineTraceDriverRequest(uint16_t id, uint16_t request, uint32_t argument) {
  char line[48];
  std::snprintf(line, sizeof line, "driver %u %u 0x%08x", static_cast<unsigned>(id),
                static_cast<unsigned>(request), static_cast<unsigned>(argument));
  TraceLine(line);
}

void CloseTrace(MachineState& m) {
  if (m.traceFd >= 0) ::close(m.traceFd);
  m.traceFd = -1;
}

bool MachineTraceTo(const char* path) {
  MachineState& m = Machine();
  // The old file closes even if the new one fails to open, which leaves file tracing off.
  CloseTrace(m);
  if (path == nullptr || *path == '\0') return true;
  m.traceFd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return m.traceFd >= 0;
}

void MachineRecordTrace(bool on) {
  MachineState& m = Machine();
  m.recording = on;
  // Switching off clears too, so recorded lines must be read first.
  m.recorded.clear();
}

const std::vector<std::string>& MachineRecordedTrace() {
  return Machine().recorded;
}
