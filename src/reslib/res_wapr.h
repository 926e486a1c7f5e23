// The editor's binding to the resource library.
//
// Each entry converts the editor's strings and records, calls one or two library operations
// and converts the result back: 0 or a handle on success, a negative code on failure. A type
// longer than 4 characters, a name longer than 64, or a path longer than the host allows
// (kMaxPathLength) fails with STRING_TO_BIG, which also becomes the library's last error. A
// library keeps its full path; only the header's path field holds its first 64 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The editor's view of a resource entry.
struct ResInfo {
  int16_t id = 0;
  uint16_t attributes = 0;
  uint16_t size = 0;
  uint8_t* data = nullptr;  // null when not loaded
  char name[65] = {};       // blank padded, no terminator; all blanks without a name
};

// One type as GetNextType reports it.
struct ResTypeInfo {
  char type[4] = {};
  uint16_t count = 0;
};

namespace res_wapr {

[[nodiscard]] int16_t LoadResFile(const std::string& path);
[[nodiscard]] int16_t NewResFile(const std::string& path);
// Copies the resource into destination; RES_TOO_BIG when it is larger than destinationSize
// (nothing is copied then).
[[nodiscard]] int16_t LoadRes(const std::string& type, int16_t id, void* destination,
                              size_t destinationSize);
[[nodiscard]] int16_t LoadResStr(const std::string& type, int16_t id, std::string* value);
[[nodiscard]] int16_t GetResInfo(const std::string& type, int16_t id, ResInfo* info);
[[nodiscard]] int16_t SetResInfo(const std::string& type, int16_t id, const ResInfo* info);
[[nodiscard]] int16_t ChangeResData(const std::string& type, int16_t id, const void* source,
                                    uint16_t size);
[[nodiscard]] int16_t ChangeResDataStr(const std::string& type, int16_t id,
                                       const std::string& data);
// The data is copied into a block that the library owns and releases with the resource.
[[nodiscard]] int16_t AddRes(const std::string& type, int16_t id, const std::string& name,
                             const std::string& data);
[[nodiscard]] int16_t DelRes(const std::string& type, int16_t id);
[[nodiscard]] int16_t CountRes(int16_t handle, const std::string& type);
// Index 0 (or negative) starts a listing at the first resource, a positive index steps on; a
// listing stepped on past its end stays at its end.
[[nodiscard]] int16_t GetNextResInfo(int16_t handle, const std::string& type, int16_t index,
                                     ResInfo* info);
[[nodiscard]] int16_t GetNextType(int16_t handle, int16_t index, ResTypeInfo* info);

// Clears the position counters, for tests.
void ResetBinding();

}  // namespace res_wapr
