// The "Configuration:" frame: the reset, building the chosen interface's panel through its unit,
// change tracking by changeFlags, the help line, the stacker option and storing a changed
// panel; and the helpers the units share.
#include "editor/cardopts_panel.h"

#include <algorithm>
#include <utility>

#include "config/records.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_ui.h"
#include "editor/cardopts_units.h"
#include "reslib/res_wapr.h"

namespace panel {

void Set(Ctl c, Prop prop, int32_t value) {
  (void)SetProp(c, prop, value);
}

void Caption(Ctl c, std::string_view text) {
  (void)SetCaption(c, text);
}

void Tag(Ctl c, std::string_view text) {
  (void)SetTag(c, text);
}

void MakeVisible(Ctl c) {
  Set(c, Prop::kVisible, kTrue);
}

// Emptying the list matters because the same three lists serve the different interfaces and would
// still hold another one's items.
void ListRow(Ctl label, std::string_view caption, Ctl list, std::string_view help) {
  Caption(label, caption);
  Tag(list, help);
  ClearList(list);
}

void Add(Ctl list, std::string_view item) {
  (void)AddItem(list, item);
}

void Select(Ctl list, int32_t index) {
  Set(list, Prop::kListIndex, index);
}

// An item of "0x300" padded to 21 characters and followed by 768 is found by the value 768,
// whatever its place in the list.
void SelectValue(Ctl list, int32_t value) {
  for (int32_t i = 0; i < Count(list); ++i) {
    if (ItemNumber(ListText(list, i), kItemValueColumn) == value) {
      Select(list, i);
      return;
    }
  }
}

int32_t Index(Ctl list) {
  return GetProp(list, Prop::kListIndex);
}

int32_t Count(Ctl list) {
  return GetProp(list, Prop::kListCount);
}

int32_t LastIndex(Ctl list) {
  return Count(list) - 1;
}

std::string Selected(Ctl list) {
  return SelectedText(list);
}

int16_t SelectedValue(Ctl list) {
  return ItemNumber(Selected(list), kItemValueColumn);
}

int32_t CheckValue() {
  return GetProp(Dlg().chkStopStart, Prop::kValue);
}

std::string CheckText() {
  return NumberText(CheckValue());
}

void Notice(std::string_view text, int32_t height) {
  const Ctl label = Dlg().Label1;
  Set(label, Prop::kTop, 0);
  Set(label, Prop::kAlignment, 0);
  Set(label, Prop::kWidth, kNoticeWidth);
  // A notice is never cut: the label takes the rows its text needs, as far as the frame has.
  const int32_t frameRows = GetProp(Dlg().Frame1, Prop::kHeight) - 2;
  Set(label, Prop::kHeight,
      std::max(height, std::min(CaptionRows(text, kNoticeWidth), std::max(frameRows, 1))));
  Caption(label, text);
}

std::string LocationOf(Where where) {
  return ErrorLocation("CARDOPTS", true, where.procedure, where.place);
}

bool LoadRecord(const char* type, int16_t id, std::span<uint8_t> buffer, Where where,
                size_t* size) {
  const int16_t rc = LoadInto(type, id, buffer.data(), buffer.size(), size);
  if (rc == 0) return true;
  ShowResError(rc, type, id, LocationOf(where));
  return false;
}

bool StoreRecord(const char* type, int16_t id, std::span<const uint8_t> record, size_t length,
                 Where where) {
  const int16_t rc = res_wapr::ChangeResData(
      type, id, record.data(), static_cast<uint16_t>(std::min(length, record.size())));
  if (rc >= 0) return true;
  ShowResError(rc, type, id, LocationOf(where));
  return false;
}

uint16_t FlagFromCheck(uint16_t stored) {
  const int32_t value = CheckValue();
  // A stored 2 with the box checked stays 2; with the box cleared it becomes 0. A stored 0 with
  // the box checked becomes 1.
  return (stored != 0) == (value != 0) ? stored : static_cast<uint16_t>(value);
}

void PutField(std::span<uint8_t> field, const std::string& text, char end) {
  if (field.empty()) return;
  const std::string padded = PadTo(text, field.size() - 1);
  std::copy(padded.begin(), padded.end(), field.begin());
  field.back() = static_cast<uint8_t>(end);
}

}  // namespace panel

namespace {

using namespace panel;

// Gives nullptr while no interface is selected.
const InterfaceUnit* ChosenUnit() {
  return UnitAt(Index(Dlg().cboActiveDriver));
}

// Where the frame's reset puts a panel control back; kKeep leaves a property as it is.
constexpr int32_t kKeep = -1;
// The control is held as a member pointer because the table is constant while the controls
// themselves belong to the dialog that is loaded.
struct ResetPlace {
  Ctl DialogControls::*control;
  int32_t top, left, width, height, alignment;
};
// A control that a panel shows needs a row here, or it would stay visible under the next
// interface. Rows full of kKeep are there for the hiding alone.
constexpr ResetPlace kResetPlaces[] = {
    {&DialogControls::Label1, kKeep, kKeep, 14, 1, 1},
    {&DialogControls::cboList1, 0, 15, 20, kKeep, kKeep},
    {&DialogControls::Label2, 1, kKeep, 14, kKeep, 1},
    {&DialogControls::cboList2, 1, 15, 20, kKeep, kKeep},
    {&DialogControls::cboList3, kKeep, kKeep, kKeep, kKeep, kKeep},
    {&DialogControls::Label4, 2, kKeep, 14, 1, 1},
    {&DialogControls::chkStopStart, kKeep, kKeep, kKeep, kKeep, kKeep},
    {&DialogControls::cmdReScan, kKeep, kKeep, kKeep, kKeep, kKeep},
};

// Every panel control hidden and back at its place; the check box usable again.
void ResetFrame() {
  const DialogControls& d = Dlg();
  for (const ResetPlace& r : kResetPlaces) {
    const Ctl c = d.*r.control;
    Set(c, Prop::kVisible, kFalse);
    const std::pair<Prop, int32_t> props[] = {{Prop::kTop, r.top},
                                              {Prop::kLeft, r.left},
                                              {Prop::kWidth, r.width},
                                              {Prop::kHeight, r.height},
                                              {Prop::kAlignment, r.alignment}};
    for (const auto& [prop, value] : props)
      if (value != kKeep) Set(c, prop, value);
  }
  // ntStackerOption disables the box, and without this it would stay unusable on the next panel,
  // such as LMQ's.
  Set(d.chkStopStart, Prop::kEnabled, kTrue);
}

// The built state of the controls the unit tracks, for changeFlags to compare against.
void RememberBuiltPanel(uint16_t tracked) {
  // Controls outside the mask keep the empty text that setupInterfacePanel gave them.
  EditorState& st = Editor();
  const DialogControls& d = Dlg();
  if ((tracked & kChangedList1) != 0) st.initialList1 = Selected(d.cboList1);
  if ((tracked & kChangedList2) != 0) st.initialList2 = Selected(d.cboList2);
  if ((tracked & kChangedList3) != 0) st.initialList3 = Selected(d.cboList3);
  if ((tracked & kChangedCheck) != 0) st.initialCheck = CheckText();
}

void SetChangeBit(uint16_t bit, bool changed) {
  EditorState& st = Editor();
  // Going back to the original choice clears the bit again, so a change that was undone does not
  // cause a write.
  st.changeFlags = static_cast<uint16_t>(changed ? st.changeFlags | bit : st.changeFlags & ~bit);
}

}  // namespace

void setupInterfacePanel() {
  EditorState& st = Editor();
  st.initialList1.clear();
  st.initialList2.clear();
  st.initialList3.clear();
  st.initialCheck.clear();
  saveInterfaceChanges();
  if (DialogEnded()) return;
  ResetFrame();
  // Nothing selected: the frame stays empty.
  if (const InterfaceUnit* unit = ChosenUnit()) {
    unit->build();
    const int16_t filled = unit->get != nullptr ? unit->get() : kTrue;
    if (filled != kFalse) RememberBuiltPanel(unit->tracked);
    if (unit->finish != nullptr) unit->finish(filled);
  }
  st.changeFlags = 0;
}

namespace {

// Stores the panel shown when it was changed, through the unit that built it; what Ok's units
// are told about it.
OkContext StoreShownPanel() {
  EditorState& st = Editor();
  OkContext ok{st.changeFlags != 0, false, UnitAt(st.shownInterface), ChosenUnit()};
  if (ok.panelChanged) {
    if (ok.shown != nullptr && ok.shown->set != nullptr) ok.stored = ok.shown->set();
    st.changeFlags = 0;
  }
  return ok;
}

}  // namespace

void saveInterfaceChanges() {
  (void)StoreShownPanel();
}

void okInterfaceChanges() {
  const OkContext ok = StoreShownPanel();
  for (const InterfaceUnit* unit : InterfaceUnits()) {
    if (DialogEnded()) return;
    if (unit->ok != nullptr) unit->ok(ok);
  }
}

// Hidden first, so a unit's stacker function needs to act only when the box should appear.
void showStackerOption() {
  Set(Dlg().chkStopStart, Prop::kVisible, kFalse);
  const InterfaceUnit* unit = ChosenUnit();
  if (unit != nullptr && unit->stacker != nullptr) unit->stacker();
}

void cboList1_Click(EventArgs&) {
  SetChangeBit(kChangedList1, Selected(Dlg().cboList1) != Editor().initialList1);
  const InterfaceUnit* unit = ChosenUnit();
  // The test comes before the call because showStackerOption hides the box: on the RB-6 panel,
  // which has this list but no stacker function, a click would make its check box vanish.
  if (unit != nullptr && unit->stacker != nullptr) showStackerOption();
}

void cboList2_Click(EventArgs&) {
  SetChangeBit(kChangedList2, Selected(Dlg().cboList2) != Editor().initialList2);
}

void cboList3_Click(EventArgs&) {
  SetChangeBit(kChangedList3, Selected(Dlg().cboList3) != Editor().initialList3);
}

void chkStopStart_Click(EventArgs&) {
  // An initialCheck of " 1" reads back as 1, and an empty one as 0.
  SetChangeBit(kChangedCheck, CheckValue() != ItemNumber(Editor().initialCheck));
}

void cboList1_GotFocus(EventArgs&) {
  ShowControlHelp(Dlg().cboList1);
}

void cboList2_GotFocus(EventArgs&) {
  ShowControlHelp(Dlg().cboList2);
}

void cboList3_GotFocus(EventArgs&) {
  ShowControlHelp(Dlg().cboList3);
}

void chkStopStart_GotFocus(EventArgs&) {
  ShowControlHelp(Dlg().chkStopStart);
}
