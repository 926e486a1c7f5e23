// Clicks while a drop-down list is open: every part of the open list, over every kind of
// control beneath it, and clicks outside it.
#include "forms/events.h"
#include "forms_fixture.h"

using Strings = std::vector<std::string>;

namespace {

void Logged(EventArgs& e, const char* what) {
  Log().lines.push_back(Name(e.control) + "_" + what);
}
void OnClick(EventArgs& e) {
  Logged(e, "Click");
}
void OnGotFocus(EventArgs& e) {
  Logged(e, "GotFocus");
}

using K = ControlKind;

// A borderless form at row 2, column 2: the list on its first row (screen row 2, columns 4 to
// 23, its arrow in column 24) and, under the whole of its open box and one row further, the
// controls of one kind (screen rows 3 to 13, columns 2 to 31).
#define LIST_ROW \
  { K::kDropDown, "cboList", nullptr, 0, 2, 1, 20, nullptr, 0, 0 }
const ControlDef kOverLabel[] = {LIST_ROW,
                                 {K::kLabel, "lblUnder", nullptr, 1, 0, 11, 30, "&U", 1, 0}};
const ControlDef kOverFrame[] = {LIST_ROW,
                                 {K::kFrame, "fraUnder", nullptr, 1, 0, 11, 30, "&Under", 1, 0}};
const ControlDef kOverCheckBox[] = {
    LIST_ROW, {K::kCheckBox, "chkUnder", nullptr, 1, 0, 11, 30, "&Under", 1, 0}};
const ControlDef kOverButton[] = {LIST_ROW,
                                  {K::kButton, "cmdUnder", nullptr, 1, 0, 11, 30, "&Under", 1, 0}};
const ControlDef kOverClock[] = {LIST_ROW,
                                 {K::kClock, "clkUnder", nullptr, 1, 0, 11, 30, nullptr, 1, 0}};
// A list is one row high: one on every row.
const ControlDef kOverLists[] = {
    LIST_ROW,
    {K::kDropDown, "cboUnder1", nullptr, 1, 0, 1, 29, nullptr, 1, 0},
    {K::kDropDown, "cboUnder2", nullptr, 2, 0, 1, 29, nullptr, 2, 0},
    {K::kDropDown, "cboUnder3", nullptr, 3, 0, 1, 29, nullptr, 3, 0},
    {K::kDropDown, "cboUnder4", nullptr, 4, 0, 1, 29, nullptr, 4, 0},
    {K::kDropDown, "cboUnder5", nullptr, 5, 0, 1, 29, nullptr, 5, 0},
    {K::kDropDown, "cboUnder6", nullptr, 6, 0, 1, 29, nullptr, 6, 0},
    {K::kDropDown, "cboUnder7", nullptr, 7, 0, 1, 29, nullptr, 7, 0},
    {K::kDropDown, "cboUnder8", nullptr, 8, 0, 1, 29, nullptr, 8, 0},
    {K::kDropDown, "cboUnder9", nullptr, 9, 0, 1, 29, nullptr, 9, 0},
    {K::kDropDown, "cboUnder10", nullptr, 10, 0, 1, 29, nullptr, 10, 0},
    {K::kDropDown, "cboUnder11", nullptr, 11, 0, 1, 29, nullptr, 11, 0},
};
#undef LIST_ROW

#define LIST_EVENTS                             \
  {"cboList", EventKind::kClick, OnClick}, {    \
    "cboList", EventKind::kGotFocus, OnGotFocus \
  }
const EventBinding kListEvents[] = {LIST_EVENTS};
const EventBinding kCheckBoxEvents[] = {LIST_EVENTS,
                                        {"chkUnder", EventKind::kClick, OnClick},
                                        {"chkUnder", EventKind::kGotFocus, OnGotFocus}};
const EventBinding kButtonEvents[] = {LIST_EVENTS,
                                      {"cmdUnder", EventKind::kClick, OnClick},
                                      {"cmdUnder", EventKind::kGotFocus, OnGotFocus}};
const EventBinding kListsEvents[] = {LIST_EVENTS,
                                     {"cboUnder1", EventKind::kGotFocus, OnGotFocus},
                                     {"cboUnder5", EventKind::kGotFocus, OnGotFocus},
                                     {"cboUnder10", EventKind::kGotFocus, OnGotFocus},
                                     {"cboUnder11", EventKind::kGotFocus, OnGotFocus}};
#undef LIST_EVENTS

constexpr int16_t kTop = 2, kLeft = 2, kHeight = 20, kWidth = 40;
const FormDef kForms[] = {
    {"frmOverLabel", nullptr, kTop, kLeft, kHeight, kWidth, 0, kOverLabel, kListEvents},
    {"frmOverFrame", nullptr, kTop, kLeft, kHeight, kWidth, 0, kOverFrame, kListEvents},
    {"frmOverCheckBox", nullptr, kTop, kLeft, kHeight, kWidth, 0, kOverCheckBox, kCheckBoxEvents},
    {"frmOverButton", nullptr, kTop, kLeft, kHeight, kWidth, 0, kOverButton, kButtonEvents},
    {"frmOverClock", nullptr, kTop, kLeft, kHeight, kWidth, 0, kOverClock, kListEvents},
    {"frmOverLists", nullptr, kTop, kLeft, kHeight, kWidth, 0, kOverLists, kListsEvents},
};

// Item n of the list: "Item 00" to "Item 19".
std::string ItemText(int n) {
  return std::string("Item ") + static_cast<char>('0' + n / 10) + static_cast<char>('0' + n % 10);
}

// The open box: rows 3 (its top border) to 12 (its bottom border), columns 3 to 24; the items
// on rows 4 to 11 from column 4, the scroll bar in column 24: the up arrow on row 4, the track
// on rows 5 to 10, the down arrow on row 11. Opened on item 10 it shows items 3 to 10, and the
// thumb stands on row 6 (scroll 3 of 12 on a track of six cells).
constexpr int kFirstItemRow = 4;

class OpenListMouseTest : public FormsTest {
 protected:
  // Shows the form (unless shown), selects item 10 and opens the list with Alt+Down.
  void OpenOn(const FormDef& def) {
    Ctl form = Form(def);
    list_ = Find(form, "cboList");
    if (GetProp(list_, Prop::kListCount) == 0) {
      for (int i = 0; i < 20; ++i) Check(AddItem(list_, ItemText(i)));
      for (size_t i = 0; i < ControlCount(form); ++i) {
        Ctl under = ControlAt(form, i);
        if (Kind(under) == K::kDropDown && under != list_) Check(AddItem(under, "under"));
      }
      Check(Show(form));
    }
    Check(SetProp(list_, Prop::kListIndex, 10));
    Check(SetFocus(list_));
    Pump();
    Key(keys::kDown, keys::kAltMask);
    Pump();
    TakeLog();
  }
  // The item shown first in the open list; -1 when the list is closed.
  int FirstShown() {
    std::string text = CellText(screen_.Grid(), kFirstItemRow, 4, 7);
    for (int i = 0; i < 20; ++i)
      if (text == ItemText(i)) return i;
    return -1;
  }
  Ctl list_;
};

TEST_F(OpenListMouseTest, EveryClickWhileTheListIsOpenIsTheLists) {
  struct Case {
    const char* part;
    int row;
    int col;
    int firstShown;  // afterwards; -1: the list closed
    int listIndex;   // afterwards
    bool click;      // the list's Click ran
  };
  const Case cases[] = {
      {"top-left corner", 3, 3, 3, 10, false},
      {"top border", 3, 12, 3, 10, false},
      {"top-right corner", 3, 24, 3, 10, false},
      {"left border", 7, 3, 3, 10, false},
      {"bottom-left corner", 12, 3, 3, 10, false},
      {"bottom border", 12, 12, 3, 10, false},
      {"bottom-right corner", 12, 24, 3, 10, false},
      {"up arrow", 4, 24, 2, 10, false},
      {"down arrow", 11, 24, 4, 10, false},
      {"track above the thumb", 5, 24, 0, 10, false},
      {"thumb", 6, 24, 3, 10, false},
      {"track below the thumb", 9, 24, 11, 10, false},
      {"first item", 4, 10, -1, 3, true},
      {"seventh item, last column", 10, 23, -1, 9, true},
      {"the list's own field", 2, 10, -1, 10, false},
      {"the list's arrow", 2, 24, -1, 10, false},
      {"just below the box", 13, 10, -1, 10, false},
      {"right of the box", 7, 28, -1, 10, false},
      {"off every form", 0, 0, -1, 10, false},
  };
  for (const FormDef& def : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(def.name) + ": " + c.part);
      OpenOn(def);
      ASSERT_EQ(FirstShown(), 3) << screen_.Row(kFirstItemRow);
      screen_.PushMouse(c.row, c.col);
      Pump();
      EXPECT_EQ(FirstShown(), c.firstShown) << screen_.Row(kFirstItemRow);
      EXPECT_EQ(GetProp(list_, Prop::kListIndex), c.listIndex);
      EXPECT_EQ(TakeLog(), c.click ? Strings{"cboList_Click"} : Strings{});
      // Nothing beneath took the click: the focus stays, no check box toggled.
      EXPECT_EQ(FocusName(), "cboList");
      EXPECT_EQ(GetProp(Find(Form(def), "chkUnder"), Prop::kValue), 0);
      if (c.firstShown < 0) continue;
      // Still open: Esc closes it without a change.
      Key(keys::kEscape);
      Pump();
      EXPECT_EQ(FirstShown(), -1);
    }
    Check(Unload(Form(def)));
  }
}

TEST_F(OpenListMouseTest, TheScrollBarShowsArrowsAndAThumbThatFollowsTheView) {
  OpenOn(kForms[0]);
  struct Step {
    int row;  // the click on the scroll bar
    int firstShown;
    int thumbRow;
  };
  const Step steps[] = {
      {0, 3, 6},     // as opened
      {11, 4, 7},    // down arrow
      {9, 12, 10},   // track below the thumb: a page, up to the last view
      {11, 12, 10},  // down arrow at the end: nothing more
      {5, 4, 7},     // track above the thumb
      {4, 3, 6},     // up arrow
      {5, 0, 5},     // track above: to the top
      {4, 0, 5},     // up arrow at the top: nothing more
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.row);
    if (s.row > 0) screen_.PushMouse(s.row, 24);
    Pump();
    EXPECT_EQ(FirstShown(), s.firstShown);
    EXPECT_EQ(screen_.CharAt(4, 24), 0x18);  // the arrows
    EXPECT_EQ(screen_.CharAt(11, 24), 0x19);
    for (int r = 5; r <= 10; ++r)
      EXPECT_EQ(screen_.CharAt(r, 24), r == s.thumbRow ? 0xDB : 0xB0) << r;
  }
}

TEST_F(OpenListMouseTest, AfterScrollingTheHighlightIsOnAShownItemAndEnterPicksIt) {
  OpenOn(kForms[0]);
  screen_.PushMouse(5, 24);  // a page up: items 0 to 7 show, item 10 does not
  Key(keys::kReturn);
  Pump();
  EXPECT_EQ(GetProp(list_, Prop::kListIndex), 7);
  EXPECT_EQ(TakeLog(), Strings{"cboList_Click"});
  OpenOn(kForms[0]);
  screen_.PushMouse(9, 24);  // a page down: items 11 to 18
  Key(keys::kReturn);
  Pump();
  EXPECT_EQ(GetProp(list_, Prop::kListIndex), 11);
}

// A double click on an item: the first press picks it and closes the list, the presses of the
// same click that follow land where the list was. At the same cell within the double-click time
// they are the list's and are dropped; slower, or elsewhere, each is a click of its own on what
// lies beneath.
struct Beneath {
  const FormDef* form;
  Strings asClick;  // what a press on item 6's cell (row 7, column 10) does once the list closed
};

class DoubleClickTest : public OpenListMouseTest {
 protected:
  // Opens the list of def on item 10 and picks item 6 with a press; later presses follow,
  // each after gapMs (measured from when the toolkit was ready again), at the same cell
  // unless elsewhere is set.
  Strings Presses(const FormDef& def, int count, int gapMs, bool elsewhere = false) {
    OpenOn(def);
    for (int i = 0; i < count; ++i) {
      if (i > 0 && gapMs > 0) {
        Pump();
        screen_.Advance(gapMs);
      }
      screen_.PushMouse(7, i > 0 && elsewhere ? 11 : 10);
    }
    Pump();
    return TakeLog();
  }
  void ResetBeneath(const FormDef& def) {
    Ctl box = Find(Form(def), "chkUnder");
    if (IsValid(box)) Check(SetProp(box, Prop::kValue, 0));
  }
  std::vector<Beneath> Cases() {
    return {{&kForms[0], {}},
            {&kForms[1], {}},
            {&kForms[2], {"chkUnder_GotFocus", "chkUnder_Click"}},
            {&kForms[3], {"cmdUnder_GotFocus", "cmdUnder_Click"}},
            {&kForms[4], {}},
            {&kForms[5], {"cboUnder5_GotFocus"}}};
  }
};

TEST_F(DoubleClickTest, DoubleAndTripleClicksOnAnItemPickItOnceAndReachNothingBeneath) {
  for (const Beneath& b : Cases()) {
    for (int presses : {2, 3, 4}) {
      for (int gap : {0, 150, kDoubleClickMs}) {
        SCOPED_TRACE(std::string(b.form->name) + ", " + std::to_string(presses) + " presses " +
                     std::to_string(gap) + " ms apart");
        EXPECT_EQ(Presses(*b.form, presses, gap), Strings{"cboList_Click"});
        EXPECT_EQ(GetProp(list_, Prop::kListIndex), 6);
        EXPECT_EQ(FocusName(), "cboList");
        EXPECT_EQ(FirstShown(), -1);  // closed, and nothing beneath opened
        ResetBeneath(*b.form);
      }
    }
    Check(Unload(Form(*b.form)));
  }
}

TEST_F(DoubleClickTest, SlowerPressesOrPressesElsewhereAreClicksOfTheirOwn) {
  for (const Beneath& b : Cases()) {
    SCOPED_TRACE(b.form->name);
    Strings once = {"cboList_Click"};
    once.insert(once.end(), b.asClick.begin(), b.asClick.end());
    EXPECT_EQ(Presses(*b.form, 2, kDoubleClickMs + 1), once);
    ResetBeneath(*b.form);
    if (IsValid(Find(Form(*b.form), "cboUnder5"))) {
      Key(keys::kEscape);  // the list beneath opened
      Pump();
    }
    // The second press a cell away is no half of the first click.
    Strings elsewhere = {"cboList_Click"};
    if (!b.asClick.empty()) elsewhere.insert(elsewhere.end(), b.asClick.begin(), b.asClick.end());
    EXPECT_EQ(Presses(*b.form, 2, 0, true), elsewhere);
    ResetBeneath(*b.form);
    Check(Unload(Form(*b.form)));
  }
}

TEST_F(DoubleClickTest, AKeyBetweenEndsTheDoubleClick) {
  OpenOn(kForms[3]);
  screen_.PushMouse(7, 10);
  Key(keys::kInsert);  // does nothing to the closed list
  screen_.PushMouse(7, 10);
  Pump();
  EXPECT_EQ(TakeLog(), (Strings{"cboList_Click", "cmdUnder_GotFocus", "cmdUnder_Click"}));
}

TEST_F(DoubleClickTest, ADoubleClickThatClosesTheListOutsideItReachesNothingEither) {
  OpenOn(kForms[3]);
  screen_.PushMouse(13, 10);  // below the box, on the button
  screen_.PushMouse(13, 10);
  Pump();
  EXPECT_EQ(TakeLog(), Strings{});
  EXPECT_EQ(GetProp(list_, Prop::kListIndex), 10);
  // A click later is the button's.
  screen_.Advance(kDoubleClickMs + 1);
  screen_.PushMouse(13, 10);
  Pump();
  EXPECT_EQ(TakeLog(), (Strings{"cmdUnder_GotFocus", "cmdUnder_Click"}));
}

TEST_F(OpenListMouseTest, TheWheelScrollsTheOpenListThreeItemsAStep) {
  OpenOn(kForms[3]);
  struct Step {
    InputKind wheel;
    int firstShown;
  };
  const Step steps[] = {
      {InputKind::kWheelDown, 6},  {InputKind::kWheelDown, 9}, {InputKind::kWheelDown, 12},
      {InputKind::kWheelDown, 12}, {InputKind::kWheelUp, 9},   {InputKind::kWheelUp, 6},
      {InputKind::kWheelUp, 3},    {InputKind::kWheelUp, 0},   {InputKind::kWheelUp, 0},
  };
  for (const Step& s : steps) {
    screen_.PushWheel(s.wheel == InputKind::kWheelUp, 7, 10);
    Pump();
    EXPECT_EQ(FirstShown(), s.firstShown);
  }
  EXPECT_EQ(TakeLog(), Strings{});  // nothing picked, nothing beneath pressed
  // The highlight stays on a shown item: Enter picks what is seen (item 10 scrolled away).
  Key(keys::kReturn);
  Pump();
  EXPECT_EQ(GetProp(list_, Prop::kListIndex), 7);
  // Over the pointer's place or far from it, on a closed list or none: nothing.
  screen_.PushWheel(false, 2, 10);
  screen_.PushWheel(true, 14, 10);
  Pump();
  EXPECT_EQ(TakeLog(), Strings{"cboList_Click"});
  EXPECT_EQ(GetProp(list_, Prop::kListIndex), 7);
  EXPECT_EQ(FirstShown(), -1);
}

TEST_F(OpenListMouseTest, AltOrCtrlWithAMovementKeyDoesNothingInAListOpenOrClosed) {
  struct Case {
    int16_t key;
    int16_t shift;
    int open;    // the item Enter picks in the open list afterwards
    int closed;  // the selection of the closed list afterwards
  };
  constexpr int16_t kC = keys::kCtrlMask, kA = keys::kAltMask, kS = keys::kShiftMask;
  const Case cases[] = {
      {keys::kUp, kC, 10, 10},       {keys::kDown, kC, 10, 10},    {keys::kHome, kC, 10, 10},
      {keys::kEnd, kC, 10, 10},      {keys::kPageUp, kC, 10, 10},  {keys::kPageDown, kC, 10, 10},
      {keys::kHome, kA, 10, 10},     {keys::kEnd, kA, 10, 10},     {keys::kPageUp, kA, 10, 10},
      {keys::kPageDown, kA, 10, 10}, {keys::kUp, kA | kC, -1, 10}, {keys::kUp, kS, 9, 9},
      {keys::kDown, kS, 11, 11},     {keys::kUp, 0, 9, 9},         {keys::kHome, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " shift " + std::to_string(c.shift));
    OpenOn(kForms[0]);
    Key(c.key, c.shift);
    Key(keys::kReturn);
    Pump();
    // -1: the key closed the list (Alt+Up), so Enter picked nothing.
    EXPECT_EQ(GetProp(list_, Prop::kListIndex), c.open < 0 ? 10 : c.open);
    Check(SetProp(list_, Prop::kListIndex, 10));
    Pump();
    Key(c.key, c.shift);
    Pump();
    EXPECT_EQ(GetProp(list_, Prop::kListIndex), c.closed);
    EXPECT_EQ(FirstShown(), -1);
  }
}

TEST_F(FormsTest, AClickOnTheOpenInterfaceListsBorderOverOkPressesNothing) {
  OpenDialog();
  // The interface list (row 7) opens below itself: seven items on rows 8 to 14 inside its
  // border, whose bottom (row 16) lies on the top edge of Ok.
  screen_.PushMouse(7, 40);
  Pump();
  ASSERT_NE(screen_.Row(15).find("Windows NT"), std::string::npos) << screen_.Row(15);
  TakeLog();
  screen_.PushMouse(16, 39);
  Pump();
  EXPECT_EQ(TakeLog(), Strings{});
  EXPECT_EQ(FocusName(), "cboActiveDriver");
  EXPECT_NE(screen_.Row(15).find("Windows NT"), std::string::npos);  // still open
  // A click on Ok itself, below the box, closes the list and nothing else.
  screen_.PushMouse(17, 39);
  Pump();
  EXPECT_EQ(TakeLog(), Strings{});
  EXPECT_EQ(screen_.Row(15).find("Windows NT"), std::string::npos);
  EXPECT_EQ(FocusName(), "cboActiveDriver");
}

}  // namespace
