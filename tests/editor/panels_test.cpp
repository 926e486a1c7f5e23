// The panels, interface by interface: what each shows for the values its record holds, what it
// stores for the items the user picks, its notices and its stacker option; then what all panels
// share: the frame's reset, change tracking, the help texts and the tab order.
#include <algorithm>
#include <cstdio>

#include "editor/cardopts_items.h"
#include "editor/cardopts_ui.h"
#include "editor/editor_fixture.h"
#include "forms/events.h"
#include "platform/machine/machine.h"

namespace {

EDITOR_CASES_PRINT_AS_WHAT()

uint16_t Word(const Bytes& b, size_t at) {
  // Record words are little-endian, so the byte at the given offset is the low one: 78 03 reads as
  // 0x378. The caller checks the record's size first, as the parallel port test does with its
  // ASSERT on 8 bytes.
  return Le16(b, at);
}

// ---- RB-6 ---------------------------------------------------------------------------------------

// A DCFG 3 record and the panel it gives; an empty text: the list has no selection.
struct Rb6ShowCase {
  const char* what;
  // The values go to Rb6Record in this order. In the record the address is the word at 0,
  // start/stop at 2, the IRQ at 4 and the drive address at 6, the offsets the store and flag cases
  // below rely on.
  uint16_t io, startStop, irq, driveAddress;
  const char* address;
  const char* drive;
  const char* level;
  int check;
};

// The offered addresses are "Automatic" (0) and 0x300 to 0x360 in steps of 0x10, eight items in
// all. The levels are 0 to 15 without 1, 2, 8 and 13, which leaves twelve. A recorded value
// outside these sets must give no selection, not the nearest item: 0x335 selects neither 0x330 nor
// 0x340. Each row puts at most one value outside its list, so the other lists show that they are
// filled independently.
const Rb6ShowCase kRb6Shown[] = {
    {"automatic", 0, 0, 0, 0, "Automatic", " 0", "IRQ 0", 0},
    {"first address", 0x300, 1, 3, 1, "0x300", " 1", "IRQ 3", 1},
    {"recorded", 0x330, 1, 9, 2, "0x330", " 2", "IRQ 9", 1},
    {"last address", 0x360, 0, 15, 7, "0x360", " 7", "IRQ 15", 0},
    {"a flag of 2 shows checked", 0x340, 2, 12, 3, "0x340", " 3", "IRQ 12", 1},
    {"address between steps", 0x335, 0, 4, 0, "", " 0", "IRQ 4", 0},
    {"address below the list", 0x2F0, 0, 5, 0, "", " 0", "IRQ 5", 0},
    {"address above the list", 0x370, 0, 6, 0, "", " 0", "IRQ 6", 0},
    {"drive address beyond 7", 0x310, 0, 7, 8, "0x310", "", "IRQ 7", 0},
    {"level 1 is not offered", 0x320, 0, 1, 4, "0x320", " 4", "", 0},
    {"level 2 is not offered", 0x320, 0, 2, 4, "0x320", " 4", "", 0},
    {"level 8 is not offered", 0x350, 0, 8, 5, "0x350", " 5", "", 0},
    {"level 10", 0x350, 0, 10, 5, "0x350", " 5", "IRQ 10", 0},
    {"level 11", 0x350, 0, 11, 5, "0x350", " 5", "IRQ 11", 0},
    {"level 13 is not offered", 0x350, 0, 13, 6, "0x350", " 6", "", 0},
    {"level 14", 0x350, 0, 14, 6, "0x350", " 6", "IRQ 14", 0},
    {"level 16 is beyond the list", 0x350, 0, 16, 6, "0x350", " 6", "", 0},
};

using Rb6Shows = EditorCaseTest<Rb6ShowCase>;

// The record is put into an otherwise standard library before the start, and nothing is touched
// afterwards. What the lists select therefore comes from the record alone, including the empty
// selections.
TEST_P(Rb6Shows, TheRecordedValuesOrNoSelection) {
  const Rb6ShowCase& c = GetParam();
  std::vector<FixtureRes> lib = StandardLibrary(kIfRb6);
  Put(lib, "DCFG", 3, Rb6Record(c.io, c.startStop, c.irq, c.driveAddress));
  WriteLibrary(lib);
  Start();
  // The panels share the same control names, so the checks below would read another panel's lists
  // if RB-6 were not the active interface. The test stops here in that case.
  ASSERT_EQ(Index("cboActiveDriver"), ListIndexOf(kIfRb6));
  EXPECT_EQ(Selected("cboList1"), c.address);
  EXPECT_EQ(Selected("cboList2"), c.drive);
  EXPECT_EQ(Selected("cboList3"), c.level);
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), c.check);
  // The lists offer the eight addresses, the eight drive addresses and the twelve levels.
  EXPECT_EQ(Items("cboList1").size(), 8u);
  EXPECT_EQ(Items("cboList2").size(), 8u);
  EXPECT_EQ(Items("cboList3").size(), 12u);
  // A recorded value that matches no item leaves its list without a selection, and that must not
  // count as a change by the user.
  EXPECT_EQ(Editor().changeFlags, 0);
}

INSTANTIATE_TEST_SUITE_P(Panels, Rb6Shows, ::testing::ValuesIn(kRb6Shown), CaseName());

// An item picked on the RB-6 panel and the DCFG 3 field it stores.
struct Rb6StoreCase {
  const char* what;
  const char* list;
  const char* item;
  // Byte offset of the 16-bit word that the picked item changes: 0 for the address, 4 for the IRQ
  // level, 6 for the drive address.
  size_t field;
  uint16_t stored;
};

// Every item differs from what the standard record holds (0x330, IRQ 9, drive address 2), so each
// pick is a real change. A new row needs the same property, or its expected record would equal the
// starting one and the row would prove nothing.
const Rb6StoreCase kRb6Stored[] = {
    {"automatic", "cboList1", "Automatic", 0, 0},  {"first address", "cboList1", "0x300", 0, 0x300},
    {"an address", "cboList1", "0x310", 0, 0x310}, {"last address", "cboList1", "0x360", 0, 0x360},
    {"drive address 0", "cboList2", " 0", 6, 0},   {"drive address 7", "cboList2", " 7", 6, 7},
    {"level 0", "cboList3", "IRQ 0", 4, 0},        {"level 3", "cboList3", "IRQ 3", 4, 3},
    {"level 12", "cboList3", "IRQ 12", 4, 12},     {"level 15", "cboList3", "IRQ 15", 4, 15},
};

using Rb6Stores = EditorCaseTest<Rb6StoreCase>;

// The whole 50-byte record is compared, so a pick must change its own word and no other. For "IRQ
// 12" the word at offset 4 goes from 9 to 12, while the address, the start/stop flag and the drive
// address keep their values.
TEST_P(Rb6Stores, ThePickedItemsValue) {
  const Rb6StoreCase& c = GetParam();
  StartOn(kIfRb6);  // 0x330, start/stop, IRQ 9, drive address 2
  ChooseText(c.list, c.item);
  PressOk();
  const Bytes dcfg = SavedRes("DCFG", 3);
  ASSERT_EQ(dcfg.size(), 50u);
  Bytes expected = Rb6Record(0x330, 1, 9, 2);
  SetLe16(expected, c.field, c.stored);
  EXPECT_EQ(dcfg, expected);
}

INSTANTIATE_TEST_SUITE_P(Panels, Rb6Stores, ::testing::ValuesIn(kRb6Stored), CaseName());

TEST_F(EditorTest, Rb6PanelLaysOutItsThreeListsAndTheStartStopBox) {
  StartOn(kIfRb6);
  EXPECT_EQ(GetCaption(C("Label1")), "I/O &Address:");
  EXPECT_EQ(GetCaption(C("Label2")), "&Drive Address:");
  EXPECT_EQ(GetCaption(C("Label4")), "IRQ &Level:");
  EXPECT_EQ(GetCaption(C("chkStopStart")), "S&tart/Stop Drive");
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kTop), 3);
  // Each list in ascending order: "Automatic", then the addresses; the drive addresses; the
  // levels.
  const std::vector<std::string> addresses = Items("cboList1");
  ASSERT_FALSE(addresses.empty());
  EXPECT_EQ(addresses.front(), "Automatic");
  // The loop starts at 2 so that the first pair compared is items 1 and 2. "Automatic" is no
  // address, yet std::stoi in base 16 would read its leading "A" as 10 without complaint.
  for (size_t i = 2; i < addresses.size(); ++i)
    EXPECT_LT(std::stoi(addresses[i - 1], nullptr, 16), std::stoi(addresses[i], nullptr, 16));
  const std::vector<std::string> drives = Items("cboList2");
  // The drive address list has no gaps, so an item's index is also its drive address; the text
  // must be the number as NumberText formats it.
  for (size_t i = 0; i < drives.size(); ++i) EXPECT_EQ(drives[i], NumberText(static_cast<int>(i)));
  const std::vector<std::string> levels = Items("cboList3");
  // The levels are compared as numbers because text order would differ: "IRQ 10" sorts before "IRQ
  // 3" as a string.
  for (size_t i = 1; i < levels.size(); ++i)
    EXPECT_LT(ItemNumber(levels[i - 1], 5), ItemNumber(levels[i], 5)) << levels[i];
}

// ---- RBX ----------------------------------------------------------------------------------------

// A DCFG 10 record and the panel it gives; an empty text: the list has no selection.
struct RbxShowCase {
  const char* what;
  // Both values are stored as numbers, while the expected texts carry them from character 22 on:
  // 0x340 ends its item as 832, and type 4 ends its item as 4.
  uint16_t io, type;
  const char* address;
  const char* drive;
};

// The two rows with an empty text hold a value without an item: 0x305 lies between offered
// addresses, and type 16 is one past the highest type, 15. In both, the other list must still
// select its item.
const RbxShowCase kRbxShown[] = {
    {"recorded", 0x340, 4, "0x340                832", "Qualstar 1260        4"},
    {"first address", 0x100, 7, "0x100                256", "Anritsu 2620         7"},
    {"last address", 0x3E0, 11, "0x3E0                992", "Start/Stop           11"},
    {"a hex letter", 0x2A0, 15, "0x2A0                672", "Cipher M995          15"},
    {"type 0", 0x300, 0, "0x300                768", "PE Streamer          0"},
    {"type 14", 0x360, 14, "0x360                864", "QB32xx/QB36xx        14"},
    {"address not offered", 0x305, 1, "", "Cipher F880          1"},
    {"type beyond the list", 0x110, 16, "0x110                272", ""},
};

using RbxShows = EditorCaseTest<RbxShowCase>;

// As with RB-6, the record alone decides the selections, and a value without an item must neither
// select a neighbour nor raise a change flag.
TEST_P(RbxShows, TheRecordedValuesOrNoSelection) {
  const RbxShowCase& c = GetParam();
  std::vector<FixtureRes> lib = StandardLibrary(kIfRbx);
  Put(lib, "DCFG", 10, RbxRecord(c.io, c.type));
  WriteLibrary(lib);
  Start();
  ASSERT_EQ(Index("cboActiveDriver"), ListIndexOf(kIfRbx));
  EXPECT_EQ(Selected("cboList1"), c.address);
  EXPECT_EQ(Selected("cboList2"), c.drive);
  EXPECT_EQ(Editor().changeFlags, 0);
}

INSTANTIATE_TEST_SUITE_P(Panels, RbxShows, ::testing::ValuesIn(kRbxShown), CaseName());

// Every item shows its value in the list's visible width and carries it from character 22 on:
// the addresses in hexadecimal and decimal, the drive types by name and number.
TEST_F(EditorTest, RbxItemsCarryTheValuesTheyShow) {
  StartOn(kIfRbx);
  // The offered addresses are not evenly spaced (0x110 is followed by 0x220, 0x360 by 0x3E0), so
  // the list cannot be computed from a start and a step. It is spelled out here in the order of
  // the items.
  const std::vector<uint16_t> addresses = {0x100, 0x110, 0x220, 0x250, 0x260, 0x280, 0x290, 0x2A0,
                                           0x300, 0x310, 0x320, 0x330, 0x340, 0x350, 0x360, 0x3E0};
  const std::vector<std::string> items = Items("cboList1");
  ASSERT_EQ(items.size(), addresses.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i]);
    char hex[8];
    // "0x" and the four hex digits a uint16_t can need, with the closing zero, take 7 bytes, so
    // the buffer of 8 holds any address.
    std::snprintf(hex, sizeof hex, "0x%X", addresses[i]);
    // The hexadecimal text is padded to 21 characters and the decimal value follows: 0x100 becomes
    // "0x100", 16 blanks and "256".
    EXPECT_EQ(items[i], PadTo(hex, 21) + std::to_string(addresses[i]));
  }
  // The drive types in the order they are offered; each item names its type.
  const std::vector<uint16_t> order = {7, 1, 2, 15, 12, 8, 9, 5, 6, 14, 10, 3, 4, 13, 0, 11};
  const std::vector<std::string> types = Items("cboList2");
  ASSERT_EQ(types.size(), order.size());
  for (size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(types[i]);
    EXPECT_EQ(types[i], PadTo(RbxDriveTypeName(order[i]), 21) + std::to_string(order[i]));
  }
  // The loop above takes its expected names from RbxDriveTypeName itself. These two literal names
  // tie the first and last items to fixed texts, so a change in that function does not pass
  // unseen.
  EXPECT_EQ(types.front().substr(0, 12), "Anritsu 2620");
  EXPECT_EQ(types.back().substr(0, 10), "Start/Stop");
}

// An address and a drive type picked on the RBX panel: DCFG 10 gets both and the drive type's
// DTBL 1 entry.
struct RbxStoreCase {
  const char* what;
  const char* address;
  const char* drive;
  uint16_t io, type;
};

// The rows reach both ends of each list as well as the lowest and highest type numbers, 0 and 15.
// Those numbers select the first and last 32 bytes that can be copied from the drive table.
const RbxStoreCase kRbxStored[] = {
    {"first of both", "0x100                256", "Anritsu 2620         7", 0x100, 7},
    {"last of both", "0x3E0                992", "Start/Stop           11", 0x3E0, 11},
    {"type 0", "0x2A0                672", "PE Streamer          0", 0x2A0, 0},
    {"type 15", "0x300                768", "Cipher M995          15", 0x300, 15},
};

using RbxStores = EditorCaseTest<RbxStoreCase>;

// Picking a type must store more than its number: the type's table entry goes into the record too.
// The expected record is built from the fixture's own table and compared as a whole, so a wrong
// entry or a shifted copy fails.
TEST_P(RbxStores, TheAddressTheTypeAndItsEntry) {
  const RbxStoreCase& c = GetParam();
  StartOn(kIfRbx);
  ChooseText("cboList1", c.address);
  ChooseText("cboList2", c.drive);
  PressOk("n");  // the card is not written
  const Bytes dcfg = SavedRes("DCFG", 10);
  ASSERT_EQ(dcfg.size(), 50u);
  Bytes expected = RbxRecord(c.io, c.type);
  const Bytes table = DriveTableRecord();
  // A table entry is 32 bytes long and the type number is its index. Type 15 is read from bytes
  // 480 to 511 and lands in bytes 10 to 41 of DCFG 10; the 8 bytes after it stay as RbxRecord made
  // them.
  std::copy(table.begin() + 32 * c.type, table.begin() + 32 * c.type + 32, expected.begin() + 10);
  EXPECT_EQ(dcfg, expected);
}

INSTANTIATE_TEST_SUITE_P(Panels, RbxStores, ::testing::ValuesIn(kRbxStored), CaseName());

// RBX uses Label4, the RB-6 panel's IRQ label, for its notice. The text has 39 characters and the
// label is 34 wide, so it needs the height of 2 to show completely. The third list and the check
// box have no use on this panel and must be hidden.
TEST_F(EditorTest, RbxPanelLaysOutItsListsAndTheModeNotice) {
  StartOn(kIfRbx);
  EXPECT_EQ(GetCaption(C("Label1")), "I/O &Address:");
  EXPECT_EQ(GetCaption(C("Label2")), "&Drive Type:");
  EXPECT_EQ(GetCaption(C("Label4")), "Your RBX must be in configuration mode!");
  EXPECT_EQ(GetProp(C("Label4"), Prop::kTop), 3);
  EXPECT_EQ(GetProp(C("Label4"), Prop::kAlignment), 0);
  EXPECT_EQ(GetProp(C("Label4"), Prop::kHeight), 2);
  EXPECT_EQ(GetProp(C("Label4"), Prop::kWidth), 34);
  EXPECT_FALSE(Visible("cboList3"));
  EXPECT_FALSE(Visible("chkStopStart"));
}

// ---- ASPI ---------------------------------------------------------------------------------------

TEST_F(EditorTest, AspiPanelSelectsTheRecordedDrivesAndHidesTheCopyList) {
  StartOn(kIfAspi);
  EXPECT_EQ(Items("cboList1").size(), 2u);
  // The destination list is hidden but still filled and given its selection, since the editor
  // reads and stores the copy drive through it even though the user cannot see it.
  EXPECT_EQ(Items("cboList2"), Items("cboList1"));
  EXPECT_EQ(Index("cboList1"), 1);
  EXPECT_EQ(Index("cboList2"), 0);
  EXPECT_FALSE(Visible("cboList2"));
  EXPECT_FALSE(Visible("Label2"));
  EXPECT_EQ(GetProp(C("cboList1"), Prop::kWidth), 38);
  EXPECT_EQ(GetProp(C("cboList1"), Prop::kLeft), 2);
  EXPECT_EQ(GetTag(C("cboList1")), "Select primary drive for all operations.");
  EXPECT_EQ(GetTag(C("cboList2")), "Select destination drive for copy operations.");
}

// With both drive parts naming the same drive, the primary list selects it and the destination
// list is left at -1, although its items are the same and a match exists.
TEST_F(EditorTest, AspiSameRecordedDrivesSelectOnlyThePrimaryList) {
  std::vector<FixtureRes> lib = StandardLibrary(kIfAspi);
  Put(lib, "DCFG", 15,
      AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {}));
  WriteLibrary(lib);
  Start();
  EXPECT_EQ(Index("cboList1"), 1);
  EXPECT_EQ(Index("cboList2"), -1);
}

struct StackerCase {
  const char* what;
  std::vector<AspiStackerDef> table;
  int choose;  // list index picked after the start, or -1
  // When this is false the test checks nothing more, so the three values below it do not matter in
  // that row.
  bool visible;
  bool enabled;
  int value;
  const char* tag;
};

// The two numbers in a table entry are the drive's own report of a stacker and the forced flag.
// {1, 0} gives a checked box the user cannot change; {0, 1} and {0, 0} give a usable box showing
// the forced flag. A drive without an entry gets no box.
const StackerCase kStackerCases[] = {
    {"reports a stacker",
     {{"EXABYTE", "EXB-8505", 1, 0}},
     -1,
     true,
     false,
     1,
     "Checked if drive reports a stacker installed."},
    {"forced",
     {{"EXABYTE", "EXB-8505", 0, 1}},
     -1,
     true,
     true,
     1,
     "Force drive to report that a stacker is installed."},
    {"not forced",
     {{"EXABYTE", "EXB-8505", 0, 0}},
     -1,
     true,
     true,
     0,
     "Force drive to report that a stacker is installed."},
    {"not in the table", {{"OTHER", "DRIVE", 0, 1}}, -1, false, true, 0, ""},
    {"another drive picked", {{"EXABYTE", "EXB-8505", 0, 1}}, 0, false, true, 1, ""},
};

using AspiStacker = EditorCaseTest<StackerCase>;

// The record names EXB-8505 as the primary drive, so the box first follows that drive's entry.
TEST_P(AspiStacker, TheCheckBoxFollowsTheStackerTable) {
  const StackerCase& c = GetParam();
  std::vector<FixtureRes> lib = StandardLibrary(kIfAspi);
  Put(lib, "DCFG", 15,
      AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"QUALSTAR", "TLS-4000", {0, 3, 0, 0}},
                 c.table));
  WriteLibrary(lib);
  Start();
  // Index 0 is the QUALSTAR, which the last row's table does not name. Picking it must hide the
  // box that the EXABYTE's entry had brought up, so the lookup has to be repeated on each choice.
  if (c.choose >= 0) Choose("cboList1", c.choose);
  EXPECT_EQ(Visible("chkStopStart"), c.visible);
  if (c.visible) {
    EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kEnabled) != 0, c.enabled);
    EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), c.value);
    EXPECT_EQ(GetTag(C("chkStopStart")), c.tag);
    EXPECT_EQ(GetCaption(C("chkStopStart")), "&Stacker Installed");
  }
}

INSTANTIATE_TEST_SUITE_P(Panels, AspiStacker, ::testing::ValuesIn(kStackerCases), CaseName());

// The table lists the EXABYTE twice with the QUALSTAR between them. One press of Space must set
// the forced flag in both EXABYTE entries and leave the QUALSTAR's at 0, so the search may not
// stop at its first match.
TEST_F(EditorTest, AspiForcedStackerToggleIsStoredInEveryMatchingEntry) {
  std::vector<FixtureRes> lib = StandardLibrary(kIfAspi);
  Put(lib, "DCFG", 15,
      AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"QUALSTAR", "TLS-4000", {0, 3, 0, 0}},
                 {{"EXABYTE", "EXB-8505", 0, 0},
                  {"QUALSTAR", "TLS-4000", 0, 0},
                  {"EXABYTE", "EXB-8505", 0, 0}}));
  WriteLibrary(lib);
  Start();
  Focus("chkStopStart");
  Key(keys::kSpace);
  Pump();
  EXPECT_EQ(Editor().changeFlags, kChangedCheck);
  PressOk();
  const Bytes dcfg = SavedRes("DCFG", 15);
  // Two drive parts of 32 bytes start at 0 and 32, and the stacker entries of 32 bytes start at
  // 66. Three entries make 162 bytes.
  ASSERT_EQ(dcfg.size(), 66u + 3 * 32);
  // The entries start at 66, 98 and 130. The vendor field takes 9 bytes and the product field 17,
  // which puts the forced flag at offset 26 of an entry.
  EXPECT_EQ(dcfg[66 + 26], 1);
  EXPECT_EQ(dcfg[98 + 26], 0);
  EXPECT_EQ(dcfg[130 + 26], 1);
  // Both drive parts are written as the editor writes them: blank-terminated fields.
  const std::string vendor(dcfg.begin(), dcfg.begin() + 9);
  EXPECT_EQ(vendor, "EXABYTE  ");
  const std::string product(dcfg.begin() + 9, dcfg.begin() + 26);
  EXPECT_EQ(product, "EXB-8505         ");
  EXPECT_EQ(dcfg[26], 0);
  EXPECT_EQ(dcfg[27], 4);
  EXPECT_EQ(dcfg[28], 0);
  EXPECT_EQ(dcfg[29], 7);
  EXPECT_EQ(std::string(dcfg.begin() + 32, dcfg.begin() + 41), "QUALSTAR ");
  // Byte 59 is the second address number of the second drive part: 32 for the part plus 27, the 3
  // of {0, 3, 0, 0}.
  EXPECT_EQ(dcfg[59], 3);
}

// The recorded destination is not among the drives found, so its list has no selection. Saving
// another primary drive must then carry over bytes 32 to 63 untouched instead of blanking them or
// writing a drive the user never chose.
TEST_F(EditorTest, AspiDestinationNotFoundKeepsItsRecordedValue) {
  std::vector<FixtureRes> lib = StandardLibrary(kIfAspi);
  const Bytes record =
      AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"GONE", "DRIVE", {0, 6, 0, 0}}, {});
  Put(lib, "DCFG", 15, record);
  WriteLibrary(lib);
  Start();
  EXPECT_EQ(Index("cboList2"), -1);
  // A different primary drive makes the panel changed, so that Ok really writes the record.
  // Without this step the destination bytes would match simply because nothing was stored.
  Choose("cboList1", 0);
  PressOk();
  const Bytes dcfg = SavedRes("DCFG", 15);
  EXPECT_EQ(Bytes(dcfg.begin() + 32, dcfg.begin() + 64),
            Bytes(record.begin() + 32, record.begin() + 64));
  EXPECT_EQ(std::string(dcfg.begin(), dcfg.begin() + 9), "QUALSTAR ");
}

TEST(AspiItem, TheFieldsAreReadFromTheirCharactersOrAfterAWiderAddress) {
  struct Case {
    std::string item;
    uint8_t address[3];
    uint8_t fourth;
    std::string vendor, product;
  };
  // With one-digit addresses the visible part is 38 characters, followed by 8 of vendor and 16 of
  // product. "<10,123,7>" is three characters longer, so the vendor starts after 41. The third row
  // puts '>' into the names, so the end of the address cannot be found by taking just any '>'. An
  // item too short for the fields yields zeros and empty strings, and the blanks of full fields
  // are kept.
  const Case cases[] = {
      {"EXABYTE EXB-8505           <0,4,0> 007EXABYTE EXB-8505        ",
       {0, 4, 0},
       7,
       "EXABYTE ",
       "EXB-8505        "},
      {"WIDE ADDRESSES             <10,123,7> 045WIDE    ADDRESSES       ",
       {10, 123, 7},
       45,
       "WIDE    ",
       "ADDRESSES       "},
      {"A>B                        <1,2,3> 255V>      P>              ",
       {1, 2, 3},
       255,
       "V>      ",
       "P>              "},
      {"SHORT", {0, 0, 0}, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const AspiItemFields f = ReadAspiItem(c.item);
    // Both sides are copied into Bytes so that the three numbers are compared by value; plain
    // arrays would be compared by their addresses.
    EXPECT_EQ(Bytes(f.address, f.address + 3), Bytes(c.address, c.address + 3));
    EXPECT_EQ(f.fourth, c.fourth);
    EXPECT_EQ(f.vendor, c.vendor);
    EXPECT_EQ(f.product, c.product);
  }
}

// A drive address number of two or three digits moves the fields after it along; the drive is
// still stored as the scan found it, so that the next start selects it again.
TEST_F(EditorTest, AspiDriveWithWideAddressNumbersIsStoredAsFound) {
  const std::string machine =
      "[aspi]\n"
      "drive = QUALSTAR | TLS-4000 | 0 3 0 0\n"
      "drive = WIDE | ADDRESSES | 10 123 7 45\n";
  UseOnlyMachine(machine);
  std::vector<FixtureRes> lib = StandardLibrary(kIfAspi);
  Put(lib, "DCFG", 15,
      AspiRecord({"QUALSTAR", "TLS-4000", {0, 3, 0, 0}}, {"QUALSTAR", "TLS-4000", {0, 3, 0, 0}},
                 {{"WIDE", "ADDRESSES", 0, 1}}));
  WriteLibrary(lib);
  Start();
  ASSERT_EQ(Items("cboList1").size(), 2u);
  EXPECT_EQ(ListText(C("cboList1"), 1),
            "WIDE ADDRESSES             <10,123,7> 045WIDE    ADDRESSES       ");
  // The recorded primary drive is the QUALSTAR at index 0, so this pick changes the panel and
  // sends the wide item through the field reader.
  Choose("cboList1", 1);
  // The stacker table names the drive: its forced-stacker box is offered.
  EXPECT_TRUE(Visible("chkStopStart"));
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), 1);
  Focus("chkStopStart");
  Key(keys::kSpace);
  Pump();
  PressOk();
  const Bytes dcfg = SavedRes("DCFG", 15);
  ASSERT_EQ(dcfg.size(), 66u + 32);
  EXPECT_EQ(std::string(dcfg.begin(), dcfg.begin() + 9), "WIDE     ");
  EXPECT_EQ(std::string(dcfg.begin() + 9, dcfg.begin() + 26), "ADDRESSES        ");
  // Cutting the item at fixed columns would store shifted names and numbers here. The exact values
  // 10, 123, 7 and 45 are also what the second start needs to find the drive again.
  EXPECT_EQ(Bytes(dcfg.begin() + 26, dcfg.begin() + 30), (Bytes{10, 123, 7, 45}));
  EXPECT_EQ(dcfg[66 + 26], 0);  // the box was cleared

  // The second run gets the same machine, so the scan finds the same two drives. Selecting index 1
  // then depends on the saved vendor, product and address matching what the scan returns.
  Restart();
  UseOnlyMachine(machine);
  Start();  // on the library the first run saved
  EXPECT_EQ(Index("cboList1"), 1);
}

// ---- Windows NT ---------------------------------------------------------------------------------

TEST_F(EditorTest, WindowsNtPanelShowsTheDrivesAndADisabledStackerBox) {
  StartOn(kIfNt);
  EXPECT_TRUE(Seen("The Windows NT driver found that some of the tape drives"));
  EXPECT_TRUE(Seen("Re-Scan button in the Interface Options... dialog."));
  // The vendor is padded to 8 characters and the product to 16, with a blank after each. The
  // address shows four numbers here, where an ASPI item shows three in brackets and the fourth
  // behind them.
  EXPECT_EQ(Items("cboList1"), std::vector<std::string>{"SONY     SDT-9000         <0,0,5,0>"});
  EXPECT_EQ(GetCaption(C("Label1")), "Drive &1:");
  EXPECT_EQ(GetProp(C("Label1"), Prop::kWidth), 9);
  EXPECT_EQ(GetProp(C("cboList1"), Prop::kWidth), 39);
  EXPECT_EQ(GetProp(C("cboList1"), Prop::kTop), 1);
  EXPECT_TRUE(Visible("chkStopStart"));
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kEnabled), 0);
  EXPECT_EQ(GetTag(C("cboList1")), "Select drive for all operations.");
}

TEST_F(EditorTest, WindowsNtDriveChoiceIsStored) {
  UseMachine("");
  std::vector<FixtureRes> lib = StandardLibrary(kIfNt);
  const uint8_t other[4] = {1, 2, 3, 4};
  Put(lib, "DCFG", 50, NtRecord("OTHER", "DRIVE", other));
  WriteLibrary(lib);
  Start();
  // The recorded drive is not on this machine, so nothing is selected. The pick that follows must
  // replace names and address alike.
  EXPECT_EQ(Index("cboList1"), -1);
  Choose("cboList1", 0);
  PressOk();
  const Bytes dcfg = SavedRes("DCFG", 50);
  ASSERT_EQ(dcfg.size(), 52u);
  const uint8_t sony[4] = {0, 0, 5, 0};
  // The names are stored padded with blanks to their full 8 and 16 characters, as the scan
  // delivers them, so the expected record has to be built with the padding.
  Bytes expected = NtRecord("SONY    ", "SDT-9000        ", sony);
  EXPECT_EQ(dcfg, expected);
}

TEST_F(EditorTest, ReScanStoresThePanelAndRebuildsItUnchanged) {
  StartOn(kIfNt);
  ASSERT_TRUE(Visible("cmdReScan"));
  EXPECT_EQ(Appearances("Some Drives In Use"), 1);
  EXPECT_EQ(Items("cboList1").size(), 1u);
  Focus("cmdReScan");
  Key(keys::kReturn);
  Pump();
  // The first appearance comes from building the panel at the start. The second shows that the
  // button scanned the drives again instead of just redrawing the list.
  EXPECT_EQ(Appearances("Some Drives In Use"), 2);
  EXPECT_EQ(Editor().changeFlags, 0);
  EXPECT_EQ(Index("cboList1"), 0);
}

// The driver is present but cannot be loaded, unlike the notice cases below, where DRVR 50 is
// missing and an error box precedes the notice. Here the notice must come up alone. Starting on
// RBX keeps the driver out of use until the interface is switched.
TEST_F(EditorTest, WindowsNtDriverThatDoesNotLoadGivesTheNoticeWithoutABox) {
  std::vector<FixtureRes> lib = StandardLibrary(kIfRbx);
  Put(lib, "DRVR", 50, Bytes(700, 0x90));  // no magic words: it cannot be loaded
  WriteLibrary(lib);
  Start();
  ChooseInterface(kIfNt);
  // rfind with position 0 can match at the very start and nowhere else, so this is a prefix test;
  // the rest of the long caption is left to the notice cases.
  EXPECT_EQ(GetCaption(C("Label1")).rfind(" Your KVT.RLB file does not contain a Windows NT", 0),
            0u);
  EXPECT_FALSE(Seen("Error:"));
  EXPECT_FALSE(Seen("Some Drives In Use"));
}

// The check box is one control shared by the panels. The Windows NT panel disables it, so the next
// panel has to enable it again or the user could not set Start/Stop there.
TEST_F(EditorTest, TheCheckBoxIsUsableAgainAfterTheWindowsNtPanel) {
  StartOn(kIfNt);
  ASSERT_EQ(GetProp(C("chkStopStart"), Prop::kEnabled), 0);
  ChooseInterface(kIfRb6);
  EXPECT_NE(GetProp(C("chkStopStart"), Prop::kEnabled), 0);
}

// ---- The notices of the drive panels ------------------------------------------------------------

struct NoticeCase {
  const char* what;
  uint16_t cardId;
  const char* machine;  // instead of the test machine; null: the test machine
  // The type of the resource taken out of the library; null leaves the library whole, and the id
  // below is then not used.
  const char* removeType;
  int16_t removeId;
  const char* caption;
  int height;
  const char* errorTitle;  // a box before the notice, or null
};

// Each drive panel can lose its place to a notice in three ways: the driver is missing, its DCFG
// is missing, or the machine has nothing to offer. The first two put up an error box whose number
// tells them apart, while the caption is the same. The captions are compared character for
// character, including the leading blank of the Windows NT text.
const NoticeCase kNotices[] = {
    {"ASPI without driver", kIfAspi, nullptr, "DRVR", 15,
     "Your KVT.RLB file does not contain an APSI driver. Contact Trelane to obtain a new "
     "KVT.RLB file if you wish to use the ASPI SCSI interface.",
     4, "Error: CARDOPTS.F>getASPI:1"},
    {"ASPI without DCFG", kIfAspi, nullptr, "DCFG", 15,
     "Your KVT.RLB file does not contain an APSI driver. Contact Trelane to obtain a new "
     "KVT.RLB file if you wish to use the ASPI SCSI interface.",
     4, "Error: CARDOPTS.F>getASPI:2"},
    {"NT without driver", kIfNt, nullptr, "DRVR", 50,
     " Your KVT.RLB file does not contain a Windows NT driver.  Contact Trelane to obtain new "
     "software if you wist to use this product while running Windows NT.",
     5, "Error: CARDOPTS.F>getNT:1"},
    {"NT without DCFG", kIfNt, nullptr, "DCFG", 50,
     " Your KVT.RLB file does not contain a Windows NT driver.  Contact Trelane to obtain new "
     "software if you wist to use this product while running Windows NT.",
     5, "Error: CARDOPTS.F>getNT:2"},
    {"ASPI without drives", kIfAspi, "[aspi]\n", nullptr, 0,
     "Tessel can't find any drives attached to the ASPI interface. Make sure that your drives "
     "are on-line before running Tessel.",
     4, nullptr},
    {"NT not running", kIfNt, "[nt]\n", nullptr, 0,
     "Tessel is unable to install the Windows NT interface.  Make sure that Windows NT is "
     "running, and check your KVT installation manual for more NT trouble shooting tips.",
     5, nullptr},
};

using DrivePanelNotice = EditorCaseTest<NoticeCase>;

TEST_P(DrivePanelNotice, TakesThePanelsPlace) {
  const NoticeCase& c = GetParam();
  if (c.machine != nullptr) UseOnlyMachine(c.machine);
  std::vector<FixtureRes> lib = StandardLibrary(c.cardId);
  if (c.removeType != nullptr) Remove(lib, c.removeType, c.removeId);
  WriteLibrary(lib);
  Start();
  // The error box must not end the program: the user still has to be able to choose another
  // interface.
  ASSERT_FALSE(Ended());
  EXPECT_EQ(GetCaption(C("Label1")), c.caption);
  EXPECT_EQ(GetProp(C("Label1"), Prop::kHeight), c.height);
  EXPECT_EQ(GetProp(C("Label1"), Prop::kWidth), 36);
  // The whole notice shows, none of it cut.
  EXPECT_TRUE(SeenWrapped(c.caption)) << c.caption;
  EXPECT_EQ(GetProp(C("Label1"), Prop::kAlignment), 0);
  EXPECT_TRUE(Visible("Label1"));
  EXPECT_FALSE(Visible("cboList1"));
  EXPECT_FALSE(Visible("chkStopStart"));
  if (c.errorTitle != nullptr) {
    EXPECT_TRUE(Seen(c.errorTitle));
  }
}

INSTANTIATE_TEST_SUITE_P(Panels, DrivePanelNotice, ::testing::ValuesIn(kNotices), CaseName());

// ---- Parallel Port ------------------------------------------------------------------------------

struct PortCase {
  const char* what;
  const char* machine;
  // The port's base address as the library records it, not a port number. The selected index is
  // found by comparing this address with the listed ones, and -1 means that no listed port has it.
  uint16_t recorded;
  std::vector<std::string> items;
  int32_t selected;
};

// Ports are numbered as listed, not by LPT number: with LPT1 absent, LPT2 at 0x278 becomes "Port
// 1" and LPT4 "Port 2". A dead port drops out the same way, moving 0x278 to index 0. Under Windows
// the ports are not tested, so the dead one stays listed and 0x278 is at index 1. With no port at
// all, "<None>" is selected whatever is recorded.
const PortCase kPorts[] = {
    {"two ports",
     "lpt1 = 0x378\nlpt2 = 0x278\n",
     0x278,
     {"Port 1 <0378h>        888", "Port 2 <0278h>        632"},
     1},
    {"none", "lpt1 = 0\nlpt2 = 0\n", 0x278, {"<None>"}, 0},
    {"no match", "lpt1 = 0x378\nlpt2 = 0\n", 0x3BC, {"Port 1 <0378h>        888"}, -1},
    {"LPT2 and LPT4",
     "lpt1 = 0\nlpt2 = 0x278\nlpt4 = 0x3BC\n",
     0x3BC,
     {"Port 1 <0278h>        632", "Port 2 <03BCh>        956"},
     1},
    {"a dead port",
     "lpt1 = 0x378\nlpt2 = 0x278\ndead_ports = 0x378\n",
     0x278,
     {"Port 1 <0278h>        632"},
     0},
    {"Windows no test",
     "windows = yes\nlpt1 = 0x378\nlpt2 = 0x278\ndead_ports = 0x378\n",
     0x278,
     {"Port 1 <0378h>        888", "Port 2 <0278h>        632"},
     1},
};

using ParallelPortList = EditorCaseTest<PortCase>;

TEST_P(ParallelPortList, ListsTheAnsweringPorts) {
  const PortCase& c = GetParam();
  UseOnlyMachine(c.machine);
  std::vector<FixtureRes> lib = StandardLibrary(kIfParallel);
  Put(lib, "CCIO", 5, CcioRecord(c.recorded));
  WriteLibrary(lib);
  Start();
  EXPECT_EQ(Items("cboList1"), c.items);
  EXPECT_EQ(Index("cboList1"), c.selected);
  EXPECT_EQ(GetTag(C("cboList1")), "Select printer port that KVT drive is connected to.");
}

INSTANTIATE_TEST_SUITE_P(Panels, ParallelPortList, ::testing::ValuesIn(kPorts), CaseName());

TEST_F(EditorTest, TheParallelPortPickedIsStored) {
  StartOn(kIfParallel);
  ASSERT_EQ(Selected("cboList1"), "Port 2 <0278h>        632");
  ChooseText("cboList1", "Port 1 <0378h>        888");
  PressOk();
  const Bytes ccio = SavedRes("CCIO", 5);
  ASSERT_EQ(ccio.size(), 8u);
  EXPECT_EQ(Word(ccio, 0), 0x378);
  const Bytes before = CcioRecord(0x278);
  // The port address fills the first word only. The other 6 bytes of the record must survive the
  // save.
  EXPECT_EQ(Bytes(ccio.begin() + 2, ccio.end()), Bytes(before.begin() + 2, before.end()));
}

// 0x3BC is recorded but not found, so the list has no selection and the panel's unit holds no
// value. Ok must then leave the file identical byte for byte, keeping the recorded port for a
// machine that has it.
TEST_F(EditorTest, AParallelPortListWithoutSelectionStoresNothing) {
  std::vector<FixtureRes> lib = StandardLibrary(kIfParallel);
  Put(lib, "CCIO", 5, CcioRecord(0x3BC));
  WriteLibrary(lib);
  Start();
  ASSERT_EQ(Index("cboList1"), -1);
  EXPECT_FALSE(UnitFor(kIfParallel)->set());
  PressOk();
  EXPECT_EQ(FileBytes(), Original());
}

// ---- LMQ ----------------------------------------------------------------------------------------

// DCFG 20 and the stacker box it gives; the box starts checked (the RB-6 panel shown first).
struct LmqCase {
  const char* what;
  size_t k260Entry;  // 3 or more: no entry the editor looks at names the K260
  uint8_t stacker;
  int value;
};

// The editor looks at the first three entries for the K260. In those rows the box shows the
// entry's flag, and a flag of 2 counts as checked. In the last row the K260 is beyond the entries
// looked at, so the box keeps the state the RB-6 panel left, which is 1.
const LmqCase kLmqCases[] = {
    {"K260 first, no stacker", 0, 0, 0}, {"K260 second, stacker", 1, 1, 1},
    {"K260 third, no stacker", 2, 0, 0}, {"K260 third, a flag of 2", 2, 2, 1},
    {"no K260 keeps the box", 5, 0, 1},
};

using LmqStacker = EditorCaseTest<LmqCase>;

TEST_P(LmqStacker, TheBoxShowsTheK260Entry) {
  const LmqCase& c = GetParam();
  std::vector<FixtureRes> lib = StandardLibrary(kIfRb6);
  Put(lib, "DCFG", 3, Rb6Record(0x330, 1, 9, 2));
  Put(lib, "DCFG", 20, LmqRecord(256, c.k260Entry, c.stacker));
  WriteLibrary(lib);
  Start();
  // The starting state has to be checked: a 0 afterwards then proves that the LMQ panel cleared
  // the box, and the row without a K260 proves that it left the box alone.
  ASSERT_EQ(GetProp(C("chkStopStart"), Prop::kValue), 1);
  ChooseInterface(kIfLmq);
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), c.value);
  EXPECT_TRUE(Visible("chkStopStart"));
  EXPECT_EQ(GetCaption(C("chkStopStart")), "&Stacker Installed");
  EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kTop), 0);
  EXPECT_EQ(Editor().changeFlags, 0);
}

INSTANTIATE_TEST_SUITE_P(Panels, LmqStacker, ::testing::ValuesIn(kLmqCases), CaseName());

// ---- What the panels share ----------------------------------------------------------------------

TEST_F(EditorTest, SwitchingPanelsHidesTheControlsOfThePanelLeft) {
  StartOn(kIfRb6);
  ASSERT_TRUE(Visible("cboList3"));
  ChooseInterface(kIfParallel);
  EXPECT_TRUE(Visible("Label1"));
  EXPECT_TRUE(Visible("cboList1"));
  for (const char* name : {"Label2", "cboList2", "Label4", "cboList3", "chkStopStart"})
    EXPECT_FALSE(Visible(name)) << name;
  EXPECT_EQ(GetCaption(C("Label1")), "Use &Port:");
  EXPECT_EQ(GetProp(C("Label1"), Prop::kAlignment), 1);
}

TEST_F(EditorTest, ChangeFlagsFollowTheDifferenceFromTheBuiltPanel) {
  StartOn(kIfRb6);
  Choose("cboList1", 0);
  Choose("cboList3", 0);
  EXPECT_EQ(Editor().changeFlags, kChangedList1 | kChangedList3);
  // The flags are a comparison with the panel as built, not a record of what was touched. Index 4
  // is 0x330 (after "Automatic", 0x300, 0x310 and 0x320), the recorded address, so the list's bit
  // clears while that of the IRQ list stays. The box behaves alike: a second press of Space takes
  // its bit back.
  Choose("cboList1", 4);  // back to 0x330
  EXPECT_EQ(Editor().changeFlags, kChangedList3);
  Focus("chkStopStart");
  Key(keys::kSpace);
  Pump();
  EXPECT_EQ(Editor().changeFlags, kChangedList3 | kChangedCheck);
  Key(keys::kSpace);
  Pump();
  EXPECT_EQ(Editor().changeFlags, kChangedList3);
}

// A flag stored as 2 shows as a checked box. Changing another control of the panel stores the
// panel, and the flag keeps its byte; only the user's own toggle of the box writes 0 or 1.
struct FlagCase {
  const char* what;
  uint16_t card;
  const char* type;
  int16_t id;
  Bytes record;
  size_t flag;         // the flag's offset in the saved record
  const char* change;  // a list of the panel to choose another item in; null: toggle the box
  int toggles;         // presses of Space on the box
  uint8_t saved;
};

// Both table entries hold a forced flag of 2, a value the editor itself does not write for a
// toggle, so a rewritten byte can be told from a kept one.
const Bytes kAspiFlags =
    AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"QUALSTAR", "TLS-4000", {0, 3, 0, 0}},
               {{"EXABYTE", "EXB-8505", 0, 2}, {"QUALSTAR", "TLS-4000", 0, 2}});
const Bytes kRb6Flags = Rb6Record(0x330, 2, 9, 2);
const Bytes kLmqFlags = LmqRecord(256, 1, 2);

// Toggling off and on again saves 2, not 1: the box ends as it was built, so it does not count as
// changed, and the other list is what causes the save. The ASPI flag is in the first stacker
// entry, 66 + 26. The LMQ flag is in the second 32-byte entry, 32 + 26, because kLmqFlags puts the
// K260 at index 1.
const FlagCase kFlagCases[] = {
    {"RB-6 start/stop, drive address changed", kIfRb6, "DCFG", 3, kRb6Flags, 2, "cboList2", 0, 2},
    {"RB-6 start/stop, IRQ changed", kIfRb6, "DCFG", 3, kRb6Flags, 2, "cboList3", 0, 2},
    {"RB-6 start/stop, toggled off", kIfRb6, "DCFG", 3, kRb6Flags, 2, nullptr, 1, 0},
    {"RB-6 start/stop, toggled off and on", kIfRb6, "DCFG", 3, kRb6Flags, 2, "cboList1", 2, 2},
    {"ASPI forced stacker, copy drive changed", kIfAspi, "DCFG", 15, kAspiFlags, 66 + 26,
     "cboList2", 0, 2},
    {"ASPI forced stacker, toggled off", kIfAspi, "DCFG", 15, kAspiFlags, 66 + 26, nullptr, 1, 0},
    {"LMQ stacker, toggled off", kIfLmq, "DCFG", 20, kLmqFlags, 32 + 26, nullptr, 1, 0},
};

using StoredFlag = EditorCaseTest<FlagCase>;

TEST_P(StoredFlag, OfTwoStaysAsStoredUnlessTheBoxIsToggled) {
  const FlagCase& c = GetParam();
  std::vector<FixtureRes> lib = StandardLibrary(c.card);
  Put(lib, c.type, c.id, c.record);
  WriteLibrary(lib);
  Start();
  ASSERT_EQ(GetProp(C("chkStopStart"), Prop::kValue), 1);
  for (int i = 0; i < c.toggles; ++i) {
    Focus("chkStopStart");
    Key(keys::kSpace);
    Pump();
  }
  // Picks an item other than the selected one, whichever that is: index 1 if 0 is selected,
  // otherwise 0.
  if (c.change != nullptr) Choose(c.change, Index(c.change) == 0 ? 1 : 0);
  // Without a change Ok would store nothing, and the flag would keep its byte for the wrong
  // reason.
  ASSERT_NE(Editor().changeFlags, 0);
  PressOk();
  const Bytes saved = SavedRes(c.type, c.id);
  ASSERT_GT(saved.size(), c.flag);
  EXPECT_EQ(saved[c.flag], c.saved);
  // Every other byte of the flag's neighbourhood is as stored.
  EXPECT_EQ(saved[c.flag + 1], c.record[c.flag + 1]);
}

INSTANTIATE_TEST_SUITE_P(Panels, StoredFlag, ::testing::ValuesIn(kFlagCases), CaseName());

struct HelpCase {
  uint16_t interface;
  const char* control;
  const char* text;
};

TEST_F(EditorTest, ControlsShowTheirHelpTextsOnTheHelpLine) {
  const std::vector<HelpCase> cases = {
      {kIfRb6, "cboList1", "Select address of RB-6 controller card."},
      {kIfRb6, "cboList2", "Select drive address."},
      {kIfRb6, "cboList3", "Select Interrupt Request Level of RB-6 card."},
      {kIfRb6, "chkStopStart", "Check this box if drive is a Stop/Start drive."},
      {kIfRbx, "cboList1", "Select address of RBX controller card."},
      {kIfRbx, "cboList2", "Select type of drive that is connected to RBX."},
      {kIfLmq, "chkStopStart", "Force drive to report that a stacker is installed."},
      {kIfParallel, "cboList1", "Select printer port that KVT drive is connected to."},
      {kIfRbx, "cmdOk", "Save changes to KVT.RLB and exit."},
      {kIfRbx, "cmdCancel", "Discard any changes and exit."},
  };
  StartOn(kIfRbx);
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.control);
    // The interface is chosen only when the case needs another panel, so neighbouring cases for
    // one panel run on it without rebuilding it. Ok and Cancel appear under RBX because their
    // texts need some panel to be up.
    if (Index("cboActiveDriver") != ListIndexOf(c.interface)) ChooseInterface(c.interface);
    Focus(c.control);
    EXPECT_EQ(GetHelpText(), c.text);
  }
}

struct TabCase {
  const char* what;
  uint16_t cardId;
  std::vector<std::string> order;  // from the interface list on
};

// Hidden controls are skipped, and so is a disabled one: on the Windows NT panel the stacker box
// is visible but not in the order. The last name repeats the first because Tab wraps around.
const TabCase kTabCases[] = {
    {"RBX",
     kIfRbx,
     {"cboActiveDriver", "cboList1", "cboList2", "cmdOk", "cmdCancel", "cboActiveDriver"}},
    {"RB-6",
     kIfRb6,
     {"cboActiveDriver", "cboList1", "cboList2", "cboList3", "chkStopStart", "cmdOk", "cmdCancel",
      "cboActiveDriver"}},
    {"Windows NT",
     kIfNt,
     {"cboActiveDriver", "cboList1", "cmdOk", "cmdCancel", "cmdReScan", "cboActiveDriver"}},
};

using TabOrder = EditorCaseTest<TabCase>;

TEST_P(TabOrder, VisitsTheShownControls) {
  const TabCase& c = GetParam();
  StartOn(c.cardId);
  Focus("cboActiveDriver");
  std::vector<std::string> order = {Name(FocusedControl())};
  // One Tab fewer than there are names, since the starting control is already in the list.
  for (size_t i = 1; i < c.order.size(); ++i) {
    Key(keys::kTab);
    Pump();
    order.push_back(Name(FocusedControl()));
  }
  EXPECT_EQ(order, c.order);
}

INSTANTIATE_TEST_SUITE_P(Panels, TabOrder, ::testing::ValuesIn(kTabCases), CaseName());

}  // namespace

// ---- Double clicks on the items of the dialog's lists
// --------------------------------------------

// The first click of a double click picks the item and closes the list; the second lands on what
// lay beneath it (Ok, the Start/Stop check box) and is dropped, unless it comes later than the
// double-click time.
struct DoubleClickCase {
  const char* what;
  uint16_t cardId;
  int listRow;  // the list's field, clicked to open it
  // This must be the row where the item is drawn and where the control beneath it lies once the
  // list has closed. A layout change moves both, and the rows here have to follow.
  int itemRow;  // the item's row in the open list (column 40)
  const char* item;
  const char* list;
  const char* beneath;  // what the second click reaches when it comes late
};

const DoubleClickCase kDoubleClicks[] = {
    {"IRQ 6 over Ok", kIfRb6, 11, 17, "IRQ 6", "cboList3", "Ok"},
    {"0x330 over Ok", kIfRbx, 9, 17, "0x330", "cboList1", "Ok"},
    {"RB-6 over its Start/Stop box", kIfRbx, 7, 12, "RB-6", "cboActiveDriver", "check box"},
};

using DoubleClickOnItem = EditorCaseTest<DoubleClickCase>;

// Each run clicks the same spot several times. The first click picks the item; what becomes of the
// others depends on the gap between neighbouring presses, so three presses 200 ms apart are judged
// by 200, not by the 400 between the first and the last.
TEST_P(DoubleClickOnItem, PicksTheItemOnlyAndASlowerSecondClickIsAClick) {
  const DoubleClickCase& c = GetParam();
  struct Run {
    int presses;
    int gap;
  };
  for (Run run : {Run{2, 0}, Run{3, 0}, Run{2, 200}, Run{3, 200}, Run{2, kDoubleClickMs + 1}}) {
    const int gap = run.gap;
    SCOPED_TRACE(std::to_string(run.presses) + " presses " + std::to_string(gap) + " ms apart");
    // Every run starts afresh, since a late second click can end the program and save the library.
    Restart();
    StartOn(c.cardId);
    ASSERT_FALSE(Ended());
    screen_.PushMouse(c.listRow, 40);
    Pump();
    // Confirms that the list is open with the item under the mouse. Otherwise the first click
    // would hit something else, and the later checks would fail without showing why.
    ASSERT_NE(screen_.Row(c.itemRow).find(c.item), std::string::npos) << screen_.Row(c.itemRow);
    for (int click = 0; click < run.presses; ++click) {
      // With a gap, the editor handles the earlier press before the screen's clock is moved on.
      // With no gap the presses are queued together and meet the editor in a single Pump, as in a
      // very fast double click.
      if (click > 0 && gap > 0) {
        Pump();
        screen_.Advance(gap);
      }
      screen_.PushMouse(c.itemRow, 40);
    }
    Pump();
    const bool late = gap > kDoubleClickMs;
    if (std::string(c.beneath) == "Ok") {
      // Ok on RBX asks about the card first; the input then runs dry: No.
      EXPECT_EQ(Ended(), late);
      EXPECT_EQ(Seen("Save Changes To Card?"), late && c.cardId == kIfRbx);
      // When the second click is late it presses Ok, and the item picked by the first click is
      // saved. Otherwise the file must still be untouched.
      EXPECT_EQ(FileBytes() != Original(), late);
      // The selection is read only while the dialog is still up; in the late run Ok has ended it.
      if (!late) {
        EXPECT_EQ(Selected(c.list).rfind(c.item, 0), 0u) << Selected(c.list);
      }
    } else {
      ASSERT_FALSE(Ended());
      // The list items may carry more text after the name, so the selection is compared by its
      // beginning.
      EXPECT_EQ(Selected(c.list).rfind(c.item, 0), 0u) << Selected(c.list);
      // The test library's RB-6 record has Start/Stop set: only a click of its own clears it.
      EXPECT_EQ(GetProp(C("chkStopStart"), Prop::kValue), late ? 0 : 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Panels, DoubleClickOnItem, ::testing::ValuesIn(kDoubleClicks), CaseName());
