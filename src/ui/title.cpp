/*
 * Defines the title bar's form and label as static tables, colours them at load, and can restyle
 * the same form into a menu line. Load failures are kept in a file-wide state, while the restyling
 * returns its own first failure to the caller.
 */
#include "ui/title.h"

#include "forms/controls.h"
#include "ui/colors.h"

namespace {

TitleBarState g_titleBar;

// The caller passes the slot, so the load handler and the menu line share this rule without mixing
// their errors.
void Keep(FormsError* first, FormsError e) {
  if (*first == FormsError::kNone) *first = e;
}

void Form_Load(EventArgs& e) {
  FormsError* first = &g_titleBar.loadError;
  Keep(first, SetProp(e.form, Prop::kForeColor, GetColor(ColorIndex::kFormForeColor)));
  Keep(first, SetProp(e.form, Prop::kBackColor, GetColor(ColorIndex::kFormBackColor)));
  Ctl label = Find(e.form, "Label1");
  Keep(first, SetProp(label, Prop::kForeColor, GetColor(ColorIndex::kHiliteOne)));
  Keep(first, SetProp(label, Prop::kBackColor, GetColor(ColorIndex::kFormBackColor)));
}

const ControlDef kControls[] = {
    {ControlKind::kLabel, "Label1", nullptr, 0, 0, 4, 80, nullptr, 0,
     design::kBorder | design::kAlignCenter},
};

const EventBinding kEvents[] = {
    {"Form", EventKind::kLoad, Form_Load},
};

}  // namespace

const FormDef frmTitleBar = {"frmTitleBar", nullptr, 0, 0, 4, 80, 0, kControls, kEvents};

// Each step is tried even after an earlier one was refused, so an error can come back with the bar
// partly changed.
FormsError SetTitleMenuLine() {
  FormsError first = FormsError::kNone;
  Ctl form = Form(frmTitleBar);
  Ctl label = Find(form, "Label1");
  for (Ctl c : {form, label}) {
    Keep(&first, SetProp(c, Prop::kForeColor, GetColor(ColorIndex::kMenuForeColor)));
    Keep(&first, SetProp(c, Prop::kBackColor, GetColor(ColorIndex::kMenuBackColor)));
    Keep(&first, SetProp(c, Prop::kHeight, 1));
  }
  Keep(&first, SetProp(label, Prop::kAlignment, 0));
  Keep(&first, SetProp(label, Prop::kBorderStyle, 0));
  Keep(&first, SetCaption(label, kMenuLineCaption));
  return first;
}

TitleBarState& TitleBar() {
  return g_titleBar;
}

void ResetTitleBar() {
  g_titleBar = TitleBarState{};
}
