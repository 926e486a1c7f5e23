// Composing the screen from the forms (internal to the toolkit): geometry, captions and the
// painter that the message box shares.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/display.h"
#include "forms/state.h"
#include "platform/screen/screen.h"

struct Rect {
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
  bool Contains(int r, int c) const {
    return r >= top && c >= left && r < top + height && c < left + width;
  }
  Rect Intersect(const Rect& o) const;
  Rect Shrink(int n) const { return Rect{top + n, left + n, height - 2 * n, width - 2 * n}; }
};

// The cells of code page 437 the toolkit draws with.
namespace glyph {
inline constexpr uint8_t kH = 0xC4, kV = 0xB3, kTL = 0xDA, kTR = 0xBF, kBL = 0xC0, kBR = 0xD9;
inline constexpr uint8_t kDH = 0xCD, kDV = 0xBA, kDTL = 0xC9, kDTR = 0xBB, kDBL = 0xC8, kDBR = 0xBC;
inline constexpr uint8_t kDownArrow = 0x19, kUpArrow = 0x18, kShade = 0xB0, kBlock = 0xDB;
}  // namespace glyph

inline constexpr int kDropRows = 8;  // items an open list shows at once

// A caption without its "&" marks, and the position of its access key (-1: none).
struct ParsedCaption {
  std::string text;  // one byte per cell
  int access = -1;
  std::vector<uint32_t> codes;  // host text: the Unicode character of each cell (hosttext.h)
};
ParsedCaption ParseCaption(std::string_view caption);
// The caption of a control as it is drawn: host text as it is, else with its "&" marks taken
// out.
ParsedCaption CaptionOf(const ControlInst& c);
// Text of a list's item as it is drawn.
ParsedCaption ItemOf(const ControlInst& c, size_t item);
// The access key letter of a caption in upper case; 0 when it has none.
char AccessKeyOf(std::string_view caption);
// Lines of text for an area width wide: split at carriage returns (and line feeds) and, when
// wrap, broken after blanks (a word longer than the width is cut). Each is {start, length}.
std::vector<std::pair<size_t, size_t>> LayoutLines(const std::string& text, int width, bool wrap);

Rect FormRect(const FormInst& form);
Rect FormInside(const FormInst& form);
// Where a control is on the screen, and the area it is clipped to.
struct Placement {
  Rect rect;
  Rect clip;
};
Placement PlaceControl(const FormInst& form, int16_t index);
// The open item list of a drop-down list and the number of item rows it shows; its items are
// as wide as the list and start in its column.
Rect PopupRect(const FormInst& form, int16_t index, int* rows);
// The scroll bar an open list shows in its right border when it holds more items than it
// shows: an up arrow on the first item row and a down arrow on the last, the track between
// them and the thumb on the track (at its top for the first scroll position, at its bottom
// for the last). Under three rows there are no arrows and the whole column is track.
struct PopupScrollBar {
  bool shown = false;
  int col = 0;
  int upRow = -1;  // the arrows' rows; -1: none
  int downRow = -1;
  int trackTop = 0;
  int trackRows = 0;
  int thumbRow = 0;
};
PopupScrollBar PopupScrollBarOf(const FormInst& form, int16_t index, int scroll);

// On a monochrome display (MonochromeMarks): attr, with a foreground equal to its background
// replaced by black (light background) or light grey (dark background); otherwise attr.
uint8_t MonoContrast(uint8_t attr);
// A colour attribute in the greys of a monochrome display: a background light grey (from a
// light colour) or black, a foreground black, light grey or white (from a bright colour).
// Drawing on a monochrome display goes through it, so that no colour shows there.
uint8_t MonoGrey(uint8_t attr);
// The colours of a focused control, a highlighted item or a focused button whose unfocused
// colours are normal: the selected-item slots on a colour display, reverse video of normal
// on a monochrome one.
uint8_t FocusAttr(uint8_t normal);

// Puts cells into a grid, clipped; on a monochrome display every cell gets MonoContrast.
class Painter {
 public:
  Painter(CellGrid& grid, Rect clip);
  // Marks (cellmark bits) for the cells put from now on.
  void SetMarks(uint8_t marks) { marks_ = marks; }
  // code: the Unicode character of a cell of host text (0: ch shows itself).
  void Put(int r, int c, uint8_t ch, uint8_t attr, uint32_t code = 0);
  // Text from (r, c), at most width cells (negative: no limit).
  void Text(int r, int c, std::string_view text, uint8_t attr, int width = -1);
  // Cells [start, start + length) of a caption, from (r, c).
  void Cells(int r, int c, const ParsedCaption& cells, size_t start, size_t length, uint8_t attr);
  void Fill(const Rect& rect, uint8_t attr, uint8_t ch = ' ');
  // A box; width 1 draws a vertical line, height 1 a horizontal one. lowAttr colours the
  // bottom and right edges (for the three-dimensional look).
  void Box(const Rect& rect, uint8_t attr, bool doubleLine = false, int lowAttr = -1);
  // The window shadow below and to the right of rect.
  void Shadow(const Rect& rect);

 private:
  void ShadowCell(int r, int c, bool eightColours);
  CellGrid& grid_;
  Rect clip_;
  bool mono_;
  uint8_t marks_ = 0;
};

void ComposeScreen(CellGrid& grid, CursorState& cursor);
