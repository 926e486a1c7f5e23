// A program's whole run for the tests: its main (compiled for the tests under another name)
// called in a forked child, with standard output and error caught in files and, from the call
// of main on, a plan of the allocation service that covers the C++ runtime's allocations too.
// The child is a fresh copy of the test program, so that a run that aborts or leaves state
// behind cannot touch the next one, and an abort is seen as the signal that ended it.
#pragma once

#include <string>
#include <vector>

using ProgramMain = int (*)(int argc, char** argv);

int KvtCfgMain(int argc, char** argv);
int KvtUpdtMain(int argc, char** argv);
int KvtRlbMain(int argc, char** argv);

struct ProgramRun {
  int status = -1;  // main's result, or 1000 + the signal that ended the child
  std::string out;
  std::string err;
  int requests = -1;  // allocation requests the run made (runtime's included); -1: unknown
};

// Runs main with args (args[0] the program's name) in the current directory and environment;
// failAt 0 plans no failure, otherwise the failAt-th request fails, and with persistent every
// later one too. Every module's state is reset in the child before main is called.
ProgramRun RunProgram(ProgramMain main, const std::vector<std::string>& args, int failAt = 0,
                      bool persistent = false);
