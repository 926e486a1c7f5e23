// Running kvt_rlb from tests, and the expected content of a library to compare a file with.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/libwriter.h"
#include "support/tempdir.h"

// The argument quoted for the shell.
std::string ShellQuote(const std::string& arg);
// Runs the built kvt_rlb with args, feeding input on standard input.
CommandResult Rlb(const std::vector<std::string>& args, const std::string& input = "");
// Runs it with args as the user and group 65534, a user without rights, with nothing on
// standard input; root only. That user runs a copy of the program in a directory anyone may
// enter, since the build tree may lie where only its owner may go. Its output passes through
// the files out.txt and err.txt of the working directory, which that user must be able to
// create; they are removed again.
CommandResult RlbAsNobody(const std::vector<std::string>& args);

// One resource as a test expects it in a saved library.
struct Expected {
  Expected(std::string t, int16_t i, Bytes d, std::string n = "", bool p = false)
      : type(std::move(t)), id(i), data(std::move(d)), name(std::move(n)), preload(p) {}
  std::string type;  // four characters
  int16_t id = 0;
  Bytes data;
  std::string name;  // empty: no name
  bool preload = false;
};

// Checks that path holds exactly these resources in this order: the file has the layout a save
// writes with clear changed and read-only flags, and list --tsv and extract agree with it.
void ExpectLibrary(const std::string& path, const std::vector<Expected>& expected);

Bytes Text(const std::string& s);
