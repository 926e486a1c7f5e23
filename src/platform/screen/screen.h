// The terminal seam: what the forms toolkit sees of a text screen.
//
// A screen is a grid of cells, each a character (in the PC's code page 437, or a Unicode
// character of host text) and a CGA attribute byte (low nibble foreground 0-15, high nibble
// background 0-15), with marks a monochrome display needs (dim). The toolkit
// composes a whole grid and hands it over with Present; the screen answers input events one
// at a time from WaitEvent, and tells the time of day. Two backends exist: ncurses for real
// terminals (screen_ncurses.h) and a headless grid that tests drive (screen_headless.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Key codes of key events: letters are their upper-case character codes ('A' = 65), other
// typed characters their character codes; Backspace, Tab, Enter, Esc and Space are the codes
// of their characters. The other keys have codes above 255, which no character has, so a
// typed "(" is never taken for Down.
namespace keys {
inline constexpr int16_t kBack = 8;
inline constexpr int16_t kTab = 9;
inline constexpr int16_t kReturn = 13;
inline constexpr int16_t kEscape = 27;
inline constexpr int16_t kSpace = 32;
inline constexpr int16_t kSpecial = 0x100;  // the first code of a key that is no character
inline constexpr int16_t kPageUp = kSpecial + 33;
inline constexpr int16_t kPageDown = kSpecial + 34;
inline constexpr int16_t kEnd = kSpecial + 35;
inline constexpr int16_t kHome = kSpecial + 36;
inline constexpr int16_t kLeft = kSpecial + 37;
inline constexpr int16_t kUp = kSpecial + 38;
inline constexpr int16_t kRight = kSpecial + 39;
inline constexpr int16_t kDown = kSpecial + 40;
inline constexpr int16_t kInsert = kSpecial + 45;
inline constexpr int16_t kDelete = kSpecial + 46;
inline constexpr int16_t kF1 = kSpecial + 112;  // kF1 + n - 1 for Fn, up to F12
inline constexpr int16_t kF4 = kF1 + 3;
// Shift state bits.
inline constexpr int16_t kShiftMask = 1;
inline constexpr int16_t kCtrlMask = 2;
inline constexpr int16_t kAltMask = 4;
}  // namespace keys

// Marks a cell may carry besides its colours.
namespace cellmark {
inline constexpr uint8_t kDim = 1;  // shown dim (a disabled control on a monochrome display)
}  // namespace cellmark

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  uint8_t marks = 0;  // cellmark bits
  // Non-zero: the cell shows this Unicode character (text of the host, decoded from UTF-8)
  // instead of the code-page-437 character ch.
  uint32_t code = 0;
  bool operator==(const Cell&) const = default;
};
// What a cell shows, as a Unicode character.
uint32_t CellCodePoint(const Cell& cell);

inline constexpr uint8_t MakeAttr(int fore, int back) {
  return static_cast<uint8_t>(((back & 0x0F) << 4) | (fore & 0x0F));
}

struct CellGrid {
  int rows = 0;
  int cols = 0;
  std::vector<Cell> cells;

  void Resize(int r, int c, Cell fill = Cell{});
  Cell& At(int r, int c) { return cells[static_cast<size_t>(r * cols + c)]; }
  const Cell& At(int r, int c) const { return cells[static_cast<size_t>(r * cols + c)]; }
  bool Contains(int r, int c) const { return r >= 0 && c >= 0 && r < rows && c < cols; }
  bool operator==(const CellGrid&) const = default;
};

struct CursorState {
  int row = 0;
  int col = 0;
  bool visible = false;
  bool operator==(const CursorState&) const = default;
};

enum class InputKind : uint8_t {
  kTimeout,  // nothing arrived within the time asked for
  kKey,
  kMouseDown,  // a left button press at row, col
  kWheelUp,    // the mouse wheel turned one step away from the user, pointer at row, col
  kWheelDown,  // one step towards the user
  kResize,     // the screen changed its size; ask Rows and Cols again
  kClosed,     // no more input will come (end of input, or a headless screen ran dry)
};

struct InputEvent {
  InputKind kind = InputKind::kTimeout;
  int16_t key = 0;    // key code (see keys)
  int16_t shift = 0;  // shift state bits
  uint16_t ch = 0;    // the character typed, when the key produced one (code page 437)
  int16_t row = 0;
  int16_t col = 0;
};

struct ClockReading {
  int64_t monotonicMs = 0;  // only differences mean something
  int32_t msOfDay = 0;      // local time of day, 0 to 86 399 999
};

class Screen {
 public:
  virtual ~Screen() = default;
  virtual int Rows() const = 0;
  virtual int Cols() const = 0;
  // True when the display shows no colours (attributes are then rendered as plain, bright
  // or reverse text).
  virtual bool Monochrome() const = 0;
  // How many colours the display shows: 16, 8 (bright colours are approximated: dark grey
  // looks like black) or 0 (monochrome).
  virtual int Colors() const { return Monochrome() ? 0 : 16; }
  // Shows a grid of Rows() x Cols() cells (a grid of another size is drawn clipped).
  virtual void Present(const CellGrid& grid, const CursorState& cursor) = 0;
  // The next input event; waits at most timeoutMs (negative: without limit, 0: not at all).
  virtual InputEvent WaitEvent(int timeoutMs) = 0;
  // True when the screen changed its size since it was last asked (the resize is then taken:
  // WaitEvent need not report it); other input waits. For drawing while a handler runs.
  virtual bool TakeResize() { return false; }
  virtual ClockReading Now() const = 0;
  // Leaves the full-screen display for plain console output, and goes back to it.
  virtual void EnterTextMode() = 0;
  virtual void LeaveTextMode() = 0;
  // Prints one line on the console (valid in text mode); the line feed is added here.
  virtual void PrintLine(const std::string& line) = 0;
  // False for a console-only screen (no terminal): it draws nothing and has no input, and
  // only PrintLine shows anything.
  virtual bool FullScreen() const { return true; }
};

// The Unicode code point that a code-page-437 character shows as (0 shows as a blank).
uint32_t Cp437ToUnicode(uint8_t ch);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, uint32_t codePoint);
// A console line as it is printed: host text, escaped as Escaped's kHostText style gives it
// (control characters and bytes that are not UTF-8 as "\xNN"), so that no byte a file held
// reaches the terminal as a control sequence.
std::string ConsoleLine(std::string_view line);
