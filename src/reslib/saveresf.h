// Changing and saving a library: the writing half of the resource library.
//
// Every change is made in memory on the current library and reaches the disk only through
// SaveResFile, which writes the whole library to a temporary file beside it, flushes it, and
// renames it over the library. A failed save leaves the stored library as it was and the open
// library reading its old file.
//
// Data blocks: AddRes and SetResInfo keep the caller's block without copying or owning it (it
// must stay valid until the library is saved and closed or the data replaced); AttachRes hands
// the block, which must come from the memory service, to the library; ChangeResData copies
// the bytes, into the resource's block when the size is the same and otherwise into a new
// block of the library's.
#pragma once

#include <cstdint>

#include "reslib/format.h"

// id -1 asks for the smallest free id >= 0 of the type.
[[nodiscard]] int16_t AddRes(const char* type, int16_t id, const char* name, uint8_t* data,
                             uint16_t size);
[[nodiscard]] int16_t DelRes(const char* type, int16_t id);
[[nodiscard]] int16_t ChangeResData(const char* type, int16_t id, const uint8_t* data,
                                    uint16_t size);
[[nodiscard]] int16_t MarkResChanged(const char* type, int16_t id);
[[nodiscard]] int16_t AttachRes(const char* type, int16_t id, uint8_t* data, uint16_t size);
// Takes id, size, data location and name from entry; its attributes and offsets are ignored.
// A new size without new data (a null location or the current one) makes a loaded resource
// not loaded: its block in memory is dropped (released when the library's), changed or not,
// and its data is read from the file, the new size at its data offset, by the next load or
// save.
[[nodiscard]] int16_t SetResInfo(const char* type, int16_t id, const ResEntry* entry);
// Sets or clears the preload attribute that the next save writes.
[[nodiscard]] int16_t SetResPreload(const char* type, int16_t id, bool preload);
[[nodiscard]] int16_t SaveResFile(int16_t handle);
