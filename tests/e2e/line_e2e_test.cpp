// kvt_cfg --line on a pseudo-terminal with TERM=dumb: for every interface the same choices made
// in the line mode and in the dialog (in tmux) save the same library bytes and write the same
// machine trace; the output is plain lines of the terminal's width; Ctrl+C, the end of input
// and lines that are no choice.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "support/hosttree.h"
#include "support/libwriter.h"
#include "support/pty_session.h"

namespace {

std::string KvtRlb() {
  return "'" + BuildPath("tools/kvt_rlb/kvt_rlb") + "'";
}

std::string Program() {
  return BuildPath("src/editor/kvt_cfg");
}

// A fresh demo installation in a private directory.
class Demo {
 public:
  Demo() : dir_(false) { ok_ = RunCommand(KvtRlb() + " demo '" + dir_.path() + "'").status == 0; }
  bool ok() const { return ok_; }
  std::string path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  std::vector<std::string> EnvList() const {
    return {"KVT_MACHINE=" + dir_ / "machine.ini", "KVT_MACHINE_TRACE=" + dir_ / "trace.txt"};
  }
  std::string Env() const {
    std::string env;
    for (const std::string& e : EnvList()) env += e + " ";
    return env;
  }
  std::string Trace() const {
    std::ifstream f(dir_ / "trace.txt");
    std::stringstream text;
    text << f.rdbuf();
    return text.str();
  }

 private:
  TempDir dir_;
  bool ok_ = false;
};

// Starts the line mode as a user at a dumb terminal does.
bool StartLineMode(PtySession& pty, const Demo& demo, int cols = 80) {
  std::vector<std::string> env = demo.EnvList();
  env.push_back("TERM=dumb");
  env.push_back("LANG=C.UTF-8");
  env.push_back("LC_ALL=C.UTF-8");
  return pty.Start(demo.path(), env, {Program(), "--line"}, cols);
}

// The number the latest listing gives the line that starts with words ("Drive 1:"); empty when
// it gives none.
std::string NumberOf(const std::string& output, const std::string& words) {
  const size_t at = output.rfind(". " + words);
  if (at == std::string::npos) return {};
  size_t start = at;
  while (start > 0 && output[start - 1] >= '0' && output[start - 1] <= '9') --start;
  return output.substr(start, at - start);
}

// The two ways a user stops the line mode without saving, and the status each ends with.
struct Ending {
  const char* name;
  void (PtySession::*send)();
  int status;
};
constexpr Ending kEndings[] = {{"Ctrl+C", &PtySession::Interrupt, 130},
                               {"Ctrl+D", &PtySession::EndOfInput, 1}};

bool WaitForPrompt(PtySession& pty) {
  return pty.WaitForPrompt();
}

// One choice in the line mode: "@words" chooses the numbered line that starts with the words,
// anything else is typed as it is.
bool Type(PtySession& pty, const std::string& step) {
  if (!WaitForPrompt(pty)) return false;
  if (step.empty() || step[0] != '@') {
    pty.Line(step);
    return true;
  }
  const std::string number = NumberOf(pty.Output(), step.substr(1));
  if (number.empty()) return false;
  pty.Line(number);
  return true;
}

std::string Pick(int item) {
  std::string keys = "F4 Home";
  for (int i = 0; i < item; ++i) keys += " Down";
  return keys + " Enter";
}

struct DialogStep {
  std::string keys;
  std::string waitFor;  // shown once the keys took effect; empty: a short pause
};

struct Case {
  const char* name;
  std::vector<DialogStep> dialog;
  std::vector<std::string> line;
};

const std::string kOkHelp = "Save changes to KVT.RLB and exit.";

std::vector<Case> Cases() {
  return {
      {"ASPI",
       {{Pick(0), "Drive 1:"}, {"Tab", ""}, {Pick(0), "QUALSTAR"}, {"Tab", kOkHelp}, {"Enter", ""}},
       {"@Active Interface:", "1", "@Drive 1:", "1", "@Save and exit"}},
      {"Parallel Port",
       {{Pick(1), "Use Port:"}, {"Tab", ""}, {Pick(1), "Port 2"}, {"Tab", kOkHelp}, {"Enter", ""}},
       {"@Active Interface:", "2", "@Use Port:", "2", "@Save and exit"}},
      {"LMQ",
       {{Pick(2), "Stacker"}, {"Tab", ""}, {"Space", ""}, {"Tab", kOkHelp}, {"Enter", ""}},
       {"@Active Interface:", "3", "@Stacker Installed", "no", "@Save and exit"}},
      {"RB-6",
       {{Pick(3), "IRQ Level:"},
        {"Tab", ""},
        {Pick(1), ""},
        {"Tab", ""},
        {Pick(2), ""},
        {"Tab", ""},
        {Pick(0), ""},
        {"Tab", ""},
        {"Space", ""},
        {"Tab", kOkHelp},
        {"Enter", ""}},
       {"@Active Interface:", "4", "@I/O Address:", "2", "@Drive Address:", "3", "@IRQ Level:", "1",
        "@Start/Stop Drive", "yes", "@Save and exit"}},
      {"RBX",
       {{Pick(4), "I/O Address:"},
        {"Tab", ""},
        {Pick(8), "0x300"},
        {"Tab", ""},
        {Pick(0), ""},
        {"Tab", kOkHelp},
        {"Enter", "Save Changes To Card?"},
        {"Enter", ""}},
       {"@Active Interface:", "5", "@I/O Address:", "9", "@Drive Type:", "1", "@Save and exit",
        ""}},
      {"QM/3",
       {{Pick(5), "Reference Disk"}, {"Tab", kOkHelp}, {"Enter", ""}},
       {"@Active Interface:", "6", "@Save and exit"}},
      {"Windows NT",
       {{Pick(6), "Some Drives In Use"},
        {"Enter", "SONY"},
        {"Tab Tab Tab Tab", ""},
        {"Enter", "Some Drives In Use"},
        {"Enter", ""},
        {"BTab BTab", kOkHelp},
        {"Enter", ""}},
       {"@Active Interface:", "7", "", "@Re-Scan", "1", "@Save and exit"}},
  };
}

TEST(LineModeEndToEnd, EveryInterfaceSavesWhatTheDialogSavesAndWritesTheSameTrace) {
  NEED_TMUX();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Demo dialog;
    Demo line;
    ASSERT_TRUE(dialog.ok() && line.ok());
    const Bytes before = ReadFileBytes(line / "KVT.RLB");

    TmuxSession t;
    ASSERT_TRUE(t.Start(dialog.path(), dialog.Env(), Program()));
    ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
    for (const DialogStep& step : c.dialog) {
      t.Keys(step.keys);
      if (step.waitFor.empty())
        usleep(300000);
      else
        ASSERT_TRUE(t.WaitFor(step.waitFor)) << step.keys << "\n" << t.Capture();
    }
    ASSERT_TRUE(t.WaitFor("EXIT=0", 10)) << t.Capture();

    PtySession pty;
    ASSERT_TRUE(StartLineMode(pty, line));
    for (const std::string& step : c.line)
      ASSERT_TRUE(Type(pty, step)) << step << "\n" << pty.Output();
    EXPECT_EQ(pty.Wait(), 0) << pty.Output();

    const Bytes saved = ReadFileBytes(line / "KVT.RLB");
    EXPECT_NE(saved, before);
    EXPECT_EQ(saved, ReadFileBytes(dialog / "KVT.RLB"));
    EXPECT_EQ(line.Trace(), dialog.Trace());
  }
}

// Every line of the output, as the terminal showed it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

size_t Columns(const std::string& line) {
  size_t n = 0;
  for (char ch : line)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

TEST(LineModeEndToEnd, PlainLinesNoWiderThanTheTerminalAndTheCardTransferOnOneLine) {
  for (int cols : {80, 40}) {
    SCOPED_TRACE(cols);
    Demo demo;
    ASSERT_TRUE(demo.ok());
    PtySession pty;
    ASSERT_TRUE(StartLineMode(pty, demo, cols));
    ASSERT_TRUE(pty.WaitFor("Trelane Configuration Program")) << pty.Output();
    for (const char* step : {"@I/O Address:", "9", "@Save and exit", "1"})
      ASSERT_TRUE(Type(pty, step)) << step << "\n" << pty.Output();
    EXPECT_EQ(pty.Wait(), 0) << pty.Output();
    const std::string out = pty.Output();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    for (const std::string& l : Lines(out)) EXPECT_LE(Columns(l), static_cast<size_t>(cols)) << l;
    EXPECT_NE(out.find(" 1. Active Interface: RBX"), std::string::npos) << out;
    EXPECT_NE(out.find("*13. 0x340 (current)"), std::string::npos) << out;
    EXPECT_NE(out.find("[Save Changes To Card?]"), std::string::npos) << out;
    // The transfer's dots follow "Writing" on its line (wrapped only at the width).
    const size_t writing = out.find("Writing.");
    ASSERT_NE(writing, std::string::npos) << out;
    const size_t end = out.find('\n', writing);
    EXPECT_GE(end - writing, std::min<size_t>(static_cast<size_t>(cols), 20)) << out;
  }
}

TEST(LineModeEndToEnd, ADisabledControlShowsItsValueAndWhyItIsFixed) {
  Demo demo;
  ASSERT_TRUE(demo.ok());
  PtySession pty;
  ASSERT_TRUE(StartLineMode(pty, demo));
  for (const char* step : {"@Active Interface:", "1"}) ASSERT_TRUE(Type(pty, step));
  ASSERT_TRUE(WaitForPrompt(pty));
  const std::string out = pty.Output();
  EXPECT_NE(out.find("-  Stacker Installed: yes (fixed: reported by the drive)"), std::string::npos)
      << out;
  EXPECT_EQ(NumberOf(out, "Stacker Installed"), "");  // no choice of its own
  pty.EndOfInput();
  EXPECT_EQ(pty.Wait(), 1);
}

TEST(LineModeEndToEnd, CtrlCAndTheEndOfInputQuitWithoutSavingAndAWrongLineGetsTheChoices) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.name);
    Demo demo;
    ASSERT_TRUE(demo.ok());
    const Bytes before = ReadFileBytes(demo / "KVT.RLB");
    PtySession pty;
    ASSERT_TRUE(StartLineMode(pty, demo));
    ASSERT_TRUE(Type(pty, "no such choice\x1b[2J"));
    ASSERT_TRUE(pty.WaitFor("is not a choice; the choices are:")) << pty.Output();
    ASSERT_TRUE(pty.WaitFor("Quit without saving")) << pty.Output();
    for (const char* step : {"@I/O Address:", "9", "@Drive Type:"}) ASSERT_TRUE(Type(pty, step));
    // The question of the list is open when the input stops.
    ASSERT_TRUE(WaitForPrompt(pty));
    (pty.*e.send)();
    EXPECT_EQ(pty.Wait(), e.status) << pty.Output();
    EXPECT_NE(pty.Output().find("Quit without saving."), std::string::npos) << pty.Output();
    EXPECT_EQ(pty.Output().find('\x1b'), std::string::npos) << pty.Output();
    EXPECT_EQ(ReadFileBytes(demo / "KVT.RLB"), before);
  }
}

// Quitting at Ok's card question saves nothing either: the save after the question is not done.
TEST(LineModeEndToEnd, QuittingAtOksQuestionSavesNothing) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.name);
    Demo demo;
    ASSERT_TRUE(demo.ok());
    const Bytes before = ReadFileBytes(demo / "KVT.RLB");
    PtySession pty;
    ASSERT_TRUE(StartLineMode(pty, demo));
    for (const char* step : {"@I/O Address:", "9", "@Save and exit"})
      ASSERT_TRUE(Type(pty, step)) << pty.Output();
    ASSERT_TRUE(pty.WaitFor("[Save Changes To Card?]")) << pty.Output();
    ASSERT_TRUE(WaitForPrompt(pty));
    (pty.*e.send)();
    EXPECT_EQ(pty.Wait(), e.status) << pty.Output();
    EXPECT_NE(pty.Output().find("Quit without saving."), std::string::npos) << pty.Output();
    EXPECT_EQ(pty.Output().find("Writing"), std::string::npos) << pty.Output();
    EXPECT_EQ(ReadFileBytes(demo / "KVT.RLB"), before);
  }
}

TEST(LineModeEndToEnd, AMessageBoxTakesItsButtonsByNumberOrNameAndAsksAgainOtherwise) {
  Demo demo;
  ASSERT_TRUE(demo.ok());
  const Bytes before = ReadFileBytes(demo / "KVT.RLB");
  PtySession pty;
  ASSERT_TRUE(StartLineMode(pty, demo));
  for (const char* step : {"@I/O Address:", "9", "@Save and exit", "maybe"})
    ASSERT_TRUE(Type(pty, step)) << pty.Output();
  ASSERT_TRUE(pty.WaitFor("\"maybe\" is not a choice; choose 1-2")) << pty.Output();
  ASSERT_TRUE(Type(pty, "no"));
  EXPECT_EQ(pty.Wait(), 0) << pty.Output();
  EXPECT_EQ(pty.Output().find("Writing"), std::string::npos) << pty.Output();
  EXPECT_NE(ReadFileBytes(demo / "KVT.RLB"), before);  // saved, the card left alone
  EXPECT_EQ(demo.Trace().find("out 0x378"), std::string::npos);
}

}  // namespace
