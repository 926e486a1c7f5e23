// What the interface units share: setting the dialog's controls, reading the panel back, and
// the small steps of storing a record.
//
// The toolkit's answers to these calls are dropped here, in one place: the controls are the
// dialog's own (found when it loaded) and the values are the panel's, so a call cannot fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "editor/cardopts.h"
#include "forms/controls.h"

namespace panel {

void Set(Ctl c, Prop prop, int32_t value);
void Caption(Ctl c, std::string_view text);
void Tag(Ctl c, std::string_view text);
void MakeVisible(Ctl c);
// A labelled list of a panel: the label's caption, the list's help text, the list emptied.
void ListRow(Ctl label, std::string_view caption, Ctl list, std::string_view help);
void Add(Ctl list, std::string_view item);
void Select(Ctl list, int32_t index);
// Selects the first item whose value (the number from character 22) is value; none matching
// leaves the selection as it is.
void SelectValue(Ctl list, int32_t value);
int32_t Index(Ctl list);
int32_t Count(Ctl list);
int32_t LastIndex(Ctl list);
std::string Selected(Ctl list);
// The value of the selected item: the number from character 22.
int16_t SelectedValue(Ctl list);
int32_t CheckValue();
// The check box's value as initialCheck keeps it.
std::string CheckText();
// Label1 as the panels' notices use it: at row 0, left-aligned, 36 wide, height rows high, or
// as many more as its text needs within the frame (a notice is never cut).
inline constexpr int32_t kNoticeWidth = 36;
void Notice(std::string_view text, int32_t height);

// Where a procedure of the dialog reports a failure: "CARDOPTS.F>procedure", and ":place" when
// it reports from more than one place (place 1, 2, ...).
struct Where {
  const char* procedure;
  int place = 0;
};
// The title's location text of a failure reported at where.
std::string LocationOf(Where where);
// A resource read into a buffer of the editor (LoadInto, its size into *size when given); a
// failure is reported as the library's error at where. True when it was read.
[[nodiscard]] bool LoadRecord(const char* type, int16_t id, std::span<uint8_t> buffer, Where where,
                              size_t* size = nullptr);
// The first length bytes of record stored as the resource's data (ChangeResData); a failure is
// reported at where. True when it was stored.
[[nodiscard]] bool StoreRecord(const char* type, int16_t id, std::span<const uint8_t> record,
                               size_t length, Where where);
// The whole record stored.
[[nodiscard]] inline bool StoreRecord(const char* type, int16_t id, std::span<const uint8_t> record,
                                      Where where) {
  return StoreRecord(type, id, record, record.size(), where);
}

// A stored flag as the check box leaves it: the stored value while the box shows what it means
// (any value other than 0 shows as checked, so a 2 stays a 2), otherwise the box's 0 or 1.
uint16_t FlagFromCheck(uint16_t stored);
// A text field: the text's characters, blank-padded to the field's width less one, then end.
void PutField(std::span<uint8_t> field, const std::string& text, char end);

}  // namespace panel
