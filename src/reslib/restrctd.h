// Read-only access to a resource library without dynamic memory.
//
// At most one library is open this way at a time. The caller supplies the header record,
// which must stay in place until the access is closed, and every result buffer; each lookup
// reads the map entries it needs straight from the file. Only the header is checked; no
// checksums are verified on these reads. The last error is kept apart from ResError.
#pragma once

#include <cstdint>

#include "reslib/format.h"

// 1, or a negative code. A path that does not open is looked for with findfile (the current
// directory, then KVT or PATH).
[[nodiscard]] int16_t RestrictedOpenResFile(const char* path, ResFileHeader* header);
// The buffer, filled with the resource's data, or null with the code in RestrictedResError.
// The buffer must hold the whole resource.
[[nodiscard]] uint8_t* RestrictedLoadRes(const char* type, int16_t id, uint8_t* buffer);
// Fills entry with the resource's map entry; a name is read into a buffer of this access
// that the next call overwrites, and entry->name points there (null without a name).
[[nodiscard]] int16_t RestrictedGetResInfo(const char* type, int16_t id, ResEntry* entry);
// BAD_ACCESS in RestrictedResError when nothing is open; WRITE_ERROR when the host reports a
// failure closing the file (it is closed all the same).
void RestrictedCloseResFile();
[[nodiscard]] int16_t RestrictedResError();

// Forgets the open library and the last error, closing its file, for tests.
void ResetRestricted();
