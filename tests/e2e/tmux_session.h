// A program in a real terminal: a private tmux server (80 x 25 unless the test asks for another
// size) that runs one command, driven
// with send-keys and read back with capture-pane. The shell reports the exit status as
// "EXIT=n" and stays, so the screen after exit can be read. The server's socket lies in a
// directory of the session's own; the server, its socket and that directory go away with the
// object, also when a check fails.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdir.h"

// One cell of a captured row with its look: colours are SGR colour numbers (0-7, 8-15 for
// the bright ones, 16-255 of the 256-colour set), -1 for the terminal's default.
struct StyledCell {
  std::string text;  // the character, UTF-8
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool dim = false;
  bool reverse = false;
  bool underline = false;
};

// The cells of one row of "capture-pane -e" output.
inline std::vector<StyledCell> ParseStyledRow(const std::string& row) {
  std::vector<StyledCell> cells;
  StyledCell look;
  for (size_t i = 0; i < row.size();) {
    if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
      size_t end = row.find('m', i);
      if (end == std::string::npos) break;
      std::vector<int> params;
      std::string list = row.substr(i + 2, end - i - 2);
      size_t start = 0;
      while (start <= list.size()) {
        size_t semi = list.find(';', start);
        if (semi == std::string::npos) semi = list.size();
        params.push_back(std::atoi(list.substr(start, semi - start).c_str()));
        start = semi + 1;
      }
      for (size_t k = 0; k < params.size(); ++k) {
        int p = params[k];
        if (p == 0) look = StyledCell{};
        if (p == 1) look.bold = true;
        if (p == 2) look.dim = true;
        if (p == 22) look.bold = look.dim = false;
        if (p == 7) look.reverse = true;
        if (p == 4) look.underline = true;
        if (p == 24) look.underline = false;
        if (p == 27) look.reverse = false;
        if (p >= 30 && p <= 37) look.fg = p - 30;
        if (p >= 90 && p <= 97) look.fg = p - 90 + 8;
        if (p >= 40 && p <= 47) look.bg = p - 40;
        if (p >= 100 && p <= 107) look.bg = p - 100 + 8;
        if (p == 39) look.fg = -1;
        if (p == 49) look.bg = -1;
        if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
          (p == 38 ? look.fg : look.bg) = params[k + 2];
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    size_t length = 1;
    auto lead = static_cast<unsigned char>(row[i]);
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    StyledCell cell = look;
    cell.text = row.substr(i, length);
    cells.push_back(cell);
    i += length;
  }
  return cells;
}

// The CPU time, in seconds, that the process pid has used so far (user and system: fields 14
// and 15 of /proc/PID/stat); an idle program's share is the growth of this over a wait.
inline double ProcessCpuSeconds(const std::string& pid) {
  const std::string stat = RunCommand("cut -d' ' -f14,15 /proc/" + pid + "/stat").out;
  long user = 0, system = 0;
  if (std::sscanf(stat.c_str(), "%ld %ld", &user, &system) != 2) return -1;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline bool HaveTmux() {
  return RunCommand("command -v tmux >/dev/null 2>&1").status == 0;
}

class TmuxSession {
 public:
  explicit TmuxSession(int cols = 80, int rows = 25)
      : socketDir_(false), socket_(socketDir_ / "tmux"), cols_(cols), rows_(rows) {}
  // tmux leaves its socket behind when its server is killed; the directory goes with it.
  ~TmuxSession() { RunCommand(Base() + " kill-server 2>/dev/null"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string Base() const { return "tmux -S '" + socket_ + "' -f /dev/null"; }
  // The server's socket.
  const std::string& Socket() const { return socket_; }

  // Changes the terminal's size while the program runs.
  void Resize(int cols, int rows) {
    RunCommand(Base() + " resize-window -t e2e -x " + std::to_string(cols) + " -y " +
               std::to_string(rows));
  }
  // Runs "cd dir && env ENV program ARGS" and then, once the status is reported, after;
  // program, dir and env must hold no quotes. The pane's shell (the user's, which tmux takes
  // from the account: bash, dash, ...) hands itself over to the sh that runs the program, so
  // that the program is the pane's only child whatever that shell does with a command list.
  bool Start(const std::string& dir, const std::string& env, const std::string& program,
             const std::string& args = "", const std::string& after = "sleep 60") {
    std::string cmd = Base() + " new-session -d -s e2e -x " + std::to_string(cols_) + " -y " +
                      std::to_string(rows_) + " 'cd \"" + dir +
                      "\" && exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 " + env + " sh -c \"\\\"" + program +
                      "\\\" " + args + "; echo EXIT=\\$?; " + after + "\"'";
    return RunCommand(cmd).status == 0;
  }
  void Keys(const std::string& keys) { RunCommand(Base() + " send-keys -t e2e " + keys); }
  // A left-button press and release at a 0-based row and column, as an xterm reports a quick
  // click: both at once.
  void Click(int row, int col) {
    char hex[96];
    std::snprintf(hex, sizeof hex, "1b 5b 4d 20 %x %x 1b 5b 4d 23 %x %x", 33 + col, 33 + row,
                  33 + col, 33 + row);
    RunCommand(Base() + " send-keys -t e2e -H " + hex);
  }
  // A left-button press or release in the SGR encoding (mode 1006) that xterm-like terminals
  // use.
  void MouseSgr(int row, int col, bool press) {
    std::string report =
        "\x1b[<0;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + (press ? "M" : "m");
    std::string hex;
    for (char c : report) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(c));
      hex += byte;
    }
    RunCommand(Base() + " send-keys -t e2e -H " + hex);
  }
  std::string Capture() { return RunCommand(Base() + " capture-pane -p -t e2e").out; }
  // The screen with its colours and attributes as escape sequences.
  std::string CaptureStyled() { return RunCommand(Base() + " capture-pane -p -e -t e2e").out; }
  std::string Format(const std::string& format) {
    std::string out = RunCommand(Base() + " display-message -p -t e2e '" + format + "'").out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  // The process id of the program, the only child of the pane's shell.
  std::string ProgramPid() {
    std::string pid = RunCommand("pgrep -P " + Format("#{pane_pid}")).out;
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    return pid;
  }
  // Waits up to seconds for text to appear on the screen.
  bool WaitFor(const std::string& text, int seconds = 5) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The cells of a row with their looks (see ParseStyledRow).
  std::vector<StyledCell> StyledLine(int row) {
    std::string screen = CaptureStyled();
    size_t pos = 0;
    for (int i = 0; i < row && pos != std::string::npos; ++i) {
      pos = screen.find('\n', pos);
      if (pos != std::string::npos) ++pos;
    }
    if (pos == std::string::npos) return {};
    return ParseStyledRow(screen.substr(pos, screen.find('\n', pos) - pos));
  }
  std::string Line(int row) {
    std::string screen = Capture();
    size_t pos = 0;
    for (int i = 0; i < row && pos != std::string::npos; ++i) {
      pos = screen.find('\n', pos);
      if (pos != std::string::npos) ++pos;
    }
    if (pos == std::string::npos) return {};
    return screen.substr(pos, screen.find('\n', pos) - pos);
  }

 private:
  TempDir socketDir_;  // declared first: removed last
  std::string socket_;
  int cols_;
  int rows_;
};

#define NEED_TMUX() \
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed"
