/*
 * Lays a driver header and, 64 bytes in, a small descriptor into one zero-filled byte string, with
 * the 16-bit fields stored low byte first.
 */
#include "support/driverimage.h"

#include <algorithm>

namespace {

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

Bytes StandInDriverBytes(uint16_t id, const std::string& name, uint16_t flags, uint16_t nameAt,
                         uint16_t version, bool nul) {
  // The extra zero byte, added when nul is set, ends the name copied to 80.
  Bytes b(80 + name.size() + (nul ? 1 : 0), 0);
  Put16(b, 0, 0xFDEC);
  Put16(b, 2, 0x90CB);
  Put16(b, 4, version);
  Put16(b, 6, 64);  // entry point: the descriptor
  Put16(b, 8, 60);  // information block
  std::copy_n("KVTSTAND", 8, b.begin() + 64);
  Put16(b, 72, id);
  Put16(b, 74, nameAt);
  Put16(b, 76, flags);
  std::copy(name.begin(), name.end(), b.begin() + 80);
  return b;
}
