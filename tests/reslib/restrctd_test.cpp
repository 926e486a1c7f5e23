#include "reslib/restrctd.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

class RestrictedTest : public ResLibTest {
 protected:
  void SetUp() override {
    ResLibTest::SetUp();
    img_ = BuildLibrary({{"CARD", 1, Fill(28, 1)},
                         {"DRVR", 10, Fill(300, 2), "RBX Controller Card"},
                         {"DCFG", 10, Fill(50, 3), ""}});
    WriteFileBytes("KVT.RLB", img_.bytes);
  }
  LibImage img_;
  ResFileHeader header_;
};

TEST_F(RestrictedTest, ReadsEntriesAndDataStraightFromTheFile) {
  ASSERT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), 1);
  EXPECT_EQ(header_.flags, kFileReadOnly);
  EXPECT_STREQ(header_.path, "KVT.RLB");
  uint8_t buffer[300];
  ASSERT_EQ(RestrictedLoadRes("DRVR", 10, buffer), buffer);
  EXPECT_EQ(Bytes(buffer, buffer + 300), Fill(300, 2));
  ResEntry e;
  ASSERT_EQ(RestrictedGetResInfo("DRVR", 10, &e), 0);
  EXPECT_EQ(e.size, 300);
  EXPECT_STREQ(e.name, "RBX Controller Card");
  ASSERT_EQ(RestrictedGetResInfo("DCFG", 10, &e), 0);
  EXPECT_EQ(e.name, nullptr);

  struct Case {
    const char* type;
    int16_t id;
    uint8_t* buffer;
    int16_t code;
  };
  const Case cases[] = {{"XTBL", 1, buffer, TYPE_NOT_FOUND},
                        {"CARD", 2, buffer, RES_NOT_FOUND},
                        {"CARD", 1, nullptr, BAD_ACCESS}};
  for (const Case& c : cases) {
    EXPECT_EQ(RestrictedLoadRes(c.type, c.id, c.buffer), nullptr);
    EXPECT_EQ(RestrictedResError(), c.code);
  }
  EXPECT_EQ(RestrictedGetResInfo("CARD", 1, nullptr), BAD_ACCESS);
  EXPECT_EQ(ResError(), 0);  // a last error of its own

  ResFileHeader second;
  EXPECT_EQ(RestrictedOpenResFile("KVT.RLB", &second), BAD_ACCESS);
  EXPECT_NE(RestrictedLoadRes("CARD", 1, buffer), nullptr);  // the first stays open
  RestrictedCloseResFile();
  EXPECT_EQ(RestrictedResError(), 0);
  RestrictedCloseResFile();
  EXPECT_EQ(RestrictedResError(), BAD_ACCESS);
  EXPECT_EQ(RestrictedLoadRes("CARD", 1, buffer), nullptr);
  EXPECT_EQ(RestrictedResError(), BAD_ACCESS);
}

// The entries, names and small data are read ahead: looking up and loading every resource of a
// library of 60, twice, reads the file a few times, and every answer is the file's, also for
// a library rewritten between two openings.
TEST_F(RestrictedTest, LookupsReadAheadAndAnswerWhatTheFileHolds) {
  const char* const types[] = {"DRVR", "DCFG", "CCIO", "XTBL"};
  std::vector<FixtureRes> res;
  for (int i = 0; i < 60; ++i) {
    res.push_back({types[i % 4], static_cast<int16_t>(i), Fill(static_cast<size_t>(20 + i), i),
                   i % 3 ? "Resource " + std::to_string(i) : ""});
  }
  for (Layout layout : {Layout::AsSaved, Layout::Scattered}) {
    for (uint8_t seed : {0, 7}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(layout)) + " " + std::to_string(seed));
      std::vector<FixtureRes> now = res;
      for (FixtureRes& r : now) r.data = Fill(r.data.size(), static_cast<uint8_t>(r.id + seed));
      WriteFileBytes("KVT.RLB", BuildLibrary(now, layout).bytes);
      ResetFileFaults();
      ASSERT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), 1);
      for (int round = 0; round < 2; ++round) {
        for (const FixtureRes& r : now) {
          ResEntry e;
          ASSERT_EQ(RestrictedGetResInfo(r.type.c_str(), r.id, &e), 0) << r.id;
          EXPECT_EQ(e.size, r.data.size());
          EXPECT_EQ(e.name == nullptr ? std::string() : std::string(e.name), r.name);
          uint8_t buffer[100];
          ASSERT_EQ(RestrictedLoadRes(r.type.c_str(), r.id, buffer), buffer) << r.id;
          EXPECT_EQ(Bytes(buffer, buffer + e.size), r.data) << r.id;
        }
      }
      // A scattered file's pieces lie apart: still fewer reads than lookups.
      EXPECT_LE(FileCallCount(FileCall::Read), layout == Layout::AsSaved ? 8 : 60);
      RestrictedCloseResFile();
    }
  }
}

TEST_F(RestrictedTest, AFailedCloseIsKeptAsTheLastError) {
  ASSERT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), 1);
  ResetFileFaults();
  FileFaultsPlan({FileCall::Close, 1, FaultMode::Fail, false});
  RestrictedCloseResFile();
  EXPECT_EQ(RestrictedResError(), WRITE_ERROR);
  // Closed all the same: the access opens again.
  ResetFileFaults();
  EXPECT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), 1);
  RestrictedCloseResFile();
}

TEST_F(RestrictedTest, ChecksOnlyTheHeader) {
  Bytes damaged = img_.bytes;
  damaged[img_.typeMapOffset + 14] ^= 1;  // a type map checksum
  WriteFileBytes("KVT.RLB", damaged);
  EXPECT_EQ(LoadResFile("KVT.RLB"), FILE_DAMAGED);
  ASSERT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), 1);
  RestrictedCloseResFile();

  struct Case {
    size_t at;
    int16_t code;
  };
  for (const Case& c : {Case{15, NOT_RES_FILE}, Case{98, FILE_DAMAGED}}) {
    Bytes b = img_.bytes;
    b[c.at] ^= 1;
    WriteFileBytes("KVT.RLB", b);
    EXPECT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), c.code);
    EXPECT_EQ(RestrictedResError(), c.code);
  }
  WriteFileBytes("KVT.RLB", Bytes(50, 0));
  EXPECT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), READ_ERROR);
  EXPECT_EQ(RestrictedOpenResFile("nowhere.rlb", &header_), NO_RES_FILE);
}

TEST_F(RestrictedTest, FindsTheLibraryInADirectoryOfKvt) {
  std::filesystem::create_directories("tape");
  std::filesystem::rename("KVT.RLB", "tape/KVT.RLB");
  std::string kvt = dir.path() + "/tape";
  ::setenv("KVT", kvt.c_str(), 1);
  EXPECT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), 1);
  ::unsetenv("KVT");
  RestrictedCloseResFile();
}

TEST_F(RestrictedTest, NamesAreNeverReadPastTheNameList) {
  // The name list ends the file, so a 65-byte read of a short last name would run past it.
  ASSERT_EQ(RestrictedOpenResFile("KVT.RLB", &header_), 1);
  ResEntry e;
  ASSERT_EQ(RestrictedGetResInfo("DRVR", 10, &e), 0);
  EXPECT_STREQ(e.name, "RBX Controller Card");
  RestrictedCloseResFile();
}

// Writes bytes at offset of an existing file; the file grows, sparse, up to there.
void WriteFar(const std::string& path, uint64_t offset, const Bytes& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << "cannot write at " << offset;
}

TEST_F(RestrictedTest, APositionPast32BitsIsASeekError) {
  // Each library puts a map or the name list so close to the 32-bit end that the position
  // of the entry or name asked for passes it; wrapped round, it would fall into the header.
  // The entries before it lie in a sparse stretch of the file below the 4 GiB mark.
  const std::string kNameA(40, 'A');  // "second" follows at offset 41 of the name list
  struct Case {
    const char* what;
    std::vector<FixtureRes> resources;
    void (*patch)(Bytes& bytes, const LibImage& img);
    uint64_t farAt;  // 0: nothing written far out
    Bytes far;
    const char* type;
    int16_t id;
    // An entry or name before it, read where it is.
    const char* nearType;
    int16_t nearId;
    int16_t nearCode;
  };
  auto typeEntry = [] {
    Bytes b(16, 0);
    std::memcpy(b.data(), "AAAA", 4);
    return b;
  };
  auto resEntry = [] {
    Bytes b(20, 0);
    SetLe16(b, 0, 7);
    SetLe16(b, 14, 0xFFFF);
    return b;
  };
  const Case cases[] = {
      {"the second type entry",
       {{"CARD", 1, Fill(4, 1)}},
       [](Bytes& b, const LibImage&) {
         SetLe32(b, 90, 0xFFFFFFF0);  // type map offset
         SetLe16(b, 98, 2);           // number of types
         FixHeaderCheck(b);
       },
       0xFFFFFFF0,
       typeEntry(),
       "<ReS",
       0,
       "AAAA",
       0,
       RES_NOT_FOUND},
      {"the second resource entry",
       {{"CARD", 1, Fill(4, 1)}},
       [](Bytes& b, const LibImage& img) {
         SetLe32(b, img.typeMapOffset + 4, 0xFFFFFFEC);  // resource map offset
         SetLe16(b, img.typeMapOffset + 12, 2);          // number of resources
       },
       0xFFFFFFEC,
       resEntry(),
       "CARD",
       0x523C,  // the header's "<R" read as an id
       "CARD",
       7,
       0},
      {"a name",
       {{"CARD", 1, Fill(4, 1), kNameA}, {"CARD", 2, Fill(4, 2), "second"}},
       [](Bytes& b, const LibImage&) {
         SetLe32(b, 106, 0xFFFFFFF0);  // name list offset
         FixHeaderCheck(b);
       },
       0,
       {},
       "CARD",
       2,
       "CARD",
       1,
       READ_ERROR},  // below the mark but past the end of the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibImage img = BuildLibrary(c.resources);
    Bytes bytes = img.bytes;
    c.patch(bytes, img);
    WriteFileBytes("far.rlb", bytes);
    if (c.farAt != 0) WriteFar("far.rlb", c.farAt, c.far);
    ResFileHeader header;
    ASSERT_EQ(RestrictedOpenResFile("far.rlb", &header), 1);
    ResEntry e;
    EXPECT_EQ(RestrictedGetResInfo(c.nearType, c.nearId, &e), c.nearCode);
    EXPECT_EQ(RestrictedGetResInfo(c.type, c.id, &e), SEEK_ERROR);
    // Loading finds the entry the same way; the data of the named resource lies in reach.
    uint8_t buffer[64];
    uint8_t* loaded = RestrictedLoadRes(c.type, c.id, buffer);
    EXPECT_EQ(RestrictedResError(), c.farAt != 0 ? SEEK_ERROR : 0);
    EXPECT_EQ(loaded, c.farAt != 0 ? nullptr : buffer);
    RestrictedCloseResFile();
  }
}

}  // namespace
