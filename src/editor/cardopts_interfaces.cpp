// The interface table: one row per item of cboActiveDriver, in list order.
#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_units.h"

namespace {

constexpr uint16_t kList1 = kChangedList1;
constexpr uint16_t kList2 = kChangedList2;
constexpr uint16_t kList3 = kChangedList3;
constexpr uint16_t kCheck = kChangedCheck;

// A null get or set means there is nothing to read or store, as for QM/3, whose mask of tracked
// controls is 0 as well. The mask decides which controls have their built state remembered for the
// change comparison.
constexpr InterfaceUnit kUnits[] = {
    // index id       name             build       get      set      finish      stacker
    {0, kIfAspi, "ASPI", buildASPI, getASPI, setASPI, finishASPI, aspiStackerOption,
     kList1 | kList2 | kCheck, true},
    {1, kIfParallel, "Parallel Port", buildPPort, getPPort, setPPort, nullptr, nullptr, kList1,
     false},
    {2, kIfLmq, "LMQ", buildLMQ, getLMQ, setLMQ, nullptr, nullptr, kCheck, true},
    {3, kIfRb6, "RB-6", buildRB6, getRB6, setRB6, nullptr, nullptr,
     kList1 | kList2 | kList3 | kCheck, false},
    {4, kIfRbx, "RBX", buildRBX, getRBX, setRBX, nullptr, nullptr, kList1 | kList2, false},
    {5, kIfQm3, "QM/3", buildQM3, nullptr, nullptr, nullptr, nullptr, 0, false},
    {6, kIfNt, "Windows NT", buildNT, getNT, setNT, finishNT, ntStackerOption, kList1 | kCheck,
     true},
};

// The list index of cboActiveDriver is used directly as a row number by UnitAt, so a row moved
// without renumbering would open the wrong panel; the check below stops the build instead.
constexpr bool IndexesFollowTheRows() {
  for (size_t i = 0; i < std::size(kUnits); ++i) {
    if (kUnits[i].listIndex != static_cast<int16_t>(i)) return false;
  }
  return true;
}
static_assert(IndexesFollowTheRows(), "a unit's list index is its row");

}  // namespace

std::span<const InterfaceUnit> InterfaceUnits() {
  return kUnits;
}

// An index of -1, nothing selected, gives nullptr, so callers have to test the result before using
// it.
const InterfaceUnit* UnitAt(int32_t listIndex) {
  if (listIndex < 0 || static_cast<size_t>(listIndex) >= std::size(kUnits)) return nullptr;
  return &kUnits[listIndex];
}

// A driver id is not a row number: LMQ has id 20 but sits in row 2, hence the search.
const InterfaceUnit* UnitFor(uint16_t driverId) {
  for (const InterfaceUnit& unit : kUnits) {
    if (unit.driverId == driverId) return &unit;
  }
  return nullptr;
}

// The -1 for an unknown id is also the list's value for no selection.
int16_t ListIndexOf(uint16_t driverId) {
  const InterfaceUnit* unit = UnitFor(driverId);
  return unit != nullptr ? unit->listIndex : int16_t{-1};
}
