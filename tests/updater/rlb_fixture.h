// The updater tests' names for the shared fixture writer and reader (support/libwriter.h and
// support/libparser.h): the libraries they start from are written, and the libraries the
// updater saved are read, by those.
#pragma once

#include <cstdint>

#include "support/libwriter.h"
#include "support/tempdir.h"

// Sets a little-endian word at offset, first growing bytes when it is shorter.
void PutLe16(Bytes& bytes, size_t offset, uint16_t value);
// Le16.
uint16_t GetLe16(const Bytes& bytes, size_t offset);
// Fill.
Bytes Filled(size_t size, uint8_t seed);
