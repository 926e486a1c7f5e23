// Selecting a driver from the command line: kvt_cfg started with a driver id records that
// driver in KVT.RLB without showing the dialog and reports on the console.
//
// The mode never uses the full screen: the forms display is left and the screen let go before
// anything else, so every message, also a resource error report that would otherwise be a box,
// is printed as plain lines on standard output, and the program works in scripts and pipes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Entered from Form_Load with the upper-cased command tail (leading blanks skipped); ends the
// program itself. Each failure before the save prints its line, leaves the file as it was and
// ends with kExitFailed; a failed save reports as Ok does and the file keeps its old content.
// The line that confirms the change is printed only after the library was saved.
void selectDriverFromCommandLine(const std::string& tail);

// The first steps of both console modes (this one and the scripted settings): the forms display
// left and the screen let go, KVT.RLB found and opened, an old library refused. False once the
// failure was printed and the program ended with kExitFailed, the file unchanged.
[[nodiscard]] bool openLibraryOnConsole();

// The driver id a command tail asks for: its numeric value rounded to the nearest whole number
// (halves to the even one), 0 when it does not start with a number. False when the value is
// outside the 16-bit range: no driver can have such an id.
[[nodiscard]] bool CommandLineDriverId(std::string_view tail, int16_t* id);
