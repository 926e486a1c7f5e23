// Feeds arbitrary records to the decoders of "kvt_rlb show". An input is four bytes of type,
// a little-endian id and the record's data, which is handed over in a block of exactly its
// size. Whatever the record holds, the description must be lines of text, each ended by a
// line feed, and the first must name the record and its size.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kvt_rlb/show.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const std::string type(reinterpret_cast<const char*>(data), 4);
  const auto id = static_cast<int16_t>(data[4] | data[5] << 8);
  const std::vector<uint8_t> record(data + 6, data + size);
  const std::string text = ShowResource(type, id, record.data(), record.size());
  if (text.empty() || text.back() != '\n') std::abort();
  const std::string bytes =
      std::to_string(record.size()) + (record.size() == 1 ? " byte" : " bytes");
  if (text.find(bytes) == std::string::npos || text.find(bytes) > text.find('\n')) std::abort();
  return 0;
}
