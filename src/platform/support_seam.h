// Between the file primitives (support.cpp) and the unit linked beside them. Every primitive
// tells the unit of its call before it does anything, and of what it changed in the file system
// after it succeeded; the unit answers whether the call is to fail or transfer half.
//
// A program links the plain seam (support_plain.cpp): no call fails, nothing is recorded. The
// tests, the fuzz targets and the power-loss checks link the fault plan and the operation
// record instead (support_faults.cpp, support_faults.h). Internal to the platform's file seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class FileCall {
  Open,
  Close,
  Read,
  Write,
  Seek,
  Delete,
  Rename,
  Sync,
  Lock,
  Resolve,
  Copy,
  Stat,  // the stamp of an open file and the check that a file may be written
  Kinds
};

// What a primitive changed in the file system: a file created (or emptied), bytes written into
// a file at their offset, a flush of a file or of a directory, a rename, a removal.
enum class FileOpKind { Create, Write, SyncFile, SyncDir, Rename, Delete };

// What the call is to do: go on, fail (doing nothing), or transfer half of what was asked.
enum class Injected { None, Fail, Short };
// A call of the kind is about to be made.
[[nodiscard]] Injected SeamCall(FileCall call);
// Whether the host's copy from file to file may be used.
[[nodiscard]] bool SeamKernelCopy();

// Whether what the calls change is recorded; the calls below do nothing when it is not. They
// take the names as the primitives have them, so that a call that is not recorded needs no
// memory once it has done its work; a name that has to be built first is built only while
// recording.
[[nodiscard]] bool SeamRecording();
void SeamRecord(FileOpKind kind, const char* path, const char* to = "");
// A file opened by path (created first with kOpenCreate in mode) is open as handle.
void SeamRecordOpen(const char* path, uint16_t mode, int handle);
// handle names the file or directory at path from now on.
void SeamRecordHandle(int handle, const char* path);
void SeamRecordClose(int handle);
// The size bytes just written through handle, which end at its position.
void SeamRecordWritten(int handle, size_t size);
// The path handle was opened by, as recorded; empty when none is (or nothing is recorded).
[[nodiscard]] std::string SeamHandlePath(int handle);
