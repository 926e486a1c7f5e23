#include "kvt_rlb/show.h"

#include <cstdio>

#include "kvt_rlb/output.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string HexDumpRow(const uint8_t* data, size_t size, size_t offset) {
  char at[24];
  std::snprintf(at, sizeof at, "%04zX ", offset);
  std::string hex = at;
  hex.reserve(hex.size() + 16 * 3 + 2 + 16);
  std::string chars;
  for (size_t i = offset; i < offset + 16; ++i) {
    if (i < size) {
      hex += ' ';
      hex += kHexDigits[data[i] >> 4];
      hex += kHexDigits[data[i] & 0xF];
      chars += data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : '.';
    } else {
      hex += "   ";
    }
  }
  return hex + "  " + chars;
}

std::string HexDump(const uint8_t* data, size_t size) {
  std::string out;
  for (size_t row = 0; row < size; row += 16)
    out.append(HexDumpRow(data, size, row)).push_back('\n');
  return out;
}

std::string ShowResource(const std::string& type, int16_t id, const uint8_t* data, size_t size) {
  std::string heading = Escaped(type) + " " + std::to_string(id) + ", " + std::to_string(size) +
                        (size == 1 ? " byte" : " bytes");
  const RecordFields fields = DecodeRecord(type, id, data, size);
  if (fields.what == nullptr) {
    return heading + ": no known record; its bytes:\n" + HexDump(data, size);
  }
  std::string text = heading + ": " + fields.what + "\n";
  for (const std::string& line : fields.lines) text += "  " + line + "\n";
  return text;
}
