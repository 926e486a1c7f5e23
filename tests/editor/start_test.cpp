// Starting the dialog: the interface recorded in CARD 1 is selected and its panel shows the
// recorded values; libraries the editor cannot use end it with their report.
#include <algorithm>

#include "editor/editor_fixture.h"
#include "platform/machine/machine.h"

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
      {15, "", kIndexAspi, {"Label1", "cboList1"}, kExabyteItem, kQualstarItem, "", 1},
      {5, "", kIndexParallel, {"Label1", "cboList1"}, "Port 2 <0278h>        632", "", "", -1},
      {20, "", kIndexLmq, {}, "", "", "", 1},
      {3,
       "",
       kIndexRb6,
       {"Label1", "cboList1", "Label2", "cboList2", "Label4", "cboList3"},
       "0x330",
       " 2",
       "IRQ 9",
       1},
      {3, "micro_channel = yes\n", kIndexQm3, {"Label1"}, "", "", "", -1},
      {10,
       "",
       kIndexRbx,
       {"Label1", "cboList1", "Label2", "cboList2", "Label4"},
       "0x340                832",
       "Qualstar 1260        4",
       "",
       -1},
      {50, "", kIndexNt, {"Label1", "cboList1", "cmdReScan"}, kSonyItem, "", "", 0},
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
