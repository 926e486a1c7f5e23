// The interface table walked unit by unit: every unit has the parts the dialog, the scripted
// settings and the report of changes take from it, and they agree with each other.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_script.h"
#include "editor/cardopts_units.h"

namespace {

uint16_t ChangeBitOf(Ctl DialogControls::*control) {
  if (control == &DialogControls::cboList1) return kChangedList1;
  if (control == &DialogControls::cboList2) return kChangedList2;
  if (control == &DialogControls::cboList3) return kChangedList3;
  if (control == &DialogControls::chkStopStart) return kChangedCheck;
  return 0;
}

std::string PrefixOf(const std::string& key) {
  const size_t dot = key.find('.');
  return dot == std::string::npos ? std::string() : key.substr(0, dot);
}

TEST(InterfaceUnits, EveryUnitHasEveryPartItNeeds) {
  std::set<uint16_t> ids;
  std::set<std::string> names, keyNames, prefixes;
  size_t cardUnits = 0;
  ASSERT_FALSE(InterfaceUnits().empty());
  for (size_t i = 0; i < InterfaceUnits().size(); ++i) {
    const InterfaceUnit* unit = InterfaceUnits()[i];
    ASSERT_NE(unit, nullptr) << "row " << i;
    SCOPED_TRACE(unit->name != nullptr ? unit->name : "(no name)");
    ASSERT_NE(unit->name, nullptr);
    EXPECT_NE(std::string(unit->name), "");
    EXPECT_TRUE(names.insert(unit->name).second) << "a second unit of this name";
    EXPECT_TRUE(ids.insert(unit->driverId).second) << "a second unit of this id";
    EXPECT_EQ(ListIndexOf(*unit), static_cast<int16_t>(i));
    EXPECT_EQ(UnitAt(static_cast<int32_t>(i)), unit);
    EXPECT_EQ(UnitFor(unit->driverId), unit);
    // Its record constant: the interface is one the library's records know.
    const InterfaceInfo* info = FindInterface(unit->driverId);
    ASSERT_NE(info, nullptr) << "no entry in the interface records for id " << unit->driverId;
    EXPECT_NE(unit->build, nullptr);

    // A panel that stores something reads it, has keys for it, and names what it stores.
    EXPECT_EQ(unit->set != nullptr, !unit->stores.empty());
    EXPECT_EQ(unit->get != nullptr, !unit->keys.empty());
    if (unit->set != nullptr) {
      EXPECT_NE(unit->get, nullptr);
    }
    for (const StoredRes& r : unit->stores) {
      ASSERT_NE(r.type, nullptr);
      ASSERT_NE(info->configType, nullptr) << "stores " << r.type << " without a record";
      EXPECT_EQ(std::string(r.type), info->configType);
    }

    // Its keys: one prefix of its own, names unique in the table, each on a control of the
    // panel whose kind it reads, a settable one tracked and stored.
    std::set<std::string> unitPrefixes;
    bool checkKey = false;
    for (const UnitKey& key : unit->keys) {
      ASSERT_NE(key.name, nullptr);
      SCOPED_TRACE(key.name);
      EXPECT_TRUE(keyNames.insert(key.name).second) << "a second key of this name";
      EXPECT_NE(std::string(key.name), kInterfaceKey);
      const std::string prefix = PrefixOf(key.name);
      EXPECT_NE(prefix, "");
      EXPECT_GT(std::string(key.name).size(), prefix.size() + 1);
      unitPrefixes.insert(prefix);
      const uint16_t bit = ChangeBitOf(key.control);
      EXPECT_NE(bit, 0) << "not a panel control";
      EXPECT_EQ(key.kind == KeyKind::kCheck, key.control == &DialogControls::chkStopStart);
      if (key.kind == KeyKind::kCheck) {
        checkKey = true;
        EXPECT_EQ(key.itemValue, nullptr) << "a check box has no items";
      }
      if (key.settable) {
        EXPECT_NE(unit->set, nullptr);
        EXPECT_NE(unit->tracked & bit, 0) << "a settable key's control is not tracked";
      }
    }
    EXPECT_LE(unitPrefixes.size(), 1u) << "the unit's keys have more than one prefix";
    for (const std::string& prefix : unitPrefixes)
      EXPECT_TRUE(prefixes.insert(prefix).second) << "prefix " << prefix << " of two units";
    if (unit->stacker != nullptr) {
      EXPECT_TRUE(checkKey) << "stacker rules without a check key";
    }
    if (unit->tracked != 0) {
      EXPECT_NE(unit->set, nullptr) << "tracks controls it never stores";
    }
    if (unit->writeCard != nullptr) ++cardUnits;
    if (unit->startItem != nullptr) {
      EXPECT_GE(ListIndexOf(unit->startItem()), 0);
    }
  }
  // --write-card writes one card.
  EXPECT_LE(cardUnits, 1u);
}

TEST(InterfaceUnits, TheScriptKeysAreTheUnitsKeysInListOrder) {
  std::vector<ScriptKeyInfo> expected;
  for (const InterfaceUnit* unit : InterfaceUnits()) {
    for (const UnitKey& key : unit->keys)
      expected.push_back({key.name, unit->driverId, key.settable});
  }
  const std::vector<ScriptKeyInfo> keys = ScriptKeys();
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(std::string(keys[i].name), expected[i].name);
    EXPECT_EQ(keys[i].driverId, expected[i].driverId);
    EXPECT_EQ(keys[i].settable, expected[i].settable);
  }
}

}  // namespace
