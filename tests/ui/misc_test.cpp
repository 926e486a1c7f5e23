// The program locator, the help line, ClearList and FixedToText.
#include "ui/misc.h"

#include <filesystem>

#include "forms/controls.h"
#include "forms/form.h"
#include "support/tempdir.h"
#include "ui/stat_bar.h"
#include "ui_fixture.h"

namespace {

// Both search variables start out unset, so nothing in the host's environment can supply a hit. A
// test that needs one declares its own EnvVar, which holds until the end of its scope.
class UiFind : public UiTest {
 protected:
  // Creates dir/name (and dir) below the temporary directory; answers dir's full path.
  std::string Put(const std::string& dir, const std::string& name = "KVT.RLB") {
    std::string full = dir_ / dir;
    // Also makes the parent directories and accepts one that already exists, which the deeply
    // nested path further down relies on.
    std::filesystem::create_directories(full);
    WriteFileBytes(full + "/" + name, Bytes{1});
    return full;
  }
  TempDir dir_;
  EnvVar kvt_{"KVT", nullptr};
  EnvVar path_{"PATH", nullptr};
};

// A second copy lies beside the program, so the answer shows which place wins and not merely that
// a file was found.
TEST_F(UiFind, TheCurrentDirectoryComesFirstInItsRelativeForm) {
  std::string bin = Put("bin");
  WriteFileBytes("KVT.RLB", Bytes{1});
  Misc().programPath = bin + "/kvt_cfg";
  EXPECT_EQ(FindProgram("KVT.RLB", 1), "./KVT.RLB");
}

// All four copies exist at the start. Each step takes the current winner away, by a new program
// path or by deleting the file, and the next place in the order must then answer.
TEST_F(UiFind, ThenTheProgramsDirectoryThenKvtThenPath) {
  std::string bin = Put("bin");
  std::string d1 = Put("d1");
  std::string d2 = Put("d2");
  std::string p1 = Put("p1");
  // The first entry names a directory that does not exist; the search has to go on to d1 and d2.
  EnvVar kvt("KVT", (dir_ / "none:" + d1 + ":" + d2).c_str());
  EnvVar path("PATH", p1.c_str());
  Misc().programPath = bin + "/kvt_cfg";
  EXPECT_EQ(FindProgram("KVT.RLB", 1), bin + "/KVT.RLB");
  Misc().programPath = "/nonexistent/kvt_cfg";
  EXPECT_EQ(FindProgram("KVT.RLB", 1), d1 + "/KVT.RLB");
  std::filesystem::remove(d1 + "/KVT.RLB");
  EXPECT_EQ(FindProgram("KVT.RLB", 1), d2 + "/KVT.RLB");
  std::filesystem::remove(d2 + "/KVT.RLB");
  EXPECT_EQ(FindProgram("KVT.RLB", 1), p1 + "/KVT.RLB");
  // The second argument asked for a report each time, but a successful search shows no box.
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(UiFind, EmptyEntriesArePassedOverAndATrailingSlashGetsOneMore) {
  std::string p = Put("p");
  // The list reads: empty, a missing directory, empty, p with a slash, empty. An empty entry must
  // not be taken for the root or the current directory. The separator is added regardless of the
  // slash already there, hence the double one in the result.
  EnvVar path("PATH", (":" + dir_ / "a" + "::" + p + "/:").c_str());
  EXPECT_EQ(SearchEnvPath("PATH", "KVT.RLB"), p + "//KVT.RLB");
  EXPECT_EQ(SearchEnvPath("PATH", "OTHER"), "");
  EXPECT_EQ(SearchEnvPath("NOT_SET_ANYWHERE", "KVT.RLB"), "");
  EnvVar empty("KVT", "");
  EXPECT_EQ(SearchEnvPath("KVT", "KVT.RLB"), "");
}

TEST_F(UiFind, VariablesAreUsedAtTheirFullLengthAndMatchedExactly) {
  // Grows by 7 characters from 1, so it stops at 204; with the 150-character entry before it, the
  // list is longer than 350 characters.
  std::string deep = "d";
  while (deep.size() < 200) deep += "/deeper";
  std::string d = Put(deep);
  EnvVar kvt("KVT", (std::string(150, 'x') + ":" + d).c_str());
  EXPECT_EQ(SearchEnvPath("KVT", "KVT.RLB"), d + "/KVT.RLB");
  // This name begins with KVT and its directory does hold the file, so a lookup that compared only
  // the beginning of the name would find it.
  EnvVar other("KVT_MACHINE", d.c_str());
  EnvVar gone("KVT", nullptr);
  EXPECT_EQ(SearchEnvPath("KVT", "KVT.RLB"), "");
}

TEST_F(UiFind, AFileFoundNowhereIsReportedOnlyWhenAsked) {
  EXPECT_EQ(FindProgram("TESSEL.INI", 0), "");
  EXPECT_TRUE(TakeBoxes().empty());
  // The key is queued first, because the box opens and waits for it inside the call below.
  Answer("\n");
  EXPECT_EQ(FindProgram("KVT.RLB", 1), "");
  std::vector<ShownBox> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  for (const char* line : {"Can't Find Program", "Can't find the KVT KVT.RLB program in the",
                           "directory where Tessel.exe is, in your PATH, or",
                           "in the directory specified in your KVT", "environment variable."})
    EXPECT_TRUE(Contains(boxes[0].text, line)) << line;
}

using UiHelp = UiTest;

TEST_F(UiHelp, TheHelpLineIsTheStatusBarsLabel) {
  EXPECT_FALSE(IsLoaded(frmStatusBar));
  SetHelpText("Writing");
  EXPECT_TRUE(IsLoaded(frmStatusBar));
  EXPECT_EQ(GetCaption(Find(Form(frmStatusBar), "lblHelpText")), "Writing");
  for (int i = 0; i < 16; ++i) AddProgressDot();
  EXPECT_EQ(GetHelpText(), "Writing" + std::string(16, '.'));
}

const ControlDef kListControls[] = {
    {ControlKind::kLabel, "Label1", nullptr, 0, 0, 1, 10, "Label", 0, 0},
    {ControlKind::kDropDown, "cboList1", nullptr, 1, 0, 1, 10, nullptr, 1, 0},
    {ControlKind::kDropDown, "cboList2", nullptr, 2, 0, 1, 10, nullptr, 2, 0},
};
const FormDef kListForm = {"frmLists", nullptr, 0, 0, 5, 20, 0, kListControls, {}};

TEST_F(UiHelp, ShowControlHelpShowsTheTag) {
  Ctl list = Find(Form(kListForm), "cboList1");
  ASSERT_EQ(SetTag(list, "Choose the port"), FormsError::kNone);
  ShowControlHelp(list);
  EXPECT_EQ(GetHelpText(), "Choose the port");
}

TEST_F(UiHelp, ClearListEmptiesListsOnly) {
  Ctl form = Form(kListForm);
  Ctl list = Find(form, "cboList1");
  for (const char* item : {"LPT1", "LPT2", "LPT3"})
    ASSERT_EQ(AddItem(list, item), FormsError::kNone);
  // Selects an item so that the -1 after clearing is a real change of the selection.
  ASSERT_EQ(SetProp(list, Prop::kListIndex, 1), FormsError::kNone);
  ClearList(list);
  EXPECT_EQ(GetProp(list, Prop::kListCount), 0);
  EXPECT_EQ(GetProp(list, Prop::kListIndex), -1);
  Ctl empty = Find(form, "cboList2");
  ClearList(empty);
  EXPECT_EQ(GetProp(empty, Prop::kListCount), 0);
  Ctl label = Find(form, "Label1");
  // A control that is no list keeps its caption, and the empty Ctl below only has to be tolerated.
  ClearList(label);
  EXPECT_EQ(GetCaption(label), "Label");
  ClearList(Ctl{});
}

TEST(UiFixedToText, AlwaysTheWidth) {
  struct Case {
    std::string text;
    int width;
    std::string result;
  };
  // The text with the NUL is built with its length, since a plain literal would end at the NUL;
  // that byte comes out as a blank. A width of 0 or less gives an empty text.
  const Case cases[] = {
      {"abc", 5, "abc  "},  {std::string("a\0c", 3), 3, "a c"},
      {"abcdef", 3, "abc"}, {"", 2, "  "},
      {"abc", 0, ""},       {"abc", -1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedToText(c.text, c.width), c.result) << c.text;
}

}  // namespace
