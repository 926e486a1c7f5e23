// The QM/3 interface: the card is set up with its Reference Disk, so the panel only says so.
// It has no driver of its own; its item carries id 4 and is recorded as the RB-6 driver.
#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_panel.h"
#include "editor/cardopts_units.h"

namespace {

void buildQM3() {
  panel::Notice("You must use the Reference Disk to configure an QM/3.", 2);
  panel::MakeVisible(Dlg().Label1);
}

}  // namespace

extern const InterfaceUnit kQm3Unit;
const InterfaceUnit kQm3Unit = {
    .driverId = kIfQm3,
    .name = "QM/3",
    .build = buildQM3,
};
