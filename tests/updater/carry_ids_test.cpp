// Carrying resources whose ids the new library cannot take as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reslib/format.h"
#include "updater/updater_fixtures.h"

namespace {

// Id -1 asks AddRes for the smallest free id, so an old resource numbered -1 that the new
// library lacks arrives under that id; its data is the new library's to keep and save.
TEST(CarryIds, MinusOneArrivesUnderTheSmallestFreeId) {
  struct Case {
    std::string type;
    Bytes data;
    std::string name;
  };
  const Case cases[] = {
      {"DCFG", Filled(30, 0x11), "Minus one"},
      {"XTBL", Filled(2064, 0x22), ""},
  };
  auto oldRes = OldLibraryResources();
  for (const Case& c : cases) oldRes.push_back({c.type, -1, c.data, c.name, 0});
  Libraries libs(oldRes, NewLibraryResources());
  const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath);
  EXPECT_EQ(run.status, 0);
  const ParsedLibrary lib = libs.Result();
  ASSERT_TRUE(lib.ok && lib.saveLayout) << lib.problem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(FindRes(lib, c.type, -1), nullptr);
    const ParsedRes* got = FindRes(lib, c.type, 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->data, c.data);
    EXPECT_EQ(got->name, c.name);
  }
}

// Ids may repeat in an old file. Renumbering addresses a resource by its id, so when an earlier
// XTBL with the same id could not move (its target id was taken), a later one must not be
// renumbered through it: the earlier one would take the later one's data block, which the
// later one still owns. Each table arrives with its own data, once.
TEST(CarryIds, RepeatedXtblIdsKeepTheirOwnData) {
  auto oldRes = OldLibraryResources();
  Drop(oldRes, "VERS");
  Drop(oldRes, "XTBL");
  const Bytes first = Filled(40, 0x51);
  const Bytes blocker = Filled(41, 0x52);
  const Bytes second = Filled(42, 0x53);
  oldRes.push_back({"XTBL", 1, first, "", 0});
  oldRes.push_back({"XTBL", 0x4003, blocker, "", 0});  // where the first pass moves id 1
  oldRes.push_back({"XTBL", 1, second, "", kResPreload});
  Libraries libs(oldRes, NewLibraryResources());
  const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath);
  EXPECT_EQ(run.status, 0);
  const ParsedLibrary lib = libs.Result();
  ASSERT_TRUE(lib.ok && lib.saveLayout) << lib.problem;
  for (const Bytes* table : {&first, &blocker, &second}) {
    int copies = 0;
    for (const ParsedRes& r : lib.resources) copies += r.type == "XTBL" && r.data == *table;
    EXPECT_EQ(copies, 1) << "table of " << table->size() << " bytes";
  }
  // The second table could not move through the first and keeps its id.
  ASSERT_NE(FindRes(lib, "XTBL", 1), nullptr);
  EXPECT_EQ(FindRes(lib, "XTBL", 1)->data, second);
}

// Tables load as the first pass reaches them: a later table with a repeated id is loaded once
// the earlier one has moved away from the id, and then moves in the second pass itself, and
// the verbose trace names each load where it happens.
TEST(CarryIds, ARepeatedIdsLaterTableLoadsOnceTheEarlierOneMoved) {
  auto oldRes = OldLibraryResources();
  Drop(oldRes, "VERS");
  Drop(oldRes, "XTBL");
  const Bytes first = Filled(40, 0x61);
  const Bytes second = Filled(42, 0x62);
  const Bytes other = Filled(44, 0x63);
  oldRes.push_back({"XTBL", 1, first, "", 0});
  oldRes.push_back({"XTBL", 1, second, "", 0});
  oldRes.push_back({"XTBL", 5, other, "", 0});
  Libraries libs(oldRes, NewLibraryResources());
  const UpdateRun run = RunUpdate(libs.oldPath, libs.newPath, true);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Loading resource XTBL:1 --OK\n"
                         "Loading resource XTBL:1 --OK\n"
                         "Loading resource XTBL:5 --OK\n"),
            std::string::npos)
      << run.out;
  const ParsedLibrary lib = libs.Result();
  ASSERT_TRUE(lib.ok && lib.saveLayout) << lib.problem;
  ASSERT_NE(FindRes(lib, "XTBL", 3), nullptr);
  EXPECT_EQ(FindRes(lib, "XTBL", 3)->data, first);
  // The second could not take 0x4003, which the first held, and moved from 1 by 0xC000.
  ASSERT_NE(FindRes(lib, "XTBL", static_cast<int16_t>(0xC001)), nullptr);
  EXPECT_EQ(FindRes(lib, "XTBL", static_cast<int16_t>(0xC001))->data, second);
  ASSERT_NE(FindRes(lib, "XTBL", 7), nullptr);
  EXPECT_EQ(FindRes(lib, "XTBL", 7)->data, other);
}

}  // namespace
