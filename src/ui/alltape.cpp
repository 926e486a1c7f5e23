#include "ui/alltape.h"

#include "config/kvttape.h"

namespace {

constexpr uint16_t kStackerQuery = 213;

}  // namespace

int16_t IsDriveQueryTrue() {
  return DriverCall(kStackerQuery, 0, 0) == 1 ? -1 : 0;
}
