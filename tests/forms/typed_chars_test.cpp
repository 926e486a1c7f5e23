// Typed characters against the controls that take keys: a character is never taken for a
// navigation key, whatever its code.
#include <cctype>

#include "forms/msgbox.h"
#include "forms_fixture.h"
#include "platform/screen/screen_ncurses_keys.h"

namespace {

// Every typed character that is neither a letter, a digit nor a blank.
std::vector<char> Punctuation() {
  std::vector<char> out;
  for (int c = 33; c < 127; ++c)
    if (std::isalnum(c) == 0) out.push_back(static_cast<char>(c));
  return out;
}

constexpr int16_t kSpecialKeys[] = {keys::kPageUp, keys::kPageDown, keys::kEnd,   keys::kHome,
                                    keys::kLeft,   keys::kUp,       keys::kRight, keys::kDown,
                                    keys::kInsert, keys::kDelete,   keys::kF1,    keys::kF4,
                                    keys::kF1 + 11};

}  // namespace

TEST_F(FormsTest, TypedPunctuationMovesNoListAndNoMessageBoxButton) {
  OpenDialog();
  Ctl list = C("cboActiveDriver");
  Check(SetProp(list, Prop::kListIndex, 3));
  Pump();
  TakeLog();
  for (char c : Punctuation()) {
    screen_.PushChar(c);  // the closed list
    Key(keys::kF4);       // the open list: the character, then Enter picks the highlight
    screen_.PushChar(c);
    Key(keys::kReturn);
    Pump();
    EXPECT_EQ(GetProp(list, Prop::kListIndex), 3) << c;
    EXPECT_EQ(FocusName(), "cboActiveDriver") << c;
    screen_.PushChar(c);  // a message box: Enter then presses the default button
    screen_.PushKey(keys::kReturn);
    EXPECT_EQ(MsgBox("Sure?", msgbox::kYesNo, "Question").answer, msgbox::kYes) << c;
  }
  for (const std::string& line : TakeLog())  // the Enter in the open list chose item 3 again
    EXPECT_TRUE(line.starts_with("cboActiveDriver_KeyDown") || line == "cboActiveDriver_Click")
        << line;
}

TEST(ScreenKeys, NoTypedCharacterHasTheCodeOfASpecialKey) {
  for (int c = 32; c < 127; ++c) {
    InputEvent e = ByteEvent(static_cast<uint8_t>(c));
    ASSERT_EQ(e.kind, InputKind::kKey) << c;
    EXPECT_EQ(e.ch, c);
    for (int16_t special : kSpecialKeys) EXPECT_NE(e.key, special) << static_cast<char>(c);
  }
  for (int16_t special : kSpecialKeys) EXPECT_GT(special, 0xFF);
}
