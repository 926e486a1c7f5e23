// What a power loss during a recorded run of file operations could leave on disk.
//
// The record (FileRecordedOps) lists what the run did to the files of one directory: files
// created, bytes written, flushes of files and of the directory, renames and removals. The
// model is the usual one for a journalling file system: what was flushed before the moment of
// the loss is there; writes into a file since its last flush may be there, missing, or cut at
// any 512-byte boundary of the file (missing bytes inside the file read as zeros), and the
// 4 KiB pages they changed may have reached the disk in any subset, with the file's size the old
// one or the new one (a size grown while its data did not); a creation, rename or removal is
// there when the directory was flushed after it, and otherwise may or may not be there.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/support_faults.h"
#include "support/tempdir.h"

// The files of the directory by name, with what they hold.
using DiskState = std::map<std::string, Bytes>;

struct CrashState {
  std::string what;  // the moment of the loss and what of the pending work reached the disk
  DiskState files;
  bool afterLast = false;  // the loss came after the run's last operation
};

// Every distinct state the directory could be left in by a power loss at any moment of the
// run (before its first operation, between any two, after its last), starting from before,
// which is all on disk. Paths in the record are taken by their last component.
std::vector<CrashState> CrashStates(const DiskState& before, const std::vector<FileOp>& ops);

// The files of a directory and what they hold.
DiskState ReadDiskState(const std::string& dir);
// Empties dir and writes state into it.
void WriteDiskState(const std::string& dir, const DiskState& state);
// One line per operation, for messages.
std::string DescribeOps(const std::vector<FileOp>& ops);
