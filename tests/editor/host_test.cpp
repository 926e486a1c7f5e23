// kvt_cfg as a program of this host: --help and --version, and what it does without a
// terminal.
#include "editor/editor_fixture.h"
#include "support/version.h"

namespace {

// The program's path in single quotes, for the shell.
std::string Program() {
  std::string quoted(1, '\'');
  quoted += BuildPath("src/editor/kvt_cfg");
  return quoted += '\'';
}

TEST(EditorHost, HelpAndVersionPrintAndTouchNothing) {
  struct Case {
    const char* option;
    std::vector<const char*> texts;
  };
  const std::string version = "kvt_cfg (kvt) " + ProjectVersion() + "\n";
  const std::vector<Case> cases = {
      {"--help", {"Usage: kvt_cfg", "/XY", "KVT_MACHINE", "NO_COLOR", "  KVT "}},
      {"-h", {"Usage: kvt_cfg", "/XY", "KVT_MACHINE", "NO_COLOR", "  KVT "}},
      {"--version", {version.c_str()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TempDir dir;
    // A machine file that does not exist would stop any other start with status 2.
    CommandResult r = RunCommand("KVT_MACHINE=" + dir / "missing.ini" + " TERM=xterm " + Program() +
                                 " " + c.option);
    EXPECT_EQ(r.status, 0);
    for (const char* text : c.texts) EXPECT_NE(r.out.find(text), std::string::npos) << text;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_TRUE(dir.Files().empty());
    if (c.option == std::string("--version")) {
      EXPECT_EQ(r.out, version);
    }
  }
}

// --help, -h and --version stand alone: with anything else on the line the program says so and
// what to run instead, and does nothing (status 2).
TEST(EditorHost, HelpAndVersionWithOtherArgumentsSayWhatIsWrong) {
  struct Case {
    const char* args;
    const char* complaint;
  };
  const Case cases[] = {
      {"--version x", "kvt_cfg: --version takes no other arguments\n"},
      {"--help --get", "kvt_cfg: --help takes no other arguments\n"},
      {"-h --get", "kvt_cfg: -h takes no other arguments\n"},
      {"--get --version", "kvt_cfg: --version takes no other arguments\n"},
      {"10 --help", "kvt_cfg: --help takes no other arguments\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir dir;
    CommandResult r = RunCommand("KVT_MACHINE=" + dir / "missing.ini" + " TERM=xterm " + Program() +
                                 " " + c.args + " </dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.complaint) + "Try \"kvt_cfg --help\".\n");
    EXPECT_TRUE(dir.Files().empty());
  }
}

TEST(EditorHost, WithoutATerminalTheDialogSaysSoAndChangesNothing) {
  for (const char* args : {"", "/XY5:7"}) {
    SCOPED_TRACE(args);
    TempDir dir;
    const Bytes library = BuildLibrary(StandardLibrary(10)).bytes;
    WriteFileBytes(dir / "KVT.RLB", library);
    CommandResult r =
        RunCommand("cd '" + dir.path() + "' && timeout 10 " + Program() + " " + args, "\r\n");
    EXPECT_EQ(r.status, kExitNoScreen);
    EXPECT_NE(r.err.find("needs a terminal"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(ReadFileBytes(dir / "KVT.RLB"), library);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"KVT.RLB"});
  }
}

TEST(EditorHost, ABadMachineFileEndsTheProgramWithStatus2) {
  TempDir dir;
  WriteFileBytes(dir / "m.ini", Bytes{'[', 'x', ']', '\n'});
  CommandResult r = RunCommand("KVT_MACHINE='" + dir / "m.ini" + "' " + Program());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("m.ini"), std::string::npos) << r.err;
}

// A machine file that is a FIFO or a device is refused at once, before anything else, with
// its name and what it is (the timeout turns a wait into a failure instead of a hang).
TEST(EditorHost, AMachineFileThatIsNoRegularFileIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(RunCommand("mkfifo '" + dir / "m.fifo" + "'").status, 0);
  struct Case {
    std::string machine;
    std::string message;
  };
  const Case cases[] = {
      {dir / "m.fifo", dir / "m.fifo" + ": the machine file is a FIFO, not a regular file"},
      {"/dev/zero", "/dev/zero: the machine file is a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    CommandResult r = RunCommand("KVT_MACHINE='" + c.machine + "' timeout 10 " + Program() + " 10");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.message + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// The command-line selection says what a KVT.RLB that is no regular file is, at once (the
// timeout turns a wait on the FIFO into a failure instead of a hang).
TEST(EditorHost, TheCommandLineSelectionSaysWhatALibraryThatIsNoRegularFileIs) {
  struct Case {
    const char* make;
    const char* kind;
  };
  const Case cases[] = {{"mkfifo KVT.RLB", "a FIFO"},
                        {"ln -s /dev/null KVT.RLB", "a character device"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    ASSERT_EQ(RunCommand(c.make).status, 0);
    CommandResult r = RunCommand("timeout 10 " + Program() + " 10");
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.out, std::string("LoadResFile returned a-3 error.\n./KVT.RLB is ") + c.kind +
                         ", not a regular file.\n");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"KVT.RLB"});
  }
}

}  // namespace
