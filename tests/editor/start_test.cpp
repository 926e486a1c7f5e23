// Starting the dialog: the interface recorded in CARD 1 is selected and its panel shows the
// recorded values; libraries the editor cannot use end it with their report.
#include <algorithm>
#include <filesystem>

#include "editor/editor_fixture.h"
#include "platform/machine/machine.h"
#include "ui/misc.h"

namespace {

EDITOR_CASES_PRINT_AS_WHAT()

const std::string kExabyteItem = "EXABYTE EXB-8505           <0,4,0> 007EXABYTE EXB-8505        ";
// List texts are compared whole, so the padding blanks in these items count as much as the words.
const std::string kQualstarItem = "QUALSTAR TLS-4000          <0,3,0> 000QUALSTARTLS-4000        ";
const std::string kSonyItem = "SONY     SDT-9000         <0,0,5,0>";

// One start: the interface recorded in the library, the machine it runs on, and what the dialog
// must then show.
struct StartCase {
  const char* what;
  uint16_t cardId;
  const char* machine;  // added to the test machine
  // Differs from cardId in one row: kIfRb6 recorded on a Micro Channel machine must select kIfQm3.
  uint16_t shown;       // the interface selected
  // Names among the seven the test loops over; one that is not listed here must be hidden.
  std::vector<const char*> visible;
  // Checked whether or not the list is visible: in the ASPI row cboList2 is hidden, yet it must
  // have the Qualstar item selected.
  std::string list1, list2, list3;
  // Otherwise the value the visible box must hold, 0 or 1.
  int check;  // -1: the check box is hidden
};

// The LMQ row expects none of the looped controls but still a check box, so an empty visible list
// does not mean an empty panel.
const StartCase kStarts[] = {
    {"ASPI", kIfAspi, "", kIfAspi, {"Label1", "cboList1"}, kExabyteItem, kQualstarItem, "", 1},
    {"Parallel Port",
     kIfParallel,
     "",
     kIfParallel,
     {"Label1", "cboList1"},
     "Port 2 <0278h>        632",
     "",
     "",
     -1},
    {"LMQ", kIfLmq, "", kIfLmq, {}, "", "", "", 1},
    {"RB-6",
     kIfRb6,
     "",
     kIfRb6,
     {"Label1", "cboList1", "Label2", "cboList2", "Label4", "cboList3"},
     "0x330",
     " 2",
     "IRQ 9",
     1},
    {"QM/3 on Micro Channel", kIfRb6, "micro_channel = yes\n", kIfQm3, {"Label1"}, "", "", "", -1},
    {"RBX",
     kIfRbx,
     "",
     kIfRbx,
     {"Label1", "cboList1", "Label2", "cboList2", "Label4"},
     "0x340                832",
     "Qualstar 1260        4",
     "",
     -1},
    {"Windows NT", kIfNt, "", kIfNt, {"Label1", "cboList1", "cmdReScan"}, kSonyItem, "", "", 0},
};

using StartShows = EditorCaseTest<StartCase>;

// The machine text is set before StartOn because the choice of interface is made during the start.
// Every later check only reads the dialog, so one failure does not disturb the next.
TEST_P(StartShows, TheRecordedInterfaceAndItsValues) {
  const StartCase& c = GetParam();
  UseMachine(c.machine);
  StartOn(c.cardId);
  // The checks below read controls of a running dialog, so the test stops here if the program has
  // ended.
  ASSERT_FALSE(Ended());
  // The list works with positions, not ids, so the id goes through ListIndexOf first.
  EXPECT_EQ(Index("cboActiveDriver"), ListIndexOf(c.shown));
  for (const char* name :
       {"Label1", "cboList1", "Label2", "cboList2", "Label4", "cboList3", "cmdReScan"}) {
    // Both names are C strings; one is made a std::string so that == compares the text and not the
    // addresses.
    const bool expected = std::find_if(c.visible.begin(), c.visible.end(), [&](const char* v) {
                            return std::string(v) == name;
                          }) != c.visible.end();
    EXPECT_EQ(Visible(name), expected) << name;
  }
  EXPECT_EQ(Selected("cboList1"), c.list1);
  EXPECT_EQ(Selected("cboList2"), c.list2);
  EXPECT_EQ(Selected("cboList3"), c.list3);
  // The check box is left out of the loop above because its visibility follows from c.check: any
  // value from 0 up means it is shown.
  EXPECT_EQ(Visible("chkStopStart"), c.check >= 0);
  if (c.check >= 0) {
    EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), c.check);
  }
  // Filling the panel with the recorded values must not count as an edit, so no change flag may be
  // set before the user has done anything.
  EXPECT_EQ(Editor().changeFlags, 0);
  // shownInterface holds the list position, the same number as the list's index, and not the
  // interface id.
  EXPECT_EQ(Editor().shownInterface, ListIndexOf(c.shown));
}

INSTANTIATE_TEST_SUITE_P(Start, StartShows, ::testing::ValuesIn(kStarts), CaseName());

// Id 10 is the RBX, so the rows below show its I/O address, its drive type and its configuration
// note. Screen rows count from 0.
TEST_F(EditorTest, TheScreenShowsTitleDialogAndStatusBar) {
  StartOn(10);
  EXPECT_NE(screen_.Row(1).find("Trelane Configuration Program"), std::string::npos);
  EXPECT_NE(screen_.Row(2).find("Version 1.1a"), std::string::npos);
  // The dialog starts at column 16, so the sixteen cells to its left must be blank even on its
  // title row.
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

// 77 is the id of no list item. The dialog must still open and still be usable, with nothing
// selected and no panel built.
TEST_F(EditorTest, AnIdInNoItemLeavesTheListWithoutSelectionAndTheFrameEmpty) {
  StartOn(77);
  ASSERT_FALSE(Ended());
  // -1 is the list index for no selection.
  EXPECT_EQ(Index("cboActiveDriver"), -1);
  for (const char* name : {"Label1", "cboList1", "Label2", "cboList2", "Label4", "cboList3",
                           "chkStopStart", "cmdReScan"})
    EXPECT_FALSE(Visible(name)) << name;
  // Only the selection is missing; the seven interfaces can still be chosen.
  EXPECT_EQ(Items("cboActiveDriver").size(), 7u);
  PressOk();
  EXPECT_TRUE(Ended());
  // Ok with nothing selected ends the program and leaves the library byte for byte as it was.
  EXPECT_EQ(FileBytes(), Original());
}

// Each item is the name padded to 22 characters and then the id: "Parallel Port" has 13
// characters, so 9 blanks come before its 5. The order does not follow the ids: the RBX, id 10,
// stands at index 4. That is why positions and ids must not be mixed.
TEST_F(EditorTest, TheInterfaceListHoldsTheSevenItemsWithTheirIds) {
  StartOn(10);
  const std::vector<std::string> expected = {"ASPI                  15", "Parallel Port         5",
                                             "LMQ                   20", "RB-6                  3",
                                             "RBX                   10", "QM/3                  4",
                                             "Windows NT            50"};
  EXPECT_EQ(Items("cboActiveDriver"), expected);
}

// The dialog as the user sees it: 48 x 15 at row 5, column 16, the interface list beside its
// label, the "Configuration:" frame with the panel's controls at their places, and the buttons
// below (Re-Scan only on the Windows NT panel).
struct DialogScreenCase {
  const char* what;
  uint16_t cardId;
  // Fifteen full rows of 80 cells each, including the blank margins beside the dialog.
  std::vector<std::string> rows;  // screen rows 5 to 19
};

// The margin on either side of the dialog: 16 + 48 + 16 makes the 80 columns of the screen.
const std::string kBlank16(16, ' ');

// Puts the border and both margins around the inner rows. The caller must pass 13 rows of 46
// characters, which with the top and bottom border give the 15 rows of 48 that the dialog covers;
// nothing here checks those sizes.
std::vector<std::string> DialogRows(const std::vector<std::string>& inside) {
  std::vector<std::string> rows = {kBlank16 + "┌──────────── Interface Options... ────────────┐" +
                                   kBlank16};
  for (const std::string& row : inside) rows.push_back(kBlank16 + "│" + row + "│" + kBlank16);
  rows.push_back(kBlank16 + "└──────────────────────────────────────────────┘" + kBlank16);
  return rows;
}

// The last three inner rows. After ten rows from the case they land on screen rows 16 to 18, so
// the captions stand on row 17.
const std::vector<std::string> kButtons = {
    "                 ┌──────────┐    ┌──────────┐ ",
    "                 │    Ok    │    │  Cancel  │ ",
    "                 └──────────┘    └──────────┘ ",
};

// The parameter is a copy, so appending the buttons changes neither the caller's rows nor
// kButtons. A case passes ten rows to reach the 13 that DialogRows needs.
std::vector<std::string> Inside(std::vector<std::string> top) {
  top.insert(top.end(), kButtons.begin(), kButtons.end());
  return top;
}

// The two extremes of the frame: empty for an id in no item, and filled with three lists and the
// check box for the RB-6. The RB-6 values are the ones its row in kStarts expects.
const DialogScreenCase kDialogScreens[] = {
    {"no interface selected", 77,
     DialogRows(Inside({
         "                                              ",
         "  Active Interface:                         ↓ ",
         " ┌Configuration:────────────────────────────┐ ",
         " │                                          │ ",
         " │                                          │ ",
         " │                                          │ ",
         " │                                          │ ",
         " │                                          │ ",
         " └──────────────────────────────────────────┘ ",
         "                                              ",
     }))},
    {"RB-6", kIfRb6,
     DialogRows(Inside({
         "                                              ",
         "  Active Interface:RB-6                  3  ↓ ",
         " ┌Configuration:────────────────────────────┐ ",
         " │   I/O Address:0x330               ↓      │ ",
         " │ Drive Address: 2                  ↓      │ ",
         " │     IRQ Level:IRQ 9               ↓      │ ",
         " │ [X] Start/Stop Drive                     │ ",
         " │                                          │ ",
         " └──────────────────────────────────────────┘ ",
         "                                              ",
     }))},
};

using DialogScreen = EditorCaseTest<DialogScreenCase>;

// Whole rows are compared, so a stray character in the margins fails the test just as a misplaced
// control does.
TEST_P(DialogScreen, ShowsEachControlAtItsPlace) {
  const DialogScreenCase& c = GetParam();
  StartOn(c.cardId);
  ASSERT_FALSE(Ended());
  std::vector<std::string> rows;
  // Row 5 is the top border and row 19 the bottom one: 15 rows, as many as each case holds.
  for (int r = 5; r <= 19; ++r) rows.push_back(screen_.Row(r));
  EXPECT_EQ(rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Start, DialogScreen, ::testing::ValuesIn(kDialogScreens), CaseName());

// The Windows NT panel shows Re-Scan at the left of Ok.
TEST_F(EditorTest, ReScanStandsLeftOfOk) {
  StartOn(kIfNt);
  ASSERT_FALSE(Ended());
  // Row 17 is the middle of the three button rows, the one that carries the captions.
  EXPECT_EQ(screen_.Row(17),
            kBlank16 + "│ │ Re-Scan  │    │    Ok    │    │  Cancel  │ │" + kBlank16);
}

// Esc presses Cancel; no button is the default, so Enter presses only a focused button; an
// access key focuses the control after its label.
TEST_F(EditorTest, EscCancelsEnterPressesOnlyAFocusedButtonAndAccessKeysFocus) {
  // The RB-6 panel is used because it shows cboList3, the list that Alt+L has to reach.
  StartOn(kIfRb6);
  // With the focus on a list, Enter has no button to press, so the dialog must stay open. Starting
  // here also makes the move to cboActiveDriver below a real change of focus.
  Focus("cboList1");
  Key(keys::kReturn);
  Pump();
  EXPECT_FALSE(Ended());
  Key('I', keys::kAltMask);
  Pump();
  EXPECT_EQ(Name(FocusedControl()), "cboActiveDriver");
  Key('L', keys::kAltMask);  // "IRQ &Level:"
  Pump();
  EXPECT_EQ(Name(FocusedControl()), "cboList3");
  Key(keys::kEscape);
  Pump();
  EXPECT_TRUE(Ended());
  // Leaving through Cancel must not write to the library.
  EXPECT_EQ(FileBytes(), Original());
}

}  // namespace

namespace {

// The dialog and its controls take FORMFORECOLOR on FORMBACKCOLOR; Ok and Cancel only the
// background, Re-Scan neither.
TEST_F(EditorTest, TheDialogTakesTheFormColoursOfTheSettingsFile) {
  // The two colours differ, so a mix-up of foreground and background would show in the checks
  // below.
  const std::string ini = "[tessel]\nFORMFORECOLOR=1,1\nFORMBACKCOLOR=2,2\n";
  // The settings file must exist before the start, when the colours are taken from it.
  WriteFileBytes("TESSEL.INI", Bytes(ini.begin(), ini.end()));
  StartOn(10);
  ASSERT_FALSE(Ended());
  struct Colours {
    const char* name;
    int32_t fore, back;
  };
  // Ok and Cancel expect foreground 0 instead of the form's 1; Re-Scan expects 0 on 3, neither of
  // them a colour from the file.
  const Colours cases[] = {
      {"Label3", 1, 2},    {"cboActiveDriver", 1, 2}, {"Frame1", 1, 2},   {"Label1", 1, 2},
      {"cboList1", 1, 2},  {"Label2", 1, 2},          {"cboList2", 1, 2}, {"Label4", 1, 2},
      {"cboList3", 1, 2},  {"chkStopStart", 1, 2},    {"cmdOk", 0, 2},    {"cmdCancel", 0, 2},
      {"cmdReScan", 0, 3},
  };
  EXPECT_EQ(GetProp(Editor().dialog, Prop::kForeColor), 1);
  EXPECT_EQ(GetProp(Editor().dialog, Prop::kBackColor), 2);
  for (const Colours& c : cases) {
    // Adds the control's name to a failure, since the two checks below do not print it themselves.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetProp(C(c.name), Prop::kForeColor), c.fore);
    EXPECT_EQ(GetProp(C(c.name), Prop::kBackColor), c.back);
  }
}

// Wherever the editor found its library, the drivers come from that same file: the ASPI and
// Windows NT panels list the drives their drivers find, with no copy in the current directory.
TEST_F(EditorTest, TheDriversComeFromTheLibraryTheEditorOpened) {
  // "bin" plays the program's directory and "lib" another place to search. "empty" never receives
  // a library, so a variable that points there leads the search to nothing.
  std::filesystem::create_directories(dir_ / "bin");
  std::filesystem::create_directories(dir_ / "lib");
  std::filesystem::create_directories(dir_ / "empty");
  struct Case {
    const char* name;
    const char* where;  // the library's directory below the test's
    const char* kvt;    // directories below the test's
    const char* path;
  };
  // In each row just one of the three places can lead to the library. The second row sets KVT to a
  // directory without one, so the search has to go on to PATH instead of stopping at KVT.
  const Case cases[] = {
      {"beside the program", "bin", "empty", "empty"},
      {"along PATH while KVT is set", "lib", "empty", "lib"},
      {"in KVT", "lib", "lib", "empty"},
  };
  for (const Case& c : cases) {
    // 15 is the ASPI id and 50 the Windows NT id, the two panels that list the drives found by a
    // driver.
    for (uint16_t card : {uint16_t{15}, uint16_t{50}}) {
      SCOPED_TRACE(std::string(c.name) + ", interface " + std::to_string(card));
      // Six starts run in one test, so each begins from a restarted program.
      Restart();
      // Removes the copy left by the previous pass; otherwise the editor could find that one first
      // and the case would prove nothing.
      for (const char* d : {"bin", "lib"}) std::filesystem::remove(dir_ / d + "/KVT.RLB");
      WriteFileBytes(dir_ / c.where + "/KVT.RLB", BuildLibrary(StandardLibrary(card)).bytes);
      // Only the directory part matters here: no program file is created in "bin".
      Misc().programPath = dir_ / "bin/kvt_cfg";
      const EnvVar kvt("KVT", dir_ / c.kvt);
      // The first PATH entry has no library, so the search must go past it to the second.
      const EnvVar path("PATH", dir_ / "empty:" + dir_ / c.path);
      Start();
      ASSERT_FALSE(Ended());
      // Shows which copy was opened; the checks after it show that the drivers were found from
      // there.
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
  // The library is a good one, so the missing control is the only reason left for the program to
  // end.
  WriteLibrary(StandardLibrary(10));
  std::vector<ControlDef> controls;
  for (const ControlDef& c : frmInterfaceOpts.controls) {
    if (std::string(c.name) != "cboList3") controls.push_back(c);
  }
  // The bindings of the dropped control must go too: a form table with an event bound to an
  // unknown control is refused before Form_Load, and the report tested here would never come.
  std::vector<EventBinding> events;
  for (const EventBinding& e : frmInterfaceOpts.events) {
    if (std::string(e.control) != "cboList3") events.push_back(e);
  }
  FormDef lacking = frmInterfaceOpts;
  lacking.controls = controls;
  lacking.events = events;
  // The first reference to a form loads it, so Form_Load has already run when this returns.
  Ctl form = Form(lacking);
  // The failed load may already have ended the forms, so Show is called only if the form is still
  // there.
  if (IsValid(form) && !FormsEnding()) (void)Show(form);
  Pump();
  EXPECT_TRUE(Seen("Error: CARDOPTS.F>Form_Load"));
  EXPECT_TRUE(Seen("The dialog has no control named cboList3."));
  EXPECT_TRUE(Ended());
  EXPECT_EQ(Editor().exitStatus, kExitFailed);
  EXPECT_EQ(Editor().libraryHandle, 0);  // the library was never opened
  EXPECT_FALSE(Seen("Trelane Configuration Program"));
}

// The counterpart of the test above: with the complete form the same lookup finds every control
// and names none as missing.
TEST_F(EditorTest, EveryControlOfTheDialogIsFoundAtLoad) {
  StartOn(10);
  ASSERT_FALSE(Ended());
  DialogControls found;
  std::string missing;
  // Fills a second set from the live dialog; on failure the message gives the name of the control
  // that was not found.
  ASSERT_TRUE(FindDialogControls(Editor().dialog, &found, &missing)) << missing;
  EXPECT_EQ(found.cboActiveDriver, C("cboActiveDriver"));
  EXPECT_EQ(found.cmdCancel, C("cmdCancel"));
  // Dlg() is the editor's own set, filled at load, so this checks the stored handles and not the
  // fresh lookup.
  EXPECT_EQ(Dlg().cboList3, C("cboList3"));
  EXPECT_EQ(Dlg().Label3, C("Label3"));
}

}  // namespace
