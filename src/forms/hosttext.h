// Host text on the screen: text that comes from the host (paths, environment values, the
// settings file) is UTF-8, while the system's own texts and the names stored in its library are
// in code page 437. The toolkit draws one byte per cell; host text is turned into such cells
// here.
//
// Each UTF-8 character becomes one cell that shows it. A byte that is not part of a valid UTF-8
// character, and a control character (U+0000-U+001F, U+007F-U+009F), is shown escaped as the
// four cells "\xNN" (lower-case hexadecimal), one escape per byte, so that nothing a file holds
// reaches the terminal as a control sequence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HostCells {
  // One byte per cell: the code page 437 character that shows what the cell shows ('?' when
  // none does); ASCII, carriage returns and line feeds stay themselves.
  std::string text;
  // For each cell, the Unicode character it shows; 0 for a cell that shows its byte (ASCII, an
  // escape, a line end).
  std::vector<uint32_t> codes;
};

HostCells HostTextCells(std::string_view utf8);

// The code page 437 character that shows as the Unicode character code point; 0 when none does.
uint8_t UnicodeToCp437(uint32_t codePoint);
