// The digest of the file's shape: the same however its bytes are cut into pieces, different for
// a change of any one byte, and a save that refuses a same-size rewrite whichever byte of the
// header, the type map, the maps or the names it changed.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "fixture.h"
#include "reslib/libstate.h"
#include "reslib/shape.h"
#include "support/liblayout.h"

namespace {

ShapeDigest DigestOf(const Bytes& b, size_t from = 0, size_t to = SIZE_MAX) {
  ShapeDigest d;
  to = std::min(to, b.size());
  if (from < to) ShapeAdd(&d, b.data() + from, to - from);
  return d;
}

TEST(ShapeDigestTest, DoesNotDependOnHowTheBytesAreCut) {
  for (size_t size : {0, 1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100, 257}) {
    SCOPED_TRACE(size);
    const Bytes b = Noise(size, static_cast<uint32_t>(size) + 1);
    const ShapeDigest whole = DigestOf(b);
    for (size_t i = 0; i <= size; ++i) {
      for (size_t j = i; j <= size; j += 1 + j % 5) {
        ShapeDigest d;
        ShapeAdd(&d, b.data(), i);
        ShapeAdd(&d, b.data() + i, j - i);
        ShapeAdd(&d, b.data() + j, size - j);
        ASSERT_EQ(d, whole) << "cut at " << i << " and " << j;
      }
    }
    // Byte by byte.
    ShapeDigest d;
    for (size_t i = 0; i < size; ++i) ShapeAdd(&d, b.data() + i, 1);
    EXPECT_EQ(d, whole);
  }
}

TEST(ShapeDigestTest, AnyOneByteChangedOrAddedShows) {
  for (size_t size : {1, 8, 20, 33, 100, 160}) {
    SCOPED_TRACE(size);
    const Bytes b = Noise(size, static_cast<uint32_t>(size) * 3);
    const ShapeDigest whole = DigestOf(b);
    for (size_t i = 0; i < size; ++i) {
      for (uint8_t change : {0x01, 0x80, 0xFF}) {
        Bytes other = b;
        other[i] ^= change;
        ASSERT_NE(DigestOf(other), whole) << "byte " << i << " ^ " << int{change};
      }
    }
    Bytes longer = b;
    longer.push_back(0);
    EXPECT_NE(DigestOf(longer), whole);
    EXPECT_NE(DigestOf(b, 0, size - 1), whole);
  }
  EXPECT_NE(DigestOf(Bytes(8, 0)), DigestOf(Bytes{}));
}

void MakeOld(const std::string& path) {
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ShapeSaveTest : public ResLibTest {};

// Another program rewrites the library in the tick of the host's clock in which it was opened,
// so that its stamp shows nothing (here the stamp in memory is given the file's new one), with
// one byte of what the save compares changed: every such byte refuses the save.
TEST_F(ShapeSaveTest, EveryByteOfTheHeaderTheMapsAndTheNamesIsCompared) {
  const std::vector<FixtureRes> resources = {
      {"CARD", 1, Fill(28, 1), "Card"},
      {"DRVR", 3, Fill(300, 2), "RB-6 Driver"},
      {"DCFG", 3, Fill(50, 3), "", kResPreload},
      {"DRVR", 10, Fill(900, 4), "x"},
  };
  const LibImage image = BuildLibrary(resources);
  const Bytes& bytes = image.bytes;
  using namespace liblayout;
  const uint16_t numTypes = Le16(bytes, kNumTypes);
  const uint32_t nameSize = Le32(bytes, kNameListSize);
  ASSERT_EQ(numTypes, 3);
  ASSERT_EQ(image.nameListOffset + nameSize, bytes.size()) << "the names come last";
  struct Region {
    const char* what;
    size_t from, size;
  };
  std::vector<Region> regions = {
      {"header", 0, kHeader},
      {"type map", image.typeMapOffset, numTypes * kTypeEntry},
      {"names", image.nameListOffset, nameSize},
  };
  for (uint16_t t = 0; t < numTypes; ++t) {
    const size_t count = Le16(bytes, image.typeMapOffset + t * kTypeEntry + kTypeCount);
    regions.push_back({"a map", image.mapOffsets[t], count * kResEntry});
  }
  // The same bytes written again, and a byte of a resource's data changed, are saved over.
  regions.insert(regions.begin(), {{"nothing", 0, 1}, {"data", kHeader, 1}});
  int cases = 0;
  for (const Region& r : regions) {
    for (size_t at = r.from; at < r.from + r.size; ++at) {
      for (uint8_t change : {0x01, 0x80}) {
        SCOPED_TRACE(std::string(r.what) + ", byte " + std::to_string(at) + " ^ " +
                     std::to_string(change));
        const bool compared = r.what != std::string("nothing") && r.what != std::string("data");
        Bytes written = bytes;
        if (r.what != std::string("nothing")) written[at] ^= change;
        WriteFileBytes("lib.rlb", bytes);
        MakeOld("lib.rlb");
        const int16_t h = LoadResFile("lib.rlb");
        ASSERT_GT(h, 0);
        ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 9).data(), 28), 0);
        WriteFileBytes("lib.rlb", written);
        MakeOld("lib.rlb");
        ResFile* lib = FindLib(h);
        ASSERT_NE(lib, nullptr);
        ASSERT_EQ(FileGetStamp(lib->header.fileHandle, &lib->stamp), 0);
        if (compared) {
          EXPECT_EQ(SaveResFile(h), RES_CHANGED);
          EXPECT_EQ(ReadFileBytes("lib.rlb"), written);
          ++cases;
        } else {
          EXPECT_EQ(SaveResFile(h), 0);
        }
        ResetResLib();
      }
    }
  }
  EXPECT_EQ(cases, 2 * (kHeader + 3 * kTypeEntry + 4 * kResEntry + nameSize));
}

// A library whose maps the save writes in many pieces of its copy buffer, and which a second
// save compares with what the first wrote: the digests agree, and a byte changed in its last
// map entry still shows.
TEST_F(ShapeSaveTest, ASavedLargeLibraryIsSavedAgainAndARewriteOfItsLastEntryShows) {
  std::vector<FixtureRes> resources;
  const char* const types[] = {"DCFG", "XTBL", "CARD", "DRVR"};
  for (int16_t id = 1; id <= 2500; ++id)
    resources.push_back({types[id % 4], id, Fill(3, static_cast<uint8_t>(id)),
                         id % 7 == 0 ? "name " + std::to_string(id) : ""});
  Write("lib.rlb", resources);
  int16_t h = LoadResFile("lib.rlb");
  ASSERT_GT(h, 0);
  ASSERT_EQ(ChangeResData("XTBL", 1, Fill(5, 9).data(), 5), 0);
  ASSERT_EQ(SaveResFile(h), 0);
  ASSERT_EQ(ChangeResData("CARD", 2, Fill(6, 9).data(), 6), 0);
  ASSERT_EQ(SaveResFile(h), 0);
  ASSERT_EQ(ChangeResData("DCFG", 4, Fill(7, 9).data(), 7), 0);
  Bytes written = ReadFileBytes("lib.rlb");
  const ParsedLib saved = ParseSavedLibrary(written);
  ASSERT_TRUE(saved.ok) << saved.problem;
  using namespace liblayout;
  const size_t typeMap = Le32(written, kTypeMapOffset);
  ASSERT_EQ(typeMap, written.size() - Le32(written, kNameListSize) - 4 * kTypeEntry)
      << "the maps end where the type map begins";
  written[typeMap - kResEntry + kResId] ^= 0x01;  // the last entry's id
  WriteFileBytes("lib.rlb", written);
  MakeOld("lib.rlb");
  ResFile* lib = FindLib(h);
  ASSERT_NE(lib, nullptr);
  ASSERT_EQ(FileGetStamp(lib->header.fileHandle, &lib->stamp), 0);
  EXPECT_EQ(SaveResFile(h), RES_CHANGED);
  EXPECT_EQ(ReadFileBytes("lib.rlb"), written);
}

}  // namespace
