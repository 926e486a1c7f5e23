// What a monochrome display shows of focus, selection and the disabled state: reverse video
// and the dim mark where a colour display has colours of their own.
#include "forms/msgbox.h"
#include "forms_fixture.h"

namespace {

// Swaps the two colour nibbles, so 0x70 becomes 0x07.
uint8_t Reverse(uint8_t attr) {
  return static_cast<uint8_t>(((attr & 0x0F) << 4) | (attr >> 4));
}

enum class Display { kColour, kNoColours, kMonoSet };

struct Case {
  Display display;
  const char* name;
};
const Case kCases[] = {
    {Display::kColour, "colour"},
    {Display::kNoColours, "a screen without colours"},
    {Display::kMonoSet, "the monochrome set on a colour screen"},
};

class MonoTest : public FormsTest {
 protected:
  // Each test walks through all the displays on one fixture, and SetUp does not run between them.
  // The forms are therefore reset here, and both switches are set every time so that no case
  // inherits the last one's. Call it before OpenDialog.
  void Use(Display d) {
    ResetForms();
    screen_.SetMonochrome(d == Display::kNoColours);
    SetMonochromePalette(d == Display::kMonoSet);
  }
  bool Mono(Display d) const { return d != Display::kColour; }
  uint8_t Selected() const {
    return MakeAttr(GetSystemColor(SystemColorSlot::kMenuSelectedForeColor),
                    GetSystemColor(SystemColorSlot::kMenuSelectedBackColor));
  }
};

TEST_F(MonoTest, TheFocusedListAndCheckBoxAreInReverseVideo) {
  for (const Case& c : kCases) {
    Use(c.display);
    OpenDialog();
    ASSERT_EQ(FocusName(), "cboActiveDriver");
    const uint8_t normal = screen_.AttrAt(9, 34);  // cboList1, not focused
    EXPECT_EQ(normal, MakeAttr(0, 7)) << c.name;
    EXPECT_EQ(screen_.AttrAt(7, 36), Mono(c.display) ? Reverse(normal) : Selected()) << c.name;
    Check(SetFocus(C("chkStopStart")));
    Pump();
    EXPECT_EQ(screen_.AttrAt(13, 20), normal) << c.name;  // the box itself
    // The box and its blank fill columns 20 to 23 and the caption starts at 24, so column 25
    // samples the caption, where the focus shows.
    EXPECT_EQ(screen_.AttrAt(13, 25), Mono(c.display) ? Reverse(normal) : Selected()) << c.name;
    EXPECT_EQ(screen_.AttrAt(7, 36), normal) << c.name;  // the list lost the focus
  }
}

TEST_F(MonoTest, TheHighlightedItemOfAnOpenListIsInReverseVideo) {
  for (const Case& c : kCases) {
    Use(c.display);
    OpenDialog();
    Key(keys::kF4);
    Key(keys::kDown);  // the second item is highlighted
    Pump();
    ASSERT_EQ(CellText(screen_.Grid(), 10, 36, 13), "Parallel Port") << c.name;
    // The control is on row 7 and the list's border on row 8, so the items start at row 9. The
    // first one, no longer highlighted, gives the plain attribute to compare with.
    const uint8_t item = screen_.AttrAt(9, 36);
    EXPECT_EQ(screen_.AttrAt(10, 36), Mono(c.display) ? Reverse(item) : Selected()) << c.name;
    EXPECT_EQ(screen_.AttrAt(11, 36), item) << c.name;
  }
}

TEST_F(MonoTest, ADisabledCheckBoxIsDimWithoutColours) {
  const uint8_t disabled = static_cast<uint8_t>(GetSystemColor(8));
  for (const Case& c : kCases) {
    Use(c.display);
    OpenDialog();
    Check(SetProp(C("chkStopStart"), Prop::kEnabled, 0));
    Pump();
    // The check box starts at column 20 and is 33 wide, so 52 is its last column.
    for (int col = 20; col < 53; ++col) {
      EXPECT_EQ(screen_.MarksAt(13, col), Mono(c.display) ? cellmark::kDim : 0) << c.name << col;
      EXPECT_EQ(screen_.AttrAt(13, col), MakeAttr(Mono(c.display) ? 0 : disabled, 7))
          << c.name << col;
    }
    // Nothing else is dim.
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        if (row == 13 && col >= 20 && col < 53) continue;
        ASSERT_EQ(screen_.MarksAt(row, col), 0) << row << " " << col;
      }
    }
  }
}

TEST_F(MonoTest, MessageBoxButtonsShowTheFocusAndTextNeverVanishesInItsBackground) {
  for (const Case& c : kCases) {
    Use(c.display);
    // The monochrome message colours: black on light grey, buttons light grey.
    Check(SetSystemColor(1, 7));
    Check(SetSystemColor(2, 0));
    Check(SetSystemColor(4, 7));
    OpenDialog();
    CellGrid open;
    // The box is gone once MsgBox returns, so its first frame is copied while it is up; zero rows
    // mean nothing has been copied yet.
    screen_.onPresent = [&] {
      if (open.rows == 0) open = screen_.Grid();
    };
    screen_.PushKey(keys::kReturn);
    EXPECT_EQ(MsgBox("Sure?", msgbox::kYesNo, "Question").answer, msgbox::kYes);
    // The callback refers to the grid local to this pass, so it is removed before that grid goes
    // away.
    screen_.onPresent = nullptr;
    int row = -1, yes = -1, no = -1;
    for (int r = 0; r < open.rows && row < 0; ++r)
      for (int col = 0; col + 6 < open.cols; ++col)
        if (CellText(open, r, col, 7) == "< Yes >") {
          row = r;
          yes = col;
          // "< Yes >" takes 7 cells and two blanks follow, so "< No >" starts 9 columns further
          // on.
          no = col + 9;
        }
    ASSERT_GE(row, 0) << c.name;
    ASSERT_EQ(CellText(open, row, no, 6), "< No >") << c.name;
    // Sampled at the "<", since a button's letter has an access-key colour of its own.
    const uint8_t focused = open.At(row, yes).attr, other = open.At(row, no).attr;
    if (!Mono(c.display)) {
      EXPECT_EQ(focused, Selected()) << c.name;
      EXPECT_EQ(other, MakeAttr(7, 7)) << c.name;  // the colours of the settings, as they are
      continue;
    }
    // Without colours the 7 on 7 of the settings gives way to 0x70, and the focused button shows
    // 0x07.
    EXPECT_EQ(other, MakeAttr(0, 7)) << c.name;
    EXPECT_EQ(focused, Reverse(other)) << c.name;
  }
}

}  // namespace

namespace {

TEST_F(MonoTest, TheFocusedCheckBoxsBarIsWholeAtItsAccessLetter) {
  for (const Case& c : kCases) {
    Use(c.display);
    OpenDialog();
    Check(SetFocus(C("chkStopStart")));
    Pump();
    // "&Stacker Installed" from column 24: the access letter S, then the rest of the caption.
    ASSERT_EQ(CellText(screen_.Grid(), 13, 24, 7), "Stacker") << c.name;
    const uint8_t bar = screen_.AttrAt(13, 25);
    if (Mono(c.display)) {
      EXPECT_EQ(screen_.AttrAt(13, 24), bar) << c.name;
    } else {
      EXPECT_EQ(screen_.AttrAt(13, 24) & 0x0F, GetSystemColor(SystemColorSlot::kAccessKeyForeColor))
          << c.name;
    }
    // Unfocused, the access letter keeps its own mark.
    Check(SetFocus(C("cmdOk")));
    Pump();
    EXPECT_NE(screen_.AttrAt(13, 24), screen_.AttrAt(13, 25)) << c.name;
  }
}

TEST_F(MonoTest, NoColourShowsOnAMonochromeDisplay) {
  for (const Case& c : kCases) {
    Use(c.display);
    OpenDialog();
    // Re-Scan with colours of its own (black on cyan), the focus on it; a list open.
    Ctl rescan = C("cmdReScan");
    Check(SetProp(rescan, Prop::kBackColor, 3));
    Check(SetProp(rescan, Prop::kForeColor, 0));
    Check(SetProp(rescan, Prop::kVisible, -1));
    Check(SetProp(C("cboList1"), Prop::kForeColor, 4));
    Check(SetProp(C("cboList1"), Prop::kBackColor, 1));
    Pump();
    bool cyan = false;
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        const int fore = screen_.AttrAt(row, col) & 0x0F, back = screen_.AttrAt(row, col) >> 4;
        if (back == 3) cyan = true;
        if (!Mono(c.display)) continue;
        ASSERT_TRUE(fore == 0 || fore == 7 || fore == 8 || fore == 15)
            << c.name << " " << row << "," << col << ": " << fore;
        ASSERT_TRUE(back == 0 || back == 7) << c.name << " " << row << "," << col << ": " << back;
      }
    }
    EXPECT_EQ(cyan, !Mono(c.display)) << c.name;
    // Re-Scan's caption still shows on its background, and its focus in reverse video.
    const uint8_t plain = screen_.AttrAt(17, 23);
    if (Mono(c.display)) {
      EXPECT_NE(plain & 0x0F, plain >> 4) << c.name;
    }
    Check(SetFocus(rescan));
    Pump();
    if (Mono(c.display)) {
      EXPECT_EQ(screen_.AttrAt(17, 23), Reverse(plain)) << c.name;
    }
  }
}

}  // namespace
