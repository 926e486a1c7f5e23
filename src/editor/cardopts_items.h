// Texts of the dialog's list items and the numbers read back from them, and the editor's
// resource reads into its fixed buffers.
//
// A value-carrying item is the visible text blank-padded to 21 characters followed by the value;
// the value is read back as the number that starts at character 22. Positions are counted from
// 1, as the item layouts give them; a position beyond the text reads as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kItemValueColumn = 22;

// The numeric value of a text as the editor reads its numbers (list items, the "/XY" position,
// the command line's driver id): leading blanks and tabs skipped, an optional sign, digits with
// an optional decimal part, rounded to the nearest whole number (halves to the even one); 0
// when the text does not start with a number. Not cut to any range.
double NumericValue(std::string_view text);
// NumericValue of the text from character `from` on, cut to the 16-bit range.
int16_t ItemNumber(std::string_view text, size_t from = 1);
// Characters from..from+count-1 of the text (1-based), shorter when the text ends before.
std::string ItemChars(std::string_view text, size_t from, size_t count);
// The character at a 1-based position, 0 beyond the text.
char ItemChar(std::string_view text, size_t position);
// The number in its usual decimal form: a blank in front when it is not negative.
std::string NumberText(int value);
// The text cut or blank-padded to width characters.
std::string PadTo(std::string_view text, size_t width);
// text blank-padded to 21 characters, then NumberText(value).
std::string ValueItem(std::string_view text, int value);

// Reads a resource into a fixed buffer of the editor: the binding's LoadRes, then the
// resource's size into *size (when given). 0 or the library's code; a resource larger than the
// buffer is refused with RES_TOO_BIG and nothing is copied.
[[nodiscard]] int16_t LoadInto(const char* type, int16_t id, uint8_t* buffer, size_t bufferSize,
                               size_t* size = nullptr);
