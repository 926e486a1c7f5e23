#include "platform/screen/screen_ncurses.h"

#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/screen/screen_ncurses_keys.h"
#include "platform/text.h"

namespace {

constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                 SIGSEGV, SIGBUS,  SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
// CGA colour number -> ANSI colour number.
constexpr short kCgaToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// Rough brightness of the CGA colours, for the monochrome rendering.
constexpr int kLuminance[16] = {0, 1, 2, 3, 1, 2, 3, 5, 4, 5, 6, 7, 5, 6, 7, 8};

// The one terminal this process drives; the signal handler reads it.
struct NcursesState {
  bool open = false;
  bool curses = false;  // in full-screen mode (not left for text output)
  termios saved{};
  bool haveSaved = false;
  std::array<char, 256> restore{};  // bytes that put the terminal's modes back
  size_t restoreLength = 0;
  struct sigaction previous[kSignalCount] {};
  bool atexitDone = false;
  bool alternateScreen = true;  // the terminal has one: what the dialog drew goes with it
  SCREEN* screen = nullptr;
};
NcursesState g_state;

void AddRestore(const char* capability) {
  char* text = tigetstr(const_cast<char*>(capability));
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return;
  size_t n = std::strlen(text);
  if (g_state.restoreLength + n > g_state.restore.size()) return;
  std::memcpy(g_state.restore.data() + g_state.restoreLength, text, n);
  g_state.restoreLength += n;
}

void AddRestoreBytes(const char* text) {
  size_t n = std::strlen(text);
  if (g_state.restoreLength + n > g_state.restore.size()) return;
  std::memcpy(g_state.restore.data() + g_state.restoreLength, text, n);
  g_state.restoreLength += n;
}

bool HasCapability(const char* capability) {
  char* text = tigetstr(const_cast<char*>(capability));
  return text != nullptr && text != reinterpret_cast<char*>(-1) && text[0] != '\0';
}

// Without an alternate screen the dialog would stay on the terminal after the end, with the
// shell writing over it: the screen is cleared first (endwin then leaves the cursor at the
// start of the last row).
void ClearWithoutAlternateScreen() {
  if (g_state.alternateScreen) return;
  attrset(A_NORMAL);
  clear();
  refresh();
}

constexpr char kMouseOff[] = "\033[?1000l\033[?1002l\033[?1003l\033[?1006l";

// Input still waiting when the full-screen display ends (the release of the click that ended
// the program, keys typed ahead) would land at the shell prompt. Mouse reports are switched
// off, input already on its way is waited for briefly (until 25 ms pass without any, at most
// 100 ms), and everything waiting is dropped.
void DropPendingInput() {
  ssize_t ignored = write(STDOUT_FILENO, kMouseOff, sizeof kMouseOff - 1);
  (void)ignored;
  for (int i = 0; i < 4; ++i) {
    tcflush(STDIN_FILENO, TCIFLUSH);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 25) <= 0) break;
  }
  tcflush(STDIN_FILENO, TCIFLUSH);
  flushinp();
}

// Only async-signal-safe calls: write the saved restore bytes, drop waiting input, put the
// saved terminal modes back.
void OnFatalSignal(int sig) {
  if (g_state.curses) {
    ssize_t ignored = write(STDOUT_FILENO, g_state.restore.data(), g_state.restoreLength);
    (void)ignored;
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
  if (g_state.haveSaved) tcsetattr(STDIN_FILENO, TCSANOW, &g_state.saved);
  g_state.curses = false;
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &g_state.previous[i]);
}

void RemoveSignalHandlers() {
  for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &g_state.previous[i], nullptr);
}

class NcursesScreen : public Screen {
 public:
  NcursesScreen() {
    const char* noColor = std::getenv("NO_COLOR");
    bool colorWanted = noColor == nullptr || noColor[0] == '\0';
    if (colorWanted && has_colors() && start_color() == OK) {
      colors_ = COLORS >= 16 ? 16 : (COLORS >= 8 ? 8 : 0);
    }
    // Disabled controls carry the dim mark; a terminal without dim (vt100, vt220, xterm-mono)
    // shows them underlined instead, which nearly every terminal has.
    const chtype can = termattrs();
    dimMark_ = (can & A_DIM) != 0 ? A_DIM : ((can & A_UNDERLINE) != 0 ? A_UNDERLINE : A_NORMAL);
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    pairs_.fill(-1);
  }
  ~NcursesScreen() override { RestoreTerminal(); }
  NcursesScreen(const NcursesScreen&) = delete;
  NcursesScreen& operator=(const NcursesScreen&) = delete;

  int Rows() const override { return LINES; }
  int Cols() const override { return COLS; }
  bool Monochrome() const override { return colors_ == 0; }
  int Colors() const override { return colors_; }

  void Present(const CellGrid& grid, const CursorState& cursor) override {
    if (!g_state.curses) return;
    const bool sameSize = LINES == lastRows_ && COLS == lastCols_ && grid.rows == last_.rows &&
                          grid.cols == last_.cols;
    if (sameSize && grid == last_ && cursor == lastCursor_) return;
    // Only the cells that changed since the last grid go to curses; after a resize, a return
    // from text mode or at the start, every cell does.
    for (int r = 0; r < LINES && r < grid.rows; ++r)
      for (int c = 0; c < COLS && c < grid.cols; ++c)
        if (!sameSize || !(grid.At(r, c) == last_.At(r, c))) PutCell(r, c, grid.At(r, c));
    if (cursor.visible && cursor.row < LINES && cursor.col < COLS) {
      move(cursor.row, cursor.col);
      curs_set(1);
    } else {
      curs_set(0);
    }
    refresh();
    last_ = grid;
    lastCursor_ = cursor;
    lastRows_ = LINES;
    lastCols_ = COLS;
  }

  InputEvent WaitEvent(int timeoutMs) override {
    if (!g_state.curses) return InputEvent{.kind = InputKind::kClosed};
    if (resizePending_) {
      resizePending_ = false;
      return Resized();
    }
    if (pendingLength_ > 0) return NextFromPending();
    timeout(timeoutMs < 0 ? -1 : timeoutMs);
    int64_t before = Now().monotonicMs;
    int c = getch();
    if (c == ERR) {
      // A closed or broken input answers at once, time after time: after a run of such
      // answers report the end instead of spinning.
      bool early = timeoutMs < 0 || (timeoutMs >= 20 && Now().monotonicMs - before < timeoutMs / 2);
      quickErrors_ = early ? quickErrors_ + 1 : 0;
      if (quickErrors_ > 50 || (timeoutMs != 0 && isatty(STDIN_FILENO) == 0))
        return InputEvent{.kind = InputKind::kClosed};
      return InputEvent{};
    }
    quickErrors_ = 0;
    if (c == KEY_RESIZE) return Resized();
    if (c < 0 || c > 0xFF || Skipped(c)) return InputEvent{};
    const bool lateTail = LateTail(static_cast<uint8_t>(c));
    if (lateTail) pending_[pendingLength_++] = kEscByte;
    pending_[pendingLength_++] = static_cast<uint8_t>(c);
    return NextFromPending(lateTail);
  }

  ClockReading Now() const override {
    timespec mono{};
    clock_gettime(CLOCK_MONOTONIC, &mono);
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    tm local{};
    localtime_r(&real.tv_sec, &local);
    ClockReading out;
    out.monotonicMs = static_cast<int64_t>(mono.tv_sec) * 1000 + mono.tv_nsec / 1000000;
    out.msOfDay = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                  static_cast<int32_t>(real.tv_nsec / 1000000);
    return out;
  }

  bool TakeResize() override {
    if (!g_state.curses) return false;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
      return false;
    if (!is_term_resized(size.ws_row, size.ws_col)) return false;
    resize_term(size.ws_row, size.ws_col);
    (void)Resized();
    return true;
  }

  void EnterTextMode() override {
    if (!g_state.curses) return;
    pendingLength_ = 0;
    DropPendingInput();
    ClearWithoutAlternateScreen();
    endwin();
    g_state.curses = false;
  }

  void LeaveTextMode() override {
    if (g_state.curses) return;
    reset_prog_mode();
    g_state.curses = true;
    last_ = CellGrid{};
    clearok(curscr, TRUE);
    refresh();
  }

  void PrintLine(const std::string& line) override {
    std::fputs(ConsoleLine(line).c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  void PutCell(int r, int c, Cell cell) {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    int fore = cell.attr & 0x0F;
    int back = (cell.attr >> 4) & 0x0F;
    if (colors_ == 0) {
      if (kLuminance[back] > kLuminance[fore]) attrs |= A_REVERSE;
      if (fore >= 9) attrs |= A_BOLD;
    } else {
      pair = PairFor(fore, back, &attrs);
    }
    if ((cell.marks & cellmark::kDim) != 0) attrs |= dimMark_;
    if (utf8_) {
      // A character of host text that does not take exactly one column (a wide or combining
      // one) would move the cells after it: it shows as a question mark.
      uint32_t code = CellCodePoint(cell);
      if (cell.code != 0 && wcwidth(static_cast<wchar_t>(code)) != 1) code = '?';
      wchar_t text[2] = {static_cast<wchar_t>(code), 0};
      cchar_t cc{};
      setcchar(&cc, text, attrs, pair, nullptr);
      mvadd_wch(r, c, &cc);
    } else {
      mvaddch(r, c, NarrowGlyph(cell.ch) | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
    }
  }

  short PairFor(int fore, int back, attr_t* attrs) {
    if (colors_ == 16) {
      const auto index = static_cast<size_t>(back * 16 + fore);
      if (pairs_[index] < 0) {
        short next = static_cast<short>(nextPair_);
        if (next < COLOR_PAIRS) {
          init_pair(next, Ansi16(fore), Ansi16(back));
          pairs_[index] = next;
          ++nextPair_;
        }
      }
      if (pairs_[index] >= 0) return pairs_[index];
    }
    // Eight colours: bright foregrounds become bold, bright backgrounds their dark colour.
    if (fore >= 8) *attrs |= A_BOLD;
    const auto index = static_cast<size_t>((back & 7) * 8 + (fore & 7));
    if (pairs8_[index] <= 0) {
      short next = static_cast<short>(nextPair_);
      if (next >= COLOR_PAIRS) return 0;
      init_pair(next, kCgaToAnsi[fore & 7], kCgaToAnsi[back & 7]);
      pairs8_[index] = next;
      ++nextPair_;
    }
    return pairs8_[index];
  }

  static short Ansi16(int cga) {
    return static_cast<short>(kCgaToAnsi[cga & 7] + ((cga & 8) != 0 ? 8 : 0));
  }

  static chtype NarrowGlyph(uint8_t ch) {
    switch (ch) {
      case 0xB3:
      case 0xBA:
        return ACS_VLINE;
      case 0xC4:
      case 0xCD:
        return ACS_HLINE;
      case 0xDA:
      case 0xC9:
        return ACS_ULCORNER;
      case 0xBF:
      case 0xBB:
        return ACS_URCORNER;
      case 0xC0:
      case 0xC8:
        return ACS_LLCORNER;
      case 0xD9:
      case 0xBC:
        return ACS_LRCORNER;
      case 0xB0:
      case 0xB1:
      case 0xB2:
        return ACS_CKBOARD;
      case 0xDB:
        return ACS_BLOCK;
      case 0x19:
        return ACS_DARROW;
      case 0x18:
        return ACS_UARROW;
      case 0x00:
        return ' ';
      default:
        break;
    }
    if (ch < 0x20 || ch >= 0x7F) return '?';
    return ch;
  }

  InputEvent Resized() {
    last_ = CellGrid{};
    clearok(curscr, TRUE);
    return InputEvent{.kind = InputKind::kResize};
  }

  // A byte that arrives soon after an ESC was taken alone as Esc, and that would have gone on
  // a sequence ("[", "O", a string's introducer): the rest of a sequence that a slow link
  // split after the escape delay. It is read as the sequence it was, and dropped.
  bool LateTail(uint8_t c) {
    const bool late =
        pendingLength_ == 0 && lonelyEscMs_ >= 0 &&
        Now().monotonicMs - lonelyEscMs_ <= kLateTailMs &&
        (c == '[' || c == 'O' || c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X');
    lonelyEscMs_ = -1;
    return late;
  }

  // The event at the start of the bytes read. A sequence still incomplete waits for its next
  // byte: for the escape delay after ESC or ESC and one byte (so that Esc and Alt with a key
  // do not lag more than the user asked for), at least 100 ms inside a sequence; when none
  // comes, what was read is settled. lateTail: the bytes are the rest of a sequence whose
  // ESC was taken alone; its event is dropped (its introducer alone is that typed key).
  InputEvent NextFromPending(bool lateTail = false) {
    for (;;) {
      std::span<const uint8_t> bytes(pending_.data(), pendingLength_);
      ParsedInput parsed = ParseTerminalInput(bytes, false);
      bool settled = false;
      if (parsed.length == 0) {
        if (pendingLength_ == pending_.size()) {
          // Longer than any key's sequence: dropped, and the rest of it with it.
          pendingLength_ = 0;
          skipping_ = true;
          return InputEvent{};
        }
        timeout(pendingLength_ <= 2 ? escapeDelayMs_ : SequenceWaitMs());
        int c = getch();
        if (c >= 0 && c <= 0xFF) {
          pending_[pendingLength_++] = static_cast<uint8_t>(c);
          continue;
        }
        if (c == KEY_RESIZE) resizePending_ = true;
        parsed = ParseTerminalInput(bytes, true);
        settled = true;
      }
      const bool lonelyEsc = settled && pendingLength_ == 1 && parsed.event.key == keys::kEscape;
      const uint8_t introducer = pending_[1];
      size_t used = std::min(parsed.length, pendingLength_);
      std::memmove(pending_.data(), pending_.data() + used, pendingLength_ - used);
      pendingLength_ -= used;
      InputEvent event = parsed.event;
      if (lonelyEsc) lonelyEscMs_ = Now().monotonicMs;
      if (lateTail) {
        lateTail = false;
        event = used == 2 ? ByteEvent(introducer) : InputEvent{};
      }
      if (parsed.string.open) {
        string_ = parsed.string;
        DropControlString();
        if (pendingLength_ > 0 && event.kind == InputKind::kTimeout) continue;
      }
      return event;
    }
  }

  // Drops the rest of an open control string as it arrives: up to its end, the length bound,
  // or a pause in the input (the string is over then, and what comes next is input again).
  void DropControlString() {
    while (string_.open) {
      timeout(SequenceWaitMs());
      int c = getch();
      if (c == KEY_RESIZE) {
        resizePending_ = true;
        continue;
      }
      if (c < 0 || c > 0xFF) {
        string_ = ControlString{};
        return;
      }
      if (SkipStringByte(string_, static_cast<uint8_t>(c)) == StringByte::kEndedBefore) {
        pending_[pendingLength_++] = kEscByte;
        pending_[pendingLength_++] = static_cast<uint8_t>(c);
      }
    }
  }

  int SequenceWaitMs() const { return std::max(kSequenceWaitMs, escapeDelayMs_); }

  // True for a byte of an over-long sequence that is being dropped.
  bool Skipped(int c) {
    if (!skipping_) return false;
    if (c >= 0x20 && c <= 0x3F) return true;
    skipping_ = false;
    return c >= 0x40 && c <= 0x7E;
  }

  static constexpr int kSequenceWaitMs = 100;
  static constexpr int kLateTailMs = 1000;
  static constexpr uint8_t kEscByte = 27;

  int colors_ = 0;
  attr_t dimMark_ = A_DIM;
  bool utf8_ = false;
  std::array<uint8_t, 64> pending_{};  // bytes read and not yet taken
  size_t pendingLength_ = 0;
  bool skipping_ = false;
  bool resizePending_ = false;
  int escapeDelayMs_ = EscapeDelayMs(std::getenv("ESCDELAY"));
  int64_t lonelyEscMs_ = -1;  // when an ESC was last taken alone as Esc; -1: not just now
  ControlString string_;
  std::array<short, 256> pairs_{};
  std::array<short, 64> pairs8_{};
  int nextPair_ = 1;
  int quickErrors_ = 0;
  CellGrid last_;
  CursorState lastCursor_;
  int lastRows_ = 0;
  int lastCols_ = 0;
};

// Why the terminal named by TERM cannot run the full-screen display; empty when it can. The
// terminal database is asked with setupterm (which reports instead of ending the process) and
// the description is let go again before newterm reads it anew.
std::string TerminalProblem() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || type[0] == '\0') return "the terminal type is not known (TERM is not set)";
  // Printed as it is, a TERM holding control characters would reach the terminal as commands.
  const std::string name = Escaped(type, EscapeStyle::kPrintableAscii);
  int error = 0;
  if (setupterm(type, STDOUT_FILENO, &error) != OK) {
    if (error == -1)
      return "the terminal type \"" + name + "\" is not known (no terminal database)";
    return "the terminal type \"" + name + "\" is not known";
  }
  char* cup = tigetstr(const_cast<char*>("cup"));
  bool positions = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  bool hardcopy = tigetflag(const_cast<char*>("hc")) > 0;
  del_curterm(cur_term);
  if (!positions || hardcopy) return "the terminal \"" + name + "\" cannot position the cursor";
  return {};
}

}  // namespace

std::unique_ptr<Screen> OpenNcursesScreen(std::string* problem) {
  if (problem != nullptr) problem->clear();
  if (g_state.open) return nullptr;
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) return nullptr;
  std::string why = TerminalProblem();
  if (!why.empty()) {
    if (problem != nullptr) *problem = why;
    return nullptr;
  }
  setlocale(LC_CTYPE, "");
  g_state.haveSaved = tcgetattr(STDIN_FILENO, &g_state.saved) == 0;
  set_escdelay(EscapeDelayMs(std::getenv("ESCDELAY")));
  g_state.screen = newterm(nullptr, stdout, stdin);
  if (g_state.screen == nullptr) {
    if (problem != nullptr) *problem = "the terminal cannot be used";
    return nullptr;
  }
  g_state.open = true;
  g_state.curses = true;
  g_state.restoreLength = 0;
  AddRestoreBytes(kMouseOff);
  AddRestore("sgr0");
  AddRestore("cnorm");
  AddRestore("rmkx");
  AddRestore("rmcup");
  g_state.alternateScreen = HasCapability("rmcup");
  if (!g_state.alternateScreen) AddRestore("clear");
  InstallSignalHandlers();
  if (!g_state.atexitDone) {
    std::atexit(RestoreTerminal);
    g_state.atexitDone = true;
  }
  // cbreak, not raw: Ctrl+C still interrupts the program (and the handler restores first).
  cbreak();
  // Ctrl+S and Ctrl+Q are keys while the dialog runs, not the terminal's flow control (which
  // would freeze the display). The modes of the shell, which endwin and the signal handler
  // put back, keep it.
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) def_prog_mode();
  }
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // The keys' sequences are parsed from the bytes (screen_ncurses_keys.h), not matched by
  // ncurses against the few its terminal description lists.
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr);
  mouseinterval(0);
  curs_set(0);
  return std::make_unique<NcursesScreen>();
}

void RestoreTerminal() {
  if (!g_state.open) return;
  if (g_state.curses) {
    DropPendingInput();
    ClearWithoutAlternateScreen();
    endwin();
  }
  g_state.curses = false;
  g_state.open = false;
  delscreen(g_state.screen);
  g_state.screen = nullptr;
  RemoveSignalHandlers();
}
