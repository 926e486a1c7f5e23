// The console-only screen: what a program gets when standard input or output is not a
// terminal (a script, a pipe). It takes nothing over: no escape sequences, no alternate
// screen, no terminal mode changes. It draws nothing, has no input (WaitEvent answers
// kClosed), and PrintLine writes plain lines on standard output.
#pragma once

#include <memory>
#include <string>

#include "platform/screen/screen.h"

std::unique_ptr<Screen> OpenConsoleScreen();

// The screen a program runs on: the ncurses terminal when standard input and output are a
// terminal that can be used, otherwise the console-only screen. Never null. *problem (when
// given) says why a terminal could not be used (see OpenNcursesScreen).
std::unique_ptr<Screen> OpenProgramScreen(std::string* problem = nullptr);
