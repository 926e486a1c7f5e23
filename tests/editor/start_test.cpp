// Starting the dialog: the interface recorded in CARD 1 is selected and its panel shows the
// recorded values; libraries the editor cannot use end it with their report.
#include <algorithm>
#include <filesystem>

#include "editor/editor_fixture.h"
#include "platform/machine/machine.h"
#include "ui/misc.h"

namespace {

const std::string kExabyteItem = "EXABYTE EXB-8505           <0,4,0> 007EXABYTE EXB-8505        ";
const std::string kQualstarItem = "QUALSTAR TLS-4000          <0,3,0> 000QUALSTARTLS-4000        ";
const std::string kSonyItem = "SONY     SDT-9000         <0,0,5,0>";

struct StartCase {
  uint16_t cardId;
  const char* machine;  // added to the test machine
  int16_t index;
  std::vector<const char*> visible;
  std::string list1, list2, list3;
  int check;  // -1: the check box is hidden
};

TEST_F(EditorTest, StartSelectsTheRecordedInterfaceAndShowsItsValues) {
  const std::vector<StartCase> cases = {
      {15, "", ListIndexOf(kIfAspi), {"Label1", "cboList1"}, kExabyteItem, kQualstarItem, "", 1},
      {5,
       "",
       ListIndexOf(kIfParallel),
       {"Label1", "cboList1"},
       "Port 2 <0278h>        632",
       "",
       "",
       -1},
      {20, "", ListIndexOf(kIfLmq), {}, "", "", "", 1},
      {3,
       "",
       ListIndexOf(kIfRb6),
       {"Label1", "cboList1", "Label2", "cboList2", "Label4", "cboList3"},
       "0x330",
       " 2",
       "IRQ 9",
       1},
      {3, "micro_channel = yes\n", ListIndexOf(kIfQm3), {"Label1"}, "", "", "", -1},
      {10,
       "",
       ListIndexOf(kIfRbx),
       {"Label1", "cboList1", "Label2", "cboList2", "Label4"},
       "0x340                832",
       "Qualstar 1260        4",
       "",
       -1},
      {50, "", ListIndexOf(kIfNt), {"Label1", "cboList1", "cmdReScan"}, kSonyItem, "", "", 0},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.cardId);
    TearDown();
    SetUp();
    UseMachine(c.machine);
    StartOn(c.cardId);
    ASSERT_FALSE(Ended());
    EXPECT_EQ(Index("cboActiveDriver"), c.index);
    for (const char* name :
         {"Label1", "cboList1", "Label2", "cboList2", "Label4", "cboList3", "cmdReScan"}) {
      const bool expected = std::find_if(c.visible.begin(), c.visible.end(), [&](const char* v) {
                              return std::string(v) == name;
                            }) != c.visible.end();
      EXPECT_EQ(Visible(name), expected) << name;
    }
    EXPECT_EQ(Selected("cboList1"), c.list1);
    EXPECT_EQ(Selected("cboList2"), c.list2);
    EXPECT_EQ(Selected("cboList3"), c.list3);
    EXPECT_EQ(Visible("chkStopStart"), c.check >= 0);
    if (c.check >= 0) {
      EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), c.check);
    }
    EXPECT_EQ(Editor().changeFlags, 0);
    EXPECT_EQ(Editor().shownInterface, c.index);
  }
}

TEST_F(EditorTest, TheScreenShowsTitleDialogAndStatusBar) {
  StartOn(10);
  EXPECT_NE(screen_.Row(1).find("Trelane Configuration Program"), std::string::npos);
  EXPECT_NE(screen_.Row(2).find("Version 1.1a"), std::string::npos);
  EXPECT_EQ(screen_.Row(5).substr(0, 16), std::string(16, ' '));
  EXPECT_NE(screen_.Row(5).find("Interface Options..."), std::string::npos);
  EXPECT_NE(screen_.Row(7).find("Active Interface:"), std::string::npos);
  EXPECT_NE(screen_.Row(8).find("Configuration:"), std::string::npos);
  EXPECT_NE(screen_.Row(9).find("I/O Address:0x340"), std::string::npos) << screen_.Row(9);
  EXPECT_NE(screen_.Row(10).find("Drive Type:Qualstar 1260"), std::string::npos);
  EXPECT_NE(screen_.Row(12).find("Your RBX must be in configuration"), std::string::npos);
  // The help line: the interface list has the focus.
  EXPECT_NE(screen_.Row(24).find("Select the default interface for all KVT applications."),
            std::string::npos)
      << screen_.Row(24);
}

TEST_F(EditorTest, AnIdInNoItemLeavesTheListWithoutSelectionAndTheFrameEmpty) {
  StartOn(77);
  ASSERT_FALSE(Ended());
  EXPECT_EQ(Index("cboActiveDriver"), -1);
  for (const char* name : {"Label1", "cboList1", "Label2", "cboList2", "Label4", "cboList3",
                           "chkStopStart", "cmdReScan"})
    EXPECT_FALSE(Visible(name)) << name;
  EXPECT_EQ(Items("cboActiveDriver").size(), 7u);
  PressOk();
  EXPECT_TRUE(Ended());
  EXPECT_EQ(FileBytes(), Original());
}

TEST_F(EditorTest, TheInterfaceListHoldsTheSevenItemsWithTheirIds) {
  StartOn(10);
  const std::vector<std::string> expected = {"ASPI                  15", "Parallel Port         5",
                                             "LMQ                   20", "RB-6                  3",
                                             "RBX                   10", "QM/3                  4",
                                             "Windows NT            50"};
  EXPECT_EQ(Items("cboActiveDriver"), expected);
}

}  // namespace

namespace {

struct ControlPlace {
  const char* name;
  const char* parent;
  int32_t top, left, height, width;
  const char* caption;
  int32_t tabIndex;
  int32_t alignment;  // labels only; -1: not a label
};

// With no interface selected the panel controls stay where the frame's reset puts them, which
// is where the dialog's design has them.
TEST_F(EditorTest, TheDialogHoldsEachControlAtItsPlaceAndInItsTabOrder) {
  StartOn(77);
  ASSERT_FALSE(Ended());
  Ctl form = Editor().dialog;
  EXPECT_EQ(GetCaption(form), "Interface Options...");
  EXPECT_EQ(GetProp(form, Prop::kTop), 5);
  EXPECT_EQ(GetProp(form, Prop::kLeft), 16);
  EXPECT_EQ(GetProp(form, Prop::kHeight), 15);
  EXPECT_EQ(GetProp(form, Prop::kWidth), 48);
  EXPECT_EQ(frmInterfaceOpts.flags, design::kBorder);
  const char* dialog = "frmInterfaceOpts";
  const ControlPlace places[] = {
      {"Label3", dialog, 1, 2, 1, 17, "Active &Interface:", 0, 0},
      {"cboActiveDriver", dialog, 1, 19, 1, 25, "", 1, -1},
      {"Frame1", dialog, 2, 1, 7, 44, "Configuration:", 11, -1},
      {"Label1", "Frame1", 0, 1, 1, 14, "", 2, 1},
      {"cboList1", "Frame1", 0, 15, 1, 20, "", 3, -1},
      {"Label2", "Frame1", 1, 1, 1, 14, "", 4, 1},
      {"cboList2", "Frame1", 1, 15, 1, 20, "", 5, -1},
      {"Label4", "Frame1", 2, 1, 1, 14, "", 6, 1},
      {"cboList3", "Frame1", 2, 15, 1, 20, "", 7, -1},
      {"chkStopStart", "Frame1", 4, 1, 1, 33, "", 8, -1},
      {"cmdReScan", dialog, 10, 1, 3, 12, "Re-Scan", 13, -1},
      {"cmdOk", dialog, 10, 17, 3, 12, "Ok", 9, -1},
      {"cmdCancel", dialog, 10, 33, 3, 12, "Cancel", 10, -1},
  };
  for (const ControlPlace& p : places) {
    SCOPED_TRACE(p.name);
    Ctl c = C(p.name);
    ASSERT_TRUE(IsValid(c));
    EXPECT_EQ(Name(Parent(c)), p.parent);
    EXPECT_EQ(GetProp(c, Prop::kTop), p.top);
    EXPECT_EQ(GetProp(c, Prop::kLeft), p.left);
    EXPECT_EQ(GetProp(c, Prop::kHeight), p.height);
    EXPECT_EQ(GetProp(c, Prop::kWidth), p.width);
    EXPECT_EQ(GetCaption(c), p.caption);
    EXPECT_EQ(GetProp(c, Prop::kTabIndex), p.tabIndex);
    if (p.alignment >= 0) {
      EXPECT_EQ(GetProp(c, Prop::kAlignment), p.alignment);
    }
    // Esc presses Cancel; no button is the default.
    EXPECT_EQ(GetProp(c, Prop::kCancel) != 0, std::string(p.name) == "cmdCancel");
  }
}

}  // namespace

namespace {

// The dialog and its controls take FORMFORECOLOR on FORMBACKCOLOR; Ok and Cancel only the
// background, Re-Scan neither.
TEST_F(EditorTest, TheDialogTakesTheFormColoursOfTheSettingsFile) {
  const std::string ini = "[tessel]\nFORMFORECOLOR=1,1\nFORMBACKCOLOR=2,2\n";
  WriteFileBytes("TESSEL.INI", Bytes(ini.begin(), ini.end()));
  StartOn(10);
  ASSERT_FALSE(Ended());
  struct Colours {
    const char* name;
    int32_t fore, back;
  };
  const Colours cases[] = {
      {"Label3", 1, 2},    {"cboActiveDriver", 1, 2}, {"Frame1", 1, 2},   {"Label1", 1, 2},
      {"cboList1", 1, 2},  {"Label2", 1, 2},          {"cboList2", 1, 2}, {"Label4", 1, 2},
      {"cboList3", 1, 2},  {"chkStopStart", 1, 2},    {"cmdOk", 0, 2},    {"cmdCancel", 0, 2},
      {"cmdReScan", 0, 3},
  };
  EXPECT_EQ(GetProp(Editor().dialog, Prop::kForeColor), 1);
  EXPECT_EQ(GetProp(Editor().dialog, Prop::kBackColor), 2);
  for (const Colours& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetProp(C(c.name), Prop::kForeColor), c.fore);
    EXPECT_EQ(GetProp(C(c.name), Prop::kBackColor), c.back);
  }
}

// Wherever the editor found its library, the drivers come from that same file: the ASPI and
// Windows NT panels list the drives their drivers find, with no copy in the current directory.
TEST_F(EditorTest, TheDriversComeFromTheLibraryTheEditorOpened) {
  std::filesystem::create_directories(dir_ / "bin");
  std::filesystem::create_directories(dir_ / "lib");
  std::filesystem::create_directories(dir_ / "empty");
  struct Case {
    const char* name;
    const char* where;  // the library's directory below the test's
    const char* kvt;    // directories below the test's
    const char* path;
  };
  const Case cases[] = {
      {"beside the program", "bin", "empty", "empty"},
      {"along PATH while KVT is set", "lib", "empty", "lib"},
      {"in KVT", "lib", "lib", "empty"},
  };
  for (const Case& c : cases) {
    for (uint16_t card : {uint16_t{15}, uint16_t{50}}) {
      SCOPED_TRACE(std::string(c.name) + ", interface " + std::to_string(card));
      TearDown();
      SetUp();
      for (const char* d : {"bin", "lib"}) std::filesystem::remove(dir_ / d + "/KVT.RLB");
      WriteFileBytes(dir_ / c.where + "/KVT.RLB", BuildLibrary(StandardLibrary(card)).bytes);
      Misc().programPath = dir_ / "bin/kvt_cfg";
      const EnvVar kvt("KVT", dir_ / c.kvt);
      const EnvVar path("PATH", dir_ / "empty:" + dir_ / c.path);
      Start();
      ASSERT_FALSE(Ended());
      EXPECT_EQ(Editor().libraryPath, dir_ / c.where + "/KVT.RLB");
      EXPECT_FALSE(Items("cboList1").empty());
      EXPECT_FALSE(Seen("can't find any drives"));
      EXPECT_FALSE(Seen("does not contain"));
    }
  }
}

}  // namespace

namespace {

// The dialog's controls are found once, when it loads: a form that lacks one is reported and
// the program ends before anything else happens.
TEST_F(EditorTest, AFormThatLacksAControlIsReportedAtLoad) {
  WriteLibrary(StandardLibrary(10));
  std::vector<ControlDef> controls;
  for (const ControlDef& c : frmInterfaceOpts.controls) {
    if (std::string(c.name) != "cboList3") controls.push_back(c);
  }
  std::vector<EventBinding> events;
  for (const EventBinding& e : frmInterfaceOpts.events) {
    if (std::string(e.control) != "cboList3") events.push_back(e);
  }
  FormDef lacking = frmInterfaceOpts;
  lacking.controls = controls;
  lacking.events = events;
  Ctl form = Form(lacking);
  if (IsValid(form) && !FormsEnding()) (void)Show(form);
  Pump();
  EXPECT_TRUE(Seen("Error: CARDOPTS.F>Form_Load"));
  EXPECT_TRUE(Seen("The dialog has no control named cboList3."));
  EXPECT_TRUE(Ended());
  EXPECT_EQ(Editor().exitStatus, kExitFailed);
  EXPECT_EQ(Editor().libraryHandle, 0);  // the library was never opened
  EXPECT_FALSE(Seen("Trelane Configuration Program"));
}

TEST_F(EditorTest, EveryControlOfTheDialogIsFoundAtLoad) {
  StartOn(10);
  ASSERT_FALSE(Ended());
  DialogControls found;
  std::string missing;
  ASSERT_TRUE(FindDialogControls(Editor().dialog, &found, &missing)) << missing;
  EXPECT_EQ(found.cboActiveDriver, C("cboActiveDriver"));
  EXPECT_EQ(found.cmdCancel, C("cmdCancel"));
  EXPECT_EQ(Dlg().cboList3, C("cboList3"));
  EXPECT_EQ(Dlg().Label3, C("Label3"));
}

}  // namespace
