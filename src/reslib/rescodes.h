// The resource library's result codes: 0 for success, a negative code for each failure.
#pragma once

#include <cstdint>

inline constexpr int16_t NOT_RES_FILE = -1;
inline constexpr int16_t FILE_DAMAGED = -2;
inline constexpr int16_t BAD_PATH = -3;
inline constexpr int16_t ID_IN_USE = -4;
inline constexpr int16_t NO_RES_FILE = -5;
inline constexpr int16_t RES_NOT_FOUND = -6;
inline constexpr int16_t TYPE_NOT_FOUND = -7;
inline constexpr int16_t DISK_FULL = -8;
inline constexpr int16_t BAD_ACCESS = -9;
inline constexpr int16_t BAD_TYPE_MAP = -10;
inline constexpr int16_t BAD_RES_MAP = -11;
inline constexpr int16_t FILE_EXHISTS = -12;
inline constexpr int16_t BAD_RES_REF = -13;
inline constexpr int16_t NO_MEMORY = -14;
// The system's words for NO_MEMORY, also where memory runs out outside the library.
inline constexpr char kOutOfMemoryText[] = "Not enough memory free to perform this operation.";
inline constexpr int16_t READ_ERROR = -15;
inline constexpr int16_t SEEK_ERROR = -16;
inline constexpr int16_t WRITE_ERROR = -17;
inline constexpr int16_t STRING_TO_BIG = -18;
inline constexpr int16_t NOT_LOADED = -19;
inline constexpr int16_t RES_CHANGED = -20;
inline constexpr int16_t NO_TYPES_LEFT = -21;
inline constexpr int16_t NO_RESOURCES_LEFT = -22;
// The binding's LoadRes refuses to copy a resource into a destination smaller than it.
inline constexpr int16_t RES_TOO_BIG = -23;
// A save refused because this user may not write the library file (it would be replaced by a
// file of the user's own).
inline constexpr int16_t NO_WRITE_ACCESS = -24;

inline constexpr int16_t kFirstResCode = NO_WRITE_ACCESS;

// The code's name ("FILE_DAMAGED"), or null for 0 and values that are no code.
[[nodiscard]] const char* ResCodeName(int16_t code);
// A one-line explanation of the code for people, or null as above.
[[nodiscard]] const char* ResCodeText(int16_t code);
