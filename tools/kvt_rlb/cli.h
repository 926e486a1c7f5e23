// Command-line parsing for kvt_rlb.
//
// A command declares its positional arguments and options with the kind of value each takes;
// the parser checks every value against its kind (types of one to four characters, 16-bit
// signed ids in decimal or 0x hexadecimal, names of at most 64 characters) before a command
// runs, so commands see only well-formed arguments. Anything the parser refuses is a usage
// error. Arguments that start with "-" are options, except "-" itself and negative numbers;
// "--" ends the options.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Console;
struct Invocation;

enum class ArgKind {
  Path,      // a file or directory name; "-" may stand for standard input or output
  Type,      // one to four characters
  Id,        // a 16-bit signed id
  IdOrNext,  // an id, or "next" for the next free id (the literal -1 is refused)
  Name,      // a resource name, at most 64 characters; empty means no name
  Flag,      // an option without a value
};

struct Positional {
  const char* label;
  ArgKind kind;
};

struct Option {
  const char* name;        // "--name" or "-o"
  const char* valueLabel;  // "NAME"; null for a flag
  ArgKind kind;
  const char* help;
  const char* conflicts = nullptr;  // another option that may not be given with this one
};

// The value of one argument: the text as given and, for ids, the number (-1 for "next").
struct Value {
  std::string text;
  int16_t id = 0;
  bool next = false;
};

using CommandFn = int (*)(const Invocation&, Console&);

struct Command {
  const char* name;
  const char* synopsis;  // the arguments, for usage lines
  const char* summary;   // one line for the command list
  const char* description;
  std::span<const Positional> positionals;
  std::span<const Option> options;
  CommandFn run;
};

struct Invocation {
  const Command* command = nullptr;
  std::vector<Value> args;  // one per positional, in order
  std::vector<std::pair<const Option*, Value>> options;
  bool help = false;

  // The value of an option that was given, or null.
  [[nodiscard]] const Value* Find(std::string_view option) const;
  [[nodiscard]] bool Has(std::string_view option) const { return Find(option) != nullptr; }
};

struct ParseResult {
  enum class Kind { Run, ProgramHelp, CommandHelp, UsageError } kind = Kind::UsageError;
  Invocation invocation;  // command is set for Run, CommandHelp and errors after the name
  std::string error;      // for UsageError
};

// argv without the program name.
[[nodiscard]] ParseResult ParseCommandLine(std::span<const Command> commands,
                                           const std::vector<std::string>& argv);

// An id in decimal (optionally signed) or 0x hexadecimal within -32768..32767.
[[nodiscard]] std::optional<int16_t> ParseId(std::string_view text);
