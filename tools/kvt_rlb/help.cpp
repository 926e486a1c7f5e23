/*
 * Writes the program's usage, a command's help and usage errors from the entries of the command
 * table, so a new command or option appears without a change here. Help goes to the stream the
 * caller passes, while usage errors go to the console's error stream and yield the exit status to
 * return. Names and options are set in two columns by PrintColumns, and a command's description is
 * filled by PrintFilled.
 */
#include "kvt_rlb/help.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

std::string OptionLabel(const Option& o) {
  std::string label = o.name;
  if (o.valueLabel != nullptr) label += std::string(" ") + o.valueLabel;
  return label;
}

// The right text starts after 24 columns in either case: two blanks of indent and 22 of width. A
// left text of 20 characters still fits with two blanks after it; one of 21 gets a line of its
// own.
void PrintColumns(Stream& out, const std::string& left, const char* right) {
  constexpr size_t kWidth = 22;
  out << "  " << left;
  if (left.size() + 2 > kWidth) {
    out << "\n" << std::string(kWidth + 2, ' ');
  } else {
    out << std::string(kWidth - left.size(), ' ');
  }
  out << right << "\n";
}

// Prose filled into lines of at most 79 columns, broken at blanks: the lines of a paragraph
// are joined, and a blank line still parts two paragraphs.
void PrintFilled(Stream& out, std::string_view text) {
  constexpr size_t kColumns = 79;
  std::string line;
  auto flush = [&] {
    if (!line.empty()) out << line << "\n";
    line.clear();
  };
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find_first_of(" \n", start), text.size());
    if (end > start) {
      const std::string_view word = text.substr(start, end - start);
      // The 1 is the blank that would join the word, so a line may be exactly 79 wide. A longer
      // word is not cut but stands alone on its line.
      if (!line.empty() && line.size() + 1 + word.size() > kColumns) flush();
      if (!line.empty()) line += ' ';
      line += word;
    }
    // A single line feed only separates words. Each further one directly after it prints a blank
    // line, so three in a row give two.
    if (end + 1 < text.size() && text[end] == '\n' && text[end + 1] == '\n') {
      flush();
      out << "\n";
    }
    start = end + 1;
  }
  flush();
}

}  // namespace

void PrintProgramHelp(Stream& out, std::span<const Command> commands) {
  out << "usage: kvt_rlb COMMAND ARGUMENTS...\n"
         "\n"
         "Inspect, check, edit and create resource library files.\n"
         "\n"
         "Commands:\n";
  for (const Command& c : commands) PrintColumns(out, c.name, c.summary);
  out << "\n"
         "TYPE is one to four characters (shorter types are padded with blanks). ID is a\n"
         "decimal number or a 0x hexadecimal one from -32768 to 32767.\n"
         "Run \"kvt_rlb COMMAND --help\" for a command's arguments, \"kvt_rlb --version\"\n"
         "for the version.\n"
         "\n"
         "Exit status: 0 done, 1 failed (the file is left as it was), 2 usage error.\n"
         "diff, as diff(1) does: 0 equal, 1 different, 2 a library cannot be read or\n"
         "usage error.\n";
}

void PrintCommandHelp(Stream& out, const Command& command) {
  out << "usage: kvt_rlb " << command.name << " " << command.synopsis << "\n\n";
  PrintFilled(out, command.description);
  if (!command.options.empty()) {
    out << "\nOptions:\n";
    for (const Option& o : command.options) PrintColumns(out, OptionLabel(o), o.help);
  }
}

int UsageError(Console& console, const Command* command, const std::string& message) {
  console.err << "kvt_rlb: " << message << "\n";
  if (command != nullptr) {
    console.err << "usage: kvt_rlb " << command->name << " " << command->synopsis << "\n"
                << "Run \"kvt_rlb " << command->name << " --help\" for more.\n";
  } else {
    console.err << "usage: kvt_rlb COMMAND ARGUMENTS...\n"
                << "Run \"kvt_rlb --help\" for the commands.\n";
  }
  return kExitUsage;
}
