// Names added to a name list whose last name lacks its terminating zero.
#include <string>

#include "fixture.h"

namespace {

class UnterminatedNameTest : public ResLibTest {
 protected:
  void SetUp() override {
    ResLibTest::SetUp();
    WriteLibrary();
  }
  static void WriteLibrary() {
    // The name list ends the file: dropping the file's last byte drops the zero of "last".
    Bytes b =
        BuildLibrary({{"XTBL", 1, Fill(4, 1), "first"}, {"XTBL", 2, Fill(4, 2), "last"}}).bytes;
    ASSERT_EQ(b.back(), 0);
    b.pop_back();
    SetLe16(b, 114, static_cast<uint16_t>(Le16(b, 114) - 1));  // name list size
    FixHeaderCheck(b);
    WriteFileBytes("lib.rlb", b);
  }
  static std::string NameOf(int16_t id) {
    ResEntry e;
    if (GetResInfo("XTBL", id, &e) != 0 || e.name == nullptr) return "(none)";
    return e.name;
  }
};

TEST_F(UnterminatedNameTest, ANameAddedAfterItStaysApart) {
  struct Case {
    const char* what;
    int16_t (*add)();  // gives XTBL 3, or XTBL 1 renamed, the name "new"
    int16_t newId;
  };
  const Case cases[] = {
      {"AddRes", [] { return AddRes("XTBL", 3, "new", nullptr, 0); }, 3},
      {"the binding's AddRes", [] { return res_wapr::AddRes("XTBL", 3, "new", "abc"); }, 3},
      {"SetResInfo renaming another resource",
       [] {
         ResEntry e;
         if (int16_t rc = GetResInfo("XTBL", 1, &e)) return rc;
         e.name = "new";
         return SetResInfo("XTBL", 1, &e);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t h = LoadResFile("lib.rlb");
    ASSERT_EQ(h, 1);
    EXPECT_EQ(NameOf(2), "last");
    ASSERT_EQ(c.add(), 0);
    EXPECT_EQ(NameOf(2), "last");
    EXPECT_EQ(NameOf(c.newId), "new");
    // The saved list holds both names, each with its zero.
    ASSERT_EQ(SaveResFile(h), 0);
    ASSERT_EQ(CloseResFile(h), 0);
    ParsedLib p = ParseSavedLibrary(ReadFileBytes("lib.rlb"));
    ASSERT_TRUE(p.ok) << p.problem;
    for (const ParsedRes& r : p.resources) {
      if (r.id == 2) {
        EXPECT_EQ(r.name, "last");
      } else if (r.id == c.newId) {
        EXPECT_EQ(r.name, "new");
      }
    }
    WriteLibrary();  // the unterminated list again
  }
}

}  // namespace
