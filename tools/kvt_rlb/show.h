// What "kvt_rlb show" prints for a resource: a known record of KVT.RLB field by field (the
// decoding of config/decode.h), anything else as a hexadecimal dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/decode.h"

// The lines describing the resource's data, each ended by a line feed; the first names the
// record and its size.
[[nodiscard]] std::string ShowResource(const std::string& type, int16_t id, const uint8_t* data,
                                       size_t size);

// Sixteen bytes a line: the offset in hexadecimal, the bytes in hexadecimal, and the bytes as
// characters, with "." for anything outside printable ASCII.
[[nodiscard]] std::string HexDump(const uint8_t* data, size_t size);
// The line of HexDump for the row that begins at offset (a multiple of 16 below size), without
// its line feed.
[[nodiscard]] std::string HexDumpRow(const uint8_t* data, size_t size, size_t offset);
