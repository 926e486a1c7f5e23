// Console messages of the command-line driver selection (module NODRIVER): word-wrapped
// printing, the list of drivers a library offers when the requested one is missing, and the
// confirmation of a change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct WrappedText {
  std::string text;  // lines separated by carriage returns
  int lines = 0;
};

// Breaks the text into lines of at most width characters after blanks; each broken line ends
// with the blank that ends it. A word longer than width at the start of a line is cut at width.
WrappedText WrapText(std::string_view text, int width);
// Prints the text on the console wrapped to ConsoleWrapWidth: the terminal's width less 10, or
// 70 when the console is no terminal.
void PrintWrapped(std::string_view text);

// Prints that the library at path (open as handle) has no driver with the requested id (as
// typed) and lists the drivers it has, marking the one CARD 1 selects.
void NoDriverMessage(std::string_view path, int16_t handle, std::string_view requested);
// Prints that the library now uses the driver with that id.
void DriverChangedMessage(std::string_view path, int16_t id);
