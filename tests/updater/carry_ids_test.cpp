// Carrying resources whose ids the new library cannot take as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  TempDir dir;
  const std::string oldPath = dir / "OLD.RLB";
  const std::string newPath = dir / "KVT.RLB";
  WriteFileBytes(oldPath, BuildLibrary(oldRes));
  WriteFileBytes(newPath, BuildLibrary(NewLibraryResources()));

  const UpdateRun run = RunUpdate(oldPath, newPath);
  EXPECT_EQ(run.status, 0);
  const ParsedLibrary lib = ParseLibrary(ReadFileBytes(newPath));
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

}  // namespace
