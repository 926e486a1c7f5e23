// The bash completions of kvt_rlb, kvt_updt and kvt_cfg: each script is sourced into bash, its
// completion function is called with COMP_WORDS and COMP_CWORD set as bash sets them, and the
// words it leaves in COMPREPLY are compared, on a library written by the fixture writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "rlb.h"

namespace {

struct Completion {
  std::vector<std::string> words;  // COMP_WORDS; the last one is the word being completed
  std::vector<std::string> expected;
};

// COMPREPLY, sorted, of program's completion function for words, run in the current directory
// with kvt_rlb's directory first on PATH and the environment assignments of env.
std::vector<std::string> Complete(const std::string& program, const std::vector<std::string>& words,
                                  const std::string& env = "") {
  const std::string tools = std::filesystem::path(BuildPath("tools/kvt_rlb/kvt_rlb")).parent_path();
  std::string command = env + " PATH=" + ShellQuote(tools) + ":\"$PATH\" bash --norc -c " +
                        ShellQuote(
                            "source \"$1\" || exit 9; shift\n"
                            "fn=$(complete -p \"$1\" | sed -n 's/.* -F \\([^ ]*\\) .*/\\1/p')\n"
                            "[ -n \"$fn\" ] || exit 8; shift\n"
                            "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1))\n"
                            "\"$fn\" || exit 7\n"
                            "for w in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$w\"; done") +
                        " bash " + ShellQuote(SourcePath("completions/" + program)) + " " +
                        ShellQuote(program);
  for (const std::string& w : words) {
    command += ' ';
    command += ShellQuote(w);
  }
  CommandResult r = RunCommand(command);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> reply;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) reply.push_back(line);
  std::sort(reply.begin(), reply.end());
  return reply;
}

void Check(const std::string& program, const std::vector<Completion>& cases,
           const std::string& env = "") {
  for (const Completion& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += "[" + w + "]";
    SCOPED_TRACE(line);
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), program);
    EXPECT_EQ(Complete(program, words, env), expected);
  }
}

// A library whose types include a short one and one that cannot be typed.
void WriteFixture(const std::string& path) {
  WriteFileBytes(path, BuildLibrary({
                           {"VERS", 1, Text("3.1")},
                           {"DRVR", 3, Bytes(64, 0)},
                           {"DRVR", 10, Bytes(64, 0)},
                           {"DCFG", 10, Bytes(50, 0)},
                           {"AB", -3, Bytes(2, 0)},
                           {"\x81x", 5, Bytes(2, 0)},
                       }));
}

TEST(Completion, KvtRlbCommandsOptionsTypesAndIds) {
  TempDir dir;
  WriteFixture("lib.rlb");
  std::filesystem::create_directory("sub");
  const std::vector<std::string> files = {"lib.rlb", "sub"};
  Check("kvt_rlb",
        {
            {{""},
             {"list", "verify", "extract", "show", "diff", "create", "add", "replace", "delete",
              "rename", "demo", "--help", "--version"}},
            {{"d"}, {"delete", "demo", "diff"}},
            {{"show", "li"}, {"lib.rlb"}},
            {{"show", "lib.rlb", ""}, {"AB", "DCFG", "DRVR", "VERS"}},
            {{"show", "lib.rlb", "DR"}, {"DRVR"}},
            {{"show", "lib.rlb", "DRVR", ""}, {"10", "3"}},
            {{"show", "--json", "lib.rlb", "AB", ""}, {"-3"}},
            {{"show", "lib.rlb", "DRVR", "3", ""}, {}},
            {{"show", "missing.rlb", ""}, {}},
            {{"list", "--"}, {"--help", "--json", "--tsv"}},
            {{"list", "--tsv", "lib.rlb", "-"}, {"--help", "--json"}},
            {{"diff", "lib.rlb", "--bytes", ""}, files},
            {{"diff", "-"}, {"--bytes", "--help", "--json"}},
            {{"extract", "lib.rlb", "DCFG", "10", "-o", ""}, files},
            {{"extract", "-o", "out", "lib.rlb", ""}, {"AB", "DCFG", "DRVR", "VERS"}},
            {{"add", "lib.rlb", "DCFG", ""}, {"next"}},
            {{"add", "lib.rlb", "DCFG", "next", ""}, files},
            {{"rename", "lib.rlb", "DRVR", "3", "--name", ""}, {}},
            {{"rename", "lib.rlb", "DRVR", "3", "--"}, {"--help", "--id", "--name", "--no-name"}},
            {{"demo", ""}, {"sub"}},
            {{"nonsense", ""}, {}},
        });
}

TEST(Completion, KvtUpdtOptionsAndLibraries) {
  TempDir dir;
  WriteFixture("lib.rlb");
  Check("kvt_updt", {
                        {{""}, {"-?", "-g", "-u", "-v"}},
                        {{"-v", ""}, {"-?", "-g", "-u"}},
                        {{"-v", "-"}, {"-?", "-g", "-u"}},
                        {{"-g", ""}, {"lib.rlb"}},
                        {{"-g", "lib.rlb", ""}, {}},
                        {{"-v", "-u", "lib.rlb", "l"}, {"lib.rlb"}},
                        {{"-u", "old.rlb", "lib.rlb", ""}, {}},
                    });
}

TEST(Completion, KvtCfgOptionsAndTheLibrarysDriverIds) {
  TempDir dir;
  WriteFixture("KVT.RLB");
  Check("kvt_cfg",
        {
            {{""}, {"--help", "--version", "--line", "--get", "--set", "/XY", "10", "3"}},
            {{"1"}, {"10"}},
            {{"--"}, {"--help", "--version", "--line", "--get", "--set"}},
            {{"10", ""}, {}},
        });
  // Without a library here, the one in a directory of KVT; without either, no ids.
  const std::string here = std::filesystem::current_path();
  std::filesystem::create_directory("elsewhere");
  std::filesystem::current_path("elsewhere");
  Check("kvt_cfg", {{{""}, {"--help", "--version", "--line", "--get", "--set", "/XY", "10", "3"}}},
        "KVT=" + ShellQuote("/nonexistent:" + here));
  Check("kvt_cfg", {{{""}, {"--help", "--version", "--line", "--get", "--set", "/XY"}}}, "KVT=");
  std::filesystem::current_path(here);
}

// The scripted settings: --get's option, --set's options and keys, and the values a key takes
// from a fixed list (interface names, check boxes), whether bash hands "key=value" over as one
// word or as "key", "=", "value".
TEST(Completion, KvtCfgScriptedSettings) {
  TempDir dir;
  WriteFileBytes("site.json", Bytes{'{', '}'});
  Check("kvt_cfg", {
                       {{"--get", ""}, {"--json"}},
                       {{"--get", "--json", ""}, {}},
                       {{"--set", "--d"}, {"--dry-run"}},
                       {{"--set", "--j"}, {"--json"}},
                       {{"--set", "--json", "site"}, {"site.json"}},
                       {{"--set", "rbx."}, {"rbx.address=", "rbx.drive_type="}},
                       {{"--set", "--write-card", "int"}, {"interface="}},
                       {{"--set", "interface=w"}, {"interface=Windows\\ NT"}},
                       {{"--set", "interface=r"}, {"interface=RB-6", "interface=RBX"}},
                       {{"--set", "interface", "=", ""},
                        {"ASPI", "LMQ", "Parallel\\ Port", "QM/3", "RB-6", "RBX", "Windows\\ NT"}},
                       {{"--set", "aspi.stacker", "=", "y"}, {"yes"}},
                       {{"--set", "lmq.stacker="}, {"lmq.stacker=no", "lmq.stacker=yes"}},
                       {{"--set", "rbx.address=0x3"}, {}},
                       {{"10", "--set"}, {}},
                   });
}

}  // namespace
