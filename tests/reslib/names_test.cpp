// Names in the name list: where an entry's offset finds one, and names added to a list whose
// last name lacks its terminating zero.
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

// An entry's name offset names the text there only inside the name list; outside it (and for
// the offset of no name) the entry has no name, both as GetResInfo copies it and as an iteration
// hands it over.
TEST_F(ResLibTest, ANameOffsetFindsANameOnlyInsideTheList) {
  const LibImage image =
      BuildLibrary({{"XTBL", 1, Fill(4, 1), "first"}, {"XTBL", 2, Fill(4, 2), "last"}});
  ASSERT_EQ(Le16(image.bytes, 114), 11);  // "first", "last", each with its zero
  struct Case {
    uint16_t offset;
    const char* name;  // null: none
  } cases[] = {{0, "first"},  {6, "last"},   {8, "st"},         {10, ""},
               {11, nullptr}, {12, nullptr}, {0xFFFE, nullptr}, {0xFFFF, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Bytes b = image.bytes;
    const size_t map = image.mapOffsets[0];
    SetLe16(b, map + 20 + 14, c.offset);  // the second entry's name offset
    SetLe16(b, image.typeMapOffset + 14, Sum16(b, map, 40));
    SetLe16(b, 124, Sum16(b, image.typeMapOffset, 16));
    FixHeaderCheck(b);
    WriteFileBytes("lib.rlb", b);
    const int16_t h = LoadResFile("lib.rlb");
    ASSERT_EQ(h, 1);
    ResEntry e;
    ASSERT_EQ(GetResInfo("XTBL", 2, &e), 0);
    const char* iterated = "(not visited)";
    ASSERT_EQ(IterateRes(h, "XTBL",
                         [&](const ResEntry& entry, ResFile&) {
                           if (entry.id == 2) iterated = entry.name;
                           return int16_t{1};
                         }),
              0);
    if (c.name == nullptr) {
      EXPECT_EQ(e.name, nullptr);
      EXPECT_EQ(iterated, nullptr);
    } else {
      ASSERT_NE(e.name, nullptr);
      ASSERT_NE(iterated, nullptr);
      EXPECT_STREQ(e.name, c.name);
      EXPECT_STREQ(iterated, c.name);
    }
    ASSERT_EQ(CloseResFile(h), 0);
  }
}

}  // namespace
