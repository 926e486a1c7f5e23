// kvt_rlb list, show and diff with --json: each prints one document that a JSON parser reads,
// with the fields kvt_rlb(1) describes; texts from the library that are not printable ASCII
// (bytes above 0x7F, control bytes, the backslash) come escaped, their bytes in hexadecimal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "rlb.h"
#include "support/driverimage.h"

namespace {

using Json = nlohmann::json;

// Runs kvt_rlb list, show and diff with --json on libraries built in a temporary directory, and
// compares the parsed document with expected values field by field. Output passes through Parse
// first, so a test checks values and not spacing or the way a string was quoted. The name kOddName
// is shared by the tests as a resource name and as text inside a driver; its escaped and
// hexadecimal forms below are what the tool must print for it, and the three have to be changed
// together.
constexpr uint16_t kPreload = 0x0008;

// The document on standard output; a parse failure (invalid JSON or UTF-8) fails the test.
Json Parse(const CommandResult& r) {
  // With exceptions off, bad input gives a discarded value instead of a throw. Text after the end
  // of the document counts as bad input, so this also shows that exactly one document was printed.
  Json document = Json::parse(r.out, nullptr, /*allow_exceptions=*/false);
  EXPECT_FALSE(document.is_discarded()) << r.out;
  return document;
}

// Only the first slot is filled; the other bytes stay zero. Card(10, 900) begins 0a 00 84 03, as
// 900 is 0x0384 and the low byte comes first.
Bytes Card(uint16_t id, uint16_t size) {
  Bytes c(28, 0);
  SetLe16(c, 0, id);
  SetLe16(c, 2, size);
  return c;
}

// Bytes 0x80 and 0xFF, ESC, a control byte and a backslash in one name.
const std::string kOddName = std::string("Dr\x80ve\xFF") + "\x1B[2J\x01" + "a\\b";
// What is expected after the JSON parser has undone its own quoting: a backslash in the name is
// doubled, so it cannot be mistaken for the start of an \x escape. Escapes use capital digits, the
// hexadecimal fields small ones.
const std::string kOddNameEscaped = "Dr\\x80ve\\xFF\\x1B[2J\\x01a\\\\b";
// All 14 bytes of the name, two digits each, with nothing escaped: this form gives the name back
// exactly.
const std::string kOddNameHex =
    "4472807665ff1b5b324a0161"
    "5c62";

// The four resources cover the edges of the fields: no name, a negative id, the preload mark, no
// data, and types shorter than four bytes. In type_hex the short ones are filled with spaces, so
// AB gives 41422020, while the type text leaves the filling out.
TEST(RlbJson, ListGivesEveryResourceWithItsFields) {
  TempDir dir;
  WriteFileBytes("lib.rlb", BuildLibrary({
                                {"CARD", 1, Card(10, 900)},
                                {"AB", -3, Bytes(5, 1), "", kPreload},
                                {"DCFG", 10, Bytes(50, 0), kOddName},
                                {"\x81x\x1B", 7, Bytes{}, "plain"},
                            }));
  CommandResult r = Rlb({"list", "--json", "lib.rlb"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Json doc = Parse(r);
  EXPECT_EQ(doc["file"], "lib.rlb");
  struct Case {
    const char* type;
    const char* typeHex;
    int id;
    int size;
    bool preload;
    // Held as Json so that a case can expect null: a resource without a name has null in both name
    // fields, not an empty string.
    Json name;
    Json nameHex;
  } cases[] = {
      {"CARD", "43415244", 1, 28, false, nullptr, nullptr},
      {"AB", "41422020", -3, 5, true, nullptr, nullptr},
      {"DCFG", "44434647", 10, 50, false, kOddNameEscaped, kOddNameHex},
      {"\\x81x\\x1B", "81781b20", 7, 0, false, "plain", "706c61696e"},
  };
  const Json& resources = doc["resources"];
  ASSERT_TRUE(resources.is_array());
  // An ASSERT, because the loop below indexes resources by the position of the case.
  ASSERT_EQ(resources.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Json& res = resources[i];
    SCOPED_TRACE(c.typeHex);
    EXPECT_EQ(res["type"], c.type);
    EXPECT_EQ(res["type_hex"], c.typeHex);
    EXPECT_EQ(res["id"], c.id);
    EXPECT_EQ(res["size"], c.size);
    EXPECT_EQ(res["preload"], c.preload);
    EXPECT_EQ(res["name"], c.name);
    EXPECT_EQ(res["name_hex"], c.nameHex);
  }
  // The documented order of the fields.
  const auto ordered = nlohmann::ordered_json::parse(r.out, nullptr, false);
  // The keys are read from the ordered document because plain nlohmann::json keeps them sorted by
  // name and would lose the order in which they were printed.
  std::vector<std::string> keys;
  for (auto it = ordered["resources"][0].begin(); it != ordered["resources"][0].end(); ++it) {
    keys.push_back(it.key());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"type", "type_hex", "id", "size", "preload", "name",
                                            "name_hex"}));
}

TEST(RlbJson, ListRefusesTsvWithJson) {
  TempDir dir;
  WriteFileBytes("lib.rlb", BuildLibrary({{"CARD", 1, Card(10, 900)}}));
  CommandResult r = Rlb({"list", "--tsv", "--json", "lib.rlb"});
  // Status 2 is for wrong usage. The library is a good one, so only the pair of options can be the
  // cause.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("cannot be given together"), std::string::npos) << r.err;
}

TEST(RlbJson, ShowGivesTheRecordItsFieldsAndItsBytes) {
  TempDir dir;
  // Seven bytes under a type that show has no record for: they appear in data alone, as
  // 4869017f80ff5c.
  const Bytes odd = {'H', 'i', 0x01, 0x7F, 0x80, 0xFF, '\\'};
  WriteFileBytes(
      "lib.rlb",
      BuildLibrary({
          {"CARD", 1, Card(10, 900)},
          {"DCFG", 50, Bytes{0, 0, 0, 0, 0, 0, 4, 0, 'V', 0x9B, 0x1B, 'x', 0, 0, 0, 0, 0}},
          {"ABC", 0, odd},
      }));
  struct Case {
    const char* type;
    const char* id;
    const char* typeText;
    // Null when the type is not a known record; fields is then an empty array and not left out.
    Json record;
    // The count of all fields, which can be more than the case lists: a CARD of 28 bytes has 7
    // slots of 4 bytes, and only the first two are compared.
    size_t fieldCount;
    std::vector<std::pair<std::string, std::string>> fields;  // the first ones, in order
    std::string data;
  } cases[] = {
      {"CARD",
       "1",
       "CARD",
       "the interface selection",
       7,
       {{"slot 0", "interface 10 (RBX card), DRVR size 900; the selected interface"},
        {"slot 1", "empty"}},
       "0a008403" + std::string(48, '0')},
      {"DCFG",
       "50",
       "DCFG",
       "Windows NT configuration",
       4,
       {{"note", "17 bytes; the editor writes 52"},
        {"drive address", "0 0 4 0"},
        {"vendor", "\"V\\x9B\\x1Bx\""},
        {"product", "(outside the record)"}},
       "0000000000000400569b1b780000000000"},
      {"ABC", "0", "ABC", nullptr, 0, {}, "4869017f80ff5c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CommandResult r = Rlb({"show", "lib.rlb", c.type, c.id, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = Parse(r);
    EXPECT_EQ(doc["file"], "lib.rlb");
    EXPECT_EQ(doc["type"], c.typeText);
    EXPECT_EQ(doc["id"], std::stoi(c.id));
    // The expected size follows from the expected data, two digits to a byte: the CARD's 8 + 48
    // digits make 28 bytes.
    EXPECT_EQ(doc["size"], c.data.size() / 2);
    EXPECT_EQ(doc["record"], c.record);
    EXPECT_EQ(doc["data"], c.data);
    ASSERT_TRUE(doc["fields"].is_array());
    ASSERT_EQ(doc["fields"].size(), c.fieldCount);
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(doc["fields"][i]["label"], c.fields[i].first);
      EXPECT_EQ(doc["fields"][i]["value"], c.fields[i].second);
    }
  }
}

TEST(RlbJson, ShowOfAHostileDriverNameStaysValid) {
  TempDir dir;
  // The stand-in's own name text holds bytes above 0x7F and control bytes too.
  WriteFileBytes("lib.rlb",
                 BuildLibrary({{"DRVR", 3, StandInDriverBytes(3, kOddName), "RB-6 Driver"}}));
  CommandResult r = Rlb({"show", "lib.rlb", "DRVR", "3", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json doc = Parse(r);
  EXPECT_EQ(doc["record"], "driver image");
  // The loop skips fields with other labels, so without this flag the test would pass when the
  // name's field is missing altogether.
  bool found = false;
  for (const Json& field : doc["fields"]) {
    if (field["label"] != "stand-in name at 80") continue;
    found = true;
    EXPECT_EQ(field["value"], "\"" + kOddNameEscaped + "\"");
  }
  EXPECT_TRUE(found) << r.out;
  const std::string data = doc["data"];
  // Offset 80 in the driver is digit 160 in the text. The raw bytes must be there unchanged,
  // although the field above shows them escaped.
  EXPECT_EQ(data.substr(160, 2 * kOddName.size()), kOddNameHex);
}

// Against NewLibrary this gives each kind of change: VERS 1 is equal and must not be reported,
// CARD 1 and XTBL 1 differ in data, XTBL 2 in name and mark, and STAK 1 is only here.
std::vector<FixtureRes> OldLibrary() {
  return {
      {"VERS", 1, Text("3.1")},
      {"CARD", 1, Card(10, 900)},
      {"XTBL", 1, Bytes(20, 0x11)},
      {"XTBL", 2, Bytes(8, 0x22), "Second"},
      {"STAK", 1, Bytes(3, 0x5C), kOddName, kPreload},
  };
}

std::vector<FixtureRes> NewLibrary() {
  Bytes table(20, 0x11);
  // Byte 17 is the second byte of the second row of 16, so the first row stays equal and must not
  // be printed.
  table[17] = 0x99;
  return {
      {"VERS", 1, Text("3.1")},
      {"CARD", 1, Card(5, 1200)},
      {"XTBL", 1, table},
      {"XTBL", 2, Bytes(8, 0x22), kOddName, kPreload},
      {"XTBL", 9, Bytes(3, 0x99), "New"},
  };
}

TEST(RlbJson, DiffGivesEveryChangeWithBothSides) {
  TempDir dir;
  WriteFileBytes("old.rlb", BuildLibrary(OldLibrary()));
  WriteFileBytes("new.rlb", BuildLibrary(NewLibrary()));
  CommandResult r = Rlb({"diff", "--json", "--bytes", "old.rlb", "new.rlb"});
  // As without --json, status 1 says that the libraries differ; it is no failure.
  ASSERT_EQ(r.status, 1) << r.err;
  const Json doc = Parse(r);
  EXPECT_EQ(doc["old_file"], "old.rlb");
  EXPECT_EQ(doc["new_file"], "new.rlb");
  EXPECT_EQ(doc["differ"], true);
  // Serves as both sides of CARD 1: a side holds size, mark and name, none of which changed. The
  // difference in data shows in the change's fields.
  const Json side28 = {{"size", 28}, {"preload", false}, {"name", nullptr}, {"name_hex", nullptr}};
  const Json stak = {
      {"size", 3}, {"preload", true}, {"name", kOddNameEscaped}, {"name_hex", kOddNameHex}};
  const Json second = {
      {"size", 8}, {"preload", false}, {"name", "Second"}, {"name_hex", "5365636f6e64"}};
  const Json secondNew = {
      {"size", 8}, {"preload", true}, {"name", kOddNameEscaped}, {"name_hex", kOddNameHex}};
  struct Case {
    const char* change;
    const char* what;
    const char* type;
    int id;
    // Names what differs, in a fixed order. Added and removed resources have nothing to compare,
    // so theirs is empty; it is written Json::array() because empty braces would make null.
    Json changed;
    // Null for an added resource, as the other side is for a removed one.
    Json before;
    Json after;
  } cases[] = {
      {"changed", "CARD 1", "CARD", 1, {"data"}, side28, side28},
      {"changed",
       "XTBL 1",
       "XTBL",
       1,
       {"data"},
       {{"size", 20}, {"preload", false}, {"name", nullptr}, {"name_hex", nullptr}},
       {{"size", 20}, {"preload", false}, {"name", nullptr}, {"name_hex", nullptr}}},
      {"changed", "XTBL 2", "XTBL", 2, {"name", "preload"}, second, secondNew},
      {"added",
       "XTBL 9",
       "XTBL",
       9,
       Json::array(),
       nullptr,
       {{"size", 3}, {"preload", false}, {"name", "New"}, {"name_hex", "4e6577"}}},
      {"removed", "STAK 1", "STAK", 1, Json::array(), stak, nullptr},
  };
  const Json& changes = doc["changes"];
  ASSERT_TRUE(changes.is_array());
  // The cases stand in the order of the new library, with STAK 1 last because only the old library
  // has it.
  ASSERT_EQ(changes.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Json& ch = changes[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ch["change"], c.change);
    EXPECT_EQ(ch["what"], c.what);
    EXPECT_EQ(ch["type"], c.type);
    EXPECT_EQ(ch["id"], c.id);
    // The place among resources with the same type and id, counted from 1. No id is repeated here,
    // so each is the first.
    EXPECT_EQ(ch["place"], 1);
    EXPECT_EQ(ch["changed"], c.changed);
    EXPECT_EQ(ch["old"], c.before);
    EXPECT_EQ(ch["new"], c.after);
  }
  // CARD 1 is decoded: its changed slot, old and new.
  const Json cardFields = {
      {{"old", "slot 0: interface 10 (RBX card), DRVR size 900; the selected interface"},
       {"new", "slot 0: interface 5 (Parallel port), DRVR size 1200; the selected interface"}}};
  EXPECT_EQ(changes[0]["fields"], cardFields);
  // XTBL 1 is not: only its second row of bytes differs.
  EXPECT_EQ(changes[1]["fields"], Json::array());
  ASSERT_EQ(changes[1]["rows"].size(), 1u);
  // A row begins with its offset in hexadecimal: 0010 is byte 16, where the second row starts.
  EXPECT_EQ(changes[1]["rows"][0]["old"].get<std::string>().substr(0, 4), "0010");
  EXPECT_NE(changes[1]["rows"][0]["new"].get<std::string>().find(" 99"), std::string::npos);
}

TEST(RlbJson, DiffExitStatusesStay) {
  TempDir dir;
  WriteFileBytes("old.rlb", BuildLibrary(OldLibrary()));
  // The same content under another name: the file names alone must not count as a difference.
  WriteFileBytes("same.rlb", BuildLibrary(OldLibrary()));
  CommandResult same = Rlb({"diff", "--json", "old.rlb", "same.rlb"});
  EXPECT_EQ(same.status, 0) << same.err;
  const Json doc = Parse(same);
  EXPECT_EQ(doc["differ"], false);
  // Equal libraries still give a whole document with an empty list, where the plain diff prints
  // nothing.
  EXPECT_EQ(doc["changes"], Json::array());
  EXPECT_FALSE(doc.contains("rows"));

  CommandResult missing = Rlb({"diff", "--json", "old.rlb", "missing.rlb"});
  EXPECT_EQ(missing.status, 2);
  // When a library cannot be opened, no part of a document may have been printed; a reader gets
  // either a whole one or nothing.
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("missing.rlb"), std::string::npos) << missing.err;
}

}  // namespace
