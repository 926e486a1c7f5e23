// Text made safe to print: bytes that a terminal would take as control sequences are written
// as \xHH, so that a damaged or hostile file cannot clear, retitle or reprogram the terminal.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

enum class EscapeStyle {
  // Text from a library file, in its old code page: every byte outside printable ASCII is
  // written as \xHH, and the backslash as \\, so the text reads back unambiguously.
  kPrintableAscii,
  // Host text (paths, the environment) on the console: valid UTF-8 is kept as it is; control
  // characters (C0, DEL and the C1 range) and bytes that are not UTF-8 are written as \xHH.
  // The backslash is kept, so escaping such text again changes nothing.
  kHostText,
};

[[nodiscard]] std::string Escaped(std::string_view text,
                                  EscapeStyle style = EscapeStyle::kPrintableAscii);

// One field of a message pattern: "%" and the letter stand for the text.
struct TextField {
  char letter;
  std::string_view text;
};
// The pattern with each "%" and a letter that a field names replaced by that field's text; a
// "%" before anything else is kept as it is. The fields' texts are copied, never read as
// patterns, so a name with a "%" in it is printed as it is.
[[nodiscard]] std::string FillPattern(std::string_view pattern,
                                      std::initializer_list<TextField> fields);
