// The machine services the editor calls: display type, Micro Channel test, Shift state, mouse
// position and placement, keyboard buffer, Windows test and the printer-port table.
//
// Each is answered the way a DOS program finds out: from the BIOS data area, the BIOS's system
// configuration, the mouse driver or the multiplex interrupt of the simulated PC.
#pragma once

#include <cstdint>

// True when the BIOS equipment word (0040:0010) has bits 4 and 5 set (monochrome start mode).
[[nodiscard]] bool MachineMonochrome();
// Makes the display monochrome as the BIOS sees it: the equipment word's initial video mode
// (bits 4 and 5), the video mode (7) and the CRT controller port (0x3B4). The terminal layer
// calls it for a terminal that shows no colours.
void MachineSetMonochromeDisplay();
// Bit 1 of feature byte 1 of the system configuration; no answer counts as no Micro Channel.
[[nodiscard]] bool MachineMicroChannel();
// Either Shift key held, from the BIOS keyboard flags.
[[nodiscard]] bool MachineShiftHeld();
// The mouse pointer's 1-based text column and row (mouse driver function 3). False, and 0 and
// 0, without a mouse driver.
[[nodiscard]] bool MachineMousePosition(int16_t* column, int16_t* row);
// Places the mouse pointer at a 1-based text column and row (mouse driver function 4, 8 x 8
// pixels a cell; the driver clips to the screen). Nothing happens without a mouse driver.
void MachineMoveMouse(int16_t column, int16_t row);
// Replaces the BIOS keyboard buffer by exactly these two keystrokes (scan code, character).
void MachineSetKeyboardBuffer(uint8_t scan1, uint8_t char1, uint8_t scan2, uint8_t char2);
// The keystrokes waiting in the BIOS keyboard buffer, oldest first, as scan * 256 + character;
// returns how many (at most max are stored).
[[nodiscard]] int MachineKeyboardBuffer(uint16_t* keys, int max);
// True when the multiplex interrupt reports Windows (function 1600h, then 4680h).
[[nodiscard]] bool MachineWindowsRunning();
// The base of printer port number 1 to 4 from the BIOS table (0040:0008), 0 when none or when
// the number is out of range.
[[nodiscard]] uint16_t MachinePrinterPortBase(int number);
