// Fault injection for the file primitives, for tests.
//
// Each kind of call is counted from the last reset. A plan makes the N-th call of one kind
// (1-based) fail, or, for reads and writes, transfer only part of what was asked; in
// persistent mode every later call of that kind does the same.
#pragma once

enum class FileCall { Open, Close, Read, Write, Seek, Delete, Rename, Sync, Lock, Resolve, Kinds };

enum class FaultMode {
  Fail,   // the call returns an error and does nothing
  Short,  // reads and writes transfer half of what was asked (rounded down)
};

struct FileFaultPlan {
  FileCall call = FileCall::Open;
  int nth = 0;  // 0 = no fault planned
  FaultMode mode = FaultMode::Fail;
  bool persistent = false;
};

void FileFaultsReset();
void FileFaultsPlan(const FileFaultPlan& plan);
// How many calls of a kind were made since the last reset.
int FileCallCount(FileCall call);
