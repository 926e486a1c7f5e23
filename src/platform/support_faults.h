// Fault injection for the file primitives, for tests: the unit that the tests, the fuzz targets
// and the power-loss checks link in place of the plain seam (support_seam.h).
//
// Each kind of call is counted from the last reset. A plan makes the N-th call of one kind
// (1-based) fail, or, for reads and writes, transfer only part of what was asked; in
// persistent mode every later call of that kind does the same. Apart from the plan, the host's
// copy from file to file can be made to report that it is not supported, and what the calls did
// to the file system can be recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/support_seam.h"

enum class FaultMode {
  Fail,   // the call returns an error and does nothing
  Short,  // reads, writes and copies transfer half of what was asked (rounded down); a lock
          // finds a file system without advisory locks (the host's ENOLCK)
};

// The kind's name in lower case ("open", "copy"), for test messages.
const char* FileCallName(FileCall call);

struct FileFaultPlan {
  FileCall call = FileCall::Open;
  int nth = 0;  // 0 = no fault planned
  FaultMode mode = FaultMode::Fail;
  bool persistent = false;
};

// Clears the counts and the plan, and makes the copy from file to file supported again.
void ResetFileFaults();
void FileFaultsPlan(const FileFaultPlan& plan);
// With false, every FileCopyRange (still counted) reports kFileCopyUnsupported and copies
// nothing, as on a host or file system without the copy.
void FileFaultsKernelCopy(bool supported);
// How many calls of a kind were made since the last reset.
int FileCallCount(FileCall call);
// Calls hook just before the nth file call since the last reset, counting calls of every kind
// together (FileCallTotal), so that a test can put another process's work between two calls;
// nth 0 calls nothing.
void FileFaultsInterleave(int nth, void (*hook)());
int FileCallTotal();

// Recording of what the file primitives did to the file system, for tests that rebuild every
// state a power loss could leave. Only calls that succeeded are kept, in the order they were
// made: files created (or emptied), bytes written into a file at their offset (gathered
// writes and in-host copies included), flushes of a file and of a directory, renames and
// removals (FileOpKind). A file a handle names is the path it was opened by.

struct FileOp {
  FileOpKind kind = FileOpKind::Create;
  std::string path;  // the file; for SyncDir the directory; for Rename where from
  std::string to;    // Rename: the new name
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;  // Write: what was written
};

// Starts (true: with an empty record) or stops recording; ResetFileFaults stops it too.
void FileRecordOps(bool on);
const std::vector<FileOp>& FileRecordedOps();
