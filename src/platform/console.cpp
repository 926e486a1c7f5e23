/*
 * Writes console lines through stdio, flushing each one and remembering standard output failures
 * in g_lines, and reads input lines straight from the descriptor. An interrupt reaches the reader
 * through a flag that the signal handler sets.
 */
#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/text.h"

namespace {

ConsoleLinesState g_lines;

// Nothing clears this, not even ResetConsoleLines: after one interrupt every later ConsoleReadLine
// returns kInterrupted at once.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
  g_interrupted = 1;
}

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
  // The call stands before && ok so that the line feed and the flush are still attempted after an
  // earlier failure.
  ok = std::fputc('\n', stdout) != EOF && ok;
  ok = std::fflush(stdout) == 0 && ok;
  if (!ok) {
    g_lines.writeFailed = true;
    // Clears only the stream's error state; writeFailed stays set for the exit status.
    std::clearerr(stdout);
  }
  return ok;
}

void ConsoleReportLostOutput(std::string_view program, std::string_view savedLibrary) {
  std::string line = std::string(program) + ": standard output: cannot be written";
  if (!savedLibrary.empty())
    line += " (" + Escaped(savedLibrary, EscapeStyle::kHostText) + " was saved)";
  (void)ConsoleWriteErrorLine(line);
}

bool ConsoleWriteErrorLine(std::string_view line) {
  // Flushes pending standard output first, so that it comes before the report where both go to one
  // terminal. Failures here don't set writeFailed.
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

bool ConsoleWrite(std::string_view text) {
  bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  ok = std::fflush(stdout) == 0 && ok;
  if (!ok) {
    g_lines.writeFailed = true;
    std::clearerr(stdout);
  }
  return ok;
}

// Reads one byte per call so nothing past the line feed is consumed. An interrupted read loops
// back to the flag check, dropping any partial line if the flag is set.
ConsoleRead ConsoleReadLine(std::string* line) {
  line->clear();
  for (;;) {
    if (g_interrupted != 0) return ConsoleRead::kInterrupted;
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // A read error counts as the end of input. Unterminated text is returned as a line first, and
    // kEnd follows on the next call.
    if (n <= 0) return line->empty() ? ConsoleRead::kEnd : ConsoleRead::kLine;
    if (c == '\n') break;
    *line += c;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return ConsoleRead::kLine;
}

void ConsoleCatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns EINTR
  (void)::sigaction(SIGINT, &action, nullptr);
}
