/*
 * Builds the JSON values that the commands print, from resource lines and raw record bytes. Types
 * and names go in twice, escaped for reading and in hexadecimal for the exact bytes. ResourceJson
 * describes one resource without its contents, while ShowJson adds the decoded fields and the
 * data, and JsonText turns a finished document into text.
 */
#include "kvt_rlb/json.h"

#include "kvt_rlb/show.h"

std::string HexText(const uint8_t* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

std::string HexText(const std::string& bytes) {
  return HexText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string TypeJsonText(const std::string& type) {
  std::string trimmed = type;
  while (trimmed.size() > 1 && trimmed.back() == ' ') trimmed.pop_back();
  // The loop stops at one character, so a single blank left over means the type was all blanks,
  // and it is given back whole.
  if (trimmed == " ") trimmed = type;
  return Escaped(trimmed);
}

Json PathJson(const std::string& path) {
  return Escaped(path, EscapeStyle::kHostText);
}

Json ResourceJson(const ResLine& line) {
  Json j;
  j["type"] = TypeJsonText(line.type);
  j["type_hex"] = HexText(line.type);
  j["id"] = line.id;
  j["size"] = line.size;
  j["preload"] = line.preload;
  j["name"] = line.named ? Json(Escaped(line.name)) : Json(nullptr);
  j["name_hex"] = line.named ? Json(HexText(line.name)) : Json(nullptr);
  return j;
}

Json ShowJson(const std::string& path, const std::string& type, int16_t id, const uint8_t* data,
              size_t size) {
  std::string padded = type;
  // The decoder gets a type of exactly four characters: "AB" becomes "AB" and two blanks.
  padded.resize(4, ' ');
  const RecordFields decoded = DecodeRecord(padded, id, data, size);
  Json fields = Json::array();
  for (const std::string& line : decoded.lines) {
    // Only the first ": " splits, so a value may contain one itself. A line without it becomes a
    // label with an empty value.
    const size_t colon = line.find(": ");
    Json field;
    field["label"] = colon == std::string::npos ? line : line.substr(0, colon);
    field["value"] = colon == std::string::npos ? std::string() : line.substr(colon + 2);
    fields.push_back(std::move(field));
  }
  Json j;
  j["file"] = PathJson(path);
  j["type"] = TypeJsonText(padded);
  j["type_hex"] = HexText(padded);
  j["id"] = id;
  j["size"] = size;
  j["record"] = decoded.what != nullptr ? Json(decoded.what) : Json(nullptr);
  j["fields"] = std::move(fields);
  j["data"] = HexText(data, size);
  return j;
}

std::string JsonText(const Json& document) {
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
