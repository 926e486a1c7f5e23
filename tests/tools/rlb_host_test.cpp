// kvt_rlb's changes beside the rest of the host: libraries reached through links, file-size
// limits, and two changes of one library at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "rlb.h"

namespace {

std::string ReadText(const std::string& path) {
  Bytes b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

TEST(RlbHost, ReplaceThroughALinkChangesTheTargetAndKeepsTheLink) {
  TempDir dir;
  std::filesystem::create_directories("real");
  WriteFileBytes(
      "real/lib.rlb",
      BuildLibrary({{"DRVR", 3, Text("driver"), "RB-6 Driver"}, {"CARD", 1, Fill(28, 1)}}).bytes);
  std::filesystem::create_symlink("real/lib.rlb", "lib.rlb");
  WriteFileBytes("data", Text("new driver"));
  CommandResult r = Rlb({"replace", "lib.rlb", "DRVR", "3", "data"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink("lib.rlb"));
  ExpectLibrary("real/lib.rlb",
                {{"DRVR", 3, Text("new driver"), "RB-6 Driver"}, {"CARD", 1, Fill(28, 1)}});
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"data", "lib.rlb", "real"}));
}

TEST(RlbHost, AFileSizeLimitFailsTheSaveAndLeavesTheLibrary) {
  TempDir dir;
  WriteFileBytes("lib.rlb",
                 BuildLibrary({{"DRVR", 3, Fill(60000, 1)}, {"CARD", 1, Fill(28, 2)}}).bytes);
  const Bytes original = ReadFileBytes("lib.rlb");
  WriteFileBytes("data", Fill(28, 3));
  // Whatever the shell's unit for the limit, it is far below the library's size.
  CommandResult r = RunCommand("ulimit -f 16 && " + ShellQuote(BuildPath("tools/kvt_rlb/kvt_rlb")) +
                               " replace lib.rlb CARD 1 data");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("lib.rlb: WRITE_ERROR (-17)"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes("lib.rlb"), original);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"data", "lib.rlb"}));
}

// Two replace runs at once on a large library, again and again: the file always ends up as one
// whole library holding exactly the changes of the runs that succeeded; a run that lost the
// race to a save made after it opened the library fails with RES_CHANGED and changes nothing.
TEST(RlbHost, TwoWritersNeverMix) {
  TempDir dir;
  std::vector<FixtureRes> resources;
  for (int16_t id = 1; id <= 20; ++id) {
    resources.push_back({"DRVR", id, Fill(60000, static_cast<uint8_t>(id))});
  }
  const Bytes library = BuildLibrary(resources).bytes;
  WriteFileBytes("first", Bytes(60000, 0xAA));
  WriteFileBytes("last", Bytes(60000, 0xBB));
  const std::string tool = ShellQuote(BuildPath("tools/kvt_rlb/kvt_rlb"));
  const std::string command = "(" + tool +
                              " replace lib.rlb DRVR 1 first 2>a.err; echo $? >a) & (" + tool +
                              " replace lib.rlb DRVR 20 last 2>b.err; echo $? >b) & wait";
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    WriteFileBytes("lib.rlb", library);
    RunCommand(command);
    const bool a = ReadText("a") == "0\n";
    const bool b = ReadText("b") == "0\n";
    for (const char* err : {"a.err", "b.err"}) {
      const std::string text = ReadText(err);
      if (!text.empty()) {
        EXPECT_NE(text.find("RES_CHANGED (-20)"), std::string::npos) << text;
      }
    }
    EXPECT_TRUE(a || b);
    std::vector<FixtureRes> expected = resources;
    if (a) expected.front().data = Bytes(60000, 0xAA);
    if (b) expected.back().data = Bytes(60000, 0xBB);
    ParsedLib lib = ParseSavedLibrary(ReadFileBytes("lib.rlb"));
    ASSERT_TRUE(lib.ok) << lib.problem;
    ASSERT_EQ(lib.resources.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(lib.resources[i].id, expected[i].id);
      EXPECT_TRUE(lib.resources[i].data == expected[i].data) << "DRVR " << expected[i].id;
    }
    EXPECT_EQ(dir.Files(),
              (std::vector<std::string>{"a", "a.err", "b", "b.err", "first", "last", "lib.rlb"}));
    if (::testing::Test::HasFailure()) break;
  }
}

// A library path that names no regular file is refused at once by every command that opens a
// library, with what it names; a missing one gives the host's reason (the timeout turns a wait
// on the FIFO into a failure instead of a hang).
TEST(RlbHost, ALibraryThatIsNoRegularFileIsRefusedAtOnceWithWhatItIs) {
  TempDir dir;
  const Bytes library = BuildLibrary({{"DRVR", 3, Text("driver")}}).bytes;
  WriteFileBytes("lib.rlb", library);
  WriteFileBytes("data", Text("new"));
  ASSERT_EQ(RunCommand("mkfifo fifo.rlb && ln -s /dev/null null.rlb").status, 0);
  const std::string fifo = "(it is a FIFO, not a regular file)\n";
  struct Case {
    std::string args;
    std::string report;  // the end of the one line on standard error
    int status = 1;      // diff, as diff does, ends with 2 when it cannot compare
  };
  const Case cases[] = {
      {"list fifo.rlb", fifo},
      {"show fifo.rlb DRVR 3", fifo},
      {"extract fifo.rlb DRVR 3", fifo},
      {"add fifo.rlb DRVR 5 data", fifo},
      {"diff lib.rlb fifo.rlb", fifo, 2},
      {"verify fifo.rlb", fifo},
      {"list null.rlb", "(it is a character device, not a regular file)\n"},
      {"list none.rlb", "(No such file or directory)\n"},
  };
  const std::string tool = ShellQuote(BuildPath("tools/kvt_rlb/kvt_rlb"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    CommandResult r = RunCommand("timeout 10 " + tool + " " + c.args);
    EXPECT_EQ(r.status, c.status);
    const std::string& report = r.err;
    EXPECT_EQ(report.rfind("kvt_rlb: ", 0), 0u) << report;
    EXPECT_NE(report.find("BAD_PATH (-3): "), std::string::npos) << report;
    ASSERT_GE(report.size(), c.report.size()) << report;
    EXPECT_EQ(report.substr(report.size() - c.report.size()), c.report) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(ReadFileBytes("lib.rlb"), library);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"data", "fifo.rlb", "lib.rlb", "null.rlb"}));
  EXPECT_EQ(RunCommand("test -p fifo.rlb").status, 0);
}

// Data the user names is read as it is, also from a pipe through /dev/stdin.
TEST(RlbHost, DataFromAPipeIsReadThroughDevStdinAsThroughTheDash) {
  TempDir dir;
  const std::string tool = ShellQuote(BuildPath("tools/kvt_rlb/kvt_rlb"));
  for (const char* source : {"/dev/stdin", "-"}) {
    SCOPED_TRACE(source);
    WriteFileBytes("lib.rlb", BuildLibrary({{"DRVR", 3, Text("driver")}}).bytes);
    CommandResult r =
        RunCommand("printf piped | timeout 10 " + tool + " add lib.rlb DRVR 5 " + source);
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectLibrary("lib.rlb", {{"DRVR", 3, Text("driver")}, {"DRVR", 5, Text("piped")}});
  }
}

}  // namespace
