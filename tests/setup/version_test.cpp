// The project's one version, from debian/changelog: every program answers --version with it and
// every manual page's footer shows it; and each program's help fits an 80-column terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/tempdir.h"
#include "support/version.h"

namespace {

struct Program {
  // Serves twice: it opens the --version answer and, with ".1" added, names the manual page under
  // docs/.
  const char* name;
  const char* path;  // in the build tree
};
const Program kPrograms[] = {
    {"kvt_cfg", "src/editor/kvt_cfg"},
    {"kvt_updt", "src/updater/kvt_updt"},
    {"kvt_rlb", "tools/kvt_rlb/kvt_rlb"},
};

// Keeps a path with spaces one word in the command line; the path itself must hold no single
// quote.
std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

TEST(Version, TheChangelogGivesOne) {
  const std::string version = ProjectVersion();
  // Must come first: find_first_not_of gives npos for an empty string too, so the check below
  // would pass it.
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
}

TEST(Version, EveryProgramAnswersWithIt) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    CommandResult r = RunCommand(Quoted(BuildPath(p.path)) + " --version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(p.name) + " (kvt) " + ProjectVersion() + "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(Version, EveryManualPageShowsItInItsFooter) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const Bytes page = ReadFileBytes(SourcePath(std::string("docs/") + p.name + ".1"));
    const std::string text(page.begin(), page.end());
    const std::string head = text.substr(0, text.find('\n'));
    // The closing quote is part of what is sought, so that with version 1.2 a page showing "kvt
    // 1.2.1" does not match.
    EXPECT_NE(head.find("\"kvt " + ProjectVersion() + "\""), std::string::npos) << head;
  }
}

// Every line of every help text, kvt_rlb's commands' too.
TEST(Help, FitsEightyColumns) {
  std::vector<std::string> commands = {Quoted(BuildPath("src/editor/kvt_cfg")) + " --help",
                                       Quoted(BuildPath("src/editor/kvt_cfg")) + " -h",
                                       Quoted(BuildPath("src/updater/kvt_updt")) + " -?",
                                       Quoted(BuildPath("tools/kvt_rlb/kvt_rlb")) + " --help"};
  // Listed by hand: a command missing here goes unchecked.
  for (const char* command : {"list", "verify", "extract", "show", "diff", "create", "add",
                              "replace", "delete", "rename", "demo"})
    commands.push_back(Quoted(BuildPath("tools/kvt_rlb/kvt_rlb")) + " " + command + " --help");
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    CommandResult r = RunCommand(command);
    // Without this, a command that printed nothing would give the loop below no lines and pass.
    EXPECT_NE(r.out, "");
    std::istringstream lines(r.out);
    // getline drops the newline, so a line of exactly 80 passes; size() counts bytes, so a UTF-8
    // character beyond ASCII counts more than once.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
}

}  // namespace
