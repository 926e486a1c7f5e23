#include "config/kvttape.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/drivers/drivers.h"
#include "platform/machine/machine.h"
#include "reslib/restrctd.h"
#include "support/driverimage.h"
#include "support/libwriter.h"
#include "support/reset.h"
#include "support/tempdir.h"

namespace {

// A stand-in driver image written byte by byte: header, descriptor at 64, name at 80.
Bytes Driver(uint16_t id, const std::string& name, uint16_t flags = 0, uint16_t version = 2,
             bool descriptor = true) {
  // The name is placed at offset 80, behind the 16 descriptor bytes at 64, so wiping the
  // descriptor below leaves the name intact.
  Bytes b = StandInDriverBytes(id, name, flags, 80, version);
  // Bytes 52 to 59 are where the loader puts a CCIO record. Finding 0xC5 there after a load
  // therefore means that no record was copied in.
  for (int i = 52; i < 60; ++i) b[i] = 0xC5;  // what the driver file holds at the CCIO copy
  if (!descriptor) std::fill(b.begin() + 64, b.begin() + 80, 0xCB);  // real code: far returns
  return b;
}

// Builds a 28-byte CARD record whose first two slots hold an id and a size of 100. From byte 8 on,
// the bytes equal their own offset, so a shifted or shortened copy in the driver image can be told
// from a right one.
Bytes Card(uint16_t slot0, uint16_t slot1 = 0) {
  Bytes c(28, 0);
  SetLe16(c, 0, slot0);
  SetLe16(c, 2, 100);
  SetLe16(c, 4, slot1);
  SetLe16(c, 6, 100);
  for (size_t i = 8; i < 28; ++i) c[i] = static_cast<uint8_t>(i);
  return c;
}

// Reads a zero-terminated text from the program's data segment. The limit of 64 ends the read when
// no terminator is found.
std::string DataText(uint16_t offset) {
  std::string s;
  for (uint16_t i = 0; i < 64; ++i) {
    char c = static_cast<char>(MachinePeek(kProgramDataSegment, static_cast<uint16_t>(offset + i)));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// Follows a far pointer with the segment in the upper 16 bits and the offset in the lower:
// 0x10000100 is segment 0x1000, offset 0x100. The cast to unsigned comes before the shift so that
// a high segment value is not shifted as a negative number.
std::string NameAt(int32_t far) {
  std::string s;
  for (uint16_t i = 0; i < 64; ++i) {
    char c = static_cast<char>(MachinePeek(static_cast<uint16_t>(static_cast<uint32_t>(far) >> 16),
                                           static_cast<uint16_t>((far & 0xFFFF) + i)));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// Two ASPI drives and two Windows NT drives, one of each pair with a special mark: the second ASPI
// drive is a stacker and the first NT drive is in use. Tests read the second number of an ASPI
// line (3, 4) and the third of an NT line (5) back from the drive records.
constexpr char kMachine[] =
    "[machine]\nclock = fast\n"
    "[aspi]\n"
    "drive = ACME | DAT-2000 | 0 3 0 1\n"
    "drive = ACME | DLT-9000 | 0 4 0 0 | stacker\n"
    "[nt]\n"
    "drive = TAPECO | NT-ONE | 0 0 4 0 | in-use\n"
    "drive = TAPECO | NT-TWO | 0 0 5 0\n";

class KvtTapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Everything is reset first, since the machine configured next must survive; the driver access
    // is then reset so that no driver counts as loaded.
    ResetAll();
    ASSERT_EQ(MachineConfigure(kMachine, "test.ini"), "");
    ResetDriverAccess();
  }
  void TearDown() override { ResetAll(); }
  // Writes a KVT.RLB that holds a driver for each outcome a load can have: 7 has the older
  // interface version, 8 lacks a descriptor, 9 lacks the magic words and 50 refuses to be
  // replaced. By default slot 0 names driver 10 and slot 1 names driver 5. There is no CCIO 10 on
  // purpose, and CCIO 261 (5 + 256) belongs to driver 5 in slot 1.
  void Library(std::vector<FixtureRes> extra = {}, Bytes card = Card(10, 5)) {
    std::vector<FixtureRes> res = {
        {"VERS", 1, Bytes{1}},
        {"CARD", 1, card},
        {"DRVR", 10, Driver(10, "RBX Controller Card")},
        {"DRVR", 5, Driver(5, "Parallel Port Connection to the tape drive")},
        {"DRVR", 15, Driver(15, "ASPI")},
        {"DRVR", 50, Driver(50, "Windows NT", kStandInRefuseReselect)},
        {"DRVR", 7, Driver(7, "Old", 0, 1)},
        {"DRVR", 8, Driver(8, "Real code", 0, 2, false)},
        {"DRVR", 9, Bytes(100, 0x90)},  // no magic words
        {"DCFG", 10, Bytes(50, 0xAB)},
        {"CCIO", 261, Bytes{0x78, 0x03, 1, 2, 3, 4, 5, 6}},
        {"CCIO", 5, Bytes(28, 0x11)},  // the old 28-byte layout
    };
    // Extra resources are added behind the standard ones and replace none of them, so a test
    // passes ids that the list above does not have.
    res.insert(res.end(), extra.begin(), extra.end());
    WriteFileBytes("KVT.RLB", BuildLibrary(res).bytes);
  }
  // As a member it exists before SetUp and is destroyed after TearDown, so the directory outlasts
  // the final reset.
  TempDir dir;
};

TEST_F(KvtTapeTest, FirstRequestLoadsTheDriverInsteadOfBeingCarriedOut) {
  Library();
  EXPECT_EQ(NameAt(DriverCall(kReqName, 0, 0)), "");  // 224 never loads
  uint32_t record = DataFarPointer(kCallerDataOffset);
  // The marker in the caller's record shows whether the drive request was carried out. The load
  // answers 10, the driver's id, and must leave the marker alone.
  MachinePoke(kProgramDataSegment, kCallerDataOffset, 0x5A);
  EXPECT_EQ(DriverCall(kReqFirstDrive, record, 0), 10);                  // the load's result
  EXPECT_EQ(MachinePeek(kProgramDataSegment, kCallerDataOffset), 0x5A);  // no scan yet
  EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), 10);
  EXPECT_EQ(NameAt(DriverCall(kReqName, 0, 0)), "RBX Controller Card");
  // The image holds CARD 1 at 20; DCFG 10 went into the configuration buffer.
  Bytes card = Card(10, 5);
  for (uint16_t i = 0; i < 28; ++i) EXPECT_EQ(MachinePeek(kDriverAreaSegment, 20 + i), card[i]);
  EXPECT_EQ(MachinePeek(kProgramDataSegment, kConfigBufferOffset), 0xAB);
}

TEST_F(KvtTapeTest, SelectorsChooseTheDriverAndItsParallelPortRecord) {
  Library();
  struct Case {
    uint8_t selector;
    int32_t id;
    uint8_t ccio0;  // first byte of the image's CCIO copy
  };
  // Small selectors name a slot of CARD 1 and larger ones are driver ids. Driver 5 therefore gets
  // CCIO 261 when chosen through slot 1 but CCIO 5 when chosen by id. The second row also shows
  // that a load replaces the whole image: the 0x78 of the row before is gone.
  const Case cases[] = {
      {1, 5, 0x78},   // slot 1 holds 5: DRVR 5 with CCIO 261
      {0, 10, 0xC5},  // no CCIO 10: the driver file's bytes stay
      {5, 5, 0x11},   // an id: CCIO 5, its first 8 bytes of 28
      {15, 15, 0xC5},
  };
  EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), 10);
  for (const Case& c : cases) {
    EXPECT_EQ(DriverCall(kReqSelect, c.selector, 0), c.id) << int(c.selector);
    EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), c.id);
    EXPECT_EQ(MachinePeek(kDriverAreaSegment, 52), c.ccio0) << int(c.selector);
  }
}

TEST_F(KvtTapeTest, NamesAreCutTo21Characters) {
  Library();
  EXPECT_EQ(DriverCall(kReqSelect, 5, 0), 5);
  // "Parallel Port " has 14 characters, so the cut at 21 falls after "Connect".
  EXPECT_EQ(NameAt(DriverCall(kReqName, 0, 0)), "Parallel Port Connect");
  EXPECT_EQ(DataText(kDriverNameOffset).size(), 21u);
}

TEST_F(KvtTapeTest, AReselectionTheDriverRefusesChangesNothing) {
  Library();
  // The driver already loaded decides about its replacement: 50 carries the refusing flag, 10 does
  // not. The -8 reaches the caller, and both id and name must still be those of 50.
  EXPECT_EQ(DriverCall(kReqSelect, 50, 0), 50);
  EXPECT_EQ(DriverCall(kReqSelect, 10, 0), -8);
  EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), 50);
  EXPECT_EQ(NameAt(DriverCall(kReqName, 0, 0)), "Windows NT");
}

TEST_F(KvtTapeTest, AnInterfaceThisMachineLacksReportsNoId) {
  Library();
  // This replaces the fixture's machine with one that has neither [aspi] nor [nt], while the
  // library still holds both drivers.
  ASSERT_EQ(MachineConfigure("[machine]\nclock = fast\n", "plain.ini"), "");
  // Driver 50 comes first although it refuses reselection: after its failed start it does not
  // count as loaded, so selecting 15 answers 0 and not -8.
  for (uint8_t id : {50, 15}) {
    EXPECT_EQ(DriverCall(kReqSelect, id, 0), 0) << int(id);
    EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), 0);
    EXPECT_EQ(DriverCall(kReqFirstDrive, DataFarPointer(kCallerDataOffset), 0), -1);
  }
}

TEST_F(KvtTapeTest, VersionedRequestNeedsInterfaceVersion2) {
  Library();
  EXPECT_EQ(DriverCall(kReqSelect, 10, 0), 10);
  EXPECT_EQ(DriverCall(kReqVersioned, 0, 0), 0);
  // Driver 7 is built with interface version 1. It loads normally, and the versioned request alone
  // is turned down.
  EXPECT_EQ(DriverCall(kReqSelect, 7, 0), 7);
  EXPECT_EQ(DriverCall(kReqVersioned, 0, 0), -1);
}

TEST_F(KvtTapeTest, FailedLoadsAnswerMinusOneUntilALoadSucceeds) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    uint8_t selector;
  };
  // The rows fail at successive stages of a load: opening the library, finding CARD 1, finding the
  // driver it names (20 is not in the library), checking the magic words, and asking an image that
  // has no descriptor.
  const Case cases[] = {
      {"no library", [] {}, 0},
      {"no CARD",
       [] {
         WriteFileBytes("KVT.RLB", BuildLibrary({{"VERS", 1, Bytes{1}}}).bytes);
       },
       0},
      {"no driver", [this] { Library({}, Card(20)); }, 0},
      {"no magic words", [this] { Library({}, Card(9)); }, 0},
      {"no descriptor", [this] { Library({}, Card(8)); }, 0},
  };
  for (const Case& c : cases) {
    // Without this reset and the removal of the file, a row could find the state or the library of
    // the row before.
    ResetDriverAccess();
    std::remove("KVT.RLB");
    c.arrange();
    int32_t first = DriverCall(kReqFirstDrive, DataFarPointer(kCallerDataOffset), 0);
    // An image without a descriptor passes the magic check and is loaded, but yields id 0 instead
    // of -1. Drive requests fail afterwards as in the other rows.
    int32_t expected = std::string(c.what) == "no descriptor" ? 0 : -1;
    EXPECT_EQ(first, expected) << c.what;
    EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), expected) << c.what;
    EXPECT_EQ(DriverCall(kReqFirstDrive, 0, 0), -1) << c.what;
    EXPECT_EQ(NameAt(DriverCall(kReqName, 0, 0)), "") << c.what;
  }
  // The failed load is tried again on the next request, and now succeeds.
  ResetDriverAccess();
  std::remove("KVT.RLB");
  EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), -1);
  Library();
  EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), 10);
  // The second request finds the driver in place and gives the same id again.
  EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), 10);
}

TEST_F(KvtTapeTest, AspiScanFillsDriveRecordsAndAnswersTheStackerQuery) {
  Library();
  EXPECT_EQ(DriverCall(kReqSelect, 15, 0), 15);
  // Drive requests take the far pointer as it is.
  uint32_t record = DataFarPointer(kCallerDataOffset);
  std::vector<std::string> found;
  // The loop runs while a drive is reported, and the 0 after the last one ends it. Vendor, product
  // and target number are read at offsets 0, 9 and 27 of the record.
  for (int32_t r = DriverCall(kReqFirstDrive, record, 0); r == 1;
       r = DriverCall(kReqNextDrive, record, 0)) {
    found.push_back(DataText(kCallerDataOffset) + "/" + DataText(kCallerDataOffset + 9) + "/" +
                    std::to_string(MachinePeek(kProgramDataSegment, kCallerDataOffset + 27)));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"ACME/DAT-2000/3", "ACME/DLT-9000/4"}));
  // The drive recorded in the configuration buffer decides the stacker answer.
  auto recordPrimary = [](const char* product, uint8_t target) {
    // The area is cleared first so that the shorter of two product names leaves no letters of the
    // longer behind, and so that the texts end in a zero. Vendor, product and target then go to
    // the same offsets as in a scanned record.
    for (uint16_t i = 0; i < 32; ++i) MachinePoke(kProgramDataSegment, kConfigBufferOffset + i, 0);
    const char* vendor = "ACME    ";
    for (uint16_t i = 0; i < 8; ++i)
      MachinePoke(kProgramDataSegment, kConfigBufferOffset + i, vendor[i]);
    for (uint16_t i = 0; product[i]; ++i)
      MachinePoke(kProgramDataSegment, kConfigBufferOffset + 9 + i, product[i]);
    MachinePoke(kProgramDataSegment, kConfigBufferOffset + 27, target);
  };
  recordPrimary("DLT-9000", 4);
  // The query passes no record, so the configuration buffer is what tells the drives apart.
  // DLT-9000 at target 4 is the one marked as a stacker.
  EXPECT_EQ(DriverCall(kReqStackerQuery, 0, 0), 1);
  recordPrimary("DAT-2000", 3);
  EXPECT_EQ(DriverCall(kReqStackerQuery, 0, 0), 0);
}

TEST_F(KvtTapeTest, WindowsNtScanReportsUsableAndInUseDrives) {
  Library();
  ASSERT_EQ(MachineConfigure(kMachine, "t"), "");
  EXPECT_EQ(DriverCall(kReqSelect, 50, 0), 50);
  EXPECT_EQ(DriverCall(kReqFarModeOn, 0, 0), 0);
  uint32_t record = DataFarPointer(kCallerDataOffset);
  // A drive in use is still reported, with a code of its own, and does not end the scan. NT
  // records are laid out differently: target at 6, vendor at 8, product at 17.
  EXPECT_EQ(DriverCall(kReqFirstDrive, record, 0), kNtDriveInUse);
  EXPECT_EQ(DataText(kCallerDataOffset + 8), "TAPECO");
  EXPECT_EQ(DriverCall(kReqNextDrive, record, 0), kNtDriveUsable);
  EXPECT_EQ(DataText(kCallerDataOffset + 17), "NT-TWO");
  EXPECT_EQ(MachinePeek(kProgramDataSegment, kCallerDataOffset + 6), 5);
  EXPECT_EQ(DriverCall(kReqNextDrive, record, 0), 0);
}

// Only the ASPI driver finds the ASPI drives and only the Windows NT driver the NT drives;
// every other driver answers 0 to both drive requests and leaves the record alone.
TEST_F(KvtTapeTest, OnlyTheAspiAndNtDriversReportDrives) {
  Library({{"DRVR", 3, Driver(3, "RB-6")}, {"DRVR", 20, Driver(20, "LMQ")}});
  struct Case {
    uint8_t driver;
    int32_t first, next;
    uint16_t textAt;
    const char* text;
  };
  // Driver 50 must stay in the last row: it refuses reselection, so a row after it could not load
  // its driver. The NT row expects a filled record for a drive in use as well.
  const Case cases[] = {
      {3, 0, 0, 0, ""},          {5, 0, 0, 0, ""},
      {10, 0, 0, 0, ""},         {20, 0, 0, 0, ""},
      {15, 1, 1, 9, "DAT-2000"}, {50, kNtDriveInUse, kNtDriveUsable, 17, "NT-ONE"},
  };
  const uint32_t record = DataFarPointer(kCallerDataOffset);
  for (const Case& c : cases) {
    // Clearing the record keeps a product name from an earlier row from being taken for this
    // driver's answer.
    for (uint16_t i = 0; i < 34; ++i) MachinePoke(kProgramDataSegment, kCallerDataOffset + i, 0);
    EXPECT_EQ(DriverCall(kReqSelect, c.driver, 0), c.driver);
    EXPECT_EQ(DriverCall(kReqFarModeOn, 0, 0), 0);
    EXPECT_EQ(DriverCall(kReqFirstDrive, record, 0), c.first) << int{c.driver};
    EXPECT_EQ(DataText(kCallerDataOffset + c.textAt), c.text) << int{c.driver};
    EXPECT_EQ(DriverCall(kReqNextDrive, record, 0), c.next) << int{c.driver};
  }
}

// A driver loaded again scans from its first drive, even when the scan is not started anew.
TEST_F(KvtTapeTest, LoadingADriverStartsItsScanAgain) {
  Library();
  const uint32_t record = DataFarPointer(kCallerDataOffset);
  EXPECT_EQ(DriverCall(kReqSelect, 15, 0), 15);
  EXPECT_EQ(DriverCall(kReqFarModeOn, 0, 0), 0);
  EXPECT_EQ(DriverCall(kReqFirstDrive, record, 0), 1);
  EXPECT_EQ(DataText(kCallerDataOffset + 9), "DAT-2000");
  EXPECT_EQ(DriverCall(kReqSelect, 15, 0), 15);
  EXPECT_EQ(DriverCall(kReqFarModeOn, 0, 0), 0);
  // Asking for the next drive, not the first, is the point here: had the scan position survived
  // the second load, the answer would be DLT-9000.
  EXPECT_EQ(DriverCall(kReqNextDrive, record, 0), 1);
  EXPECT_EQ(DataText(kCallerDataOffset + 9), "DAT-2000");
  EXPECT_EQ(DriverCall(kReqNextDrive, record, 0), 1);
  EXPECT_EQ(DataText(kCallerDataOffset + 9), "DLT-9000");
  EXPECT_EQ(DriverCall(kReqNextDrive, record, 0), 0);
}

// Every request that reaches a stand-in is traced, the loading requests included; an image
// without a descriptor and the requests DriverCall answers itself leave no line.
TEST_F(KvtTapeTest, TheTraceShowsTheRequestsThatReachADriver) {
  Library();
  MachineRecordTrace(true);
  EXPECT_EQ(DriverCall(kReqSelect, 15, 0), 15);
  EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), 15);
  EXPECT_EQ(DriverCall(kReqFirstDrive, DataFarPointer(kCallerDataOffset), 0), 1);
  EXPECT_EQ(DriverCall(kReqSelect, 8, 0), 0);
  EXPECT_EQ(DriverCall(kReqFirstDrive, DataFarPointer(kCallerDataOffset), 0), -1);
  // Selecting 15 produces the first four lines, which are the requests of the load. Then comes the
  // drive request with the caller's record at 0x10000300. The last line is sent to driver 15 when
  // driver 8 is selected, before it is replaced; driver 8 itself adds nothing.
  const std::vector<std::string> expected = {
      "driver 15 211 0x10000100", "driver 15 237 0x00000000", "driver 15 224 0x00000000",
      "driver 15 240 0x00000000", "driver 15 205 0x10000300", "driver 15 222 0x00000000",
  };
  EXPECT_EQ(MachineRecordedTrace(), expected);
  MachineRecordTrace(false);
}

// A CARD 1 of another length is read as its first 28 bytes, a short one padded with zeros.
TEST_F(KvtTapeTest, CardOfAnotherLengthGivesItsFirst28Bytes) {
  for (size_t length : {28u, 40u, 6u}) {
    // A driver that stayed loaded would answer with the image of the previous length, so the
    // access is reset for each one.
    ResetDriverAccess();
    Bytes card = Card(10, 5);
    // Growing to 40 adds 0xD7 bytes that must be dropped. Cutting to 6 keeps the id and size of
    // slot 0, so driver 10 is still found, and bytes 6 to 27 of the copy must be zero.
    card.resize(length, 0xD7);
    Library({}, card);
    EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), 10) << length;
    for (uint16_t i = 0; i < 28; ++i)
      EXPECT_EQ(MachinePeek(kDriverAreaSegment, 20 + i), i < length ? card[i] : 0) << length << i;
  }
}

TEST_F(KvtTapeTest, OversizedRecordsAreNotCopiedPastTheirBuffers) {
  // A configuration record of 300 bytes does not stop the load: driver 5 is still reported below.
  Library({{"DCFG", 5, Bytes(300, 0xEE)}}, Card(5));
  for (uint16_t i = 0; i < 256; ++i)
    MachinePoke(kProgramDataSegment, kConfigBufferOffset + i, 0x42);
  EXPECT_EQ(DriverCall(kReqInterfaceId, 0, 0), 5);
  // A DCFG of more than 256 bytes cannot be used: the buffer keeps what it held.
  EXPECT_EQ(MachinePeek(kProgramDataSegment, kConfigBufferOffset), 0x42);
  // The name still begins with the P of "Parallel", not with the 0xEE that fills the record.
  EXPECT_EQ(MachinePeek(kProgramDataSegment, kDriverNameOffset), 'P');
}

}  // namespace
