/*
 * Turns UTF-8 into screen cells by decoding one character at a time and sorting it into plain,
 * escaped or mapped. Both vectors of the result grow in step, so one index names the same cell in
 * text and codes.
 */
#include "forms/hosttext.h"

#include "platform/screen/screen.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

void Escape(HostCells& out, uint8_t byte) {
  for (char c : {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]}) {
    out.text += c;
    out.codes.push_back(0);
  }
}

// The length of the valid UTF-8 character at the start of s and its code point; 0 when s does
// not start with one (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF
// or cut short).
size_t DecodeOne(std::string_view s, uint32_t* codePoint) {
  // Reads the first byte unchecked, so s must not be empty.
  auto b0 = static_cast<uint8_t>(s[0]);
  size_t n = 0;
  uint32_t cp = 0;
  uint32_t least = 0;
  if (b0 < 0x80) {
    *codePoint = b0;
    return 1;
  }
  // C0 and C1 are left out because they could only start overlong forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
    least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
    least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    auto b = static_cast<uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    // Example: E2 82 AC starts with 2, becomes 0x82 and then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *codePoint = cp;
  return n;
}

}  // namespace

uint8_t UnicodeToCp437(uint32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<uint8_t>(codePoint);
  // Starts at 1 because 0 is the answer for no match.
  for (int ch = 1; ch < 256; ++ch)
    if (Cp437ToUnicode(static_cast<uint8_t>(ch)) == codePoint) return static_cast<uint8_t>(ch);
  return 0;
}

HostCells HostTextCells(std::string_view utf8) {
  HostCells out;
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = 0;
    size_t n = DecodeOne(utf8.substr(i), &cp);
    if (n == 0) {
      // Only one byte is skipped, so a valid character right after a broken one is still decoded.
      Escape(out, static_cast<uint8_t>(utf8[i]));
      ++i;
      continue;
    }
    if (cp == '\r' || cp == '\n' || (cp >= 0x20 && cp < 0x7F)) {
      out.text += static_cast<char>(cp);
      out.codes.push_back(0);
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      for (size_t k = 0; k < n; ++k) Escape(out, static_cast<uint8_t>(utf8[i + k]));
    } else {
      uint8_t ch = UnicodeToCp437(cp);
      out.text += static_cast<char>(ch != 0 ? ch : '?');
      // The code point is kept even when the byte is '?', so the real character is not lost.
      out.codes.push_back(cp);
    }
    i += n;
  }
  return out;
}
