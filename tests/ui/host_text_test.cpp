// Host text in the user interface: a path on the help line and a settings key in a message
// box show as UTF-8.
#include <cstdio>
#include <cstring>

#include "forms/controls.h"
#include "forms/events.h"
#include "support/tempdir.h"
#include "ui/colors.h"
#include "ui/colors_ini.h"
#include "ui/misc.h"
#include "ui/stat_bar.h"
#include "ui_fixture.h"

namespace {

class UiHostText : public UiTest {
 protected:
  TempDir dir_;
  EnvVar kvt_{"KVT", nullptr};
  EnvVar path_{"PATH", nullptr};
};

TEST_F(UiHostText, TheHelpLineShowsAPathAsUtf8) {
  SetColorDefaults();
  ASSERT_EQ(SetProp(Form(frmStatusBar), Prop::kTop, 24), FormsError::kNone);
  ASSERT_EQ(Show(Form(frmStatusBar)), FormsError::kNone);
  SetHelpText("/srv/caf\xC3\xA9/\x1b[2J/KVT.RLB");
  (void)PumpEvents();
  EXPECT_EQ(screen_.Row(24).substr(0, 27), " /srv/café/\\x1b[2J/KVT.RLB");
  // The help texts of the system are plain ASCII and read as before.
  SetHelpText("Select drive address.");
  (void)PumpEvents();
  EXPECT_EQ(screen_.Row(24).substr(0, 22), " Select drive address.");
}

TEST_F(UiHostText, AnUnknownSettingsKeyShowsAsUtf8) {
  const char text[] = "[tessel]\nCOULEUR\xC3\x89=3\n";
  WriteFileBytes("TESSEL.INI", Bytes(text, text + std::strlen(text)));
  Answer("\n");
  ReadINIFile();
  std::vector<ShownBox> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Contains(boxes[0].text, "Unknown TESSEL.INI option:")) << boxes[0].text;
  EXPECT_TRUE(Contains(boxes[0].text, "  COULEURÉ  ")) << boxes[0].text;
}

}  // namespace
