/*
 * Reads and writes little-endian fields in fixture bytes and makes test data. The 32-bit functions
 * and Sum16 work through the 16-bit ones, low word first, so the bounds checks of at() reach them
 * too.
 */
#include "support/liblayout.h"

uint16_t Le16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
uint32_t Le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(Le16(b, at)) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}
void SetLe16(Bytes& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v & 0xFF);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
void SetLe32(Bytes& b, size_t at, uint32_t v) {
  SetLe16(b, at, static_cast<uint16_t>(v & 0xFFFF));
  SetLe16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t Sum16(const Bytes& b, size_t at, size_t size) {
  uint32_t sum = 0;
  // The sum wraps modulo 65536: the words 0xFFFF and 0x0002 give 0x0001.
  for (size_t i = 0; i + 1 < size; i += 2) sum += Le16(b, at + i);
  return static_cast<uint16_t>(sum);
}

Bytes Fill(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

Bytes Noise(size_t size, uint32_t seed) {
  Bytes b(size);
  uint32_t x = seed * 2654435761u + 0x9E3779B9u;
  for (uint8_t& byte : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<uint8_t>(x >> 24);
  }
  return b;
}
