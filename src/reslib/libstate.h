// The resource library's state and the lookups its two halves share. Internal to reslib.
#pragma once

#include <cstdint>

#include "reslib/ldrfile.h"

struct ResLibState {
  ResFile* front = nullptr;  // the current library
  ResFile* back = nullptr;
  int count = 0;
  int16_t lastError = 0;
  char nameBuffer[kMaxNameLength + 1] = {};
  char typeBuffer[kMaxTypeLength + 1] = {};
};

ResLibState& ResLib();

inline int16_t SetResError(int16_t code) {
  return ResLib().lastError = code;
}

[[nodiscard]] ResFile* FindLib(int16_t handle);
[[nodiscard]] TypeEntry* FindType(ResFile* lib, uint32_t type);
[[nodiscard]] ResEntry* FindResId(TypeEntry* type, int16_t id);

// The name of an entry of lib, or null when it has none or its offset lies outside the name
// list (which always ends in a terminator of its own, so every name found is terminated).
[[nodiscard]] const char* EntryName(const ResFile* lib, const ResEntry& entry);
// Recomputes every entry's name location from its name offset.
void FixNames(ResFile* lib);
