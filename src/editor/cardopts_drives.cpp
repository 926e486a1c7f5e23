/*
 * Carries the steps that drive panels share around their own scan loop. A panel first has its
 * label prepared, then calls ReadDriveConfig to empty the lists and load the table, and walks the
 * drives with AskDrive, comparing them through DriveKeyOf. FinishDrivePanel comes last, as it
 * judges by the filled list whether to lay out the controls or show a notice.
 */
#include "editor/cardopts_drives.h"

#include "editor/cardopts_items.h"
#include "editor/cardopts_panel.h"
#include "editor/cardopts_ui.h"
#include "platform/drivers/drivers.h"
#include "reslib/res_wapr.h"
#include "reslib/rescodes.h"

int32_t AskDrive(uint16_t request) {
  return DriverCall(request, DataFarPointer(kDriveRecordOffset), 0);
}

bool ReadDriveConfig(uint16_t id, uint8_t* config, size_t size, const char* procedure) {
  // Clearing comes before any check, so a failure leaves no drives of an earlier panel behind.
  ClearList(Dlg().cboList1);
  ClearList(Dlg().cboList2);
  const int16_t resId = static_cast<int16_t>(id);
  ResInfo info;
  if (res_wapr::GetResInfo("DRVR", resId, &info) == RES_NOT_FOUND) {
    ShowResError(RES_NOT_FOUND, "DRVR", resId, panel::LocationOf({procedure, 1}));
    return false;
  }
  return panel::LoadRecord("DCFG", resId, std::span<uint8_t>(config, size), {procedure, 2});
}

std::string FieldText(const uint8_t* bytes, size_t at, int width) {
  return FixedToText(
      std::string_view(reinterpret_cast<const char*>(bytes) + at, static_cast<size_t>(width)),
      width);
}

DriveKey DriveKeyOf(const uint8_t* record, size_t address, size_t addressWidth, size_t vendor,
                    size_t product) {
  DriveKey key;
  // Address numbers beyond addressWidth stay 0, so keys built with the same width compare equal on
  // them.
  for (size_t i = 0; i < addressWidth && i < key.address.size(); ++i)
    key.address[i] = record[address + i];
  key.vendor = FieldText(record, vendor, 8);
  key.product = FieldText(record, product, 16);
  return key;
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
  // The width set below is 9, as the ampersand is counted too.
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
