/*
 * Builds one frame of the forms display in a CellGrid, from the state Forms() holds. ComposeScreen
 * lays down the desktop, walks the z-order and draws each visible form, then its open list, then
 * the message boxes, so whatever is drawn later covers what came before. DrawForm finds each
 * control's rectangle and clip area with PlaceControl and passes them to the drawing function for
 * its kind. Cells are written through a Painter, which clips them and turns colours into greys on
 * a monochrome display; shadows instead recolour cells that are already there, so the order of
 * drawing matters.
 */
#include "forms/draw.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "forms/clock.h"
#include "forms/events.h"
#include "forms/hosttext.h"
#include "forms/msgbox_internal.h"
#include "forms/palette.h"

namespace {

// An attribute has four bits for each colour, so higher bits of a slot are dropped before they
// could spill into the other half.
uint8_t Slot(SystemColorSlot s) {
  return static_cast<uint8_t>(GetSystemColor(s) & 0x0F);
}
// Tests the unmasked value, for slots that serve as switches instead of colours.
bool SlotOn(SystemColorSlot s) {
  return GetSystemColor(s) != 0;
}

uint8_t SelectedAttr() {
  return MakeAttr(Slot(SystemColorSlot::kMenuSelectedForeColor),
                  Slot(SystemColorSlot::kMenuSelectedBackColor));
}

// Swaps the two halves of an attribute: 0x1F becomes 0xF1.
uint8_t Reverse(uint8_t attr) {
  return static_cast<uint8_t>(((attr & 0x0F) << 4) | (attr >> 4));
}

// A control's foreground in its state: the disabled colour on a colour display; on a
// monochrome one its own colour (the cells are marked dim instead).
int StateFore(int fore, bool enabled) {
  // The dim mark for the monochrome case is set by DrawForm on the control's painter, before the
  // control is drawn.
  if (enabled || MonochromeMarks()) return fore;
  return Slot(SystemColorSlot::kDisabledItemForeColor);
}

// Draws a caption's text with its access letter in the access-key colour. On a monochrome
// display the reverse bar of a focused caption stays whole: its access letter is not coloured.
void CaptionText(Painter& p, int r, int c, const ParsedCaption& cap, size_t start, size_t length,
                 uint8_t attr, bool enabled, bool focused = false) {
  std::string_view text(cap.text);
  // substr cuts length at the end of the text, but throws when start lies beyond it, so callers
  // must pass a start within the caption.
  text = text.substr(start, length);
  p.Cells(r, c, cap, start, text.size(), attr);
  if (!enabled || cap.access < 0 || (focused && MonochromeMarks())) return;
  auto access = static_cast<size_t>(cap.access);
  // The access position counts from the start of the whole caption, while a wrapped label draws
  // one line per call, so the letter is coloured only by the call whose range holds it. With
  // access 7, start 5 and column 10, it lands in column 12.
  if (access >= start && access < start + text.size()) {
    uint8_t a = MakeAttr(Slot(SystemColorSlot::kAccessKeyForeColor), attr >> 4);
    p.Put(r, c + static_cast<int>(access - start), static_cast<uint8_t>(cap.text[access]), a);
  }
}

// Text longer than the width starts at the left edge, so its beginning stays visible. Centring 3
// characters in 10 columns puts them at left + 3; the odd blank goes to the right.
int AlignedColumn(int left, int width, int length, int alignment) {
  if (alignment == 1) return left + std::max(0, width - length);
  if (alignment == 2) return left + std::max(0, (width - length) / 2);
  return left;
}

// Blanks at the end of a line would push right-aligned or centred text away from its proper
// column.
size_t TrimmedLength(const std::string& text, size_t start, size_t length) {
  while (length > 0 && text[start + length - 1] == ' ') --length;
  return length;
}

void DrawText(Painter& p, const Rect& area, const ParsedCaption& cap, int alignment, uint8_t attr,
              bool enabled) {
  if (area.height <= 0 || area.width <= 0) return;
  // An area one row high is not wrapped: each line is cut at the width instead. Lines beyond the
  // height are dropped by the loop below.
  auto lines = LayoutLines(cap.text, area.width, area.height > 1);
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < area.height; ++i) {
    auto [start, length] = lines[i];
    if (alignment != 0) length = TrimmedLength(cap.text, start, length);
    int col = AlignedColumn(area.left, area.width, static_cast<int>(length), alignment);
    CaptionText(p, area.top + static_cast<int>(i), col, cap, start, length, attr, enabled);
  }
}

void DrawLabel(Painter& p, const ControlInst& c, const Rect& r, bool enabled) {
  int fore = StateFore(c.fore, enabled);
  uint8_t attr = MakeAttr(fore, c.back);
  p.Fill(r, attr);
  Rect inside = r;
  // The border takes a cell on every side, so a bordered label two rows high has no row left for
  // text and DrawText returns at once.
  if (c.border != 0) {
    p.Box(r, attr);
    inside = r.Shrink(1);
  }
  DrawText(p, inside, CaptionOf(c), c.alignment, attr, enabled);
}

void DrawFrame(Painter& p, const ControlInst& c, const Rect& r, bool enabled) {
  int fore = StateFore(c.fore, enabled);
  uint8_t attr = MakeAttr(fore, c.back);
  p.Fill(r, attr);
  p.Box(r, attr);
  ParsedCaption cap = CaptionOf(c);
  // The caption overwrites the top border between the corners. The width test also keeps r.width -
  // 2 positive before it is cast to an unsigned type.
  if (!cap.text.empty() && r.width > 2)
    CaptionText(p, r.top, r.left + 1, cap, 0,
                std::min<size_t>(cap.text.size(), static_cast<size_t>(r.width - 2)), attr, enabled);
}

// The list shows as many characters of its item as it is wide; its arrow stands in the
// column just right of it (where the parent has room), so it hides none of them.
void DrawDropDown(Painter& p, const ControlInst& c, const Rect& r, bool enabled, bool focused) {
  int fore = StateFore(c.fore, enabled);
  uint8_t attr = MakeAttr(fore, c.back);
  uint8_t textAttr = focused ? FocusAttr(attr) : attr;
  Rect text{r.top, r.left, std::min(r.height, 1), r.width};
  p.Fill(text, textAttr);
  // With no selection (-1) the row stays filled but blank; the upper check keeps an index past the
  // items from being read.
  if (c.listIndex >= 0 && static_cast<size_t>(c.listIndex) < c.items.size()) {
    ParsedCaption item = ItemOf(c, static_cast<size_t>(c.listIndex));
    size_t length = std::min(item.text.size(), static_cast<size_t>(std::max(0, text.width)));
    p.Cells(r.top, r.left, item, 0, length, textAttr);
  }
  // This column lies outside r, so the fill above does not cover it, and the arrow appears only if
  // the clip area reaches that far. It keeps the unfocused colours.
  if (r.width > 0) p.Put(r.top, r.left + r.width, glyph::kDownArrow, attr);
}

void DrawCheckBox(Painter& p, const ControlInst& c, const Rect& r, bool enabled, bool focused) {
  int fore = StateFore(c.fore, enabled);
  uint8_t attr = MakeAttr(fore, c.back);
  p.Fill(r, attr);
  // The box takes three cells and a blank separates it from the caption, hence the 3 and the 4.
  // Right-aligned at left 5 and width 20, the box fills columns 22 to 24 and the caption has
  // columns 5 to 20.
  int box = c.alignment == 1 ? r.left + r.width - 3 : r.left;
  p.Text(r.top, box, c.value != 0 ? "[X]" : "[ ]", attr);
  ParsedCaption cap = CaptionOf(c);
  // Focus highlights the caption alone; the brackets keep the normal colours.
  uint8_t capAttr = focused ? FocusAttr(attr) : attr;
  int capLeft = c.alignment == 1 ? r.left : r.left + 4;
  int capWidth = std::max(0, r.width - 4);
  size_t length = std::min(cap.text.size(), static_cast<size_t>(capWidth));
  CaptionText(p, r.top, capLeft, cap, 0, length, capAttr, enabled, focused);
}

void DrawButton(Painter& p, const ControlInst& c, const Rect& r, bool enabled, bool focused) {
  // The text colour comes from the system colour slot, not from the control's own foreground; the
  // background is the control's.
  int fore = StateFore(Slot(SystemColorSlot::kComButtonForeColor), enabled);
  uint8_t attr = MakeAttr(fore, c.back);
  p.Fill(r, attr);
  ParsedCaption cap = CaptionOf(c);
  // A border needs three rows to leave one for the caption. Lower buttons are drawn on their top
  // row as "< caption >".
  if (r.height >= 3) {
    // The three-dimensional look uses white for the top and left edges and black for the bottom
    // and right. Focus shows as a double line in both styles.
    if (SlotOn(SystemColorSlot::kThreeD))
      p.Box(r, MakeAttr(15, c.back), focused, MakeAttr(0, c.back));
    else
      p.Box(r, attr, focused);
    Rect inside = r.Shrink(1);
    // With an even number of inside rows the caption takes the upper of the two middle ones: a
    // height of 4 gives the first inside row, a height of 5 the second.
    int row = inside.top + (inside.height - 1) / 2;
    size_t length = std::min(cap.text.size(), static_cast<size_t>(std::max(0, inside.width)));
    int col = AlignedColumn(inside.left, inside.width, static_cast<int>(length), 2);
    CaptionText(p, row, col, cap, 0, length, focused ? FocusAttr(attr) : attr, enabled, focused);
    return;
  }
  // The "< " in front moves the access letter two cells to the right; -1 must stay -1, or a
  // caption without a key would get a coloured letter.
  ParsedCaption shown{"< " + cap.text + " >", cap.access >= 0 ? cap.access + 2 : -1, {}};
  // Codes are matched to cells by index, so the two added cells at either end need a zero code
  // each to keep the caption's codes on their own characters.
  if (!cap.codes.empty()) {
    shown.codes = {0, 0};
    shown.codes.insert(shown.codes.end(), cap.codes.begin(), cap.codes.end());
    shown.codes.insert(shown.codes.end(), {0, 0});
  }
  int length = std::min(static_cast<int>(shown.text.size()), r.width);
  int col = AlignedColumn(r.left, r.width, length, 2);
  CaptionText(p, r.top, col, shown, 0, static_cast<size_t>(length),
              focused ? FocusAttr(attr) : attr, enabled, focused);
}

void DrawClock(Painter& p, const ControlInst& c, const Rect& r) {
  uint8_t attr = MakeAttr(c.fore, c.back);
  p.Fill(r, attr);
  Screen* screen = Forms().screen;
  // The time is read when the clock is drawn, so it advances only when the screen is composed
  // again. Without a screen it shows the text for time 0.
  int32_t now = screen != nullptr ? screen->Now().msOfDay : 0;
  std::string text = FormatClockTime(now, c.style);
  int col = AlignedColumn(r.left, r.width, static_cast<int>(text.size()), c.alignment);
  p.Text(r.top, col, text, attr, r.width);
}

void DrawPopup(CellGrid& grid, const FormInst& f, int16_t index, CursorState& cursor) {
  const ControlInst& c = f.controls[static_cast<size_t>(index)];
  int rows = 0;
  Rect box = PopupRect(f, index, &rows);
  // The clip area is the whole grid, not the form's inside, so the list can reach past the edges
  // of its form.
  Painter p(grid, Rect{0, 0, grid.rows, grid.cols});
  if (SlotOn(SystemColorSlot::kActiveWindowShadow)) p.Shadow(box);
  uint8_t attr = MakeAttr(c.fore, c.back);
  p.Fill(box, attr);
  p.Box(box, attr);
  FormsState& st = Forms();
  for (int i = 0; i < rows; ++i) {
    // Row i shows the item at openScroll + i; the check below ends the loop when the scroll
    // position leaves fewer items than rows.
    int item = st.openScroll + i;
    if (item < 0 || static_cast<size_t>(item) >= c.items.size()) break;
    bool lit = item == st.openHighlight;
    uint8_t a = lit ? FocusAttr(attr) : attr;
    Rect line{box.top + 1 + i, box.left + 1, 1, box.width - 2};
    p.Fill(line, a);
    ParsedCaption text = ItemOf(c, static_cast<size_t>(item));
    p.Cells(line.top, line.left, text, 0,
            std::min(text.text.size(), static_cast<size_t>(std::max(0, line.width))), a);
    // The text cursor follows the highlighted item and replaces the position DrawForm set for the
    // closed list.
    if (lit) cursor = CursorState{line.top, line.left, true};
  }
  // Drawn after the box because the bar replaces part of its right border. The thumb in turn goes
  // on after the track it covers.
  PopupScrollBar bar = PopupScrollBarOf(f, index, st.openScroll);
  if (bar.shown) {
    uint8_t track = MakeAttr(Slot(SystemColorSlot::kScrollBarForeColor),
                             Slot(SystemColorSlot::kScrollBarBackColor));
    for (int i = 0; i < bar.trackRows; ++i) p.Put(bar.trackTop + i, bar.col, glyph::kShade, track);
    p.Put(bar.thumbRow, bar.col, glyph::kBlock, track);
    if (bar.upRow >= 0) p.Put(bar.upRow, bar.col, glyph::kUpArrow, track);
    if (bar.downRow >= 0) p.Put(bar.downRow, bar.col, glyph::kDownArrow, track);
  }
}

void DrawForm(CellGrid& grid, const FormInst& f, bool active, CursorState& cursor) {
  Rect all{0, 0, grid.rows, grid.cols};
  Painter p(grid, all);
  Rect r = FormRect(f);
  // The shadow darkens cells drawn earlier, so the forms underneath must already be in the grid.
  if (active && f.border != 0 && SlotOn(SystemColorSlot::kActiveWindowShadow)) p.Shadow(r);
  p.Fill(r, MakeAttr(f.fore, f.back));
  if (f.border != 0) {
    uint8_t borderAttr = active ? MakeAttr(Slot(SystemColorSlot::kActiveBorderForeColor),
                                           Slot(SystemColorSlot::kActiveBorderBackColor))
                                : MakeAttr(f.fore, f.back);
    p.Box(r, borderAttr);
    // The title gets a blank on either side and is centred between the corners, over the top
    // border. When it is too long, its end is cut off.
    if (!f.caption.empty() && r.width > 4) {
      std::string title = " " + f.caption + " ";
      int length = std::min(static_cast<int>(title.size()), r.width - 2);
      int col = AlignedColumn(r.left + 1, r.width - 2, length, 2);
      p.Text(r.top, col, title,
             MakeAttr(Slot(SystemColorSlot::kTitleBarForeColor),
                      Slot(SystemColorSlot::kTitleBarBackColor)),
             length);
    }
  }
  // Controls are drawn in index order and later ones overwrite earlier ones. A frame fills its
  // whole rectangle, so controls inside it show only if their index is higher than the frame's.
  for (size_t i = 0; i < f.controls.size(); ++i) {
    auto index = static_cast<int16_t>(i);
    if (!EffectivelyVisible(f, index)) continue;
    const ControlInst& c = f.controls[i];
    Placement place = PlaceControl(f, index);
    // Each control gets its own painter, so its clip area and its dim mark cannot carry over to
    // the next control.
    Painter cp(grid, place.clip.Intersect(all));
    bool enabled = EffectivelyEnabled(f, index);
    if (!enabled && MonochromeMarks()) cp.SetMarks(cellmark::kDim);
    bool focused = active && f.focus == index;
    const Rect& cr = place.rect;
    switch (c.kind) {
      case ControlKind::kLabel:
        DrawLabel(cp, c, cr, enabled);
        break;
      case ControlKind::kFrame:
        DrawFrame(cp, c, cr, enabled);
        break;
      case ControlKind::kDropDown:
        DrawDropDown(cp, c, cr, enabled, focused);
        if (focused) cursor = CursorState{cr.top, cr.left, true};
        break;
      case ControlKind::kCheckBox:
        DrawCheckBox(cp, c, cr, enabled, focused);
        // The cursor stands on the middle cell of the box, where the X appears, so it has to
        // follow the box to the right side when the alignment is 1.
        if (focused)
          cursor =
              CursorState{cr.top, (c.alignment == 1 ? cr.left + cr.width - 3 : cr.left) + 1, true};
        break;
      case ControlKind::kButton:
        DrawButton(cp, c, cr, enabled, focused);
        if (focused)
          cursor = CursorState{cr.top + (cr.height >= 3 ? 1 : 0),
                               cr.left + (cr.height >= 3 ? 1 : 0), true};
        break;
      case ControlKind::kClock:
        DrawClock(cp, c, cr);
        break;
      default:
        break;
    }
    // A focused control can lie partly or wholly outside its parent's area; its cells are clipped
    // there, and the cursor must not show where the control does not.
    if (focused && !place.clip.Intersect(all).Contains(cursor.row, cursor.col))
      cursor.visible = false;
  }
}

}  // namespace

ParsedCaption CaptionOf(const ControlInst& c) {
  // Host text skips ParseCaption, so an "&" in it is an ordinary character and there is no access
  // key.
  if (!c.hostText) return ParseCaption(c.caption);
  HostCells cells = HostTextCells(c.caption);
  return ParsedCaption{std::move(cells.text), -1, std::move(cells.codes)};
}

ParsedCaption ItemOf(const ControlInst& c, size_t item) {
  // List items have no access keys, so an "&" in an item is shown as it stands.
  if (!c.hostText) return ParsedCaption{c.items[item], -1, {}};
  HostCells cells = HostTextCells(c.items[item]);
  return ParsedCaption{std::move(cells.text), -1, std::move(cells.codes)};
}

// Rectangles that do not meet give a height or width of 0, never a negative one, and Contains is
// then false for every cell.
Rect Rect::Intersect(const Rect& o) const {
  int t = std::max(top, o.top);
  int l = std::max(left, o.left);
  int b = std::min(top + height, o.top + o.height);
  int r = std::min(left + width, o.left + o.width);
  return Rect{t, l, std::max(0, b - t), std::max(0, r - l)};
}

// "&&" stands for one "&", a lone "&" at the very end is kept, and the first marked letter wins;
// later marks are removed without effect. "A&&B &C" gives the text "A&B C" with access 4.
ParsedCaption ParseCaption(std::string_view caption) {
  ParsedCaption out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
      if (caption[i] != '&' && out.access < 0) out.access = static_cast<int>(out.text.size());
    }
    out.text += caption[i];
  }
  return out;
}

char AccessKeyOf(std::string_view caption) {
  ParsedCaption cap = ParseCaption(caption);
  if (cap.access < 0) return 0;
  // toupper is undefined for negative values, and a char above 127 may be negative, so it is cast
  // to unsigned char first.
  return static_cast<char>(
      std::toupper(static_cast<unsigned char>(cap.text[static_cast<size_t>(cap.access)])));
}

std::vector<std::pair<size_t, size_t>> LayoutLines(const std::string& text, int width, bool wrap) {
  std::vector<std::pair<size_t, size_t>> lines;
  if (width <= 0) return lines;
  auto w = static_cast<size_t>(width);
  size_t pos = 0;
  // The <= lets an empty text through once, which yields one line of length 0 instead of none.
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    size_t p = pos;
    if (!wrap) {
      lines.emplace_back(p, std::min(end - p, w));
    } else {
      while (end - p > w) {
        // The search starts at p + w, one past the last cell that fits, so a word ending exactly
        // at the width stays on the line. "one two three" at width 7 gives {0, 7} and {8, 5}; the
        // blank at 7 belongs to neither line.
        size_t blank = text.rfind(' ', p + w);
        if (blank != std::string::npos && blank > p && blank < end) {
          lines.emplace_back(p, blank - p);
          p = blank + 1;
        } else {
          // No blank lies after the start of this line, so the word is cut at the width. This also
          // moves p forward, without which the loop would not end.
          lines.emplace_back(p, w);
          p += w;
        }
      }
      lines.emplace_back(p, end - p);
    }
    if (end >= text.size()) break;
    pos = end + 1;
    // A carriage return followed by a line feed is one break, not two. The check after it keeps a
    // break at the very end of the text from adding an empty line.
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    if (pos == text.size()) break;
  }
  return lines;
}

Rect FormRect(const FormInst& f) {
  return Rect{f.top, f.left, f.height, f.width};
}

Rect FormInside(const FormInst& f) {
  return f.border != 0 ? FormRect(f).Shrink(1) : FormRect(f);
}

// Positions are relative to the inside of the parent, so the recursion adds up the chain of frames
// and stops at a parent below 0; parent links must therefore never form a loop. In a bordered form
// at row 4, a control at top 1 in a frame at top 2 lands on row 5 + 2 + 1 + 1 = 9. The rectangle
// itself is not clipped; the clip area is narrowed by each frame on the way.
Placement PlaceControl(const FormInst& f, int16_t index) {
  const ControlInst& c = f.controls[static_cast<size_t>(index)];
  Rect originArea;
  Rect clip;
  if (c.parent < 0) {
    originArea = FormInside(f);
    clip = originArea;
  } else {
    Placement frame = PlaceControl(f, c.parent);
    originArea = frame.rect.Shrink(1);
    clip = originArea.Intersect(frame.clip);
  }
  Rect r{originArea.top + c.top, originArea.left + c.left, c.height, c.width};
  // A drop-down list occupies one row whatever its stored height, which also fixes where PopupRect
  // attaches the open list.
  if (c.kind == ControlKind::kDropDown) r.height = std::min(r.height, 1);
  return Placement{r, clip};
}

Rect PopupRect(const FormInst& f, int16_t index, int* rows) {
  const ControlInst& c = f.controls[static_cast<size_t>(index)];
  Rect at = PlaceControl(f, index).rect;
  int screenRows = Forms().screen != nullptr ? Forms().screen->Rows() : kLayoutRows;
  int n = std::min(static_cast<int>(c.items.size()), kDropRows);
  // The 2 is for the borders. The list opens upwards only if its rows do not fit below and there
  // is more room above. On 25 rows, a list at row 20 with 8 items has 2 rows below and 18 above,
  // so its box covers rows 10 to 19.
  int below = screenRows - (at.top + 1) - 2;
  int above = at.top - 2;
  bool up = below < n && above > below;
  n = std::max(0, std::min(n, up ? above : below));
  if (rows != nullptr) *rows = n;
  int height = n + 2;
  // Its border stands one column out on either side, so the items show as wide as the list
  // and right under its text.
  return Rect{up ? at.top - height : at.top + 1, at.left - 1, height, std::max(at.width, 1) + 2};
}

PopupScrollBar PopupScrollBarOf(const FormInst& f, int16_t index, int scroll) {
  PopupScrollBar bar;
  int rows = 0;
  Rect box = PopupRect(f, index, &rows);
  int items = static_cast<int>(f.controls[static_cast<size_t>(index)].items.size());
  // Beyond hiding a needless bar, this guarantees that maxScroll is at least 1, so the division
  // for the thumb is never by zero.
  if (items <= rows || rows <= 0) return bar;
  bar.shown = true;
  bar.col = box.left + box.width - 1;
  bar.trackTop = box.top + 1;
  bar.trackRows = rows;
  if (rows >= 3) {
    bar.upRow = bar.trackTop;
    bar.downRow = bar.trackTop + rows - 1;
    ++bar.trackTop;
    bar.trackRows -= 2;
  }
  int maxScroll = items - rows;
  int at = std::clamp(scroll, 0, maxScroll);
  // Scales the scroll position to the track, rounding to the nearest row. With 20 items in 8 rows
  // the track has 6 rows and maxScroll is 12: scroll 0 gives offset 0, scroll 6 gives (30 + 6) /
  // 12 = 3, and scroll 12 gives 5, the last row.
  bar.thumbRow = bar.trackTop + (at * (bar.trackRows - 1) + maxScroll / 2) / maxScroll;
  return bar;
}

// Foregrounds 1 to 8 become light grey and 9 to 15 white; background 8 counts as dark. 0x1E
// becomes 0x0F. Different colours can fall together, as 0x71 becomes 0x77, so callers pass the
// result to MonoContrast.
uint8_t MonoGrey(uint8_t attr) {
  const int fore = attr & 0x0F, back = attr >> 4;
  const int greyFore = fore == 0 ? 0 : (fore >= 9 ? 15 : 7);
  const int greyBack = back == 7 || back >= 9 ? 7 : 0;
  return MakeAttr(greyFore, greyBack);
}

// 0x77 becomes 0x70 and 0x00 becomes 0x07; the background is kept.
uint8_t MonoContrast(uint8_t attr) {
  int fore = attr & 0x0F, back = attr >> 4;
  if (fore != back) return attr;
  bool light = back == 7 || back >= 9;
  return MakeAttr(light ? 0 : 7, back);
}

uint8_t FocusAttr(uint8_t normal) {
  if (!MonochromeMarks()) return SelectedAttr();
  // Contrast is settled before the swap, so the bar is readable. 0x1E becomes 0x0F and then 0xF0,
  // which Put reduces to 0x70, black on light grey.
  return Reverse(MonoContrast(MonoGrey(normal)));
}

Painter::Painter(CellGrid& grid, Rect clip) : grid_(grid), clip_(clip), mono_(MonochromeMarks()) {}

void Painter::Put(int r, int c, uint8_t ch, uint8_t attr, uint32_t code) {
  // Callers may pass positions off the screen or outside the clip area; such cells are dropped
  // here, so the drawing functions need no edge checks of their own.
  if (!clip_.Contains(r, c) || !grid_.Contains(r, c)) return;
  grid_.At(r, c) = Cell{ch, mono_ ? MonoContrast(MonoGrey(attr)) : attr, marks_, code};
}

void Painter::Cells(int r, int c, const ParsedCaption& cells, size_t start, size_t length,
                    uint8_t attr) {
  // Plain captions have an empty codes vector, and their cells get code 0.
  for (size_t i = start; i < start + length && i < cells.text.size(); ++i)
    Put(r, c + static_cast<int>(i - start), static_cast<uint8_t>(cells.text[i]), attr,
        i < cells.codes.size() ? cells.codes[i] : 0);
}

void Painter::Text(int r, int c, std::string_view text, uint8_t attr, int width) {
  size_t n = width < 0 ? text.size() : std::min(text.size(), static_cast<size_t>(width));
  for (size_t i = 0; i < n; ++i)
    Put(r, c + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
}

void Painter::Fill(const Rect& rect, uint8_t attr, uint8_t ch) {
  for (int r = rect.top; r < rect.top + rect.height; ++r)
    for (int c = rect.left; c < rect.left + rect.width; ++c) Put(r, c, ch, attr);
}

void Painter::Box(const Rect& b, uint8_t attr, bool dbl, int lowAttr) {
  if (b.height <= 0 || b.width <= 0) return;
  // A negative lowAttr means one colour for all edges. It is an int because 0, black on black, is
  // a valid attribute.
  uint8_t low = lowAttr < 0 ? attr : static_cast<uint8_t>(lowAttr);
  uint8_t h = dbl ? glyph::kDH : glyph::kH, v = dbl ? glyph::kDV : glyph::kV;
  int bottom = b.top + b.height - 1, right = b.left + b.width - 1;
  // A single column or row has no room for separate corners, so it is drawn as a plain line. Width
  // is tested first, so a box of one cell is a vertical line.
  if (b.width == 1) {
    for (int r = b.top; r <= bottom; ++r) Put(r, b.left, v, attr);
    return;
  }
  if (b.height == 1) {
    for (int c = b.left; c <= right; ++c) Put(b.top, c, h, attr);
    return;
  }
  for (int c = b.left + 1; c < right; ++c) {
    Put(b.top, c, h, attr);
    Put(bottom, c, h, low);
  }
  for (int r = b.top + 1; r < bottom; ++r) {
    Put(r, b.left, v, attr);
    Put(r, right, v, low);
  }
  // Of the corners only the top left takes the main colour; the other three touch a low edge and
  // take its colour.
  Put(b.top, b.left, dbl ? glyph::kDTL : glyph::kTL, attr);
  Put(b.top, right, dbl ? glyph::kDTR : glyph::kTR, low);
  Put(bottom, b.left, dbl ? glyph::kDBL : glyph::kBL, low);
  Put(bottom, right, dbl ? glyph::kDBR : glyph::kBR, low);
}

// Dark grey on black, keeping the characters beneath. On a display of 8 colours dark grey
// shows as black, like the dark grey desktop, so the shadow is drawn in light grey on black
// there, its blank cells in the light shade character.
void Painter::ShadowCell(int r, int c, bool eightColours) {
  if (!clip_.Contains(r, c) || !grid_.Contains(r, c)) return;
  // The cell is changed in place and not through Put, which would replace its character.
  Cell& cell = grid_.At(r, c);
  if (!eightColours) {
    cell.attr = 0x08;
    return;
  }
  cell.attr = 0x07;
  // These characters show as blanks, and light grey on black would leave them plain black, so the
  // shadow would not be seen.
  if (cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF) cell.ch = glyph::kShade;
}

void Painter::Shadow(const Rect& b) {
  Screen* s = Forms().screen;
  bool eight = s != nullptr && s->Colors() == 8;
  // The shadow is two columns wide and one row high, set off from the top and left edges. For a
  // box at row 2, column 10, 5 high and 20 wide, it covers columns 30 and 31 on rows 3 to 7 and
  // columns 12 to 29 on row 7.
  for (int r = b.top + 1; r <= b.top + b.height; ++r)
    for (int c = b.left + b.width; c < b.left + b.width + 2; ++c) ShadowCell(r, c, eight);
  for (int c = b.left + 2; c < b.left + b.width; ++c) ShadowCell(b.top + b.height, c, eight);
}

void ComposeScreen(CellGrid& grid, CursorState& cursor) {
  FormsState& st = Forms();
  Screen* s = st.screen;
  int rows = s != nullptr ? s->Rows() : kLayoutRows, cols = s != nullptr ? s->Cols() : kLayoutCols;
  cursor = CursorState{};
  // The layout's positions do not fit here, so only the message is drawn, and the cursor keeps its
  // default state.
  if (ScreenTooSmall()) {
    grid.Resize(rows, cols);
    std::string message = "needs " + std::to_string(kLayoutCols) + "x" +
                          std::to_string(kLayoutRows) + ", have " + std::to_string(cols) + "x" +
                          std::to_string(rows);
    Painter p(grid, Rect{0, 0, rows, cols});
    p.Text(0, 0, message, 0x07);
    return;
  }
  // This slot holds a character for the desktop cells, not a colour, so it is not masked to four
  // bits.
  uint8_t fill = static_cast<uint8_t>(GetSystemColor(SystemColorSlot::kDesktopPattern));
  uint8_t desktop =
      MakeAttr(Slot(SystemColorSlot::kDesktopForeColor), Slot(SystemColorSlot::kDesktopBackColor));
  // Desktop cells enter the grid through Resize and not through Painter::Put, so the conversion to
  // greys has to be done here.
  if (MonochromeMarks()) desktop = MonoContrast(MonoGrey(desktop));
  grid.Resize(rows, cols, Cell{fill, desktop});
  // While a message box is open it is the active window; the forms below show no focus.
  Ctl active = MsgBoxOpen() ? Ctl{} : ActiveForm();
  // The z-order runs from the back to the front, as each form paints over those drawn before it.
  for (int16_t slot : st.zorder) {
    FormInst* f = st.forms[static_cast<size_t>(slot)].get();
    if (f == nullptr || !f->visible) continue;
    CursorState formCursor;
    bool isActive = active.form == slot;
    DrawForm(grid, *f, isActive, formCursor);
    // Each form fills in a cursor of its own, and just the active form's is taken over.
    if (isActive) cursor = formCursor;
    // The open list is drawn straight after its form, so it covers that form, while forms further
    // forward still cover the list. ControlPtr guards against a handle that no longer leads to a
    // control.
    if (st.openList.form == slot && ControlPtr(st.openList) != nullptr)
      DrawPopup(grid, *f, st.openList.index, cursor);
  }
  // Last, so that message boxes lie over every form and open list; they receive the cursor too and
  // can move it.
  DrawMsgBoxes(grid, cursor);
}
