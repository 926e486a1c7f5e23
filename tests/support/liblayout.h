// The bytes of a resource library file, as the test fixtures' writer and parser know them:
// where the fields lie, little-endian access to them and the word sum of the checksums.
//
// Written from the file format itself and kept apart from the library under test, which has
// its own record definitions; nothing here includes src/reslib.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/tempdir.h"

namespace liblayout {

inline constexpr size_t kHeader = 128;
inline constexpr size_t kTypeEntry = 16;
inline constexpr size_t kResEntry = 20;
// The signature's 15 characters and its zero byte.
inline constexpr char kSignature[16] = "<ReSoUrCe FiLe>";
inline constexpr uint16_t kNoName = 0xFFFF;

// Header fields.
inline constexpr size_t kFormat = 16;
inline constexpr size_t kFlags = 18;
inline constexpr size_t kHandle = 20;      // memory
inline constexpr size_t kPath = 22;        // memory
inline constexpr size_t kFileHandle = 88;  // memory
inline constexpr size_t kTypeMapOffset = 90;
inline constexpr size_t kNumTypes = 98;
inline constexpr size_t kFirstMapOffset = 100;
inline constexpr size_t kResCounter = 104;
inline constexpr size_t kNameListOffset = 106;
inline constexpr size_t kNameListSize = 114;
inline constexpr size_t kTypeMapSum = 124;
inline constexpr size_t kCheckWord = 126;

// Type entry fields.
inline constexpr size_t kTypeCode = 0;
inline constexpr size_t kTypeMap = 4;
inline constexpr size_t kTypeMapLocation = 8;  // memory
inline constexpr size_t kTypeCount = 12;
inline constexpr size_t kTypeMapSumField = 14;

// Resource entry fields.
inline constexpr size_t kResId = 0;
inline constexpr size_t kResAttributes = 2;
inline constexpr size_t kResSize = 4;
inline constexpr size_t kResData = 6;
inline constexpr size_t kResDataLocation = 10;  // memory
inline constexpr size_t kResName = 14;
inline constexpr size_t kResNameLocation = 16;  // memory

}  // namespace liblayout

// Little-endian access to fixture bytes; an access beyond the end throws.
uint16_t Le16(const Bytes& b, size_t at);
uint32_t Le32(const Bytes& b, size_t at);
void SetLe16(Bytes& b, size_t at, uint16_t v);
void SetLe32(Bytes& b, size_t at, uint32_t v);
// The 16-bit sum of the little-endian words of b[at, at + size); an odd last byte is ignored.
uint16_t Sum16(const Bytes& b, size_t at, size_t size);

// size bytes of a recognisable pattern: byte i is seed + 7 * i (modulo 256).
Bytes Fill(size_t size, uint8_t seed);
// size pseudo-random bytes, different for every seed, so that misplaced data shows.
Bytes Noise(size_t size, uint32_t seed);
