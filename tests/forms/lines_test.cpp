// The line mode: the test dialog presented as numbered lines, each choice driving the events a
// mouse pick drives, message boxes as prompts, a growing label as one progress line, the words
// wrapped to the width, and the end of input.
#include <deque>

#include "forms/lines.h"
#include "forms/msgbox.h"
#include "forms_fixture.h"
#include "support/reset.h"

namespace {

// The lines the test types and what the line mode wrote.
struct Io {
  std::deque<std::string> input;
  std::string output;
  bool interrupt = false;  // at the end of the input: Ctrl+C instead of its end
};
Io g_io;

ConsoleRead ReadScripted(std::string* line) {
  if (g_io.input.empty()) return g_io.interrupt ? ConsoleRead::kInterrupted : ConsoleRead::kEnd;
  *line = g_io.input.front();
  g_io.input.pop_front();
  return ConsoleRead::kLine;
}

bool WriteCaptured(std::string_view text) {
  g_io.output += text;
  return true;
}

class LinesTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    g_io = Io{};
  }
  LineModeEnd Run(std::deque<std::string> input, int width = 80) {
    g_io.input = std::move(input);
    LineModeIo io;
    io.read = ReadScripted;
    io.write = WriteCaptured;
    io.width = width;
    return RunLineMode(dialog_, text_, io);
  }
  LineModeText text_;
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(LinesTest, TheFormIsItsCaptionHeadingsAndNumberedControlsWithTheirValues) {
  OpenDialog();
  Check(SetProp(C("cboActiveDriver"), Prop::kListIndex, 4));
  TakeLog();
  text_.heading = "The Program";
  EXPECT_EQ(Run({}), LineModeEnd::kInputEnd);
  EXPECT_EQ(g_io.output,
            "The Program\n"
            "\n"
            "Test Dialog\n"
            " 1. Active Interface: RBX\n"
            "Configuration:\n"
            " 2. Use Port: (none)\n"
            " 3. Stacker Installed: no\n"
            " 4. Ok\n"
            " 5. Cancel\n"
            "Choose 1-5: \n");
  EXPECT_TRUE(TakeLog().empty());  // looking raises nothing
}

TEST_F(LinesTest, ADisabledControlIsShownUnnumberedWithWhyItIsFixed) {
  OpenDialog();
  Check(SetProp(C("chkStopStart"), Prop::kEnabled, 0));
  text_.words = [](Ctl c) { return Name(c) == "cmdOk" ? std::string("Save and exit") : ""; };
  text_.whyFixed = [](Ctl c) {
    return Name(c) == "chkStopStart" ? std::string("reported by the drive") : "";
  };
  (void)Run({});
  EXPECT_TRUE(Has(g_io.output, "  -  Stacker Installed: no (fixed: reported by the drive)\n"))
      << g_io.output;
  EXPECT_TRUE(Has(g_io.output, " 3. Save and exit\n 4. Cancel\n")) << g_io.output;
}

TEST_F(LinesTest, EachChoiceDrivesTheEventsOfAMousePick) {
  struct Case {
    const char* what;
    std::deque<std::string> input;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"a list item", {"2", "2"}, {"cboList1_GotFocus", "cboList1_Click"}},
      {"the current item again",
       {"2", "1", "2", "1"},
       {"cboList1_GotFocus", "cboList1_Click", "cboList1_Click"}},
      {"Enter keeps the item", {"2", ""}, {}},
      {"a check box", {"3", "yes"}, {"chkStopStart_GotFocus", "chkStopStart_Click"}},
      {"a check box as it is", {"3", "no"}, {}},
      {"a button", {"4"}, {"cmdOk_GotFocus", "cmdOk_KeyDown 13 0", "cmdOk_Click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAll();
    Log() = EventLog{};
    g_io = Io{};
    OpenDialog();
    (void)Run(c.input);
    EXPECT_EQ(TakeLog(), c.log) << g_io.output;
  }
  EXPECT_EQ(GetProp(C("cboList1"), Prop::kListIndex), -1);
}

TEST_F(LinesTest, AListShowsItsItemsWithTheCurrentOneMarkedAndTakesTheNumberPicked) {
  OpenDialog();
  Check(SetProp(C("cboList1"), Prop::kListIndex, 1));
  (void)Run({"2", "x", "3"});
  EXPECT_TRUE(Has(g_io.output,
                  "Use Port:\n  1. LPT1\n* 2. LPT2 (current)\n  3. LPT3\n"
                  "Choose 1-3 (Enter keeps LPT2): "))
      << g_io.output;
  EXPECT_TRUE(
      Has(g_io.output, "\"x\" is not a choice; choose 1-3, or Enter to keep what is chosen."))
      << g_io.output;
  EXPECT_EQ(GetProp(C("cboList1"), Prop::kListIndex), 2);
  EXPECT_TRUE(Has(g_io.output, " 2. Use Port: LPT3\n")) << g_io.output;
}

TEST_F(LinesTest, ALineThatIsNoChoiceIsAnsweredWithTheChoicesAndEscapedWhenShownBack) {
  OpenDialog();
  (void)Run({"9", "two\x1b[2J"});
  EXPECT_TRUE(Has(g_io.output, "\"9\" is not a choice; the choices are:\n  1. Active Interface:\n"))
      << g_io.output;
  EXPECT_TRUE(Has(g_io.output, "\"two\\x1b[2J\" is not a choice")) << g_io.output;
  EXPECT_FALSE(Has(g_io.output, "\x1b")) << g_io.output;
}

TEST_F(LinesTest, AMessageBoxPrintsItsTextAndTakesAButtonByNumberNameOrEnter) {
  struct Case {
    std::deque<std::string> answers;
    int16_t answer;
  };
  const Case cases[] = {
      {{"2"}, msgbox::kNo}, {{"yes"}, msgbox::kYes}, {{"maybe", "No"}, msgbox::kNo},
      {{""}, msgbox::kNo},  // the default button
      {{}, msgbox::kNo},    // the end of input: the cautious one
  };
  for (const Case& c : cases) {
    ResetAll();
    Log() = EventLog{};
    g_io = Io{};
    OpenDialog();
    static int16_t answer = 0;
    answer = 0;
    Log().onClick = [](EventArgs& e) {
      if (Name(e.control) == "cmdOk")
        answer = MsgBox("Write the card?\rIt takes a while.",
                        msgbox::kYesNo + msgbox::kDefaultButton2, "Card")
                     .answer;
    };
    std::deque<std::string> input = {"4"};
    input.insert(input.end(), c.answers.begin(), c.answers.end());
    (void)Run(input);
    EXPECT_EQ(answer, c.answer) << g_io.output;
    EXPECT_TRUE(Has(g_io.output,
                    "\n[Card]\nWrite the card?\nIt takes a while.\n  1. Yes  2. No\n"
                    "Choose 1-2 (Enter: No): "))
        << g_io.output;
  }
}

TEST_F(LinesTest, ALabelThatGrowsWhileAHandlerRunsIsOneProgressLineWrappedAtTheWidth) {
  static Ctl status;
  status = Form(kTestStatusBar);
  Check(Show(status));
  OpenDialog();
  Log().onClick = [](EventArgs& e) {
    if (Name(e.control) != "cmdOk") return;
    Ctl help = Find(status, "lblHelpText");
    Check(SetCaption(help, "Writing"));
    Refresh(help);
    for (int i = 0; i < 30; ++i) {
      Check(SetCaption(help, GetCaption(help) + "."));
      Refresh(help);
      Refresh(help);  // drawn again unchanged: nothing more
    }
    Check(SetCaption(help, "Done"));
    Refresh(help);
  };
  (void)Run({"4"}, 20);
  // "Writing" and 13 dots fill the 20 columns, the other 17 dots go on the next line.
  EXPECT_TRUE(Has(g_io.output, "Writing.............\n.................\n\n")) << g_io.output;
  EXPECT_FALSE(Has(g_io.output, "Done")) << g_io.output;
}

TEST_F(LinesTest, AProgressLineOfBlocksWrapsBetweenCharactersNotInsideThem) {
  static Ctl status;
  status = Form(kTestStatusBar);
  Check(Show(status));
  OpenDialog();
  Log().onClick = [](EventArgs& e) {
    if (Name(e.control) != "cmdOk") return;
    Ctl help = Find(status, "lblHelpText");
    Check(SetCaption(help, "Writing"));
    Refresh(help);
    for (int i = 0; i < 30; ++i) {
      Check(SetCaption(help, GetCaption(help) + "\xDB"));  // a full block, three bytes in UTF-8
      Refresh(help);
    }
  };
  (void)Run({"4"}, 20);
  std::string first = "Writing";
  std::string second;
  for (int i = 0; i < 13; ++i) first += "\u2588";
  for (int i = 0; i < 17; ++i) second += "\u2588";
  EXPECT_TRUE(Has(g_io.output, first + "\n" + second + "\n\n")) << g_io.output;
}

TEST_F(LinesTest, CtrlCAndTheEndOfInputEndTheRunWithoutAChoice) {
  OpenDialog();
  g_io.interrupt = true;
  EXPECT_EQ(Run({"2"}), LineModeEnd::kInterrupted);
  EXPECT_TRUE(TakeLog().empty());
  g_io.interrupt = false;
  EXPECT_EQ(Run({}), LineModeEnd::kInputEnd);
  Log().cancelUnloads = true;
  EXPECT_EQ(Run({"5"}), LineModeEnd::kDone);
}

TEST_F(LinesTest, APromptIsWrappedToTheWidthToo) {
  OpenDialog();
  Check(AddItem(C("cboList1"), "A rather long item of the list"));
  Check(SetProp(C("cboList1"), Prop::kListIndex, 3));
  (void)Run({"2"}, 24);
  EXPECT_TRUE(Has(g_io.output, "Choose 1-4 (Enter keeps\nA rather long item o): ")) << g_io.output;
  for (size_t at = 0; at < g_io.output.size();) {
    const size_t end = std::min(g_io.output.find('\n', at), g_io.output.size());
    EXPECT_LE(end - at, 24u) << g_io.output.substr(at, end - at);
    at = end + 1;
  }
}

TEST(WrappedLines, WordsFillTheWidthAndLongOnesAreCut) {
  struct Case {
    const char* words;
    int width;
    int indent;
    const char* lines;
  };
  const Case cases[] = {
      {"one two three", 80, 0, "one two three\n"},
      {"one two three four", 12, 0, "one two\nthree four\n"},
      {"  indented text stays indented", 16, 2, "  indented text\n  stays indented\n"},
      {"  indented text stays indented", 15, 2, "  indented text\n  stays\n  indented\n"},
      {"abcdefghijklmnopqrstuvwxyz", 10, 0, "abcdefghij\nklmnopqrst\nuvwxyz\n"},
      {"äöü äöü äöü äöü", 10, 0, "äöü äöü\näöü äöü\n"},
      {"trailing   ", 80, 0, "trailing\n"},
      {"", 80, 0, "\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WrappedLines(c.words, c.width, c.indent), c.lines) << c.words;
}

}  // namespace
