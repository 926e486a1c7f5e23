// The interface table: one row per item of cboActiveDriver, in list order. Each unit defines
// its descriptor in its own file; a row's place is its list index.
#include "editor/cardopts_units.h"

extern const InterfaceUnit kAspiUnit;
extern const InterfaceUnit kPPortUnit;
extern const InterfaceUnit kLmqUnit;
extern const InterfaceUnit kRb6Unit;
extern const InterfaceUnit kRbxUnit;
extern const InterfaceUnit kQm3Unit;
extern const InterfaceUnit kNtUnit;

namespace {

constexpr const InterfaceUnit* kUnits[] = {
    &kAspiUnit,   // 0
    &kPPortUnit,  // 1
    &kLmqUnit,    // 2
    &kRb6Unit,    // 3
    &kRbxUnit,    // 4
    &kQm3Unit,    // 5
    &kNtUnit,     // 6
};

}  // namespace

std::span<const InterfaceUnit* const> InterfaceUnits() {
  return kUnits;
}

const InterfaceUnit* UnitAt(int32_t listIndex) {
  if (listIndex < 0 || static_cast<size_t>(listIndex) >= std::size(kUnits)) return nullptr;
  return kUnits[listIndex];
}

const InterfaceUnit* UnitFor(uint16_t driverId) {
  for (const InterfaceUnit* unit : kUnits) {
    if (unit->driverId == driverId) return unit;
  }
  return nullptr;
}

int16_t ListIndexOf(uint16_t driverId) {
  const InterfaceUnit* unit = UnitFor(driverId);
  return unit != nullptr ? ListIndexOf(*unit) : int16_t{-1};
}

int16_t ListIndexOf(const InterfaceUnit& unit) {
  for (size_t i = 0; i < std::size(kUnits); ++i) {
    if (kUnits[i] == &unit) return static_cast<int16_t>(i);
  }
  return -1;
}
