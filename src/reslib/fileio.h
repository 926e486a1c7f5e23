// Positioned whole reads of library files, shared by the full and the read-only access.
// Internal to reslib.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads exactly size bytes at position with one positioned read: 0 or READ_ERROR (also for
// more than 30000 bytes, which one read cannot transfer, and for a file that ends early). The
// host's error number behind a failure goes to *hostError when given (0 when the host told none).
[[nodiscard]] int16_t ReadAt(int fh, uint32_t position, void* buffer, size_t size,
                             int* hostError = nullptr);
