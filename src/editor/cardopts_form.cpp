// frmInterfaceOpts as data: 48 x 15 at row 5, column 16, the controls at their places and in
// their tab order, and the handlers of each.
#include "editor/cardopts.h"

namespace {

using K = ControlKind;
// A control with this flag starts out invisible, and ResetFrame hides these same controls again
// before another interface's panel is built.
constexpr uint16_t kPanel = design::kHidden;  // panel controls appear when a panel shows them

// Places of a control whose parent is Frame1 count from the frame, which itself sits at row 2:
// cboList1 at 0, 15 lies inside it. ResetFrame repeats many of these numbers, such as 0, 15 and
// width 20 for cboList1, so a control moved here has to be moved there too. Ok and Cancel have tab
// places 9 and 10, after the panel controls' 2 to 8.
const ControlDef kControls[] = {
    // kind        name               parent    top left h  w   caption               tab flags
    {K::kLabel, "Label3", nullptr, 1, 2, 1, 17, "Active &Interface:", 0, 0},
    {K::kDropDown, "cboActiveDriver", nullptr, 1, 19, 1, 25, nullptr, 1, 0},
    {K::kFrame, "Frame1", nullptr, 2, 1, 7, 44, "Configuration:", 11, 0},
    {K::kLabel, "Label1", "Frame1", 0, 1, 1, 14, nullptr, 2, design::kAlignRight | kPanel},
    {K::kDropDown, "cboList1", "Frame1", 0, 15, 1, 20, nullptr, 3, kPanel},
    {K::kLabel, "Label2", "Frame1", 1, 1, 1, 14, nullptr, 4, design::kAlignRight | kPanel},
    {K::kDropDown, "cboList2", "Frame1", 1, 15, 1, 20, nullptr, 5, kPanel},
    {K::kLabel, "Label4", "Frame1", 2, 1, 1, 14, nullptr, 6, design::kAlignRight | kPanel},
    {K::kDropDown, "cboList3", "Frame1", 2, 15, 1, 20, nullptr, 7, kPanel},
    {K::kCheckBox, "chkStopStart", "Frame1", 4, 1, 1, 33, nullptr, 8, kPanel},
    {K::kButton, "cmdReScan", nullptr, 10, 1, 3, 12, "Re-Scan", 13, kPanel, 0, 3},
    {K::kButton, "cmdOk", nullptr, 10, 17, 3, 12, "Ok", 9, 0},
    {K::kButton, "cmdCancel", nullptr, 10, 33, 3, 12, "Cancel", 10, design::kCancel},
};

// The names are plain strings that have to match those in kControls; the compiler does not compare
// them. A control without a row here, such as a label, has no handler.
const EventBinding kEvents[] = {
    {"Form", EventKind::kLoad, Form_Load},
    {"Form", EventKind::kPaint, Form_Paint},
    {"Form", EventKind::kUnload, Form_Unload},
    {"cboActiveDriver", EventKind::kClick, cboActiveDriver_Click},
    {"cboActiveDriver", EventKind::kGotFocus, cboActiveDriver_GotFocus},
    {"cboActiveDriver", EventKind::kKeyDown, cboActiveDriver_KeyDown},
    {"cboList1", EventKind::kClick, cboList1_Click},
    {"cboList1", EventKind::kGotFocus, cboList1_GotFocus},
    {"cboList2", EventKind::kClick, cboList2_Click},
    {"cboList2", EventKind::kGotFocus, cboList2_GotFocus},
    {"cboList3", EventKind::kClick, cboList3_Click},
    {"cboList3", EventKind::kGotFocus, cboList3_GotFocus},
    {"chkStopStart", EventKind::kClick, chkStopStart_Click},
    {"chkStopStart", EventKind::kGotFocus, chkStopStart_GotFocus},
    {"cmdReScan", EventKind::kClick, cmdReScan_Click},
    {"cmdOk", EventKind::kClick, cmdOk_Click},
    {"cmdOk", EventKind::kGotFocus, cmdOk_GotFocus},
    {"cmdOk", EventKind::kKeyDown, cmdOk_KeyDown},
    {"cmdCancel", EventKind::kClick, cmdCancel_Click},
    {"cmdCancel", EventKind::kGotFocus, cmdCancel_GotFocus},
    {"cmdCancel", EventKind::kKeyDown, cmdCancel_KeyDown},
};

}  // namespace

// The numbers run top, left, height, width, as in kControls. The frame and the Cancel button both
// end at column 45 (1 + 44 and 33 + 12), within the form's 48.
const FormDef frmInterfaceOpts = {
    "frmInterfaceOpts", "Interface Options...", 5, 16, 15, 48, design::kBorder, kControls, kEvents};
