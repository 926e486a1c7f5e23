// kvt_rlb: the command-line tool to inspect, check, edit and create resource libraries.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "kvt_rlb/cli.h"
#include "kvt_rlb/commands.h"
#include "kvt_rlb/help.h"
#include "kvt_rlb/output.h"
#include "reslib/rescodes.h"

namespace {

// Help and the version that cannot be written are a failure, as for every command that only
// prints.
int Printed(Console& console) {
  console.out.flush();
  return console.out ? kExitOk : ReportFailure(console, "standard output", "cannot be written");
}

int Run(int argc, char** argv, Console& console) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--version") {
    if (args.size() != 1) return UsageError(console, nullptr, "--version takes no arguments");
    console.out << "kvt_rlb (kvt) " << KVT_VERSION << "\n";
    return Printed(console);
  }
  ParseResult parsed = ParseCommandLine(Commands(), args);
  switch (parsed.kind) {
    case ParseResult::Kind::ProgramHelp:
      PrintProgramHelp(console.out, Commands());
      return Printed(console);
    case ParseResult::Kind::CommandHelp:
      PrintCommandHelp(console.out, *parsed.invocation.command);
      return Printed(console);
    case ParseResult::Kind::UsageError:
      return UsageError(console, parsed.invocation.command, parsed.error);
    case ParseResult::Kind::Run:
      break;
  }
  return parsed.invocation.command->run(parsed.invocation, console);
}

}  // namespace

// Memory that runs out where the library has no code to report it (a string or container of
// the runtime) is reported as the library's NO_MEMORY, with what happened to the library; the
// report needs no memory.
int main(int argc, char** argv) {
  Stream out(stdout), err(stderr, &out);
  Console console{out, err};
  try {
    return Run(argc, argv, console);
  } catch (const std::bad_alloc&) {
    out.flush();
    std::fprintf(stderr, "kvt_rlb: %s (%d): %s", ResCodeName(NO_MEMORY), NO_MEMORY,
                 ResCodeText(NO_MEMORY));
    std::fputs(console.saved ? "; the library was saved\n" : "; nothing was saved\n", stderr);
    return kExitFailure;
  }
}
