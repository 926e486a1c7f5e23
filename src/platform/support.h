// Host file primitives and environment lookup.
//
// Every file access of the resource library and of the programs goes through the five
// primitives below (open, close, read, write, seek) plus delete, rename, exists and the two
// flushes a durable save needs. Each returns 0 on success and otherwise a positive error
// number; callers map any non-zero result to their own codes. A test can make the N-th call
// of a kind fail or transfer fewer bytes (see support_faults.h).
#pragma once

#include <cstddef>
#include <cstdint>

// Open modes: the low two bits choose the access, bit 0x100 creates (or empties) the file first.
inline constexpr uint16_t kOpenRead = 0;
inline constexpr uint16_t kOpenWrite = 1;
inline constexpr uint16_t kOpenReadWrite = 2;
inline constexpr uint16_t kOpenCreate = 0x100;

// The largest count one read may ask for; a larger count is refused without reading.
inline constexpr uint16_t kMaxReadCount = 30000;

// The longest path this host accepts, in characters, without the terminator.
inline constexpr size_t kMaxPathLength = 4095;

[[nodiscard]] int FileOpen(const char* path, uint16_t mode, int* handle);
int FileClose(int handle);
// Reads up to count bytes; fewer bytes (end of file) is not an error.
[[nodiscard]] int FileRead(int handle, void* buffer, uint16_t count, uint16_t* countRead);
// Writes up to count bytes; fewer bytes written is not an error here, callers compare counts.
[[nodiscard]] int FileWrite(int handle, const void* buffer, uint16_t count, uint16_t* written);
// Positions at an absolute offset from the start of the file.
[[nodiscard]] int FileSeek(int handle, uint32_t position);
int FileDelete(const char* path);
[[nodiscard]] int FileRename(const char* from, const char* to);
[[nodiscard]] bool FileExists(const char* path);
// Gives an open file the permission bits of the file at path; nonzero when path does not exist
// or the bits cannot be set.
int FileCopyMode(const char* path, int handle);
// Flushes a file's data to the disk.
[[nodiscard]] int FileSync(int handle);
// Flushes the directory that holds path, so that a rename in it is durable.
[[nodiscard]] int DirSync(const char* path);

// The value of the first environment entry, in the process environment's order, whose name
// is name, the whole name (case-sensitive; an empty name matches nothing: KVT is not
// KVT_MACHINE). Blanks after the "=" are skipped. The value is kept whole, however long, in a
// buffer that the next lookup overwrites. Null when there is no such entry or an entry that
// begins with name has no "=".
[[nodiscard]] const char* GetEnvValue(const char* name);
