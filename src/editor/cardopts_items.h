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

// The numeric value of the text from character `from` on: leading blanks skipped, an optional
// sign, digits with an optional decimal part, rounded to the nearest whole number (halves to
// the even one); 0 when no number starts there. Values beyond 16 bits are cut to the range.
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

// The editor's buffers for the records whose size varies: DCFG 15 holds at most six stacker
// entries, DCFG 20 eleven 32-byte entries, DTBL 1 33 drive types.
inline constexpr size_t kAspiBufferSize = 258;
inline constexpr size_t kLmqBufferSize = 352;
inline constexpr size_t kDtblBufferSize = 1056;

// True when a stacker entry of DCFG 15 names this vendor (8 characters) and product (16) as
// an ASPI item shows them: NULs of the entry's fields count as blanks.
bool AspiStackerEntryMatches(const uint8_t* entry, std::string_view vendor,
                             std::string_view product);

// Reads a resource into a fixed buffer of the editor: the binding's LoadRes, then the
// resource's size into *size (when given). 0 or the library's code; a resource larger than the
// buffer is refused with RES_TOO_BIG and nothing is copied.
[[nodiscard]] int16_t LoadInto(const char* type, int16_t id, uint8_t* buffer, size_t bufferSize,
                               size_t* size = nullptr);
