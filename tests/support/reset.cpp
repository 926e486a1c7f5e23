#include "support/reset.h"

#include "config/kvttape.h"
#include "editor/cardopts.h"
#include "forms/display.h"
#include "platform/console.h"
#include "platform/drivers/drivers.h"
#include "platform/machine/machine.h"
#include "platform/memory.h"
#include "platform/support_faults.h"
#include "reslib/ldrfile.h"
#include "reslib/res_wapr.h"
#include "reslib/restrctd.h"
#include "ui/cmn_msgs.h"
#include "ui/colors.h"
#include "ui/colors_ini.h"
#include "ui/misc.h"
#include "ui/stat_bar.h"
#include "ui/title.h"
#include "updater/kvt_updt.h"

void ResetAll() {
  // No planned fault may fail the closing below.
  ResetFileFaults();
  ResetMemFaults();
  ResetResLib();
  ResetRestricted();
  res_wapr::ResetBinding();
  // The driver access clears the driver name in the simulated PC's memory, so it comes after
  // the machine.
  ResetMachine();
  ResetDriverHost();
  ResetDriverAccess();
  ResetForms();
  ResetColors();
  ResetSettings();
  ResetMsgs();
  ResetMisc();
  ResetStatusBar();
  ResetConsoleLines();
  ResetTitleBar();
  ResetEditor();
  ResetUpdt();
  // The calls the closing made are not counted.
  ResetFileFaults();
}
