// kvt_cfg on the demo installation in a real terminal (tmux at 80 x 25): the screen after the
// start, a change made with keys and saved with Ok, the file and the machine trace afterwards,
// the "/XY" start, and the idle CPU with the clock running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/tmux_session.h"
#include "support/hosttree.h"
#include "support/libwriter.h"

namespace {

// kvt_rlb's path in single quotes, for the shell.
std::string KvtRlb() {
  std::string quoted(1, '\'');
  quoted += BuildPath("tools/kvt_rlb/kvt_rlb");
  return quoted += '\'';
}

// A fresh demo installation in a private directory.
class Demo {
 public:
  Demo() : dir_(false) { ok_ = RunCommand(KvtRlb() + " demo '" + dir_.path() + "'").status == 0; }
  bool ok() const { return ok_; }
  std::string path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  std::string Env() const {
    return "KVT_MACHINE=" + dir_ / "machine.ini" + " KVT_MACHINE_TRACE=" + dir_ / "trace.txt";
  }
  std::vector<std::string> Trace() const {
    std::vector<std::string> lines;
    std::ifstream f(dir_ / "trace.txt");
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
  }

 private:
  TempDir dir_;
  bool ok_ = false;
};

std::string Program() {
  return BuildPath("src/editor/kvt_cfg");
}

TEST(EditorEndToEnd, TheScreenAfterStart) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Interface Options...")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  EXPECT_EQ(t.Line(0).rfind("┌────", 0), 0u) << t.Capture();
  EXPECT_NE(t.Line(1).find("Trelane Configuration Program"), std::string::npos);
  EXPECT_NE(t.Line(2).find("Version 1.1a"), std::string::npos);
  EXPECT_EQ(t.Line(3).rfind("└────", 0), 0u);
  EXPECT_EQ(t.Line(5).rfind(std::string(16, ' ') + "┌", 0), 0u) << t.Line(5);
  EXPECT_NE(t.Line(5).find("Interface Options..."), std::string::npos);
  EXPECT_NE(t.Line(7).find("Active Interface:RBX"), std::string::npos) << t.Capture();
  EXPECT_NE(t.Line(9).find("I/O Address:0x340"), std::string::npos) << t.Capture();
  const std::string last = t.Line(24);
  EXPECT_NE(last.find("Select the default interface for all KVT applications."), std::string::npos)
      << last;
  EXPECT_TRUE(last.find(" am") != std::string::npos || last.find(" pm") != std::string::npos)
      << last;
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  EXPECT_EQ(t.Format("#{alternate_on}"), "0");
}

TEST(EditorEndToEnd, ChoosingRbxAndAnAddressByKeysThenOkWritesFileAndCard) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  // Start on the parallel port, so that reaching RBX records it.
  Bytes lib = ReadFileBytes(demo / "KVT.RLB");
  ParsedLib parsed = ParseSavedLibrary(lib);
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  Bytes card = FindRes(parsed, "CARD", 1)->data;
  SetLe16(card, 0, 5);
  SetLe16(card, 2, static_cast<uint16_t>(FindRes(parsed, "DRVR", 5)->data.size()));
  WriteFileBytes(demo / "card.bin", card);
  const std::string replace =
      KvtRlb() + " replace '" + demo / "KVT.RLB" + "' CARD 1 '" + demo / "card.bin" + "'";
  ASSERT_EQ(RunCommand(replace).status, 0);
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Use Port:")) << t.Capture();
  t.Keys("Down Down Down");  // LMQ, RB-6, RBX
  ASSERT_TRUE(t.WaitFor("Your RBX must be in configuration")) << t.Capture();
  t.Keys("Tab Up Up Up Up");  // 0x340 -> 0x300
  ASSERT_TRUE(t.WaitFor("I/O Address:0x300")) << t.Capture();
  t.Keys("Tab Tab");
  ASSERT_TRUE(t.WaitFor("Save changes to KVT.RLB and exit.")) << t.Capture();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Save Changes To Card?")) << t.Capture();
  t.Keys("Enter");  // Yes, the default
  EXPECT_TRUE(t.WaitFor("Writing.")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("EXIT=0", 10)) << t.Capture();

  parsed = ParseSavedLibrary(ReadFileBytes(demo / "KVT.RLB"));
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  const Bytes& saved = FindRes(parsed, "CARD", 1)->data;
  EXPECT_EQ(Le16(saved, 0), 10);
  EXPECT_EQ(Le16(saved, 2), FindRes(parsed, "DRVR", 10)->data.size());
  const Bytes& dcfg = FindRes(parsed, "DCFG", 10)->data;
  EXPECT_EQ(Le16(dcfg, 0), 768);
  EXPECT_EQ(Le16(dcfg, 8), 4);
  // The port scan of the parallel-port panel came first; the transfer starts with its zeros.
  int outs = 0;
  bool transfer = false;
  std::string config;
  for (const std::string& line : demo.Trace()) {
    if (line == "out 0x378 0x00") transfer = true;
    if (transfer && line.rfind("out ", 0) == 0) {
      ++outs;
      EXPECT_EQ(line.rfind("out 0x378 ", 0), 0u) << line;
    }
    if (line.rfind("rbx-config ", 0) == 0) config = line;
  }
  EXPECT_EQ(outs, 40);
  EXPECT_EQ(config.rfind("rbx-config 60 00 ", 0), 0u) << config;
}

TEST(EditorEndToEnd, ClicksOnAnOpenListsBorderAndScrollBarStayInTheList) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  const Bytes before = ReadFileBytes(demo / "KVT.RLB");
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), "TERM=xterm-256color " + demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  t.Keys("Tab Down");  // a change, which Ok would save
  ASSERT_TRUE(t.WaitFor("I/O Address:0x350")) << t.Capture();
  auto click = [&](int row, int col) {
    t.MouseSgr(row, col, true);
    t.MouseSgr(row, col, false);
  };
  // The interface list opens; its bottom border lies on the top edge of Ok. A click there
  // presses nothing; one on the desktop closes the list and does nothing else.
  click(7, 59);
  ASSERT_TRUE(t.WaitFor("Windows NT")) << t.Capture();
  click(16, 39);
  click(22, 4);
  for (int i = 0; i < 100 && t.Capture().find("Windows NT") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string screen = t.Capture();
  EXPECT_EQ(screen.find("Windows NT"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Save Changes To Card?"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("EXIT="), std::string::npos) << screen;
  // The Drive Type list opens showing items 4 to 11; its scroll bar lies over Cancel, and a
  // click on the track below the thumb pages down to the last items.
  click(10, 40);
  ASSERT_TRUE(t.WaitFor("Kennedy 9600")) << t.Capture();
  click(17, 54);
  ASSERT_TRUE(t.WaitFor("Start/Stop")) << t.Capture();
  EXPECT_EQ(t.Capture().find("Kennedy 9600"), std::string::npos) << t.Capture();
  t.Keys("Escape");  // closes the list
  for (int i = 0; i < 100 && t.Capture().find("Start/Stop") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(t.Capture().find("EXIT="), std::string::npos) << t.Capture();
  t.Keys("Escape");  // Cancel
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  EXPECT_TRUE(ReadFileBytes(demo / "KVT.RLB") == before);
}

TEST(EditorEndToEnd, KeysWithModifiersTheTerminalDescriptionLacksAreNotTyped) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  // The description of screen lists no Ctrl+Up: tmux sends it as xterm does, ESC [ 1 ; 5 A.
  ASSERT_TRUE(t.Start(demo.path(), "TERM=screen " + demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  // None of these changes the closed interface list (their letters, typed, would pick ASPI,
  // "Parallel Port" or another item); Down then moves it from RBX to QM/3.
  t.Keys("C-Up C-Down M-Up C-Home C-End C-PageUp S-F5 C-F12");
  // Sequences no terminal sends for a key, dropped whole: a focus report, an answer to a
  // query, a key in another keyboard protocol, and one of 80 bytes that ends in "A".
  std::string unknown = "\x1b[I\x1b[?1;2c\x1b[97;5u\x1b[";
  for (int i = 0; i < 38; ++i) unknown += "1;";
  unknown += "A";
  std::string hex = "-H";
  for (unsigned char c : unknown) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02x", c);
    hex += byte;
  }
  t.Keys(hex);
  t.Keys("Down");
  ASSERT_TRUE(t.WaitFor("Active Interface:QM/3")) << t.Capture();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
}

TEST(EditorEndToEnd, XyShowsTheMenuLinePlacesTheMouseAndHandsTheKeysBack) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program(), "/XY5:7"));
  ASSERT_TRUE(t.WaitFor("Interface Options...")) << t.Capture();
  EXPECT_EQ(t.Line(0).rfind("  File  Utilities  Options  Drive", 0), 0u) << t.Capture();
  EXPECT_EQ(t.Capture().find("Trelane Configuration Program"), std::string::npos);
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  const std::vector<std::string> trace = demo.Trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "mouse-move 5 7"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "keyboard-buffer 7:0 5:0"), trace.end());
}

// A TESSEL.INI that is a FIFO is refused at once with what it is and its name, and Cancel goes
// on with the default settings; a start that waited on the FIFO would never show the box.
TEST(EditorEndToEnd, ASettingsFileThatIsAFifoIsReportedAndCancelGoesOn) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  ASSERT_EQ(
      RunCommand("rm -f '" + demo / "TESSEL.INI" + "' && mkfifo '" + demo / "TESSEL.INI" + "'")
          .status,
      0);
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Error: Is a FIFO")) << t.Capture();
  EXPECT_NE(t.Capture().find("File: ./TESSEL.INI"), std::string::npos) << t.Capture();
  EXPECT_NE(t.Capture().find("Error: COLORS.B>ReadINIFile"), std::string::npos) << t.Capture();
  t.Keys("c");
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  EXPECT_EQ(t.Capture().find("Is a FIFO"), std::string::npos) << t.Capture();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
}

TEST(EditorEndToEnd, IdleWithTheClockRunningUsesUnderOnePercentOfACore) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  std::string pid = t.ProgramPid();
  ASSERT_FALSE(pid.empty());
  const double before = ProcessCpuSeconds(pid);
  ASSERT_GE(before, 0);
  const std::string clockBefore = t.Line(24);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double used = ProcessCpuSeconds(pid) - before;
  EXPECT_NE(t.Line(24), clockBefore);
  EXPECT_LE(used, 0.03) << used << " s of CPU in 3 s";
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0"));
}

TEST(EditorEndToEnd, RunsOnEightyByTwentyFourWithTheStatusBarOnTheLastRow) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t(80, 24);
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  EXPECT_EQ(t.Capture().find("needs 80x"), std::string::npos) << t.Capture();
  EXPECT_EQ(t.Line(3).rfind("└────", 0), 0u) << t.Capture();
  EXPECT_EQ(t.Line(5).rfind(std::string(16, ' ') + "┌", 0), 0u) << t.Capture();
  EXPECT_EQ(t.Line(19).rfind(std::string(16, ' ') + "└", 0), 0u) << t.Capture();
  EXPECT_NE(t.Line(23).find("Select the default interface for all KVT applications."),
            std::string::npos)
      << t.Capture();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
}

// Esc ends the program from the "needs" screen with the status of a terminal that cannot show
// the dialog (Ctrl+C ends it by its signal, as everywhere).
TEST(EditorEndToEnd, ASmallerTerminalSaysSoRedrawsWhenItGrowsAndEscEnds) {
  NEED_TMUX();
  struct Case {
    int cols, rows;  // the size the program starts at
  };
  const Case cases[] = {{80, 24}, {70, 20}};
  for (const Case& c : cases) {
    Demo demo;
    ASSERT_TRUE(demo.ok());
    TmuxSession t(c.cols, c.rows);
    ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
    if (c.rows >= 24) {
      ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
      t.Resize(80, 23);
    }
    ASSERT_TRUE(t.WaitFor(c.rows >= 24 ? "needs 80x24, have 80x23" : "needs 80x24, have 70x20"))
        << t.Capture();
    // Larger: the positions stay, the status bar goes to the last row.
    t.Resize(100, 30);
    ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
    EXPECT_EQ(t.Capture().find("needs 80x"), std::string::npos) << t.Capture();
    EXPECT_EQ(t.Line(5).rfind(std::string(16, ' ') + "┌", 0), 0u) << t.Capture();
    EXPECT_NE(t.Line(29).find("Select the default interface"), std::string::npos) << t.Capture();
    t.Resize(60, 20);
    ASSERT_TRUE(t.WaitFor("needs 80x24, have 60x20")) << t.Capture();
    t.Keys("Escape");
    ASSERT_TRUE(t.WaitFor("EXIT=2")) << c.rows << "\n" << t.Capture();
    EXPECT_EQ(t.Format("#{alternate_on}"), "0");
    EXPECT_EQ(t.Format("#{cursor_flag}"), "1");
  }
}

TEST(EditorEndToEnd, TerminalsThatCannotShowTheDialogAreNamed) {
  NEED_TMUX();
  struct Case {
    const char* env;
    const char* message;
  };
  const Case cases[] = {
      {"env -u TERM", "kvt_cfg: the terminal type is not known (TERM is not set)"},
      {"TERM=", "kvt_cfg: the terminal type is not known (TERM is not set)"},
      {"TERM=no-such-terminal", "kvt_cfg: the terminal type \"no-such-terminal\" is not known"},
      {"TERM=dumb", "kvt_cfg: the terminal \"dumb\" cannot position the cursor"},
  };
  for (const Case& c : cases) {
    Demo demo;
    ASSERT_TRUE(demo.ok());
    TmuxSession t;
    ASSERT_TRUE(t.Start(demo.path(), demo.Env() + " " + c.env, Program()));
    ASSERT_TRUE(t.WaitFor("EXIT=")) << t.Capture();
    const std::string screen = t.Capture();
    EXPECT_NE(screen.find(std::string(c.message) +
                          "\nTry \"kvt_cfg --line\": the same dialog as plain lines works "
                          "there.\nEXIT=2"),
              std::string::npos)
        << c.env << "\n"
        << screen;
    EXPECT_EQ(screen.find("Interface Options"), std::string::npos) << c.env;
  }
}

TEST(EditorEndToEnd, ATerminalTypeIsPrintedEscaped) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  // Printed as it is, this TERM would retitle the window.
  {
    std::ofstream script(demo / "term.sh");
    script << "TERM=\"$(printf 'a\\033]0;pwn\\007b')\" exec '" << Program() << "'\n";
  }
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), "sh", "term.sh"));
  ASSERT_TRUE(t.WaitFor("EXIT=")) << t.Capture();
  EXPECT_NE(t.Capture().find("kvt_cfg: the terminal type \"a\\x1B]0;pwn\\x07b\" is not known\n"
                             "Try \"kvt_cfg --line\""),
            std::string::npos)
      << t.Capture();
  EXPECT_EQ(t.Format("#{pane_title}").find("pwn"), std::string::npos) << t.Format("#{pane_title}");
}

TEST(EditorEndToEnd, WithoutColoursTheFocusIsInReverseVideoAndADisabledCheckBoxIsDim) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env() + " NO_COLOR=1", Program()));
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  // The focused interface list (row 7, from column 36) stands out; its label does not.
  std::vector<StyledCell> row = t.StyledLine(7);
  ASSERT_GT(row.size(), 40u) << t.Capture();
  EXPECT_EQ(row[36].text, "R");
  EXPECT_TRUE(row[36].reverse) << t.CaptureStyled();
  EXPECT_FALSE(row[30].reverse);
  // The Windows NT panel's stacker check box is disabled (row 13 from column 20).
  t.Keys("Down Down");
  ASSERT_TRUE(t.WaitFor("Some Drives In Use")) << t.Capture();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("[ ] Stacker Installed")) << t.Capture();
  row = t.StyledLine(13);
  ASSERT_GT(row.size(), 40u);
  EXPECT_EQ(row[20].text, "[");
  EXPECT_TRUE(row[20].dim) << t.CaptureStyled();
  EXPECT_FALSE(row[17].dim);
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
}

TEST(EditorEndToEnd, TheMonochromeSettingsOnAColourTerminalKeepTheDividerVisible) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  std::string ini;
  {
    std::ifstream in(demo / "TESSEL.INI");
    std::stringstream text;
    text << in.rdbuf();
    ini = text.str();
  }
  const size_t at = ini.find("ALWAYSUSEMONO=0");
  ASSERT_NE(at, std::string::npos);
  ini.replace(at, 15, "ALWAYSUSEMONO=1");
  std::ofstream(demo / "TESSEL.INI") << ini;
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env() + " TERM=screen-256color", Program()));
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  const std::vector<StyledCell> last = t.StyledLine(24);
  ASSERT_GT(last.size(), 66u) << t.Capture();
  EXPECT_EQ(last[66].text, "│");
  EXPECT_NE(last[66].fg, last[66].bg) << t.CaptureStyled();
  EXPECT_NE(last[66].bg, -1);
  // The focused list is in reverse video of the dialog's light grey on black.
  const std::vector<StyledCell> row = t.StyledLine(7);
  ASSERT_GT(row.size(), 40u);
  EXPECT_EQ(row[36].text, "R");
  EXPECT_EQ(row[36].fg, 0) << t.CaptureStyled();
  EXPECT_EQ(row[36].bg, 7);
  EXPECT_EQ(row[31].fg, 7);
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
}

TEST(EditorEndToEnd, APathFromTheEnvironmentShowsAsUtf8) {
  NEED_TMUX();
  TempDir root(false);
  const std::string home = root / "caf\xC3\xA9";
  ASSERT_EQ(RunCommand("mkdir '" + home + "'").status, 0);
  WriteFileBytes(home + "/KVT.RLB", Bytes(200, 0x41));  // no library: its path is reported
  TmuxSession t;
  ASSERT_TRUE(t.Start(root.path(), "KVT=" + home, Program()));
  ASSERT_TRUE(t.WaitFor("resource file")) << t.Capture();
  EXPECT_NE(t.Capture().find("café/KVT.RLB"), std::string::npos) << t.Capture();
  EXPECT_EQ(t.Capture().find("├⌐"), std::string::npos) << t.Capture();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("EXIT=1")) << t.Capture();
}

// The demo library on the host machine of a made-up system with the drives and ports the demo
// records: the panels show the system's, not a machine file's.
TEST(EditorEndToEnd, TheHostMachineShowsTheSystemsDrivesAndPorts) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  HostTree host;
  host.AddScsiDevice("0:0:3:0", 1, "QUALSTAR", "TLS-4000");
  host.AddScsiDevice("0:0:4:0", 1, "EXABYTE", "EXB-8505");
  host.AddScsiDevice("0:0:4:1", 8, "EXABYTE", "EXB-210");
  host.AddParport(0, "888\t1912\n");
  host.AddParport(1, "632\t1656\n");
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(),
                      "KVT_MACHINE=host KVT_HOST_ROOT='" + host.root() +
                          "' KVT_MACHINE_TRACE=" + demo / "trace.txt",
                      Program()));
  ASSERT_TRUE(t.WaitFor("Active Interface:RBX")) << t.Capture();
  t.Keys("Up Up Up");  // RB-6, LMQ, Parallel Port
  ASSERT_TRUE(t.WaitFor("Use Port:Port 1 <0378h>")) << t.Capture();
  t.Keys("Up");  // ASPI
  ASSERT_TRUE(t.WaitFor("EXABYTE EXB-8505           <0,4,0> 000")) << t.Capture();
  EXPECT_TRUE(t.WaitFor("[X] Stacker Installed")) << t.Capture();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  // The port scan wrote to the simulated ports only, and nothing else was written.
  for (const std::string& line : demo.Trace()) {
    if (line.rfind("out ", 0) == 0) {
      EXPECT_TRUE(line.rfind("out 0x378 ", 0) == 0 || line.rfind("out 0x278 ", 0) == 0) << line;
    }
  }
}

// The bytes as the arguments of "send-keys -H".
std::string Hex(const std::string& bytes) {
  std::string hex = "-H";
  for (char c : bytes) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    hex += byte;
  }
  return hex;
}

std::string LibraryBytes(const Demo& demo) {
  const Bytes lib = ReadFileBytes(demo / "KVT.RLB");
  return std::string(lib.begin(), lib.end());
}

TEST(EditorEndToEnd, ADoubleClickOnAnItemOfAListOverOkPicksTheItemOnly) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  const std::string before = LibraryBytes(demo);
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  t.Keys("Up");  // RB-6
  ASSERT_TRUE(t.WaitFor("IRQ Level:")) << t.Capture();
  t.MouseSgr(11, 50, true);  // opens the IRQ list; "IRQ 6" lies over Ok, on row 17
  t.MouseSgr(11, 50, false);
  ASSERT_TRUE(t.WaitFor("IRQ 10")) << t.Capture();
  // A double click as xterm reports it: press, release, press, release.
  t.Keys(Hex("\x1b[<0;40;18M\x1b[<0;40;18m\x1b[<0;40;18M\x1b[<0;40;18m"));
  ASSERT_TRUE(t.WaitFor("IRQ Level:IRQ 6")) << t.Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(t.Capture().find("EXIT="), std::string::npos) << t.Capture();
  EXPECT_NE(t.Capture().find("Interface Options..."), std::string::npos) << t.Capture();
  EXPECT_EQ(LibraryBytes(demo), before);
  // A click on Ok later is Ok's: the change is saved.
  t.Keys(Hex("\x1b[<0;40;18M\x1b[<0;40;18m"));
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  EXPECT_NE(LibraryBytes(demo), before);
}

TEST(EditorEndToEnd, TheWheelScrollsAnOpenList) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  t.Keys("Up");  // RB-6
  ASSERT_TRUE(t.WaitFor("IRQ Level:")) << t.Capture();
  t.Keys("Tab Tab Tab F4");  // the IRQ list open: IRQ 0 to IRQ 10 of twelve
  ASSERT_TRUE(t.WaitFor("IRQ 10")) << t.Capture();
  EXPECT_NE(t.Line(13).find("IRQ 0 "), std::string::npos) << t.Capture();
  t.Keys(Hex("\x1b[<65;40;15M"));  // a step down: three items
  ASSERT_TRUE(t.WaitFor("IRQ 14")) << t.Capture();
  EXPECT_NE(t.Line(13).find("IRQ 5 "), std::string::npos) << t.Capture();
  t.Keys(Hex("\x1b[<64;40;15M"));  // and up again
  ASSERT_TRUE(t.WaitFor("IRQ 0 ")) << t.Capture();
  EXPECT_NE(t.Line(13).find("IRQ 0 "), std::string::npos) << t.Capture();
  t.Keys("Escape Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
}

TEST(EditorEndToEnd, StringsFromTheTerminalAndSplitSequencesAreNeverTyped) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  // Answers to queries, arriving while the interface list has the focus: typed, their letters
  // would pick other interfaces ("r" RB-6 or RBX, "G", "A" ASPI).
  t.Keys(Hex("\x1b]11;rgb:ffff/ffff/ffff\x1b\\"));
  t.Keys(Hex("\x1b_Gabc\x1b\\"));
  t.Keys(Hex("\x1bP>|tmux 3.3a\x1b\\\x1b]10;rgb:0000/0000/0000\x07"));
  // Down, its ESC 40 ms before the rest, as a slow link splits it: within the escape delay.
  t.Keys(Hex("\x1b"));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  t.Keys(Hex("[B"));
  ASSERT_TRUE(t.WaitFor("Active Interface:QM/3")) << t.Capture();
  EXPECT_EQ(t.Capture().find("EXIT="), std::string::npos) << t.Capture();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
}

TEST(EditorEndToEnd, TheRestOfASequenceAfterTheEscapeDelayIsNotTyped) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env() + " ESCDELAY=10", Program()));
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  t.Keys("F4");  // the open list: Esc closes it
  ASSERT_TRUE(t.WaitFor("Windows NT")) << t.Capture();
  // Up, its ESC 80 ms before the rest: past the delay of 10 ms the ESC is Esc, and "[A"
  // typed would pick ASPI.
  t.Keys(Hex("\x1b"));
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  t.Keys(Hex("[A"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(t.Capture().find("Active Interface:RBX"), std::string::npos) << t.Capture();
  EXPECT_EQ(t.Capture().find("Windows NT"), std::string::npos) << t.Capture();  // closed
  // Typed later, a letter is a letter.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  t.Keys("a");
  ASSERT_TRUE(t.WaitFor("Active Interface:ASPI")) << t.Capture();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
}

TEST(EditorEndToEnd, CtrlSAndCtrlQAreKeysAndFlowControlComesBack) {
  NEED_TMUX();
  for (bool bySignal : {false, true}) {
    Demo demo;
    ASSERT_TRUE(demo.ok());
    TmuxSession t;
    ASSERT_TRUE(
        t.Start(demo.path(), demo.Env(), Program(), "", "stty -a | grep -o -- -*ixon; sleep 60"));
    ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
    // Flow control on, Ctrl+S would freeze the display and Down would not show.
    t.Keys("C-s Down");
    ASSERT_TRUE(t.WaitFor("Active Interface:QM/3", 2)) << t.Capture();
    t.Keys("C-q Up");
    ASSERT_TRUE(t.WaitFor("Active Interface:RBX", 2)) << t.Capture();
    if (bySignal) {
      RunCommand("kill -TERM " + t.ProgramPid());
      ASSERT_TRUE(t.WaitFor("EXIT=143")) << t.Capture();
    } else {
      t.Keys("Escape");
      ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
    }
    ASSERT_TRUE(t.WaitFor("ixon")) << t.Capture();
    EXPECT_EQ(t.Capture().find("-ixon"), std::string::npos) << t.Capture();
  }
}

TEST(EditorEndToEnd, TerminalsWithoutDimOrAlternateScreen) {
  NEED_TMUX();
  for (const char* term : {"vt100", "vt220", "xterm-mono"}) {
    SCOPED_TRACE(term);
    Demo demo;
    ASSERT_TRUE(demo.ok());
    TmuxSession t;
    ASSERT_TRUE(t.Start(demo.path(), demo.Env() + " TERM=" + term, Program()));
    ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
    t.Keys("Down Down");
    ASSERT_TRUE(t.WaitFor("Some Drives In Use")) << t.Capture();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("[ ] Stacker Installed")) << t.Capture();
    // The disabled check box (row 13 from column 20) is marked; the frame beside it is not.
    std::vector<StyledCell> row = t.StyledLine(13);
    ASSERT_GT(row.size(), 40u) << t.Capture();
    EXPECT_EQ(row[20].text, "[");
    EXPECT_TRUE(row[20].underline || row[20].dim) << t.CaptureStyled();
    EXPECT_TRUE(row[24].underline || row[24].dim) << t.CaptureStyled();
    EXPECT_FALSE(row[17].underline || row[17].dim);
    t.Keys("Escape");
    ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
    // What the dialog drew is gone (on xterm-mono with its alternate screen, as everywhere).
    const std::string screen = t.Capture();
    EXPECT_EQ(screen.find("Interface Options"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Select the default"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Trelane"), std::string::npos) << screen;
    const size_t exit = screen.find("EXIT=0\n");
    EXPECT_TRUE(exit != std::string::npos && (exit == 0 || screen[exit - 1] == '\n')) << screen;
  }
}

TEST(EditorEndToEnd, AResizeDuringTheCardTransferIsLaidOutAtOnce) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Active Interface:RBX")) << t.Capture();
  t.Keys("Tab Up Tab Tab Enter");  // 0x340 -> 0x330, then Ok
  ASSERT_TRUE(t.WaitFor("Save Changes To Card?")) << t.Capture();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Writing.")) << t.Capture();
  t.Resize(100, 30);
  // The status bar moves to the new last row while the dots still grow.
  bool moved = false;
  for (int i = 0; i < 40 && !moved; ++i) {
    moved = t.Line(29).find("Writing.") != std::string::npos;
    if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(moved) << t.Capture();
  EXPECT_EQ(t.Capture().find("EXIT="), std::string::npos) << "the transfer had ended";
  ASSERT_TRUE(t.WaitFor("EXIT=0", 10)) << t.Capture();
}

}  // namespace

// Scripted settings in a real terminal: plain lines on the terminal as it is (no full screen,
// no escape sequences), the library saved, and the card written with --write-card.
TEST(EditorEndToEnd, ScriptedSettingsPrintPlainLinesInTheTerminalAndWriteTheCard) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env() + " TERM=xterm", Program(),
                      "--set --write-card rbx.address=0x300 interface=RBX"));
  ASSERT_TRUE(t.WaitFor("EXIT=", 10)) << t.Capture();
  const std::string screen = t.Capture();
  EXPECT_EQ(screen.rfind("changed DCFG 10: data\n"
                         "  - I/O address: 0x0340\n"
                         "  + I/O address: 0x0300\n"
                         "writing the RBX settings to the card\n"
                         "EXIT=0\n",
                         0),
            0u)
      << screen;
  EXPECT_EQ(screen.find("Interface Options"), std::string::npos) << screen;
  EXPECT_EQ(t.CaptureStyled().find("\x1b["), std::string::npos) << t.CaptureStyled();
  const ParsedLib parsed = ParseSavedLibrary(ReadFileBytes(demo / "KVT.RLB"));
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  EXPECT_EQ(Le16(FindRes(parsed, "DCFG", 10)->data, 0), 0x300);
  std::vector<std::string> configs;
  for (const std::string& line : demo.Trace()) {
    if (line.rfind("rbx-config ", 0) == 0) configs.push_back(line);
  }
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_EQ(configs[0].rfind("rbx-config 60 00 ", 0), 0u) << configs[0];
}
