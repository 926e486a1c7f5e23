// The drive query of module ALLTAPE that the dialog's stacker option uses.
#pragma once

#include <cstdint>

// Asks the loaded driver (request 213) whether the drive reports a stacker: -1 (true) when
// it answers 1, else 0.
[[nodiscard]] int16_t IsDriveQueryTrue();
