// The demo form program in a real terminal: tmux at 80 x 25, driven with send-keys and read
// back with capture-pane. Each test runs its own tmux server on a private socket and removes
// it afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#include "e2e/tmux_session.h"
#include "support/tempdir.h"

namespace {

// The demo form program in its session.
class Tmux : public TmuxSession {
 public:
  // after: what the shell runs once it has reported the demo's exit status.
  bool Start(const std::string& env = "", const std::string& args = "",
             const std::string& after = "sleep 60") {
    return TmuxSession::Start(".", env, BuildPath("tests/e2e/forms_demo"), args, after);
  }
  std::string DemoPid() { return ProgramPid(); }
};

void ExpectTerminalRestored(Tmux& t) {
  EXPECT_EQ(t.Format("#{alternate_on}"), "0");
  EXPECT_EQ(t.Format("#{cursor_flag}"), "1");
  EXPECT_EQ(t.Format("#{mouse_any_flag}"), "0");
  EXPECT_EQ(t.Format("#{keypad_cursor_flag}"), "0");
}

}  // namespace

// A session's server ends with the session, and nothing of it is left on disk: neither its
// socket nor the socket's directory, also when the program in it still runs.
TEST(FormsEndToEnd, ASessionLeavesNoServerAndNoSocketBehind) {
  NEED_TMUX();
  std::string socket;
  std::string dir;
  pid_t server = 0;
  {
    Tmux t;
    socket = t.Socket();
    dir = socket.substr(0, socket.rfind('/'));
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(t.WaitFor("Ok"));
    ASSERT_EQ(::access(socket.c_str(), F_OK), 0);
    server = static_cast<pid_t>(std::atoi(t.Format("#{pid}").c_str()));
    ASSERT_GT(server, 0);
    ASSERT_EQ(::kill(server, 0), 0);
  }
  // The server is gone (a zombie is not a child of this process, so none is left to reap).
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = ::kill(server, 0) != 0;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(ended) << "tmux server " << server << " still runs";
  EXPECT_NE(::access(socket.c_str(), F_OK), 0);
  EXPECT_NE(::access(dir.c_str(), F_OK), 0);
}

TEST(FormsEndToEnd, KeysMoveTheFocusAndPressAButton) {
  NEED_TMUX();
  Tmux t;
  ASSERT_TRUE(t.Start());
  ASSERT_TRUE(t.WaitFor("Interface Options...")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("Focus: cboActiveDriver")) << t.Capture();
  EXPECT_EQ(t.Format("#{alternate_on}"), "1");
  EXPECT_NE(t.Line(8).find("┌Configuration:"), std::string::npos) << t.Capture();
  EXPECT_NE(t.Line(7).find("Active Interface:RBX"), std::string::npos) << t.Capture();
  // The clock on the last row: "hh:mm:ss am" from column 68.
  std::string last = t.Line(24);
  ASSERT_GE(last.size(), 4u);
  EXPECT_TRUE(last.find(" am") != std::string::npos || last.find(" pm") != std::string::npos)
      << last;
  // Down changes the interface; Tab, Tab, Space ticks the check box; Tab reaches Ok.
  t.Keys("Down");
  ASSERT_TRUE(t.WaitFor("Chosen: QM/3")) << t.Capture();
  t.Keys("Tab Tab Space Tab");
  ASSERT_TRUE(t.WaitFor("Focus: cmdOk")) << t.Capture();
  EXPECT_NE(t.Line(13).find("[X] Stacker Installed"), std::string::npos) << t.Capture();
  EXPECT_NE(t.Line(16).find("╔══════════╗"), std::string::npos) << t.Capture();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  EXPECT_NE(t.Capture().find("result: ok QM/3 check=1"), std::string::npos) << t.Capture();
  ExpectTerminalRestored(t);
}

TEST(FormsEndToEnd, AltLetterEscAndAMessageBox) {
  NEED_TMUX();
  Tmux t;
  ASSERT_TRUE(t.Start());
  ASSERT_TRUE(t.WaitFor("Focus: cboActiveDriver")) << t.Capture();
  // Alt+M opens the box; N answers No (7) and the box goes away.
  t.Keys("M-m");
  ASSERT_TRUE(t.WaitFor("Write the settings?")) << t.Capture();
  EXPECT_TRUE(t.WaitFor("< Yes >  < No >"));
  t.Keys("n");
  ASSERT_TRUE(t.WaitFor("Answer: 7")) << t.Capture();
  EXPECT_EQ(t.Capture().find("Write the settings?"), std::string::npos);
  // Alt+P focuses the list after the "Use Port:" label; Esc alone presses Cancel.
  t.Keys("M-p");
  ASSERT_TRUE(t.WaitFor("Focus: cboList1")) << t.Capture();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  EXPECT_NE(t.Capture().find("result: cancel"), std::string::npos) << t.Capture();
  ExpectTerminalRestored(t);
}

TEST(FormsEndToEnd, ASmallTerminalSaysSoAndTheFormsComeBack) {
  NEED_TMUX();
  Tmux t;
  ASSERT_TRUE(t.Start());
  ASSERT_TRUE(t.WaitFor("Focus: cboActiveDriver")) << t.Capture();
  t.Resize(60, 20);
  ASSERT_TRUE(t.WaitFor("needs 80x24, have 60x20")) << t.Capture();
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitFor("Interface Options...")) << t.Capture();
  EXPECT_EQ(t.Capture().find("needs 80x24"), std::string::npos);
}

TEST(FormsEndToEnd, FatalSignalsRestoreTheTerminalAndEndTheProgramBySignal) {
  NEED_TMUX();
  struct Case {
    const char* signal;
    const char* exit;
  };
  for (Case c : {Case{"INT", "EXIT=130"}, Case{"TERM", "EXIT=143"}}) {
    Tmux t;
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(t.WaitFor("Focus: cboActiveDriver")) << t.Capture();
    std::string demo = t.DemoPid();
    ASSERT_FALSE(demo.empty());
    RunCommand(std::string("kill -") + c.signal + " " + demo);
    ASSERT_TRUE(t.WaitFor(c.exit)) << t.Capture();
    ExpectTerminalRestored(t);
  }
}

TEST(FormsEndToEnd, NoColorGivesAMonochromeDisplay) {
  NEED_TMUX();
  Tmux colour;
  ASSERT_TRUE(colour.Start());
  ASSERT_TRUE(colour.WaitFor("Focus: cboActiveDriver")) << colour.Capture();
  // A colour escape: an SGR sequence with a foreground or background colour parameter.
  auto hasColour = [](const std::string& s) {
    static const std::regex sgr("\x1b\\[([0-9;]*)m");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), sgr); it != std::sregex_iterator();
         ++it) {
      std::string params = (*it)[1].str();
      size_t start = 0;
      while (start <= params.size()) {
        size_t end = params.find(';', start);
        if (end == std::string::npos) end = params.size();
        int p = std::atoi(params.substr(start, end - start).c_str());
        if ((p >= 30 && p <= 38) || (p >= 40 && p <= 48) || (p >= 90 && p <= 97) ||
            (p >= 100 && p <= 107))
          return true;
        start = end + 1;
      }
    }
    return false;
  };
  EXPECT_TRUE(hasColour(colour.CaptureStyled()));
  Tmux mono;
  ASSERT_TRUE(mono.Start("NO_COLOR=1"));
  ASSERT_TRUE(mono.WaitFor("Focus: cboActiveDriver")) << mono.Capture();
  std::string styled = mono.CaptureStyled();
  EXPECT_FALSE(hasColour(styled)) << styled;
  EXPECT_NE(styled.find("[7m"), std::string::npos);  // reverse video instead
}

TEST(FormsEndToEnd, AnIdleFormWithARunningClockUsesUnderOnePercentOfACore) {
  NEED_TMUX();
  Tmux t;
  ASSERT_TRUE(t.Start());
  ASSERT_TRUE(t.WaitFor("Focus: cboActiveDriver")) << t.Capture();
  std::string pid = t.DemoPid();
  ASSERT_FALSE(pid.empty());
  const double before = ProcessCpuSeconds(pid);
  ASSERT_GE(before, 0);
  std::string clockBefore = t.Line(24);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double used = ProcessCpuSeconds(pid) - before;
  EXPECT_NE(t.Line(24), clockBefore);  // the clock kept itself current meanwhile
  EXPECT_LE(used, 0.03) << used << " s of CPU in 3 s";
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0"));
}

TEST(FormsEndToEnd, TheMouseTogglesOpensPicksAndPresses) {
  NEED_TMUX();
  Tmux t;
  ASSERT_TRUE(t.Start());
  ASSERT_TRUE(t.WaitFor("Focus: cboActiveDriver")) << t.Capture();
  t.Click(13, 21);  // the check box
  ASSERT_TRUE(t.WaitFor("[X] Stacker Installed")) << t.Capture();
  t.Click(7, 40);  // the interface list opens below itself
  ASSERT_TRUE(t.WaitFor("Windows NT")) << t.Capture();
  t.Click(11, 40);  // its third item
  ASSERT_TRUE(t.WaitFor("Chosen: LMQ")) << t.Capture();
  t.Click(17, 38);  // Ok
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  EXPECT_NE(t.Capture().find("result: ok LMQ check=1"), std::string::npos) << t.Capture();
  ExpectTerminalRestored(t);
}

TEST(FormsEndToEnd, LinesPrintedAfterLeavingTheFormsDisplayStayOnTheConsole) {
  NEED_TMUX();
  Tmux t;
  ASSERT_TRUE(t.Start("", "--print"));
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  std::string screen = t.Capture();
  size_t one = screen.find("printed line one\nprinted line two\n");
  EXPECT_NE(one, std::string::npos) << screen;
  EXPECT_NE(screen.find("result: printed"), std::string::npos) << screen;
  ExpectTerminalRestored(t);
}

TEST(FormsEndToEnd, WithOutputPipedLinesArePlainAndTheTerminalIsUntouched) {
  NEED_TMUX();
  Tmux t;
  ASSERT_TRUE(t.Start("", "--print | od -c"));
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  std::string screen = t.Capture();
  // od shows every byte: plain text, no escape (033) anywhere.
  EXPECT_NE(screen.find("p   r   i   n   t   e   d       l   i   n   e       o   n   e\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\\n   p   r   i   n   t   e   d"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("033"), std::string::npos) << screen;
  EXPECT_NE(screen.find("r   e   s   u   l   t   :"), std::string::npos) << screen;
  ExpectTerminalRestored(t);
  EXPECT_EQ(t.Format("#{mouse_all_flag}#{mouse_button_flag}#{mouse_standard_flag}"), "000");
}

TEST(FormsEndToEnd, WithoutATerminalTheDialogRefusesAndPrintingWorks) {
  std::string demo = BuildPath("tests/e2e/forms_demo");
  CommandResult dialog = RunCommand("\"" + demo + "\" </dev/null 2>&1 | cat");
  EXPECT_NE(dialog.out.find("forms_demo: needs a terminal"), std::string::npos) << dialog.out;
  CommandResult print = RunCommand("\"" + demo + "\" --print </dev/null | cat");
  EXPECT_EQ(print.status, 0);
  EXPECT_EQ(print.out, "printed line one\nprinted line two\nresult: printed (loop end 1)\n");
}

TEST(FormsEndToEnd, PunctuationShiftAndProgressDots) {
  NEED_TMUX();
  Tmux t;
  ASSERT_TRUE(t.Start());
  ASSERT_TRUE(t.WaitFor("Focus: cboActiveDriver")) << t.Capture();
  // Typed punctuation moves no list ("(" was Down, "$" Home, "#" End, "&" Up); once the Tab
  // after it has moved the focus on, the list still shows RBX.
  t.Keys("'(' '$' '#' '&' '(' Tab");
  ASSERT_TRUE(t.WaitFor("Focus: cboList1")) << t.Capture();
  EXPECT_NE(t.Line(7).find("Active Interface:RBX"), std::string::npos) << t.Capture();
  // Shift+Tab back from the port list: GotFocus hears Shift held; a plain Tab does not.
  t.Keys("BTab");
  ASSERT_TRUE(t.WaitFor("Focus: cboActiveDriver (Shift held)")) << t.Capture();
  t.Keys("Tab");
  ASSERT_TRUE(t.WaitFor("Focus: cboList1")) << t.Capture();
  EXPECT_EQ(t.Capture().find("Shift held"), std::string::npos);
  // Progress drawn while the handler runs: the dots grow before "Written" shows.
  t.Keys("M-w");
  ASSERT_TRUE(t.WaitFor("Writing.")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("Writing...")) << t.Capture();
  EXPECT_EQ(t.Capture().find("Written"), std::string::npos);
  ASSERT_TRUE(t.WaitFor("Written")) << t.Capture();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
}

TEST(FormsEndToEnd, AClickThatEndsTheProgramLeavesNoInputBehind) {
  NEED_TMUX();
  Tmux t;
  // After the exit, whatever input is still waiting is shown (cat -v) before LEFT-END.
  ASSERT_TRUE(t.Start("TERM=xterm-256color", "--slow-cancel",
                      "stty -icanon min 0 time 5; cat -v; echo LEFT-END; sleep 60"));
  ASSERT_TRUE(t.WaitFor("Focus: cboActiveDriver")) << t.Capture();
  // Cancel is pressed; the button is let go while its handler still runs.
  t.MouseSgr(17, 52, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  t.MouseSgr(17, 52, false);
  ASSERT_TRUE(t.WaitFor("LEFT-END")) << t.Capture();
  std::string screen = t.Capture();
  EXPECT_NE(screen.find("result: cancel"), std::string::npos) << screen;
  EXPECT_NE(screen.find("EXIT=0\nLEFT-END\n"), std::string::npos) << screen;
  ExpectTerminalRestored(t);
}

TEST(FormsEndToEnd, ShadowsShowOnEightColoursAndOnlyUnderTheActiveWindow) {
  NEED_TMUX();
  Tmux t;
  ASSERT_TRUE(t.Start("TERM=screen"));  // 8 colours
  ASSERT_TRUE(t.WaitFor("Focus: cboActiveDriver")) << t.Capture();
  // The dialog (rows 5 to 19, columns 16 to 63) casts its shadow below and to the right.
  EXPECT_NE(t.Line(20).find("░░░░░░░░"), std::string::npos) << t.Capture();
  EXPECT_NE(t.Line(12).find("░░"), std::string::npos) << t.Capture();
  // While the message box is open only the box casts one.
  t.Keys("M-m");
  ASSERT_TRUE(t.WaitFor("Write the settings?")) << t.Capture();
  EXPECT_EQ(t.Line(20).find("░"), std::string::npos) << t.Capture();
  t.Keys("n");
  ASSERT_TRUE(t.WaitFor("Answer: 7")) << t.Capture();
  EXPECT_NE(t.Line(20).find("░░░░░░░░"), std::string::npos) << t.Capture();
  // With 16 colours the shadow is dark grey and keeps the blank desktop.
  Tmux wide;
  ASSERT_TRUE(wide.Start("TERM=screen-256color"));
  ASSERT_TRUE(wide.WaitFor("Focus: cboActiveDriver")) << wide.Capture();
  EXPECT_EQ(wide.Capture().find("░"), std::string::npos) << wide.Capture();
}
