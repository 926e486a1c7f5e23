// The editor on a headless screen, in a private directory holding a KVT.RLB written by the
// independent fixture writer, on a simulated PC with the fast clock and a recorded trace.
//
// Every screen the toolkit presents is kept, so that a test can tell which message boxes came
// up even after they closed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_units.h"
#include "forms/controls.h"
#include "forms/display.h"
#include "forms/events.h"
#include "forms/form.h"
#include "platform/screen/screen_headless.h"
#include "support/envvar.h"
#include "support/libwriter.h"
#include "support/tempdir.h"

// The machine every test starts from: printer ports at 0x378 and 0x278, an RBX card, two
// ASPI drives (EXABYTE EXB-8505 reports a stacker) and two Windows NT drives (the HP one in
// use).
extern const char kTestMachine[];

// Records of the standard fixture library.
Bytes CardRecord(uint16_t id, uint16_t driverSize);
Bytes Rb6Record(uint16_t io, uint16_t startStop, uint16_t irq, uint16_t driveAddress);
Bytes RbxRecord(uint16_t io, uint16_t type);
// DCFG 15: primary and copy drive (vendor, product, address bytes), stacker entries.
struct AspiDriveDef {
  std::string vendor;
  std::string product;
  uint8_t address[4];
};
struct AspiStackerDef {
  std::string vendor;
  std::string product;
  uint8_t reports;
  uint8_t force;
};
Bytes AspiRecord(const AspiDriveDef& primary, const AspiDriveDef& copy,
                 const std::vector<AspiStackerDef>& stackers);
Bytes NtRecord(const std::string& vendor, const std::string& product, const uint8_t address[4]);
Bytes LmqRecord(size_t size, size_t k260Entry, uint8_t stacker);
Bytes CcioRecord(uint16_t base, size_t size = 8);
// 16 entries; entry n: its bytes are n * 8 + offset, the word at 24 is 1000 + n.
Bytes DriveTableRecord(size_t entries = 16);
uint16_t DriverSizeOf(uint16_t id);

// VERS 1, CARD 1 selecting cardId, a stand-in driver for every interface, DCFG 3, 10, 15, 20
// and 50, CCIO 5 (0x278) and DTBL 1.
std::vector<FixtureRes> StandardLibrary(uint16_t cardId);
// Replaces (or adds) a resource.
void Put(std::vector<FixtureRes>& resources, const std::string& type, int16_t id, Bytes data);
void Remove(std::vector<FixtureRes>& resources, const std::string& type, int16_t id);

// Each resource's data and name by type and id, whatever the order in the file.
using LibContents = std::map<std::pair<std::string, int16_t>, std::pair<Bytes, std::string>>;
LibContents Contents(const std::vector<FixtureRes>& resources);
// Fails the test when the library did not parse.
LibContents Contents(const ParsedLib& lib);

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A second run of the program in the same directory: everything reset as at the start of
  // the test, the files left as the first run left them.
  void Restart() {
    TearDown();
    SetUp();
  }
  // kTestMachine with more lines of its [machine] section.
  void UseMachine(const std::string& text);
  // Only this machine section (with the fast clock) instead of kTestMachine.
  void UseOnlyMachine(const std::string& text);
  void WriteLibrary(const std::vector<FixtureRes>& resources);
  // Loads and shows the dialog with that command tail and handles what follows.
  void Start(const std::string& tail = "");
  void StartOn(uint16_t cardId) {
    WriteLibrary(StandardLibrary(cardId));
    Start();
  }
  Ctl C(const char* name) { return Find(Editor().dialog, name); }
  void Key(int16_t key, int16_t shift = 0) { screen_.PushKey(key, shift); }
  void Char(char c) { screen_.PushChar(c); }
  void Pump() { (void)PumpEvents(); }
  // Focuses the control (it must be able to take the focus) and handles what follows.
  void Focus(const char* name);
  // Chooses an item as the user does (raising its Click).
  void Choose(const char* list, int32_t index);
  // Chooses the interface whose item carries the driver id.
  void ChooseInterface(uint16_t id) { Choose("cboActiveDriver", ListIndexOf(id)); }
  // Presses Ok; the answers are queued for the boxes that follow (empty: every box gets its
  // cautious answer when the input runs dry).
  void PressOk(const std::string& answers = "");
  void PressCancel();
  bool Ended() const { return DialogEnded(); }
  bool Visible(const char* name) { return GetProp(C(name), Prop::kVisible) != 0; }
  std::string Selected(const char* name) { return SelectedText(C(name)); }
  int32_t Index(const char* name) { return GetProp(C(name), Prop::kListIndex); }
  std::vector<std::string> Items(const char* name);
  // Chooses the item of the list whose text is text (which must be there).
  void ChooseText(const char* list, const std::string& text);

  Bytes FileBytes() const { return ReadFileBytes("KVT.RLB"); }
  const Bytes& Original() const { return original_; }
  // The stored library, parsed independently; fails the test when it is not a valid save.
  ParsedLib Saved() const;
  Bytes SavedRes(const std::string& type, int16_t id) const;
  // True when some presented screen showed the text.
  bool Seen(const std::string& text) const;
  // Whether a presented screen showed the text's words in order, perhaps wrapped over rows of
  // a box (nothing but blanks, line ends and frame characters between two words).
  bool SeenWrapped(const std::string& text) const;
  // How many presented screens in a row started showing the text (counts appearances).
  int Appearances(const std::string& text) const;
  std::vector<std::string> Trace() const;
  std::vector<std::string> TraceOuts() const;

  TempDir dir_;
  HeadlessScreen screen_;
  std::vector<std::string> frames_;
  Bytes original_;
};

// The editor fixture for a table of cases: each case runs on a fixture of its own. A case names
// itself in its `what`; the test's name is made of its letters and digits.
template <typename Case>
class EditorCaseTest : public EditorTest, public ::testing::WithParamInterface<Case> {};

// Expanded in the namespace of a file's case types: a case prints as its `what`.
#define EDITOR_CASES_PRINT_AS_WHAT()              \
  template <typename Case>                        \
  requires requires(const Case& c) {              \
    c.what;                                       \
  }                                               \
  void PrintTo(const Case& c, std::ostream* os) { \
    *os << c.what;                                \
  }

struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.what; *p != '\0'; ++p) {
      const char c = *p;
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
      } else {
        upper = true;
      }
    }
    return name + "_" + std::to_string(info.index);
  }
};
