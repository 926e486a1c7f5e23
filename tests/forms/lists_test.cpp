// Drop-down lists and check boxes: by program, by keys and by mouse.
#include "forms_fixture.h"

using Strings = std::vector<std::string>;

namespace {

void OnClickReadsIndex(EventArgs& e) {
  Log().lines.push_back("Click " + std::to_string(GetProp(e.control, Prop::kListIndex)));
}

const ControlDef kListControls[] = {
    {ControlKind::kDropDown, "cboList", nullptr, 0, 0, 1, 20, nullptr, 0, 0},
};
const EventBinding kListEvents[] = {{"cboList", EventKind::kClick, OnClickReadsIndex}};
const FormDef kListForm = {"frmList", nullptr, 2, 2, 12, 30, 0, kListControls, kListEvents};

}  // namespace

TEST_F(FormsTest, SettingListIndexRaisesClickAsAUserChoiceDoes) {
  Ctl form = Form(kListForm);
  Ctl list = Find(form, "cboList");
  for (const char* item : {"a", "b", "c"}) Check(AddItem(list, item));
  Check(SetProp(list, Prop::kListIndex, 2));
  EXPECT_EQ(TakeLog(), Strings{"Click 2"});
  Check(SetProp(list, Prop::kListIndex, 2));  // the same choice again is a choice
  EXPECT_EQ(TakeLog(), Strings{"Click 2"});
  Check(SetProp(list, Prop::kListIndex, -1));  // no selection is no choice
  EXPECT_EQ(TakeLog(), Strings{});
  EXPECT_EQ(SetProp(list, Prop::kListIndex, 3), FormsError::kInvalidPropertyValue);
  EXPECT_EQ(SetProp(list, Prop::kListIndex, -2), FormsError::kInvalidPropertyValue);
  EXPECT_EQ(GetProp(list, Prop::kListIndex), -1);
  EXPECT_EQ(TakeLog(), Strings{});
}

TEST_F(FormsTest, ListItemsAddRemoveAndKeepTheSelectionRight) {
  Ctl form = Form(kListForm);
  Ctl list = Find(form, "cboList");
  for (const char* item : {"a", "b", "c", "d"}) Check(AddItem(list, item));
  Check(SetProp(list, Prop::kListIndex, 2));
  Check(RemoveItem(list, 0));
  EXPECT_EQ(GetProp(list, Prop::kListIndex), 1);
  EXPECT_EQ(SelectedText(list), "c");
  Check(RemoveItem(list, 1));
  EXPECT_EQ(GetProp(list, Prop::kListIndex), -1);
  EXPECT_EQ(GetProp(list, Prop::kListCount), 2);
  EXPECT_EQ(ListText(list, 1), "d");
  EXPECT_EQ(ListText(list, 2), "");
  EXPECT_EQ(RemoveItem(list, 2), FormsError::kIllegalFunctionCall);
  EXPECT_EQ(SetProp(list, Prop::kListCount, 0), FormsError::kReadOnlyProperty);
  while (GetProp(list, Prop::kListCount) > 0) Check(RemoveItem(list, 0));
  EXPECT_EQ(AddItem(Find(form, "nothing"), "x"), FormsError::kObjectNotSet);
}

TEST_F(FormsTest, ClosedListChangesWithKeysAndEachChangeClicks) {
  OpenDialog();
  Ctl list = C("cboActiveDriver");
  struct Step {
    int16_t key;
    uint16_t ch;
    int index;
    bool click;
  };
  const Step steps[] = {
      {keys::kDown, 0, 0, true}, {keys::kDown, 0, 1, true},     {keys::kUp, 0, 0, true},
      {keys::kUp, 0, 0, false},  {keys::kEnd, 0, 6, true},      {keys::kDown, 0, 6, false},
      {keys::kHome, 0, 0, true}, {keys::kPageDown, 0, 6, true}, {keys::kPageUp, 0, 0, true},
      {'R', 'r', 3, true},       {'R', 'r', 4, true},           {'R', 'r', 3, true},
      {'W', 'w', 6, true},       {'Z', 'z', 6, false},
  };
  for (const Step& s : steps) {
    TakeLog();
    screen_.PushKey(s.key, 0, s.ch);
    Pump();
    EXPECT_EQ(GetProp(list, Prop::kListIndex), s.index) << "key " << s.key;
    Strings log = TakeLog();
    bool clicked = std::find(log.begin(), log.end(), "cboActiveDriver_Click") != log.end();
    EXPECT_EQ(clicked, s.click) << "key " << s.key;
  }
}

TEST_F(FormsTest, OpenListMovesAndPicksByKeys) {
  OpenDialog();
  Ctl list = C("cboActiveDriver");
  Check(SetProp(list, Prop::kListIndex, 1));
  TakeLog();
  Key(keys::kDown, keys::kAltMask);
  Pump();
  EXPECT_EQ(TakeLog(), Strings{"cboActiveDriver_KeyDown " + std::to_string(keys::kDown) + " 4"});
  // The open list lies below the control, one row per item inside its border.
  EXPECT_NE(screen_.Row(10).find("Parallel Port"), std::string::npos);
  EXPECT_NE(screen_.Row(15).find("Windows NT"), std::string::npos);
  Key(keys::kDown);
  Key(keys::kDown);
  Pump();
  EXPECT_EQ(GetProp(list, Prop::kListIndex), 1);  // moving in the open list chooses nothing
  EXPECT_EQ(TakeLog(), Strings{});
  Key(keys::kReturn);
  Pump();
  EXPECT_EQ(GetProp(list, Prop::kListIndex), 3);
  EXPECT_EQ(TakeLog(), Strings{"cboActiveDriver_Click"});
  EXPECT_EQ(screen_.Row(15).find("Windows NT"), std::string::npos);
  // F4 opens it too; Esc closes it without a change, and does not press Cancel.
  Key(keys::kF4);
  Key(keys::kUp);
  Key(keys::kEscape);
  Pump();
  EXPECT_EQ(GetProp(list, Prop::kListIndex), 3);
  EXPECT_EQ(TakeLog(), Strings{"cboActiveDriver_KeyDown " + std::to_string(keys::kF4) + " 0"});
}

TEST_F(FormsTest, OpenListMovesAndPicksByMouse) {
  OpenDialog();
  Ctl list = C("cboList1");
  // The frame's inside starts at row 5 + 1 + 2 + 1 = 9, column 16 + 1 + 1 + 1 = 19.
  screen_.PushMouse(9, 19 + 15 + 3);
  Pump();
  EXPECT_EQ(FocusName(), "cboList1");
  EXPECT_NE(screen_.Row(13).find("LPT3"), std::string::npos);
  TakeLog();
  screen_.PushMouse(13, 19 + 15 + 2);  // the third item, below the border row
  Pump();
  EXPECT_EQ(GetProp(list, Prop::kListIndex), 2);
  EXPECT_EQ(TakeLog(), Strings{"cboList1_Click"});
  // Opened again and closed by a click elsewhere: no change.
  screen_.PushMouse(9, 19 + 15);
  screen_.PushMouse(1, 1);
  Pump();
  EXPECT_EQ(GetProp(list, Prop::kListIndex), 2);
  EXPECT_EQ(TakeLog(), Strings{});
  EXPECT_EQ(screen_.Row(12).find("LPT2"), std::string::npos);
}

TEST_F(FormsTest, CheckBoxTogglesBySpaceMouseAndProgram) {
  OpenDialog();
  Ctl box = C("chkStopStart");
  Check(SetFocus(box));
  TakeLog();
  Key(keys::kSpace);
  Pump();
  EXPECT_EQ(GetProp(box, Prop::kValue), 1);
  EXPECT_EQ(TakeLog(), Strings{"chkStopStart_Click"});
  // The box sits at row 13 (frame inside 9 + 4), column 20.
  EXPECT_NE(screen_.Row(13).find("[X] Stacker Installed"), std::string::npos);
  screen_.PushMouse(13, 22);
  Pump();
  EXPECT_EQ(GetProp(box, Prop::kValue), 0);
  EXPECT_EQ(TakeLog(), Strings{"chkStopStart_Click"});
  Check(SetProp(box, Prop::kValue, 1));
  Check(SetProp(box, Prop::kValue, 1));
  EXPECT_EQ(TakeLog(), Strings{"chkStopStart_Click"});
  EXPECT_EQ(SetProp(box, Prop::kValue, 2), FormsError::kInvalidPropertyValue);
  // Disabled: neither key nor mouse toggles it.
  Check(SetProp(box, Prop::kEnabled, 0));
  screen_.PushMouse(13, 22);
  Pump();
  EXPECT_EQ(GetProp(box, Prop::kValue), 1);
}

TEST_F(FormsTest, MouseFocusesAndPressesButtons) {
  OpenDialog();
  // cmdOk: dialog inside row 6 + 10 = 16, column 17 + 17 = 34.
  screen_.PushMouse(17, 38);
  Pump();
  EXPECT_EQ(FocusName(), "cmdOk");
  EXPECT_EQ(TakeLog(), (Strings{"cmdOk_GotFocus", "cmdOk_Click"}));
  // Clicks on a label or outside any form do nothing.
  screen_.PushMouse(7, 20);
  screen_.PushMouse(0, 0);
  Pump();
  EXPECT_EQ(TakeLog(), Strings{});
}

namespace {

const ControlDef kWideControls[] = {
    {ControlKind::kDropDown, "cboList1", nullptr, 0, 1, 1, 38, nullptr, 0, 0},
    {ControlKind::kFrame, "Frame1", nullptr, 1, 0, 3, 22, nullptr, 1, 0},
    {ControlKind::kDropDown, "cboList2", "Frame1", 0, 0, 1, 20, nullptr, 2, 0},
};
const FormDef kWideForm = {"frmWide", nullptr, 2, 2, 6, 60, design::kBorder, kWideControls, {}};

}  // namespace

TEST_F(FormsTest, ADropDownShowsAsManyCharactersAsItIsWideAndItsArrowBeside) {
  Ctl form = Form(kWideForm);
  Ctl wide = Find(form, "cboList1");
  Ctl framed = Find(form, "cboList2");
  const std::string item = "HP       C1533A           0 0 4 0 -xyz";  // 38 characters
  ASSERT_EQ(item.size(), 38u);
  Check(AddItem(wide, item));
  Check(SetProp(wide, Prop::kListIndex, 0));
  Check(AddItem(framed, "0x300                 768"));
  Check(SetProp(framed, Prop::kListIndex, 0));
  Check(Show(form));
  Pump();
  // The inside of the form starts at row 3, column 3.
  EXPECT_EQ(CellText(screen_.Grid(), 3, 4, 38), item);
  EXPECT_EQ(screen_.CharAt(3, 42), 0x19);  // the down arrow
  // In a frame whose inside it fills, all 20 columns show text and the border stays.
  EXPECT_EQ(CellText(screen_.Grid(), 5, 4, 20), "0x300               ");
  EXPECT_EQ(CellText(screen_.Grid(), 5, 24, 1), "│");
  // A click on the arrow opens the list.
  screen_.PushMouse(3, 42);
  Pump();
  EXPECT_NE(screen_.Row(5).find("-xyz"), std::string::npos) << screen_.Row(5);
}
