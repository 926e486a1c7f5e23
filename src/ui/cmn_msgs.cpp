#include "ui/cmn_msgs.h"

#include <algorithm>
#include <string>

#include "forms/display.h"
#include "forms/events.h"
#include "forms/msgbox.h"
#include "forms/palette.h"
#include "platform/console.h"
#include "platform/screen/screen.h"
#include "platform/support.h"
#include "platform/text.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "ui/colors.h"
#include "ui/nodriver.h"

namespace {

// Nothing here clears the failed flag except ResetMsgs, so one failed box stays visible to later
// callers of MsgBoxFailed.
MsgsState g_msgs;

constexpr char kCr = '\r';

struct SlotColor {
  SystemColorSlot slot;
  ColorIndex index;
};

// The four slots a message box changes, in the order they are set.
constexpr SlotColor kMessageColors[] = {
    {SystemColorSlot::kActiveBorderBackColor, ColorIndex::kMsgBackColor},
    {SystemColorSlot::kActiveBorderForeColor, ColorIndex::kMsgForeColor},
    {SystemColorSlot::kTitleBarForeColor, ColorIndex::kMsgTitleForeColor},
    {SystemColorSlot::kTitleBarBackColor, ColorIndex::kMsgTitleBackColor},
};
// Names the same four slots as kMessageColors. Restoring goes by this table, not by values read
// beforehand, so a slot that held some other colour before the box does not get it back.
constexpr SlotColor kWindowColors[] = {
    {SystemColorSlot::kActiveBorderBackColor, ColorIndex::kActiveBorderBackColor},
    {SystemColorSlot::kActiveBorderForeColor, ColorIndex::kActiveBorderForeColor},
    {SystemColorSlot::kTitleBarForeColor, ColorIndex::kTitleBarForeColor},
    {SystemColorSlot::kTitleBarBackColor, ColorIndex::kTitleBarBackColor},
};

// Stops at the first slot that is refused and leaves the earlier ones changed; ShowMsgBox treats
// that as a failed box. The array reference fixes the length, so a table of another size does not
// compile.
FormsError SetSlots(const SlotColor (&colors)[4]) {
  for (const SlotColor& c : colors) {
    FormsError e = SetSystemColor(static_cast<int>(c.slot), GetColor(c.index));
    if (e != FormsError::kNone) return e;
  }
  return FormsError::kNone;
}

// The box could not be shown: back to plain text, the report on the console, and the end.
void MsgBoxFailure(FormsError error, bool noScreen, std::string_view message,
                   std::string_view title) {
  (void)SetSystemColor(static_cast<int>(SystemColorSlot::kDesktopBackColor), 0);
  (void)SetSystemColor(static_cast<int>(SystemColorSlot::kDesktopForeColor), 7);
  LeaveFormsDisplay();
  std::string report;
  if (noScreen || error == FormsError::kOutOfMemory)
    report = std::string(title) + kCr + kCr + std::string(message);
  else
    report = std::string("Error: CMN_MSGS.B>ShowMsgBox") + kCr + kCr + FormsErrorText(error);
  if (g_msgs.reportsOnStandardError) {
    ConsoleReport(report);
  } else {
    ConsoleOut(report);
  }
  g_msgs.failed = true;
  EndForms();
  if (g_msgs.endHandler != nullptr) g_msgs.endHandler(1);
}

}  // namespace

// Keeps a leading blank in the sign's place for zero and above: 5 gives " 5", 0 gives " 0", -5
// gives "-5". Callers therefore put no blank of their own before the number.
std::string SignedNumberText(int i) {
  std::string text = i >= 0 ? " " : "";
  text += std::to_string(i);
  return text;
}

MsgsState& Msgs() {
  return g_msgs;
}

// Replaces the whole state, end handler included, so a handler set earlier must be set again
// afterwards.
void ResetMsgs() {
  g_msgs = MsgsState{};
}

bool MsgBoxFailed() {
  return g_msgs.failed;
}

void SetProgramEndHandler(ProgramEndHandler handler) {
  g_msgs.endHandler = handler;
}

// A place of zero or below is left out: "COLORS", false, "ReadINIFile", 0 gives
// "COLORS.B>ReadINIFile", and place 3 would add ":3".
std::string ErrorLocation(std::string_view module, bool ownsForm, std::string_view procedure,
                          int place) {
  std::string out(module);
  out += ownsForm ? ".F>" : ".B>";
  out += procedure;
  if (place > 0) {
    out += ':';
    out += std::to_string(place);
  }
  return out;
}

int16_t ShowMsgBox(std::string_view message, int32_t buttons, std::string_view title) {
  if (title.starts_with("Error: ")) ++Msgs().errorsShown;
  // Without a full-screen display (no screen, or one for console lines only) the report
  // goes to the console as plain lines.
  if (AttachedScreen() == nullptr || !FullScreenAvailable()) {
    MsgBoxFailure(FormsError::kIllegalFunctionCall, true, message, title);
    return 0;
  }
  FormsError e = SetSlots(kMessageColors);
  MsgBoxResult r;
  if (e == FormsError::kNone) {
    r = MsgBox(message, buttons, title);
    e = r.error;
  }
  if (e == FormsError::kNone) e = SetSlots(kWindowColors);
  if (e != FormsError::kNone) {
    MsgBoxFailure(e, false, message, title);
    return 0;
  }
  return r.answer;
}

namespace {

// The message of each library code. In a text, %n stands for the name (a path or a type text),
// %i for the id as numbers are printed (SignedNumberText), %h for the number as it is (a
// handle), %d for the drive (the name's first two characters) and %f for the current library's
// file. A code without a row (BAD_ACCESS, and values that are no code) is an unknown error.
struct CodeMessage {
  int16_t code;
  const char* text;
};
constexpr CodeMessage kResMessages[] = {
    {0, "No error occured."},
    {NOT_RES_FILE, "The file %n is not an KVT resource file or has been damaged."},
    {FILE_DAMAGED, "The resource file %n has been damaged."},
    {BAD_PATH, "Can't open the file %n."},
    {ID_IN_USE, "Can't use resource ID of %n:%i."},
    {NO_RES_FILE, "%h is not a valid resource file handle."},
    {RES_NOT_FOUND, "Can't find resource %n:%i."},
    {TYPE_NOT_FOUND, "Can't find type %n."},
    {DISK_FULL, "The %d disk is full."},
    {BAD_TYPE_MAP, "Bad type map."},
    {BAD_RES_MAP, "Bad resource map."},
    {FILE_EXHISTS, "The file %n already exists!"},
    {BAD_RES_REF, "Bad resource reference."},
    {NO_MEMORY, kOutOfMemoryText},
    {READ_ERROR, "A read error occured while trying to read %n."},
    {SEEK_ERROR, "A seek error occured while trying to read %n."},
    {WRITE_ERROR, "A write error occured while trying to write %n."},
    {STRING_TO_BIG, "String to big!"},
    {NOT_LOADED, "The %n:%i resource is not loaded."},
    // The library gives this code for one reason: its file was replaced or rewritten by
    // another program since it was opened, and nothing more can be read from it.
    {RES_CHANGED,
     "The %n:%i resource can't be read: the %f was changed by another program while it was "
     "open."},
    {NO_TYPES_LEFT, "No types left to delete!"},
    {NO_RESOURCES_LEFT, "No resources left to delete!"},
    {RES_TOO_BIG, "The %n:%i resource is larger than the editor can take."},
    {NO_WRITE_ACCESS, "You may not write the file %n."},
};

}  // namespace

std::string ResErrorMessage(int16_t code, std::string_view n, int16_t i) {
  const CodeMessage* message = nullptr;
  for (const CodeMessage& m : kResMessages) {
    if (m.code == code) message = &m;
  }
  if (message == nullptr) return "Unknown resource error:" + SignedNumberText(code) + ".";
  const std::string id = SignedNumberText(i);
  const std::string handle = std::to_string(i);
  std::string file = "library file";
  if (code == RES_CHANGED) {
    if (const char* path = ResFilePath(CurResFile())) file = std::string(path) + " file";
  }
  return FillPattern(message->text,
                     {{'n', n}, {'i', id}, {'h', handle}, {'d', n.substr(0, 2)}, {'f', file}});
}

void ShowResError(int16_t code, std::string_view n, int16_t i, std::string_view location) {
  (void)ShowMsgBox(ResErrorMessage(code, n, i), 0, "Error: " + std::string(location));
}

// The host's reason goes in brackets after the file name, and only when hostError is not 0.
// RES_CHANGED and the codes left to ResErrorMessage do not show it.
std::string SaveErrorMessage(int16_t code, std::string_view path, int hostError) {
  const std::string name(path);
  const std::string reason = hostError != 0 ? " (" + HostErrorText(hostError) + ")" : "";
  switch (code) {
    case RES_CHANGED:
      return "The " + name +
             " file was changed by another program while it was open; it was not saved.";
    case NO_WRITE_ACCESS:
      return "You may not write the file " + name + reason + "; it was not saved.";
    case NO_RES_FILE:
      return "Can't save the file " + name + reason + ".";
    case READ_ERROR:
      return "A read error occured while trying to read " + name + reason + ".";
    case SEEK_ERROR:
      return "A seek error occured while trying to read " + name + reason + ".";
    case WRITE_ERROR:
      return "A write error occured while trying to write " + name + reason + ".";
    default:
      // The path stands in for the name and the id is 0, so a text that prints an id would end in
      // ": 0".
      return ResErrorMessage(code, path, 0);
  }
}

int16_t ShowSaveError(int16_t code, std::string_view path, int hostError, std::string_view location,
                      const std::vector<std::string>& more) {
  std::string message = SaveErrorMessage(code, path, hostError);
  for (const std::string& line : more) message += kCr + line;
  return ShowMsgBox(message, 0, "Error: " + std::string(location));
}

// A box that could not be shown answers 0, which differs from 4, so the result is then false and
// the caller is not told to retry.
bool ReportReadFailure(bool driveNotReady, std::string_view failureText) {
  std::string message = driveNotReady ? std::string("Drive not ready, please insert a disk ") +
                                            kCr + "and close the door, then choose Retry."
                                      : "Error: " + std::string(failureText);
  return ShowMsgBox(message, 5, "Error: COLORS.B>ReadINIFile") == 4;
}

void ShowBuildVersion(std::string_view title) {
  (void)ShowMsgBox("Build Version:" + SignedNumberText(kBuildNumber), 0,
                   "  " + std::string(title) + "  ");
}

namespace {

// Each carriage-return-separated line of the text, escaped as host text.
std::string ConsoleText(std::string_view text) {
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t cr = text.find(kCr, start);
    // Splitting first keeps the separators away from Escaped, so they survive as line breaks. A
    // text that ends in one yields a last, empty piece.
    out += Escaped(text.substr(start, cr == std::string_view::npos ? text.npos : cr - start),
                   EscapeStyle::kHostText);
    if (cr == std::string_view::npos) break;
    out += kCr;
    start = cr + 1;
  }
  return out;
}

}  // namespace

int ConsoleWrapWidth() {
  // A full screen in text mode prints where it draws; otherwise the lines go to standard output.
  const Screen* s = AttachedScreen();
  const int columns = s != nullptr && s->FullScreen() ? s->Cols() : ConsoleColumns();
  if (columns <= 0) return 70;
  // 80 columns give 70, 12 give 2, and 11 or fewer give 1. The result stays above zero because
  // ConsoleOut takes zero or less to mean no wrapping.
  return columns > 11 ? columns - 10 : 1;
}

void ConsoleReport(std::string_view raw) {
  const std::string text = ConsoleText(raw);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t cr = std::min(text.find(kCr, start), text.size());
    const std::string_view line = std::string_view(text).substr(start, cr - start);
    if (!line.empty()) (void)ConsoleWriteErrorLine("kvt_cfg: " + std::string(line));
    start = cr + 1;
  }
}

// Escaping comes before wrapping, so the width is measured on the characters that are really
// printed, including those escaping adds.
void ConsoleOut(std::string_view raw, int wrapWidth) {
  const std::string escaped = ConsoleText(raw);
  const std::string text = wrapWidth > 0 ? WrapText(escaped, wrapWidth).text : escaped;
  if (AttachedScreen() != nullptr) {
    ConsolePrint(text);
    return;
  }
  // No screen at all: plain lines on standard output.
  size_t start = 0;
  // Runs at least once, so an empty text still writes one empty line.
  while (true) {
    const size_t cr = text.find(kCr, start);
    (void)ConsoleWriteLine(
        std::string_view(text).substr(start, cr == std::string::npos ? text.npos : cr - start));
    if (cr == std::string::npos) break;
    start = cr + 1;
  }
}
