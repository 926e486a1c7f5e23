// kvt_rlb verify opens a library as the programs do and names the code of the first problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "rlb.h"

namespace {

// DRVR comes twice and DCFG once, so the library has two types and a type map of 2 x 16 = 32
// bytes. DCFG 3 alone carries a nonzero flag word, and the preloaded case below moves its data.
std::vector<FixtureRes> Resources() {
  return {{"DRVR", 3, Text("driver code"), "RB-6 Driver", 0},
          {"DCFG", 3, Text("config"), "", 0x0008},
          {"DRVR", 10, Text("rbx"), "RBX Driver", 0}};
}

TEST(RlbVerify, DamageAndTheLineItGives) {
  const LibImage image = BuildLibrary(Resources());
  const uint32_t typeMap = image.typeMapOffset;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* expected;  // the line's start after "lib.rlb: "
  } cases[] = {
      {"intact", [](Bytes&) {}, "ok\n"},
      {"scattered with gaps",
       [](Bytes& b) { b = BuildLibrary(Resources(), Layout::Scattered).bytes; }, "ok\n"},
      {"no types", [](Bytes& b) { b = BuildLibrary({}).bytes; }, "ok\n"},
      {"data byte", [&](Bytes& b) { b[image.dataOffsets[0]] ^= 1; }, "ok\n"},
      {"name byte", [&](Bytes& b) { b[image.nameListOffset] ^= 1; }, "ok\n"},
      {"signature without its zero", [](Bytes& b) { b[15] = '!'; }, "NOT_RES_FILE (-1): "},
      {"not a library", [](Bytes& b) { b.assign(200, 'x'); }, "NOT_RES_FILE (-1): "},
      {"header byte", [](Bytes& b) { b[16] ^= 1; }, "FILE_DAMAGED (-2): "},
      {"type map byte", [&](Bytes& b) { b[typeMap + 12] ^= 1; }, "FILE_DAMAGED (-2): "},
      {"resource map byte", [&](Bytes& b) { b[image.firstMapOffset + 4] ^= 1; },
       "FILE_DAMAGED (-2): "},
      {"cut inside the header", [](Bytes& b) { b.resize(100); }, "READ_ERROR (-15): "},
      {"empty file", [](Bytes& b) { b.clear(); }, "READ_ERROR (-15): "},
      {"cut inside the type map", [&](Bytes& b) { b.resize(typeMap + 8); }, "READ_ERROR (-15): "},
      {"type map beyond the end",
       [&](Bytes& b) {
         SetLe32(b, 90, static_cast<uint32_t>(b.size()) + 1000);
         FixHeaderCheck(b);
       },
       "READ_ERROR (-15): "},
      {"preloaded data beyond the end",
       [&](Bytes& b) {
         // DCFG 3 is the first entry of the second map; move its data past the end and fix
         // that map's checksum in the type map, and the type map's in the header.
         const size_t entry = image.mapOffsets[1];
         SetLe32(b, entry + 6, static_cast<uint32_t>(b.size()));
         SetLe16(b, typeMap + 16 + 14, Sum16(b, entry, 20));
         SetLe16(b, 124, Sum16(b, typeMap, 32));
         FixHeaderCheck(b);
       },
       "READ_ERROR (-15): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Bytes bytes = image.bytes;
    c.damage(bytes);
    WriteFileBytes("lib.rlb", bytes);
    CommandResult r = Rlb({"verify", "lib.rlb"});
    const bool ok = std::string(c.expected) == "ok\n";
    EXPECT_EQ(r.status, ok ? 0 : 1);
    if (ok) {
      EXPECT_EQ(r.out, "lib.rlb: ok\n");
      EXPECT_EQ(r.err, "");
    } else {
      // On standard error as every failure, and the code's explanation on the same line.
      const std::string expected = std::string("kvt_rlb: lib.rlb: ") + c.expected;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_GT(r.err.size(), expected.size() + 10) << r.err;
    }
  }
}

TEST(RlbVerify, PathsThatAreNoLibraryFile) {
  TempDir dir;
  CommandResult missing = Rlb({"verify", "missing.rlb"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err.rfind("kvt_rlb: missing.rlb: BAD_PATH (-3): ", 0), 0u) << missing.err;
  CommandResult directory = Rlb({"verify", "."});
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.out, "");
  EXPECT_EQ(directory.err.rfind("kvt_rlb: .: ", 0), 0u) << directory.err;
}

}  // namespace
