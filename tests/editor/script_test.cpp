// kvt_cfg --get and --set: what each interface's keys read on a fixture library, what a set
// stores and what it refuses, the dry run, the card write, a failed save, and the command lines
// that are not understood. The dialog is never drawn: not one frame reaches the screen.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "config/records.h"
#include "editor/cardopts_script.h"
#include "editor/editor_fixture.h"
#include "platform/memory.h"
#include "platform/support_faults.h"
#include "ui/cmn_msgs.h"
#include "ui/misc.h"

namespace {

EDITOR_CASES_PRINT_AS_WHAT()

struct RunResult {
  std::string out;
  std::string err;
  // None of the exit statuses the tests expect (0, 1 and 2), so a result that was not filled in
  // cannot pass for one of them.
  int status = -1;
};

// The fixture machine's sections with the HP drive usable as well, for a Windows NT drive to
// choose.
const std::string kTwoNtDrivesMachine = [] {
  // Works on a copy of the fixture's text. rfind with position 0 is a prefix test, so the heading
  // and clock line are cut only where they open the text. Of the in-use marks only the first is
  // cut; with it gone, the drive it stood on can be offered, which the "Windows NT drive" set case
  // relies on.
  std::string machine = kTestMachine;
  const std::string clock = "[machine]\nclock = fast\n";
  if (machine.rfind(clock, 0) == 0) machine.erase(0, clock.size());
  const size_t inUse = machine.find(" | in-use");
  if (inUse != std::string::npos) machine.erase(inUse, std::string(" | in-use").size());
  return machine;
}();

// The standard library whose ASPI stacker entry lets the user force the stacker.
std::vector<FixtureRes> ForcedStackerLibrary(uint16_t cardId, uint8_t force) {
  // The whole of DCFG 15 is replaced: both drives stay the ones the other cases name, and the
  // single stacker entry ends in the force value given. With 1, --get shows aspi.stacker=yes; with
  // 0, a set case turns it on.
  std::vector<FixtureRes> r = StandardLibrary(cardId);
  Put(r, "DCFG", 15,
      AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"QUALSTAR", "TLS-4000", {0, 3, 0, 0}},
                 {{"EXABYTE", "EXB-8505", 0, force}}));
  return r;
}

// Record bytes as the panels store them, so that a case changes only what it names: DCFG 10
// holding its drive type's DTBL 1 entry, DCFG 15's drives with blank-ended texts.
void PutBytes(Bytes& b, size_t at, const Bytes& bytes) {
  // Overwrites in place and does not grow b, so at + bytes.size() must not exceed b.size();
  // SetCaseTest asserts this before it calls.
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
}

// Blanks fill the text up to width and no NUL is added: "EXABYTE" with width 9 gives seven letters
// and two blanks. A text longer than width is cut by the resize.
Bytes BlankEnded(const std::string& text, size_t width) {
  Bytes b(text.begin(), text.end());
  b.resize(width, ' ');
  return b;
}

// Each drive type has 32 bytes in the table, at 32 * type, and they go to byte 10 of the record,
// right behind the type word at byte 8. For type 4 that is table bytes 128-159 into record bytes
// 10-41. The type must lie inside the table and the record must have at least 42 bytes, since
// std::copy checks neither.
Bytes RbxRecordWithEntry(uint16_t io, uint16_t type) {
  Bytes b = RbxRecord(io, type);
  const Bytes table = DriveTableRecord();
  std::copy(table.begin() + 32 * type, table.begin() + 32 * type + 32, b.begin() + 10);
  return b;
}

// Lays one drive out as DCFG 15 holds it: vendor in bytes 0-8, product in bytes 9-25, then the
// address. With a four-byte address this makes 30 bytes, so a part put at 0 does not reach the
// second one at 32.
Bytes AspiDrivePart(const std::string& vendor, const std::string& product, Bytes address) {
  Bytes b = BlankEnded(vendor, 9);
  const Bytes p = BlankEnded(product, 17);
  b.insert(b.end(), p.begin(), p.end());
  b.insert(b.end(), address.begin(), address.end());
  return b;
}

// Brings the records into the form a set would write, as otherwise the padding and the copied
// table entry would show up as extra differences. DCFG 10 is replaced outright, so a change a case
// made to it before is lost. In DCFG 15 only bytes 0-29 and 32-61 are touched, so a case's stacker
// entries survive.
void UseStoredRecords(std::vector<FixtureRes>& r) {
  Put(r, "DCFG", 10, RbxRecordWithEntry(0x340, 4));
  for (const FixtureRes& res : r) {
    if (res.type != "DCFG" || res.id != 15) continue;
    // A copy is edited, and the function returns right after Put, so the loop does not go on over
    // a vector that has just been changed.
    Bytes aspi = res.data;
    PutBytes(aspi, 0, AspiDrivePart("EXABYTE", "EXB-8505", {0, 4, 0, 7}));
    PutBytes(aspi, 32, AspiDrivePart("QUALSTAR", "TLS-4000", {0, 3, 0, 0}));
    Put(r, "DCFG", 15, aspi);
    return;
  }
}

class ScriptTestBase {
 protected:
  // The program path is set after ResetMisc so that the reset cannot undo it.
  static void ResetServices() {
    ResetMsgs();
    ResetMisc();
    Misc().programPath = "/nonexistent/bin/kvt_cfg";
    ResetFileFaults();
  }
};

// kvt_cfg with these arguments (after the program's name), run in the fixture's directory.
template <typename Base>
class ScriptFixture : public Base, protected ScriptTestBase {
 protected:
  // The base is set up first, and the end handler is installed last, after the resets, so that
  // they cannot take it away again.
  void SetUp() override {
    Base::SetUp();
    ResetServices();
    // As kvt_cfg's main: a report that could not be a box ends the program with its status.
    SetProgramEndHandler([](int status) {
      Editor().exitStatus = status;
      EndForms();
    });
  }
  // The reverse of SetUp: planned faults are cleared first, so that the base's own cleaning up
  // does not run into them.
  void TearDown() override {
    ResetFileFaults();
    ResetMsgs();
    ResetMisc();
    Base::TearDown();
  }
  // Takes the place of the program's main: the arguments go through the real command line parser,
  // the request is left in Editor().script, and Start runs the editor to its end inside this
  // process. The state of a run stays behind, so a test that runs twice calls Restart in between.
  // The pointers in args must stay valid for the whole call.
  RunResult Run(std::vector<const char*> args) {
    args.insert(args.begin(), "kvt_cfg");
    RunResult r;
    std::string problem;
    ScriptRequest request;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this method
    // returns a result. After a parse error the run therefore still goes on, with the failure
    // recorded.
    EXPECT_TRUE(ParseScriptCommand(static_cast<int>(args.size()), args.data(), &request, &problem))
        << problem;
    // Has to be in place before Start, which is given no request of its own.
    Editor().script = request;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    this->Start("");
    // Both captures are ended before the checks below, so that nothing printed later ends up in
    // the result.
    r.err = testing::internal::GetCapturedStderr();
    r.out = testing::internal::GetCapturedStdout();
    r.status = Editor().exitStatus;
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty list of frames.
    EXPECT_TRUE(this->frames_.empty()) << "the dialog was drawn:\n" << this->frames_.front();
    EXPECT_TRUE(this->Ended());
    return r;
  }
  // The library as the fixture wrote it, with one resource replaced.
  LibContents OriginalWith(const std::string& type, int16_t id, const Bytes& data) {
    ParsedLib lib = ParseLibrary(this->Original());
    LibContents contents = Contents(lib);
    // Only the data half of the entry is replaced; the other half keeps what the file had. An id
    // the library lacks would be added here by operator[], and the comparison of the sizes would
    // then fail.
    contents[{type, id}].first = data;
    return contents;
  }
};

using ScriptTest = ScriptFixture<EditorTest>;

// A newline ends a line, so text that ends in one gives no empty last line, while an empty line in
// the middle is kept: "a\n\nb\n" gives "a", "" and "b". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    // Without a further newline find returns npos, which min turns into the end of the text, so an
    // unfinished last line is returned as well.
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The key=value lines of --get, by key, in their order.
std::vector<std::pair<std::string, std::string>> KeyLines(const std::string& out) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& line : Lines(out)) {
    // The first "=" separates key and value, so a value may hold more of them. A line without one
    // is reported as a failure and then left out, which also shows in the number of pairs.
    const size_t eq = line.find('=');
    EXPECT_NE(eq, std::string::npos) << line;
    if (eq != std::string::npos) pairs.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return pairs;
}

// A key that is printed with an empty value and a key that is not printed both return "", but the
// second also records a failure. Cases that expect an empty value therefore still prove that the
// line is there.
std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& pairs,
                    const std::string& key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  ADD_FAILURE() << "no line for " << key;
  return {};
}

// A type without a name gives "" here, because building a std::string from a null pointer is
// undefined.
std::string DriveTypeName(uint16_t type) {
  const char* name = RbxDriveTypeName(type);
  return name != nullptr ? name : "";
}

// ---- --get ------------------------------------------------------------------------------------

TEST_F(ScriptTest, GetPrintsTheRecordedInterfaceAndEveryKeyInItsOrder) {
  WriteLibrary(StandardLibrary(kIfRbx));
  const RunResult r = Run({"--get"});
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  const std::vector<std::string> expected = {
      "interface=RBX",
      "aspi.drive=EXABYTE EXB-8505 0:4:0:7",
      "aspi.stacker=yes",
      "pport.port=Port 2 <0278h>",
      "lmq.stacker=yes",
      "rb6.address=0x330",
      "rb6.drive_address=2",
      "rb6.irq=IRQ 9",
      "rb6.start_stop=yes",
      "rbx.address=0x340",
      "rbx.drive_type=" + DriveTypeName(4),
      "nt.drive=SONY SDT-9000 0:0:5:0",
      "nt.stacker=no",
  };
  EXPECT_EQ(Lines(r.out), expected);
  // The keys are those the program names, in the same order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : KeyLines(r.out)) keys.push_back(key);
  std::vector<std::string> named = {kInterfaceKey};
  for (const ScriptKeyInfo& key : ScriptKeys()) named.push_back(key.name);
  EXPECT_EQ(keys, named);
  // The in-use Windows NT drive is passed on, in words for a script: no button to press.
  EXPECT_EQ(r.err,
            "kvt_cfg: some Windows NT tape drives are in use by other applications and are not "
            "offered;\nkvt_cfg: end the applications that use them and run the command again to "
            "offer them.\n");
  EXPECT_EQ(FileBytes(), Original());
}

// One library and machine, and what --get shows for it. A null change keeps the standard library,
// null machine lines keep the fixture's machine, and expected names just the keys the case is
// about.
struct GetCase {
  const char* what;
  uint16_t cardId;
  std::function<void(std::vector<FixtureRes>&)> change;
  const char* machineLines;  // added to the [machine] section
  std::vector<std::pair<std::string, std::string>> expected;
};

using GetCaseTest = ScriptFixture<EditorCaseTest<GetCase>>;

TEST_P(GetCaseTest, ShowsWhatThePanelShows) {
  const GetCase& c = GetParam();
  std::vector<FixtureRes> library = StandardLibrary(c.cardId);
  if (c.change) c.change(library);
  WriteLibrary(library);
  if (c.machineLines != nullptr) UseMachine(c.machineLines);
  const RunResult r = Run({"--get"});
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  const auto pairs = KeyLines(r.out);
  // Catches keys that vanish: a panel without a value still has to print its line. The 1 is the
  // interface key.
  EXPECT_EQ(pairs.size(), ScriptKeys().size() + 1) << r.out;
  for (const auto& [key, value] : c.expected) EXPECT_EQ(ValueOf(pairs, key), value) << key;
  EXPECT_EQ(FileBytes(), Original());
}

// Drive 0:0:9:0, an address the fixture's machine does not have; its drives are at 0:0:4:0 and
// 0:0:5:0.
const uint8_t kUnknownNtDrive[4] = {0, 0, 9, 0};

// An empty expected value means the record holds something the panel's list cannot show.
// Rb6Record(0, 0, 8, 7) is address, start/stop, interrupt level and drive address: address 0 reads
// as "Automatic", level 8 is not among the offered IRQs and reads as empty, while 7 is shown as it
// stands. Where the ASPI or Windows NT part is empty, the run still ends with status 0.
INSTANTIATE_TEST_SUITE_P(
    Script, GetCaseTest,
    ::testing::Values(
        GetCase{"RB-6 recorded", kIfRb6, nullptr, nullptr, {{"interface", "RB-6"}}},
        GetCase{"RB-6 on a Micro Channel machine shows as QM/3",
                kIfRb6,
                nullptr,
                "micro_channel = yes\n",
                {{"interface", "QM/3"}}},
        GetCase{"QM/3 recorded as its own id", kIfQm3, nullptr, nullptr, {{"interface", "QM/3"}}},
        GetCase{"ASPI recorded", kIfAspi, nullptr, nullptr, {{"interface", "ASPI"}}},
        GetCase{"Windows NT recorded", kIfNt, nullptr, nullptr, {{"interface", "Windows NT"}}},
        GetCase{"an id no item carries shows no interface",
                kIfRbx,
                [](std::vector<FixtureRes>& r) { Put(r, "CARD", 1, CardRecord(99, 700)); },
                nullptr,
                {{"interface", ""}}},
        GetCase{"RB-6 automatic address, an interrupt level the list lacks, no start/stop",
                kIfRbx,
                [](std::vector<FixtureRes>& r) { Put(r, "DCFG", 3, Rb6Record(0, 0, 8, 7)); },
                nullptr,
                {{"rb6.address", "Automatic"},
                 {"rb6.irq", ""},
                 {"rb6.drive_address", "7"},
                 {"rb6.start_stop", "no"}}},
        GetCase{"RBX address and drive type the lists lack",
                kIfRbx,
                [](std::vector<FixtureRes>& r) { Put(r, "DCFG", 10, RbxRecord(0x345, 99)); },
                nullptr,
                {{"rbx.address", ""}, {"rbx.drive_type", ""}}},
        GetCase{"RBX another drive type",
                kIfRbx,
                [](std::vector<FixtureRes>& r) { Put(r, "DCFG", 10, RbxRecord(0x100, 9)); },
                nullptr,
                {{"rbx.address", "0x100"}, {"rbx.drive_type", DriveTypeName(9)}}},
        GetCase{"ASPI forced stacker entry",
                kIfRbx,
                [](std::vector<FixtureRes>& r) { r = ForcedStackerLibrary(kIfRbx, 1); },
                nullptr,
                {{"aspi.stacker", "yes"}}},
        GetCase{"ASPI primary drive the scan did not find: no drive, no stacker box",
                kIfRbx,
                [](std::vector<FixtureRes>& r) {
                  // SDX-300 at 1:2:0:0 is not on the machine. The stacker value hangs on the
                  // chosen drive, so it turns empty together with the drive.
                  Put(r, "DCFG", 15,
                      AspiRecord({"SONY", "SDX-300", {1, 2, 0, 0}}, {"QUALSTAR", "TLS-4000", {}},
                                 {{"EXABYTE", "EXB-8505", 1, 0}}));
                },
                nullptr,
                {{"aspi.drive", ""}, {"aspi.stacker", ""}}},
        GetCase{"ASPI QUALSTAR primary, no stacker entry for it",
                kIfRbx,
                [](std::vector<FixtureRes>& r) {
                  // Here the drive is found, but the one stacker entry is for the EXABYTE, so the
                  // drive shows and the stacker stays empty.
                  Put(r, "DCFG", 15,
                      AspiRecord({"QUALSTAR", "TLS-4000", {0, 3, 0, 0}},
                                 {"QUALSTAR", "TLS-4000", {}}, {{"EXABYTE", "EXB-8505", 1, 0}}));
                },
                nullptr,
                {{"aspi.drive", "QUALSTAR TLS-4000 0:3:0:0"}, {"aspi.stacker", ""}}},
        GetCase{"no ASPI driver in the library",
                kIfRbx,
                [](std::vector<FixtureRes>& r) { Remove(r, "DRVR", kIfAspi); },
                nullptr,
                {{"aspi.drive", ""}, {"aspi.stacker", ""}, {"rbx.address", "0x340"}}},
        GetCase{"Windows NT drive the scan did not find",
                kIfRbx,
                [](std::vector<FixtureRes>& r) {
                  Put(r, "DCFG", 50, NtRecord("SONY", "SDT-9000", kUnknownNtDrive));
                },
                nullptr,
                {{"nt.drive", ""}}},
        GetCase{"LMQ stacker off",
                kIfRbx,
                [](std::vector<FixtureRes>& r) { Put(r, "DCFG", 20, LmqRecord(256, 1, 0)); },
                nullptr,
                {{"lmq.stacker", "no"}}},
        GetCase{"Parallel Port recorded on the first port",
                kIfRbx,
                [](std::vector<FixtureRes>& r) { Put(r, "CCIO", 5, CcioRecord(0x378)); },
                nullptr,
                {{"pport.port", "Port 1 <0378h>"}}},
        GetCase{"no printer port answers",
                kIfRbx,
                nullptr,
                "dead_ports = 0x378 0x278\n",
                {{"pport.port", "<None>"}}}),
    CaseName{});

// The same values as the text form, with three differences in shape: keys are grouped by the part
// before the dot, yes and no become booleans, and a value the panel cannot show is null. The drive
// address stays a string.
TEST_F(ScriptTest, GetJsonIsOneDocumentWithAnObjectPerInterface) {
  std::vector<FixtureRes> library = StandardLibrary(kIfAspi);
  // 0x345 is not in the address list, so rbx.address has to come out as null, while the drive type
  // beside it is still shown.
  Put(library, "DCFG", 10, RbxRecord(0x345, 4));
  WriteLibrary(library);
  const RunResult r = Run({"--get", "--json"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  // With the last argument false the parser does not throw on bad text but returns a discarded
  // value, which the next line tests for.
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  const nlohmann::json expected = {
      {"interface", "ASPI"},
      {"aspi", {{"drive", "EXABYTE EXB-8505 0:4:0:7"}, {"stacker", true}}},
      {"pport", {{"port", "Port 2 <0278h>"}}},
      {"lmq", {{"stacker", true}}},
      {"rb6",
       {{"address", "0x330"}, {"drive_address", "2"}, {"irq", "IRQ 9"}, {"start_stop", true}}},
      {"rbx", {{"address", nullptr}, {"drive_type", DriveTypeName(4)}}},
      {"nt", {{"drive", "SONY SDT-9000 0:0:5:0"}, {"stacker", false}}},
  };
  EXPECT_EQ(doc, expected) << doc.dump(2);
  // The document keeps the order of the text form.
  std::vector<std::string> order;
  // nlohmann::json sorts its keys, so the comparison above cannot see their order; it is read from
  // the raw text instead.
  for (const std::string& line : Lines(r.out)) {
    // Top-level keys are indented by two blanks, so the quote is the third character. Deeper keys
    // have a blank there and are skipped. The size test comes first because it guards the
    // indexing.
    if (line.size() > 2 && line[0] == ' ' && line[2] == '"')
      order.push_back(line.substr(3, line.find('"', 3) - 3));
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"interface", "aspi", "pport", "lmq", "rb6", "rbx", "nt"}));
  EXPECT_EQ(FileBytes(), Original());
}

// ---- --set ------------------------------------------------------------------------------------

struct SetCase {
  const char* what;
  // Bare pointers, so they must point to literals or to strings that live as long as the program,
  // such as kType7.
  std::vector<const char*> settings;
  std::function<void(std::vector<FixtureRes>&)> library;  // null: the standard one (RBX)
  const char* machine;  // null: the fixture machine; otherwise its whole [machine] section
  std::string type;     // the one resource that changes
  int16_t id;
  size_t offset;  // where its changed bytes are
  // What the bytes from offset on must be after the set; all the other bytes of the library's data
  // are expected to be unchanged.
  Bytes bytes;
};

using SetCaseTest = ScriptFixture<EditorCaseTest<SetCase>>;

// The expected library is the original with a few bytes laid over one resource, and the saved one
// is compared with it resource by resource. A stray change anywhere else fails, even where a case
// gives several settings.
TEST_P(SetCaseTest, StoresWhatThePanelStoresAndNothingElse) {
  const SetCase& c = GetParam();
  std::vector<FixtureRes> library = StandardLibrary(kIfRbx);
  if (c.library) c.library(library);
  // Comes after the case's own change, because it reads the DCFG 15 that the change may have put
  // in. Without it the saved texts would differ from the original in their padding as well.
  UseStoredRecords(library);
  WriteLibrary(library);
  if (c.machine != nullptr) UseOnlyMachine(c.machine);
  std::vector<const char*> args = {"--set"};
  args.insert(args.end(), c.settings.begin(), c.settings.end());
  const RunResult r = Run(args);
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_NE(r.out.find("changed " + c.type + " " + std::to_string(c.id) + ": data"),
            std::string::npos)
      << r.out;
  Bytes changed = Contents(ParseLibrary(Original()))[{c.type, c.id}].first;
  // An assertion, as PutBytes would write past the end of a record that is too short.
  ASSERT_GE(changed.size(), c.offset + c.bytes.size());
  PutBytes(changed, c.offset, c.bytes);
  const LibContents expected = OriginalWith(c.type, c.id, changed);
  const LibContents saved = Contents(Saved());
  // Equal sizes, together with each expected key being found below, mean that both libraries hold
  // the same resources.
  ASSERT_EQ(saved.size(), expected.size());
  for (const auto& [key, value] : expected) {
    const auto found = saved.find(key);
    ASSERT_NE(found, saved.end()) << key.first << " " << key.second;
    // Drivers are compared in both halves of their entry, the other resources in their data alone.
    // EXPECT_TRUE around the comparison keeps gtest from printing two whole drivers when they
    // differ.
    if (key.first == "DRVR") {
      EXPECT_TRUE(found->second == value) << key.first << " " << key.second;
    } else {
      EXPECT_EQ(found->second.first, value.first) << key.first << " " << key.second;
    }
  }
  // Nothing went to the card without --write-card.
  for (const std::string& line : Trace()) EXPECT_NE(line.rfind("rbx-config", 0), 0u) << line;
}

// Low byte first, as the records store their words: 0x3E0 gives E0 03.
Bytes Word(uint16_t value) {
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

// The first argument is taken by value, so the caller's bytes stay as they were and calls can be
// nested.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// DCFG 10 from byte 8: the drive type, then its DTBL 1 entry.
Bytes TypeAndEntry(uint16_t type) {
  // The entry starts at index 2, behind the type word, hence the 2 + in the lines below. Its bytes
  // count up from type * 8, except for the word at 24, which is 1000 + type. For type 7 they start
  // at 56, and the word is 1007, stored as EF 03. The 34 bytes cover record bytes 8-41.
  Bytes b = Word(type);
  for (size_t k = 0; k < 32; ++k) b.push_back(static_cast<uint8_t>(type * 8 + k));
  b[2 + 24] = static_cast<uint8_t>((1000 + type) & 0xFF);
  b[2 + 25] = static_cast<uint8_t>((1000 + type) >> 8);
  return b;
}

// A named string at namespace scope, because the cases keep its c_str() and a temporary would be
// gone by the time they run.
const std::string kType7 = "rbx.drive_type=" + DriveTypeName(7);

// A field of exactly width bytes whose last byte is chosen: a blank for the ASPI record, NUL for
// the Windows NT one. Text("HP", 9, 0) is "HP", six blanks and a NUL. A text of width or more is
// cut to width - 1.
Bytes Text(const std::string& text, size_t width, uint8_t end) {
  Bytes b(text.begin(), text.end());
  b.resize(width - 1, ' ');
  b.push_back(end);
  return b;
}

// Several cases add a setting that equals the stored value, such as nt.stacker=no or
// rbx.address=0x340, to show that it leaves no trace. The RB-6 case gives its keys out of record
// order, yet the words land as address, start/stop, interrupt level and drive address. Case and
// blanks in a value do not matter: " 0X3e0 " stores 0x3E0, and "windows  nt" finds Windows NT.
INSTANTIATE_TEST_SUITE_P(
    Script, SetCaseTest,
    ::testing::Values(
        SetCase{"RBX address", {"rbx.address=0x300"}, nullptr, nullptr, "DCFG", 10, 0, Word(0x300)},
        SetCase{"RBX address with a short CARD that stays as it is",
                {"rbx.address=0x300", "lmq.stacker=yes"},
                [](std::vector<FixtureRes>& r) {
                  // The card record is cut to 16 bytes. As no interface is given, it has to be
                  // saved at that length and not filled up, while the RBX address still changes.
                  Bytes card = CardRecord(kIfRbx, DriverSizeOf(kIfRbx));
                  card.resize(16);
                  Put(r, "CARD", 1, card);
                },
                nullptr,
                "DCFG",
                10,
                0,
                Word(0x300)},
        SetCase{"RBX address in other case and blanks",
                {"rbx.address= 0X3e0 "},
                nullptr,
                nullptr,
                "DCFG",
                10,
                0,
                Word(0x3E0)},
        SetCase{"RBX drive type copies its table entry",
                {kType7.c_str()},
                nullptr,
                nullptr,
                "DCFG",
                10,
                8,
                TypeAndEntry(7)},
        SetCase{"RB-6 automatic address",
                {"rb6.address=automatic"},
                nullptr,
                nullptr,
                "DCFG",
                3,
                0,
                Word(0)},
        SetCase{"RB-6 every key",
                {"rb6.address=0x360", "rb6.start_stop=no", "rb6.irq=IRQ 12", "rb6.drive_address=5"},
                nullptr,
                nullptr,
                "DCFG",
                3,
                0,
                Concat(Concat(Word(0x360), Word(0)), Concat(Word(12), Word(5)))},
        SetCase{"LMQ stacker off", {"lmq.stacker=no"}, nullptr, nullptr, "DCFG", 20, 26, {0}},
        SetCase{"Parallel Port first port",
                {"pport.port=Port 1 <0378h>"},
                nullptr,
                nullptr,
                "CCIO",
                5,
                0,
                Word(0x378)},
        SetCase{
            "ASPI primary drive",
            {"aspi.drive=qualstar tls-4000 0:3:0:0"},
            nullptr,
            nullptr,
            "DCFG",
            15,
            0,
            Concat(Concat(Text("QUALSTAR", 9, ' '), Text("TLS-4000", 17, ' ')), Bytes{0, 3, 0, 0})},
        SetCase{"ASPI forced stacker",
                {"aspi.stacker=yes"},
                [](std::vector<FixtureRes>& r) { r = ForcedStackerLibrary(kIfRbx, 0); },
                nullptr,
                "DCFG",
                15,
                66 + 26,
                {1}},
        SetCase{"Windows NT drive",
                {"nt.drive=HP C1533A 0:0:4:0", "nt.stacker=no"},
                nullptr,
                kTwoNtDrivesMachine.c_str(),
                "DCFG",
                50,
                4,
                Concat(Bytes{0, 0, 4, 0}, Concat(Text("HP", 9, 0), Text("C1533A", 17, 0)))},
        SetCase{"interface LMQ",
                {"interface=LMQ"},
                nullptr,
                nullptr,
                "CARD",
                1,
                0,
                Concat(Word(kIfLmq), Word(DriverSizeOf(kIfLmq)))},
        SetCase{"interface Windows NT in any case",
                {"interface=windows  nt"},
                nullptr,
                nullptr,
                "CARD",
                1,
                0,
                Concat(Word(kIfNt), Word(DriverSizeOf(kIfNt)))},
        SetCase{"interface QM/3 is recorded as RB-6",
                {"interface=QM/3"},
                nullptr,
                nullptr,
                "CARD",
                1,
                0,
                Concat(Word(kIfRb6), Word(DriverSizeOf(kIfRb6)))},
        SetCase{"interface with a panel value of another interface",
                {"interface=RB-6", "rbx.address=0x340"},
                nullptr,
                nullptr,
                "CARD",
                1,
                0,
                Concat(Word(kIfRb6), Word(DriverSizeOf(kIfRb6)))}),
    CaseName{});

// Uses the fixture's records without UseStoredRecords, so it also shows what a set rewrites beyond
// the named value. The Windows NT drive given is the one already stored, and no interface key is
// given, so neither of those two records may differ.
TEST_F(ScriptTest, SettingsOfSeveralInterfacesAreStoredTogetherAndTheRecordedOneStays) {
  WriteLibrary(StandardLibrary(kIfRbx));
  const RunResult r = Run({"--set", "nt.drive=SONY SDT-9000 0:0:5:0", "rb6.irq=IRQ 3",
                           "aspi.drive=QUALSTAR TLS-4000 0:3:0:0", "lmq.stacker=no"});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  LibContents expected = Contents(ParseLibrary(Original()));
  Bytes& rb6 = expected[{"DCFG", 3}].first;
  // The interrupt level is the third word, so its low byte is byte 4. It goes from 9 to 3, and the
  // high byte stays 0.
  rb6[4] = 3;
  expected[{"DCFG", 20}].first[26] = 0;
  Bytes& aspi = expected[{"DCFG", 15}].first;
  const Bytes primary =
      Concat(Concat(Text("QUALSTAR", 9, ' '), Text("TLS-4000", 17, ' ')), Bytes{0, 3, 0, 0});
  std::copy(primary.begin(), primary.end(), aspi.begin());
  // The copy drive's vendor field, NUL-ended when read, is stored blank-ended.
  aspi[32 + 8] = ' ';
  // The last byte of the copy drive's product field, which takes up bytes 41-57 of the record.
  aspi[32 + 9 + 16] = ' ';
  // "TLS-4000" fills bytes 41-48, so the blanks run from 49 to 56. The vendor "QUALSTAR" fills
  // eight of its nine bytes, so one blank was enough there.
  for (size_t i = 32 + 9 + 8; i < 32 + 9 + 16; ++i) aspi[i] = ' ';
  EXPECT_EQ(Contents(Saved()), expected);
}

TEST_F(ScriptTest, ANothingToChangeSetLeavesTheFileAsItWas) {
  WriteLibrary(StandardLibrary(kIfRbx));
  // Each value is the one the library already holds, so the set is accepted but has nothing to
  // store.
  const RunResult r = Run({"--set", "rbx.address=0x340", "interface=RBX", "rb6.irq=IRQ 9"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, "nothing to change\n");
  EXPECT_EQ(FileBytes(), Original());
}

// What --get prints, given back to --set, changes nothing: also the keys the panels show empty.
TEST_F(ScriptTest, GetOutputGivenToSetChangesNothing) {
  // The two records put in below hold an address and a drive the panels cannot show, so --get
  // prints empty values for them.
  std::vector<FixtureRes> library = StandardLibrary(kIfNt);
  Put(library, "DCFG", 10, RbxRecord(0x345, 4));
  Put(library, "DCFG", 15,
      AspiRecord({"SONY", "SDX-300", {1, 2, 0, 0}}, {"QUALSTAR", "TLS-4000", {}},
                 {{"EXABYTE", "EXB-8505", 1, 0}}));
  WriteLibrary(library);
  const RunResult get = Run({"--get"});
  ASSERT_EQ(get.status, kExitOk) << get.err;
  const std::vector<std::string> lines = Lines(get.out);
  // Makes sure that empty values are really among the lines; without them the second half of the
  // test would prove less than it says.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "rbx.address="), lines.end()) << get.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "aspi.stacker="), lines.end()) << get.out;
  const Bytes before = FileBytes();
  // The get left its state in the editor, so it is started anew before the set; the library file
  // stays.
  Restart();
  std::vector<const char*> args = {"--set"};
  // The pointers lead into lines, which therefore must not change until Run is done. Each line is
  // one argument, blanks included, as no shell splits it.
  for (const std::string& line : lines) args.push_back(line.c_str());
  const RunResult set = Run(args);
  EXPECT_EQ(set.status, kExitOk) << set.err;
  EXPECT_EQ(set.out, "nothing to change\n");
  EXPECT_EQ(FileBytes(), before);
}

struct RefusalCase {
  const char* what;
  std::vector<const char*> settings;
  std::function<void(std::vector<FixtureRes>&)> library;
  // Compared in full and in order, so the wording and the order of the offered values are part of
  // what the case fixes.
  std::vector<std::string> refusals;  // the lines on standard error, after "kvt_cfg: "
};

using RefusalCaseTest = ScriptFixture<EditorCaseTest<RefusalCase>>;

TEST_P(RefusalCaseTest, NamesTheKeyListsWhatIsAllowedAndSavesNothing) {
  const RefusalCase& c = GetParam();
  std::vector<FixtureRes> library = StandardLibrary(kIfRbx);
  if (c.library) c.library(library);
  WriteLibrary(library);
  std::vector<const char*> args = {"--set", "--write-card"};
  args.insert(args.end(), c.settings.begin(), c.settings.end());
  const RunResult r = Run(args);
  EXPECT_EQ(r.status, kExitFailed);
  std::vector<std::string> expected;
  for (const std::string& refusal : c.refusals) expected.push_back("kvt_cfg: " + refusal);
  expected.push_back("kvt_cfg: nothing was saved");
  // Every line is the program's; the notice of drives in use (see above) may come first.
  std::vector<std::string> lines = Lines(r.err);
  if (!lines.empty() && lines.front().find("are in use by other applications") != std::string::npos)
    lines.erase(lines.begin(), lines.begin() + std::min<size_t>(2, lines.size()));
  EXPECT_EQ(lines, expected) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(FileBytes(), Original());
  for (const std::string& line : Trace()) EXPECT_NE(line.rfind("rbx-config", 0), 0u) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Script, RefusalCaseTest,
    ::testing::Values(
        RefusalCase{"an RBX address the list lacks",
                    {"rbx.address=0x345"},
                    nullptr,
                    {"rbx.address=0x345 refused: the RBX panel offers 0x100, 0x110, 0x220, 0x250, "
                     "0x260, 0x280, 0x290, 0x2A0, 0x300, 0x310, 0x320, 0x330, 0x340, 0x350, "
                     "0x360, 0x3E0"}},
        RefusalCase{"an empty value where the panel shows one",
                    {"rbx.drive_type="},
                    nullptr,
                    {"rbx.drive_type= refused: the RBX panel offers " +
                     [] {
                       std::vector<std::string> names;
                       for (const RbxDriveType& type : RbxDriveTypeList())
                         names.push_back(type.name);
                       std::string text;
                       for (const std::string& name : names)
                         text += (text.empty() ? "" : ", ") + name;
                       return text;
                     }()}},
        RefusalCase{"an ASPI drive the scan did not find",
                    {"aspi.drive=SONY SDX-300 1:2:0:0"},
                    nullptr,
                    {"aspi.drive=SONY SDX-300 1:2:0:0 refused: the ASPI panel offers QUALSTAR "
                     "TLS-4000 0:3:0:0, EXABYTE EXB-8505 0:4:0:7"}},
        RefusalCase{"a printer port that did not answer",
                    {"pport.port=Port 3 <03BCh>"},
                    nullptr,
                    {"pport.port=Port 3 <03BCh> refused: the Parallel Port panel offers Port 1 "
                     "<0378h>, Port 2 <0278h>"}},
        RefusalCase{"an in-use Windows NT drive",
                    {"nt.drive=HP C1533A 0:0:4:0"},
                    nullptr,
                    {"nt.drive=HP C1533A 0:0:4:0 refused: the Windows NT panel offers SONY "
                     "SDT-9000 0:0:5:0"}},
        RefusalCase{"the stacker the Windows NT driver reports",
                    {"nt.stacker=yes"},
                    nullptr,
                    {"nt.stacker=yes refused: the Windows NT panel offers no"}},
        RefusalCase{"the stacker an ASPI drive reports itself",
                    {"aspi.stacker=no"},
                    nullptr,
                    {"aspi.stacker=no refused: the ASPI panel offers yes"}},
        RefusalCase{"a stacker box the ASPI drive does not have",
                    {"aspi.drive=QUALSTAR TLS-4000 0:3:0:0", "aspi.stacker=yes"},
                    nullptr,
                    {"aspi.stacker=yes refused: the ASPI panel shows no box for it here; its "
                     "value is empty"}},
        RefusalCase{"a check box value other than yes or no",
                    {"rb6.start_stop=1"},
                    nullptr,
                    {"rb6.start_stop=1 refused: the RB-6 panel offers yes, no"}},
        RefusalCase{"an interface the list lacks",
                    {"interface=SCSI"},
                    nullptr,
                    {"interface=SCSI refused: the interface list offers ASPI, Parallel Port, LMQ, "
                     "RB-6, RBX, QM/3, Windows NT"}},
        RefusalCase{"a control byte in a value is not sent to the terminal",
                    {"interface=\x1b[2J"},
                    nullptr,
                    {"interface=\\x1B[2J refused: the interface list offers ASPI, Parallel Port, "
                     "LMQ, RB-6, RBX, QM/3, Windows NT"}},
        RefusalCase{"an interface whose driver the library lacks",
                    {"interface=LMQ", "lmq.stacker=no"},
                    [](std::vector<FixtureRes>& r) { Remove(r, "DRVR", kIfLmq); },
                    {"lmq.stacker=no refused: the library has no LMQ driver",
                     "interface=LMQ refused: the interface list offers ASPI, Parallel Port, RB-6, "
                     "RBX, QM/3, Windows NT"}},
        RefusalCase{"one refused value among accepted ones",
                    {"rbx.address=0x300", "rb6.irq=IRQ 8", "lmq.stacker=no"},
                    nullptr,
                    {"rb6.irq=IRQ 8 refused: the RB-6 panel offers IRQ 0, IRQ 3, IRQ 4, IRQ 5, "
                     "IRQ 6, IRQ 7, IRQ 9, IRQ 10, IRQ 11, IRQ 12, IRQ 14, IRQ 15"}}),
    CaseName{});

// The panel built again after its drive was applied shows its notice again; a script prints it
// once.
TEST_F(ScriptTest, ANoticeIsPrintedOnceThoughThePanelIsBuiltAgainForTheDrive) {
  WriteLibrary(StandardLibrary(kIfRbx));
  UseOnlyMachine(
      "[nt]\ndrive = SONY | SDT-9000 | 0 0 5 0\ndrive = HP | C1533A | 0 0 4 0 | in-use\n"
      "drive = IBM | ULT3580 | 0 0 6 0 | stacker\n");
  const RunResult r = Run({"--set", "nt.drive=IBM ULT3580 0:0:6:0", "nt.stacker=yes"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  const std::string notice =
      "kvt_cfg: some Windows NT tape drives are in use by other "
      "applications and are not offered;\n";
  const size_t first = r.err.find(notice);
  ASSERT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(notice, first + 1), std::string::npos) << r.err;
}

// ---- Settings that travel --------------------------------------------------------------------

// --get --json on one machine, --set --json with that document on another: the same settings
// where the other machine's panels offer them, a second run changes nothing and leaves the file
// alone, and where the drives differ the command is refused naming the keys.
TEST_F(ScriptTest, AGetJsonDocumentSetsTheSameSettingsOnAnotherMachineOrIsRefusedByKey) {
  // Machine A, the fixture's: its library with settings of its own.
  WriteLibrary(StandardLibrary(kIfRbx));
  ASSERT_EQ(Run({"--set", "aspi.drive=QUALSTAR TLS-4000 0:3:0:0", "rbx.address=0x300",
                 "lmq.stacker=no", "rb6.irq=IRQ 10", "rb6.start_stop=no", "interface=LMQ"})
                .status,
            kExitOk);
  Restart();
  const RunResult get = Run({"--get", "--json"});
  ASSERT_EQ(get.status, kExitOk) << get.err;
  const std::string document = get.out;
  ASSERT_NE(document.find("\"interface\": \"LMQ\""), std::string::npos) << document;

  // Machine B: the same drives and one more of each kind, a library as shipped.
  const std::string machineB =
      "lpt1 = 0x378\nlpt2 = 0x278\n[rbx]\n[aspi]\n"
      "drive = SONY | SDX-300 | 1 2 0 0\n"
      "drive = QUALSTAR | TLS-4000 | 0 3 0 0\n"
      "drive = EXABYTE | EXB-8505 | 0 4 0 7 | stacker\n"
      "[nt]\ndrive = SONY | SDT-9000 | 0 0 5 0\ndrive = HP | C1533A | 0 0 4 0\n";
  Restart();
  UseOnlyMachine(machineB);
  WriteLibrary(StandardLibrary(kIfRbx));
  WriteFileBytes("site.json", Bytes(document.begin(), document.end()));
  const RunResult set = Run({"--set", "--json", "site.json"});
  ASSERT_EQ(set.status, kExitOk) << set.err;
  EXPECT_NE(set.out.find("changed DCFG 15"), std::string::npos) << set.out;
  Restart();
  UseOnlyMachine(machineB);
  EXPECT_EQ(Run({"--get", "--json"}).out, document);

  // Again: nothing to change, the file's bytes and times as they were.
  const Bytes saved = FileBytes();
  struct stat before {};
  ASSERT_EQ(::stat("KVT.RLB", &before), 0);
  Restart();
  UseOnlyMachine(machineB);
  const RunResult again = Run({"--set", "--json", "site.json"});
  EXPECT_EQ(again.status, kExitOk) << again.err;
  EXPECT_EQ(again.out, "nothing to change\n");
  struct stat after {};
  ASSERT_EQ(::stat("KVT.RLB", &after), 0);
  EXPECT_EQ(FileBytes(), saved);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // Machine C: other drives. The document is refused by its drive keys, nothing saved.
  Restart();
  UseOnlyMachine(
      "lpt1 = 0x378\nlpt2 = 0x278\n[rbx]\n[aspi]\ndrive = EXABYTE | EXB-8505 | 0 4 0 7 | stacker\n"
      "[nt]\ndrive = HP | C1533A | 0 0 4 0\n");
  WriteLibrary(StandardLibrary(kIfRbx));
  const RunResult refused = Run({"--set", "--json", "site.json"});
  EXPECT_EQ(refused.status, kExitFailed);
  EXPECT_NE(refused.err.find("kvt_cfg: aspi.drive=QUALSTAR TLS-4000 0:3:0:0 refused: the ASPI "
                             "panel offers EXABYTE EXB-8505 0:4:0:7\n"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("kvt_cfg: nt.drive=SONY SDT-9000 0:0:5:0 refused: the Windows NT "
                             "panel offers HP C1533A 0:0:4:0\n"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("kvt_cfg: nothing was saved\n"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(FileBytes(), Original());
}

// null leaves a key as it is; a document of nulls changes nothing.
TEST_F(ScriptTest, NullInAJsonDocumentLeavesTheKeyAsItIs) {
  WriteLibrary(StandardLibrary(kIfRbx));
  const std::string document =
      "{\"interface\": null, \"rbx\": {\"address\": \"0x300\", \"drive_type\": null}, "
      "\"aspi\": null, \"lmq\": {}}";
  WriteFileBytes("site.json", Bytes(document.begin(), document.end()));
  const RunResult r = Run({"--set", "--json", "site.json"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const Bytes fromJson = FileBytes();
  // The same as the one setting on the command line.
  Restart();
  WriteLibrary(StandardLibrary(kIfRbx));
  const RunResult line = Run({"--set", "rbx.address=0x300"});
  ASSERT_EQ(line.status, kExitOk) << line.err;
  EXPECT_EQ(r.out, line.out);
  EXPECT_EQ(fromJson, FileBytes());
  Restart();
  const std::string nulls = "{\"interface\": null, \"rbx\": {\"address\": null}}";
  WriteFileBytes("site.json", Bytes(nulls.begin(), nulls.end()));
  const Bytes before = FileBytes();
  const RunResult none = Run({"--set", "--json", "site.json"});
  EXPECT_EQ(none.status, kExitOk) << none.err;
  EXPECT_EQ(none.out, "nothing to change\n");
  EXPECT_EQ(FileBytes(), before);
}

// A library that cannot be loaded is reported in words by --get and --set (the command-line
// selection keeps its "LoadResFile returned a-2 error.").
TEST_F(ScriptTest, ALibraryThatCannotBeLoadedIsReportedInWords) {
  struct Case {
    const char* what;
    size_t at;  // a byte of the file made 0xFF
    std::string says;
  };
  const Case cases[] = {
      {"not a library", 0, "The file ./KVT.RLB is not an KVT resource file or has been damaged.\n"},
      {"a damaged map", 20, "The resource file ./KVT.RLB has been damaged.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::vector<const char*> args : {std::vector<const char*>{"--get"},
                                          std::vector<const char*>{"--set", "rbx.address=0x300"}}) {
      Restart();
      std::vector<FixtureRes> library = StandardLibrary(kIfRbx);
      Bytes bytes = BuildLibrary(library).bytes;
      bytes[c.at] = 0xFF;
      bytes[c.at + 1] = 0xFF;
      WriteFileBytes("KVT.RLB", bytes);
      const RunResult r = Run(args);
      EXPECT_EQ(r.status, kExitFailed);
      EXPECT_EQ(r.out + r.err, c.says) << args[0];
      EXPECT_EQ(FileBytes(), bytes);
    }
  }
  // The selection from the command line keeps the code.
  Restart();
  Bytes bytes = BuildLibrary(StandardLibrary(kIfRbx)).bytes;
  bytes[20] = bytes[21] = 0xFF;
  WriteFileBytes("KVT.RLB", bytes);
  testing::internal::CaptureStdout();
  Start("10");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LoadResFile returned a-2 error.\n");
}

// ---- A drive and its stacker ------------------------------------------------------------------

struct StackerDrive {
  const char* value;    // the drive key's value
  const char* stacker;  // what the panel shows for the stacker with the drive recorded
};

struct StackerTable {
  const char* interface;
  const char* driveKey;
  const char* stackerKey;
  std::vector<StackerDrive> drives;
  std::function<void(std::vector<FixtureRes>&, size_t)> record;  // the drive recorded first
  const char* machine;                                           // null: the fixture's
};

// With each drive recorded before, --set of each drive and each stacker value takes exactly the
// value the panel shows once that drive is recorded (and --get then prints), and refuses every
// other value with what the panel offers for that drive.
TEST_F(ScriptTest, ADriveAndItsStackerAreCheckedTogetherWhicheverDriveWasRecorded) {
  const std::vector<StackerTable> tables = {
      {"ASPI",
       "aspi.drive",
       "aspi.stacker",
       {{"EXABYTE EXB-8505 0:4:0:7", "yes"}, {"QUALSTAR TLS-4000 0:3:0:0", ""}},
       [](std::vector<FixtureRes>& r, size_t recorded) {
         const AspiDriveDef exabyte{"EXABYTE", "EXB-8505", {0, 4, 0, 7}};
         const AspiDriveDef qualstar{"QUALSTAR", "TLS-4000", {0, 3, 0, 0}};
         Put(r, "DCFG", 15,
             AspiRecord(recorded == 0 ? exabyte : qualstar, recorded == 0 ? qualstar : exabyte,
                        {{"EXABYTE", "EXB-8505", 1, 0}}));
       },
       nullptr},
      {"Windows NT",
       "nt.drive",
       "nt.stacker",
       {{"SONY SDT-9000 0:0:5:0", "no"}, {"HP C1533A 0:0:4:0", "yes"}},
       [](std::vector<FixtureRes>& r, size_t recorded) {
         const uint8_t sony[4] = {0, 0, 5, 0};
         const uint8_t hp[4] = {0, 0, 4, 0};
         Put(r, "DCFG", 50,
             recorded == 0 ? NtRecord("SONY", "SDT-9000", sony) : NtRecord("HP", "C1533A", hp));
       },
       "[nt]\ndrive = SONY | SDT-9000 | 0 0 5 0\ndrive = HP | C1533A | 0 0 4 0 | stacker\n"},
  };
  for (const StackerTable& t : tables) {
    for (size_t recorded = 0; recorded < t.drives.size(); ++recorded) {
      for (const StackerDrive& picked : t.drives) {
        SCOPED_TRACE(std::string(t.interface) + ": " + t.drives[recorded].value + " recorded, " +
                     picked.value + " picked");
        const auto fresh = [&] {
          Restart();
          std::vector<FixtureRes> library = StandardLibrary(kIfRbx);
          t.record(library, recorded);
          WriteLibrary(library);
          if (t.machine != nullptr) UseOnlyMachine(t.machine);
        };
        // What the panel shows for the stacker once the drive is recorded.
        fresh();
        const std::string recordedLine =
            std::string(t.stackerKey) + "=" + t.drives[recorded].stacker;
        const RunResult before = Run({"--get"});
        EXPECT_NE(before.out.find("\n" + recordedLine + "\n"), std::string::npos) << before.out;
        const std::string drive = std::string(t.driveKey) + "=" + picked.value;
        if (recorded != static_cast<size_t>(&picked - t.drives.data())) {
          fresh();
          ASSERT_EQ(Run({"--set", drive.c_str()}).status, kExitOk);
          Restart();
          if (t.machine != nullptr) UseOnlyMachine(t.machine);
          const RunResult after = Run({"--get"});
          EXPECT_NE(after.out.find("\n" + std::string(t.stackerKey) + "=" + picked.stacker + "\n"),
                    std::string::npos)
              << after.out;
        }
        for (const char* value : {"yes", "no", ""}) {
          fresh();
          const std::string stacker = std::string(t.stackerKey) + "=" + value;
          const RunResult r = Run({"--set", drive.c_str(), stacker.c_str()});
          if (std::string(value) == picked.stacker) {
            EXPECT_EQ(r.status, kExitOk) << stacker << "\n" << r.err;
            EXPECT_NE(r.out.find(recorded != static_cast<size_t>(&picked - t.drives.data())
                                     ? "changed DCFG"
                                     : "nothing to change"),
                      std::string::npos)
                << r.out;
            continue;
          }
          EXPECT_EQ(r.status, kExitFailed) << stacker;
          EXPECT_EQ(FileBytes(), Original()) << stacker;
          const std::string offers =
              std::string(picked.stacker).empty()
                  ? std::string("shows no box for it here; its value is empty")
                  : "offers " + std::string(picked.stacker);
          EXPECT_NE(r.err.find("kvt_cfg: " + stacker + " refused: the " + t.interface + " panel " +
                               offers + "\n"),
                    std::string::npos)
              << r.err;
        }
      }
    }
  }
}

TEST_F(ScriptTest, DryRunPrintsTheChangesAsTheLibraryDiffDoesAndSavesNothing) {
  std::vector<FixtureRes> library = StandardLibrary(kIfRbx);
  // Without this the diff would also list what a set rewrites in the fixture's records, and not
  // just the requested changes.
  UseStoredRecords(library);
  WriteLibrary(library);
  // The settings are given in another order than the output lists them: the report follows the
  // library, and both RB-6 settings are gathered under one DCFG 3 heading.
  const RunResult r =
      Run({"--set", "--dry-run", "--write-card", "rbx.address=0x300", "rb6.start_stop=no",
           "rb6.irq=IRQ 4", "interface=LMQ", "pport.port=Port 1 <0378h>"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  // In the order of the library's type map: CARD, DCFG 3 and 10 as the map holds them, CCIO.
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "changed CARD 1: data",
                              "  - slot 0: interface 10 (RBX card), DRVR size 610; the selected "
                              "interface",
                              "  + slot 0: interface 20 (LMQ), DRVR size 620; the selected "
                              "interface",
                              "changed DCFG 3: data",
                              "  - start/stop drive: 1 (yes)",
                              "  + start/stop drive: 0 (no)",
                              "  - interrupt level: 9",
                              "  + interrupt level: 4",
                              "changed DCFG 10: data",
                              "  - I/O address: 0x0340",
                              "  + I/O address: 0x0300",
                              "changed CCIO 5: data",
                              "  - printer port base: 0x0278",
                              "  + printer port base: 0x0378",
                              "the RBX settings would be written to the card",
                              "nothing saved (dry run)",
                          }));
  EXPECT_EQ(FileBytes(), Original());
  // --write-card was given, but in a dry run it may only add the line saying what would be
  // written.
  for (const std::string& line : Trace()) EXPECT_NE(line.rfind("rbx-config", 0), 0u) << line;
}

// Guards against a dry run that drifts from the real one: the same settings are run both ways on
// the same library, and the two outputs may differ in the closing line alone.
TEST_F(ScriptTest, ASetPrintsTheSameLinesItsDryRunPrinted) {
  WriteLibrary(StandardLibrary(kIfRbx));
  const RunResult dry = Run({"--set", "--dry-run", kType7.c_str(), "pport.port=Port 1 <0378h>"});
  ASSERT_EQ(dry.status, kExitOk) << dry.err;
  // Taken after the dry run and compared with the original first, so the real set is known to
  // start from an untouched file.
  const Bytes before = FileBytes();
  EXPECT_EQ(before, Original());
  Restart();
  const RunResult real = Run({"--set", kType7.c_str(), "pport.port=Port 1 <0378h>"});
  ASSERT_EQ(real.status, kExitOk) << real.err;
  EXPECT_EQ(dry.out, real.out + "nothing saved (dry run)\n");
  EXPECT_NE(FileBytes(), before);
}

TEST_F(ScriptTest, WriteCardSendsTheStoredSettingsAfterTheSave) {
  // RB-6 is the recorded interface on purpose: the RBX settings go to the card whichever interface
  // is recorded.
  WriteLibrary(StandardLibrary(kIfRb6));
  const RunResult r = Run({"--set", "--write-card", "rbx.address=0x300", kType7.c_str()});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // The address divided by 8, word 24 and bytes 26-31 of drive type 7's entry, the type.
  std::string block = "rbx-config 60 00";
  // Room for the longest piece, " ef 03": six characters and the NUL.
  char hex[8];
  // The first two bytes, 60 00, are 0x300 / 8. For type 7 the word is 1007, or 0x3EF, and goes out
  // as ef 03.
  std::snprintf(hex, sizeof hex, " %02x %02x", (1000 + 7) & 0xFF, (1000 + 7) >> 8);
  block += hex;
  // For type 7 these are the values 82 to 87, sent as 52 to 57.
  for (int k = 26; k < 32; ++k) {
    std::snprintf(hex, sizeof hex, " %02x", 7 * 8 + k);
    block += hex;
  }
  // These eight bytes are 10-17 of the block, with the drive type at 16. The loop after it adds 14
  // zeros, which brings the block to 32 bytes.
  block += " 00 00 00 00 00 00 07 00";
  for (int k = 18; k < 32; ++k) block += " 00";
  std::vector<std::string> configs;
  for (const std::string& line : Trace()) {
    if (line.rfind("rbx-config", 0) == 0) configs.push_back(line);
  }
  // Comparing the whole list also shows that the card is written exactly once.
  EXPECT_EQ(configs, std::vector<std::string>{block});
  EXPECT_NE(r.out.find("writing the RBX settings to the card"), std::string::npos) << r.out;
  // The library holds what was sent, and the recorded interface stays RB-6.
  EXPECT_EQ(SavedRes("DCFG", 10).size(), 50u);
  // Named beforehand because the comma inside {"CARD", 1} would split the arguments of the
  // EXPECT_EQ macro.
  const std::pair<std::string, int16_t> card{"CARD", 1};
  EXPECT_EQ(Contents(Saved())[card], Contents(ParseLibrary(Original()))[card]);
}

TEST_F(ScriptTest, WriteCardAloneSendsTheSettingsTheLibraryHolds) {
  WriteLibrary(StandardLibrary(kIfRbx));
  // Without --write-card a --set that has no KEY=VALUE is a usage error; with it the command is
  // accepted.
  const RunResult r = Run({"--set", "--write-card"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  int configs = 0;
  for (const std::string& line : Trace()) {
    // 0x340 / 8 is 0x68. The ee ee comes from the stored record: type 4's entry in the drive table
    // would give 1004, sent as ec 03, so the card gets what the library holds and the table is not
    // looked up again.
    if (line.rfind("rbx-config 68 00 ee ee", 0) == 0) ++configs;  // 0x340 / 8, the stored entry
  }
  EXPECT_EQ(configs, 1);
  EXPECT_EQ(FileBytes(), Original());
}

TEST_F(ScriptTest, AFailedSaveLeavesTheFileByteForByteAndWritesNoCard) {
  for (FileCall call : {FileCall::Write, FileCall::Rename, FileCall::Sync}) {
    SCOPED_TRACE(FileCallName(call));
    Restart();
    WriteLibrary(StandardLibrary(kIfRbx));
    ResetFileFaults();
    FileFaultsPlan({call, 1, FaultMode::Fail, true});
    const RunResult r = Run({"--set", "--write-card", "rbx.address=0x300", "interface=ASPI"});
    ResetFileFaults();
    EXPECT_EQ(r.status, kExitFailed);
    // The report is on standard error with the refusals, each line after the program's name.
    EXPECT_EQ(r.out.find("CARDOPTS.F>cmdOk_Click"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.rfind("kvt_cfg: Error: CARDOPTS.F>cmdOk_Click\nkvt_cfg: ", 0), 0u) << r.err;
    for (const std::string& line : Lines(r.err)) EXPECT_EQ(line.rfind("kvt_cfg: ", 0), 0u) << line;
    // What would have changed is not reported as changed.
    EXPECT_EQ(r.out.find("changed "), std::string::npos) << r.out;
    EXPECT_EQ(FileBytes(), Original());
    EXPECT_EQ(dir_.Files(), std::vector<std::string>{"KVT.RLB"});
    for (const std::string& line : Trace()) EXPECT_NE(line.rfind("rbx-config", 0), 0u) << line;
  }
}

// ---- The command line -------------------------------------------------------------------------

TEST(ScriptCommand, ReadsOptionsAndSettingsInAnyOrder) {
  // The first entry stands for the program's name, as in argv, and is not read as a setting. The
  // options stand between the settings to show that their places do not matter.
  const char* args[] = {"kvt_cfg",       "--set",     "rbx.address=0x300",     "--write-card",
                        "interface=RBX", "--dry-run", "nt.drive=A B=C 0:0:0:0"};
  ScriptRequest r;
  std::string problem;
  ASSERT_TRUE(ParseScriptCommand(7, args, &r, &problem)) << problem;
  EXPECT_EQ(r.mode, ScriptMode::kSet);
  EXPECT_TRUE(r.dryRun);
  EXPECT_TRUE(r.writeCard);
  EXPECT_FALSE(r.json);
  ASSERT_EQ(r.settings.size(), 3u);
  EXPECT_EQ(r.settings[0].key, "rbx.address");
  EXPECT_EQ(r.settings[1].value, "RBX");
  // A value keeps its own "=" and its case.
  EXPECT_EQ(r.settings[2].value, "A B=C 0:0:0:0");
  // The same request is used again, so the parser has to replace the mode that the first command
  // line set.
  const char* get[] = {"kvt_cfg", "--get", "--json"};
  ASSERT_TRUE(ParseScriptCommand(3, get, &r, &problem)) << problem;
  EXPECT_EQ(r.mode, ScriptMode::kGet);
  EXPECT_TRUE(r.json);
}

// The program's path in single quotes, for the shell.
std::string Program() {
  // The quotes keep a path with blanks in one piece; a path that itself holds a single quote would
  // end them early.
  return "'" + BuildPath("src/editor/kvt_cfg") + "'";
}

TEST(ScriptCommand, UsageErrorsEndWithStatus2AndTouchNothing) {
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"--set", "--set needs at least one KEY=VALUE"},
      {"--set --dry-run", "--set needs at least one KEY=VALUE"},
      {"--set rbx.address", "not \"rbx.address\""},
      {"--set --json", "--json needs a FILE (or - for standard input)"},
      {"--set --json - rbx.address=0x300", "--set --json takes its settings from the file"},
      {"--set --json a.json --json b.json", "--set takes one --json FILE"},
      {"--set --json missing.json", "cannot read missing.json (No such file or directory)"},
      {"--set rbx.port=1", "unknown key \"rbx.port\"; the keys are interface, aspi.drive"},
      {"--set RBX.ADDRESS=0x300", "unknown key \"RBX.ADDRESS\""},
      {"--set rbx.address=0x300 rbx.address=0x310", "the key \"rbx.address\" is given twice"},
      {"--get rbx.address", "--get takes only --json"},
      {"--get --dry-run", "--get takes only --json"},
      {"--gets", "unknown option \"--gets\""},
      {"--line 10", "--line takes nothing after it, not \"10\""},
      {"--gets$(printf '\\033')", "unknown option \"--gets\\x1B\""},
      {"--set \"$(printf 'a\\033b')\"", "not \"a\\x1Bb\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir dir;
    const Bytes library = BuildLibrary(StandardLibrary(kIfRbx)).bytes;
    WriteFileBytes(dir / "KVT.RLB", library);
    const CommandResult r = RunCommand("cd '" + dir.path() + "' && " + Program() + " " + c.args);
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kvt_cfg --help"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(ReadFileBytes(dir / "KVT.RLB"), library);
  }
}

// A document of settings that is not what --get --json prints: status 2, the place named, the
// file untouched.
TEST(ScriptCommand, AJsonDocumentThatIsNotOneOfSettingsEndsWithStatus2AndTouchesNothing) {
  struct Case {
    const char* document;
    const char* says;  // after "kvt_cfg: site.json: "
  };
  const Case cases[] = {
      {"{\"rbx\": {\"adress\": \"0x300\"}}", "unknown key \"rbx.adress\"; the keys are interface,"},
      {"{\"scsi\": {}}", "unknown key \"scsi\""},
      {"{\"rbx\": {\"address\": 768}}",
       "\"rbx.address\" is a number, an array or an object; it "
       "takes a string or null"},
      {"{\"lmq\": {\"stacker\": \"yes\"}}",
       "\"lmq.stacker\" is a string; it takes true, false "
       "or null"},
      {"{\"interface\": true}", "\"interface\" is true or false; it takes a string or null"},
      {"{\"rbx\": \"0x300\"}", "\"rbx\" is a string; it takes an object of its keys"},
      {"{\"rbx\": {\"address\": [\"0x300\"]}}",
       "\"rbx.address\" is a number, an array or an "
       "object"},
      {"{\"rbx\": {\"address\": \"0x300\", \"address\": \"0x310\"}}",
       "the key \"rbx.address\" is given twice"},
      {"[]", "the document is not an object of settings"},
      {"{\"rbx\": {\"address\": \"0x300\",}}", "parse error at line 1, column 29:"},
      {"{\n  \"rbx\": {\n    \"address\": 0x300\n  }\n}", "parse error at line 3, column"},
      {"{\"rbx\": {\"address\": \"0x300\"}} {}", "parse error at line 1, column"},
      {"", "parse error at line 1, column 1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    TempDir dir;
    const Bytes library = BuildLibrary(StandardLibrary(kIfRbx)).bytes;
    WriteFileBytes(dir / "KVT.RLB", library);
    const std::string document = c.document;
    WriteFileBytes(dir / "site.json", Bytes(document.begin(), document.end()));
    for (const char* from : {"--json site.json", "--json - < site.json"}) {
      const CommandResult r =
          RunCommand("cd '" + dir.path() + "' && " + Program() + " --set " + from);
      EXPECT_EQ(r.status, kExitUsage) << from;
      const std::string place =
          std::string(from).find('<') != std::string::npos ? "standard input" : "site.json";
      EXPECT_NE(r.err.find("kvt_cfg: " + place + ": " + c.says), std::string::npos) << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
      EXPECT_EQ(ReadFileBytes(dir / "KVT.RLB"), library);
    }
  }
}

TEST(ScriptCommand, HelpNamesTheOptionsAndEveryKey) {
  TempDir dir;
  const CommandResult r =
      RunCommand("KVT_MACHINE='" + dir / "missing.ini" + "' " + Program() + " --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("kvt_cfg --get [--json]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("kvt_cfg --set [--dry-run] [--write-card] KEY=VALUE..."), std::string::npos)
      << r.out;
  // The keys to the end, in lines that fit 80 columns.
  const std::string title = "Keys of --set and --get:";
  const size_t at = r.out.find(title);
  ASSERT_NE(at, std::string::npos) << r.out;
  std::istringstream listed(r.out.substr(at + title.size()));
  std::vector<std::string> keys;
  for (std::string key; listed >> key;) keys.push_back(key);
  std::vector<std::string> expected = {"interface"};
  for (const ScriptKeyInfo& key : ScriptKeys()) expected.emplace_back(key.name);
  EXPECT_EQ(keys, expected);
}

// The program itself, in a pipe and without a terminal: it configures the library and never
// sends the terminal a control sequence.
TEST(ScriptCommand, TheProgramConfiguresAMachineFromAScript) {
  TempDir dir;
  WriteFileBytes(dir / "KVT.RLB", BuildLibrary(StandardLibrary(kIfRb6)).bytes);
  // The range stops at strlen, so the text's closing NUL does not get into the file.
  WriteFileBytes(dir / "m.ini", Bytes(kTestMachine, kTestMachine + std::strlen(kTestMachine)));
  // Set in front of each command, so both runs use the same directory and machine. TERM names a
  // terminal able to take control sequences, so their absence is not due to an unknown terminal.
  const std::string env = "cd '" + dir.path() + "' && KVT_MACHINE=m.ini TERM=xterm ";
  CommandResult set =
      RunCommand(env + Program() +
                 " --set interface=RBX rbx.address=0x300 'rb6.irq=IRQ 5' < /dev/null"
                 " | cat");
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out.find('\x1b'), std::string::npos);
  // A second process, which knows the new values from the library file alone.
  CommandResult get = RunCommand(env + Program() + " --get < /dev/null");
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out.find('\x1b'), std::string::npos);
  const auto pairs = KeyLines(get.out);
  EXPECT_EQ(ValueOf(pairs, "interface"), "RBX");
  EXPECT_EQ(ValueOf(pairs, "rbx.address"), "0x300");
  EXPECT_EQ(ValueOf(pairs, "rb6.irq"), "IRQ 5");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"KVT.RLB", "m.ini"}));
}

}  // namespace

namespace {

// Every allocation and every call of each file kind failed in turn, once and for good, while a
// set runs: it either saves exactly the change (status 0) or ends with status 1 and the file
// byte for byte as it was; the card is written only after a save.
TEST_F(ScriptTest, AFailureAnywhereSavesAllOrNothing) {
  struct Kind {
    bool memory;
    FileCall call;
  };
  const Kind kinds[] = {{true, FileCall::Kinds},  {false, FileCall::Open},
                        {false, FileCall::Read},  {false, FileCall::Write},
                        {false, FileCall::Seek},  {false, FileCall::Rename},
                        {false, FileCall::Close}, {false, FileCall::Stat}};
  std::vector<FixtureRes> library = StandardLibrary(kIfRbx);
  UseStoredRecords(library);
  LibContents expected = Contents(library);
  expected[{"DCFG", 10}].first[0] = 0x00;  // 0x300
  expected[{"DCFG", 10}].first[1] = 0x03;
  expected[{"DCFG", 20}].first[26] = 0;
  for (const Kind& kind : kinds) {
    for (bool persistent : {false, true}) {
      for (int n = 1;; ++n) {
        const std::string what = std::string(kind.memory ? "allocation" : FileCallName(kind.call)) +
                                 " #" + std::to_string(n) + (persistent ? " and after" : "");
        SCOPED_TRACE(what);
        Restart();
        WriteLibrary(library);
        ResetFileFaults();
        ResetMemFaults();
        if (kind.memory) {
          MemFaultsPlan(n, persistent);
        } else {
          FileFaultsPlan({kind.call, n, FaultMode::Fail, persistent});
        }
        const RunResult r = Run({"--set", "--write-card", "rbx.address=0x300", "lmq.stacker=no"});
        const bool hit = kind.memory ? MemRequestCount() >= n : FileCallCount(kind.call) >= n;
        ResetFileFaults();
        ResetMemFaults();
        bool wrote = false;
        for (const std::string& line : Trace()) wrote = wrote || line.rfind("rbx-config", 0) == 0;
        if (r.status == kExitOk) {
          EXPECT_EQ(Contents(Saved()), expected);
        } else {
          EXPECT_EQ(r.status, kExitFailed);
          // A library whose file cannot be closed once it was saved is reported as well.
          if (FileBytes() != Original()) {
            EXPECT_EQ(Contents(Saved()), expected);
            EXPECT_NE(r.err.find("CARDOPTS.F>Form_Unload"), std::string::npos) << r.err;
          } else {
            EXPECT_FALSE(wrote);
          }
        }
        EXPECT_EQ(dir_.Files(), std::vector<std::string>{"KVT.RLB"});
        if (!hit || n > 400) break;
      }
    }
  }
}

}  // namespace
