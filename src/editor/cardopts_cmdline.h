// Selecting a driver from the command line: kvt_cfg started with a driver id records that
// driver in KVT.RLB without showing the dialog and reports on the console.
#pragma once

#include <string>

// Entered from Form_Load with the upper-cased command tail (leading blanks skipped); ends the
// program itself.
void selectDriverFromCommandLine(const std::string& tail);
