// CheckResFile answers whether a library opens as LoadResFile does, with the same calls of the
// host, and keeps nothing.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using namespace liblayout;

constexpr int kKinds = static_cast<int>(FileCall::Kinds);

struct Outcome {
  int16_t code = 0;  // 0 where the library opened
  int hostError = 0;
  std::array<int, kKinds> calls{};
};

std::array<int, kKinds> Calls() {
  std::array<int, kKinds> calls{};
  for (int k = 0; k < kKinds; ++k) calls[k] = FileCallCount(FileCall(k));
  return calls;
}

Outcome Load(const FileFaultPlan& plan) {
  ResetFileFaults();
  FileFaultsPlan(plan);
  const int16_t rc = LoadResFile("lib.rlb");
  Outcome o{rc > 0 ? int16_t{0} : rc, ResHostError(), Calls()};
  ResetFileFaults();
  if (rc > 0) {
    EXPECT_EQ(CloseResFile(rc), 0);
  }
  return o;
}

Outcome Check(const FileFaultPlan& plan) {
  const long live = MemLiveBlocks();
  ResetMemFaults();
  ResetFileFaults();
  FileFaultsPlan(plan);
  const int16_t rc = CheckResFile("lib.rlb");
  Outcome o{rc, ResHostError(), Calls()};
  ResetFileFaults();
  EXPECT_EQ(MemRequestCount(), 0) << "a check takes no memory";
  EXPECT_EQ(MemLiveBlocks(), live);
  EXPECT_EQ(CurResFile(), 0) << "a check leaves no library open";
  return o;
}

// The check gives the open's code and host error after the same calls; it closes the file where
// the open keeps it open for the library.
void ExpectSameAnswer(const FileFaultPlan& plan, const std::string& what) {
  const Outcome load = Load(plan);
  const Outcome check = Check(plan);
  EXPECT_EQ(check.code, load.code) << what;
  EXPECT_EQ(check.hostError, load.hostError) << what;
  std::array<int, kKinds> expected = load.calls;
  if (load.code == 0) ++expected[static_cast<int>(FileCall::Close)];
  for (int k = 0; k < kKinds; ++k)
    EXPECT_EQ(check.calls[k], expected[k]) << what << ": " << FileCallName(FileCall(k)) << " calls";
}

void ExpectSameAnswer(const Bytes& file, const std::string& what) {
  WriteFileBytes("lib.rlb", file);
  ExpectSameAnswer(FileFaultPlan{}, what);
}

// Recomputes every sum from the fields as they stand, so that a changed field is met by the
// checks after the sums: each type's map sum, the type map's, the header's check word.
void Resum(Bytes& b) {
  const uint32_t typeMap = Le32(b, kTypeMapOffset);
  const uint16_t types = Le16(b, kNumTypes);
  if (uint64_t{typeMap} + size_t{types} * kTypeEntry > b.size()) return FixHeaderCheck(b);
  for (uint16_t t = 0; t < types; ++t) {
    const size_t entry = typeMap + size_t{t} * kTypeEntry;
    const uint32_t map = Le32(b, entry + kTypeMap);
    const size_t mapBytes = size_t{Le16(b, entry + kTypeCount)} * kResEntry;
    if (uint64_t{map} + mapBytes <= b.size())
      SetLe16(b, entry + kTypeMapSumField, Sum16(b, map, mapBytes));
  }
  SetLe16(b, kTypeMapSum, Sum16(b, typeMap, size_t{types} * kTypeEntry));
  FixHeaderCheck(b);
}

std::vector<FixtureRes> Named(const char* type, int count, size_t nameLength, size_t dataSize,
                              int preloadEvery) {
  std::vector<FixtureRes> r;
  for (int i = 0; i < count; ++i) {
    std::string name = std::to_string(i);
    name.resize(nameLength, 'n');
    r.push_back(
        {type, static_cast<int16_t>(i + 1), Fill(dataSize, static_cast<uint8_t>(i)), name,
         static_cast<uint16_t>(preloadEvery != 0 && i % preloadEvery == 0 ? kResPreload : 0)});
  }
  return r;
}

struct Library {
  const char* what;
  LibImage image;
  int16_t intact = 0;  // what opening it gives as it was written
};

// Libraries whose open takes every way through the reads: data, maps and names in a window or
// read straight (more than half a window), a name list too long for one read, both layouts.
std::vector<Library> Libraries() {
  const std::vector<FixtureRes> small = {
      {"DRVR", 3, Fill(3000, 1), "RB6 Driver", kResPreload},
      {"CARD", 1, Fill(28, 2), ""},
      {"DRVR", 10, Fill(20000, 3), "RBX Driver"},
      {"DCFG", 10, Fill(50, 4), "RBX Configuration Table", kResPreload},
  };
  std::vector<FixtureRes> largePreload = small;
  largePreload[2].attributes = kResPreload;
  std::vector<FixtureRes> mixed = Named("XTBL", 800, 4, 6, 7);            // a map of 16000 bytes
  for (FixtureRes& r : Named("NAME", 300, 60, 2, 0)) mixed.push_back(r);  // 18000 bytes of names
  return {
      {"small", BuildLibrary(small)},
      {"small, scattered", BuildLibrary(small, Layout::Scattered)},
      {"a preloaded resource of 20000 bytes", BuildLibrary(largePreload)},
      {"a large map and names", BuildLibrary(mixed)},
      {"a large map and names, scattered", BuildLibrary(mixed, Layout::Scattered)},
      {"names longer than a read", BuildLibrary(Named("NAME", 560, 60, 2, 50)), READ_ERROR},
      {"no types", BuildLibrary({})},
  };
}

class CheckTest : public ResLibTest {};

TEST_F(CheckTest, IntactDamagedAndCutLibrariesGetTheOpensAnswer) {
  for (const Library& lib : Libraries()) {
    SCOPED_TRACE(lib.what);
    const Bytes& bytes = lib.image.bytes;
    ExpectSameAnswer(bytes, "intact");
    EXPECT_EQ(CheckResFile("lib.rlb"), lib.intact);
    // Cut where a part begins or ends (the maps, the first data), a byte either side, 21 bytes on,
    // and every 499 bytes.
    std::vector<size_t> cuts = {0,
                                kHeader - 1,
                                kHeader,
                                lib.image.typeMapOffset,
                                lib.image.firstMapOffset,
                                lib.image.nameListOffset};
    for (uint32_t at : lib.image.mapOffsets) cuts.push_back(at);
    for (size_t i = 0; i < lib.image.dataOffsets.size() && i < 8; ++i)
      cuts.push_back(lib.image.dataOffsets[i]);
    for (size_t n = cuts.size(), i = 0; i < n; ++i) {
      cuts.push_back(cuts[i] + 1);
      cuts.push_back(cuts[i] + 21);
      if (cuts[i] > 0) cuts.push_back(cuts[i] - 1);
    }
    for (size_t at = 0; at < bytes.size(); at += 499) cuts.push_back(at);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t at : cuts) {
      if (at >= bytes.size()) continue;
      ExpectSameAnswer(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(at)),
                       "cut at " + std::to_string(at));
    }
  }
}

// Every word of the header, the type map and the maps of the small libraries set to values
// that send the open elsewhere: as it stands (the sums then fail) and with the sums made right.
TEST_F(CheckTest, EveryFieldChangedGetsTheOpensAnswer) {
  for (const Library& lib : Libraries()) {
    if (lib.image.bytes.size() > 30000) continue;
    SCOPED_TRACE(lib.what);
    const Bytes& bytes = lib.image.bytes;
    std::vector<size_t> words;
    for (size_t at = 0; at < kHeader; at += 2) words.push_back(at);
    const size_t types = Le16(bytes, kNumTypes);
    for (size_t at = 0; at < types * kTypeEntry; at += 2)
      words.push_back(lib.image.typeMapOffset + at);
    for (size_t t = 0; t < types; ++t) {
      const size_t count = Le16(bytes, lib.image.typeMapOffset + t * kTypeEntry + kTypeCount);
      for (size_t at = 0; at < count * kResEntry; at += 2)
        words.push_back(lib.image.mapOffsets[t] + at);
    }
    const auto size = static_cast<uint16_t>(bytes.size());
    for (size_t at : words) {
      for (uint16_t value :
           {uint16_t{0}, uint16_t{0xFFFF}, uint16_t{15001}, uint16_t{30001},
            static_cast<uint16_t>(size - 1), static_cast<uint16_t>(Le16(bytes, at) ^ 8)}) {
        for (bool resum : {false, true}) {
          Bytes b = bytes;
          SetLe16(b, at, value);
          if (resum) Resum(b);
          ExpectSameAnswer(b, "word at " + std::to_string(at) + " = " + std::to_string(value) +
                                  (resum ? ", sums made right" : ""));
        }
      }
    }
  }
}

// Every call of the host the open makes, failed or cut short, once and from then on.
TEST_F(CheckTest, EveryFaultOfTheFileCallsGetsTheOpensAnswer) {
  for (const Library& lib : Libraries()) {
    SCOPED_TRACE(lib.what);
    WriteFileBytes("lib.rlb", lib.image.bytes);
    const Outcome clean = Load(FileFaultPlan{});  // the calls of an open without faults
    ASSERT_GT(clean.calls[static_cast<int>(FileCall::Read)], 0);
    for (int k = 0; k < kKinds; ++k) {
      const auto call = FileCall(k);
      for (FaultMode mode : {FaultMode::Fail, FaultMode::Short}) {
        for (bool persistent : {false, true}) {
          for (int n = 1; n <= clean.calls[k] + 1; ++n) {
            ExpectSameAnswer({call, n, mode, persistent},
                             std::string(FileCallName(call)) + " #" + std::to_string(n) +
                                 (mode == FaultMode::Short ? " short" : " failed") +
                                 (persistent ? " from then on" : ""));
          }
        }
      }
    }
  }
}

// A check reads its last part (the names) straight into the window the next read would have
// replaced: a library that had its bytes there reads them again from its file.
TEST_F(CheckTest, ALibraryOpenMeanwhileKeepsItsOwnBytes) {
  Write("open.rlb", {{"DRVR", 3, Fill(40, 1), "RB6 Driver"}, {"CARD", 1, Fill(28, 2), ""}});
  ASSERT_EQ(LoadResFile("open.rlb"), 1);
  uint8_t buffer[40];
  ASSERT_EQ(LoadRes("DRVR", 3, buffer), buffer);
  WriteFileBytes("lib.rlb", BuildLibrary(Named("NAME", 300, 60, 2, 0), Layout::Scattered));
  const int reads = FileCallCount(FileCall::Read);
  ASSERT_EQ(CheckResFile("lib.rlb"), 0);
  ASSERT_GT(FileCallCount(FileCall::Read), reads);
  std::fill(buffer, buffer + sizeof buffer, 0);
  ASSERT_EQ(LoadRes("DRVR", 3, buffer), buffer);
  EXPECT_EQ(Bytes(buffer, buffer + sizeof buffer), Fill(40, 1));
  ASSERT_EQ(LoadRes("CARD", 1, buffer), buffer);
  EXPECT_EQ(Bytes(buffer, buffer + 28), Fill(28, 2));
}

TEST_F(CheckTest, APathThatDoesNotOpenGetsTheOpensAnswer) {
  ExpectSameAnswer(FileFaultPlan{}, "missing");
  ASSERT_EQ(CheckResFile("missing.rlb"), BAD_PATH);
  ASSERT_EQ(CheckResFile("."), LoadResFile("."));
  EXPECT_NE(ResHostError(), 0);
}

}  // namespace
