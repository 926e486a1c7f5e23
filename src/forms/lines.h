// The line mode of the forms toolkit: a loaded form presented as plain numbered lines instead of
// on a full screen, for terminals that cannot position the cursor and for readers that read
// line by line.
//
// The form is the very form a full-screen run shows (loaded and shown on a screen that nobody
// sees, such as the headless one); only its presentation differs. Each round prints the
// form's caption and its visible controls from the top of its table down: a frame's caption as
// a heading, a label that stands to the left of a list on its row as that list's name, any
// other label as text, and every list, check box and button as a numbered choice showing its
// value. A disabled control is shown with its value, unnumbered, and why it is fixed. Choosing
// a number does what the mouse does there: the control gets the focus (its GotFocus runs),
// then a list shows its items numbered with the current one marked and a pick raises its
// Click as a pick in the open list does, a check box asks yes or no and toggles (Space) when
// the answer differs, and a button is pressed (Enter). Message boxes opened meanwhile print
// their title and text and offer their buttons as the choices of a prompt. A label whose
// caption grows at its end while a handler runs (a progress line of dots) has the growth
// printed on one line.
//
// Output is plain lines: no escape sequences, code page 437 text as UTF-8, host text escaped
// as the console escapes it, words wrapped to the width. A line that is not a choice is
// answered with what the choices are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/form.h"
#include "platform/console.h"

struct LineModeText {
  // Printed once before the first round (a program's title); may be empty.
  std::string heading;
  // The words of a control's line instead of its caption or its label; empty: its own.
  std::string (*words)(Ctl control) = nullptr;
  // Why a disabled control cannot be changed ("reported by the drive"); empty: not said.
  std::string (*whyFixed)(Ctl control) = nullptr;
};

// Where the lines come from and go to: standard input and output unless a test gives its own.
struct LineModeIo {
  ConsoleRead (*read)(std::string* line) = ConsoleReadLine;
  bool (*write)(std::string_view text) = ConsoleWrite;  // text as it is, line feeds included
  int width = 0;                                        // columns to wrap to; 0 or less: 80
};

enum class LineModeEnd : uint8_t {
  kDone,         // the form was unloaded or the program's forms ended
  kInputEnd,     // the input ended
  kInterrupted,  // Ctrl+C
};

// Presents the form round after round until it is gone or the input ends. A message box open
// when the input ends answers its cautious button and ends the program's forms (EndForms), so
// that nothing its caller would do after the answer (a save) is done.
LineModeEnd RunLineMode(Ctl form, const LineModeText& text, const LineModeIo& io = {});

// Words wrapped to width columns (UTF-8 characters counted as one column each), each line but
// the first indented by indent blanks; every line ends with a line feed.
std::string WrappedLines(std::string_view words, int width, int indent);
