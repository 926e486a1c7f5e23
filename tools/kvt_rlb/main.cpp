// kvt_rlb: the command-line tool to inspect, check, edit and create resource libraries.
#include <cstdio>
#include <string>
#include <vector>

#include "kvt_rlb/cli.h"
#include "kvt_rlb/commands.h"
#include "kvt_rlb/help.h"
#include "kvt_rlb/output.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Stream out(stdout), err(stderr, &out);
  Console console{out, err};
  if (!args.empty() && args[0] == "--version") {
    if (args.size() != 1) return UsageError(console, nullptr, "--version takes no arguments");
    out << "kvt_rlb (kvt) " << KVT_VERSION << "\n";
    return kExitOk;
  }
  ParseResult parsed = ParseCommandLine(Commands(), args);
  switch (parsed.kind) {
    case ParseResult::Kind::ProgramHelp:
      PrintProgramHelp(out, Commands());
      return kExitOk;
    case ParseResult::Kind::CommandHelp:
      PrintCommandHelp(out, *parsed.invocation.command);
      return kExitOk;
    case ParseResult::Kind::UsageError:
      return UsageError(console, parsed.invocation.command, parsed.error);
    case ParseResult::Kind::Run:
      break;
  }
  return parsed.invocation.command->run(parsed.invocation, console);
}
