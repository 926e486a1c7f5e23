/*
 * Turns the argument list into a ParseResult by working through it once, left to right. The first
 * argument picks the command, whose tables then decide how the rest is read. Options are checked
 * and stored as they are met, while positionals are only collected and are checked after the scan,
 * once their number is known to match. The first complaint ends the parse as a usage error, and
 * Run is set only when every check has passed.
 */
#include "kvt_rlb/cli.h"

#include <cstring>

#include "reslib/format.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Options are "--word", "--word=value" and the short options a command declares; "-" alone and
// negative numbers are values.
bool LooksLikeOption(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  // Only the character after the dash decides, so "-5" and even "-5x" are values, while "--"
  // counts as an option and reaches the test for the end of options.
  return !IsDigit(arg[1]);
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// Checks text against kind; on success fills value, otherwise returns the complaint.
std::string CheckValue(ArgKind kind, const char* label, const std::string& text, Value* value) {
  value->text = text;
  switch (kind) {
    case ArgKind::Path:
      if (text.empty()) return std::string(label) + " must not be empty";
      return {};
    case ArgKind::Type:
      if (text.empty()) return "the type must not be empty";
      if (text.size() > kMaxTypeLength) {
        return "type " + Quoted(text) + " is longer than 4 characters";
      }
      return {};
    case ArgKind::IdOrNext:
      if (text == "next") {
        // The flag and the id -1 are set together; a typed -1 is refused below so that the marker
        // has one spelling.
        value->next = true;
        value->id = -1;
        return {};
      }
      [[fallthrough]];
    case ArgKind::Id: {
      std::optional<int16_t> id = ParseId(text);
      if (!id) {
        return "bad id " + Quoted(text) +
               ": an id is a decimal or 0x hexadecimal number from -32768 to 32767" +
               (kind == ArgKind::IdOrNext ? ", or next" : "");
      }
      if (kind == ArgKind::IdOrNext && *id == -1) {
        return "id -1 cannot be given: it stands for the next free id (use next)";
      }
      value->id = *id;
      return {};
    }
    case ArgKind::Name:
      // The length is counted in bytes, and an empty name passes.
      if (text.size() > kMaxNameLength) {
        return "name " + Quoted(text) + " is longer than 64 characters";
      }
      return {};
    case ArgKind::Flag:
      return {};
  }
  return {};
}

const Command* FindCommand(std::span<const Command> commands, const std::string& name) {
  for (const Command& c : commands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

const Option* FindOption(const Command& command, std::string_view name) {
  for (const Option& o : command.options) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

// Takes the result by value and hands it back, so a command already found stays in the invocation
// beside the error.
ParseResult Fail(ParseResult r, std::string error) {
  r.kind = ParseResult::Kind::UsageError;
  r.error = std::move(error);
  return r;
}

}  // namespace

// The pointer leads into the options vector, so it holds only until another option is added.
const Value* Invocation::Find(std::string_view option) const {
  for (const auto& [o, v] : options) {
    if (option == o->name) return &v;
  }
  return nullptr;
}

std::optional<int16_t> ParseId(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  long value = 0;
  // At least one digit must follow the prefix: a bare "0x" goes to the decimal branch and fails
  // there at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    for (char c : text) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      value = value * 16 + d;
      if (value > 32768) return std::nullopt;
    }
  } else {
    if (text.empty()) return std::nullopt;
    for (char c : text) {
      if (!IsDigit(c)) return std::nullopt;
      value = value * 10 + (c - '0');
      // Checking after each digit keeps value small however long the text is. The limit is 32768,
      // not 32767, so that "-32768" gets through to be negated; "32768" without a sign is refused
      // by the range test at the end.
      if (value > 32768) return std::nullopt;
    }
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

ParseResult ParseCommandLine(std::span<const Command> commands,
                             const std::vector<std::string>& argv) {
  ParseResult r;
  if (argv.empty()) return Fail(std::move(r), "no command given");
  if (argv[0] == "--help" || argv[0] == "-h") {
    r.kind = argv.size() == 1 ? ParseResult::Kind::ProgramHelp : ParseResult::Kind::UsageError;
    if (argv.size() != 1) r.error = "--help takes no arguments";
    return r;
  }
  const Command* command = FindCommand(commands, argv[0]);
  if (command == nullptr) {
    return Fail(std::move(r), LooksLikeOption(argv[0]) ? "unknown option " + Quoted(argv[0])
                                                       : "unknown command " + Quoted(argv[0]));
  }
  Invocation& inv = r.invocation;
  inv.command = command;

  std::vector<std::string> positionals;
  bool optionsEnded = false;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (optionsEnded || !LooksLikeOption(arg)) {
      positionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      inv.help = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // Only long options are split at "=", so "-o=x" is looked up whole. "--name=" yields an empty
    // value, which still counts as given and does not take the next argument.
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    const Option* option = FindOption(*command, name);
    if (option == nullptr) return Fail(std::move(r), "unknown option " + Quoted(name));
    if (inv.Has(option->name))
      return Fail(std::move(r), std::string(option->name) + " given twice");
    // Only the option now being added is asked for its conflict, so both orders are refused when
    // each of the two names the other.
    if (option->conflicts != nullptr && inv.Has(option->conflicts)) {
      return Fail(std::move(r), std::string(option->name) + " and " + option->conflicts +
                                    " cannot be given together");
    }
    Value value;
    if (option->kind == ArgKind::Flag) {
      if (inlineValue) return Fail(std::move(r), std::string(option->name) + " takes no value");
    } else {
      std::string text;
      if (inlineValue) {
        text = *inlineValue;
      } else if (i + 1 < argv.size()) {
        // The next argument is taken whatever it looks like, even "--" or "--help", and the
        // increment keeps the loop from reading it again.
        text = argv[++i];
      } else {
        return Fail(std::move(r), std::string(option->name) + " needs a value");
      }
      std::string complaint = CheckValue(option->kind, option->valueLabel, text, &value);
      if (!complaint.empty()) return Fail(std::move(r), complaint);
    }
    inv.options.emplace_back(option, std::move(value));
  }
  // Help skips the positional checks, but an option error anywhere on the line has already won.
  if (inv.help) {
    r.kind = ParseResult::Kind::CommandHelp;
    return r;
  }

  const size_t wanted = command->positionals.size();
  if (positionals.size() < wanted) {
    // The number given is also the index of the first one missing: with one of two given, the
    // label at index 1 is named.
    return Fail(std::move(r),
                std::string("missing ") + command->positionals[positionals.size()].label);
  }
  if (positionals.size() > wanted) {
    return Fail(std::move(r), "unexpected argument " + Quoted(positionals[wanted]));
  }
  for (size_t i = 0; i < wanted; ++i) {
    Value value;
    const Positional& p = command->positionals[i];
    std::string complaint = CheckValue(p.kind, p.label, positionals[i], &value);
    if (!complaint.empty()) return Fail(std::move(r), complaint);
    inv.args.push_back(std::move(value));
  }
  r.kind = ParseResult::Kind::Run;
  return r;
}
