// kvt_rlb diff: one line per added, removed or changed resource in map order, the changed
// fields of known records, the changed bytes with --bytes, and diff's exit statuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "rlb.h"

namespace {

constexpr uint16_t kPreload = 0x0008;

Bytes Card(uint16_t id, uint16_t size) {
  Bytes c(28, 0);
  SetLe16(c, 0, id);
  SetLe16(c, 2, size);
  return c;
}

Bytes Rbx(uint16_t io, uint16_t driveType) {
  Bytes r(50, 0);
  SetLe16(r, 0, io);
  SetLe16(r, 8, driveType);
  return r;
}

std::vector<FixtureRes> OldLibrary() {
  return {
      {"VERS", 1, Text("3.1")},
      {"CARD", 1, Card(10, 900)},
      {"DCFG", 10, Rbx(0x340, 4), "RBX Configuration Table"},
      {"DCFG", 99, Bytes(12, 0xA5), "Extra"},
      {"XTBL", 1, Bytes(40, 0x11)},
      {"XTBL", 2, Bytes(8, 0x22), "Second"},
      {"XTBL", 3, Bytes(8, 0x33)},
      {"STAK", 1, Bytes(20, 0x5C)},
  };
}

std::vector<FixtureRes> NewLibrary() {
  Bytes table = Bytes(40, 0x11);
  table[17] = 0x99;  // second row
  table[39] = 0x98;  // last byte, third row
  return {
      {"VERS", 1, Text("3.1")},
      {"XTBL", 3, Bytes(8, 0x33), "", kPreload},
      {"XTBL", 2, Bytes(8, 0x22), "Zweite\x1b[2J"},
      {"XTBL", 1, table},
      {"XTBL", 9, Bytes(3, 0x99), "New", kPreload},
      {"CARD", 1, Card(5, 1200)},
      {"DCFG", 10, Rbx(0x300, 4), "RBX Configuration Table"},
  };
}

struct Files {
  TempDir dir;
  Files(const std::vector<FixtureRes>& before, const std::vector<FixtureRes>& after,
        Layout layout = Layout::AsSaved) {
    WriteFileBytes("old.rlb", BuildLibrary(before).bytes);
    WriteFileBytes("new.rlb", BuildLibrary(after, layout).bytes);
  }
};

TEST(RlbDiff, EqualLibrariesPrintNothingAndExitZero) {
  // The same resources written in another order of the file's parts are still equal.
  for (Layout layout : {Layout::AsSaved, Layout::Scattered}) {
    Files files(OldLibrary(), OldLibrary(), layout);
    CommandResult r = Rlb({"diff", "old.rlb", "new.rlb"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

TEST(RlbDiff, OneLinePerResourceInMapOrder) {
  Files files(OldLibrary(), NewLibrary());
  const std::string expected =
      // The new library's types in its order; within a type its order, then what only the
      // old library had; then the types only the old library had.
      "changed XTBL 3: preload mark added\n"
      "changed XTBL 2: name \"Second\" -> \"Zweite\\x1B[2J\"\n"
      "changed XTBL 1: data\n"
      "added XTBL 9 (3 bytes, preload, name \"New\")\n"
      "changed CARD 1: data\n"
      "  - slot 0: interface 10 (RBX card), DRVR size 900; the selected interface\n"
      "  + slot 0: interface 5 (Parallel port), DRVR size 1200; the selected interface\n"
      "changed DCFG 10: data\n"
      "  - I/O address: 0x0340\n"
      "  + I/O address: 0x0300\n"
      "removed DCFG 99 (12 bytes, name \"Extra\")\n"
      "removed STAK 1 (20 bytes)\n";
  CommandResult r = Rlb({"diff", "old.rlb", "new.rlb"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  // Swapped, every change reads the other way.
  CommandResult back = Rlb({"diff", "new.rlb", "old.rlb"});
  EXPECT_EQ(back.status, 1);
  EXPECT_NE(back.out.find("changed XTBL 3: preload mark removed\n"), std::string::npos);
  EXPECT_NE(back.out.find("removed XTBL 9 (3 bytes, preload, name \"New\")\n"), std::string::npos);
  EXPECT_NE(back.out.find("added STAK 1 (20 bytes)\n"), std::string::npos);
}

// Hundreds of types, the new library's in the reverse order of the old one's: each resource is
// matched within its own type, and the report follows the new library's order, then the types
// only the old library has.
TEST(RlbDiff, ManyTypesInAnotherOrderAreMatchedByType) {
  const auto type = [](int t) {
    return std::string{'T', static_cast<char>('0' + t / 100), static_cast<char>('0' + t / 10 % 10),
                       static_cast<char>('0' + t % 10)};
  };
  std::vector<FixtureRes> before, after;
  for (int t = 0; t < 300; ++t) {
    for (int16_t id : {1, 2}) before.push_back({type(t), id, Bytes(4, static_cast<uint8_t>(t))});
  }
  for (int t = 300; t >= 1; --t) {
    for (int16_t id : {2, 1}) {
      Bytes data(4, static_cast<uint8_t>(t));
      if (t == 150 && id == 1) data[3] = 0xEE;
      after.push_back({type(t), id, data});
    }
  }
  Files files(before, after);
  CommandResult r = Rlb({"diff", "old.rlb", "new.rlb"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "added T300 2 (4 bytes)\n"
            "added T300 1 (4 bytes)\n"
            "changed T150 1: data\n"
            "removed T000 1 (4 bytes)\n"
            "removed T000 2 (4 bytes)\n");
  EXPECT_EQ(r.err, "");
}

TEST(RlbDiff, BytesShowsTheRowsThatChanged) {
  std::vector<FixtureRes> before = {{"XSET", 0, Bytes(40, 0x11)}, {"ZER", 0, Bytes{}}};
  Bytes longer(36, 0x11);
  longer[17] = 0x41;
  std::vector<FixtureRes> after = {{"XSET", 0, longer}, {"ZER", 0, Bytes{1}, "", 0}};
  Files files(before, after);
  CommandResult plain = Rlb({"diff", "old.rlb", "new.rlb"});
  EXPECT_EQ(plain.status, 1) << plain.err;
  EXPECT_EQ(plain.out,
            "changed XSET 0: data, 40 bytes -> 36 bytes\n"
            "changed ZER 0: data, 0 bytes -> 1 byte\n");
  CommandResult bytes = Rlb({"diff", "--bytes", "old.rlb", "new.rlb"});
  EXPECT_EQ(bytes.status, 1) << bytes.err;
  EXPECT_EQ(bytes.out,
            "changed XSET 0: data, 40 bytes -> 36 bytes\n"
            "  - 0010  11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11  ................\n"
            "  + 0010  11 41 11 11 11 11 11 11 11 11 11 11 11 11 11 11  .A..............\n"
            "  - 0020  11 11 11 11 11 11 11 11                          ........\n"
            "  + 0020  11 11 11 11                                      ....\n"
            "changed ZER 0: data, 0 bytes -> 1 byte\n"
            "  + 0000  01                                               .\n");
}

TEST(RlbDiff, TroubleExitsTwo) {
  std::vector<FixtureRes> big = OldLibrary();
  big.push_back({"BIG", 1, Bytes(30001, 0x42)});
  Files files(OldLibrary(), big);
  // The one that cannot be read is the second of two with its type and id.
  std::vector<FixtureRes> second = OldLibrary();
  second.push_back({"BIG", 1, Bytes(4, 0x41)});
  second.push_back({"BIG", 1, Bytes(30001, 0x42)});
  WriteFileBytes("second.rlb", BuildLibrary(second).bytes);
  // The only resource whose data is to be read is the one that cannot be.
  WriteFileBytes(
      "only.rlb",
      BuildLibrary({{"VERS", 1, Text("3.1"), "", kPreload}, {"BIG", 7, Bytes(30001, 0x42)}}).bytes);
  struct Case {
    std::vector<std::string> args;
    std::string err;  // the start of the complaint
  } cases[] = {
      {{"diff", "old.rlb", "none.rlb"}, "kvt_rlb: none.rlb: BAD_PATH"},
      {{"diff", "none.rlb", "old.rlb"}, "kvt_rlb: none.rlb: BAD_PATH"},
      {{"diff", "old.rlb", "new.rlb"}, "kvt_rlb: new.rlb: BIG 1: READ_ERROR"},
      {{"diff", "old.rlb", "second.rlb"}, "kvt_rlb: second.rlb: BIG 1 #2: READ_ERROR"},
      {{"diff", "only.rlb", "old.rlb"}, "kvt_rlb: only.rlb: BIG 7: READ_ERROR"},
      {{"diff", "old.rlb"}, "kvt_rlb: missing NEW"},
      {{"diff", "old.rlb", "new.rlb", "--hex"}, "kvt_rlb: unknown option \"--hex\""},
  };
  for (const Case& c : cases) {
    CommandResult r = Rlb(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
}

}  // namespace

namespace {

// Ids repeated within a type, and a type with two entries in the type map (XTBL, CARD, XTBL).
std::vector<FixtureRes> Repeated() {
  return {
      {"XTBL", 1, Bytes(8, 0x11), "First"},
      {"XTBL", 1, Bytes(8, 0x12)},
      {"CARD", 1, Card(10, 900)},
      {"XTBL", 2, Bytes(4, 0x22), "Two"},
      {"XTBL", 1, Bytes(6, 0x13), "Third"},
      {"DCFG", 5, Bytes(10, 0x51)},
      {"DCFG", 5, Bytes(10, 0x52), "", kPreload},
  };
}

// Data that lies together in the file is read together; where such a read fails, the
// resource reported is still the first one that cannot be read. Here the last two tables'
// data lies at the end of the file, the last one reaching past it.
TEST(RlbDiff, TheFirstResourceThatCannotBeReadIsReportedWhereDataLiesTogether) {
  std::vector<FixtureRes> tables;
  for (int16_t id = 1; id <= 4; ++id) tables.push_back({"XTBL", id, Bytes(8, 0x10)});
  LibImage image = BuildLibrary(tables);
  Bytes& b = image.bytes;
  const auto end = static_cast<uint32_t>(b.size());
  const size_t map = image.mapOffsets.at(0);
  SetLe32(b, map + 2 * liblayout::kResEntry + liblayout::kResData, end - 12);
  SetLe32(b, map + 3 * liblayout::kResEntry + liblayout::kResData, end - 4);
  const size_t type = image.typeMapOffset;
  SetLe16(b, type + liblayout::kTypeMapSumField, Sum16(b, map, 4 * liblayout::kResEntry));
  SetLe16(b, liblayout::kTypeMapSum, Sum16(b, type, liblayout::kTypeEntry));
  FixHeaderCheck(b);
  TempDir dir;
  WriteFileBytes("old.rlb", BuildLibrary(tables).bytes);
  WriteFileBytes("new.rlb", b);
  CommandResult r = Rlb({"diff", "old.rlb", "new.rlb"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("kvt_rlb: new.rlb: XTBL 4: READ_ERROR", 0), 0u) << r.err;
}

TEST(RlbDiff, ALibraryWithRepeatedIdsAndTypesEqualsItself) {
  for (Layout layout : {Layout::AsSaved, Layout::Scattered}) {
    TempDir dir;
    WriteFileBytes("lib.rlb", BuildLibraryInRuns(Repeated(), layout).bytes);
    // The same resources with each type in one entry of the type map.
    WriteFileBytes("grouped.rlb", BuildLibrary(Repeated(), layout).bytes);
    const std::pair<const char*, const char*> pairs[] = {
        {"lib.rlb", "lib.rlb"}, {"grouped.rlb", "grouped.rlb"}, {"lib.rlb", "grouped.rlb"}};
    for (const auto& [before, after] : pairs) {
      SCOPED_TRACE(std::string(before) + " " + after);
      CommandResult r = Rlb({"diff", "--bytes", before, after});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "");
    }
  }
}

// The k-th resource with a type and an id is compared with the k-th one of the other library,
// with its own data, and named by its place when it is not the first.
TEST(RlbDiff, RepeatedIdsAreMatchedByTheirPlaceAmongEquals) {
  std::vector<FixtureRes> after = Repeated();
  after[1].data[7] = 0x99;         // the second XTBL 1
  after[4].name = "Last";          // the third XTBL 1, in the second XTBL entry
  after[3].data = Bytes(4, 0x23);  // XTBL 2, only there
  after.pop_back();                // the second DCFG 5
  after.push_back({"XTBL", 1, Bytes(2, 0x14)});
  TempDir dir;
  WriteFileBytes("old.rlb", BuildLibraryInRuns(Repeated()).bytes);
  WriteFileBytes("new.rlb", BuildLibraryInRuns(after, Layout::Scattered).bytes);
  CommandResult r = Rlb({"diff", "--bytes", "old.rlb", "new.rlb"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "changed XTBL 1 #2: data\n"
            "  - 0000  12 12 12 12 12 12 12 12                          ........\n"
            "  + 0000  12 12 12 12 12 12 12 99                          ........\n"
            "changed XTBL 2: data\n"
            "  - 0000  22 22 22 22                                      \"\"\"\"\n"
            "  + 0000  23 23 23 23                                      ####\n"
            "changed XTBL 1 #3: name \"Third\" -> \"Last\"\n"
            "added XTBL 1 #4 (2 bytes)\n"
            "removed DCFG 5 #2 (10 bytes, preload)\n");
  EXPECT_EQ(r.err, "");
}

// Each resource is compared with its own data wherever the data lies in the file: next to the
// others', after a few bytes of a preloaded resource, or after one so large that the data read is
// not the file's bytes from the first to the last.
TEST(RlbDiff, EachResourceIsComparedWithItsOwnDataWhereverItLies) {
  const auto tables = [](size_t between, uint8_t last) {
    std::vector<FixtureRes> res = {
        {"XTBL", 1, Bytes(8, 0x11)}, {"XTBL", 3, Bytes(8, 0x33)}, {"XTBL", 4, Bytes(5, last)}};
    if (between > 0) res.insert(res.begin() + 1, {"XTBL", 2, Bytes(between, 0x22), "", kPreload});
    return res;
  };
  for (size_t between : {size_t{0}, size_t{40}, size_t{20000}}) {
    SCOPED_TRACE(between);
    TempDir dir;
    const LibImage before = BuildLibrary(tables(between, 0x44));
    const LibImage after = BuildLibrary(tables(between, 0x45), Layout::Scattered);
    // The preloaded data lies between the others'.
    for (const LibImage* image : {&before, &after}) {
      const std::vector<uint32_t>& at = image->dataOffsets;
      ASSERT_EQ(at.size(), between > 0 ? 4u : 3u);
      EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
      EXPECT_GE(at.back() - at.front(), 16 + between);
    }
    WriteFileBytes("old.rlb", before.bytes);
    WriteFileBytes("new.rlb", after.bytes);
    CommandResult r = Rlb({"diff", "--bytes", "old.rlb", "new.rlb"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "changed XTBL 4: data\n"
              "  - 0000  44 44 44 44 44                                   DDDDD\n"
              "  + 0000  45 45 45 45 45                                   EEEEE\n");
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
