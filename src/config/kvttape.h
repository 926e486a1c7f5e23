// Driver access: loading the selected interface's driver from KVT.RLB and calling it.
//
// The driver is read with the read-only library access into a 30,000-byte area of the
// simulated address space, prepared with copies of CARD 1 and its CCIO record, and given a
// 256-byte configuration buffer holding its DCFG record. Every request goes through
// DriverCall, which loads the driver on first use, answers a few requests itself and passes
// the others on. Pointer arguments are far pointers (segment in the high word) in far mode,
// otherwise offsets in the program's data segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/drivers/requests.h"

// Where the program's data lives in the simulated address space.
inline constexpr uint16_t kProgramDataSegment = 0x1000;
inline constexpr uint16_t kConfigBufferOffset = 0x0100;  // 256 bytes
inline constexpr uint16_t kDriverNameOffset = 0x0200;    // 22 bytes
// Free for callers' records (drive records and the like): 0x0300 up to 0xFFFF.
inline constexpr uint16_t kCallerDataOffset = 0x0300;
inline constexpr uint16_t kDriverAreaSegment = 0x2000;
inline constexpr uint16_t kDriverAreaSize = 30000;
inline constexpr uint16_t kConfigBufferSize = 256;

// A far pointer into the program's data segment.
[[nodiscard]] constexpr uint32_t DataFarPointer(uint16_t offset) {
  return static_cast<uint32_t>(kProgramDataSegment) << 16 | offset;
}

[[nodiscard]] int32_t DriverCall(uint16_t request, uint32_t argument, uint16_t extra);

// The far address of the loaded driver's information block, or 0 when no usable image was
// loaded. selector 0 or 1 names a slot of CARD 1, 2 to 127 an interface id.
[[nodiscard]] uint32_t LoadDriver(uint8_t selector);
// Checks the image in the area and sets the entry point; 0 (and the driver unloaded) when
// the image lacks the magic words.
[[nodiscard]] uint32_t CheckDriver();
void UnloadDriver();

// The library file the drivers are loaded from: the one the editor opened, wherever it was
// found. Until it is set, "KVT.RLB" is looked for as every program looks for it (findfile).
void DriverLibrarySet(std::string_view path);

// Gives the loaded driver a configuration in place of the DCFG its load copied from the file
// (its first kConfigBufferSize bytes): what the driver then answers is what it would answer
// once that configuration is saved and the driver loaded again.
void DriverConfigSet(const uint8_t* config, size_t size);

// The state of a program that has not called a driver yet, for tests.
void ResetDriverAccess();
