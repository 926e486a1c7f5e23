// Escaping text for the terminal: library text shows printable ASCII only, host text keeps its
// UTF-8, and neither lets a control byte through.
#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Escaped, NoControlByteGetsThroughInEitherStyle) {
  struct Case {
    const char* name;
    std::string text;
    std::string ascii;  // kPrintableAscii
    std::string host;   // kHostText
  };
  const std::vector<Case> cases = {
      {"plain", "Driver 10", "Driver 10", "Driver 10"},
      {"escape sequence", "A\x1B]0;x\x07", "A\\x1B]0;x\\x07", "A\\x1B]0;x\\x07"},
      {"carriage return and NUL", std::string("a\rb\0c", 5), "a\\x0Db\\x00c", "a\\x0Db\\x00c"},
      {"DEL", "a\x7F", "a\\x7F", "a\\x7F"},
      {"backslash", "a\\b", "a\\\\b", "a\\b"},
      {"UTF-8 letter", "jos\xC3\xA9", "jos\\xC3\\xA9", "jos\xC3\xA9"},
      {"UTF-8 of four bytes", "\xF0\x9F\x99\x82", "\\xF0\\x9F\\x99\\x82", "\xF0\x9F\x99\x82"},
      {"C1 control as UTF-8",
       "\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J", "\\xC2\\x9B2J"},
      {"C1 control as a byte",
       "\x9B"
       "2J",
       "\\x9B2J", "\\x9B2J"},
      {"code page byte", "\xB3", "\\xB3", "\\xB3"},
      {"cut sequence", "\xC3", "\\xC3", "\\xC3"},
      {"overlong form", "\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Escaped(c.text), c.ascii);
    EXPECT_EQ(Escaped(c.text, EscapeStyle::kPrintableAscii), c.ascii);
    EXPECT_EQ(Escaped(c.text, EscapeStyle::kHostText), c.host);
    // Host text escaped twice is escaped once: a message may be escaped in parts and whole.
    EXPECT_EQ(Escaped(c.host, EscapeStyle::kHostText), c.host);
  }
}


TEST(FillPattern, ReplacesTheNamedFieldsOnly) {
  struct Case {
    const char* pattern;
    const char* filled;
  };
  const Case cases[] = {
      {"Can't find resource %n:%i.", "Can't find resource DCFG: 5."},
      {"%i%n%i", " 5DCFG 5"},
      {"100% sure, %x and %", "100% sure, %x and %"},  // no field: kept as it is
      {"%%n", "%DCFG"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FillPattern(c.pattern, {{'n', "DCFG"}, {'i', " 5"}}), c.filled) << c.pattern;
  }
  // A field's text is never read as a pattern.
  EXPECT_EQ(FillPattern("The file %n.", {{'n', "%n%i"}, {'i', "X"}}), "The file %n%i.");
}

}  // namespace
