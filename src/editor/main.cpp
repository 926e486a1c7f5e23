// kvt_cfg's start: the host's own options, the simulated PC, the screen, then the dialog's
// form, which runs the program until it unloads.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "editor/cardopts.h"
#include "forms/display.h"
#include "forms/events.h"
#include "forms/form.h"
#include "forms/lines.h"
#include "platform/console.h"
#include "platform/machine/machine.h"
#include "platform/screen/screen_console.h"
#include "platform/screen/screen_headless.h"
#include "platform/text.h"
#include "reslib/rescodes.h"
#include "ui/cmn_msgs.h"
#include "ui/title.h"

namespace {

void PrintUsage() {
  std::printf(
      "Usage: kvt_cfg               the Interface Options dialog (needs a terminal)\n"
      "       kvt_cfg /XYcolumn:row the dialog as the tape program starts it: a\n"
      "                             one-row menu line, the mouse placed at column\n"
      "                             and row, and its position handed back at exit\n"
      "       kvt_cfg --line        the same dialog as plain numbered lines, for any\n"
      "                             terminal and for screen readers\n"
      "       kvt_cfg ID            select driver ID in KVT.RLB without the dialog\n"
      "       kvt_cfg --get [--json]\n"
      "                             print the recorded interface and every panel's\n"
      "                             settings\n"
      "       kvt_cfg --set [--dry-run] [--write-card] KEY=VALUE...\n"
      "                             store settings as Ok does, each checked as its\n"
      "                             panel checks it; --write-card also writes the\n"
      "                             RBX card\n"
      "       kvt_cfg --set [--dry-run] [--write-card] --json FILE|-\n"
      "                             the same with the settings of a --get --json\n"
      "                             document (null: leave as it is)\n"
      "       kvt_cfg --help | -h | --version\n"
      "\n"
      "KVT.RLB is looked for in the current directory, the program's directory, the\n"
      "directories of KVT and those of PATH (separated by \":\").\n"
      "\n"
      "Environment:\n"
      "  KVT          directories that hold KVT.RLB and TESSEL.INI\n"
      "  KVT_MACHINE  the machine file describing the simulated PC, or \"host\" for this\n"
      "               system's tape drives and printer ports\n"
      "  NO_COLOR     show the dialog without colours\n"
      "  TERM         the terminal type; the dialog needs 80x24 or more\n");
}

// The keys, filled into lines of at most 79 columns.
void PrintKeys() {
  std::string line = std::string("Keys of --set and --get: ") + kInterfaceKey;
  for (const ScriptKeyInfo& key : ScriptKeys()) {
    if (line.size() + 1 + std::strlen(key.name) > 79) {
      std::printf("%s\n", line.c_str());
      line = " ";
    }
    line += ' ';
    line += key.name;
  }
  std::printf("%s\n", line.c_str());
}

// The program's own options: --help (or -h first) and --version, each alone on the line.
enum class OwnOption { kNone, kHelp, kVersion, kMisused };

OwnOption ReadOwnOption(int argc, char** argv, std::string* misused) {
  for (int i = 1; i < argc; ++i) {
    const bool help =
        std::strcmp(argv[i], "--help") == 0 || (i == 1 && std::strcmp(argv[i], "-h") == 0);
    if (!help && std::strcmp(argv[i], "--version") != 0) continue;
    if (argc == 2) return help ? OwnOption::kHelp : OwnOption::kVersion;
    *misused = argv[i];
    return OwnOption::kMisused;
  }
  return OwnOption::kNone;
}

// Ctrl+C in the line mode: the program ends without saving, as signal-ended programs report.
constexpr int kExitInterrupted = 130;

// The screen the line mode builds the dialog on: nobody sees it; what the program prints on
// the console goes to standard output as plain lines.
class LineModeScreen : public HeadlessScreen {
 public:
  void PrintLine(const std::string& line) override { (void)ConsoleWriteLine(ConsoleLine(line)); }
};

std::string LineWords(Ctl control) {
  if (control == Dlg().cmdOk) return "Save and exit";
  if (control == Dlg().cmdCancel) return "Quit without saving";
  return {};
}

// The only control a panel disables is the stacker box of a drive that reports its stacker.
std::string LineWhyFixed(Ctl control) {
  if (control == Dlg().chkStopStart) return "reported by the drive";
  return {};
}

// A report that could not be written to standard output is named on standard error, with what
// happened to the library, so that status 1 is never taken for a save that did not happen.
void ReportLostOutput() {
  if (!ConsoleWriteFailed()) return;
  const EditorState& st = Editor();
  ConsoleReportLostOutput("kvt_cfg", st.saved ? std::string_view(st.libraryPath) : "");
}

// kvt_cfg --line: the dialog's own form on a screen nobody sees, presented as lines.
int RunLineDialog() {
  EditorState& st = Editor();
  st.commandTail.clear();
  ConsoleIgnoreBrokenPipe();
  ConsoleCatchInterrupt();
  LineModeScreen screen;
  AttachScreen(&screen);
  SetProgramEndHandler([](int status) {
    Editor().exitStatus = status;
    EndForms();
  });
  LineModeText text;
  std::string heading = kTitleCaption;
  for (char& c : heading)
    if (c == '\r') c = ' ';
  text.heading = heading;
  text.words = LineWords;
  text.whyFixed = LineWhyFixed;
  LineModeIo io;
  io.width = ConsoleColumns() > 0 ? ConsoleColumns() : 80;
  Ctl dialog = Form(frmInterfaceOpts);
  LineModeEnd end = LineModeEnd::kDone;
  if (IsValid(dialog) && !FormsEnding() && Show(dialog) == FormsError::kNone)
    end = RunLineMode(dialog, text, io);
  if (end != LineModeEnd::kDone) {
    (void)ConsoleWriteLine("Quit without saving.");
    st.exitStatus = end == LineModeEnd::kInterrupted ? kExitInterrupted : kExitFailed;
  }
  if (ConsoleWriteFailed() && st.exitStatus == kExitOk) st.exitStatus = kExitFailed;
  ReportLostOutput();
  AttachScreen(nullptr);
  return st.exitStatus;
}

int Run(int argc, char** argv) {
  std::string misused;
  switch (ReadOwnOption(argc, argv, &misused)) {
    case OwnOption::kHelp:
      PrintUsage();
      PrintKeys();
      return kExitOk;
    case OwnOption::kVersion:
      std::printf("kvt_cfg (kvt) %s\n", KVT_VERSION);
      return kExitOk;
    case OwnOption::kMisused:
      std::fprintf(stderr, "kvt_cfg: %s takes no other arguments\n", misused.c_str());
      std::fprintf(stderr, "Try \"kvt_cfg --help\".\n");
      return kExitUsage;
    case OwnOption::kNone:
      break;
  }
  const std::string problem = MachineStartFromEnvironment();
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return kExitNoScreen;
  }
  ResetEditor();
  EditorState& st = Editor();
  if (argc >= 2 && std::strcmp(argv[1], "--line") == 0) {
    if (argc == 2) return RunLineDialog();
    std::fprintf(stderr,
                 "kvt_cfg: --line takes nothing after it, not \"%s\"\nTry \"kvt_cfg --help\".\n",
                 Escaped(argv[2], EscapeStyle::kHostText).c_str());
    return kExitUsage;
  }
  if (IsScriptCommand(argc, argv)) {
    std::string misuse;
    if (!ParseScriptCommand(argc, argv, &st.script, &misuse)) {
      std::fprintf(stderr, "kvt_cfg: %s\n", Escaped(misuse, EscapeStyle::kHostText).c_str());
      std::fprintf(stderr, "Try \"kvt_cfg --help\".\n");
      return kExitUsage;
    }
  } else if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0) {
    std::fprintf(stderr, "kvt_cfg: unknown option \"%s\"\nTry \"kvt_cfg --help\".\n",
                 Escaped(argv[1], EscapeStyle::kHostText).c_str());
    return kExitUsage;
  }
  st.commandTail = CommandTailOf(argc, argv);
  // The command-line selection and the scripted settings report in plain lines and never take
  // the terminal over; so does any run without a terminal, where the dialog cannot run.
  const bool interactive = st.script.mode == ScriptMode::kNone && IsInteractiveTail(st.commandTail);
  // The selection saves before it reports, and a report that cannot be written (a reader that
  // went away, a full disk) ends the program with status 1 rather than by a signal.
  if (!interactive) ConsoleIgnoreBrokenPipe();
  std::string terminalProblem;
  std::unique_ptr<Screen> screen =
      interactive ? OpenProgramScreen(&terminalProblem) : OpenConsoleScreen();
  AttachScreen(screen.get());
  if (interactive && !FullScreenAvailable()) {
    AttachScreen(nullptr);
    if (terminalProblem.empty())
      terminalProblem = "the dialog needs a terminal on standard input and output";
    std::fprintf(stderr, "kvt_cfg: %s\n", terminalProblem.c_str());
    std::fprintf(stderr, "Try \"kvt_cfg --line\": the same dialog as plain lines works there.\n");
    return kExitNoScreen;
  }
  // A message box that cannot be shown is reported on the console and ends the program.
  SetProgramEndHandler([](int status) {
    Editor().exitStatus = status;
    EndForms();
  });
  Ctl dialog = Form(frmInterfaceOpts);
  if (IsValid(dialog) && !FormsEnding()) (void)Show(dialog);
  if (RunEventLoop() == LoopEnd::kInputClosed) st.exitStatus = kExitFailed;
  if (ConsoleWriteFailed() && st.exitStatus == kExitOk) st.exitStatus = kExitFailed;
  ReportLostOutput();
  // Esc on a terminal too small for the dialog: the dialog could not be shown.
  if (EndedOnTooSmallScreen()) st.exitStatus = kExitNoScreen;
  AttachScreen(nullptr);
  screen.reset();
  return st.exitStatus;
}

}  // namespace

// Memory that runs out where the system has no code to report it (a string or container of the
// runtime) ends the program with the system's report, which says whether the library was
// saved; the screen is given back first, and the report needs no memory.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    AttachScreen(nullptr);
    std::fflush(stdout);
    std::fprintf(stderr, "kvt_cfg: %s%s\n", kOutOfMemoryText,
                 Editor().saved ? " The library was saved." : "");
    return kExitFailed;
  }
}
