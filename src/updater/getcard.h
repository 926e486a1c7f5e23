// The getcard command of kvt_updt (-g): probes the machine for the first tape interface that
// answers and makes it the selected interface of a library, in slot 0 of CARD 1.
#pragma once

#include <cstdint>

// Opens the library at libraryPath, detects the interface, records its id and the size of its
// driver in CARD 1 and saves the library. 0 on success; -1 when nothing was found (silently,
// the library unchanged) or any step failed (reported, the library unchanged).
[[nodiscard]] int16_t getcard(const char* libraryPath);
