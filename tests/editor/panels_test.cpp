// The panels: what each shows, the notices of the ASPI and Windows NT panels, the stacker
// option, change tracking and the help texts.
#include "editor/cardopts_items.h"
#include "editor/cardopts_ui.h"
#include "editor/editor_fixture.h"
#include "platform/machine/machine.h"

namespace {

TEST_F(EditorTest, SwitchingPanelsHidesTheControlsOfThePanelLeft) {
  StartOn(3);
  ASSERT_TRUE(Visible("cboList3"));
  ChooseInterface(kIfParallel);
  EXPECT_TRUE(Visible("Label1"));
  EXPECT_TRUE(Visible("cboList1"));
  for (const char* name : {"Label2", "cboList2", "Label4", "cboList3", "chkStopStart"})
    EXPECT_FALSE(Visible(name)) << name;
  EXPECT_EQ(GetCaption(C("Label1")), "Use &Port:");
  EXPECT_EQ(GetProp(C("Label1"), Prop::kAlignment), 1);
}

TEST_F(EditorTest, Rb6PanelOffersItsLists) {
  StartOn(3);
  EXPECT_EQ(Items("cboList1"), (std::vector<std::string>{"Automatic", "0x300", "0x310", "0x320",
                                                         "0x330", "0x340", "0x350", "0x360"}));
  EXPECT_EQ(Items("cboList2"),
            (std::vector<std::string>{" 0", " 1", " 2", " 3", " 4", " 5", " 6", " 7"}));
  EXPECT_EQ(Items("cboList3"),
            (std::vector<std::string>{"IRQ 0", "IRQ 3", "IRQ 4", "IRQ 5", "IRQ 6", "IRQ 7", "IRQ 9",
                                      "IRQ 10", "IRQ 11", "IRQ 12", "IRQ 14", "IRQ 15"}));
  EXPECT_EQ(GetCaption(C("chkStopStart")), "S&tart/Stop Drive");
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kTop), 3);
  EXPECT_EQ(GetCaption(C("Label4")), "IRQ &Level:");
  EXPECT_EQ(GetCaption(C("Label1")), "I/O &Address:");
  EXPECT_EQ(GetCaption(C("Label2")), "&Drive Address:");
}

TEST_F(EditorTest, Rb6ValuesOutsideTheListsLeaveThemWithoutSelection) {
  std::vector<FixtureRes> lib = StandardLibrary(3);
  Put(lib, "DCFG", 3, Rb6Record(0x335, 0, 8, 9));
  WriteLibrary(lib);
  Start();
  EXPECT_EQ(Index("cboList1"), -1);
  EXPECT_EQ(Index("cboList2"), -1);
  EXPECT_EQ(Index("cboList3"), -1);
}

TEST_F(EditorTest, ChangeFlagsFollowTheDifferenceFromTheBuiltPanel) {
  StartOn(3);
  Choose("cboList1", 0);
  Choose("cboList3", 0);
  EXPECT_EQ(Editor().changeFlags, kChangedList1 | kChangedList3);
  Choose("cboList1", 4);  // back to 0x330
  EXPECT_EQ(Editor().changeFlags, kChangedList3);
  Focus("chkStopStart");
  Key(keys::kSpace);
  Pump();
  EXPECT_EQ(Editor().changeFlags, kChangedList3 | kChangedCheck);
  Key(keys::kSpace);
  Pump();
  EXPECT_EQ(Editor().changeFlags, kChangedList3);
}

TEST_F(EditorTest, ReScanStoresThePanelAndRebuildsItUnchanged) {
  StartOn(50);
  ASSERT_TRUE(Visible("cmdReScan"));
  EXPECT_EQ(Appearances("Some Drives In Use"), 1);
  EXPECT_EQ(Items("cboList1").size(), 1u);
  Focus("cmdReScan");
  Key(keys::kReturn);
  Pump();
  EXPECT_EQ(Appearances("Some Drives In Use"), 2);
  EXPECT_EQ(Editor().changeFlags, 0);
  EXPECT_EQ(Index("cboList1"), 0);
}

TEST_F(EditorTest, WindowsNtPanelShowsTheDrivesAndADisabledStackerBox) {
  StartOn(50);
  EXPECT_TRUE(Seen("The Windows NT driver found that some of the tape drives"));
  EXPECT_TRUE(Seen("Re-Scan button in the Interface Options... dialog."));
  EXPECT_EQ(Items("cboList1"), std::vector<std::string>{"SONY     SDT-9000         <0,0,5,0>"});
  EXPECT_EQ(GetCaption(C("Label1")), "Drive &1:");
  EXPECT_EQ(GetProp(C("Label1"), Prop::kWidth), 9);
  EXPECT_EQ(GetProp(C("cboList1"), Prop::kWidth), 39);
  EXPECT_EQ(GetProp(C("cboList1"), Prop::kTop), 1);
  EXPECT_TRUE(Visible("chkStopStart"));
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kEnabled), 0);
  EXPECT_EQ(GetTag(C("cboList1")), "Select drive for all operations.");
}

TEST_F(EditorTest, WindowsNtDriveChoiceIsStored) {
  UseMachine("");
  std::vector<FixtureRes> lib = StandardLibrary(50);
  const uint8_t other[4] = {1, 2, 3, 4};
  Put(lib, "DCFG", 50, NtRecord("OTHER", "DRIVE", other));
  WriteLibrary(lib);
  Start();
  EXPECT_EQ(Index("cboList1"), -1);
  Choose("cboList1", 0);
  PressOk();
  const Bytes dcfg = SavedRes("DCFG", 50);
  ASSERT_EQ(dcfg.size(), 52u);
  const uint8_t sony[4] = {0, 0, 5, 0};
  Bytes expected = NtRecord("SONY    ", "SDT-9000        ", sony);
  EXPECT_EQ(dcfg, expected);
}

struct NoticeCase {
  const char* what;
  uint16_t cardId;
  std::string machine;
  std::string removeType;
  int16_t removeId;
  std::string caption;
  int height;
  std::string errorTitle;  // a box before the notice, or empty
};

TEST_F(EditorTest, DrivePanelsShowTheirNotices) {
  const std::vector<NoticeCase> cases = {
      {"ASPI without driver", 15, "", "DRVR", 15,
       "Your KVT.RLB file does not contain an APSI driver. Contact Trelane to obtain a new "
       "KVT.RLB file if you wish to use the ASPI SCSI interface.",
       4, "Error: CARDOPTS.F>getASPI:1"},
      {"ASPI without DCFG", 15, "", "DCFG", 15,
       "Your KVT.RLB file does not contain an APSI driver. Contact Trelane to obtain a new "
       "KVT.RLB file if you wish to use the ASPI SCSI interface.",
       4, "Error: CARDOPTS.F>getASPI:2"},
      {"NT without driver", 50, "", "DRVR", 50,
       " Your KVT.RLB file does not contain a Windows NT driver.  Contact Trelane to obtain new "
       "software if you wist to use this product while running Windows NT.",
       4, "Error: CARDOPTS.F>getNT:1"},
      {"ASPI without drives", 15, "[aspi]\n", "", 0,
       "Tessel can't find any drives attached to the ASPI interface. Make sure that your drives "
       "are on-line before running Tessel.",
       4, ""},
      {"NT not running", 50, "[nt]\n", "", 0,
       "Tessel is unable to install the Windows NT interface.  Make sure that Windows NT is "
       "running, and check your KVT installation manual for more NT trouble shooting tips.",
       5, ""},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (!c.machine.empty()) {
      ASSERT_EQ(MachineConfigure("[machine]\nclock = fast\n" + c.machine, "t.ini"), "");
    }
    std::vector<FixtureRes> lib = StandardLibrary(c.cardId);
    if (!c.removeType.empty()) Remove(lib, c.removeType, c.removeId);
    WriteLibrary(lib);
    Start();
    ASSERT_FALSE(Ended());
    EXPECT_EQ(GetCaption(C("Label1")), c.caption);
    EXPECT_EQ(GetProp(C("Label1"), Prop::kHeight), c.height);
    EXPECT_EQ(GetProp(C("Label1"), Prop::kWidth), 36);
    EXPECT_EQ(GetProp(C("Label1"), Prop::kAlignment), 0);
    EXPECT_TRUE(Visible("Label1"));
    EXPECT_FALSE(Visible("cboList1"));
    EXPECT_FALSE(Visible("chkStopStart"));
    if (!c.errorTitle.empty()) {
      EXPECT_TRUE(Seen(c.errorTitle));
    }
  }
}

TEST_F(EditorTest, WindowsNtDriverThatDoesNotLoadGivesTheNoticeWithoutABox) {
  std::vector<FixtureRes> lib = StandardLibrary(10);
  Put(lib, "DRVR", 50, Bytes(700, 0x90));  // no magic words: it cannot be loaded
  WriteLibrary(lib);
  Start();
  ChooseInterface(kIfNt);
  EXPECT_EQ(GetCaption(C("Label1")).rfind(" Your KVT.RLB file does not contain a Windows NT", 0),
            0u);
  EXPECT_FALSE(Seen("Error:"));
  EXPECT_FALSE(Seen("Some Drives In Use"));
}

TEST_F(EditorTest, AspiPanelSelectsTheRecordedDrivesAndHidesTheCopyList) {
  StartOn(15);
  EXPECT_EQ(Items("cboList1").size(), 2u);
  EXPECT_EQ(Items("cboList2"), Items("cboList1"));
  EXPECT_EQ(Index("cboList1"), 1);
  EXPECT_EQ(Index("cboList2"), 0);
  EXPECT_FALSE(Visible("cboList2"));
  EXPECT_FALSE(Visible("Label2"));
  EXPECT_EQ(GetProp(C("cboList1"), Prop::kWidth), 38);
  EXPECT_EQ(GetProp(C("cboList1"), Prop::kLeft), 2);
  EXPECT_EQ(GetTag(C("cboList1")), "Select primary drive for all operations.");
  EXPECT_EQ(GetTag(C("cboList2")), "Select destination drive for copy operations.");
}

TEST_F(EditorTest, AspiSameRecordedDrivesSelectOnlyThePrimaryList) {
  std::vector<FixtureRes> lib = StandardLibrary(15);
  Put(lib, "DCFG", 15,
      AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {}));
  WriteLibrary(lib);
  Start();
  EXPECT_EQ(Index("cboList1"), 1);
  EXPECT_EQ(Index("cboList2"), -1);
}

struct StackerCase {
  const char* what;
  std::vector<AspiStackerDef> table;
  int choose;  // list index picked after the start, or -1
  bool visible;
  bool enabled;
  int value;
  const char* tag;
};

TEST_F(EditorTest, AspiStackerCheckBoxFollowsTheStackerTable) {
  const std::vector<StackerCase> cases = {
      {"reports a stacker",
       {{"EXABYTE", "EXB-8505", 1, 0}},
       -1,
       true,
       false,
       1,
       "Checked if drive reports a stacker installed."},
      {"forced",
       {{"EXABYTE", "EXB-8505", 0, 1}},
       -1,
       true,
       true,
       1,
       "Force drive to report that a stacker is installed."},
      {"not forced",
       {{"EXABYTE", "EXB-8505", 0, 0}},
       -1,
       true,
       true,
       0,
       "Force drive to report that a stacker is installed."},
      {"not in the table", {{"OTHER", "DRIVE", 0, 1}}, -1, false, true, 0, ""},
      {"another drive picked", {{"EXABYTE", "EXB-8505", 0, 1}}, 0, false, true, 1, ""},
  };
  for (const StackerCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::vector<FixtureRes> lib = StandardLibrary(15);
    Put(lib, "DCFG", 15,
        AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"QUALSTAR", "TLS-4000", {0, 3, 0, 0}},
                   c.table));
    WriteLibrary(lib);
    Start();
    if (c.choose >= 0) Choose("cboList1", c.choose);
    EXPECT_EQ(Visible("chkStopStart"), c.visible);
    if (c.visible) {
      EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kEnabled) != 0, c.enabled);
      EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), c.value);
      EXPECT_EQ(GetTag(C("chkStopStart")), c.tag);
      EXPECT_EQ(GetCaption(C("chkStopStart")), "&Stacker Installed");
    }
  }
}

TEST_F(EditorTest, AspiForcedStackerToggleIsStoredInEveryMatchingEntry) {
  std::vector<FixtureRes> lib = StandardLibrary(15);
  Put(lib, "DCFG", 15,
      AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"QUALSTAR", "TLS-4000", {0, 3, 0, 0}},
                 {{"EXABYTE", "EXB-8505", 0, 0},
                  {"QUALSTAR", "TLS-4000", 0, 0},
                  {"EXABYTE", "EXB-8505", 0, 0}}));
  WriteLibrary(lib);
  Start();
  Focus("chkStopStart");
  Key(keys::kSpace);
  Pump();
  EXPECT_EQ(Editor().changeFlags, kChangedCheck);
  PressOk();
  const Bytes dcfg = SavedRes("DCFG", 15);
  ASSERT_EQ(dcfg.size(), 66u + 3 * 32);
  EXPECT_EQ(dcfg[66 + 26], 1);
  EXPECT_EQ(dcfg[98 + 26], 0);
  EXPECT_EQ(dcfg[130 + 26], 1);
  // Both drive parts are written as the editor writes them: blank-terminated fields.
  const std::string vendor(dcfg.begin(), dcfg.begin() + 9);
  EXPECT_EQ(vendor, "EXABYTE  ");
  const std::string product(dcfg.begin() + 9, dcfg.begin() + 26);
  EXPECT_EQ(product, "EXB-8505         ");
  EXPECT_EQ(dcfg[26], 0);
  EXPECT_EQ(dcfg[27], 4);
  EXPECT_EQ(dcfg[28], 0);
  EXPECT_EQ(dcfg[29], 7);
  EXPECT_EQ(std::string(dcfg.begin() + 32, dcfg.begin() + 41), "QUALSTAR ");
  EXPECT_EQ(dcfg[59], 3);
}

// A flag stored as 2 shows as a checked box. Changing another control of the panel stores the
// panel, and the flag keeps its byte; only the user's own toggle of the box writes 0 or 1.
TEST_F(EditorTest, AStoredFlagOfTwoStaysAsStoredUnlessTheBoxIsToggled) {
  struct Case {
    const char* name;
    uint16_t card;
    const char* type;
    int16_t id;
    Bytes record;
    size_t flag;         // the flag's offset in the saved record
    const char* change;  // a list of the panel to choose another item in; null: toggle the box
    int toggles;         // presses of Space on the box
    uint8_t saved;
  };
  const Bytes aspi =
      AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"QUALSTAR", "TLS-4000", {0, 3, 0, 0}},
                 {{"EXABYTE", "EXB-8505", 0, 2}, {"QUALSTAR", "TLS-4000", 0, 2}});
  const Bytes rb6 = Rb6Record(0x330, 2, 9, 2);
  const Bytes lmq = LmqRecord(256, 1, 2);
  const std::vector<Case> cases = {
      {"RB-6 start/stop, drive address changed", 3, "DCFG", 3, rb6, 2, "cboList2", 0, 2},
      {"RB-6 start/stop, IRQ changed", 3, "DCFG", 3, rb6, 2, "cboList3", 0, 2},
      {"RB-6 start/stop, toggled off", 3, "DCFG", 3, rb6, 2, nullptr, 1, 0},
      {"RB-6 start/stop, toggled off and on", 3, "DCFG", 3, rb6, 2, "cboList1", 2, 2},
      {"ASPI forced stacker, copy drive changed", 15, "DCFG", 15, aspi, 66 + 26, "cboList2", 0, 2},
      {"ASPI forced stacker, toggled off", 15, "DCFG", 15, aspi, 66 + 26, nullptr, 1, 0},
      {"LMQ stacker, toggled off", 20, "DCFG", 20, lmq, 32 + 26, nullptr, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::vector<FixtureRes> lib = StandardLibrary(c.card);
    Put(lib, c.type, c.id, c.record);
    WriteLibrary(lib);
    Start();
    ASSERT_EQ(GetProp(C("chkStopStart"), Prop::kValue), 1);
    for (int i = 0; i < c.toggles; ++i) {
      Focus("chkStopStart");
      Key(keys::kSpace);
      Pump();
    }
    if (c.change != nullptr) Choose(c.change, Index(c.change) == 0 ? 1 : 0);
    ASSERT_NE(Editor().changeFlags, 0);
    PressOk();
    const Bytes saved = SavedRes(c.type, c.id);
    ASSERT_GT(saved.size(), c.flag);
    EXPECT_EQ(saved[c.flag], c.saved);
    // Every other byte of the flag's neighbourhood is as stored.
    EXPECT_EQ(saved[c.flag + 1], c.record[c.flag + 1]);
  }
}

TEST_F(EditorTest, AspiDestinationNotFoundKeepsItsRecordedValue) {
  std::vector<FixtureRes> lib = StandardLibrary(15);
  const Bytes record =
      AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"GONE", "DRIVE", {0, 6, 0, 0}}, {});
  Put(lib, "DCFG", 15, record);
  WriteLibrary(lib);
  Start();
  EXPECT_EQ(Index("cboList2"), -1);
  Choose("cboList1", 0);
  PressOk();
  const Bytes dcfg = SavedRes("DCFG", 15);
  EXPECT_EQ(Bytes(dcfg.begin() + 32, dcfg.begin() + 64),
            Bytes(record.begin() + 32, record.begin() + 64));
  EXPECT_EQ(std::string(dcfg.begin(), dcfg.begin() + 9), "QUALSTAR ");
}

TEST_F(EditorTest, LmqWithoutK260KeepsTheCheckBoxValue) {
  std::vector<FixtureRes> lib = StandardLibrary(3);
  Put(lib, "DCFG", 3, Rb6Record(0x330, 1, 9, 2));
  Put(lib, "DCFG", 20, LmqRecord(256, 5, 0));
  WriteLibrary(lib);
  Start();
  ASSERT_EQ(GetProp(C("chkStopStart"), Prop::kValue), 1);
  ChooseInterface(kIfLmq);
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), 1);
  EXPECT_EQ(GetCaption(C("chkStopStart")), "&Stacker Installed");
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kTop), 0);
}

TEST_F(EditorTest, TheCheckBoxIsUsableAgainAfterTheWindowsNtPanel) {
  StartOn(50);
  ASSERT_EQ(GetProp(C("chkStopStart"), Prop::kEnabled), 0);
  ChooseInterface(kIfRb6);
  EXPECT_NE(GetProp(C("chkStopStart"), Prop::kEnabled), 0);
}

struct PortCase {
  const char* what;
  const char* machine;
  uint16_t recorded;
  std::vector<std::string> items;
  int32_t selected;
};

TEST_F(EditorTest, ParallelPortPanelListsTheAnsweringPorts) {
  const std::vector<PortCase> cases = {
      {"two ports",
       "lpt1 = 0x378\nlpt2 = 0x278\n",
       0x278,
       {"Port 1 <0378h>        888", "Port 2 <0278h>        632"},
       1},
      {"none", "lpt1 = 0\nlpt2 = 0\n", 0x278, {"<None>"}, 0},
      {"no match", "lpt1 = 0x378\nlpt2 = 0\n", 0x3BC, {"Port 1 <0378h>        888"}, -1},
      {"LPT2 and LPT4",
       "lpt1 = 0\nlpt2 = 0x278\nlpt4 = 0x3BC\n",
       0x3BC,
       {"Port 1 <0278h>        632", "Port 2 <03BCh>        956"},
       1},
      {"a dead port",
       "lpt1 = 0x378\nlpt2 = 0x278\ndead_ports = 0x378\n",
       0x278,
       {"Port 1 <0278h>        632"},
       0},
      {"Windows: no test",
       "windows = yes\nlpt1 = 0x378\nlpt2 = 0x278\ndead_ports = 0x378\n",
       0x278,
       {"Port 1 <0378h>        888", "Port 2 <0278h>        632"},
       1},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_EQ(MachineConfigure(std::string("[machine]\nclock = fast\n") + c.machine, "t.ini"), "");
    std::vector<FixtureRes> lib = StandardLibrary(5);
    Put(lib, "CCIO", 5, CcioRecord(c.recorded));
    WriteLibrary(lib);
    Start();
    EXPECT_EQ(Items("cboList1"), c.items);
    EXPECT_EQ(Index("cboList1"), c.selected);
    EXPECT_EQ(GetTag(C("cboList1")), "Select printer port that KVT drive is connected to.");
  }
}

TEST_F(EditorTest, AParallelPortListWithoutSelectionStoresNothing) {
  std::vector<FixtureRes> lib = StandardLibrary(5);
  Put(lib, "CCIO", 5, CcioRecord(0x3BC));
  WriteLibrary(lib);
  Start();
  ASSERT_EQ(Index("cboList1"), -1);
  setPPort();
  PressOk();
  EXPECT_EQ(FileBytes(), Original());
}

struct HelpCase {
  uint16_t interface;
  const char* control;
  const char* text;
};

TEST_F(EditorTest, ControlsShowTheirHelpTextsOnTheHelpLine) {
  const std::vector<HelpCase> cases = {
      {kIfRb6, "cboList1", "Select address of RB-6 controller card."},
      {kIfRb6, "cboList2", "Select drive address."},
      {kIfRb6, "cboList3", "Select Interrupt Request Level of RB-6 card."},
      {kIfRb6, "chkStopStart", "Check this box if drive is a Stop/Start drive."},
      {kIfRbx, "cboList1", "Select address of RBX controller card."},
      {kIfRbx, "cboList2", "Select type of drive that is connected to RBX."},
      {kIfLmq, "chkStopStart", "Force drive to report that a stacker is installed."},
      {kIfRbx, "cmdOk", "Save changes to KVT.RLB and exit."},
      {kIfRbx, "cmdCancel", "Discard any changes and exit."},
  };
  StartOn(10);
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.control);
    if (Index("cboActiveDriver") != ListIndexOf(c.interface)) ChooseInterface(c.interface);
    Focus(c.control);
    EXPECT_EQ(GetHelpText(), c.text);
  }
}

}  // namespace

namespace {

struct TabCase {
  uint16_t cardId;
  std::vector<std::string> order;  // from the interface list on
};

TEST_F(EditorTest, TabVisitsTheShownControlsInTabOrder) {
  const std::vector<TabCase> cases = {
      {10, {"cboActiveDriver", "cboList1", "cboList2", "cmdOk", "cmdCancel", "cboActiveDriver"}},
      {3,
       {"cboActiveDriver", "cboList1", "cboList2", "cboList3", "chkStopStart", "cmdOk", "cmdCancel",
        "cboActiveDriver"}},
      {50, {"cboActiveDriver", "cboList1", "cmdOk", "cmdCancel", "cmdReScan", "cboActiveDriver"}},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.cardId);
    TearDown();
    SetUp();
    StartOn(c.cardId);
    Focus("cboActiveDriver");
    std::vector<std::string> order = {Name(FocusedControl())};
    for (size_t i = 1; i < c.order.size(); ++i) {
      Key(keys::kTab);
      Pump();
      order.push_back(Name(FocusedControl()));
    }
    EXPECT_EQ(order, c.order);
  }
}

}  // namespace

namespace {

TEST_F(EditorTest, RbxPanelOffersItsAddressesAndDriveTypesAndTheModeNotice) {
  StartOn(10);
  EXPECT_EQ(GetCaption(C("Label1")), "I/O &Address:");
  EXPECT_EQ(Items("cboList1"),
            (std::vector<std::string>{
                "0x100                256", "0x110                272", "0x220                544",
                "0x250                592", "0x260                608", "0x280                640",
                "0x290                656", "0x2A0                672", "0x300                768",
                "0x310                784", "0x320                800", "0x330                816",
                "0x340                832", "0x350                848", "0x360                864",
                "0x3E0                992"}));
  EXPECT_EQ(GetCaption(C("Label2")), "&Drive Type:");
  EXPECT_EQ(Items("cboList2"),
            (std::vector<std::string>{
                "Anritsu 2620         7", "Cipher F880          1", "Cipher M990          2",
                "Cipher M995          15", "HP 88780B            12", "Kennedy 9600         8",
                "Kennedy 9610         9", "M4 9905              5", "M4 9914/QB 64xx      6",
                "QB32xx/QB36xx        14", "Pertec FS2000        10", "Qualstar 1052        3",
                "Qualstar 1260        4", "Qualstar 34xx        13", "PE Streamer          0",
                "Start/Stop           11"}));
  EXPECT_EQ(GetCaption(C("Label4")), "Your RBX must be in configuration mode!");
  EXPECT_EQ(GetProp(C("Label4"), Prop::kTop), 3);
  EXPECT_EQ(GetProp(C("Label4"), Prop::kAlignment), 0);
  EXPECT_EQ(GetProp(C("Label4"), Prop::kHeight), 2);
  EXPECT_EQ(GetProp(C("Label4"), Prop::kWidth), 34);
}

}  // namespace

namespace {

TEST(AspiItem, TheFieldsAreReadFromTheirCharactersOrAfterAWiderAddress) {
  struct Case {
    std::string item;
    uint8_t address[3];
    uint8_t fourth;
    std::string vendor, product;
  };
  const Case cases[] = {
      {"EXABYTE EXB-8505           <0,4,0> 007EXABYTE EXB-8505        ",
       {0, 4, 0},
       7,
       "EXABYTE ",
       "EXB-8505        "},
      {"WIDE ADDRESSES             <10,123,7> 045WIDE    ADDRESSES       ",
       {10, 123, 7},
       45,
       "WIDE    ",
       "ADDRESSES       "},
      {"A>B                        <1,2,3> 255V>      P>              ",
       {1, 2, 3},
       255,
       "V>      ",
       "P>              "},
      {"SHORT", {0, 0, 0}, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const AspiItemFields f = ReadAspiItem(c.item);
    EXPECT_EQ(Bytes(f.address, f.address + 3), Bytes(c.address, c.address + 3));
    EXPECT_EQ(f.fourth, c.fourth);
    EXPECT_EQ(f.vendor, c.vendor);
    EXPECT_EQ(f.product, c.product);
  }
}

// A drive address number of two or three digits moves the fields after it along; the drive is
// still stored as the scan found it, so that the next start selects it again.
TEST_F(EditorTest, AspiDriveWithWideAddressNumbersIsStoredAsFound) {
  const std::string machine =
      "[machine]\nclock = fast\n[aspi]\n"
      "drive = QUALSTAR | TLS-4000 | 0 3 0 0\n"
      "drive = WIDE | ADDRESSES | 10 123 7 45\n";
  ASSERT_EQ(MachineConfigure(machine, "t.ini"), "");
  std::vector<FixtureRes> lib = StandardLibrary(15);
  Put(lib, "DCFG", 15,
      AspiRecord({"QUALSTAR", "TLS-4000", {0, 3, 0, 0}}, {"QUALSTAR", "TLS-4000", {0, 3, 0, 0}},
                 {{"WIDE", "ADDRESSES", 0, 1}}));
  WriteLibrary(lib);
  Start();
  ASSERT_EQ(Items("cboList1").size(), 2u);
  EXPECT_EQ(ListText(C("cboList1"), 1),
            "WIDE ADDRESSES             <10,123,7> 045WIDE    ADDRESSES       ");
  Choose("cboList1", 1);
  // The stacker table names the drive: its forced-stacker box is offered.
  EXPECT_TRUE(Visible("chkStopStart"));
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), 1);
  Focus("chkStopStart");
  Key(keys::kSpace);
  Pump();
  PressOk();
  const Bytes dcfg = SavedRes("DCFG", 15);
  ASSERT_EQ(dcfg.size(), 66u + 32);
  EXPECT_EQ(std::string(dcfg.begin(), dcfg.begin() + 9), "WIDE     ");
  EXPECT_EQ(std::string(dcfg.begin() + 9, dcfg.begin() + 26), "ADDRESSES        ");
  EXPECT_EQ(Bytes(dcfg.begin() + 26, dcfg.begin() + 30), (Bytes{10, 123, 7, 45}));
  EXPECT_EQ(dcfg[66 + 26], 0);  // the box was cleared

  TearDown();
  SetUp();
  ASSERT_EQ(MachineConfigure(machine, "t.ini"), "");
  Put(lib, "DCFG", 15, dcfg);
  WriteLibrary(lib);
  Start();
  EXPECT_EQ(Index("cboList1"), 1);
}

}  // namespace
