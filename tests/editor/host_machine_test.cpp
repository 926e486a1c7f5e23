// The editor on the host machine: the panels list the drives and printer ports of a made-up
// running system.
#include "editor/editor_fixture.h"

#include "platform/machine/machine.h"
#include "support/hosttree.h"

namespace {

class HostEditorTest : public EditorTest {
 protected:
  // Two tape drives (the EXABYTE with a changer beside it unless told otherwise) and two
  // parallel ports.
  void BuildHost(bool changer = true) {
    tree_.AddScsiDevice("0:0:0:0", 0, "ATA", "SAMSUNG SSD 870");
    tree_.AddScsiDevice("0:0:3:0", 1, "QUALSTAR", "TLS-4000");
    tree_.AddScsiDevice("0:0:4:0", 1, "EXABYTE", "EXB-8505");
    if (changer) tree_.AddScsiDevice("0:0:4:1", 8, "EXABYTE", "EXB-210");
    tree_.AddTape(0, "0:0:3:0");
    tree_.AddTape(1, "0:0:4:0");
    tree_.AddParport(0, "888\t1912\n");
    tree_.AddParport(1, "632\t1656\n");
  }
  void UseHost() {
    ASSERT_EQ(MachineConfigure("[machine]\nclock = fast\n[host]\n", "host.ini"), "");
    MachineRecordTrace(true);
  }
  HostTree tree_;
  HostRootScope root_{tree_.root()};
};

TEST_F(HostEditorTest, AspiPanelListsTheHostsTapeDrivesAndTheirStacker) {
  struct Case {
    const char* what;
    bool changer;
    int value;
  };
  const Case cases[] = {{"a changer beside the drive", true, 1}, {"no changer", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    tree_.Remove("sys");
    BuildHost(c.changer);
    UseHost();
    StartOn(15);
    const std::vector<std::string> items = Items("cboList1");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].substr(0, 38), "QUALSTAR TLS-4000          <0,3,0> 000");
    EXPECT_EQ(items[1].substr(0, 38), "EXABYTE EXB-8505           <0,4,0> 000");
    // The library records the EXABYTE as the primary drive, and its stacker table says the
    // drive reports its stacker itself.
    EXPECT_EQ(Index("cboList1"), 1);
    ASSERT_TRUE(Visible("chkStopStart"));
    EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kEnabled), 0);
    EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), c.value);
  }
}

TEST_F(HostEditorTest, ParallelPortPanelListsTheHostsPorts) {
  BuildHost();
  UseHost();
  StartOn(5);
  EXPECT_EQ(Items("cboList1"),
            (std::vector<std::string>{"Port 1 <0378h>        888", "Port 2 <0278h>        632"}));
  EXPECT_EQ(Index("cboList1"), 1);
  // The echo test went to the simulated ports only.
  EXPECT_EQ(TraceOuts(), (std::vector<std::string>{"out 0x378 0x55", "out 0x378 0xaa",
                                                   "out 0x278 0x55", "out 0x278 0xaa"}));
}

TEST_F(HostEditorTest, WindowsNtPanelSeesADriveHeldAndReScanSeesItFreed) {
  BuildHost();
  tree_.AddOpenFile(4242, 3, "/dev/nst0");
  UseHost();
  StartOn(50);
  EXPECT_EQ(Appearances("Some Drives In Use"), 1);
  EXPECT_EQ(Items("cboList1"), std::vector<std::string>{"EXABYTE  EXB-8505         <0,0,4,0>"});
  tree_.Remove("proc/4242");
  Focus("cmdReScan");
  Key(keys::kReturn);
  Pump();
  EXPECT_EQ(Appearances("Some Drives In Use"), 1);
  EXPECT_EQ(Items("cboList1"), (std::vector<std::string>{"QUALSTAR TLS-4000         <0,0,3,0>",
                                                         "EXABYTE  EXB-8505         <0,0,4,0>"}));
}

TEST_F(HostEditorTest, AHostWithNothingToTellIsAnEmptyPc) {
  UseHost();
  StartOn(15);
  EXPECT_EQ(
      GetCaption(C("Label1")),
      "Tessel can't find any drives attached to the ASPI interface. Make sure that your drives "
      "are on-line before running Tessel.");
  ChooseInterface(kIfParallel);
  EXPECT_EQ(Items("cboList1"), std::vector<std::string>{"<None>"});
}

}  // namespace
