// What keys and the mouse tell the simulated PC: the Shift bits of the BIOS keyboard flags
// and the mouse driver's pointer; GotFocus hears whether Shift is held.
#include "forms/kit.h"
#include "forms_fixture.h"
#include "platform/machine/machine.h"
#include "platform/machine/services.h"

TEST_F(FormsTest, ShiftHeldReachesTheKeyboardFlagsAndGotFocus) {
  OpenDialog();
  Check(SetFocus(C("cboList1")));
  Log().gotFocusShift.clear();
  struct Step {
    int16_t key;
    int16_t shift;
    const char* focus;
    bool held;
  };
  const Step steps[] = {
      {keys::kTab, keys::kShiftMask, "cboActiveDriver", true},
      {keys::kTab, 0, "cboList1", false},
      {keys::kTab, keys::kShiftMask, "cboActiveDriver", true},
      {keys::kDown, 0, "cboActiveDriver", false},
  };
  for (const Step& s : steps) {
    Key(s.key, s.shift);
    Pump();
    EXPECT_EQ(FocusName(), s.focus);
    EXPECT_EQ(MachineShiftHeld(), s.held) << s.focus;
  }
  EXPECT_EQ(Log().gotFocusShift, (std::vector<int16_t>{keys::kShiftMask, 0, keys::kShiftMask}));
  // A program's own SetFocus tells the state as it stands.
  MachineSetShiftKeys(false, true);
  Check(SetFocus(C("cmdOk")));
  EXPECT_EQ(Log().gotFocusShift.back(), keys::kShiftMask);
}

TEST_F(FormsTest, ClicksPlaceTheMousePointerAndCarryTheirShiftState) {
  OpenDialog();
  screen_.PushMouse(13, 21, keys::kShiftMask);  // the check box, 0-based row and column
  Pump();
  int16_t column = 0, row = 0;
  ASSERT_TRUE(MachineMousePosition(&column, &row));
  EXPECT_EQ(column, 22);
  EXPECT_EQ(row, 14);
  EXPECT_TRUE(MachineShiftHeld());
  EXPECT_EQ(FocusName(), "chkStopStart");
  EXPECT_EQ(Log().gotFocusShift, (std::vector<int16_t>{keys::kShiftMask}));
  screen_.PushMouse(0, 0);
  Pump();
  ASSERT_TRUE(MachineMousePosition(&column, &row));
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);
  EXPECT_FALSE(MachineShiftHeld());
}

TEST_F(FormsTest, AColourlessTerminalAndAMonoMachineFileGiveOneAnswer) {
  struct Case {
    bool screenMono;
    bool machineMono;
    bool mono;
  };
  for (Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true},
                 Case{true, true, true}}) {
    AttachScreen(nullptr);
    ResetMachine();
    std::string file = c.machineMono ? "[machine]\ndisplay = mono\n" : "";
    ASSERT_EQ(MachineConfigure(file, "m.ini"), "");
    screen_.SetMonochrome(c.screenMono);
    AttachScreen(&screen_);
    KitWork work;
    ASSERT_TRUE(KitStartup(&work));
    EXPECT_EQ(work.monochrome, c.mono) << c.screenMono << c.machineMono;
    EXPECT_EQ(ScreenIsMonochrome(), c.mono);
    EXPECT_EQ(MachineMonochrome(), c.mono);  // the display check of the BIOS equipment word
    EXPECT_EQ(MachinePeek(0x40, 0x49), c.mono ? 7 : 3);
  }
}
