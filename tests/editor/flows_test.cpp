// The ways through the dialog: Ok and Cancel, storing each panel, recording the interface and
// writing the RBX card, checked in the file the editor leaves and in the machine's trace.
#include <sys/stat.h>

#include "editor/cardopts_ui.h"
#include "editor/editor_fixture.h"
#include "platform/machine/machine.h"
#include "platform/support_faults.h"

namespace {

uint16_t Word(const Bytes& b, size_t at) {
  return Le16(b, at);
}

// The range is taken unchecked, so at + n must not exceed the size of b; that is why several tests
// assert a record's size before slicing it.
Bytes Slice(const Bytes& b, size_t at, size_t n) {
  return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

// Ok ends the program, so each driver needs a Restart. Comparing bytes rather than resources also
// catches a save that would merely rewrite the same contents in another layout.
TEST_F(EditorTest, OkAtOnceLeavesTheFileByteIdentical) {
  for (uint16_t id : {15, 5, 20, 3, 10, 50}) {
    SCOPED_TRACE(id);
    Restart();
    StartOn(id);
    ASSERT_FALSE(Ended());
    PressOk();
    EXPECT_TRUE(Ended());
    EXPECT_EQ(FileBytes(), Original());
    EXPECT_EQ(Editor().exitStatus, kExitOk);
  }
}

// Leaving a changed panel already stores its record in the open library, so Cancel has to drop
// stored records as well as the change still on screen.
TEST_F(EditorTest, CancelAfterChangingSeveralPanelsLeavesTheFileByteIdentical) {
  StartOn(10);
  Choose("cboList1", 0);
  ChooseInterface(kIfRb6);
  ASSERT_TRUE(Visible("chkStopStart"));
  Focus("chkStopStart");
  Key(keys::kSpace);
  Pump();
  ChooseInterface(kIfParallel);
  Choose("cboList1", 0);
  ChooseInterface(kIfLmq);
  Focus("chkStopStart");
  Key(keys::kSpace);
  Pump();
  ChooseInterface(kIfAspi);
  PressCancel();
  EXPECT_TRUE(Ended());
  EXPECT_EQ(FileBytes(), Original());
  // A complete card transfer makes 40 outs, the number the tests that answer yes check for, so a
  // smaller count means that none was completed.
  EXPECT_TRUE(TraceOuts().size() < 40u);  // no card transfer
}

TEST_F(EditorTest, RbxAddressByKeysThenOkWithYesStoresItAndWritesTheCard) {
  StartOn(10);
  Focus("cboList1");
  // Neighbouring items are 0x10 apart, so four steps up cover the 0x40 between the two addresses.
  for (int i = 0; i < 4; ++i) Key(keys::kUp);  // 0x340 -> 0x300
  Pump();
  EXPECT_EQ(Selected("cboList1"), "0x300                768");
  EXPECT_EQ(Editor().changeFlags, kChangedList1);
  MachineRecordTrace(true);
  PressOk("y");
  ASSERT_TRUE(Ended());
  EXPECT_TRUE(Seen("You have made changes to the RBX card settings."));
  const Bytes dcfg = SavedRes("DCFG", 10);
  ASSERT_EQ(dcfg.size(), 50u);
  EXPECT_EQ(Word(dcfg, 0), 768);
  EXPECT_EQ(Word(dcfg, 8), 4);
  // Only the address was changed, yet storing the panel also copies the entry of drive type 4,
  // bytes 128 to 159 of the table, into bytes 10 to 41. The fixture's record holds 0xEE filler
  // there, so an entry that was not copied would show.
  EXPECT_EQ(Slice(dcfg, 10, 32), Slice(DriveTableRecord(), 4 * 32, 32));
  // The bytes between address and drive type, and the eight after the entry, are not the panel's
  // and must keep their old values; the 0x340 record serves as the reference for them.
  EXPECT_EQ(Slice(dcfg, 2, 6), Slice(RbxRecord(0x340, 4), 2, 6));
  EXPECT_EQ(Slice(dcfg, 42, 8), Slice(RbxRecord(0x340, 4), 42, 8));
  const std::vector<std::string> outs = TraceOuts();
  ASSERT_EQ(outs.size(), 40u);
  for (const std::string& line : outs) EXPECT_EQ(line.rfind("out 0x378 ", 0), 0u) << line;
  // The block: 768 / 8, word 24 of drive type 4 (1004), bytes 26-31 of its entry, the type.
  std::string config;
  for (const std::string& line : Trace()) {
    if (line.rfind("rbx-config ", 0) == 0) config = line;
  }
  // Words are stored low byte first: 768 / 8 is 96, or 60 00, and 1004 is 0x3EC, or ec 03. Entry
  // bytes 26-31 follow as 3a to 3f, and the drive type stands at offset 16 of the 32 bytes.
  EXPECT_EQ(config,
            "rbx-config 60 00 ec 03 3a 3b 3c 3d 3e 3f 00 00 00 00 00 00 04 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00");
}

TEST_F(EditorTest, TheCardTransferShowsWritingAndDotsAndPutsTheHelpLineBack) {
  StartOn(10);
  SetHelpText("before");
  ASSERT_TRUE(UnitFor(kIfRbx)->writeCard());
  EXPECT_TRUE(Seen("Writing" + std::string(20, '.'))) << frames_.back();
  // A row of 21 dots would also contain the 20 looked for above, so this check is what makes the
  // number exact.
  EXPECT_FALSE(Seen("Writing" + std::string(21, '.')));
  EXPECT_EQ(GetHelpText(), "before");
}

// The default depends on whether the panel was changed: Enter means no for an unchanged
// configuration, giving no outs, and yes for a changed one, giving the 40 outs of a transfer.
TEST_F(EditorTest, TheQuestionsPreselectTheirDefaults) {
  struct Case {
    bool changed;
    const char* text;
    size_t outs;
  };
  for (Case c : {Case{false, "Do you want to write the current RBX configuration to your", 0},
                 Case{true, "must save them to your controller. If your RBX", 40}}) {
    SCOPED_TRACE(c.changed);
    Restart();
    StartOn(10);
    if (c.changed) Choose("cboList1", 0);
    MachineRecordTrace(true);
    PressOk("\r");  // Enter presses the default button
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(Seen(c.text));
    EXPECT_TRUE(Seen("Save Changes To Card?"));
    EXPECT_EQ(TraceOuts().size(), c.outs);
  }
}

TEST_F(EditorTest, AnsweringNoWritesNothingToTheCardButOkStillSaves) {
  StartOn(10);
  Choose("cboList1", 0);
  MachineRecordTrace(true);
  PressOk("n");
  ASSERT_TRUE(Ended());
  EXPECT_TRUE(TraceOuts().empty());
  // The first address in the list is 0x100, or 256; refusing the card write does not take the
  // stored record back.
  EXPECT_EQ(Word(SavedRes("DCFG", 10), 0), 256);
}

TEST_F(EditorTest, QM3IsRecordedAsTheRb6Driver) {
  StartOn(10);
  ChooseInterface(kIfQm3);
  EXPECT_TRUE(Visible("Label1"));
  EXPECT_EQ(GetCaption(C("Label1")), "You must use the Reference Disk to configure an QM/3.");
  EXPECT_EQ(GetProp(C("Label1"), Prop::kTop), 0);
  EXPECT_EQ(GetProp(C("Label1"), Prop::kAlignment), 0);
  EXPECT_EQ(GetProp(C("Label1"), Prop::kWidth), 36);
  EXPECT_EQ(GetProp(C("Label1"), Prop::kHeight), 2);
  PressOk();
  const Bytes card = SavedRes("CARD", 1);
  ASSERT_EQ(card.size(), 28u);
  EXPECT_EQ(Word(card, 0), 3);
  EXPECT_EQ(Word(card, 2), DriverSizeOf(3));
  // Only the driver number and its size, the first two words, may change. The slice starts behind
  // them, so the size of 0 passed for the reference record plays no part.
  EXPECT_EQ(Slice(card, 4, 24), Slice(CardRecord(10, 0), 4, 24));
}

// The interface chosen last is the one recorded, also when its driver is still the loaded one
// (only LMQ, ASPI and Windows NT load theirs; the card interfaces do not).
TEST_F(EditorTest, TheInterfaceChosenLastIsRecorded) {
  struct Case {
    int16_t start;
    std::vector<uint16_t> choices;
    uint16_t recorded;
  };
  // In the first case LMQ loads driver 20, RBX leaves it loaded, and the second LMQ finds it there
  // already; it must still replace RBX as the choice to record. The other two return to the
  // interface they started on.
  const Case cases[] = {
      {10, {kIfLmq, kIfRbx, kIfLmq}, 20},
      {3, {kIfRbx, kIfRb6}, 3},
      {20, {kIfRbx, kIfLmq}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    StartOn(c.start);
    for (uint16_t id : c.choices) ChooseInterface(id);
    PressOk();
    ASSERT_TRUE(Ended());
    const Bytes card = SavedRes("CARD", 1);
    EXPECT_EQ(Word(card, 0), c.recorded);
    EXPECT_EQ(Word(card, 2), DriverSizeOf(c.recorded));
    Restart();
  }
}

TEST_F(EditorTest, AnOldParallelPortRecordIsConvertedOnceAndSavedOnlyByOk) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    Restart();
    std::vector<FixtureRes> lib = StandardLibrary(5);
    // The old form is 28 bytes long. Conversion keeps the first seven and adds a zero, giving the
    // 8-byte record, and Ok saves that although the user changed nothing.
    const Bytes old = CcioRecord(0x278, 28);
    Put(lib, "CCIO", 5, old);
    WriteLibrary(lib);
    Start();
    EXPECT_EQ(Selected("cboList1"), "Port 2 <0278h>        632");
    if (ok) {
      PressOk();
      Bytes expected = Slice(old, 0, 7);
      expected.push_back(0);
      EXPECT_EQ(SavedRes("CCIO", 5), expected);
    } else {
      PressCancel();
      EXPECT_EQ(FileBytes(), Original());
    }
  }
}

TEST_F(EditorTest, ParallelPortChoiceIsStored) {
  StartOn(5);
  Choose("cboList1", 0);
  EXPECT_EQ(Selected("cboList1"), "Port 1 <0378h>        888");
  PressOk();
  const Bytes ccio = SavedRes("CCIO", 5);
  ASSERT_EQ(ccio.size(), 8u);
  EXPECT_EQ(Word(ccio, 0), 0x378);
  EXPECT_EQ(Slice(ccio, 2, 6), Slice(CcioRecord(0x278), 2, 6));
}

// The check box alone is flagged as changed, but the record is stored whole, so address 0x330,
// interrupt 9 and drive address 2 must come back unchanged from what the lists show.
TEST_F(EditorTest, OnlyTheCheckBoxChangedOnTheRb6PanelWritesAllFourFields) {
  std::vector<FixtureRes> lib = StandardLibrary(3);
  Put(lib, "DCFG", 3, Rb6Record(0x330, 0, 9, 2));
  WriteLibrary(lib);
  Start();
  Focus("chkStopStart");
  Key(keys::kSpace);
  Pump();
  EXPECT_EQ(Editor().changeFlags, kChangedCheck);
  PressOk();
  const Bytes dcfg = SavedRes("DCFG", 3);
  EXPECT_EQ(dcfg, Rb6Record(0x330, 1, 9, 2));
}

TEST_F(EditorTest, Rb6ListsAreStoredFromTheirItems) {
  StartOn(3);
  Choose("cboList1", 0);   // Automatic
  Choose("cboList2", 7);   // drive address 7
  Choose("cboList3", 11);  // IRQ 15
  PressOk();
  // Automatic is stored as address 0, and item 11 of the third list as its interrupt, 15, not as
  // its index. The 1 is the check box, left as the fixture set it.
  EXPECT_EQ(SavedRes("DCFG", 3), Rb6Record(0, 1, 15, 7));
}

TEST_F(EditorTest, LmqStackerIsStoredWithTheWholeRecord) {
  std::vector<FixtureRes> lib = StandardLibrary(20);
  Put(lib, "DCFG", 20, LmqRecord(300, 1, 0));
  WriteLibrary(lib);
  Start();
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), 0);
  Focus("chkStopStart");
  Key(keys::kSpace);
  Pump();
  PressOk();
  Bytes expected = LmqRecord(300, 1, 1);
  EXPECT_EQ(SavedRes("DCFG", 20), expected);
}

// The list position is not the drive type: item 0 stands for type 7, whose entry starts at byte
// 224 of the table. The card question waits for Ok, even though another panel is showing by then.
TEST_F(EditorTest, LeavingAChangedRbxPanelStoresItAndOkOffersTheCardWrite) {
  StartOn(10);
  Choose("cboList2", 0);  // Anritsu 2620, type 7
  ChooseInterface(kIfRb6);
  // Stored and left for Ok: nothing is asked yet.
  EXPECT_FALSE(Seen("You have made changes to the RBX card settings."));
  MachineRecordTrace(true);
  PressOk("y");
  ASSERT_TRUE(Ended());
  EXPECT_TRUE(Seen("You have made changes to the RBX card settings."));
  EXPECT_EQ(TraceOuts().size(), 40u);
  const Bytes dcfg = SavedRes("DCFG", 10);
  EXPECT_EQ(Word(dcfg, 8), 7);
  EXPECT_EQ(Slice(dcfg, 10, 32), Slice(DriveTableRecord(), 7 * 32, 32));
}

// Here the RB-6 panel has a change of its own when Ok is pressed, and then the pending card write
// is not offered; the RB-6 drive address, word 6 of its record, is still saved.
TEST_F(EditorTest, OkWithAChangedPanelWhileTheCardIsPendingAsksNothing) {
  StartOn(10);
  Choose("cboList1", 0);
  ChooseInterface(kIfRb6);
  Choose("cboList2", 5);
  PressOk("y");
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(Seen("Save Changes To Card?"));
  EXPECT_EQ(Word(SavedRes("DCFG", 3), 6), 5);
}

TEST_F(EditorTest, ADriveTypeBeyondTheTableKeepsTheEntryAndStoresTheNumber) {
  std::vector<FixtureRes> lib = StandardLibrary(10);
  // With 8 entries the table ends at byte 256, while type 14 would start at 448. The number is
  // stored all the same, and the record's old entry, the 0xEE filler, stays.
  Put(lib, "DTBL", 1, DriveTableRecord(8));
  WriteLibrary(lib);
  Start();
  Choose("cboList2", 9);  // QB32xx/QB36xx, type 14
  PressOk("n");
  const Bytes dcfg = SavedRes("DCFG", 10);
  EXPECT_EQ(Word(dcfg, 8), 14);
  EXPECT_EQ(Slice(dcfg, 10, 32), Bytes(32, 0xEE));
}

TEST_F(EditorTest, SavingFailsAtOkReportsAndLeavesTheFile) {
  StartOn(10);
  // The save needs a change to write: an Ok without one leaves the file alone and would never
  // reach the rename.
  ChooseInterface(kIfQm3);
  ResetFileFaults();
  // The reset before this restarts the call counts, so call 1 is the first rename from Ok on;
  // being persistent, the fault also defeats a second attempt.
  FileFaultsPlan({FileCall::Rename, 1, FaultMode::Fail, true});
  PressOk();
  ResetFileFaults();
  ASSERT_TRUE(Ended());
  EXPECT_TRUE(Seen("Error: CARDOPTS.F>cmdOk_Click"));
  EXPECT_EQ(FileBytes(), Original());
  EXPECT_EQ(Editor().exitStatus, kExitFailed);
}

}  // namespace

namespace {

// Gives 0 when the file cannot be examined. The path is relative, so the working directory must be
// the one that holds the library.
ino_t Inode(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 ? st.st_ino : 0;
}

TEST_F(EditorTest, ARecordedDriverThatDoesNotLoadIsRecordedAnewAndOkSaves) {
  for (bool loads : {true, false}) {
    SCOPED_TRACE(loads);
    Restart();
    std::vector<FixtureRes> lib = StandardLibrary(10);
    // The driver keeps its recorded length, so it is its contents alone that stop it from loading.
    if (!loads) Put(lib, "DRVR", 10, Bytes(DriverSizeOf(10), 0x90));  // no magic words
    WriteLibrary(lib);
    const ino_t before = Inode("KVT.RLB");
    Start();
    PressOk();
    ASSERT_TRUE(Ended());
    // The driver number and size come out the same in both cases, so the changed inode is what
    // shows that a save took place.
    EXPECT_EQ(Inode("KVT.RLB") != before, !loads);  // a save replaces the file
    EXPECT_EQ(Word(SavedRes("CARD", 1), 0), 10);
    EXPECT_EQ(Word(SavedRes("CARD", 1), 2), DriverSizeOf(10));
  }
}

}  // namespace
