// A small dialog on the real terminal: an interface list, a frame with a list and a check
// box, Ok and Cancel, and a status bar with a clock. Prints what was chosen after the
// terminal is restored. Alt+M opens a Yes/No message box whose answer shows on the help line;
// Alt+W runs a long step that shows growing dots; the help line names the focused control and
// says when Shift was held. With --print it only prints two lines on the console; with
// --slow-cancel Cancel takes 300 ms (input arrives meanwhile).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/display.h"
#include "forms/events.h"
#include "forms/form.h"
#include "forms/kit.h"
#include "forms/msgbox.h"
#include "platform/screen/screen_console.h"

namespace {

struct DemoState {
  std::string result = "none";
  bool printMode = false;
  bool slowCancel = false;  // Cancel takes 300 ms before it ends the program
};
DemoState g_demo;

extern const FormDef kDialog;
extern const FormDef kStatus;

void SetHelp(const std::string& text) {
  (void)SetCaption(Find(Form(kStatus), "lblHelpText"), text);
}

void Form_Load(EventArgs& e) {
  if (g_demo.printMode) {
    // The command-line style: no dialog, lines on the plain console, then the end.
    LeaveFormsDisplay();
    ConsolePrint("printed line one\rprinted line two");
    g_demo.result = "printed";
    (void)Unload(e.form);
    return;
  }
  Ctl list = Find(e.form, "cboActiveDriver");
  for (const char* item : {"ASPI", "Parallel Port", "LMQ", "RB-6", "RBX", "QM/3", "Windows NT"})
    (void)AddItem(list, item);
  Ctl ports = Find(e.form, "cboList1");
  for (const char* item : {"LPT1", "LPT2", "LPT3"}) (void)AddItem(ports, item);
  (void)SetProp(list, Prop::kListIndex, 4);
}

void Form_Unload(EventArgs&) {
  EndForms();
}

void cmdOk_Click(EventArgs& e) {
  Ctl list = Find(e.form, "cboActiveDriver");
  g_demo.result = "ok " + SelectedText(list) +
                  " check=" + std::to_string(GetProp(Find(e.form, "chkStopStart"), Prop::kValue));
  (void)Unload(e.form);
}

void cmdCancel_Click(EventArgs& e) {
  if (g_demo.slowCancel) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  g_demo.result = "cancel";
  (void)Unload(e.form);
}

void cboActiveDriver_Click(EventArgs& e) {
  SetHelp("Chosen: " + SelectedText(e.control));
}

// A long step that shows its progress: "Writing" and a dot every 300 ms, drawn at once.
void WriteWithProgress() {
  Ctl help = Find(Form(kStatus), "lblHelpText");
  std::string text = "Writing";
  for (int i = 0; i < 4; ++i) {
    (void)SetCaption(help, text);
    Refresh(help);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    text += ".";
  }
  SetHelp("Written");
}

void AnyKeyDown(EventArgs& e) {
  if (e.keyCode == 'W' && (e.shift & keys::kAltMask) != 0) {
    WriteWithProgress();
    e.keyCode = 0;
  }
  if (e.keyCode == 'M' && (e.shift & keys::kAltMask) != 0) {
    MsgBoxResult r =
        MsgBox("Write the settings?\rThe card must be ready.", msgbox::kYesNo, "Question");
    SetHelp("Answer: " + std::to_string(r.answer));
    e.keyCode = 0;
  }
}

void GotFocus(EventArgs& e) {
  bool shift = (e.shift & keys::kShiftMask) != 0;
  SetHelp("Focus: " + Name(e.control) + (shift ? " (Shift held)" : ""));
}

using K = ControlKind;
const ControlDef kDialogControls[] = {
    {K::kLabel, "Label3", nullptr, 1, 2, 1, 17, "Active &Interface:", 0, 0},
    {K::kDropDown, "cboActiveDriver", nullptr, 1, 19, 1, 25, nullptr, 1, 0},
    {K::kFrame, "Frame1", nullptr, 2, 1, 7, 44, "Configuration:", 11, 0},
    {K::kLabel, "Label1", "Frame1", 0, 1, 1, 14, "Use &Port:", 2, design::kAlignRight},
    {K::kDropDown, "cboList1", "Frame1", 0, 15, 1, 20, nullptr, 3, 0},
    {K::kCheckBox, "chkStopStart", "Frame1", 4, 1, 1, 33, "&Stacker Installed", 8, 0},
    {K::kButton, "cmdOk", nullptr, 10, 17, 3, 12, "Ok", 9, 0},
    {K::kButton, "cmdCancel", nullptr, 10, 33, 3, 12, "&Cancel", 10, design::kCancel},
};
const EventBinding kDialogEvents[] = {
    {"Form", EventKind::kLoad, Form_Load},
    {"Form", EventKind::kUnload, Form_Unload},
    {"cboActiveDriver", EventKind::kClick, cboActiveDriver_Click},
    {"cboActiveDriver", EventKind::kKeyDown, AnyKeyDown},
    {"cboActiveDriver", EventKind::kGotFocus, GotFocus},
    {"cboList1", EventKind::kKeyDown, AnyKeyDown},
    {"cboList1", EventKind::kGotFocus, GotFocus},
    {"chkStopStart", EventKind::kKeyDown, AnyKeyDown},
    {"chkStopStart", EventKind::kGotFocus, GotFocus},
    {"cmdOk", EventKind::kClick, cmdOk_Click},
    {"cmdOk", EventKind::kKeyDown, AnyKeyDown},
    {"cmdOk", EventKind::kGotFocus, GotFocus},
    {"cmdCancel", EventKind::kClick, cmdCancel_Click},
    {"cmdCancel", EventKind::kKeyDown, AnyKeyDown},
    {"cmdCancel", EventKind::kGotFocus, GotFocus},
};
const FormDef kDialog = {"frmDemo",       "Interface Options...", 5, 16, 15, 48, design::kBorder,
                         kDialogControls, kDialogEvents};

void Status_Load(EventArgs& e) {
  (void)SetProp(e.form, Prop::kForeColor, 15);
  (void)SetProp(e.form, Prop::kBackColor, 7);
  for (size_t i = 0; i < ControlCount(e.form); ++i) {
    (void)SetProp(ControlAt(e.form, i), Prop::kForeColor, 15);
    (void)SetProp(ControlAt(e.form, i), Prop::kBackColor, 7);
  }
  (void)SetProp(Find(e.form, "clkTicker"), Prop::kStyle, clockstyle::kHourMinuteSecondAmPm);
}

const ControlDef kStatusControls[] = {
    {K::kLabel, "Label1", nullptr, 0, 66, 2, 1, "Label1", 1, design::kBorder},
    {K::kClock, "clkTicker", nullptr, 0, 68, 1, 11, nullptr, 2, 0},
    {K::kLabel, "lblHelpText", nullptr, 0, 1, 1, 64, nullptr, 3, 0},
};
const EventBinding kStatusEvents[] = {{"Form", EventKind::kLoad, Status_Load}};
const FormDef kStatus = {"frmStatus", nullptr, 23, 0, 1, 80, 0, kStatusControls, kStatusEvents};

}  // namespace

int main(int argc, char** argv) {
  g_demo.printMode = argc > 1 && std::string(argv[1]) == "--print";
  g_demo.slowCancel = argc > 1 && std::string(argv[1]) == "--slow-cancel";
  std::unique_ptr<Screen> screen = OpenProgramScreen();
  AttachScreen(screen.get());
  KitWork work;
  if (!KitStartup(&work)) return 1;
  if (!g_demo.printMode && !work.fullScreen) {
    std::fputs("forms_demo: needs a terminal\n", stderr);
    return 2;
  }
  Ctl status = Form(kStatus);
  (void)SetProp(status, Prop::kTop, ScreenHeight() - 1);
  Ctl dialog = Form(kDialog);
  if (IsValid(dialog)) {
    (void)Show(status);
    (void)Show(dialog);
  }
  LoopEnd end = RunEventLoop();
  AttachScreen(nullptr);
  screen.reset();
  std::printf("result: %s (loop end %d)\n", g_demo.result.c_str(), static_cast<int>(end));
  return 0;
}
