// kvt_rlb show on damaged, short and hostile records: every field beyond a record's end is
// shown as outside, texts are escaped, and what cannot be loaded is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "rlb.h"
#include "support/driverimage.h"

namespace {

// A stand-in driver image whose descriptor names interface id and points at nameAt for its name.
Bytes Driver(uint16_t id, const Bytes& name, uint16_t nameAt = 80, uint16_t flags = 0,
             bool nul = true) {
  // nameAt can point past the end of the image, as 5000 does for DRVR 13, and a false nul leaves
  // the name running up to the end of the record.
  return StandInDriverBytes(id, std::string(name.begin(), name.end()), flags, nameAt, 2, nul);
}

// Builds the one library both tests read. The expected lines are matched to these records by type
// and id, so a change to a record's bytes or length has to be followed in the case table below.
Bytes Fixture() {
  Bytes realCode = Driver(8, Text("x"));
  realCode[64] = 0xCB;  // a far return where a descriptor would be
  Bytes wrongMagic = Driver(9, Text("x"));
  // Only the first magic word is spoiled; the second stays 0x90CB, and show prints both.
  SetLe16(wrongMagic, 0, 0x9090);
  Bytes farEntry = Driver(11, Text("x"));
  // 0xFFF0 is 65520, far beyond this small image, so no descriptor can be read there.
  SetLe16(farEntry, 6, 0xFFF0);
  // The first word is 0x0340, low byte first, and the word at 2 is 0. Byte 4 is only half of the
  // word at 4, so that word already counts as outside.
  Bytes shortRbx = {0x40, 0x03, 0, 0, 4};
  // The count is at 64 and the entries start at 66, so 98 bytes leave 32 for the single entry.
  // Show has to stop at what the record holds, not at the claimed count.
  Bytes aspi(98, 0);
  SetLe16(aspi, 64, 7);  // claims seven stacker entries, holds one
  std::copy_n("ACME", 4, aspi.begin() + 66);
  // 64 bytes give entries 0 and 1 and no more. The escape byte in the model must come out as text.
  Bytes lmq(64, 0);
  lmq[8] = 'K';
  lmq[9] = 0x1B;
  Bytes oldPort(28, 0x11);
  SetLe16(oldPort, 0, 0x3BC);
  // One whole entry of 32 bytes and 8 bytes left over, which must not be shown as type 1.
  Bytes table(40, 0);
  std::copy_n("PE Streamer", 11, table.begin());
  // 0x01, 0x7F and 0x80 appear as dots in the text column, while ~ and the space, the two ends of
  // printable ASCII, appear as themselves. 20 bytes make one full row of 16 and a short one of 4.
  Bytes odd = {'H', 'i', 0x01, 0x7F, 0x80, '~', ' '};
  odd.resize(20, 'A');
  // The 6 bytes of CARD hold slot 0 whole, interface 10 and size 0x1400 = 5120, and half of slot
  // 1, which is therefore outside. DRVR 4 has both magic words but ends before the header does.
  return BuildLibrary({
                          {"CARD", 1, Bytes{10, 0, 0x00, 0x14, 5, 0}},
                          {"DRVR", 4, Bytes{0xEC, 0xFD, 0xCB, 0x90}},
                          {"DRVR", 8, realCode},
                          {"DRVR", 9, wrongMagic},
                          {"DRVR", 11, farEntry},
                          {"DRVR", 12, Driver(12, Text("Evil\x1B[2J"), 80, 0, false)},
                          {"DRVR", 13, Driver(13, Text("x"), 5000)},
                          {"DRVR", 14, Driver(14, Text("Stays"), 80, 1)},
                          {"DCFG", 10, shortRbx},
                          {"DCFG", 15, aspi},
                          {"DCFG", 16, Bytes{1, 2}},
                          {"DCFG", 20, lmq},
                          {"CCIO", 5, oldPort},
                          {"CCIO", 7, Bytes{1, 2, 3}},
                          {"DTBL", 1, table},
                          {"ABC", 0, odd},
                          {"ZERO", 0, Bytes{}},
                          {"BIG", 1, Bytes(30001, 0x42)},
                      })
      .bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RlbShow, ShortDamagedAndHostileRecords) {
  TempDir dir;
  WriteFileBytes("lib.rlb", Fixture());
  const std::string outside = "(outside the record)";
  // In a short dump row each missing byte is padded with three spaces to keep the text column in
  // place: 2 bytes leave 14 x 3 = 42 spaces, and 4 bytes leave 12 x 3 = 36.
  struct Case {
    const char* type;
    const char* id;
    std::vector<std::string> present;  // whole lines
    std::vector<std::string> absent;   // text found in no line
  } cases[] = {
      {"CARD",
       "1",
       {"CARD 1, 6 bytes: the interface selection", "  note: 6 bytes; the programs read 28",
        "  slot 0: interface 10 (RBX card), DRVR size 5120; the selected interface",
        "  slot 1: " + outside, "  slot 6: " + outside},
       {}},
      {"DRVR", "4", {"  header: " + outside + "; the image is refused"}, {"magic"}},
      {"DRVR",
       "8",
       {"  magic words: 0xFDEC 0x90CB",
        "  no stand-in descriptor at the entry point: the driver reports interface 0 and cannot "
        "be used here"},
       {"serves"}},
      {"DRVR", "9", {"  magic words: 0x9090 0x90CB (wrong: the image is refused)"}, {}},
      {"DRVR", "11", {"  entry point: 65520"}, {"serves"}},
      {"DRVR",
       "12",
       {"  stand-in descriptor at 64: serves interface 12",
        "  stand-in name at 80: \"Evil\\x1B[2J\" (no NUL before the end)"},
       {"\x1B"}},
      {"DRVR", "13", {"  stand-in name at 5000: " + outside}, {}},
      {"DRVR", "14", {"  stand-in flags: 0x0001 (refuses a reselection)"}, {}},
      {"DCFG",
       "10",
       {"DCFG 10, 5 bytes: RBX configuration", "  note: 5 bytes; the editor reads 50",
        "  I/O address: 0x0340", "  words at 2, 4, 6: 0 " + outside + " " + outside,
        "  drive type: " + outside},
       {}},
      {"DCFG",
       "15",
       {"  stacker entries: 7 (the record holds 1)",
        "  stacker entry 0: vendor \"ACME\", product \"\", reports a stacker 0, forced 0"},
       {"stacker entry 1"}},
      {"DCFG",
       "16",
       {"DCFG 16, 2 bytes: no known record; its bytes:",
        "0000  01 02" + std::string(42, ' ') + "  .."},
       {}},
      {"DCFG",
       "20",
       {"  note: 64 bytes; the updater creates 256", "  entry 0: model \"K\\x1B\", stacker 0",
        "  entry 1: model \"\", stacker 0"},
       {"entry 2", "\x1B"}},
      {"CCIO",
       "5",
       {"  form: 28 bytes, the older one (bytes 0 to 6 count)", "  printer port base: 0x03BC",
        "  bytes 2 to 7: 11 11 11 11 11 11"},
       {}},
      {"CCIO", "7", {"CCIO 7, 3 bytes: no known record; its bytes:"}, {"form"}},
      {"DTBL",
       "1",
       {"  note: 40 bytes are no whole number of 32-byte entries",
        "  type 0: name \"PE Streamer\", number 0, word 24: 0, text 26: \"\""},
       {"type 1"}},
      {"ABC",
       "0",
       {"ABC 0, 20 bytes: no known record; its bytes:",
        "0000  48 69 01 7F 80 7E 20 41 41 41 41 41 41 41 41 41  Hi...~ AAAAAAAAA",
        "0010  41 41 41 41" + std::string(36, ' ') + "  AAAA"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.id);
    CommandResult r = Rlb({"show", "lib.rlb", c.type, c.id});
    // Damage inside a record is reported in the output, not as a failure, so the status stays 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Lines(r.out);
    // A wanted line must match whole, indentation included, so extra text on it fails the case
    // too.
    for (const std::string& want : c.present) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end())
          << "missing: " << want << "\nin:\n"
          << r.out;
    }
    // The raw output is searched, so even part of a line counts; this is how an unescaped 0x1B
    // byte would be caught.
    for (const std::string& never : c.absent) {
      EXPECT_EQ(r.out.find(never), std::string::npos) << never << "\nin:\n" << r.out;
    }
  }
  CommandResult empty = Rlb({"show", "lib.rlb", "ZERO", "0"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "ZERO 0, 0 bytes: no known record; its bytes:\n");
}

TEST(RlbShow, WhatCannotBeLoadedIsRefused) {
  TempDir dir;
  WriteFileBytes("lib.rlb", Fixture());
  // BIG holds 30001 bytes, one more than can be loaded. The other two cases ask for an id the
  // library lacks and for a file that does not exist.
  struct Case {
    std::vector<std::string> args;
    std::string start;  // of the report
    std::string hint;   // found in it
  } cases[] = {
      {{"show", "lib.rlb", "BIG", "1"},
       "kvt_rlb: lib.rlb: BIG 1: READ_ERROR (-15): ",
       "(the resource holds 30001 bytes; the library loads at most 30000)\n"},
      {{"show", "lib.rlb", "DCFG", "42"}, "kvt_rlb: lib.rlb: DCFG 42: RES_NOT_FOUND (-6)", ""},
      {{"show", "none.rlb", "DCFG", "3"}, "kvt_rlb: none.rlb: ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    CommandResult r = Rlb(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Searching backwards from position 0 can match only there, which makes this a test of how the
    // report begins.
    EXPECT_EQ(r.err.rfind(c.start, 0), 0u) << r.err;
    // An empty hint is found in any text, so cases without one pass here.
    EXPECT_NE(r.err.find(c.hint), std::string::npos) << r.err;
  }
}

}  // namespace
