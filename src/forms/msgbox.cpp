/*
 * Runs modal message boxes as a stack whose last entry takes the input. MsgBox turns the button
 * set into a BoxInst and then either asks the installed answerer or pushes the box and runs a
 * nested input loop until a button is pressed or the forms end. Drawing and mouse hits both
 * compute positions through Arrange, so a click lands on what was painted. The stack and the
 * answerer are module state shared by these functions.
 */
#include "forms/msgbox.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "forms/display.h"
#include "forms/draw.h"
#include "forms/events.h"
#include "forms/hosttext.h"
#include "forms/msgbox_internal.h"
#include "forms/palette.h"
#include "forms/state.h"

namespace {

using Button = MsgBoxButton;

// The message and the title are host text (hosttext.h): what the system's messages carry
// besides their own ASCII words comes from the host (paths, settings keys).
struct BoxInst {
  ParsedCaption message;
  ParsedCaption title;
  std::vector<Button> buttons;
  size_t focus = 0;
  bool answered = false;
  int16_t answer = 0;
  int16_t escapeAnswer = 0;  // 0: Esc does nothing
  // Answered when the loop ends without a press. It differs from escapeAnswer in a Yes/No box,
  // where Esc does nothing but this is No.
  int16_t cautious = 0;
};

struct MsgBoxState {
  // Boxes are held by pointer so that their addresses stay valid while nested boxes grow the
  // vector; MsgBox keeps a raw pointer to its own.
  std::vector<std::unique_ptr<BoxInst>> stack;  // open boxes, innermost last
};
MsgBoxState g_boxes;
MsgBoxAnswerer g_answerer = nullptr;

struct Layout {
  Rect box;
  std::vector<std::pair<size_t, size_t>> lines;
  int buttonRow = 0;
  std::vector<int> buttonCols;
};

// The 4 extra columns are the "< " and " >" that DrawBox puts around the text, so OK takes 6.
int ButtonWidth(const Button& b) {
  return static_cast<int>(std::string_view(b.text).size()) + 4;
}

// Sizes and centres the box for the given screen. For OK and Cancel with a short one-line text on
// 25 by 80: content 18, width 24, height 6, box at row 9, column 28, buttons at columns 31 and 39
// of row 13.
Layout Arrange(const BoxInst& b, int rows, int cols) {
  Layout out;
  int longest = 0;
  // This first pass uses a width beyond the longest message MsgBox accepts, so it measures the
  // lines before any wrapping.
  for (auto [start, length] : LayoutLines(b.message.text, 1 << 20, false)) {
    (void)start;
    longest = std::max(longest, static_cast<int>(length));
  }
  int buttonsWidth = 0;
  for (const Button& button : b.buttons) buttonsWidth += ButtonWidth(button) + 2;
  // Takes off the gap counted after the last button: 6 + 2 + 10 + 2 - 2 = 18 for OK and Cancel.
  buttonsWidth -= 2;
  int content = std::max({longest, buttonsWidth, static_cast<int>(b.title.text.size()) + 2});
  // The 6 columns are a border and two blanks on each side; DrawBox starts the text at left + 3 to
  // match.
  int width = std::min(cols, content + 6);
  int textWidth = std::max(1, width - 6);
  out.lines = LayoutLines(b.message.text, textWidth, true);
  // Five rows go to the two borders, the blank rows above and below the text, and the button row,
  // so 25 rows leave room for 20 lines of text.
  int shown = std::max(0, std::min(static_cast<int>(out.lines.size()), rows - 5));
  out.lines.resize(static_cast<size_t>(shown));
  int height = shown + 5;
  out.box = Rect{std::max(0, (rows - height) / 2), std::max(0, (cols - width) / 2), height, width};
  out.buttonRow = out.box.top + height - 2;
  int col = out.box.left + std::max(0, (width - buttonsWidth) / 2);
  for (const Button& button : b.buttons) {
    out.buttonCols.push_back(col);
    col += ButtonWidth(button) + 2;
  }
  return out;
}

uint8_t SlotColor(SystemColorSlot s) {
  return static_cast<uint8_t>(GetSystemColor(s) & 0x0F);
}

void DrawBox(CellGrid& grid, const BoxInst& b, CursorState& cursor) {
  Layout l = Arrange(b, grid.rows, grid.cols);
  Painter p(grid, Rect{0, 0, grid.rows, grid.cols});
  if (GetSystemColor(SystemColorSlot::kActiveWindowShadow) != 0) p.Shadow(l.box);
  uint8_t body = MakeAttr(SlotColor(SystemColorSlot::kActiveBorderForeColor),
                          SlotColor(SystemColorSlot::kActiveBorderBackColor));
  p.Fill(l.box, body);
  p.Box(l.box, body);
  if (!b.title.text.empty()) {
    ParsedCaption title{" " + b.title.text + " ", -1, {0}};
    // The codes get a 0 at each end as the text gets a blank, which keeps both in step.
    title.codes.insert(title.codes.end(), b.title.codes.begin(), b.title.codes.end());
    title.codes.push_back(0);
    int length = std::min(static_cast<int>(title.text.size()), l.box.width - 2);
    int col = l.box.left + 1 + std::max(0, (l.box.width - 2 - length) / 2);
    p.Cells(l.box.top, col, title, 0, static_cast<size_t>(std::max(0, length)),
            MakeAttr(SlotColor(SystemColorSlot::kTitleBarForeColor),
                     SlotColor(SystemColorSlot::kTitleBarBackColor)));
  }
  for (size_t i = 0; i < l.lines.size(); ++i) {
    auto [start, length] = l.lines[i];
    p.Cells(l.box.top + 2 + static_cast<int>(i), l.box.left + 3, b.message, start,
            std::min(length, static_cast<size_t>(std::max(0, l.box.width - 6))), body);
  }
  uint8_t normal = MakeAttr(SlotColor(SystemColorSlot::kComButtonForeColor),
                            SlotColor(SystemColorSlot::kActiveBorderBackColor));
  uint8_t selected = FocusAttr(normal);
  for (size_t i = 0; i < b.buttons.size(); ++i) {
    bool focused = i == b.focus;
    uint8_t attr = focused ? selected : normal;
    int col = l.buttonCols[i];
    p.Text(l.buttonRow, col, std::string("< ") + b.buttons[i].text + " >", attr);
    // Overdraws the first letter in the access key colour; attr >> 4 carries over the button's own
    // background, so the focus marking survives.
    p.Put(l.buttonRow, col + 2, static_cast<uint8_t>(b.buttons[i].text[0]),
          MakeAttr(SlotColor(SystemColorSlot::kAccessKeyForeColor), attr >> 4));
    if (focused) cursor = CursorState{l.buttonRow, col + 2, true};
  }
}

void Press(BoxInst& b, size_t index) {
  b.answered = true;
  b.answer = b.buttons[index].answer;
}

// Also true when the forms are ending; answered then stays false, which is how MsgBox knows to use
// the cautious answer.
bool BoxAnswered(const void* box) {
  return static_cast<const BoxInst*>(box)->answered || FormsEnding();
}

}  // namespace

bool MsgBoxOpen() {
  return !g_boxes.stack.empty();
}

// Draws from the outermost box inwards, so the innermost lies on top and its cursor position is
// the one that remains.
void DrawMsgBoxes(CellGrid& grid, CursorState& cursor) {
  for (const auto& b : g_boxes.stack) DrawBox(grid, *b, cursor);
}

void MsgBoxInput(const InputEvent& e) {
  if (g_boxes.stack.empty()) return;
  BoxInst& b = *g_boxes.stack.back();
  size_t n = b.buttons.size();
  if (e.kind == InputKind::kMouseDown) {
    Screen* s = Forms().screen;
    // Laid out anew from the current screen size, as DrawBox does from the grid.
    Layout l = Arrange(b, s->Rows(), s->Cols());
    for (size_t i = 0; i < n; ++i)
      if (e.row == l.buttonRow && e.col >= l.buttonCols[i] &&
          e.col < l.buttonCols[i] + ButtonWidth(b.buttons[i])) {
        b.focus = i;
        Press(b, i);
      }
    return;
  }
  if (e.kind != InputKind::kKey) return;
  bool back = e.key == keys::kLeft || (e.key == keys::kTab && (e.shift & keys::kShiftMask) != 0);
  bool forward =
      e.key == keys::kRight || (e.key == keys::kTab && (e.shift & keys::kShiftMask) == 0);
  if (back) {
    // Adding n first keeps the unsigned index from wrapping below zero: from 0 of 3 buttons it
    // goes to 2.
    b.focus = (b.focus + n - 1) % n;
  } else if (forward) {
    b.focus = (b.focus + 1) % n;
  } else if (e.key == keys::kReturn || e.key == keys::kSpace) {
    Press(b, b.focus);
  } else if (e.key == keys::kEscape) {
    if (b.escapeAnswer != 0) {
      b.answered = true;
      b.answer = b.escapeAnswer;
    }
  } else if ((e.key >= 'A' && e.key <= 'Z') && (e.shift & keys::kCtrlMask) == 0) {
    // First letters differ within every button set, so at most one button matches. Only Ctrl is
    // excluded above, which lets Alt combinations through.
    for (size_t i = 0; i < n; ++i)
      if (std::toupper(static_cast<unsigned char>(b.buttons[i].text[0])) == e.key) {
        b.focus = i;
        Press(b, i);
        break;
      }
  }
}

void ResetMsgBoxes() {
  g_boxes = MsgBoxState{};
  g_answerer = nullptr;
}

void SetMsgBoxAnswerer(MsgBoxAnswerer answerer) {
  g_answerer = answerer;
}

MsgBoxResult MsgBox(std::string_view message, int32_t buttons, std::string_view title) {
  using namespace msgbox;
  if (!FullScreenAvailable() || buttons < 0) return {FormsError::kIllegalFunctionCall, 0};
  if (message.size() > 32767 || title.size() > 32767) return {FormsError::kOutOfMemory, 0};
  auto box = std::make_unique<BoxInst>();
  // The low four bits choose the set and bits 8 and 9 the default button: 260 (4 + 256) is Yes/No
  // with No focused.
  switch (buttons & 0x0F) {
    case kOkOnly:
      box->buttons = {{"OK", kOk}};
      box->escapeAnswer = kOk;
      box->cautious = kOk;
      break;
    case kOkCancel:
      box->buttons = {{"OK", kOk}, {"Cancel", kCancel}};
      box->escapeAnswer = box->cautious = kCancel;
      break;
    case kAbortRetryIgnore:
      box->buttons = {{"Abort", kAbort}, {"Retry", kRetry}, {"Ignore", kIgnore}};
      box->cautious = kAbort;
      break;
    case kYesNoCancel:
      box->buttons = {{"Yes", kYes}, {"No", kNo}, {"Cancel", kCancel}};
      box->escapeAnswer = box->cautious = kCancel;
      break;
    case kYesNo:
      box->buttons = {{"Yes", kYes}, {"No", kNo}};
      box->cautious = kNo;
      break;
    case kRetryCancel:
      box->buttons = {{"Retry", kRetry}, {"Cancel", kCancel}};
      box->escapeAnswer = box->cautious = kCancel;
      break;
    default:
      return {FormsError::kIllegalFunctionCall, 0};
  }
  size_t defaultButton = static_cast<size_t>((buttons >> 8) & 3);
  // A default beyond the set falls on the last button: 512 with OK and Cancel focuses Cancel.
  box->focus = std::min(defaultButton, box->buttons.size() - 1);
  // The answerer gets the texts as passed in, before conversion to cells, and no box is pushed.
  // Once the forms are ending it isn't asked at all.
  if (g_answerer != nullptr) {
    if (FormsEnding()) return {FormsError::kNone, box->cautious};
    return {FormsError::kNone, g_answerer(message, title, box->buttons, box->focus, box->cautious)};
  }
  HostCells text = HostTextCells(message);
  box->message = ParsedCaption{std::move(text.text), -1, std::move(text.codes)};
  HostCells caption = HostTextCells(title);
  box->title = ParsedCaption{std::move(caption.text), -1, std::move(caption.codes)};
  bool wasText = !InFormsDisplay();
  if (wasText) ReturnToFormsDisplay();
  CloseOpenList();
  // Moving the unique_ptr into the stack leaves the object where it is, so this pointer serves the
  // loop and the lookup afterwards.
  BoxInst* self = box.get();
  g_boxes.stack.push_back(std::move(box));
  RunInputLoopUntil(BoxAnswered, self);
  // Read before the erase below, which frees the box.
  int16_t answer = self->answered ? self->answer : self->cautious;
  auto it = std::find_if(g_boxes.stack.begin(), g_boxes.stack.end(),
                         [self](const std::unique_ptr<BoxInst>& b) { return b.get() == self; });
  if (it != g_boxes.stack.end()) g_boxes.stack.erase(it);
  if (wasText)
    LeaveFormsDisplay();
  else
    RenderNow();
  return {FormsError::kNone, answer};
}
