// The JSON documents that list, show and diff print with --json, for scripts.
//
// Every string in them is valid UTF-8 before it reaches the writer: texts from a library (types,
// names, decoded fields) are given escaped as the tool prints them, every byte outside printable
// ASCII as \xHH and the backslash as \\, with the exact bytes beside them in hexadecimal; paths
// are host text, kept where they are UTF-8 and escaped where they are not. The documents and
// their fields are described in kvt_rlb(1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "kvt_rlb/output.h"

using Json = nlohmann::ordered_json;

// Bytes as lower-case hexadecimal, two digits a byte, nothing between them.
[[nodiscard]] std::string HexText(const uint8_t* data, size_t size);
[[nodiscard]] std::string HexText(const std::string& bytes);

// A type as the command line takes it: trailing blanks dropped (a type of blanks keeps them),
// escaped.
[[nodiscard]] std::string TypeJsonText(const std::string& type);

// A path as host text.
[[nodiscard]] Json PathJson(const std::string& path);

// "type", "type_hex", "id", "size", "preload", "name" (null without one) and "name_hex".
[[nodiscard]] Json ResourceJson(const ResLine& line);

// The decoded resource as show --json prints it.
[[nodiscard]] Json ShowJson(const std::string& path, const std::string& type, int16_t id,
                            const uint8_t* data, size_t size);

// The document, indented by two, ended by a line feed. A string that is no UTF-8 would be
// replaced rather than thrown at; none should get there.
[[nodiscard]] std::string JsonText(const Json& document);
