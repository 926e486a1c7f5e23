// Guards that give back what a scope took from the resource library when the scope ends, on
// every path out of it: an open library is closed, a loaded resource is unloaded. A guard that
// holds nothing (a handle of 0 or less, no data) does nothing.
#pragma once

#include <cstdint>

#include "reslib/ldrfile.h"

// Closes the library with the handle; a failure to close is not told (nothing of it is kept).
class ScopedResFile {
 public:
  explicit ScopedResFile(int16_t handle) : handle_(handle) {}
  ScopedResFile(const ScopedResFile&) = delete;
  ScopedResFile& operator=(const ScopedResFile&) = delete;
  ~ScopedResFile() {
    if (handle_ > 0) (void)CloseResFile(handle_);
  }
  [[nodiscard]] int16_t handle() const { return handle_; }

 private:
  int16_t handle_;
};

// Unloads the resource (UnloadRes, through the search order at the end of the scope) when data,
// what loading it gave, is not null.
class ScopedLoad {
 public:
  ScopedLoad(const char* type, int16_t id, const uint8_t* data)
      : type_(type), id_(id), loaded_(data != nullptr) {}
  ScopedLoad(const ScopedLoad&) = delete;
  ScopedLoad& operator=(const ScopedLoad&) = delete;
  ~ScopedLoad() {
    if (loaded_) UnloadRes(type_, id_);
  }

 private:
  const char* type_;
  int16_t id_;
  bool loaded_;
};
