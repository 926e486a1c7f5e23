/*
 * Builds resource libraries byte by byte and runs the editor on them without a real screen or
 * machine. SetUp attaches the headless screen, configures the simulated machine and installs a
 * callback that gathers presented screens in frames_. A test then writes a library, calls Start,
 * and queues keys that take effect when Pump runs. Afterwards it searches frames_ for what was
 * shown, or parses the file again and compares it with original_ or with Contents of the expected
 * resources.
 */
#include "editor/editor_fixture.h"

#include "support/reset.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "config/kvttape.h"
#include "forms/palette.h"
#include "platform/drivers/drivers.h"
#include "platform/machine/machine.h"
#include "reslib/ldrfile.h"
#include "reslib/res_wapr.h"
#include "support/reset.h"
#include "ui/cmn_msgs.h"
#include "ui/colors.h"
#include "ui/colors_ini.h"
#include "ui/misc.h"
#include "ui/stat_bar.h"
#include "ui/title.h"

// The [machine] header has to stay the first line, because UseMachine inserts its text right after
// the first newline.
const char kTestMachine[] =
    "[machine]\n"
    "clock = fast\n"
    "lpt1 = 0x378\n"
    "lpt2 = 0x278\n"
    "[rbx]\n"
    "[aspi]\n"
    "drive = QUALSTAR | TLS-4000 | 0 3 0 0\n"
    "drive = EXABYTE | EXB-8505 | 0 4 0 7 | stacker\n"
    "[nt]\n"
    "drive = SONY | SDT-9000 | 0 0 5 0\n"
    "drive = HP | C1533A | 0 0 4 0 | in-use\n";

namespace {

// Fills a fixed-width field: short text is padded with zeros, long text is cut. Text as long as
// the field gets no terminator, so "K260" in width 4 is followed directly by whatever the record
// holds next. The caller makes sure that at + width lies inside the buffer.
void PutText(Bytes& b, size_t at, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i)
    b[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

constexpr uint16_t kIds[] = {3, 5, 10, 15, 20, 50};

}  // namespace

// Gives each id its own size, such as 603 for 3 and 650 for 50, so a CARD record holding another
// driver's size can be told apart.
uint16_t DriverSizeOf(uint16_t id) {
  return static_cast<uint16_t>(600 + id);
}

// The bytes from 4 on count up from 0xA4 to 0xBB, so a byte that was moved or overwritten shows in
// a comparison.
Bytes CardRecord(uint16_t id, uint16_t driverSize) {
  Bytes b(28, 0);
  SetLe16(b, 0, id);
  SetLe16(b, 2, driverSize);
  for (size_t i = 4; i < 28; ++i) b[i] = static_cast<uint8_t>(0xA0 + i);
  return b;
}

Bytes Rb6Record(uint16_t io, uint16_t startStop, uint16_t irq, uint16_t driveAddress) {
  Bytes b(50, 0);
  SetLe16(b, 0, io);
  SetLe16(b, 2, startStop);
  SetLe16(b, 4, irq);
  SetLe16(b, 6, driveAddress);
  SetLe16(b, 8, 14);
  for (size_t i = 42; i < 50; ++i) b[i] = static_cast<uint8_t>(0x30 + i);
  return b;
}

// Bytes 10 to 41 are 32 bytes of 0xEE, the length of one DriveTableRecord entry; the tail from 42
// counts up from 0x7A.
Bytes RbxRecord(uint16_t io, uint16_t type) {
  Bytes b(50, 0);
  SetLe16(b, 0, io);
  SetLe16(b, 2, 0x1111);
  SetLe16(b, 8, type);
  for (size_t i = 10; i < 42; ++i) b[i] = 0xEE;
  for (size_t i = 42; i < 50; ++i) b[i] = static_cast<uint8_t>(0x50 + i);
  return b;
}

Bytes AspiRecord(const AspiDriveDef& primary, const AspiDriveDef& copy,
                 const std::vector<AspiStackerDef>& stackers) {
  // Two 32-byte drive parts, the count word at 64, then 32 bytes per stacker: one stacker makes 98
  // bytes.
  Bytes b(66 + 32 * stackers.size(), 0);
  auto part = [&](size_t at, const AspiDriveDef& d) {
    PutText(b, at, d.vendor, 9);
    PutText(b, at + 9, d.product, 17);
    for (size_t i = 0; i < 4; ++i) b[at + 26 + i] = d.address[i];
  };
  part(0, primary);
  part(32, copy);
  SetLe16(b, 64, static_cast<uint16_t>(stackers.size()));
  for (size_t k = 0; k < stackers.size(); ++k) {
    const size_t at = 66 + 32 * k;
    // Stacker fields are one byte narrower than the drive fields, so "QUALSTAR" fills its 8 bytes
    // here without a zero, while a drive part keeps one.
    PutText(b, at, stackers[k].vendor, 8);
    PutText(b, at + 8, stackers[k].product, 16);
    b[at + 24] = stackers[k].reports;
    b[at + 26] = stackers[k].force;
  }
  return b;
}

Bytes NtRecord(const std::string& vendor, const std::string& product, const uint8_t address[4]) {
  Bytes b(52, 0);
  for (size_t i = 0; i < 4; ++i) b[4 + i] = address[i];
  PutText(b, 8, vendor, 9);
  PutText(b, 17, product, 17);
  b[50] = 0x77;
  return b;
}

// Names the first three whole 32-byte entries "Q100", then turns entry k260Entry into a "K260"
// with its stacker byte at 26. A k260Entry of 3 or more leaves no K260; a smaller one needs a size
// that holds that entry, so entry 2 needs 96 bytes.
Bytes LmqRecord(size_t size, size_t k260Entry, uint8_t stacker) {
  Bytes b(size, 0);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(0x40 + i % 7);
  for (size_t e = 0; e < 3 && 32 * e + 32 <= size; ++e) PutText(b, 32 * e + 8, "Q100", 4);
  if (k260Entry < 3) {
    PutText(b, 32 * k260Entry + 8, "K260", 4);
    b[32 * k260Entry + 26] = stacker;
  }
  return b;
}

Bytes CcioRecord(uint16_t base, size_t size) {
  Bytes b(size, 0);
  SetLe16(b, 0, base);
  for (size_t i = 2; i < size; ++i) b[i] = static_cast<uint8_t>(0x60 + i);
  return b;
}

Bytes DriveTableRecord(size_t entries) {
  Bytes b(32 * entries, 0);
  for (size_t n = 0; n < entries; ++n) {
    for (size_t k = 0; k < 32; ++k) b[32 * n + k] = static_cast<uint8_t>(n * 8 + k);
    // Written after the filler, which it overwrites at 24 and 25: entry 2 counts up from 16 but
    // holds the word 1002 there.
    SetLe16(b, 32 * n + 24, static_cast<uint16_t>(1000 + n));
  }
  return b;
}

std::vector<FixtureRes> StandardLibrary(uint16_t cardId) {
  std::vector<FixtureRes> r;
  r.emplace_back("VERS", 1, Bytes{1, 0});
  // There is no DRVR 4 in kIds, so card 4 carries the size of driver 3, which is 603.
  r.emplace_back("CARD", 1, CardRecord(cardId, DriverSizeOf(cardId == 4 ? 3 : cardId)));
  for (uint16_t id : kIds) {
    r.emplace_back("DRVR", static_cast<int16_t>(id),
                   StandInDriverImage(id, "Driver " + std::to_string(id), 0, DriverSizeOf(id)),
                   "Driver " + std::to_string(id));
  }
  r.emplace_back("DCFG", 3, Rb6Record(0x330, 1, 9, 2));
  r.emplace_back("DCFG", 10, RbxRecord(0x340, 4));
  r.emplace_back(
      "DCFG", 15,
      AspiRecord({"EXABYTE", "EXB-8505", {0, 4, 0, 7}}, {"QUALSTAR", "TLS-4000", {0, 3, 0, 0}},
                 {{"EXABYTE", "EXB-8505", 1, 0}}));
  r.emplace_back("DCFG", 20, LmqRecord(256, 0, 1));
  const uint8_t sony[4] = {0, 0, 5, 0};
  r.emplace_back("DCFG", 50, NtRecord("SONY", "SDT-9000", sony));
  r.emplace_back("CCIO", 5, CcioRecord(0x278));
  r.emplace_back("DTBL", 1, DriveTableRecord());
  return r;
}

void Put(std::vector<FixtureRes>& resources, const std::string& type, int16_t id, Bytes data) {
  for (FixtureRes& r : resources) {
    if (r.type == type && r.id == id) {
      // Only the data changes: the resource keeps its name and its place in the library.
      r.data = std::move(data);
      return;
    }
  }
  resources.emplace_back(type, id, std::move(data));
}

void Remove(std::vector<FixtureRes>& resources, const std::string& type, int16_t id) {
  std::erase_if(resources, [&](const FixtureRes& r) { return r.type == type && r.id == id; });
}

void EditorTest::SetUp() {
  // Restart runs SetUp again on the same object, so what the earlier run gathered has to go.
  frames_.clear();
  original_.clear();
  AttachScreen(&screen_);
  ResetAll();
  ASSERT_EQ(MachineConfigure(kTestMachine, "test.ini"), "");
  MachineRecordTrace(true);
  Misc().programPath = "/nonexistent/bin/kvt_cfg";
  screen_.onPresent = [this] {
    std::string all;
    for (const std::string& row : screen_.AllRows()) all += row + "\n";
    // Only consecutive repeats are dropped. A screen that comes back after a different one is kept
    // again, which Appearances relies on.
    if (frames_.empty() || frames_.back() != all) frames_.push_back(all);
  };
}

void EditorTest::TearDown() {
  // Cleared before the reset, so that nothing presented during it lands in frames_.
  screen_.onPresent = nullptr;
  ResetAll();
  AttachScreen(nullptr);
}

void EditorTest::UseMachine(const std::string& text) {
  std::string machine = kTestMachine;
  // The text must end with its own newline, or its last line runs into "clock = fast".
  machine.insert(machine.find('\n') + 1, text);
  ASSERT_EQ(MachineConfigure(machine, "test.ini"), "");
  MachineRecordTrace(true);
}

void EditorTest::UseOnlyMachine(const std::string& text) {
  ASSERT_EQ(MachineConfigure("[machine]\nclock = fast\n" + text, "test.ini"), "");
  MachineRecordTrace(true);
}

void EditorTest::WriteLibrary(const std::vector<FixtureRes>& resources) {
  original_ = BuildLibrary(resources).bytes;
  WriteFileBytes("KVT.RLB", original_);
}

void EditorTest::Start(const std::string& tail) {
  Editor().commandTail = tail;
  Ctl dialog = Form(frmInterfaceOpts);
  // A load that failed or is ending the program leaves nothing to show; Pump still handles what is
  // pending.
  if (IsValid(dialog) && !FormsEnding()) (void)Show(dialog);
  Pump();
}

void EditorTest::Focus(const char* name) {
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(SetFocus(C(name)), FormsError::kNone) << name;
  Pump();
}

void EditorTest::Choose(const char* list, int32_t index) {
  ASSERT_EQ(SetProp(C(list), Prop::kListIndex, index), FormsError::kNone) << list;
  Pump();
}

void EditorTest::PressOk(const std::string& answers) {
  Focus("cmdOk");
  Key(keys::kReturn);
  // The answers are queued behind Return before anything is pumped, so they are waiting when the
  // boxes opened by Ok ask for input.
  for (char c : answers) Char(c);
  Pump();
}

void EditorTest::PressCancel() {
  Key(keys::kEscape);
  Pump();
}

std::vector<std::string> EditorTest::Items(const char* name) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < GetProp(C(name), Prop::kListCount); ++i)
    items.push_back(ListText(C(name), i));
  return items;
}

void EditorTest::ChooseText(const char* list, const std::string& text) {
  const std::vector<std::string> items = Items(list);
  const auto at = std::find(items.begin(), items.end(), text);
  // If the text occurs twice, the first item is taken.
  ASSERT_NE(at, items.end()) << list << " has no item \"" << text << "\"";
  Choose(list, static_cast<int32_t>(at - items.begin()));
}

ParsedLib EditorTest::Saved() const {
  ParsedLib lib = ParseSavedLibrary(FileBytes());
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; the
  // caller gets the library even when it is not ok.
  EXPECT_TRUE(lib.ok) << lib.problem;
  return lib;
}

Bytes EditorTest::SavedRes(const std::string& type, int16_t id) const {
  for (const ParsedRes& r : Saved().resources) {
    if (r.type == type && r.id == id) return r.data;
  }
  ADD_FAILURE() << type << " " << id << " not in the file";
  return {};
}

// Rows are joined with newlines, so text wrapped over two rows is not found here; SeenWrapped
// handles that.
bool EditorTest::Seen(const std::string& text) const {
  for (const std::string& f : frames_) {
    if (f.find(text) != std::string::npos) return true;
  }
  return false;
}

bool EditorTest::SeenWrapped(const std::string& text) const {
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    // The last word has no space after it, so npos is cut to the text's size. Repeated spaces give
    // end == at and add no word.
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // In the C locale, bytes above 0x7F are neither alphanumeric nor punctuation, so box-drawing
  // characters may stand in a gap, while an ASCII '|' breaks the match. The casts are needed
  // because a negative char is undefined for these functions.
  const auto joins = [](std::string_view gap) {
    return std::none_of(gap.begin(), gap.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) ||
             std::ispunct(static_cast<unsigned char>(c));
    });
  };
  for (const std::string& f : frames_) {
    for (size_t start = f.find(words.empty() ? text : words[0]); start != std::string::npos;
         start = f.find(words[0], start + 1)) {
      size_t at = start + words[0].size();
      bool all = true;
      for (size_t w = 1; w < words.size() && all; ++w) {
        // Words match as substrings, and only the nearest next occurrence is tried. If its gap
        // holds other text, the search restarts from the next place where the first word occurs.
        const size_t next = f.find(words[w], at);
        all = next != std::string::npos && joins(std::string_view(f).substr(at, next - at));
        if (all) at = next + words[w].size();
      }
      if (all) return true;
    }
  }
  return false;
}

// Counts changes from absent to present: absent, shown, shown, absent, shown gives 2. Text in the
// first frame counts as one.
int EditorTest::Appearances(const std::string& text) const {
  int count = 0;
  bool shown = false;
  for (const std::string& f : frames_) {
    const bool now = f.find(text) != std::string::npos;
    if (now && !shown) ++count;
    shown = now;
  }
  return count;
}

std::vector<std::string> EditorTest::Trace() const {
  return MachineRecordedTrace();
}

std::vector<std::string> EditorTest::TraceOuts() const {
  std::vector<std::string> outs;
  for (const std::string& line : MachineRecordedTrace()) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (line.rfind("out ", 0) == 0) outs.push_back(line);
  }
  return outs;
}

LibContents Contents(const std::vector<FixtureRes>& resources) {
  LibContents out;
  // If a type and id occur twice, the later resource wins.
  for (const FixtureRes& r : resources) out[{r.type, r.id}] = {r.data, r.name};
  return out;
}

LibContents Contents(const ParsedLib& lib) {
  EXPECT_TRUE(lib.ok) << lib.problem;
  LibContents out;
  for (const ParsedRes& r : lib.resources) out[{r.type, r.id}] = {r.data, r.name};
  return out;
}
