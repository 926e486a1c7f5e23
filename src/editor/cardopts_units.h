// The interfaces of the dialog, one unit each, and the one table that ties them to the
// interface list.
//
// A unit is a file of its own, cardopts_<name>.cpp, that defines the interface's whole
// descriptor, an InterfaceUnit: its panel's layout and items (build), reading the library into
// the panel (get), storing a changed panel (set), the steps after reading (finish), its stacker
// rules, the --get/--set keys of its panel controls with the value texts of their items, the
// resources it stores, the item the dialog starts on, what Ok does for it, and any state it
// keeps during a run (reset). Everything that belongs to one interface is in its unit; the
// shared code knows an interface only through this record.
//
// The table in cardopts_interfaces.cpp lists the units in the order of cboActiveDriver and is
// the only place that knows list indexes. The dialog, the panel logic, the saving, the scripted
// settings (their keys and the key-kind switch) and the report of what changed all walk it.
//
// Adding an interface: write its unit file with its descriptor, add its row to the table (and
// the file to CMakeLists.txt), and its record constant to config/records. A test walks the
// table and checks that every unit has every part it needs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "editor/cardopts.h"

// How a key's panel control shows its value.
enum class KeyKind {
  kList,   // a list: the selected item's value text
  kCheck,  // the check box: "yes" or "no", nothing while it is hidden
};

// One --get/--set key: a control of the unit's panel.
struct UnitKey {
  // The unit's prefix, a dot and the control's part ("rbx.address"); unique in the table.
  const char* name;
  Ctl DialogControls::*control;
  KeyKind kind;
  // False: the panel only shows the value (the driver reports it); --set offers only that.
  bool settable;
  // For a list: the value text an item gives the key, read from the fields the unit stores.
  // Null: the item's visible text (before the value column), blanks collapsed.
  std::string (*itemValue)(std::string_view item);
};

// A resource a unit stores, for the report of what a scripted run changed.
struct StoredRes {
  const char* type;
  int16_t id;
};

struct InterfaceUnit;

// What Ok found when it stored the panel shown, handed to every unit's ok part.
struct OkContext {
  bool panelChanged;            // the panel shown had changes
  bool stored;                  // and its unit's set stored them
  const InterfaceUnit* shown;   // the unit whose panel was shown (null: none)
  const InterfaceUnit* chosen;  // the unit chosen in the interface list (null: none)
};

// A descriptor names its parts (designated initialisers); driverId, name and build are required,
// every other part is absent unless the unit gives it.
struct InterfaceUnit {
  uint16_t driverId;  // the id its item in cboActiveDriver carries; its record's id
  const char* name;   // the item's visible text
  // Lays the panel out in the reset frame, before it is read. Never null.
  void (*build)();
  // Fills the panel from the library. kFalse only when the library lacks what the interface
  // needs (its driver or its table): the panel then shows its notice. Null: nothing to read.
  int16_t (*get)() = nullptr;
  // Stores a changed panel in the library; true when the record was stored (a failure was
  // reported otherwise, or the panel offered nothing to store). Null: nothing to store.
  bool (*set)() = nullptr;
  // Completes the panel once it was read, told what get answered. Null: nothing more.
  void (*finish)(int16_t filled) = nullptr;
  // Its stacker rules, run when a drive is chosen in cboList1. Null: no stacker option.
  void (*stacker)() = nullptr;
  // The changeFlags bits of the controls whose built state the panel remembers.
  uint16_t tracked = 0;
  // Its driver is loaded when the interface is chosen, so that the panel can ask it.
  bool loadsDriver = false;
  // Its --get/--set keys, from the top of its panel down, so that a drive is picked before
  // its stacker box is looked at. Empty: its panel has nothing to read or pick.
  std::span<const UnitKey> keys = {};
  // The resources set stores (besides CARD 1, which the interface choice stores).
  std::span<const StoredRes> stores = {};
  // The id of the item the dialog starts on when CARD 1 records this interface. Null: its own.
  uint16_t (*startItem)() = nullptr;
  // What Ok does for it after the panel shown was stored (the dialog ends after it). Null:
  // nothing.
  void (*ok)(const OkContext& context) = nullptr;
  // Sends the stored settings to the interface's card (--set --write-card); false once a
  // failure was reported. Null: it has no card to write.
  bool (*writeCard)() = nullptr;
  // Forgets what the unit keeps during a run (ResetEditor calls it). Null: it keeps nothing.
  void (*reset)() = nullptr;
};

// The units in list order.
std::span<const InterfaceUnit* const> InterfaceUnits();
// The unit at a list index; null for no selection or an index beyond the list.
const InterfaceUnit* UnitAt(int32_t listIndex);
// The unit whose item carries driverId; null when none does.
const InterfaceUnit* UnitFor(uint16_t driverId);
// The list index of the item that carries driverId; -1 when none does.
int16_t ListIndexOf(uint16_t driverId);
// The list index of a unit of the table.
int16_t ListIndexOf(const InterfaceUnit& unit);

// ---- A unit's own helpers that its tests read ---------------------------------------------

// The fields an ASPI drive item carries after its visible name: "<" host adapter "," target
// "," LUN ">" from character 28, a blank, the fourth byte in three digits, then the vendor (8)
// and product (16) copies. With one-digit numbers they sit at the characters 29, 31, 33,
// 36-38, 39-46 and 47-62; a number of more digits moves what follows it along, so the fields
// are found from the ">" that ends the address.
struct AspiItemFields {
  uint8_t address[3] = {};
  uint8_t fourth = 0;
  std::string vendor;
  std::string product;
};
AspiItemFields ReadAspiItem(std::string_view item);
