// Plain lines on standard output for the programs' console messages: the width of the terminal
// they go to, and whether every write got through.
//
// A write that fails (a full disk, a reader that went away) is remembered, so that a program
// can end with a failure status once its work is done; it never ends the program by itself.
#pragma once

#include <string_view>

// The columns of the terminal that standard output is; 0 when it is no terminal.
[[nodiscard]] int ConsoleColumns();

// Writes the line and a line feed to standard output and flushes it. False when that failed.
[[nodiscard]] bool ConsoleWriteLine(std::string_view line);
// The same on standard error, for reports that a script reads apart from the results.
[[nodiscard]] bool ConsoleWriteErrorLine(std::string_view line);
// True once a write of ConsoleWriteLine failed.
[[nodiscard]] bool ConsoleWriteFailed();

// A reader of standard output that went away makes writes fail instead of ending the program.
void ConsoleIgnoreBrokenPipe();
// Says on standard error that standard output could not be written: "PROGRAM: standard output:
// cannot be written", and " (LIBRARY was saved)" when savedLibrary is not empty, so that the
// failure status that follows is never taken for a save that did not happen.
void ConsoleReportLostOutput(std::string_view program, std::string_view savedLibrary);

// Writes text to standard output as it is (no line feed) and flushes it; a failure is
// remembered as for ConsoleWriteLine.
[[nodiscard]] bool ConsoleWrite(std::string_view text);

// What ConsoleReadLine found.
enum class ConsoleRead : unsigned char {
  kLine,         // a line (its line feed and a carriage return before it taken off)
  kEnd,          // the end of standard input (a last line without a line feed is a line)
  kInterrupted,  // Ctrl+C (SIGINT) arrived since ConsoleCatchInterrupt
};
// Reads one line of standard input, without stdio's buffering, so that nothing beyond the
// line is taken from a program that passes standard input on.
[[nodiscard]] ConsoleRead ConsoleReadLine(std::string* line);
// From now on SIGINT does not end the program: it is remembered, and a ConsoleReadLine that
// waits returns kInterrupted.
void ConsoleCatchInterrupt();

struct ConsoleLinesState {
  bool writeFailed = false;
};
ConsoleLinesState& ConsoleLines();
void ResetConsoleLines();
