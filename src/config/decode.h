// The records of KVT.RLB decoded field by field for people: one line per field, as kvt_rlb
// show prints them and as the editor reports what a scripted run changed.
//
// Known are CARD 1, every DRVR (its header and, when its entry point holds one, the stand-in
// descriptor), DCFG 3, 10, 15, 20 and 50, every CCIO of 8 or 28 bytes and DTBL 1. A record of
// an unexpected size is decoded as far as it goes: a field beyond its end is shown as outside
// the record, and a note gives the size the programs expect. Texts from the record are escaped
// (every byte outside printable ASCII as \xHH), so a line never holds a control byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What is decoded of a resource: the record it is (null when it is no known record) and one
// line per field, "label: value", without indentation or line feed.
struct RecordFields {
  const char* what = nullptr;
  std::vector<std::string> lines;
};
// type is the resource's type text (a shorter one counts as padded with blanks).
[[nodiscard]] RecordFields DecodeRecord(std::string_view type, int16_t id, const uint8_t* data,
                                        size_t size);
// The same lines appended to text, each ended by a line feed (a line holds none of its own);
// the record it is, or null with nothing appended.
const char* DecodeRecordText(std::string_view type, int16_t id, const uint8_t* data, size_t size,
                             std::string* text);

// True when the resource is a known record, decoded field by field rather than dumped.
[[nodiscard]] bool KnownRecord(std::string_view type, int16_t id, size_t size);
