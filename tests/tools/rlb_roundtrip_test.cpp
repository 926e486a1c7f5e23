// Libraries built up with kvt_rlb's changing commands hold exactly what was asked for, in the
// layout a save writes.
#include <gtest/gtest.h>

#include "rlb.h"

namespace {

// Runs kvt_rlb commands in a temporary directory and compares the library they leave with a list
// of expected resources. Ok runs one command and expects status 0, exactly the given standard
// output and an empty standard error, which is also how the ids printed by next are checked. The
// commands of a test build on each other through the file on disk, so their order matters. A
// failed expectation in Ok does not stop the test; later commands work on the file as it stands.
void Ok(const std::vector<std::string>& args, const std::string& out = "") {
  CommandResult r = Rlb(args);
  std::string joined;
  for (const auto& a : args) joined += a + " ";
  EXPECT_EQ(r.status, 0) << joined << "\n" << r.err;
  EXPECT_EQ(r.out, out) << joined;
  EXPECT_EQ(r.err, "") << joined;
}

TEST(RlbRoundTrip, CreateGivesTheHeaderAlone) {
  TempDir dir;
  Ok({"create", "new.rlb"});
  Bytes file = ReadFileBytes("new.rlb");
  EXPECT_EQ(file.size(), 128u);
  ExpectLibrary("new.rlb", {});
  EXPECT_EQ(Le16(file, 16), 10);
  EXPECT_EQ(Rlb({"list", "new.rlb"}).out, "TYPE      ID   SIZE  PRELOAD  NAME\n");
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"new.rlb"});
}

TEST(RlbRoundTrip, SeriesOfChanges) {
  TempDir dir;
  const Bytes drv = Fill(3000, 1), cfg = Fill(256, 2), card = Fill(28, 3);
  const Bytes big = Fill(40000, 4), vers = Text("2.1"), odd = Fill(7, 5);
  WriteFileBytes("drv", drv);
  WriteFileBytes("cfg", cfg);
  WriteFileBytes("card", card);
  WriteFileBytes("big", big);
  WriteFileBytes("vers", vers);
  WriteFileBytes("odd", odd);
  WriteFileBytes("empty", {});
  const std::string name64(64, 'n');

  Ok({"create", "lib.rlb"});
  Ok({"add", "lib.rlb", "DRVR", "3", "drv", "--name", "RB-6 Driver"});
  Ok({"add", "lib.rlb", "DCFG", "3", "cfg", "--name=RB-6 Configuration Table", "--preload"});
  Ok({"add", "lib.rlb", "CARD", "1", "card", "--preload"});
  // DRVR 3 is the one driver so far, so next picks 0 and prints it; an add with an explicit id
  // prints nothing.
  Ok({"add", "lib.rlb", "DRVR", "next", "drv"}, "0\n");
  Ok({"add", "lib.rlb", "DRVR", "next", "big", "--name", name64}, "1\n");
  Ok({"add", "lib.rlb", "DRVR", "next", "odd"}, "2\n");
  Ok({"add", "lib.rlb", "VER", "0x1", "vers"});
  Ok({"add", "lib.rlb", "DCFG", "-32768", "empty", "--name", "Lowest"});
  // The list is grouped by type in the order the types were first added, and within a type by
  // order of adding, not by id: DRVR runs 3, 0, 1, 2. VER is given with three characters and
  // expected back padded with a space.
  ExpectLibrary("lib.rlb", {{"DRVR", 3, drv, "RB-6 Driver"},
                            {"DRVR", 0, drv},
                            {"DRVR", 1, big, name64},
                            {"DRVR", 2, odd},
                            {"DCFG", 3, cfg, "RB-6 Configuration Table", true},
                            {"DCFG", -32768, {}, "Lowest"},
                            {"CARD", 1, card, "", true},
                            {"VER ", 1, vers}});

  // Deleting frees an id that next then reuses; deleting a named resource keeps the others'
  // names; deleting the last resource of a type removes the type.
  Ok({"delete", "lib.rlb", "DRVR", "0"});
  Ok({"delete", "lib.rlb", "DCFG", "3"});
  Ok({"delete", "lib.rlb", "CARD", "1"});
  // The new entry takes the freed id 0 but not the old place: it comes last among the drivers
  // below, after -7.
  Ok({"add", "lib.rlb", "DRVR", "next", "cfg"}, "0\n");
  // Replacing changes the data alone, so DRVR 1 keeps its 64-character name until --no-name drops
  // it.
  Ok({"replace", "lib.rlb", "DRVR", "3", "card"});
  Ok({"replace", "lib.rlb", "DRVR", "1", "odd"});
  Ok({"rename", "lib.rlb", "DRVR", "2", "--id", "-7", "--name", "Odd one"});
  Ok({"rename", "lib.rlb", "DRVR", "3", "--name", "RB-6 Drvr!!"});  // same length
  Ok({"rename", "lib.rlb", "DRVR", "1", "--no-name"});
  Ok({"rename", "lib.rlb", "DCFG", "-32768", "--id", "0x7FFF"});
  ExpectLibrary("lib.rlb", {{"DRVR", 3, card, "RB-6 Drvr!!"},
                            {"DRVR", 1, odd},
                            {"DRVR", -7, odd, "Odd one"},
                            {"DRVR", 0, cfg},
                            {"DCFG", 32767, {}, "Lowest"},
                            {"VER ", 1, vers}});

  Ok({"extract", "lib.rlb", "DRVR", "-7", "-o", "out"});
  EXPECT_EQ(ReadFileBytes("out"), odd);
  // Nothing is left beside the library.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"big", "card", "cfg", "drv", "empty", "lib.rlb",
                                                   "odd", "out", "vers"}));
}

TEST(RlbRoundTrip, DataFromStandardInputAndLargestResource) {
  TempDir dir;
  Ok({"create", "lib.rlb"});
  // Rlb is called directly because Ok has no way to pass standard input, which add reads when the
  // data file is given as -.
  CommandResult r = Rlb({"add", "lib.rlb", "TEXT", "5", "-"}, "from stdin");
  EXPECT_EQ(r.status, 0) << r.err;
  const Bytes largest = Fill(65535, 9);
  WriteFileBytes("largest", largest);
  Ok({"add", "lib.rlb", "BIG", "next", "largest"}, "0\n");
  Ok({"replace", "lib.rlb", "TEXT", "5", "-"});  // empty input: an empty resource
  ExpectLibrary("lib.rlb", {{"TEXT", 5, {}}, {"BIG ", 0, largest}});
}

TEST(RlbRoundTrip, NextFreeIdFillsTheFirstGap) {
  struct Case {
    std::vector<int16_t> ids;
    std::string expected;
  } cases[] = {{{0, 1, 3}, "2\n"}, {{1, 2}, "0\n"}, {{}, "0\n"}, {{-1, -2, 0}, "1\n"}};
  for (const Case& c : cases) {
    TempDir dir;
    // Another type holds id 0 in every case, yet DRVR may still get 0: ids are taken per type. The
    // search starts at 0, so -1, -2 and 0 give 1.
    std::vector<FixtureRes> res = {{"OTHR", 0, Text("x"), "", 0}};
    for (int16_t id : c.ids) res.push_back({"DRVR", id, Text("d"), "", 0});
    WriteFileBytes("lib.rlb", BuildLibrary(res).bytes);
    WriteFileBytes("data", Text("new"));
    Ok({"add", "lib.rlb", "DRVR", "next", "data"}, c.expected);
  }
}

TEST(RlbRoundTrip, EditingKeepsResourcesItDoesNotTouch) {
  // A scattered library with gaps: a change rewrites it in the saved layout, carrying every
  // other resource's data, name and preload mark.
  TempDir dir;
  // 0x0008 is the preload mark that has to survive. 0x0013 is 0x10 + 0x02 + 0x01, without 0x08, so
  // DCFG 5 is expected back without preload.
  std::vector<FixtureRes> res = {
      {"DRVR", 5, Fill(1000, 1), "Five", 0x0008},
      {"DCFG", 5, Fill(64, 2), "", 0x0013},  // memory bits on disk are ignored
      {"DRVR", 6, Fill(30001, 3), std::string(64, 'L')},
  };
  WriteFileBytes("lib.rlb", BuildLibrary(res, Layout::Scattered).bytes);
  Ok({"rename", "lib.rlb", "DRVR", "6", "--id", "7"});
  WriteFileBytes("data", Text("replaced"));
  Ok({"replace", "lib.rlb", "DRVR", "5", "data"});
  ExpectLibrary("lib.rlb", {{"DRVR", 5, Text("replaced"), "Five", true},
                            {"DRVR", 7, res[2].data, std::string(64, 'L')},
                            {"DCFG", 5, res[1].data}});
}

TEST(RlbRoundTrip, ListShowsOddBytesEscaped) {
  TempDir dir;
  // The type needs its explicit length of 3, since a plain literal would end at the NUL byte.
  std::vector<FixtureRes> res = {
      {"DRVR", 3, Text("abc"), "Driver", 0x0008},
      {std::string("A\0\x1b", 3), -2, Text(""), "tab\there\\\x1b[2J\xe9"},
      {"CARD", 1, Text("12345"), "", 0},
  };
  WriteFileBytes("lib.rlb", BuildLibrary(res).bytes);
  CommandResult list = Rlb({"list", "lib.rlb"});
  EXPECT_EQ(list.status, 0);
  // A backslash is doubled so that it cannot be mistaken for the start of an escape. Escapes take
  // more columns than the bytes they stand for, which pushes the rest of that row to the right.
  EXPECT_EQ(list.out,
            "TYPE      ID   SIZE  PRELOAD  NAME\n"
            "DRVR       3      3  preload  Driver\n"
            "A\\x00\\x1B       -2      0  -        tab\\x09here\\\\\\x1B[2J\\xE9\n"
            "CARD       1      5  -\n");
  CommandResult tsv = Rlb({"list", "lib.rlb", "--tsv"});
  // There is no heading here, and an unnamed resource keeps its empty last field after the tab.
  // The tab inside the name is escaped, so splitting a row at tabs still gives five fields.
  EXPECT_EQ(tsv.out,
            "DRVR\t3\t3\tpreload\tDriver\n"
            "A\\x00\\x1B\t-2\t0\t-\ttab\\x09here\\\\\\x1B[2J\\xE9\n"
            "CARD\t1\t5\t-\t\n");
}

}  // namespace
