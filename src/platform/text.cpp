/*
 * Makes text fit to print and fills message patterns. Escaped walks the text once, copying
 * printable ASCII and writing other bytes as hex, except that for host text a UTF-8 sequence which
 * PrintableUtf8Length accepts is copied whole. FillPattern also makes a single pass but escapes
 * nothing itself.
 */
#include "platform/text.h"

#include <cstdint>
#include <cstdio>

namespace {

void AppendHex(std::string& out, unsigned char c) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", c);
  out += hex;
}

// The length of the UTF-8 sequence at text[i] for a character that prints (not a C1 control,
// not a surrogate, no overlong form), or 0.
size_t PrintableUtf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  uint32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07u;
  } else {
    return 0;
  }
  // The subtraction cannot wrap, since i lies inside the text; a sequence cut off by the end is
  // refused.
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(i + k) & 0x3Fu);
  }
  // Indexed by length: E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, so it
  // is refused.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp <= 0x9F) return 0;  // the C1 controls
  return length;
}

}  // namespace

std::string Escaped(std::string_view text, EscapeStyle style) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' && style == EscapeStyle::kPrintableAscii) {
      out += "\\\\";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += text[i];
      ++i;
    } else if (size_t n =
                   style == EscapeStyle::kHostText && c >= 0x80 ? PrintableUtf8Length(text, i) : 0;
               n > 0) {
      out += text.substr(i, n);
      i += n;
    } else {
      // Just one byte is consumed, so decoding starts afresh at the next: C2 9B, a C1 control,
      // becomes \xC2\x9B.
      AppendHex(out, c);
      ++i;
    }
  }
  return out;
}

std::string FillPattern(std::string_view pattern, std::initializer_list<TextField> fields) {
  std::string out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    const TextField* field = nullptr;
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      for (const TextField& f : fields) {
        // There is no break, so the last field with a given letter wins.
        if (f.letter == pattern[i + 1]) field = &f;
      }
    }
    if (field == nullptr) {
      out += pattern[i];
      continue;
    }
    out += field->text;
    ++i;
  }
  return out;
}
