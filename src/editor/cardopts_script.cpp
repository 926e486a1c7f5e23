// Scripted settings: the keys and how each reads a panel control, the command line of --get and
// --set, and the two runs on the dialog that is never shown.
#include "editor/cardopts_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_changes.h"
#include "editor/cardopts_cmdline.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_ui.h"
#include "editor/cardopts_units.h"
#include "forms/controls.h"
#include "platform/text.h"
#include "reslib/res_wapr.h"

namespace {

// How a key's control shows its value.
enum class KeyKind {
  kList,       // a list: the item's visible text (before the value column)
  kAspiDrive,  // an ASPI drive item: vendor, product, host adapter:target:LUN:fourth byte
  kNtDrive,    // a Windows NT drive item: vendor, product, the four address digits
  kCheck,      // the check box: yes or no, nothing while it is hidden
};

struct ScriptKey {
  ScriptKeyInfo info;
  Ctl DialogControls::*control;
  KeyKind kind;
};

// In list order of the interfaces; within one, from the top of its panel down, so that a drive
// is picked before its stacker box is looked at.
constexpr ScriptKey kKeys[] = {
    {{"aspi.drive", kIfAspi, true}, &DialogControls::cboList1, KeyKind::kAspiDrive},
    {{"aspi.stacker", kIfAspi, true}, &DialogControls::chkStopStart, KeyKind::kCheck},
    {{"pport.port", kIfParallel, true}, &DialogControls::cboList1, KeyKind::kList},
    {{"lmq.stacker", kIfLmq, true}, &DialogControls::chkStopStart, KeyKind::kCheck},
    {{"rb6.address", kIfRb6, true}, &DialogControls::cboList1, KeyKind::kList},
    {{"rb6.drive_address", kIfRb6, true}, &DialogControls::cboList2, KeyKind::kList},
    {{"rb6.irq", kIfRb6, true}, &DialogControls::cboList3, KeyKind::kList},
    {{"rb6.start_stop", kIfRb6, true}, &DialogControls::chkStopStart, KeyKind::kCheck},
    {{"rbx.address", kIfRbx, true}, &DialogControls::cboList1, KeyKind::kList},
    {{"rbx.drive_type", kIfRbx, true}, &DialogControls::cboList2, KeyKind::kList},
    {{"nt.drive", kIfNt, true}, &DialogControls::cboList1, KeyKind::kNtDrive},
    {{"nt.stacker", kIfNt, false}, &DialogControls::chkStopStart, KeyKind::kCheck},
};

constexpr std::array<ScriptKeyInfo, std::size(kKeys)> KeyInfos() {
  std::array<ScriptKeyInfo, std::size(kKeys)> infos{};
  for (size_t i = 0; i < std::size(kKeys); ++i) infos[i] = kKeys[i].info;
  return infos;
}
constexpr std::array<ScriptKeyInfo, std::size(kKeys)> kKeyInfos = KeyInfos();

const ScriptKey* KeyNamed(std::string_view name) {
  for (const ScriptKey& k : kKeys) {
    if (name == k.info.name) return &k;
  }
  return nullptr;
}

// ---- Texts ------------------------------------------------------------------------------------

// Runs of blanks made one, none at either end.
std::string Collapsed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool SameValue(std::string_view a, std::string_view b) {
  return Lower(Collapsed(a)) == Lower(Collapsed(b));
}

std::string Joined(const std::vector<std::string>& parts, const char* between) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += between;
    text += parts[i];
  }
  return text;
}

std::string DriveText(std::string_view vendor, std::string_view product,
                      const std::array<unsigned, 4>& address) {
  std::string text = Collapsed(std::string(vendor) + " " + std::string(product));
  if (!text.empty()) text += ' ';
  for (size_t i = 0; i < address.size(); ++i) {
    if (i > 0) text += ':';
    text += std::to_string(address[i]);
  }
  return text;
}

// An item as a key's value gives it: the fields the unit stores from it, read as it reads them.
std::string ItemValue(KeyKind kind, const std::string& item) {
  switch (kind) {
    case KeyKind::kAspiDrive: {
      const AspiItemFields f = ReadAspiItem(item);
      return DriveText(f.vendor, f.product, {f.address[0], f.address[1], f.address[2], f.fourth});
    }
    case KeyKind::kNtDrive: {
      std::array<unsigned, 4> address{};
      constexpr size_t kDigits[] = {28, 30, 32, 34};
      for (size_t i = 0; i < address.size(); ++i)
        address[i] = static_cast<uint8_t>(ItemChar(item, kDigits[i]) - '0');
      return DriveText(ItemChars(item, 1, 8), ItemChars(item, 10, 16), address);
    }
    case KeyKind::kList:
    case KeyKind::kCheck:
      break;
  }
  return Collapsed(ItemChars(item, 1, kItemValueColumn - 1));
}

const char* CheckText(int32_t value) {
  return value != 0 ? "yes" : "no";
}

// ---- Panels -----------------------------------------------------------------------------------

Ctl ControlOf(const ScriptKey& k) {
  return Dlg().*k.control;
}

bool Shows(Ctl c) {
  return GetProp(c, Prop::kVisible) != 0;
}

// What the panel shows for the key; empty when it shows nothing.
std::string ShownValue(const ScriptKey& k) {
  const Ctl c = ControlOf(k);
  if (k.kind == KeyKind::kCheck) return Shows(c) ? CheckText(GetProp(c, Prop::kValue)) : "";
  if (GetProp(c, Prop::kListIndex) < 0) return {};
  return ItemValue(k.kind, SelectedText(c));
}

// The values the panel lets the user choose for the key.
std::vector<std::string> OfferedValues(const ScriptKey& k) {
  const Ctl c = ControlOf(k);
  if (k.kind == KeyKind::kCheck) {
    if (!Shows(c)) return {};
    if (!k.info.settable || GetProp(c, Prop::kEnabled) == 0) return {ShownValue(k)};
    return {"yes", "no"};
  }
  std::vector<std::string> values;
  for (int32_t i = 0; i < GetProp(c, Prop::kListCount); ++i)
    values.push_back(ItemValue(k.kind, ListText(c, i)));
  return values;
}

const char* UnitName(uint16_t driverId) {
  const InterfaceUnit* unit = UnitFor(driverId);
  return unit != nullptr ? unit->name : "";
}

// The library holds the interface's driver: only then can it be chosen.
bool DriverPresent(const InterfaceUnit& unit) {
  ResInfo info;
  return res_wapr::GetResInfo("DRVR", static_cast<int16_t>(StoredInterfaceId(unit.driverId)),
                              &info) >= 0;
}

// Chooses the interface in the interface list, as the user does; false once the program ended.
bool ChooseInterface(const InterfaceUnit& unit) {
  (void)SetProp(Dlg().cboActiveDriver, Prop::kListIndex, unit.listIndex);
  return !DialogEnded();
}

// Picks value in the panel as the user would; the refusal text when the panel does not offer
// it. An empty value is taken where the panel shows nothing for the key: it is left as it is.
std::string PickValue(const ScriptKey& k, const std::string& value) {
  const std::string shown = ShownValue(k);
  if (value.empty() && shown.empty()) return {};
  const std::vector<std::string> offered = OfferedValues(k);
  const auto at = std::find_if(offered.begin(), offered.end(),
                               [&](const std::string& v) { return SameValue(v, value); });
  if (at == offered.end()) {
    std::string refusal = std::string(k.info.name) + "=" + value + " refused: the " +
                          UnitName(k.info.driverId) + " panel ";
    if (offered.empty()) return refusal + "offers no value for it on this machine";
    return refusal + "offers " + Joined(offered, ", ");
  }
  const Ctl c = ControlOf(k);
  if (k.kind == KeyKind::kCheck) {
    if (!SameValue(shown, value)) (void)SetProp(c, Prop::kValue, SameValue(value, "yes") ? 1 : 0);
  } else {
    (void)SetProp(c, Prop::kListIndex, static_cast<int32_t>(at - offered.begin()));
  }
  return {};
}

// ---- The runs ---------------------------------------------------------------------------------

void PrintLine(const std::string& line) {
  ConsoleOut(line);
}

// On standard error; values from the command line or a drive's name never reach the terminal
// as control bytes.
void PrintError(const std::string& line) {
  std::fprintf(stderr, "kvt_cfg: %s\n", Escaped(line, EscapeStyle::kHostText).c_str());
}

void Fail() {
  EndAfterFailure();
}

const InterfaceUnit* ShownUnit() {
  return UnitAt(GetProp(Dlg().cboActiveDriver, Prop::kListIndex));
}

void RunGet(const std::string& recorded) {
  std::vector<std::pair<const ScriptKey*, std::string>> values;
  for (const InterfaceUnit& unit : InterfaceUnits()) {
    bool chosen = false;
    for (const ScriptKey& k : kKeys) {
      if (k.info.driverId != unit.driverId) continue;
      if (!chosen && DriverPresent(unit)) {
        if (!ChooseInterface(unit)) return;
        chosen = true;
      }
      values.emplace_back(&k, chosen ? ShownValue(k) : std::string());
    }
  }
  if (Editor().script.json) {
    nlohmann::ordered_json doc;
    doc[kInterfaceKey] = recorded;
    for (const auto& [k, value] : values) {
      const std::string name = k->info.name;
      const size_t dot = name.find('.');
      nlohmann::ordered_json& item = doc[name.substr(0, dot)][name.substr(dot + 1)];
      if (value.empty()) {
        item = nullptr;
      } else if (k->kind == KeyKind::kCheck) {
        item = value == "yes";
      } else {
        item = value;
      }
    }
    const std::string text =
        doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find('\n', at), text.size());
      PrintLine(text.substr(at, end - at));
      at = end + 1;
    }
  } else {
    PrintLine(std::string(kInterfaceKey) + "=" + recorded);
    for (const auto& [k, value] : values) PrintLine(std::string(k->info.name) + "=" + value);
  }
  EndDialog();
}

// CARD 1 as the run found it.
struct RecordedCard {
  std::array<uint8_t, kCardSize> bytes{};
  size_t size = 0;
};

const InterfaceUnit* UnitNamed(const std::string& name) {
  for (const InterfaceUnit& unit : InterfaceUnits()) {
    if (SameValue(unit.name, name)) return &unit;
  }
  return nullptr;
}

// A stored resource that could not be read would leave its change out of the report, and so
// out of the save: it is reported and nothing is saved.
bool Readable(const std::vector<ResSnapshot>& snapshot) {
  for (const ResSnapshot& s : snapshot) {
    if (s.failure == 0) continue;
    (void)ShowResError(s.failure, s.type, s.id, "CARDOPTS.F>runScript");
    Fail();
    return false;
  }
  return true;
}

void RunSet(const RecordedCard& card) {
  EditorState& st = Editor();
  const ScriptRequest& request = st.script;
  const std::vector<ResSnapshot> before = SnapshotStoredResources();
  if (!Readable(before)) return;
  const auto valueOf = [&request](std::string_view key) -> const std::string* {
    for (const ScriptSetting& s : request.settings) {
      if (s.key == key) return &s.value;
    }
    return nullptr;
  };

  // Each interface's panel in turn, its values picked from the top down; leaving it stores it.
  std::vector<std::string> refusals;
  for (const InterfaceUnit& unit : InterfaceUnits()) {
    bool chosen = false;
    for (const ScriptKey& k : kKeys) {
      const std::string* value = valueOf(k.info.name);
      if (k.info.driverId != unit.driverId || value == nullptr) continue;
      if (!chosen && !DriverPresent(unit)) {
        refusals.push_back(std::string(k.info.name) + "=" + *value +
                           " refused: the library has no " + unit.name + " driver");
        continue;
      }
      if (!chosen) {
        if (!ChooseInterface(unit)) return;
        chosen = true;
      }
      if (std::string refusal = PickValue(k, *value); !refusal.empty())
        refusals.push_back(std::move(refusal));
    }
  }
  const InterfaceUnit* target = nullptr;
  if (const std::string* name = valueOf(kInterfaceKey)) {
    target = UnitNamed(*name);
    std::vector<std::string> names;
    for (const InterfaceUnit& unit : InterfaceUnits()) {
      if (DriverPresent(unit)) names.push_back(unit.name);
    }
    if (target == nullptr || !DriverPresent(*target))
      refusals.push_back(std::string(kInterfaceKey) + "=" + *name +
                         " refused: the interface list offers " + Joined(names, ", "));
  }
  if (!refusals.empty()) {
    for (const std::string& refusal : refusals) PrintError(refusal);
    PrintError("nothing was saved");
    return Fail();
  }

  // The panel shown is stored as Ok stores it, without the card question: the card is written
  // only when the script says so.
  saveInterfaceChanges(kFalse);
  if (DialogEnded()) return;
  // Reaching the panels chose their interfaces; the recorded one is put back, then the one the
  // script names is chosen as in the dialog.
  std::array<uint8_t, kCardSize> now{};
  size_t nowSize = 0;
  if (LoadInto("CARD", kCardResId, now.data(), now.size(), &nowSize) != 0 || nowSize != card.size ||
      now != card.bytes) {
    if (int16_t rc = res_wapr::ChangeResData("CARD", kCardResId, card.bytes.data(),
                                             static_cast<uint16_t>(card.size));
        rc < 0) {
      (void)ShowResError(rc, "CARD", kCardResId, "CARDOPTS.F>saveCardRes:3");
      return Fail();
    }
  }
  if (target != nullptr && !ChooseInterface(*target)) return;

  const std::vector<ResSnapshot> after = SnapshotStoredResources();
  if (!Readable(after)) return;
  const std::vector<std::string> changes = ChangeLines(before, after);
  if (request.dryRun) {
    for (const std::string& line : changes) PrintLine(line);
    if (request.writeCard) PrintLine("the RBX settings would be written to the card");
    PrintLine(changes.empty() ? "nothing to change; nothing saved (dry run)"
                              : "nothing saved (dry run)");
    return EndDialog();
  }
  // The changes are reported once they are on disk.
  if (!changes.empty() && !saveLibrary()) return EndDialog();
  for (const std::string& line : changes) PrintLine(line);
  if (changes.empty()) PrintLine("nothing to change");
  // The card takes the settings the library now holds, and only once they are saved.
  if (request.writeCard) {
    PrintLine("writing the RBX settings to the card");
    if (!transferRbxSettingsToCard()) return;
  }
  if (DialogEnded()) return;
  EndDialog();
}

}  // namespace

std::span<const ScriptKeyInfo> ScriptKeys() {
  return kKeyInfos;
}

bool IsScriptCommand(int argc, const char* const* argv) {
  return argc >= 2 && (std::strcmp(argv[1], "--get") == 0 || std::strcmp(argv[1], "--set") == 0);
}

bool ParseScriptCommand(int argc, const char* const* argv, ScriptRequest* request,
                        std::string* problem) {
  ScriptRequest r;
  if (!IsScriptCommand(argc, argv)) {
    *problem = "expected --get or --set";
    return false;
  }
  r.mode = std::strcmp(argv[1], "--get") == 0 ? ScriptMode::kGet : ScriptMode::kSet;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (r.mode == ScriptMode::kGet) {
      if (arg != "--json") {
        *problem = "--get takes only --json, not \"" + arg + "\"";
        return false;
      }
      r.json = true;
      continue;
    }
    if (arg == "--dry-run" || arg == "--write-card") {
      (arg == "--dry-run" ? r.dryRun : r.writeCard) = true;
      continue;
    }
    const size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 || eq == std::string::npos) {
      *problem = "--set takes --dry-run, --write-card and KEY=VALUE, not \"" + arg + "\"";
      return false;
    }
    ScriptSetting s{arg.substr(0, eq), arg.substr(eq + 1)};
    if (s.key != kInterfaceKey && KeyNamed(s.key) == nullptr) {
      std::vector<std::string> names{kInterfaceKey};
      for (const ScriptKey& k : kKeys) names.push_back(k.info.name);
      *problem = "unknown key \"" + s.key + "\"; the keys are " + Joined(names, ", ");
      return false;
    }
    if (std::any_of(r.settings.begin(), r.settings.end(),
                    [&s](const ScriptSetting& t) { return t.key == s.key; })) {
      *problem = "the key \"" + s.key + "\" is given twice";
      return false;
    }
    r.settings.push_back(std::move(s));
  }
  if (r.mode == ScriptMode::kSet && r.settings.empty() && !r.writeCard) {
    *problem = "--set needs at least one KEY=VALUE";
    return false;
  }
  *request = std::move(r);
  return true;
}

void runScript() {
  EditorState& st = Editor();
  if (!openLibraryOnConsole()) return;
  for (const InterfaceUnit& unit : InterfaceUnits())
    (void)AddItem(Dlg().cboActiveDriver, ValueItem(unit.name, unit.driverId));
  RecordedCard card;
  if (int16_t rc = LoadInto("CARD", kCardResId, card.bytes.data(), card.bytes.size(), &card.size);
      rc < 0) {
    (void)ShowResError(rc, "CARD", kCardResId, "CARDOPTS.F>loadCardRes");
    return Fail();
  }
  // The recorded interface, chosen as the dialog chooses it at its start.
  loadCardRes();
  if (DialogEnded()) return;
  const InterfaceUnit* shown = ShownUnit();
  const std::string recorded = shown != nullptr ? shown->name : "";
  if (st.script.mode == ScriptMode::kGet) return RunGet(recorded);
  RunSet(card);
}

void scriptNotice(std::string_view text) {
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = std::min(text.find('\r', at), text.size());
    std::fprintf(stderr, "%s\n",
                 Escaped(text.substr(at, end - at), EscapeStyle::kHostText).c_str());
    at = end + 1;
  }
}
