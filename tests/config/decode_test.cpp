// The records decoded for people: the lines appended to a text are those of the record's fields,
// one after another, each ended by a line feed, and nothing is appended for any other resource.
#include "config/decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void SetWord(Bytes& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

void SetText(Bytes& b, size_t at, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) b.at(at + i) = static_cast<uint8_t>(text[i]);
}

// A driver image with both magic words and a stand-in descriptor at its entry point whose
// name is given, and which ends without a NUL after it.
Bytes Driver() {
  Bytes d(120, 0);
  SetWord(d, 0, 0xFDEC);
  SetWord(d, 2, 0x90CB);
  SetWord(d, 6, 80);  // the entry point
  SetText(d, 80, "KVTSTAND");
  SetWord(d, 88, 10);   // serves the RBX card
  SetWord(d, 90, 100);  // its name
  SetWord(d, 92, 1);
  SetText(d, 100, "Stand-in \x1b[2J driver");
  return d;
}

Bytes Filled(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + 7 * i);
  return b;
}

TEST(Decode, TheTextHoldsTheFieldsLineByLineAfterWhatItHeld) {
  struct Case {
    const char* type;
    int16_t id;
    Bytes data;
    const char* firstLine;
  } cases[] = {
      {"CARD", 1, Filled(28, 3), "slot 0: "},
      {"CARD", 1, Filled(5, 3), "note: 5 bytes; the programs read 28"},
      {"DRVR", 4, Driver(), "magic words: 0xFDEC 0x90CB"},
      {"DRVR", 4, Filled(7, 1), "header: (outside the record); the image is refused"},
      {"DCFG", 3, Filled(50, 9), "I/O address: "},
      {"DCFG", 10, Filled(6, 9), "note: 6 bytes; the editor reads 50"},
      {"DCFG", 15, Filled(140, 2), "primary drive: vendor "},
      {"DCFG", 20, Filled(256, 5), "entry 0: model "},
      {"DCFG", 50, Filled(52, 4), "drive address: "},
      {"CCIO", 2, Filled(8, 6), "form: 8 bytes"},
      {"CCIO", 2, Filled(28, 6), "form: 28 bytes, the older one (bytes 0 to 6 count)"},
      {"DTBL", 1, Filled(70, 8), "note: 70 bytes are no whole number of 32-byte entries"},
      {"DTBL", 1, Filled(64, 8), "type 0: name "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.id));
    const RecordFields fields = DecodeRecord(c.type, c.id, c.data.data(), c.data.size());
    ASSERT_FALSE(fields.lines.empty());
    EXPECT_EQ(fields.lines[0].rfind(c.firstLine, 0), 0u) << fields.lines[0];
    std::string expected = "before\n";
    for (const std::string& line : fields.lines) {
      EXPECT_FALSE(line.empty());
      // Every byte outside printable ASCII comes out as \xHH.
      for (char ch : line) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << line;
      expected += line + "\n";
    }
    std::string text = "before\n";
    const char* what = DecodeRecordText(c.type, c.id, c.data.data(), c.data.size(), &text);
    EXPECT_NE(what, nullptr);
    EXPECT_EQ(what, fields.what);
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(KnownRecord(c.type, c.id, c.data.size()));
  }
}

TEST(Decode, NothingIsAppendedForAResourceThatIsNoKnownRecord) {
  struct Case {
    const char* type;
    int16_t id;
    size_t size;
  } cases[] = {{"XTBL", 1, 40}, {"DCFG", 99, 50}, {"CARD", 2, 28},
               {"CCIO", 1, 9},  {"DTBL", 2, 32},  {"DTB", 1, 32}};  // "DTB " is no DTBL
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.id));
    const Bytes data = Filled(c.size, 1);
    std::string text = "kept";
    EXPECT_EQ(DecodeRecordText(c.type, c.id, data.data(), data.size(), &text), nullptr);
    EXPECT_EQ(text, "kept");
    const RecordFields fields = DecodeRecord(c.type, c.id, data.data(), data.size());
    EXPECT_EQ(fields.what, nullptr);
    EXPECT_TRUE(fields.lines.empty());
    EXPECT_FALSE(KnownRecord(c.type, c.id, c.size));
  }
}

}  // namespace
