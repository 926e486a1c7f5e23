/*
 * Checks word sums, type codes, and how a library file is validated and opened. Most tests build
 * an image in memory, damage or rearrange it, write it to disk, open it with LoadResFile and
 * compare the result code, entries or data. The checks nest: the type map holds the sum of a
 * resource map, the header holds the sum of the type map, and the header has a check of its own.
 * Damage meant to get past validation therefore needs its sums renewed from the inside out. Open
 * libraries are shared state, so loops over several files reset it after each round.
 */
#include "reslib/format.h"

#include "fixture.h"

namespace {

class FormatTest : public ResLibTest {};

TEST_F(FormatTest, WordSumAndTypeCodes) {
  const uint8_t block[] = {0x01, 0x02, 0xFF, 0xFF, 0x07};
  // The words are little-endian: 0x0201 + 0xFFFF = 0x10200, of which the low 16 bits, 0x0200,
  // remain.
  EXPECT_EQ(WordSum(block, 5), 0x0200);  // wraps; the odd last byte is ignored
  // The first character is the lowest byte: 'D' is 0x44 and the final 'R' is the leading 0x52.
  EXPECT_EQ(StrToType("DRVR"), 0x52565244u);
  EXPECT_EQ(StrToType("AB"), StrToType("AB  "));
  EXPECT_EQ(StrToType("CARDS"), StrToType("CARD"));
  EXPECT_STREQ(TypeToStr(StrToType("VE")), "VE  ");
}

// The sum of a block at every start within a word's alignment and every length up to a few
// vectors of words, and of blocks long enough for every lane to wrap many times over.
TEST_F(FormatTest, WordSumIsTheSumOfTheWordsAtEveryLengthAndStart) {
  const Bytes noise = Noise(70000, 7);
  for (size_t start = 0; start < 8; ++start) {
    for (size_t size = 0; size <= 200; ++size) {
      EXPECT_EQ(WordSum(noise.data() + start, size), Sum16(noise, start, size))
          << "start " << start << ", " << size << " bytes";
    }
  }
  // Each word is 0xFFFF, or -1 modulo 65536, so 65534 bytes (32767 words) give 0x8001, and a
  // 65535th byte changes nothing.
  const Bytes ones(65535, 0xFF);
  for (size_t size : {size_t{30000}, size_t{65534}, size_t{65535}}) {
    EXPECT_EQ(WordSum(ones.data(), size), Sum16(ones, 0, size)) << size << " bytes of 0xFF";
    EXPECT_EQ(WordSum(noise.data() + 3, size), Sum16(noise, 3, size)) << size << " bytes";
  }
}

TEST_F(FormatTest, ValidationCatchesDamageInHeaderAndMapsButNotInNamesOrData) {
  std::vector<FixtureRes> res = {{"DRVR", 3, Fill(40, 1), "RB6 Driver"},
                                 {"CARD", 1, Fill(28, 2), ""},
                                 {"DRVR", 10, Fill(30, 3), "RBX Driver"}};
  LibImage img = BuildLibrary(res);
  struct Case {
    const char* what;
    size_t at;
    int16_t expected;
  };
  const Case cases[] = {
      {"signature without its zero byte", 15, NOT_RES_FILE},
      {"signature text", 3, NOT_RES_FILE},
      {"header byte", 104, FILE_DAMAGED},
      {"type map byte", img.typeMapOffset + 3, FILE_DAMAGED},
      {"second resource map byte", img.mapOffsets[1] + 4, FILE_DAMAGED},
      {"name byte", img.nameListOffset + 1, 0},
      {"data byte", img.dataOffsets[0] + 5, 0},
  };
  for (const Case& c : cases) {
    Bytes b = img.bytes;
    // Flipping a bit changes the byte whatever it held, so no case can pass by writing back the
    // same value.
    b[c.at] ^= 0x20;
    WriteFileBytes("lib", b);
    int16_t rc = LoadResFile("lib");
    // An open that succeeds returns a positive handle, so 0 in the table stands for "opens".
    if (c.expected == 0) {
      EXPECT_GT(rc, 0) << c.what;
    } else {
      EXPECT_EQ(rc, c.expected) << c.what;
    }
    ResetResLib();
  }
}

TEST_F(FormatTest, EmptyLibraryIsTheHeaderAlone) {
  LibImage img = BuildLibrary({});
  ASSERT_EQ(img.bytes.size(), 128u);
  // Offsets of an empty library are not looked at.
  SetLe32(img.bytes, 90, 0xFFFFFF00);
  SetLe32(img.bytes, 106, 0xFFFFFF00);
  SetLe16(img.bytes, 114, 77);
  // Without a renewed check the open would end in FILE_DAMAGED and never show that the offsets are
  // ignored.
  FixHeaderCheck(img.bytes);
  WriteFileBytes("empty", img.bytes);
  int16_t h = LoadResFile("empty");
  ASSERT_EQ(h, 1);
  EXPECT_EQ(CountTypes(h), 0);
  EXPECT_EQ(LoadRes("DRVR", 1, nullptr), nullptr);
  EXPECT_EQ(ResError(), RES_NOT_FOUND);
}

TEST_F(FormatTest, ScatteredLayoutWithGapsOpens) {
  std::vector<FixtureRes> res = {{"DCFG", 10, Fill(50, 9), "RBX Configuration Table"},
                                 {"XTBL", -5, Fill(3, 4), ""},
                                 {"DCFG", 3, Fill(50, 8), "RB6_QM/3 Configuration Table"}};
  Write("lib", res, Layout::Scattered);
  ASSERT_GT(LoadResFile("lib"), 0);
  for (const FixtureRes& r : res) {
    EXPECT_EQ(DataOf(r.type.c_str(), r.id), r.data) << r.type << r.id;
    ResEntry e;
    ASSERT_EQ(GetResInfo(r.type.c_str(), r.id, &e), 0);
    // A resource without a name has a null pointer here, from which a std::string must not be
    // built.
    EXPECT_EQ(e.name ? std::string(e.name) : "", r.name);
  }
}

TEST_F(FormatTest, PreloadUpTo30000Bytes) {
  for (size_t size : {30000u, 30001u}) {
    Write("lib", {{"DRVR", 1, Fill(size, 1), "", kResPreload}});
    int16_t rc = LoadResFile("lib");
    if (size == 30000) {
      ASSERT_GT(rc, 0);
      ResEntry e;
      ASSERT_EQ(GetResInfo("DRVR", 1, &e), 0);
      EXPECT_EQ(e.attributes, kResPreload | kResLoaded | kResOwned);
      EXPECT_EQ(Bytes(e.data, e.data + e.size), Fill(size, 1));
    } else {
      // One preloaded resource that is too large fails the whole open, not just its own load.
      EXPECT_EQ(rc, READ_ERROR);
    }
    ResetResLib();
  }
}

TEST_F(FormatTest, OnlyThePreloadBitIsKeptFromTheFile) {
  Write("lib",
        {{"DRVR", 1, Fill(4, 1), "", 0xFFFF & ~kResPreload}, {"DRVR", 2, Fill(4, 1), "", 0xFFFF}});
  ASSERT_GT(LoadResFile("lib"), 0);
  ResEntry e;
  ASSERT_EQ(GetResInfo("DRVR", 1, &e), 0);
  // The loaded and owned bits describe memory, not the file: kept from the file, they would claim
  // data while the pointer is null.
  EXPECT_EQ(e.attributes, 0);
  EXPECT_EQ(e.data, nullptr);
  ASSERT_EQ(GetResInfo("DRVR", 2, &e), 0);
  EXPECT_EQ(e.attributes, kResPreload | kResLoaded | kResOwned);
}

TEST_F(FormatTest, OffsetsBeyondTheFileAreReadErrorsNotCrashes) {
  std::vector<FixtureRes> res = {{"DRVR", 1, Fill(8, 1), "first"}, {"CARD", 1, Fill(4, 2), "x"}};
  LibImage img = BuildLibrary(res);
  struct Case {
    const char* what;
    void (*damage)(LibImage&);
    int16_t open;  // expected result of the open
  };
  const Case cases[] = {
      {"type map beyond the end",
       [](LibImage& i) {
         SetLe32(i.bytes, 90, 0x7FFFFFF0);
         FixHeaderCheck(i.bytes);
       },
       READ_ERROR},
      {"name list beyond the end",
       [](LibImage& i) {
         // The offset itself is still inside the file, but only two bytes follow it, too few for a
         // list that holds "first".
         SetLe32(i.bytes, 106, static_cast<uint32_t>(i.bytes.size() - 2));
         FixHeaderCheck(i.bytes);
       },
       READ_ERROR},
      {"file cut inside the header", [](LibImage& i) { i.bytes.resize(100); }, READ_ERROR},
      {"file cut inside the maps", [](LibImage& i) { i.bytes.resize(i.firstMapOffset + 10); },
       READ_ERROR},
  };
  for (const Case& c : cases) {
    LibImage copy = img;
    c.damage(copy);
    WriteFileBytes("lib", copy.bytes);
    EXPECT_EQ(LoadResFile("lib"), c.open) << c.what;
    ResetResLib();
  }
}

TEST_F(FormatTest, DataBeyondTheFileOrANameOutsideTheListIsHandled) {
  std::vector<FixtureRes> res = {{"DRVR", 1, Fill(8, 1), "first"}, {"DRVR", 2, Fill(4, 2), ""}};
  LibImage img = BuildLibrary(res);
  // Entry 0: data offset far beyond the end; entry 1: a name offset past the list.
  size_t e0 = img.mapOffsets[0], e1 = e0 + 20;
  SetLe32(img.bytes, e0 + 6, 0x00FFFFFF);
  SetLe16(img.bytes, e1 + 14, 200);
  // Keep the map checksum right so the damage passes validation.
  size_t te = img.typeMapOffset;
  // The order matters: this sum over both 20-byte entries changes the type map, whose own sum then
  // changes the header, whose check comes last.
  SetLe16(img.bytes, te + 14, Sum16(img.bytes, e0, 40));
  SetLe16(img.bytes, 124, Sum16(img.bytes, te, 16));
  FixHeaderCheck(img.bytes);
  WriteFileBytes("lib", img.bytes);
  // The open does not read data that is not preloaded, so the bad offset shows only at LoadRes.
  ASSERT_GT(LoadResFile("lib"), 0);
  EXPECT_EQ(LoadRes("DRVR", 1, nullptr), nullptr);
  EXPECT_EQ(ResError(), READ_ERROR);
  ResEntry e;
  ASSERT_EQ(GetResInfo("DRVR", 2, &e), 0);
  // A name offset outside the list reads as no name, and the entry stays usable.
  EXPECT_EQ(e.name, nullptr);
  ASSERT_EQ(GetResInfo("DRVR", 1, &e), 0);
  EXPECT_STREQ(e.name, "first");
}

}  // namespace
