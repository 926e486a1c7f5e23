/*
 * Runs user-interface tests on a headless screen and records the message boxes they show. SetUp
 * attaches the screen, resets the modules and then hooks onPresent, which examines each presented
 * frame for a box. Keys are queued with Answer before the call that opens the box, and TakeBoxes
 * hands over the record and empties it. TearDown removes the hook before it resets and detaches
 * the screen.
 */
#include "ui_fixture.h"

#include <cstdlib>

#include "forms/display.h"
#include "forms/palette.h"
#include "platform/machine/machine.h"
#include "support/reset.h"
#include "ui/misc.h"

namespace {

bool ShowsBox(const std::string& screen) {
  for (const char* button : {"< OK >", "< Retry >", "< Yes >"})
    if (Contains(screen, button)) return true;
  return false;
}

}  // namespace

void UiTest::SetUp() {
  AttachScreen(&screen_);
  ResetAll();
  // Set after the reset, which empties it; the directory does not exist, so no search finds a file
  // beside the program.
  Misc().programPath = "/nonexistent/bin/kvt_cfg";
  screen_.onPresent = [this] {
    std::string text;
    for (const std::string& row : screen_.AllRows()) text += row + "\n";
    bool open = ShowsBox(text);
    // A box may be presented many times while open, so only the change from no box to a box is
    // recorded. Two boxes with no frame between them would count as one.
    if (open && !boxOpen_) {
      ShownBox box{text, {}};
      int i = 0;
      for (SystemColorSlot s :
           {SystemColorSlot::kActiveBorderBackColor, SystemColorSlot::kActiveBorderForeColor,
            SystemColorSlot::kTitleBarForeColor, SystemColorSlot::kTitleBarBackColor})
        box.slots[i++] = GetSystemColor(s);
      boxes_.push_back(box);
    }
    boxOpen_ = open;
  };
}

void UiTest::TearDown() {
  screen_.onPresent = nullptr;
  ResetAll();
  AttachScreen(nullptr);
}

void UiTest::Answer(const std::string& letters) {
  for (char c : letters) {
    if (c == '\n')
      screen_.PushKey(keys::kReturn);
    else
      screen_.PushKey(static_cast<int16_t>(c));
  }
}

std::vector<ShownBox> UiTest::TakeBoxes() {
  std::vector<ShownBox> out;
  out.swap(boxes_);
  return out;
}

void UiTest::MonochromeDisplay() {
  ASSERT_EQ(MachineConfigure("[machine]\ndisplay = mono\n", "mono.ini"), "");
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
