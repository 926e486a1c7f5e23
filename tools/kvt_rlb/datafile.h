// Whole-file input and output for kvt_rlb: the data files it adds from (the path "-" stands
// for standard input) and the files it extracts to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using ByteVector = std::vector<uint8_t>;

struct DataRead {
  bool ok = false;
  bool tooLarge = false;  // the file holds more than the limit
  ByteVector bytes;
  std::string error;  // why it could not be read
};

// Reads the whole file, refusing one of more than limit bytes.
[[nodiscard]] DataRead ReadDataFile(const std::string& path, size_t limit);

// Writes bytes to path, replacing it; an empty result is success, otherwise the reason.
[[nodiscard]] std::string WriteDataFile(const std::string& path, const uint8_t* bytes, size_t size);
