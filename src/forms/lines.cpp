#include "forms/lines.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "forms/controls.h"
#include "forms/draw.h"
#include "forms/events.h"
#include "forms/hosttext.h"
#include "forms/msgbox_internal.h"
#include "forms/state.h"
#include "platform/screen/screen.h"

namespace {

constexpr int kDefaultWidth = 80;

struct LineRun {
  const LineModeIo* io = nullptr;
  int width = kDefaultWidth;
  bool ended = false;  // the input ended or Ctrl+C came
  LineModeEnd end = LineModeEnd::kDone;
  // The progress line: the label last refreshed, its caption then, and whether its growth is
  // being printed (and at which column).
  Ctl progressLabel;
  std::string progressCaption;
  bool progressOpen = false;
  int progressColumn = 0;
};
LineRun* g_run = nullptr;

int Columns(std::string_view utf8) {
  int n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

void Write(std::string_view text) {
  if (g_run != nullptr) (void)g_run->io->write(text);
}

void EndProgressLine() {
  if (g_run == nullptr || !g_run->progressOpen) return;
  g_run->progressOpen = false;
  Write("\n");
}

// Prints words as lines of the width: the first indented by indent blanks, the others by hang.
void Say(std::string_view words, int indent = 0, int hang = -1) {
  EndProgressLine();
  Write(WrappedLines(std::string(static_cast<size_t>(indent), ' ') + std::string(words),
                     g_run->width, hang < 0 ? indent : hang));
}

// Code page 437 cells (or host text, escaped) as UTF-8 without control characters.
std::string Plain(const ParsedCaption& cells) {
  std::string out;
  for (size_t i = 0; i < cells.text.size(); ++i) {
    const uint32_t code = i < cells.codes.size() ? cells.codes[i] : 0;
    const auto byte = static_cast<uint8_t>(cells.text[i]);
    if (code != 0) {
      AppendUtf8(out, code);
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else if (byte == '\r' || byte == '\n') {
      out += ' ';
    } else {
      AppendUtf8(out, byte == 0 ? ' ' : Cp437ToUnicode(byte));
    }
  }
  return out;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

// Host text (escaped where it has control bytes) as UTF-8 without control characters.
std::string HostPlain(std::string_view text) {
  HostCells cells = HostTextCells(text);
  return Plain(ParsedCaption{std::move(cells.text), -1, std::move(cells.codes)});
}

std::string CaptionText(const ControlInst& c) {
  return Trimmed(Plain(CaptionOf(c)));
}

// An item as the list shows it: as wide as the list.
std::string ItemText(const ControlInst& c, size_t item) {
  ParsedCaption cells = ItemOf(c, item);
  const auto width = static_cast<size_t>(std::max<int16_t>(c.width, 1));
  if (cells.text.size() > width) cells.text.resize(width);
  if (cells.codes.size() > width) cells.codes.resize(width);
  return Trimmed(Plain(cells));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The number a line gives, 1 to count; 0 when it gives none.
size_t ChoiceNumber(std::string_view line, size_t count) {
  const std::string text = Trimmed(std::string(line));
  if (text.empty() || text.size() > 9) return 0;
  size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  return n >= 1 && n <= count ? n : 0;
}

// A line the user typed, as it may be shown back: trimmed, control bytes escaped.
std::string Echo(std::string_view line) {
  return HostPlain(Trimmed(std::string(line)));
}

// Reads a line; false when the input ended or Ctrl+C came (the run then ends).
bool ReadLine(std::string_view prompt, std::string* line) {
  EndProgressLine();
  // Wrapped as every line is; the answer follows the blank after its last word.
  std::string asked = WrappedLines(prompt, g_run->width, 0);
  asked.back() = ' ';
  if (Columns(asked.substr(asked.rfind('\n') + 1)) > g_run->width) asked.back() = '\n';
  Write(asked);
  if (g_run->ended) return false;
  switch (g_run->io->read(line)) {
    case ConsoleRead::kLine:
      return true;
    case ConsoleRead::kEnd:
      g_run->end = LineModeEnd::kInputEnd;
      break;
    case ConsoleRead::kInterrupted:
      g_run->end = LineModeEnd::kInterrupted;
      break;
  }
  g_run->ended = true;
  Write("\n");
  return false;
}

std::string RangeText(size_t count) {
  return count == 1 ? "1" : "1-" + std::to_string(count);
}

// ---- Message boxes ----------------------------------------------------------------------------

int16_t AnswerBox(std::string_view message, std::string_view title,
                  const std::vector<MsgBoxButton>& buttons, size_t defaultButton,
                  int16_t cautious) {
  Say("");
  if (!title.empty()) Say("[" + Trimmed(HostPlain(title)) + "]");
  size_t at = 0;
  while (at <= message.size()) {
    const size_t cr = std::min(message.find('\r', at), message.size());
    Say(HostPlain(message.substr(at, cr - at)));
    at = cr + 1;
  }
  std::string choices;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) choices += "  ";
    choices += std::to_string(i + 1) + ". " + buttons[i].text;
  }
  // Enter presses the default button, as on the screen.
  const MsgBoxButton& preset = buttons[std::min(defaultButton, buttons.size() - 1)];
  const std::string prompt =
      "Choose " + RangeText(buttons.size()) + " (Enter: " + preset.text + "): ";
  for (;;) {
    Say(choices, 2);
    std::string line;
    if (!ReadLine(prompt, &line)) {
      // Quitting means quitting: what the box's caller would do next (a save after the
      // question) is not done; the cautious answer is what it is told meanwhile.
      EndForms();
      return cautious;
    }
    if (Trimmed(line).empty()) return preset.answer;
    if (size_t n = ChoiceNumber(line, buttons.size()); n != 0) return buttons[n - 1].answer;
    const std::string word = Lower(Trimmed(line));
    for (const MsgBoxButton& b : buttons)
      if (!word.empty() && word == Lower(b.text)) return b.answer;
    Say("\"" + Echo(line) + "\" is not a choice; choose " + RangeText(buttons.size()) +
        ", type a button's name, or press Enter for " + preset.text + ":");
  }
}

// ---- Progress ---------------------------------------------------------------------------------

void Refreshed(Ctl ctl) {
  if (g_run == nullptr) return;
  const ControlInst* c = ControlPtr(ctl);
  if (c == nullptr || c->kind != ControlKind::kLabel) return;
  LineRun& run = *g_run;
  const std::string caption = CaptionText(*c);
  if (ctl == run.progressLabel && caption == run.progressCaption) return;  // drawn again
  const bool grew = ctl == run.progressLabel && caption.size() > run.progressCaption.size() &&
                    caption.compare(0, run.progressCaption.size(), run.progressCaption) == 0;
  if (!grew) {
    EndProgressLine();
  } else {
    if (!run.progressOpen) {
      run.progressOpen = true;
      Write(run.progressCaption);
      run.progressColumn = Columns(run.progressCaption);
    }
    // A character at a time, its UTF-8 bytes together: a line ends only between characters.
    const std::string growth = caption.substr(run.progressCaption.size());
    for (size_t at = 0; at < growth.size();) {
      size_t next = at + 1;
      while (next < growth.size() && (static_cast<unsigned char>(growth[next]) & 0xC0) == 0x80)
        ++next;
      if (run.progressColumn >= run.width) {
        Write("\n");
        run.progressColumn = 0;
      }
      Write(std::string_view(growth).substr(at, next - at));
      ++run.progressColumn;
      at = next;
    }
  }
  run.progressLabel = ctl;
  run.progressCaption = caption;
}

// ---- The form ---------------------------------------------------------------------------------

struct Choice {
  int16_t index;
  std::string words;
};

bool Shown(const FormInst& f, size_t i) {
  return EffectivelyVisible(f, static_cast<int16_t>(i));
}

// The label that names a list: the nearest one left of it on its row, else one on the row
// above that starts where the list starts or left of it, in the same frame; -1 when none.
int16_t LabelOf(const FormInst& f, size_t list) {
  const ControlInst& c = f.controls[list];
  int16_t best = -1;
  for (int above = 0; above <= 1 && best < 0; ++above) {
    for (size_t i = 0; i < f.controls.size(); ++i) {
      const ControlInst& l = f.controls[i];
      if (l.kind != ControlKind::kLabel || l.parent != c.parent || l.top != c.top - above ||
          (above == 0 ? l.left >= c.left : l.left > c.left) || !Shown(f, i) ||
          CaptionText(l).empty())
        continue;
      if (best < 0 || l.left > f.controls[static_cast<size_t>(best)].left)
        best = static_cast<int16_t>(i);
    }
  }
  return best;
}

bool NamesAList(const FormInst& f, size_t label) {
  for (size_t i = 0; i < f.controls.size(); ++i) {
    if (f.controls[i].kind == ControlKind::kDropDown && Shown(f, i) &&
        LabelOf(f, i) == static_cast<int16_t>(label))
      return true;
  }
  return false;
}

std::string ValueText(const ControlInst& c) {
  if (c.kind == ControlKind::kCheckBox) return c.value != 0 ? "yes" : "no";
  if (c.listIndex < 0 || static_cast<size_t>(c.listIndex) >= c.items.size()) return "(none)";
  return ItemText(c, static_cast<size_t>(c.listIndex));
}

// The words that name a control on its line.
std::string NameOf(Ctl form, const FormInst& f, size_t i, const LineModeText& text) {
  const Ctl ctl = ControlHandle(form.form, static_cast<int16_t>(i));
  if (text.words != nullptr) {
    std::string own = text.words(ctl);
    if (!own.empty()) return own;
  }
  const ControlInst& c = f.controls[i];
  if (c.kind == ControlKind::kDropDown) {
    const int16_t label = LabelOf(f, i);
    return label >= 0 ? CaptionText(f.controls[static_cast<size_t>(label)]) : c.name;
  }
  const std::string caption = CaptionText(c);
  return caption.empty() ? c.name : caption;
}

std::string Named(const std::string& name, const std::string& value) {
  if (name.empty()) return value;
  return name + (name.back() == ':' ? " " : ": ") + value;
}

// Prints the form and answers its choices, in table order.
std::vector<Choice> PrintForm(Ctl form, const LineModeText& text) {
  std::vector<Choice> choices;
  const FormInst* f = FormPtr(form);
  if (f == nullptr) return choices;
  Say("");
  if (!f->caption.empty()) Say(Trimmed(HostPlain(f->caption)));
  for (size_t i = 0; i < f->controls.size(); ++i) {
    const ControlInst& c = f->controls[i];
    if (!Shown(*f, i)) continue;
    const bool enabled = EffectivelyEnabled(*f, static_cast<int16_t>(i));
    const Ctl ctl = ControlHandle(form.form, static_cast<int16_t>(i));
    switch (c.kind) {
      case ControlKind::kFrame:
        if (!CaptionText(c).empty()) Say(CaptionText(c));
        break;
      case ControlKind::kLabel:
        if (!NamesAList(*f, i) && !CaptionText(c).empty()) Say(CaptionText(c), 4);
        break;
      case ControlKind::kDropDown:
      case ControlKind::kCheckBox:
      case ControlKind::kButton: {
        const std::string name = NameOf(form, *f, i, text);
        const std::string line = c.kind == ControlKind::kButton ? name : Named(name, ValueText(c));
        if (!enabled) {
          std::string why = text.whyFixed != nullptr ? text.whyFixed(ctl) : std::string();
          Say("-  " + line + (why.empty() ? " (fixed)" : " (fixed: " + why + ")"), 2);
          break;
        }
        choices.push_back({static_cast<int16_t>(i), name});
        const std::string number = std::to_string(choices.size()) + ". ";
        Say((number.size() < 4 ? std::string(4 - number.size(), ' ') : "") + number + line, 0, 8);
        break;
      }
      default:
        break;
    }
  }
  return choices;
}

bool Gone(Ctl form) {
  return FormsEnding() || FormPtr(form) == nullptr;
}

// Gives the control the focus as a click does; false when that ended the form.
bool Focus(Ctl form, int16_t index) {
  const FormInst* f = FormPtr(form);
  if (f == nullptr) return false;
  if (f->focus != index && CanFocus(*f, index)) FocusControl(form.form, index, false);
  return !Gone(form);
}

void PressKey(int16_t key) {
  InputEvent e;
  e.kind = InputKind::kKey;
  e.key = key;
  e.ch = static_cast<uint16_t>(key);
  HandleKey(e);
}

void ChooseFromList(Ctl form, int16_t index, const std::string& name) {
  const Ctl list = ControlHandle(form.form, index);
  const ControlInst* c = ControlPtr(list);
  if (c == nullptr) return;
  if (c->items.empty()) {
    Say(name + " offers nothing to choose.");
    return;
  }
  const size_t count = c->items.size();
  const std::string current = ValueText(*c);
  Say(name);
  for (size_t i = 0; i < count; ++i) {
    std::string number = std::to_string(i + 1) + ". ";
    if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
    const bool now = static_cast<int16_t>(i) == c->listIndex;
    Say((now ? "*" : " ") + number + ItemText(*c, i) + (now ? " (current)" : ""), 0, 8);
  }
  const std::string prompt = "Choose " + RangeText(count) +
                             (c->listIndex >= 0 ? " (Enter keeps " + current + ")" : "") + ": ";
  for (;;) {
    std::string line;
    if (!ReadLine(prompt, &line)) return;
    if (Trimmed(line).empty()) return;  // as Esc closes the open list
    if (size_t n = ChoiceNumber(line, count); n != 0) {
      if (!Focus(form, index)) return;
      if (ControlPtr(list) == nullptr) return;
      ChooseListItem(list, static_cast<int16_t>(n - 1));
      return;
    }
    Say("\"" + Echo(line) + "\" is not a choice; choose " + RangeText(count) +
        ", or Enter to keep what is chosen.");
  }
}

void AskCheck(Ctl form, int16_t index, const std::string& name) {
  const ControlInst* c = ControlPtr(ControlHandle(form.form, index));
  if (c == nullptr) return;
  const bool now = c->value != 0;
  const std::string prompt =
      name + "? yes or no (Enter keeps " + std::string(now ? "yes" : "no") + "): ";
  for (;;) {
    std::string line;
    if (!ReadLine(prompt, &line)) return;
    const std::string word = Lower(Trimmed(line));
    if (word.empty()) return;
    const bool yes = word == "y" || word == "yes";
    const bool no = word == "n" || word == "no";
    if (yes || no) {
      if (yes == now) return;
      if (!Focus(form, index)) return;
      PressKey(keys::kSpace);
      return;
    }
    Say("\"" + Echo(line) + "\" is not a choice; answer yes or no, or Enter to keep it.");
  }
}

void Act(Ctl form, const Choice& choice) {
  const ControlInst* c = ControlPtr(ControlHandle(form.form, choice.index));
  if (c == nullptr) return;
  switch (c->kind) {
    case ControlKind::kDropDown:
      ChooseFromList(form, choice.index, choice.words);
      break;
    case ControlKind::kCheckBox:
      AskCheck(form, choice.index, choice.words);
      break;
    case ControlKind::kButton:
      if (!Focus(form, choice.index)) return;
      PressKey(keys::kReturn);
      break;
    default:
      break;
  }
}

}  // namespace

std::string WrappedLines(std::string_view words, int width, int indent) {
  indent = std::max(indent, 0);
  width = std::max(width, indent + 10);
  const std::string pad(static_cast<size_t>(indent), ' ');
  std::string out;
  std::string line;
  int column = 0;
  bool first = true;
  const auto room = [&] { return first ? width : width - indent; };
  const auto flush = [&] {
    out += line + "\n";
    line = pad;
    column = 0;
    first = false;
  };
  size_t at = 0;
  while (at < words.size()) {
    size_t start = at;
    while (start < words.size() && words[start] == ' ') ++start;
    size_t end = start;
    while (end < words.size() && words[end] != ' ') ++end;
    const std::string_view blanks = words.substr(at, start - at);
    std::string word(words.substr(start, end - start));
    at = end;
    if (word.empty()) break;  // blanks at the end are left out
    if (column > 0 && column + Columns(blanks) + Columns(word) > room()) {
      flush();
    } else {
      line += blanks;
      column += Columns(blanks);
    }
    // A word wider than a line is cut, at a character's start.
    while (Columns(word) > room() - column) {
      if (column > 0) {
        flush();
        continue;
      }
      size_t cut = 0;
      for (int cols = 0; cut < word.size() && cols < room(); ++cols) {
        ++cut;
        while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) ++cut;
      }
      line += word.substr(0, cut);
      word.erase(0, cut);
      flush();
    }
    line += word;
    column += Columns(word);
  }
  return out + line + "\n";
}

LineModeEnd RunLineMode(Ctl form, const LineModeText& text, const LineModeIo& io) {
  LineRun run;
  run.io = &io;
  run.width = io.width > 0 ? io.width : kDefaultWidth;
  // What the run hooks into the toolkit is taken out on every way out, also when the runtime's
  // memory runs out, so that nothing is left pointing at this frame.
  struct Hooks {
    explicit Hooks(LineRun* r) {
      g_run = r;
      SetMsgBoxAnswerer(AnswerBox);
      Forms().refreshed = Refreshed;
    }
    ~Hooks() {
      Forms().refreshed = nullptr;
      SetMsgBoxAnswerer(nullptr);
      g_run = nullptr;
    }
    Hooks(const Hooks&) = delete;
    Hooks& operator=(const Hooks&) = delete;
  } hooks(&run);
  if (!text.heading.empty()) Say(text.heading);
  (void)PumpEvents();
  std::vector<Choice> choices;
  bool print = true;
  while (!run.ended && !Gone(form)) {
    if (print) choices = PrintForm(form, text);
    print = true;
    if (choices.empty()) break;
    const std::string prompt = "Choose " + RangeText(choices.size()) + ": ";
    std::string line;
    if (!ReadLine(prompt, &line)) break;
    if (Trimmed(line).empty()) continue;  // the form again
    const size_t n = ChoiceNumber(line, choices.size());
    if (n == 0) {
      Say("\"" + Echo(line) + "\" is not a choice; the choices are:");
      for (size_t i = 0; i < choices.size(); ++i)
        Say(std::to_string(i + 1) + ". " + choices[i].words, 2, 5);
      print = false;
      continue;
    }
    Act(form, choices[n - 1]);
    if (!Gone(form)) (void)PumpEvents();
  }
  EndProgressLine();
  return run.end;
}
