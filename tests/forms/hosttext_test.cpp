// Host text (UTF-8) on the screen beside the code page 437 of the system's own texts: decoding,
// escapes for what is not UTF-8 and for control characters, and what labels, lists and message
// boxes show.
#include "forms/hosttext.h"

#include "forms/msgbox.h"
#include "forms_fixture.h"

namespace {

// What the cells show, as UTF-8 (line ends as they are).
std::string Shown(const HostCells& cells) {
  std::string out;
  for (size_t i = 0; i < cells.text.size(); ++i) {
    if (cells.text[i] == '\r' || cells.text[i] == '\n') {
      out += cells.text[i];
      continue;
    }
    Cell cell{static_cast<uint8_t>(cells.text[i]), 0x07, 0, cells.codes[i]};
    AppendUtf8(out, CellCodePoint(cell));
  }
  return out;
}

TEST(HostText, Utf8IsDecodedAndTheRestEscaped) {
  struct Case {
    const char* name;
    const char* in;
    const char* shown;
  };
  const Case cases[] = {
      {"ASCII", "/tmp/KVT.RLB", "/tmp/KVT.RLB"},
      {"two-byte character", "caf\xC3\xA9", "café"},
      {"three-byte character outside code page 437", "\xE2\x82\xAC 5", "€ 5"},
      {"four-byte character", "\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},
      {"Latin-1 byte", "caf\xE9", "caf\\xe9"},
      {"stray continuation byte", "a\xA9z", "a\\xa9z"},
      {"overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
      {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"cut short at the end", "ab\xE2\x82", "ab\\xe2\\x82"},
      {"escape sequence", "\x1b[31mred", "\\x1b[31mred"},
      {"bell, tab and delete", "\x07\t\x7F", "\\x07\\x09\\x7f"},
      {"C1 control",
       "\xC2\x9B"
       "2J",
       "\\xc2\\x9b2J"},
      {"line ends stay", "one\rtwo\n", "one\rtwo\n"},
  };
  for (const Case& c : cases) {
    HostCells cells = HostTextCells(c.in);
    ASSERT_EQ(cells.text.size(), cells.codes.size()) << c.name;
    EXPECT_EQ(Shown(cells), c.shown) << c.name;
  }
  // A character of code page 437 keeps its byte beside the character it shows; one outside it
  // stands as "?".
  HostCells e = HostTextCells("\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(e.text, "\x82?");
  EXPECT_EQ(e.codes, (std::vector<uint32_t>{0xE9, 0x20AC}));
  EXPECT_EQ(UnicodeToCp437(0x2502), 0xB3);
  EXPECT_EQ(UnicodeToCp437(0x20AC), 0);
}

TEST(HostText, ConsoleLinesCarryNoControlCharacters) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Driver 10 selected in /tmp/caf\xC3\xA9/KVT.RLB", "Driver 10 selected in /tmp/café/KVT.RLB"},
      {"/tmp/\x1b]0;title\x07/KVT.RLB", "/tmp/\\x1B]0;title\\x07/KVT.RLB"},
      {"tab\there\x7f", "tab\\x09here\\x7F"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ConsoleLine(c.in), c.out) << c.in;
}

using K = ControlKind;
const ControlDef kLabels[] = {
    {K::kLabel, "lblHost", nullptr, 0, 0, 1, 20, nullptr, 0, design::kHostText},
    {K::kLabel, "lblOwn", nullptr, 1, 0, 1, 20, nullptr, 1, 0},
    {K::kLabel, "lblRight", nullptr, 2, 0, 1, 20, nullptr, 2,
     design::kHostText | design::kAlignRight},
    {K::kDropDown, "cboHost", nullptr, 3, 0, 1, 10, nullptr, 3, design::kHostText},
};
const FormDef kLabelForm = {"frmLabels", nullptr, 0, 0, 5, 40, 0, kLabels, {}};

TEST_F(FormsTest, HostTextShowsAsItIsAndTheSystemsOwnTextKeepsItsCodePage) {
  Ctl form = Form(kLabelForm);
  Check(SetCaption(Find(form, "lblHost"), "/tmp/caf\xC3\xA9/A&B\x1b"));
  Check(SetCaption(Find(form, "lblOwn"), "caf\xC3\xA9 \x82 \xB3"));
  Check(SetCaption(Find(form, "lblRight"), "\xC3\xA9t\xC3\xA9"));
  Check(AddItem(Find(form, "cboHost"),
                "\xC3\xBC"
                "ber"));
  Check(SetProp(Find(form, "cboHost"), Prop::kListIndex, 0));
  Check(Show(form));
  Pump();
  // Host text: UTF-8 decoded, an "&" is no mark, the control character escaped.
  EXPECT_EQ(CellText(screen_.Grid(), 0, 0, 20), "/tmp/café/A&B\\x1b   ");
  // The system's own text: every byte a character of code page 437.
  EXPECT_EQ(CellText(screen_.Grid(), 1, 0, 9), "caf├⌐ é │");
  // Alignment counts characters, not bytes.
  EXPECT_EQ(CellText(screen_.Grid(), 2, 15, 5), "  été");
  EXPECT_EQ(CellText(screen_.Grid(), 3, 0, 4), "über");
  EXPECT_EQ(screen_.CharAt(0, 8), 0x82);  // é is in code page 437
}

TEST_F(FormsTest, AMessageBoxShowsHostTextAndSizesItByCharacters) {
  OpenDialog();
  std::vector<std::string> rows;
  screen_.onPresent = [&] {
    if (rows.empty()) rows = screen_.AllRows();
  };
  screen_.PushKey(keys::kReturn);
  const std::string path = "/home/Jos\xC3\xA9/\xE6\x97\xA5/KVT.RLB";
  EXPECT_EQ(MsgBox("Can't open the file " + path + ".", 0, "Error: \xC3\xA9").answer, msgbox::kOk);
  screen_.onPresent = nullptr;
  std::string line, title;
  for (const std::string& row : rows) {
    if (row.find("Can't open") != std::string::npos) line = row;
    if (row.find("Error: ") != std::string::npos) title = row;
  }
  // The message and the frame's right edge: three cells of margin, the text in one cell per
  // character, three cells of margin.
  EXPECT_NE(line.find("│  Can't open the file /home/José/日/KVT.RLB.  │"), std::string::npos)
      << line;
  EXPECT_NE(title.find(" Error: é "), std::string::npos) << title;
}

}  // namespace
