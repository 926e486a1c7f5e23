/*
 * One driver call becomes -1 or 0; other answers count as false.
 */
#include "ui/alltape.h"

#include "config/kvttape.h"

int16_t IsDriveQueryTrue() {
  return DriverCall(kReqStackerQuery, 0, 0) == 1 ? -1 : 0;
}
