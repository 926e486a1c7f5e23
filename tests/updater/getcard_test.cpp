// kvt_updt -g on machine files: the detected interface lands in CARD 1 slot 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace {

// ---- A small independent writer and reader of library files ----

struct Res {
  std::string type;  // four characters
  int16_t id;
  Bytes data;
};

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const Bytes& b, size_t at) {
  return at + 2 <= b.size() ? static_cast<uint16_t>(b[at] | b[at + 1] << 8) : 0xFFFF;
}
uint32_t Get32(const Bytes& b, size_t at) {
  return at + 4 <= b.size() ? static_cast<uint32_t>(Get16(b, at) | Get16(b, at + 2) << 16) : 0;
}
uint16_t WordSum(const Bytes& b, size_t from, size_t count) {
  uint16_t sum = 0;
  for (size_t i = 0; i + 1 < count; i += 2) sum = static_cast<uint16_t>(sum + Get16(b, from + i));
  return sum;
}

// Header, data, one resource map per type, type map; no names.
Bytes BuildLibrary(const std::vector<Res>& resources) {
  std::vector<std::string> types;
  for (const Res& r : resources) {
    bool seen = false;
    for (const std::string& t : types) seen = seen || t == r.type;
    if (!seen) types.push_back(r.type);
  }
  Bytes file(128, 0);
  const char* signature = "<ReSoUrCe FiLe>";
  for (int i = 0; i < 15; ++i) file[i] = static_cast<uint8_t>(signature[i]);
  Put16(file, 16, 10);
  std::vector<uint32_t> dataAt;
  for (const std::string& t : types) {
    for (const Res& r : resources) {
      if (r.type != t) continue;
      dataAt.push_back(static_cast<uint32_t>(file.size()));
      file.insert(file.end(), r.data.begin(), r.data.end());
    }
  }
  const uint32_t firstMap = static_cast<uint32_t>(file.size());
  std::vector<uint32_t> mapAt, mapCount;
  std::vector<uint16_t> mapSum;
  size_t k = 0;
  for (const std::string& t : types) {
    mapAt.push_back(static_cast<uint32_t>(file.size()));
    uint32_t count = 0;
    for (const Res& r : resources) {
      if (r.type != t) continue;
      size_t at = file.size();
      file.resize(at + 20, 0);
      Put16(file, at, static_cast<uint16_t>(r.id));
      Put16(file, at + 4, static_cast<uint16_t>(r.data.size()));
      Put32(file, at + 6, dataAt[k++]);
      Put16(file, at + 14, 0xFFFF);
      ++count;
    }
    mapCount.push_back(count);
    mapSum.push_back(WordSum(file, mapAt.back(), count * 20));
  }
  const uint32_t typeMap = static_cast<uint32_t>(file.size());
  for (size_t i = 0; i < types.size(); ++i) {
    size_t at = file.size();
    file.resize(at + 16, 0);
    for (int c = 0; c < 4; ++c) file[at + c] = static_cast<uint8_t>(types[i][c]);
    Put32(file, at + 4, mapAt[i]);
    Put16(file, at + 12, static_cast<uint16_t>(mapCount[i]));
    Put16(file, at + 14, mapSum[i]);
  }
  Put32(file, 90, typeMap);
  Put16(file, 98, static_cast<uint16_t>(types.size()));
  Put32(file, 100, firstMap);
  Put16(file, 124, WordSum(file, typeMap, types.size() * 16));
  Put16(file, 126, static_cast<uint16_t>(-WordSum(file, 0, 128)));
  return file;
}

// The data of one resource in a library file, read through the header's offsets; empty when
// it is not there.
Bytes FindResource(const Bytes& file, const std::string& type, int16_t id) {
  const uint32_t typeMap = Get32(file, 90);
  const uint16_t types = Get16(file, 98);
  for (uint16_t t = 0; t < types; ++t) {
    size_t at = typeMap + 16u * t;
    if (at + 16 > file.size() || std::string(file.begin() + at, file.begin() + at + 4) != type)
      continue;
    const uint32_t map = Get32(file, at + 4);
    for (uint16_t r = 0; r < Get16(file, at + 12); ++r) {
      size_t e = map + 20u * r;
      if (static_cast<int16_t>(Get16(file, e)) != id) continue;
      uint32_t size = Get16(file, e + 4), data = Get32(file, e + 6);
      if (data + size > file.size()) return {};
      return Bytes(file.begin() + data, file.begin() + data + size);
    }
  }
  return {};
}

Bytes Filled(size_t size, uint8_t first) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// CARD 1 with recognisable bytes in every slot.
const Bytes kCard = Filled(28, 0x40);

std::vector<Res> StandardLibrary() {
  return {{"VERS", 1, Bytes{1, 0}},      {"CARD", 1, kCard},
          {"DRVR", 3, Filled(303, 0)},   {"DRVR", 5, Filled(505, 0)},
          {"DRVR", 10, Filled(1010, 0)}, {"DRVR", 15, Filled(1515, 0)},
          {"DRVR", 20, Filled(2020, 0)}, {"DCFG", 10, Filled(50, 0)}};
}

std::string Updater() {
  return BuildPath("src/updater/kvt_updt");
}

class Getcard : public ::testing::Test {
 protected:
  TempDir dir;

  CommandResult Run(const std::string& machine, const std::string& args) {
    WriteFileBytes(dir / "pc.machine", Bytes(machine.begin(), machine.end()));
    return RunCommand("KVT_MACHINE='" + dir / "pc.machine" + "' KVT_MACHINE_TRACE='" +
                      dir / "trace" + "' '" + Updater() + "' " + args);
  }
  std::string Trace() {
    Bytes t = ReadFileBytes(dir / "trace");
    return std::string(t.begin(), t.end());
  }
};

const char* kFast = "[machine]\nclock = fast\n";

TEST_F(Getcard, DetectedInterfaceIsRecorded) {
  struct Case {
    const char* name;
    std::string machine;
    uint16_t id;
    uint16_t driverSize;
  };
  const Case cases[] = {
      {"only printer ports", std::string(kFast) + "lpt2 = 0x278\n", 5, 505},
      {"rbx and a printer port", std::string(kFast) + "lpt1 = 0x378\n[rbx]\n", 10, 1010},
      {"rb6", std::string(kFast) + "[rb6]\n[aspi]\n", 3, 303},
      {"lmq", std::string(kFast) + "[lmq]\nbase = 0x160\nrom = 2\n", 20, 2020},
      {"aspi", std::string(kFast) + "lpt1 = 0x378\n[aspi]\n", 15, 1515},
      {"echo at 0x342", std::string(kFast) + "lpt1 = 0x342\n", 5, 505},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir / "KVT.RLB", BuildLibrary(StandardLibrary()));
    CommandResult r = Run(c.machine, "-g '" + dir / "KVT.RLB" + "'");
    EXPECT_EQ(r.status, 0) << c.name << r.out << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    Bytes lib = ReadFileBytes(dir / "KVT.RLB");
    Bytes card = FindResource(lib, "CARD", 1);
    ASSERT_EQ(card.size(), 28u) << c.name;
    EXPECT_EQ(Get16(card, 0), c.id) << c.name;
    EXPECT_EQ(Get16(card, 2), c.driverSize) << c.name;
    EXPECT_EQ(Bytes(card.begin() + 4, card.end()), Bytes(kCard.begin() + 4, kCard.end())) << c.name;
    // Everything else is still there.
    EXPECT_EQ(FindResource(lib, "DCFG", 10), Filled(50, 0)) << c.name;
    EXPECT_EQ(FindResource(lib, "DRVR", 20), Filled(2020, 0)) << c.name;
  }
}

TEST_F(Getcard, FailuresLeaveTheLibraryUnchanged) {
  std::vector<Res> noRbxDriver = StandardLibrary();
  noRbxDriver.erase(noRbxDriver.begin() + 4);
  std::vector<Res> noCard = StandardLibrary();
  noCard.erase(noCard.begin() + 1);
  struct Case {
    const char* name;
    std::string machine;
    std::vector<Res> library;
    std::string args;
    std::string out;
  };
  const Case cases[] = {
      {"nothing found", kFast, StandardLibrary(), "-g", ""},
      {"nothing found, verbose", kFast, StandardLibrary(), "-v -g", ""},
      {"no driver for the interface", std::string(kFast) + "[rbx]\n", noRbxDriver, "-g",
       "There is no resource with an id of 10 in the DRVR type.\n"},
      {"no CARD 1", std::string(kFast) + "[rbx]\n", noCard, "-g", ""},
      {"no CARD 1, verbose", std::string(kFast) + "[rbx]\n", noCard, "-v -g",
       "Loading resource CARD:1 --Error\nThere is no resource with an id of 1 in the CARD type.\n"},
  };
  for (const Case& c : cases) {
    Bytes before = BuildLibrary(c.library);
    WriteFileBytes(dir / "KVT.RLB", before);
    CommandResult r = Run(c.machine, c.args + " '" + dir / "KVT.RLB" + "'");
    EXPECT_EQ(r.status, 255) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(ReadFileBytes(dir / "KVT.RLB"), before) << c.name;
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"KVT.RLB", "pc.machine", "trace"})) << c.name;
  }
}

TEST_F(Getcard, MissingLibrary) {
  CommandResult r = Run(std::string(kFast) + "[rbx]\n", "-g '" + dir / "none.rlb" + "'");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "none.rlb"));
}

TEST_F(Getcard, VerboseSuccessPrintsOneLine) {
  WriteFileBytes(dir / "KVT.RLB", BuildLibrary(StandardLibrary()));
  CommandResult r = Run(std::string(kFast) + "[rbx]\n", "-v -g '" + dir / "KVT.RLB" + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Loading resource CARD:1 --OK\n");
}

// A CARD 1 shorter than its 28 bytes is written back whole, padded with zeros.
TEST_F(Getcard, ShortCardIsWrittenBackWhole) {
  std::vector<Res> lib = StandardLibrary();
  lib[1].data = Bytes{9, 0, 1, 0, 0x77, 0x88};
  WriteFileBytes(dir / "KVT.RLB", BuildLibrary(lib));
  CommandResult r = Run(std::string(kFast) + "lpt1 = 0x378\n", "-g '" + dir / "KVT.RLB" + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  Bytes card = FindResource(ReadFileBytes(dir / "KVT.RLB"), "CARD", 1);
  Bytes expected(28, 0);
  expected[0] = 5;
  expected[2] = static_cast<uint8_t>(505 & 0xFF);
  expected[3] = static_cast<uint8_t>(505 >> 8);
  expected[4] = 0x77;
  expected[5] = 0x88;
  EXPECT_EQ(card, expected);
}

// A CARD 1 longer than 28 bytes is read as its first 28, and written back as those.
TEST_F(Getcard, LongCardIsReadAsItsFirst28Bytes) {
  std::vector<Res> lib = StandardLibrary();
  lib[1].data = Filled(40, 0x40);
  WriteFileBytes(dir / "KVT.RLB", BuildLibrary(lib));
  CommandResult r = Run(std::string(kFast) + "lpt1 = 0x378\n", "-g '" + dir / "KVT.RLB" + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  Bytes expected = Filled(28, 0x40);
  expected[0] = 5;
  expected[1] = 0;
  expected[2] = static_cast<uint8_t>(505 & 0xFF);
  expected[3] = static_cast<uint8_t>(505 >> 8);
  EXPECT_EQ(FindResource(ReadFileBytes(dir / "KVT.RLB"), "CARD", 1), expected);
}

// The probes run in their order and the trace shows what they wrote.
TEST_F(Getcard, TraceOfTheProbes) {
  WriteFileBytes(dir / "KVT.RLB", BuildLibrary(StandardLibrary()));
  CommandResult r = Run(std::string(kFast) + "lpt1 = 0x3bc\n", "-g '" + dir / "KVT.RLB" + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Trace(), "out 0x342 0x5a\nout 0x3bc 0x55\nout 0x3bc 0xaa\n");
}

TEST_F(Getcard, BadMachineFileStopsTheProgram) {
  Bytes before = BuildLibrary(StandardLibrary());
  WriteFileBytes(dir / "KVT.RLB", before);
  CommandResult r =
      Run("[machine]\nclock = fast\nlpt1 = parallel\n", "-g '" + dir / "KVT.RLB" + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE((r.out + r.err).find(dir / "pc.machine" + ":3: lpt1 needs a port base"),
            std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(ReadFileBytes(dir / "KVT.RLB"), before);
  EXPECT_EQ(Trace(), "");
}

}  // namespace
