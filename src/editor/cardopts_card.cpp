// Writing the RBX settings into the card: when Ok offers it, the question, then the settings
// block built from DCFG 10 and its transfer with progress dots on the help line.
#include <array>

#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_hw.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_ui.h"
#include "editor/cardopts_units.h"
#include "forms/controls.h"
#include "forms/msgbox.h"

namespace {

constexpr const char* kChangedQuestion =
    "You have made changes to the RBX card settings.\r"
    "In order to make these changes permenent, you\r"
    "must save them to your controller. If your RBX\r"
    "card is in the CONFIGURATION mode, press Yes to\r"
    "write these changes to the card, or No to cancel\r"
    "this operation.";
constexpr const char* kUnchangedQuestion =
    "Do you want to write the current RBX configuration to your\r"
    "RBX controller? If your RBX is in CONFIGURATION mode,\r"
    "press Yes now, or No to cancel this operation.";

}  // namespace

// afterChanges selects the question and also the default button. The result of the transfer can be
// dropped because a failure has already been reported there.
void writeRbxChangesToCard(int16_t afterChanges) {
  const bool changed = afterChanges != kFalse;
  // Without changes No is the default, so pressing Enter out of habit does not start a write to
  // the card.
  const int32_t buttons = changed ? msgbox::kYesNo : msgbox::kYesNo + msgbox::kDefaultButton2;
  if (ShowMsgBox(changed ? kChangedQuestion : kUnchangedQuestion, buttons,
                 "Save Changes To Card?") != msgbox::kYes)
    return;
  (void)transferRbxSettingsToCard();
}

// Reads DCFG 10 from the open library, so a changed RBX panel must have been stored before this
// call or the card gets the older settings.
bool transferRbxSettingsToCard() {
  std::array<uint8_t, kRbxConfigInfoSize> config{};
  if (int16_t rc = LoadInto("DCFG", kIfRbx, config.data(), config.size()); rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfRbx, "CARDOPTS.F>writeRbxChangesToCard");
    return false;
  }
  const auto block = RbxCardBlock(config.data(), config.size());
  // The help line is borrowed for the progress display and gets its former text back afterwards.
  const std::string kept = GetHelpText();
  SetHelpText("Writing");
  SendRbxCardBlock(block.data());
  SetHelpText(kept);
  return true;
}

void offerRbxCardWrite() {
  // Pending changes come first and are offered even if another interface is selected by now.
  // Without them the question appears only while the RBX interface is the selected one.
  if (Editor().rbxCardPending != kFalse) {
    writeRbxChangesToCard(kTrue);
  } else if (GetProp(Dlg().cboActiveDriver, Prop::kListIndex) == ListIndexOf(kIfRbx)) {
    writeRbxChangesToCard(kFalse);
  }
}
