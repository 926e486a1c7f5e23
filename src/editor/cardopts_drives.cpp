#include "editor/cardopts_drives.h"

#include "editor/cardopts_panel.h"
#include "editor/cardopts_ui.h"
#include "platform/drivers/drivers.h"

int32_t AskDrive(uint16_t request) {
  return DriverCall(request, DataFarPointer(kDriveRecordOffset), 0);
}

std::string FieldText(const uint8_t* bytes, size_t at, int width) {
  return FixedToText(
      std::string_view(reinterpret_cast<const char*>(bytes) + at, static_cast<size_t>(width)),
      width);
}

void BuildDrivePanel() {
  panel::Set(Dlg().Label1, Prop::kAlignment, 0);
  panel::MakeVisible(Dlg().Label1);
}

void FinishDrivePanel(const DrivePanelTexts& texts, int16_t filled) {
  using namespace panel;
  const DialogControls& d = Dlg();
  if (filled == kFalse) {
    Notice(texts.missingDriver, 4);
    return;
  }
  if (Count(d.cboList1) == 0) {
    Notice(texts.noDrives, texts.noDrivesHeight);
    return;
  }
  const std::string_view caption = "Drive &1:";
  Set(d.Label1, Prop::kLeft, 1);
  Caption(d.Label1, caption);
  Set(d.Label1, Prop::kWidth, static_cast<int32_t>(caption.size()));
  Set(d.cboList1, Prop::kTop, 1);
  Set(d.cboList1, Prop::kLeft, 2);
  Set(d.cboList1, Prop::kWidth, texts.listWidth);
  MakeVisible(d.cboList1);
  Caption(d.chkStopStart, "&Stacker Installed");
  Set(d.chkStopStart, Prop::kTop, 4);
}
