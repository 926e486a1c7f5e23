#include "kvt_rlb/help.h"

namespace {

std::string OptionLabel(const Option& o) {
  std::string label = o.name;
  if (o.valueLabel != nullptr) label += std::string(" ") + o.valueLabel;
  return label;
}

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
         "Run \"kvt_rlb COMMAND --help\" for a command's arguments.\n"
         "\n"
         "Exit status: 0 done, 1 failed (the file is left as it was), 2 usage error.\n"
         "diff, as diff(1) does: 0 equal, 1 different, 2 a library cannot be read or usage "
         "error.\n";
}

void PrintCommandHelp(Stream& out, const Command& command) {
  out << "usage: kvt_rlb " << command.name << " " << command.synopsis << "\n\n"
      << command.description << "\n";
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
