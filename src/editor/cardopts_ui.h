// The shared user-interface services the dialog calls: settings and colours, message boxes and
// resource error messages, the program locator and the help line, the stacker query, and the
// title and status bars.
#pragma once

#include "ui/alltape.h"
#include "ui/cmn_msgs.h"
#include "ui/colors.h"
#include "ui/colors_ini.h"
#include "ui/misc.h"
#include "ui/stat_bar.h"
#include "ui/title.h"
