// Message dialogs and error reporting (module CMN_MSGS).
//
// Every message box of the editor goes through ShowMsgBox, which shows the toolkit's modal box
// in the message colours and puts the window colours back afterwards. Around it: the texts
// that name where a failure was detected (ErrorLocation), the message for each resource
// library code (ShowResError), the report of a failed settings read with a chance to retry,
// and the build-version box.
//
// When a box cannot be shown (no screen, or the toolkit fails), no second box is tried: the
// report goes to the console as plain lines and the program ends (see SetProgramEndHandler).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form.h"

inline constexpr int16_t kBuildNumber = 156;

// The text that names where a failure was detected: "CARDOPTS.F>Form_Load:1". ownsForm picks
// "F" or "B"; place 0 leaves out the ":n" of a procedure that reports from one place only.
std::string ErrorLocation(std::string_view module, bool ownsForm, std::string_view procedure,
                          int place = 0);

// Shows the message box (lines separated by carriage returns) in the message colours and
// answers the button chosen (4 Retry, 6 Yes). After it returns, the active-border and title-bar
// slots hold the values the colour settings give them. If the box cannot be shown, the
// failure is reported on the console, the program ends and the answer is 0.
int16_t ShowMsgBox(std::string_view message, int32_t buttons, std::string_view title);

// The message of a resource library code; n is a path or a type text, i an id or a handle.
std::string ResErrorMessage(int16_t code, std::string_view n, int16_t i);
// Shows ResErrorMessage with OK and the title "Error: " + location. The box has one button, so
// there is no answer to give.
void ShowResError(int16_t code, std::string_view n, int16_t i, std::string_view location);

// The message of a failed save of the library at path. The system's text where it says what
// happened; in words of our own where it has none that fits (a library changed by another
// program, a file the user may not write, a file that cannot be created or renamed). A host
// error number other than 0 adds the host's reason after the file's name.
std::string SaveErrorMessage(int16_t code, std::string_view path, int hostError);
// Shows SaveErrorMessage like ShowResError does, followed by the lines of more, each on a line
// of its own; answers the button.
int16_t ShowSaveError(int16_t code, std::string_view path, int hostError, std::string_view location,
                      const std::vector<std::string>& more = {});

// The report of a failure while the settings file is read: Retry and Cancel under the title
// "Error: COLORS.B>ReadINIFile". True when the user chose Retry.
bool ReportReadFailure(bool driveNotReady, std::string_view failureText);

// The box with the build number, titled "  title  ".
void ShowBuildVersion(std::string_view title);

// I in decimal with a blank in front when it is not negative, as numbers are printed.
std::string SignedNumberText(int i);

// Prints text on the console, each carriage-return-separated part on its own line, wrapped to
// wrapWidth (WrapText) when that is above 0. Control bytes and bytes that are not UTF-8 are
// printed escaped (\xHH), never raw, so no text can send the terminal a control sequence.
void ConsoleOut(std::string_view text, int wrapWidth = 0);
// Prints text on standard error as ConsoleOut prints it on the console, each non-empty line
// after "kvt_cfg: ": how a script's run reports.
void ConsoleReport(std::string_view text);
// The width console messages are wrapped to: the terminal's width less 10 when they go to a
// terminal, 70 otherwise.
int ConsoleWrapWidth();

// What ends the program when a message box could not be shown (status 1). Without a handler
// the forms display is ended (EndForms) and the callers go on; tests look at MsgBoxFailed.
using ProgramEndHandler = void (*)(int status);
void SetProgramEndHandler(ProgramEndHandler handler);

struct MsgsState {
  ProgramEndHandler endHandler = nullptr;
  bool failed = false;  // a box could not be shown
  int errorsShown = 0;  // boxes titled "Error: ..." shown or reported so far
  // A script's run: a box's report goes to standard error, each line after "kvt_cfg: ", apart
  // from the results on standard output.
  bool reportsOnStandardError = false;
};
MsgsState& Msgs();
void ResetMsgs();
bool MsgBoxFailed();
