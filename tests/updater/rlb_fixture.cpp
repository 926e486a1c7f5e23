/*
 * Thin forwarding to the shared byte helpers; PutLe16 alone adds a step, growing the buffer to
 * offset + 2.
 */
#include "updater/rlb_fixture.h"

void PutLe16(Bytes& bytes, size_t offset, uint16_t value) {
  if (bytes.size() < offset + 2) bytes.resize(offset + 2);
  SetLe16(bytes, offset, value);
}

uint16_t GetLe16(const Bytes& bytes, size_t offset) {
  return Le16(bytes, offset);
}

Bytes Filled(size_t size, uint8_t seed) {
  return Fill(size, seed);
}
