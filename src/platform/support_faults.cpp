// The fault plan and the operation record of the file seam, which the tests, the fuzz targets
// and the power-loss checks link in place of the plain seam (support_seam.h, support_faults.h).
#include "platform/support_faults.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/support.h"

namespace {

struct FaultsState {
  // The fault state, cleared by ResetFileFaults.
  int calls[static_cast<int>(FileCall::Kinds)] = {};
  FileFaultPlan plan;
  bool kernelCopy = true;
  int total = 0;  // the calls of every kind
  int interleaveAt = 0;
  void (*interleave)() = nullptr;
  // The record of what the calls did to the file system (FileRecordOps), and the paths that
  // the handles open meanwhile were opened by.
  bool recording = false;
  std::vector<FileOp> ops;
  std::map<int, std::string> handlePaths;
};

FaultsState g_faults;

}  // namespace

// Counts the call and says which fault, if any, applies to it.
Injected SeamCall(FileCall call) {
  if (++g_faults.total == g_faults.interleaveAt && g_faults.interleave != nullptr)
    g_faults.interleave();
  int n = ++g_faults.calls[static_cast<int>(call)];
  const FileFaultPlan& p = g_faults.plan;
  if (p.nth == 0 || p.call != call) return Injected::None;
  if (n == p.nth || (p.persistent && n > p.nth)) {
    bool canShorten = call == FileCall::Read || call == FileCall::Write || call == FileCall::Copy ||
                      call == FileCall::Lock;
    return p.mode == FaultMode::Short && canShorten ? Injected::Short : Injected::Fail;
  }
  return Injected::None;
}

bool SeamKernelCopy() {
  return g_faults.kernelCopy;
}

// ---- The record of file-system changes; each of these does nothing unless recording.

bool SeamRecording() {
  return g_faults.recording;
}

void SeamRecord(FileOpKind kind, const char* path, const char* to) {
  if (!g_faults.recording) return;
  g_faults.ops.push_back({kind, path, to, 0, {}});
  // A handle open on a file that is renamed names the file by its new name from now on.
  if (kind == FileOpKind::Rename) {
    for (auto& [handle, name] : g_faults.handlePaths) {
      if (name == path) name = to;
    }
  }
}

void SeamRecordOpen(const char* path, uint16_t mode, int handle) {
  if (!g_faults.recording) return;
  g_faults.handlePaths[handle] = path;
  if (mode & kOpenCreate) SeamRecord(FileOpKind::Create, path);
}

void SeamRecordHandle(int handle, const char* path) {
  if (g_faults.recording) g_faults.handlePaths[handle] = path;
}

void SeamRecordClose(int handle) {
  if (g_faults.recording) g_faults.handlePaths.erase(handle);
}

std::string SeamHandlePath(int handle) {
  auto at = g_faults.handlePaths.find(handle);
  return at == g_faults.handlePaths.end() ? std::string() : at->second;
}

// The bytes are read back through a handle of their own, since handle may be open for writing
// only.
void SeamRecordWritten(int handle, size_t size) {
  if (!g_faults.recording || size == 0) return;
  FileOp op{FileOpKind::Write, SeamHandlePath(handle), {}, 0, std::vector<uint8_t>(size)};
  const off_t end = ::lseek(handle, 0, SEEK_CUR);
  const int copy =
      ::open(("/proc/self/fd/" + std::to_string(handle)).c_str(), O_RDONLY | O_CLOEXEC);
  if (end >= static_cast<off_t>(size) && copy >= 0) {
    op.offset = static_cast<uint64_t>(end) - size;
    if (::pread(copy, op.bytes.data(), size, static_cast<off_t>(op.offset)) !=
        static_cast<ssize_t>(size)) {
      op.path += " (unreadable)";  // a record that cannot match any file
    }
  }
  if (copy >= 0) ::close(copy);
  g_faults.ops.push_back(std::move(op));
}

// ---- What the tests see (support_faults.h).

const char* FileCallName(FileCall call) {
  static constexpr const char* kNames[] = {"open",   "close", "read", "write",   "seek", "delete",
                                           "rename", "sync",  "lock", "resolve", "copy", "stat"};
  static_assert(std::size(kNames) == static_cast<size_t>(FileCall::Kinds));
  const auto k = static_cast<size_t>(call);
  return k < std::size(kNames) ? kNames[k] : "?";
}

void ResetFileFaults() {
  std::fill(std::begin(g_faults.calls), std::end(g_faults.calls), 0);
  g_faults.plan = FileFaultPlan{};
  g_faults.kernelCopy = true;
  g_faults.total = 0;
  g_faults.interleaveAt = 0;
  g_faults.interleave = nullptr;
  FileRecordOps(false);
}

void FileRecordOps(bool on) {
  g_faults.recording = on;
  g_faults.handlePaths.clear();
  if (on) g_faults.ops.clear();
}

const std::vector<FileOp>& FileRecordedOps() {
  return g_faults.ops;
}

void FileFaultsKernelCopy(bool supported) {
  g_faults.kernelCopy = supported;
}

void FileFaultsPlan(const FileFaultPlan& plan) {
  g_faults.plan = plan;
}

int FileCallCount(FileCall call) {
  return g_faults.calls[static_cast<int>(call)];
}

void FileFaultsInterleave(int nth, void (*hook)()) {
  g_faults.interleaveAt = nth;
  g_faults.interleave = hook;
}

int FileCallTotal() {
  return g_faults.total;
}
