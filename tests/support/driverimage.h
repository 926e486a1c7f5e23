// Stand-in driver images for fixtures, written byte by byte from the driver header and the
// stand-in descriptor as documented, apart from the driver host that reads them.
#pragma once

#include <cstdint>
#include <string>

#include "support/tempdir.h"

// The driver header (magic words, interface version, entry point 64, information block 60)
// and, at the entry point, a stand-in descriptor naming the interface id, the offset of its
// name (nameAt) and its behaviour flags. The name itself follows at 80, with its terminating
// zero unless nul is false.
Bytes StandInDriverBytes(uint16_t id, const std::string& name, uint16_t flags = 0,
                         uint16_t nameAt = 80, uint16_t version = 2, bool nul = true);
