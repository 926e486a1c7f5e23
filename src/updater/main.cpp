// kvt_updt's start: reads the command line and runs one command, whose result is the exit
// status.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/console.h"
#include "platform/machine/machine.h"
#include "reslib/rescodes.h"
#include "updater/getcard.h"
#include "updater/kvt_updt.h"

namespace {

int ShowUsage() {
  std::printf(
      "$RCSfile: kvt_updt $ $Revision: 1.2 $\n"
      " Usage is KVT_UPDT [command]. Commands are:\n"
      "     -g <new KVT.RLB> - Test hardware for first KVT inteface, then select it in\n"
      "              the KVT.RLB.\n"
      "     -u <old KVT.RLB> <new KVT.RLB> - Update resources in new KVT.RLB file from\n"
      "              old KVT.RLB. You must provide full paths to old and new KVT.RLB's.\n"
      "     -v       Print information while performing chosen function.\n"
      "     -?       Print this information.\n");
  return 1;
}

// The simulated PC (KVT_MACHINE) is started before anything else happens; a machine file
// that cannot be used is named with its line and the fault, and ends the program with 2.
int StartMachine() {
  const std::string problem = MachineStartFromEnvironment();
  if (problem.empty()) return 0;
  std::fprintf(stderr, "%s\n", problem.c_str());
  return 2;
}

int Run(int argc, char** argv, std::string* library) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("kvt_updt (kvt) %s\n", KVT_VERSION);
    return 0;
  }
  const int machine = StartMachine();
  if (machine != 0) return machine;
  ResetUpdt();
  std::string getcardPath;
  switch (ReadCommandLine(argc, argv, &getcardPath)) {
    case UpdtCommand::kGetcard:
      *library = getcardPath;
      return GetcardExitStatus(getcard(getcardPath.c_str()));
    case UpdtCommand::kUpdate:
      *library = g_updt.newPath;
      return update();
    case UpdtCommand::kUsage:
      break;
  }
  return ShowUsage();
}

// Output that could not be written (a full disk, a reader that went away) is named on standard
// error with whether the library was saved, and a status of 0 becomes 1, so that a report lost
// is never taken for one that was read; the library is kept as the command left it.
int CheckedOutput(int status, const std::string& library) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  ConsoleReportLostOutput("kvt_updt", g_updt.saved != 0 ? std::string_view(library) : "");
  return status == 0 ? 1 : status;
}

}  // namespace

// Memory that runs out where the system has no code to report it (a string or container of the
// runtime) ends the program with the system's report, and says whether the new library was
// saved; the report needs no memory.
int main(int argc, char** argv) {
  // A reader that goes away makes writes fail instead of ending the program part way.
  ConsoleIgnoreBrokenPipe();
  std::string library;
  int status = 1;
  try {
    status = Run(argc, argv, &library);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs(kOutOfMemoryText, stdout);
    std::fputs(g_updt.saved != 0 ? " The new library was saved.\n" : "\n", stdout);
  }
  return CheckedOutput(status, library);
}
