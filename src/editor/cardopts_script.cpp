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

#include "config/kvttape.h"
#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_changes.h"
#include "editor/cardopts_cmdline.h"
#include "editor/cardopts_items.h"
#include "editor/cardopts_panel.h"
#include "editor/cardopts_ui.h"
#include "editor/cardopts_units.h"
#include "forms/controls.h"
#include "platform/support.h"
#include "platform/text.h"
#include "reslib/res_wapr.h"

namespace {

// A key and the unit whose panel shows it.
struct ScriptKey {
  const InterfaceUnit* unit;
  const UnitKey* key;
};

// The keys of every unit, in list order of the units and, within one, from the top of its
// panel down. Fn is called with each ScriptKey.
template <typename Fn>
void ForEachKey(Fn&& fn) {
  for (const InterfaceUnit* unit : InterfaceUnits()) {
    for (const UnitKey& key : unit->keys) fn(ScriptKey{unit, &key});
  }
}

bool KeyNamed(std::string_view name, ScriptKey* found) {
  bool known = false;
  ForEachKey([&](const ScriptKey& k) {
    if (!known && name == k.key->name) {
      *found = k;
      known = true;
    }
  });
  return known;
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

// What a key that no unit has is refused with: the key, then every key there is.
std::string UnknownKeyText(const std::string& name) {
  std::vector<std::string> names{kInterfaceKey};
  ForEachKey([&names](const ScriptKey& k) { names.push_back(k.key->name); });
  return "unknown key \"" + name + "\"; the keys are " + Joined(names, ", ");
}

// An item as a key's value gives it: the unit's value text, or the item's visible text.
std::string ItemValue(const UnitKey& key, const std::string& item) {
  if (key.itemValue != nullptr) return key.itemValue(item);
  return Collapsed(ItemChars(item, 1, kItemValueColumn - 1));
}

const char* CheckText(int32_t value) {
  return value != 0 ? "yes" : "no";
}

// ---- Panels -----------------------------------------------------------------------------------

Ctl ControlOf(const ScriptKey& k) {
  return Dlg().*k.key->control;
}

bool Shows(Ctl c) {
  return GetProp(c, Prop::kVisible) != 0;
}

// What the panel shows for the key; empty when it shows nothing.
std::string ShownValue(const ScriptKey& k) {
  const Ctl c = ControlOf(k);
  if (k.key->kind == KeyKind::kCheck) return Shows(c) ? CheckText(GetProp(c, Prop::kValue)) : "";
  if (GetProp(c, Prop::kListIndex) < 0) return {};
  return ItemValue(*k.key, SelectedText(c));
}

// The values the panel lets the user choose for the key.
std::vector<std::string> OfferedValues(const ScriptKey& k) {
  const Ctl c = ControlOf(k);
  if (k.key->kind == KeyKind::kCheck) {
    if (!Shows(c)) return {};
    if (!k.key->settable || GetProp(c, Prop::kEnabled) == 0) return {ShownValue(k)};
    return {"yes", "no"};
  }
  std::vector<std::string> values;
  for (int32_t i = 0; i < GetProp(c, Prop::kListCount); ++i)
    values.push_back(ItemValue(*k.key, ListText(c, i)));
  return values;
}

// The library holds the interface's driver: only then can it be chosen.
bool DriverPresent(const InterfaceUnit& unit) {
  ResInfo info;
  return res_wapr::GetResInfo("DRVR", static_cast<int16_t>(StoredInterfaceId(unit.driverId)),
                              &info) >= 0;
}

// Chooses the interface in the interface list, as the user does; false once the program ended.
bool ChooseInterface(const InterfaceUnit& unit) {
  (void)SetProp(Dlg().cboActiveDriver, Prop::kListIndex, ListIndexOf(unit));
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
    std::string refusal =
        std::string(k.key->name) + "=" + value + " refused: the " + k.unit->name + " panel ";
    // What --get prints for a box the panel does not show: an empty value.
    if (k.key->kind == KeyKind::kCheck && offered.empty())
      return refusal + "shows no box for it here; its value is empty";
    if (offered.empty()) return refusal + "offers no value for it on this machine";
    return refusal + "offers " + Joined(offered, ", ");
  }
  const Ctl c = ControlOf(k);
  if (k.key->kind == KeyKind::kCheck) {
    if (!SameValue(shown, value)) (void)SetProp(c, Prop::kValue, SameValue(value, "yes") ? 1 : 0);
  } else {
    (void)SetProp(c, Prop::kListIndex, static_cast<int32_t>(at - offered.begin()));
  }
  return {};
}

// The drive decides the stacker box: the changed drive is stored, the loaded driver is given the
// configuration now stored, as a load after the save would give it, and the panel is built
// again, so that the values after the drive are checked against the panel as the drive leaves
// it. False once the program ended.
bool ApplyDrive(const InterfaceUnit& unit) {
  if (Editor().changeFlags == 0) return true;
  saveInterfaceChanges();
  if (DialogEnded()) return false;
  static std::array<uint8_t, UINT16_MAX> config{};
  size_t size = 0;
  const auto stored = static_cast<int16_t>(StoredInterfaceId(unit.driverId));
  if (LoadInto("DCFG", static_cast<int16_t>(unit.driverId), config.data(), config.size(), &size) ==
          0 &&
      static_cast<int16_t>(DriverCall(kReqInterfaceId, 0, 0)) == stored)
    DriverConfigSet(config.data(), size);
  setupInterfacePanel();
  return !DialogEnded();
}

// ---- The runs ---------------------------------------------------------------------------------

void PrintLine(const std::string& line) {
  ConsoleOut(line);
}

void Fail() {
  EndAfterFailure();
}

const InterfaceUnit* ShownUnit() {
  return UnitAt(GetProp(Dlg().cboActiveDriver, Prop::kListIndex));
}

void RunGet(const std::string& recorded) {
  std::vector<std::pair<ScriptKey, std::string>> values;
  for (const InterfaceUnit* unit : InterfaceUnits()) {
    bool chosen = false;
    for (const UnitKey& key : unit->keys) {
      if (!chosen && DriverPresent(*unit)) {
        if (!ChooseInterface(*unit)) return;
        chosen = true;
      }
      const ScriptKey k{unit, &key};
      values.emplace_back(k, chosen ? ShownValue(k) : std::string());
    }
  }
  if (Editor().script.json) {
    nlohmann::ordered_json doc;
    doc[kInterfaceKey] = recorded;
    for (const auto& [k, value] : values) {
      const std::string name = k.key->name;
      const size_t dot = name.find('.');
      nlohmann::ordered_json& item = doc[name.substr(0, dot)][name.substr(dot + 1)];
      if (value.empty()) {
        item = nullptr;
      } else if (k.key->kind == KeyKind::kCheck) {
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
    for (const auto& [k, value] : values) PrintLine(std::string(k.key->name) + "=" + value);
  }
  EndDialog();
}

// CARD 1 as the run found it.
struct RecordedCard {
  std::array<uint8_t, kCardSize> bytes{};
  size_t size = 0;
};

const InterfaceUnit* UnitNamed(const std::string& name) {
  for (const InterfaceUnit* unit : InterfaceUnits()) {
    if (SameValue(unit->name, name)) return unit;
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

// The unit whose card --write-card writes; null when no unit has a card to write.
const InterfaceUnit* CardUnit() {
  for (const InterfaceUnit* unit : InterfaceUnits()) {
    if (unit->writeCard != nullptr) return unit;
  }
  return nullptr;
}

void RunSet(const RecordedCard& recorded) {
  EditorState& st = Editor();
  const InterfaceUnit* card = CardUnit();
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
  for (const InterfaceUnit* unit : InterfaceUnits()) {
    bool chosen = false;
    for (const UnitKey& key : unit->keys) {
      const std::string* value = valueOf(key.name);
      if (value == nullptr) continue;
      if (!chosen && !DriverPresent(*unit)) {
        refusals.push_back(std::string(key.name) + "=" + *value + " refused: the library has no " +
                           unit->name + " driver");
        continue;
      }
      if (!chosen) {
        if (!ChooseInterface(*unit)) return;
        chosen = true;
      }
      if (std::string refusal = PickValue(ScriptKey{unit, &key}, *value); !refusal.empty()) {
        refusals.push_back(std::move(refusal));
      } else if (key.control == &DialogControls::cboList1 && unit->stacker != nullptr &&
                 !ApplyDrive(*unit)) {
        return;
      }
    }
  }
  const InterfaceUnit* target = nullptr;
  if (const std::string* name = valueOf(kInterfaceKey)) {
    target = UnitNamed(*name);
    std::vector<std::string> names;
    for (const InterfaceUnit* unit : InterfaceUnits()) {
      if (DriverPresent(*unit)) names.push_back(unit->name);
    }
    if (target == nullptr || !DriverPresent(*target))
      refusals.push_back(std::string(kInterfaceKey) + "=" + *name +
                         " refused: the interface list offers " + Joined(names, ", "));
  }
  if (!refusals.empty()) {
    for (const std::string& refusal : refusals) ConsoleReport(refusal);
    ConsoleReport("nothing was saved");
    return Fail();
  }

  // The panel shown is stored as Ok stores it, without what Ok does for the units (the card
  // question): the card is written only when the script says so.
  saveInterfaceChanges();
  if (DialogEnded()) return;
  // Reaching the panels chose their interfaces; the recorded one is put back, then the one the
  // script names is chosen as in the dialog.
  std::array<uint8_t, kCardSize> now{};
  size_t nowSize = 0;
  if (LoadInto("CARD", kCardResId, now.data(), now.size(), &nowSize) != 0 ||
      nowSize != recorded.size || now != recorded.bytes) {
    // Reported as the dialog's own store of CARD 1 is.
    if (!panel::StoreRecord("CARD", kCardResId, recorded.bytes, recorded.size, {"saveCardRes", 3}))
      return Fail();
  }
  if (target != nullptr && !ChooseInterface(*target)) return;

  const std::vector<ResSnapshot> after = SnapshotStoredResources();
  if (!Readable(after)) return;
  const std::vector<std::string> changes = ChangeLines(before, after);
  if (request.dryRun) {
    for (const std::string& line : changes) PrintLine(line);
    if (request.writeCard && card != nullptr)
      PrintLine(std::string("the ") + card->name + " settings would be written to the card");
    PrintLine(changes.empty() ? "nothing to change; nothing saved (dry run)"
                              : "nothing saved (dry run)");
    return EndDialog();
  }
  // The changes are reported once they are on disk.
  if (!changes.empty() && !saveLibrary()) return EndDialog();
  for (const std::string& line : changes) PrintLine(line);
  if (changes.empty()) PrintLine("nothing to change");
  // The card takes the settings the library now holds, and only once they are saved.
  if (request.writeCard && card != nullptr) {
    PrintLine(std::string("writing the ") + card->name + " settings to the card");
    if (!card->writeCard()) return;
  }
  if (DialogEnded()) return;
  EndDialog();
}

}  // namespace

std::vector<ScriptKeyInfo> ScriptKeys() {
  std::vector<ScriptKeyInfo> keys;
  ForEachKey([&keys](const ScriptKey& k) {
    keys.push_back({k.key->name, k.unit->driverId, k.key->settable});
  });
  return keys;
}

std::string ScriptDriveText(std::string_view vendor, std::string_view product,
                            const std::array<unsigned, 4>& address) {
  std::string text = Collapsed(std::string(vendor) + " " + std::string(product));
  if (!text.empty()) text += ' ';
  for (size_t i = 0; i < address.size(); ++i) {
    if (i > 0) text += ':';
    text += std::to_string(address[i]);
  }
  return text;
}

bool IsScriptCommand(int argc, const char* const* argv) {
  return argc >= 2 && (std::strcmp(argv[1], "--get") == 0 || std::strcmp(argv[1], "--set") == 0);
}

namespace {

// Reads a document of settings as it goes: the first problem stops it.
class SettingsReader {
 public:
  using json = nlohmann::json;
  // syntaxOnly: only a document that does not parse is a problem (the first reading, so that
  // such a document is reported as one that does not parse, whatever came before the fault).
  SettingsReader(std::string_view place, std::vector<ScriptSetting>* settings, bool syntaxOnly)
      : place_(place), settings_(settings), syntaxOnly_(syntaxOnly) {}
  const std::string& problem() const { return problem_; }

  bool null() { return Value(Kind::kNull, {}); }
  bool boolean(bool value) { return Value(Kind::kBool, value ? "yes" : "no"); }
  bool number_integer(json::number_integer_t) { return Value(Kind::kOther, {}); }
  bool number_unsigned(json::number_unsigned_t) { return Value(Kind::kOther, {}); }
  bool number_float(json::number_float_t, const json::string_t&) { return Value(Kind::kOther, {}); }
  bool string(json::string_t& value) { return Value(Kind::kString, value); }
  bool binary(json::binary_t&) { return Value(Kind::kOther, {}); }
  bool start_object(std::size_t) {
    if (syntaxOnly_) return true;
    if (depth_ == 0 || (depth_ == 1 && group_)) {
      keys_.emplace_back();
      ++depth_;
      return true;
    }
    return Value(Kind::kOther, {});
  }
  bool key(json::string_t& name) {
    if (syntaxOnly_) return true;
    const std::string full = depth_ == 1 ? name : prefix_ + "." + name;
    if (std::find(keys_.back().begin(), keys_.back().end(), name) != keys_.back().end())
      return Fail("the key \"" + full + "\" is given twice");
    keys_.back().push_back(name);
    if (depth_ == 1) {
      prefix_ = name;
      group_ = name != kInterfaceKey && IsPrefix(name);
      if (name != kInterfaceKey && !group_) return Fail(UnknownKeyText(full));
      return true;
    }
    if (!KeyNamed(full, &key_)) return Fail(UnknownKeyText(full));
    return true;
  }
  bool end_object() {
    if (syntaxOnly_) return true;
    keys_.pop_back();
    --depth_;
    group_ = false;
    return true;
  }
  bool start_array(std::size_t) { return Value(Kind::kOther, {}); }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    std::string what = error.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    if (const size_t end = what.find("] "); what.rfind("[json.", 0) == 0 && end != what.npos)
      what.erase(0, end + 2);
    return Fail(what);
  }

 private:
  enum class Kind { kNull, kBool, kString, kOther };

  static bool IsPrefix(const std::string& name) {
    bool found = false;
    ForEachKey([&](const ScriptKey& k) {
      const std::string_view key = k.key->name;
      if (key.substr(0, key.find('.')) == name) found = true;
    });
    return found;
  }
  static const char* KindName(Kind kind) {
    switch (kind) {
      case Kind::kNull:
        return "null";
      case Kind::kBool:
        return "true or false";
      case Kind::kString:
        return "a string";
      case Kind::kOther:
        break;
    }
    return "a number, an array or an object";
  }

  bool Value(Kind kind, std::string value) {
    if (syntaxOnly_) return true;
    if (depth_ == 0) return Fail("the document is not an object of settings");
    const std::string name = depth_ == 1 ? prefix_ : std::string(key_.key->name);
    if (depth_ == 1 && group_) {
      if (kind == Kind::kNull) return true;  // the whole interface left as it is
      return Fail("\"" + name + "\" is " + KindName(kind) + "; it takes an object of its keys");
    }
    const bool check = depth_ == 2 && key_.key->kind == KeyKind::kCheck;
    if (kind == Kind::kNull) return true;
    if (kind != (check ? Kind::kBool : Kind::kString))
      return Fail("\"" + name + "\" is " + KindName(kind) + "; it takes " +
                  (check ? "true, false" : "a string") + " or null");
    settings_->push_back({name, std::move(value)});
    return true;
  }
  bool Fail(std::string problem) {
    if (problem_.empty()) problem_ = std::string(place_) + ": " + std::move(problem);
    return false;
  }

  std::string_view place_;
  std::vector<ScriptSetting>* settings_;
  bool syntaxOnly_;
  std::string problem_;
  int depth_ = 0;
  bool group_ = false;  // at depth 1: the value of an interface's prefix
  std::string prefix_;
  ScriptKey key_{};
  std::vector<std::vector<std::string>> keys_;  // the keys met in each open object
};

// The whole of a file ("-": standard input), at most kMaxJsonSize bytes.
constexpr size_t kMaxJsonSize = 1 << 20;

bool ReadWholeFile(const std::string& path, std::string* text, std::string* problem) {
  const bool input = path == "-";
  const std::string place = input ? "standard input" : path;
  int fh = kStdInputHandle;
  if (!input) {
    if (int error = FileOpen(path.c_str(), kOpenRead, &fh)) {
      *problem = "cannot read " + place + " (" + HostErrorText(error) + ")";
      return false;
    }
  }
  text->clear();
  std::array<char, 4096> buffer{};
  int error = 0;
  for (;;) {
    uint16_t got = 0;
    error = FileRead(fh, buffer.data(), static_cast<uint16_t>(buffer.size()), &got);
    if (error != 0 || got == 0) break;
    text->append(buffer.data(), got);
    if (text->size() > kMaxJsonSize) {
      if (!input) (void)FileClose(fh);
      *problem = place + " is larger than " + std::to_string(kMaxJsonSize) + " bytes";
      return false;
    }
  }
  if (!input) (void)FileClose(fh);
  if (error != 0) {
    *problem = "cannot read " + place + " (" + HostErrorText(error) + ")";
    return false;
  }
  return true;
}

}  // namespace

bool ReadJsonSettings(std::string_view text, std::string_view place,
                      std::vector<ScriptSetting>* settings, std::string* problem) {
  std::vector<ScriptSetting> read;
  for (bool syntaxOnly : {true, false}) {
    SettingsReader reader(place, &read, syntaxOnly);
    if (!nlohmann::json::sax_parse(text, &reader) || !reader.problem().empty()) {
      *problem = reader.problem().empty() ? std::string(place) + ": not a JSON document"
                                          : reader.problem();
      return false;
    }
  }
  *settings = std::move(read);
  return true;
}

bool ParseScriptCommand(int argc, const char* const* argv, ScriptRequest* request,
                        std::string* problem) {
  ScriptRequest r;
  std::string jsonPath;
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
    if (arg == "--json") {
      if (r.json) {
        *problem = "--set takes one --json FILE";
        return false;
      }
      if (i + 1 >= argc) {
        *problem = "--json needs a FILE (or - for standard input)";
        return false;
      }
      r.json = true;
      jsonPath = argv[++i];
      continue;
    }
    const size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 || eq == std::string::npos) {
      *problem = "--set takes --dry-run, --write-card and KEY=VALUE, not \"" + arg + "\"";
      return false;
    }
    ScriptSetting s{arg.substr(0, eq), arg.substr(eq + 1)};
    if (ScriptKey k{}; s.key != kInterfaceKey && !KeyNamed(s.key, &k)) {
      *problem = UnknownKeyText(s.key);
      return false;
    }
    if (std::any_of(r.settings.begin(), r.settings.end(),
                    [&s](const ScriptSetting& t) { return t.key == s.key; })) {
      *problem = "the key \"" + s.key + "\" is given twice";
      return false;
    }
    r.settings.push_back(std::move(s));
  }
  if (r.json && r.mode == ScriptMode::kSet) {
    if (!r.settings.empty()) {
      *problem = "--set --json takes its settings from the file, not KEY=VALUE";
      return false;
    }
    std::string text;
    if (!ReadWholeFile(jsonPath, &text, problem)) return false;
    if (!ReadJsonSettings(text, jsonPath == "-" ? "standard input" : jsonPath, &r.settings,
                          problem))
      return false;
  } else if (r.mode == ScriptMode::kSet && r.settings.empty() && !r.writeCard) {
    *problem = "--set needs at least one KEY=VALUE";
    return false;
  }
  *request = std::move(r);
  return true;
}

void runScript() {
  EditorState& st = Editor();
  // What the dialog would show in a box, a script reads on standard error.
  Msgs().reportsOnStandardError = true;
  if (!openLibraryOnConsole()) return;
  for (const InterfaceUnit* unit : InterfaceUnits())
    (void)AddItem(Dlg().cboActiveDriver, ValueItem(unit->name, unit->driverId));
  RecordedCard card;
  // Reported as the dialog's own read of CARD 1 at its start is.
  if (!panel::LoadRecord("CARD", kCardResId, card.bytes, {"loadCardRes"}, &card.size))
    return Fail();
  // The recorded interface, chosen as the dialog chooses it at its start.
  loadCardRes();
  if (DialogEnded()) return;
  const InterfaceUnit* shown = ShownUnit();
  const std::string recorded = shown != nullptr ? shown->name : "";
  if (st.script.mode == ScriptMode::kGet) return RunGet(recorded);
  RunSet(card);
}

void scriptNotice(std::string_view text) {
  std::vector<std::string>& shown = Editor().script.notices;
  if (std::find(shown.begin(), shown.end(), text) != shown.end()) return;
  shown.emplace_back(text);
  ConsoleReport(text);
}
