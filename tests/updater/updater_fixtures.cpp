/*
 * Builds the old and new resource lists that tests write out as libraries, and runs the update on
 * the resulting files. The lists share many types and ids but differ in seeds and often in sizes,
 * so comparing data shows which library a resource came from. RunUpdate works through the global
 * updater state and captured stdout, so runs must follow one another, not overlap.
 */
#include "updater/updater_fixtures.h"

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "reslib/ldrfile.h"
#include "updater/kvt_updt.h"

Bytes DriverImage(size_t size, uint8_t seed) {
  Bytes image = Filled(size, seed);
  // The header words overwrite the first ten filler bytes; a smaller size would make PutLe16 grow
  // the image past it.
  PutLe16(image, 0, 0xFDEC);
  PutLe16(image, 2, 0x90CB);
  PutLe16(image, 4, 2);
  PutLe16(image, 6, 64);
  PutLe16(image, 8, 96);
  return image;
}

Bytes CardRecord(uint16_t id, uint16_t driverSize) {
  Bytes card(28, 0);
  PutLe16(card, 0, id);
  PutLe16(card, 2, driverSize);
  // Slot s starts at byte 4 * s, so slot 6 puts 0x106 at offset 24; the second word of these slots
  // stays zero.
  for (size_t s = 1; s < 7; ++s) PutLe16(card, 4 * s, static_cast<uint16_t>(0x100 + s));
  return card;
}

Bytes DriveTable(size_t count, uint8_t seed) {
  Bytes table(32 * count);
  for (size_t i = 0; i < table.size(); ++i) {
    // The cast wraps modulo 256: with seed 0x50, byte 33 (entry 1, byte 1) is 0x50 + 1 + 3 = 0x54.
    table[i] = static_cast<uint8_t>(seed + i / 32 + (i % 32) * 3);
  }
  return table;
}

std::vector<FixtureRes> NewLibraryResources() {
  std::vector<FixtureRes> r = {
      {"VERS", 1, Bytes{'4', '.', '0', 0}, "", 0},
      {"CARD", 1, CardRecord(5, 1500), "Card", 0},
  };
  uint8_t seed = 1;
  for (int id : {3, 5, 10, 15, 20, 50}) {
    r.push_back({"DRVR", static_cast<int16_t>(id), DriverImage(1000 + 10 * id, seed++),
                 "New driver " + std::to_string(id), 0});
  }
  r.push_back({"DCFG", 3, Filled(50, 0x30), "RB6_QM/3 Configuration Table", 0});
  r.push_back({"DCFG", 10, Filled(50, 0x31), "RBX Configuration Table", 0});
  r.push_back({"DCFG", 15, Filled(66, 0x32), "", 0});
  r.push_back({"DCFG", 20, Filled(256, 0x33), "LMQ Configuration Table", 0});
  r.push_back({"DCFG", 50, Filled(52, 0x34), "", 0});
  r.push_back({"CCIO", 5, Filled(8, 0x40), "", 0});
  r.push_back({"CCIO", 20, Filled(8, 0x41), "", 0});
  r.push_back({"DTBL", 1, DriveTable(16, 0x50), "Drive types", 0});
  r.push_back({"XSET", 0, Filled(40, 0x60), "", 0});
  for (int id = 1; id <= 3; ++id) {
    r.push_back(
        {"XTBL", static_cast<int16_t>(id), Filled(64, static_cast<uint8_t>(0x70 + id)), "", 0});
  }
  return r;
}

std::vector<FixtureRes> OldLibraryResources() {
  std::vector<FixtureRes> r = {
      {"VERS", 1, Bytes{'3', '.', '1', 0}, "", 0},
      {"CARD", 1, CardRecord(10, 2100), "Card", 0},
  };
  uint8_t seed = 0x81;
  for (int id : {3, 5, 10, 15, 20, 50}) {
    r.push_back({"DRVR", static_cast<int16_t>(id), DriverImage(900 + 10 * id, seed++),
                 "Old driver " + std::to_string(id), 0});
  }
  r.push_back({"DCFG", 3, Filled(50, 0xA0), "RB6_QM/3 Configuration Table", 0});
  r.push_back({"DCFG", 10, Filled(50, 0xA1), "RBX Configuration Table", 0});
  // Longer than the new library's 66 bytes, so carrying it also changes the resource's size.
  r.push_back({"DCFG", 15, Filled(130, 0xA2), "", 0});
  r.push_back({"DCFG", 20, Filled(256, 0xA3), "LMQ Configuration Table", 0});
  r.push_back({"DCFG", 50, Filled(52, 0xA4), "", 0});
  // DCFG 99, CCIO 261 and XTBL 7 have no counterpart in the new list, so carrying them adds
  // resources instead of replacing any.
  r.push_back({"DCFG", 99, Filled(12, 0xA5), "Extra configuration", 0});
  r.push_back({"CCIO", 5, Filled(8, 0xB0), "", 0});
  r.push_back({"CCIO", 20, Filled(8, 0xB1), "", 0});
  r.push_back({"CCIO", 261, Filled(8, 0xB2), "Second port", 0});
  r.push_back({"DTBL", 1, DriveTable(16, 0xC0), "Drive types", 0});
  r.push_back({"XSET", 0, Filled(44, 0xD0), "", 0});
  for (int id : {1, 2, 7}) {
    r.push_back(
        {"XTBL", static_cast<int16_t>(id), Filled(60, static_cast<uint8_t>(0xE0 + id)), "", 0});
  }
  return r;
}

void Drop(std::vector<FixtureRes>& resources, const std::string& type, int id) {
  std::vector<FixtureRes> kept;
  for (FixtureRes& r : resources) {
    // The default id lies outside the int16_t range, so it can't match a real resource.
    if (r.type == type && (id == -100000 || r.id == id)) continue;
    kept.push_back(std::move(r));
  }
  resources = std::move(kept);
}

UpdateRun RunUpdate(const std::string& oldPath, const std::string& newPath, bool verbose) {
  ResetResLib();
  ResetUpdt();
  g_updt.oldPath = oldPath;
  g_updt.newPath = newPath;
  g_updt.verbose = verbose ? 1 : 0;
  // Counted after the resets, so the later comparison covers only what the update itself obtained
  // and kept.
  const long blocks = MemLiveBlocks();
  UpdateRun run;
  testing::internal::CaptureStdout();
  run.status = update();
  run.out = testing::internal::GetCapturedStdout();
  // Checked before the final reset, which could otherwise hide a library left open.
  EXPECT_EQ(CurResFile(), 0) << "a library was left open";
  EXPECT_EQ(MemLiveBlocks(), blocks) << "blocks were left behind";
  ResetResLib();
  return run;
}
