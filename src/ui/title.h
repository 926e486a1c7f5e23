// The title bar frmTitleBar (module TITLE): a borderless form across the top four rows whose
// framed, centred label names the program, coloured from the form colours when it loads.
#pragma once

#include "forms/form.h"

extern const FormDef frmTitleBar;

// The title label's caption of the dialog, and the menu line shown instead when another
// program started the editor with "/XY".
inline constexpr const char* kTitleCaption = "Trelane Configuration Program\rVersion 1.1a";
inline constexpr const char* kMenuLineCaption = "  File  Utilities  Options  Drive";

// Turns the title bar into the menu line: the form and its label one row high in
// MENUFORECOLOR on MENUBACKCOLOR, the label left-aligned without border, showing
// kMenuLineCaption. Answers the first failure of the toolkit.
[[nodiscard]] FormsError SetTitleMenuLine();

struct TitleBarState {
  FormsError loadError = FormsError::kNone;  // the first colour the toolkit refused at load
};
TitleBarState& TitleBar();
void ResetTitleBar();
