// What "kvt_rlb show" prints for a resource: the records of KVT.RLB decoded field by field,
// anything else as a hexadecimal dump.
//
// Known are CARD 1, every DRVR (its header and, when its entry point holds one, the stand-in
// descriptor), DCFG 3, 10, 15, 20 and 50, every CCIO of 8 or 28 bytes and DTBL 1. A record of
// an unexpected size is decoded as far as it goes: a field beyond its end is shown as outside
// the record, and a note gives the size the programs expect. Texts from the record are printed
// escaped as list prints names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What show decodes of a resource: the record it is (null when show does not know it) and one
// line per field, "label: value", without indentation or line feed.
struct ShowFields {
  const char* what = nullptr;
  std::vector<std::string> lines;
};
[[nodiscard]] ShowFields DecodeResource(const std::string& type, int16_t id, const uint8_t* data,
                                        size_t size);

// The lines describing the resource's data, each ended by a line feed; the first names the
// record and its size.
[[nodiscard]] std::string ShowResource(const std::string& type, int16_t id, const uint8_t* data,
                                       size_t size);

// True when show decodes this resource field by field rather than dumping its bytes.
[[nodiscard]] bool KnownRecord(const std::string& type, int16_t id, size_t size);

// Sixteen bytes a line: the offset in hexadecimal, the bytes in hexadecimal, and the bytes as
// characters, with "." for anything outside printable ASCII.
[[nodiscard]] std::string HexDump(const uint8_t* data, size_t size);
// The line of HexDump for the row that begins at offset (a multiple of 16 below size), without
// its line feed.
[[nodiscard]] std::string HexDumpRow(const uint8_t* data, size_t size, size_t offset);
