// The command line of the built kvt_updt program: arguments in, output streams and exit
// status out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tempdir.h"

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

}  // namespace
