// kvt_rlb's commands: the table the program dispatches on, and the commands themselves.
//
// A command is one entry in the table: its name, its arguments and options with their kinds,
// its help text and the function that runs it. Adding a command means adding its function and
// one entry. Commands get only arguments the parser accepted; they return the exit status.
#pragma once

#include <span>

#include "kvt_rlb/cli.h"
#include "kvt_rlb/output.h"

[[nodiscard]] std::span<const Command> Commands();

// Reading: list, verify, extract, show.
int RunList(const Invocation& inv, Console& console);
int RunVerify(const Invocation& inv, Console& console);
int RunExtract(const Invocation& inv, Console& console);
int RunShow(const Invocation& inv, Console& console);
// Comparing: diff. Exits 0 when the libraries hold the same resources, 1 when they differ, 2
// when one cannot be read.
int RunDiff(const Invocation& inv, Console& console);

// Changing: create, add, replace, delete, rename. Each saves the library when it succeeds and
// leaves the file untouched when it fails.
int RunCreate(const Invocation& inv, Console& console);
int RunAdd(const Invocation& inv, Console& console);
int RunReplace(const Invocation& inv, Console& console);
int RunDelete(const Invocation& inv, Console& console);
int RunRename(const Invocation& inv, Console& console);

// Writing a demo installation (KVT.RLB, machine.ini, TESSEL.INI) into a directory: all of it,
// or nothing when anything fails.
int RunDemo(const Invocation& inv, Console& console);
