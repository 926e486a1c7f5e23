// Item texts and the numbers read back from them, and the reads into the editor's buffers.
#include "editor/cardopts_items.h"

#include <cmath>
#include <cstdlib>

#include "config/records.h"
#include "reslib/res_wapr.h"

double NumericValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
  // Set by a digit before or after the point, so that a lone sign or a lone point counts as no
  // number and gives 0.
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      number += text[i++];
      digits = true;
    }
  }
  // With the default rounding mode "2.5" gives 2 and "3.5" gives 4. The scan stops at the first
  // other character, so "1e3" is 1.
  return digits ? std::nearbyint(std::strtod(number.c_str(), nullptr)) : 0.0;
}

int16_t ItemNumber(std::string_view text, size_t from) {
  // Position 0 would wrap to a huge offset in from - 1, and substr throws for a start beyond the
  // text.
  if (from == 0 || from > text.size()) return 0;
  const double value = NumericValue(text.substr(from - 1));
  // Cut before the cast, because converting a double outside the 16-bit range is undefined.
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(value);
}

std::string ItemChars(std::string_view text, size_t from, size_t count) {
  if (from == 0 || from > text.size()) return {};
  return std::string(text.substr(from - 1, count));
}

char ItemChar(std::string_view text, size_t position) {
  if (position == 0 || position > text.size()) return 0;
  return text[position - 1];
}

// 7 becomes " 7" and -7 stays "-7", so both take the same width.
std::string NumberText(int value) {
  std::string text = value < 0 ? std::string() : std::string(1, ' ');
  text += std::to_string(value);
  return text;
}

std::string PadTo(std::string_view text, size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::string ValueItem(std::string_view text, int value) {
  // For "0x300" and 768 the blank lands at character 22 and the digits at 23 to 25; ItemNumber
  // skips the blank when it reads from 22.
  return PadTo(text, kItemValueColumn - 1) + NumberText(value);
}

int16_t LoadInto(const char* type, int16_t id, uint8_t* buffer, size_t bufferSize, size_t* size) {
  if (int16_t rc = res_wapr::LoadRes(type, id, buffer, bufferSize)) return rc;
  if (size != nullptr) {
    ResInfo info;
    // The size is asked for after the data was read, so a failure here returns its code with the
    // buffer already filled and *size untouched.
    if (int16_t rc = res_wapr::GetResInfo(type, id, &info)) return rc;
    *size = info.size;
  }
  return 0;
}
