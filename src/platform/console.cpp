#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

ConsoleLinesState g_lines;

}  // namespace

ConsoleLinesState& ConsoleLines() {
  return g_lines;
}

void ResetConsoleLines() {
  g_lines = ConsoleLinesState{};
}

int ConsoleColumns() {
  if (::isatty(STDOUT_FILENO) == 0) return 0;
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool ConsoleWriteLine(std::string_view line) {
  bool ok = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
  ok = std::fputc('\n', stdout) != EOF && ok;
  ok = std::fflush(stdout) == 0 && ok;
  if (!ok) {
    g_lines.writeFailed = true;
    std::clearerr(stdout);
  }
  return ok;
}

bool ConsoleWriteErrorLine(std::string_view line) {
  std::fflush(stdout);
  bool ok = std::fwrite(line.data(), 1, line.size(), stderr) == line.size();
  ok = std::fputc('\n', stderr) != EOF && ok;
  ok = std::fflush(stderr) == 0 && ok;
  if (!ok) std::clearerr(stderr);
  return ok;
}

bool ConsoleWriteFailed() {
  return g_lines.writeFailed;
}

void ConsoleIgnoreBrokenPipe() {
  (void)std::signal(SIGPIPE, SIG_IGN);
}
