// Small shared services (module MISC): finding the system's files, the help line of the
// status bar, emptying a list, and turning fixed-width fields into text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/form.h"

// The path under which a file of that name is found, in the programs' one search order
// (FindFilePath with the running program's path): "./name" in the current directory, then the
// running program's directory, then the directories of KVT, then those of PATH. Empty when it
// is nowhere; with showMessage non-zero the "Can't Find Program" box says so.
std::string FindProgram(std::string_view name, int16_t showMessage);
// The first "entry/name" that exists, over the ":"-separated entries of the environment
// variable (empty entries are passed over); empty when none does or the variable is not set.
std::string SearchEnvPath(std::string_view variable, std::string_view name);

// The help line: the caption of the status bar's lblHelpText (the status bar is loaded first
// if need be).
void SetHelpText(std::string_view text);
std::string GetHelpText();
// The help line shows the control's Tag.
void ShowControlHelp(Ctl control);
// Appends one "." to the help line.
void AddProgressDot();
// Draws the help line at once, before the program next waits for input.
void DrawHelpLine();

// Removes every item of a list; other kinds of control are left alone.
void ClearList(Ctl control);
// Exactly width characters: the text's, a blank beyond its end or for a character 0.
std::string FixedToText(std::string_view text, int width);

struct MiscState {
  // The running program's path as tests set it; empty: the host's.
  std::string programPath;
};
MiscState& Misc();
void ResetMisc();
// The full path of the running program.
std::string RunningProgramPath();
