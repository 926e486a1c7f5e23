// Writing the RBX settings into the card: the question, the 32-byte settings block built from
// DCFG 10, and the transfer with its progress dots on the help line.
#include <array>
#include <cstring>

#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_hw.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_ui.h"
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

// Offsets in the settings block and the DCFG 10 bytes they come from.
constexpr size_t kBlockAddress = 0;
constexpr size_t kBlockWord24 = 2;
constexpr size_t kBlockText26 = 4;
constexpr size_t kBlockText26Width = 6;
constexpr size_t kBlockDriveType = 16;

}  // namespace

std::array<uint8_t, kRbxCardBlockSize> RbxCardBlock(const uint8_t* config, size_t size) {
  std::array<uint8_t, kRbxCardBlockSize> block{};
  uint16_t io = 0, word24 = 0, type = 0;
  (void)ReadU16At(config, size, kRbxIoAddress, &io);
  (void)ReadU16At(config, size, kRbxDriveEntry + kDriveEntryWord24, &word24);
  (void)ReadU16At(config, size, kRbxDriveType, &type);
  (void)WriteU16At(block.data(), block.size(), kBlockAddress, static_cast<uint16_t>(io / 8));
  (void)WriteU16At(block.data(), block.size(), kBlockWord24, word24);
  (void)CopyField(block.data(), block.size(), kBlockText26, config, size,
                  kRbxDriveEntry + kDriveEntryText26, kBlockText26Width);
  (void)WriteU16At(block.data(), block.size(), kBlockDriveType, type);
  return block;
}

void writeRbxChangesToCard(int16_t afterChanges) {
  const bool changed = afterChanges != kFalse;
  const int32_t buttons = changed ? msgbox::kYesNo : msgbox::kYesNo + msgbox::kDefaultButton2;
  if (ShowMsgBox(changed ? kChangedQuestion : kUnchangedQuestion, buttons,
                 "Save Changes To Card?") != msgbox::kYes)
    return;
  std::array<uint8_t, kRbxConfigInfoSize> config{};
  if (int16_t rc = LoadInto("DCFG", kIfRbx, config.data(), config.size()); rc < 0) {
    (void)ShowResError(rc, "DCFG", kIfRbx, "CARDOPTS.F>writeRbxChangesToCard");
    return;
  }
  const auto block = RbxCardBlock(config.data(), config.size());
  const std::string kept = GetHelpText();
  SetHelpText("Writing");
  SendRbxCardBlock(block.data());
  SetHelpText(kept);
}
