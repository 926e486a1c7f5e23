// Scripted settings: kvt_cfg --get and kvt_cfg --set, the dialog's settings without the dialog.
//
// Both run the dialog's own procedures on a dialog that is never shown, as the command-line
// selection does: the interface list is filled and the recorded interface chosen (loadCardRes),
// each interface is reached by choosing it in the interface list, and its panel is built, read
// and stored by its unit. --get prints what each panel shows; --set picks items in the panels
// as the user would and stores them as Ok does, so a value is accepted only where the panel on
// this machine offers it. Everything is printed as plain lines; the terminal is never taken
// over.
//
// A key names an interface's prefix and a control of its panel ("rbx.address"); its value is
// the text of the item the panel shows (blanks collapsed, compared without regard to case), a
// drive as "VENDOR PRODUCT a:b:c:d", a check box as "yes" or "no", and empty where the panel
// shows nothing for it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ScriptMode { kNone, kGet, kSet };

struct ScriptSetting {
  std::string key;
  std::string value;
};

struct ScriptRequest {
  ScriptMode mode = ScriptMode::kNone;
  bool json = false;                    // --get --json, --set --json
  bool dryRun = false;                  // --set --dry-run
  bool writeCard = false;               // --set --write-card
  std::vector<ScriptSetting> settings;  // in command-line order
  std::vector<std::string> notices;     // the notices printed so far (each is printed once)
};

// The key of the recorded interface; its values are the interface list's item texts.
inline constexpr const char* kInterfaceKey = "interface";

// The keys of the panels, in the order --get prints them (after "interface"): the interfaces
// in list order, each one's controls from the top of its panel down.
struct ScriptKeyInfo {
  const char* name;
  uint16_t driverId;  // the interface whose panel shows it
  bool settable;      // false: the panel only shows it (the driver reports it)
};
// Built by walking the interface units (cardopts_units.h).
std::vector<ScriptKeyInfo> ScriptKeys();
// A drive as a key's value shows it: "VENDOR PRODUCT a:b:c:d", the vendor's and product's
// blanks collapsed.
std::string ScriptDriveText(std::string_view vendor, std::string_view product,
                            const std::array<unsigned, 4>& address);

// True when the arguments ask for scripted settings: the first one is --get or --set.
bool IsScriptCommand(int argc, const char* const* argv);
// Reads "--get [--json]", "--set [--dry-run] [--write-card] KEY=VALUE..." or "--set [--dry-run]
// [--write-card] --json FILE" (FILE "-": standard input, read here). False with *problem naming
// what is wrong for a usage error: an unknown option or key, a setting without "=", a key given
// twice, --set without settings, a JSON file that cannot be read or is not a document of
// settings (see ReadJsonSettings).
[[nodiscard]] bool ParseScriptCommand(int argc, const char* const* argv, ScriptRequest* request,
                                      std::string* problem);

// The settings of a document in the form --get --json prints: an object with "interface" (a
// string) and one object per interface prefix, whose members are its keys' last parts; a
// check box's value is true or false, every other value a string; null leaves the key out (its
// setting as it is). False with *problem naming the place (the file name, then the line and
// column of a document that does not parse, or the key) for a document that does not parse,
// an unknown key, a key given twice and a value of the wrong JSON type.
[[nodiscard]] bool ReadJsonSettings(std::string_view text, std::string_view place,
                                    std::vector<ScriptSetting>* settings, std::string* problem);

// Entered from Form_Load when the editor state holds a request; ends the program itself with
// kExitOk, or kExitFailed when a value was refused or anything failed (the file unchanged).
void runScript();

// A notice that the dialog shows in a box and a script only passes on, in the words for a
// script: printed on standard error as the run's other reports (ConsoleReport); once in a
// run, though a panel that is built again (a drive applied before its stacker) shows it again.
void scriptNotice(std::string_view text);
