/*
 * Builds in memory the list of resources for a fixture library, with contents derived from the
 * seed, so the same arguments describe the same library and another seed gives different data
 * under the same types and ids.
 */
#include "common/library.h"

#include "updater/rlb_fixture.h"

namespace bench {

namespace {

// The three header words overwrite the start of the filled data, so they are the same for any
// seed. The size must be at least 6 bytes.
Bytes Driver(size_t size, uint8_t seed) {
  Bytes d = Filled(size, seed);
  PutLe16(d, 0, 0xFDEC);
  PutLe16(d, 2, 0x90CB);
  PutLe16(d, 4, 2);
  return d;
}

}  // namespace

std::vector<FixtureRes> InstalledLibrary(uint8_t seed, int xtbl, bool withVers) {
  std::vector<FixtureRes> r;
  if (withVers) r.push_back({"VERS", 1, Bytes{4, 0}, "", 0});
  Bytes card(28, 0);
  PutLe16(card, 0, 10);
  r.push_back({"CARD", 1, card, "", 0});
  size_t size = 6000;
  // Each driver is 2000 bytes larger than the one before: id 3 gets 6000 bytes and id 50 gets
  // 18000.
  for (int id : {3, 4, 5, 10, 15, 20, 50}) {
    r.push_back({"DRVR", static_cast<int16_t>(id), Driver(size, seed), "Driver", 0});
    size += 2000;
  }
  r.push_back({"DCFG", 3, Filled(50, seed), "RB6_QM/3 Configuration Table", 0});
  r.push_back({"DCFG", 10, Filled(50, seed), "RBX Configuration Table", 0});
  r.push_back({"DCFG", 15, Filled(130, seed), "", 0});
  r.push_back({"DCFG", 20, Filled(256, seed), "LMQ Configuration Table", 0});
  r.push_back({"DCFG", 50, Filled(52, seed), "", 0});
  r.push_back({"CCIO", 5, Filled(8, seed), "", 0});
  r.push_back({"CCIO", 20, Filled(8, seed), "", 0});
  r.push_back({"CCIO", 261, Filled(8, seed), "", 0});
  r.push_back({"DTBL", 1, Filled(512, seed), "", 0});
  r.push_back({"XSET", 0, Filled(100, seed), "", 0});
  for (int id = 1; id <= xtbl; ++id) {
    // The table's seed wraps at 256: seed 250 with id 10 fills from 4. Neighbouring tables
    // therefore get different seeds.
    r.push_back(
        {"XTBL", static_cast<int16_t>(id), Filled(200, static_cast<uint8_t>(seed + id)), "", 0});
  }
  return r;
}

}  // namespace bench
