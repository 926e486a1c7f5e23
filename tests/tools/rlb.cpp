/*
 * Runs the kvt_rlb tool for the tests and checks library files by two routes. One runner builds a
 * quoted shell command; the other forks and executes a copy of the tool as the user nobody,
 * passing its output back through files in the current directory. The library check first reads
 * the file with the fixtures' own parser, then has the tool extract each resource and list them
 * all, so parser and tool must both agree with the expected contents.
 */
#include "rlb.h"
#include "support/child.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

// Inside single quotes the shell takes every character literally except the quote itself, so that
// one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'. An empty
// argument becomes '' and still counts as an argument.
std::string ShellQuote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  q += '\'';
  return q;
}

CommandResult Rlb(const std::vector<std::string>& args, const std::string& input) {
  std::string command = ShellQuote(BuildPath("tools/kvt_rlb/kvt_rlb"));
  for (const std::string& a : args) {
    command += ' ';
    command += ShellQuote(a);
  }
  return RunCommand(command, input);
}

namespace {

// A copy of kvt_rlb in a directory that every user may enter, made once and removed at exit.
class ReachableRlb {
 public:
  ReachableRlb() : dir_(false), path_(dir_ / "kvt_rlb") {
    std::error_code ec;
    std::filesystem::copy_file(BuildPath("tools/kvt_rlb/kvt_rlb"), path_, ec);
    if (ec || ::chmod(dir_.path().c_str(), 0755) != 0 || ::chmod(path_.c_str(), 0755) != 0)
      path_.clear();
  }
  // Empty when the copy could not be made.
  const std::string& path() const { return path_; }

 private:
  // Declared before path_, whose initialiser uses it.
  TempDir dir_;
  std::string path_;
};

}  // namespace

CommandResult RlbAsNobody(const std::vector<std::string>& args) {
  // Built on the first call, in the parent and before the fork, so the copy is made with the
  // test's own rights and later calls share it.
  static const ReachableRlb reachable;
  const std::string& tool = reachable.path();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("kvt_rlb"));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  CommandResult r;
  pid_t pid = ::fork();
  if (pid == 0) {
    // The identity changes before the output files are opened, so the current directory must let
    // nobody create them. Until then stderr is still the test's own and shows this message.
    if (!BecomeNobody()) {
      std::fprintf(stderr, "cannot become the user nobody: %s\n", std::strerror(errno));
      ::_exit(100);
    }
    if (std::freopen("/dev/null", "r", stdin) == nullptr ||
        std::freopen("out.txt", "w", stdout) == nullptr ||
        std::freopen("err.txt", "w", stderr) == nullptr) {
      ::_exit(101);
    }
    ::execv(tool.c_str(), argv.data());
    ExecFailed(STDERR_FILENO, tool.empty() ? "a copy of kvt_rlb" : tool.c_str(), 102);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A tool ended by a signal gives -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const Bytes out = ReadFileBytes("out.txt");
  const Bytes err = ReadFileBytes("err.txt");
  r.out.assign(out.begin(), out.end());
  r.err.assign(err.begin(), err.end());
  std::remove("out.txt");
  std::remove("err.txt");
  return r;
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

namespace {

// Drops the blank padding, "AB  " to "AB", but keeps at least one character.
std::string Trimmed(std::string type) {
  while (type.size() > 1 && type.back() == ' ') type.pop_back();
  return type;
}

}  // namespace

void ExpectLibrary(const std::string& path, const std::vector<Expected>& expected) {
  SCOPED_TRACE(path);
  ParsedLib lib = ParseSavedLibrary(ReadFileBytes(path));
  ASSERT_TRUE(lib.ok) << lib.problem;
  EXPECT_EQ(lib.flags & 0x8002, 0);
  // Stops here on a mismatch, as the loop indexes both lists by position.
  ASSERT_EQ(lib.resources.size(), expected.size());
  std::string tsv;
  for (size_t i = 0; i < expected.size(); ++i) {
    const ParsedRes& got = lib.resources[i];
    const Expected& want = expected[i];
    SCOPED_TRACE(want.type + " " + std::to_string(want.id));
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.data, want.data);
    EXPECT_EQ(got.named, !want.name.empty());
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ((got.attributes & 0x0008) != 0, want.preload);
    // Type "AB  ", id -3 with two bytes, no preload and no name gives AB, -3, 2, - and an empty
    // last field.
    tsv += Trimmed(want.type) + "\t" + std::to_string(want.id) + "\t" +
           std::to_string(want.data.size()) + "\t" + (want.preload ? "preload" : "-") + "\t" +
           want.name + "\n";

    // The library loads at most 30000 bytes of one resource.
    CommandResult x = Rlb({"extract", path, want.type, std::to_string(want.id)});
    // Exactly 30000 bytes must still extract; 30001 must fail.
    if (want.data.size() <= 30000) {
      EXPECT_EQ(x.status, 0) << x.err;
      EXPECT_EQ(Text(x.out), want.data);
    } else {
      EXPECT_EQ(x.status, 1);
      EXPECT_NE(x.err.find("READ_ERROR (-15)"), std::string::npos) << x.err;
    }
  }
  CommandResult list = Rlb({"list", "--tsv", path});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, tsv);
}
