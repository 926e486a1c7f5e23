// The library the update and whole-program figures start from, as an installation holds it.
#pragma once

#include <cstdint>
#include <vector>

#include "support/libwriter.h"

namespace bench {

// Seven drivers of some kilobytes, the configuration records, the selection, the parallel-port
// records and the tables; XTBL tables of 200 bytes with ids 1 to xtbl. Without VERS it is of
// the old style, whose tables an update renumbers.
std::vector<FixtureRes> InstalledLibrary(uint8_t seed, int xtbl, bool withVers);

}  // namespace bench
