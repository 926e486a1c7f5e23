// The screen the forms toolkit draws on: attaching a backend, its size, and leaving the forms
// display for plain console output.
//
// The layout needs 80 x 24 cells (the title rows 0-3, the dialog rows 5-19, the status bar on
// the last row). A smaller screen shows "needs 80x24, have WxH" instead of the forms; it
// ignores the mouse and every key but Esc, which ends the program (EndForms), until it is
// large enough again. A larger screen keeps every position and the desktop fills the rest.
// ScreenHeight and ScreenWidth report the screen's size, never less than 24 rows and 80
// columns.
#pragma once

#include <string_view>

class Screen;
struct InputEvent;

inline constexpr int kLayoutRows = 24;
inline constexpr int kLayoutCols = 80;

// The screen the toolkit uses from now on (not owned); null detaches it.
void AttachScreen(Screen* screen);
Screen* AttachedScreen();
int ScreenHeight();
int ScreenWidth();
// True while the attached screen is smaller than the layout needs.
bool ScreenTooSmall();
// A key that arrives while the screen is too small: Esc ends the forms display of the program
// (EndForms), everything else is ignored.
void TooSmallScreenKey(const InputEvent& event);
// True when the program's forms were ended by Esc on a screen that was too small.
bool EndedOnTooSmallScreen();
// One answer to "is the display monochrome": a terminal without colours (or with NO_COLOR
// set) and "display = mono" in the machine file both make the BIOS equipment word say so,
// and this answers from that word.
bool ScreenIsMonochrome();
// Makes the BIOS equipment word monochrome when the attached screen shows no colours
// (AttachScreen and KitStartup do it; after ResetMachine a program may do it again).
void SyncMonochrome();

// False when the attached screen is console-only (the program runs without a terminal):
// forms are then drawn nowhere and message boxes cannot be shown; ConsolePrint still works.
// An interactive dialog refuses to start without a full-screen display.
bool FullScreenAvailable();

// Leaves the forms display: the screen returns to plain text output, after which
// ConsolePrint writes lines. ReturnToFormsDisplay draws the forms again.
void LeaveFormsDisplay();
void ReturnToFormsDisplay();
bool InFormsDisplay();
// Prints text on the console (leaving the forms display first if need be); each carriage
// return (character 13) starts a new line.
void ConsolePrint(std::string_view text);

// Puts the whole toolkit back to its start (forms removed without events, colours, focus,
// message box, kit); the attached screen stays attached. For tests.
void ResetForms();
