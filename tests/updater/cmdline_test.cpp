// The command line of the built kvt_updt program: arguments in, output streams and exit
// status out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/tempdir.h"
#include "updater/updater_fixtures.h"

namespace {

const std::string kUsage =
    "$RCSfile: kvt_updt $ $Revision: 1.2 $\n"
    " Usage is KVT_UPDT [command]. Commands are:\n"
    "     -g <new KVT.RLB> - Test hardware for first KVT inteface, then select it in\n"
    "              the KVT.RLB.\n"
    "     -u <old KVT.RLB> <new KVT.RLB> - Update resources in new KVT.RLB file from\n"
    "              old KVT.RLB. You must provide full paths to old and new KVT.RLB's.\n"
    "     -v       Print information while performing chosen function.\n"
    "     -?       Print this information.\n";
const std::string kGetcardCount = "Incorrect number of arguments for getcard command\n";
const std::string kUpdateCount = "Incorrect number of arguments for update command\n";

std::string Program() {
  return BuildPath("src/updater/kvt_updt");
}

struct Case {
  std::string args;
  std::string out;
  std::string err;
  int status;
};

TEST(KvtUpdtCommandLine, ArgumentsGiveTheirOutputAndStatus) {
  TempDir dir;
  const std::vector<Case> cases = {
      {"", "Not enough parameters on the command line:\n" + kUsage, "", 1},
      {"-?", kUsage, "", 1},
      {"-?extra", kUsage, "", 1},
      // Only the second character counts, case-sensitively; the whole argument is named.
      {"-V", "Unknown command line option: -V\n" + kUsage, "", 1},
      {"-xyz", "Unknown command line option: -xyz\n" + kUsage, "", 1},
      {"-", "Unknown command line option: -\n" + kUsage, "", 1},
      {"-v -q", "Unknown command line option: -q\n" + kUsage, "", 1},
      // No command: update runs with empty paths, whose opening fails.
      {"-v", "BAD_PATH\n", "", 1},
      {"-verbose", "BAD_PATH\n", "", 1},
      {"plain", "BAD_PATH\n", "", 1},
      // getcard wants exactly one argument after it, and to be the last but one.
      {"-g", kUsage, kGetcardCount, 1},
      {"-g a b", kUsage, kGetcardCount, 1},
      {"-g a -v", kUsage, kGetcardCount, 1},
      {"-v -g", kUsage, kGetcardCount, 1},
      // update wants two or three arguments after it.
      {"-u", kUsage, kUpdateCount, 1},
      {"-u a", kUsage, kUpdateCount, 1},
      {"-u a b c d", kUsage, kUpdateCount, 1},
      {"-v -u a b c d", kUsage, kUpdateCount, 1},
      // Options after the paths are still examined.
      {"-u a b -?", kUsage, "", 1},
      {"-u a b -k", "Unknown command line option: -k\n" + kUsage, "", 1},
      {"-u a b -v", "BAD_PATH\n", "", 1},
      {"-u a b", "BAD_PATH\n", "", 1},
      {"-u a b c", "BAD_PATH\n", "", 1},
      // A path beginning with "-" is examined as an option as well.
      {"-u -x b", "Unknown command line option: -x\n" + kUsage, "", 1},
      // "/" begins a path on this host, never an option.
      {"/?", "BAD_PATH\n", "", 1},
      {"/v -?", kUsage, "", 1},
      {"-u /nonexistent/old.rlb /nonexistent/new.rlb", "BAD_PATH\n", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("arguments: " + c.args);
    const CommandResult r = RunCommand(Program() + " " + c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
  EXPECT_TRUE(dir.Files().empty());
}

TEST(KvtUpdtCommandLine, GetcardEndsWithItsResult) {
  TempDir dir;
  // Nothing is attached to the default machine, so getcard fails: -1 becomes 255.
  for (const std::string args : {"-g KVT.RLB", "-v -g KVT.RLB", "-g"}) {
    SCOPED_TRACE(args);
    const CommandResult r = RunCommand(Program() + " " + args);
    EXPECT_EQ(r.status, args == "-g" ? 1 : 255);
  }
}

// Runs command with standard output on a full disk or on a pipe whose reader has gone, and with
// SIGPIPE as a shell leaves it: its exit status, or 1000 + the signal that ended it.
int RunWithLostOutput(const std::string& command, bool closedPipe) {
  return InChild([&] {
    int out = -1;
    if (closedPipe) {
      int fds[2];
      if (::pipe(fds) != 0) return 100;
      ::close(fds[0]);
      out = fds[1];
    } else {
      out = ::open("/dev/full", O_WRONLY);
    }
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) return 100;
    (void)std::signal(SIGPIPE, SIG_DFL);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ExecFailed(STDERR_FILENO, "/bin/sh", 101);
  });
}

// A report that cannot be written costs the status and nothing else: the library is kept as
// the command saved it, the program ends with 1 and not by a signal, and standard error says
// that the report was lost and whether the library was saved.
TEST(KvtUpdtCommandLine, AReportThatCannotBeWrittenGivesStatusOne) {
  const std::vector<FixtureRes> newRes = NewLibraryResources();
  struct Case {
    const char* name;
    std::string args;  // the library follows
    bool saved;
  };
  const Case cases[] = {
      {"getcard, verbose", "-v -g", true},
      {"update, verbose", "-v -u OLD", true},
      {"usage", "-?", false},
      {"version", "--version", false},
  };
  for (const Case& c : cases) {
    for (bool closedPipe : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (closedPipe ? " to a closed pipe" : " to a full disk"));
      Libraries libs(OldLibraryResources(), newRes);
      std::string args = c.args;
      if (const size_t old = args.find("OLD"); old != std::string::npos)
        args.replace(old, 3, "'" + libs.oldPath + "'");
      if (c.saved) args += " '" + libs.newPath + "'";
      const std::string err = libs.dir / "err";
      // The simulated PC has an RBX interface for getcard to find.
      const std::string machine = "[machine]\nclock = fast\n[rbx]\n";
      WriteFileBytes(libs.dir / "pc.machine", Bytes(machine.begin(), machine.end()));
      const int status = RunWithLostOutput("KVT_MACHINE='" + libs.dir / "pc.machine" + "' '" +
                                               Program() + "' " + args + " 2>'" + err + "'",
                                           closedPipe);
      EXPECT_EQ(status, 1);
      const Bytes errBytes = ReadFileBytes(err);
      EXPECT_EQ(std::string(errBytes.begin(), errBytes.end()),
                "kvt_updt: standard output: cannot be written" +
                    (c.saved ? " (" + libs.newPath + " was saved)" : std::string()) + "\n");
      if (c.saved)
        EXPECT_NE(ReadFileBytes(libs.newPath), libs.newBytes);
      else
        libs.ExpectNewUnchanged();
      libs.ExpectOldUnchanged();
    }
  }
}

}  // namespace
