// kvt_rlb's help texts and usage errors, generated from the command table.
#pragma once

#include <span>
#include <string>

#include "kvt_rlb/cli.h"
#include "kvt_rlb/output.h"

void PrintProgramHelp(Stream& out, std::span<const Command> commands);
void PrintCommandHelp(Stream& out, const Command& command);
// "kvt_rlb: message", the command's usage line (or the program's) and where to find help, on
// the error stream; returns kExitUsage. command may be null.
int UsageError(Console& console, const Command* command, const std::string& message);
